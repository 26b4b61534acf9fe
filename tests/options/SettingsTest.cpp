// The settings records of the Options pages against "DataCardInfo.ini": defaults for missing
// and empty values, which defaults are written back, the round trip of every key, the
// autostart entry, and failed writes.
#include "OptionsFixture.h"

#include "common/DSDialProfile.h"
#include "set/OptionSettings.h"

#include <fstream>

namespace opttest {
namespace {

using namespace options;

class SettingsTest : public OptionsTest {
protected:
    // The base class comes first, because it writes the file that the profile is then opened on.
    void SetUp() override {
        OptionsTest::SetUp();
        ASSERT_TRUE(m_profile.Init(_T("DataCardInfo.ini")));
    }
    // "DataCardInfo.ini" with only the given [MainSet] and [PowerManage] lines.
    void CardInfoWith(const std::string& mainSet, const std::string& power = "") {
        // Each line passed in has to end with a line break, or the PowerManage heading would run
        // into the last key.
        WriteFile("DataCardInfo.ini", "[MainSet]\n" + mainSet + "[PowerManage]\n" + power);
    }
    CDSDialProfile m_profile;
};

// One stored value of a key and what the page makes of it.
struct ReadCase {
    const char* line;       // the key's line in the file, "" for none
    BOOL expected;
    const char* afterRead;  // the value in the file after reading
};

// Any number other than 0 switches these keys on, so 2 reads as on. An empty value gives the
// default like a missing one, and reading leaves the file as it was in every case.
TEST_F(SettingsTest, StartUpKeysAreOnUnlessZeroAndAreNotWrittenBack) {
    const ReadCase cases[] = {
        {"", FALSE, "<missing>"}, {"AutoRun=\n", FALSE, ""}, {"AutoRun=0\n", FALSE, "0"},
        {"AutoRun=1\n", TRUE, "1"}, {"AutoRun=2\n", TRUE, "2"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.line);
        CardInfoWith(c.line);
        RunSettings s;
        s.Read(m_profile);
        EXPECT_EQ(s.bAutoRun, c.expected);
        EXPECT_EQ(CardInfo("MainSet", "AutoRun"), c.afterRead);
    }
    // The unread-messages check defaults to on.
    CardInfoWith("");
    RunSettings s;
    s.Read(m_profile);
    EXPECT_FALSE(s.bStartRunMin);
    EXPECT_TRUE(s.bAutoChkSMS);
    EXPECT_EQ(CardInfo("MainSet", "AutoChkSMS"), "<missing>");
    // The same record is read again, so both values have to be replaced: 5 turns one on and 0
    // turns the other off.
    CardInfoWith("StartRunMin=5\nAutoChkSMS=0\n");
    s.Read(m_profile);
    EXPECT_TRUE(s.bStartRunMin);
    EXPECT_FALSE(s.bAutoChkSMS);
}

// Here only 1 means on, unlike the start-up keys: 2 reads as off and stays 2 in the file. A
// missing or empty value becomes on, and 1 is written in its place.
TEST_F(SettingsTest, AlertKeysAreOnOnlyForOneAndMissingOnesAreWrittenBack) {
    const ReadCase cases[] = {
        {"", TRUE, "1"}, {"SMSHaveVoice=\n", TRUE, "1"}, {"SMSHaveVoice=0\n", FALSE, "0"},
        {"SMSHaveVoice=1\n", TRUE, "1"}, {"SMSHaveVoice=2\n", FALSE, "2"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.line);
        CardInfoWith(c.line);
        // A new record for each case, so no value is carried over from the one before.
        SmsAlertSettings s;
        s.Read(m_profile);
        EXPECT_EQ(s.bHaveVoice, c.expected);
        EXPECT_EQ(CardInfo("MainSet", "SMSHaveVoice"), c.afterRead);
    }
}

// The three reads alone fill the file; no Write is called. The defaults must also be in the
// records afterwards, not only in the file.
TEST_F(SettingsTest, AFirstReadWritesTheAlertAndStandbyDefaults) {
    CardInfoWith("");
    CallAlertSettings call;
    SmsAlertSettings sms;
    StandbySettings standby;
    call.Read(m_profile);
    sms.Read(m_profile);
    standby.Read(m_profile);
    const std::string dir = Dir().string() + "/";
    EXPECT_EQ(CardInfo("MainSet", "CallHaveWnd"), "1");
    EXPECT_EQ(CardInfo("MainSet", "CallVoicePath"), dir + "callvoice.wav");
    EXPECT_EQ(CardInfo("MainSet", "SMSHaveWnd"), "1");
    EXPECT_EQ(CardInfo("MainSet", "SMSHaveVoice"), "1");
    EXPECT_EQ(CardInfo("MainSet", "SMSVoicePath"), dir + "SMSvoice.wav");
    EXPECT_EQ(CardInfo("PowerManage", "Allow"), "1");
    EXPECT_EQ(Utf8(call.strVoicePath), dir + "callvoice.wav");
    EXPECT_EQ(standby.nAllow, STANDBY_ALLOW);
}

// Only 0 prevents standby here. A value with no radio button, such as 7, and a missing key both
// fall back to allowing it.
TEST_F(SettingsTest, StandbyReadsTheRadioIndex) {
    const std::pair<const char*, int> cases[] = {
        {"Allow=0\n", STANDBY_PREVENT}, {"Allow=1\n", STANDBY_ALLOW}, {"Allow=7\n", STANDBY_ALLOW}, {"", STANDBY_ALLOW}};
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        CardInfoWith("", line);
        StandbySettings s;
        s.Read(m_profile);
        EXPECT_EQ(s.nAllow, expected);
    }
}

// Each value differs from its default, so a key that was not written, or not read back, shows up
// as a mismatch.
TEST_F(SettingsTest, EveryOptionIsWrittenAndReadBack) {
    // This file is never created: Write stores a path without looking for the file. That check is
    // CheckSoundPath's.
    const fs::path tone = Dir() / "tone.wav";
    RunSettings run;
    run.bAutoRun = TRUE;
    run.bStartRunMin = TRUE;
    run.bAutoChkSMS = FALSE;
    CallAlertSettings call;
    call.bHaveWnd = FALSE;
    call.strVoicePath = CString::FromUtf8(tone.string());
    SmsAlertSettings sms;
    sms.bHaveWnd = FALSE;
    sms.bHaveVoice = FALSE;
    sms.strVoicePath = _T("");
    StandbySettings standby;
    standby.nAllow = STANDBY_PREVENT;
    // The second argument tells whether the user is an administrator; with FALSE only AutoChkSMS
    // would be stored.
    ASSERT_TRUE(run.Write(m_profile, TRUE));
    ASSERT_TRUE(call.Write(m_profile));
    ASSERT_TRUE(sms.Write(m_profile));
    ASSERT_TRUE(standby.Write(m_profile));

    EXPECT_EQ(CardInfo("MainSet", "AutoRun"), "1");
    EXPECT_EQ(CardInfo("MainSet", "StartRunMin"), "1");
    EXPECT_EQ(CardInfo("MainSet", "AutoChkSMS"), "0");
    EXPECT_EQ(CardInfo("MainSet", "CallHaveWnd"), "0");
    EXPECT_EQ(CardInfo("MainSet", "CallVoicePath"), tone.string());
    EXPECT_EQ(CardInfo("MainSet", "SMSHaveWnd"), "0");
    EXPECT_EQ(CardInfo("MainSet", "SMSHaveVoice"), "0");
    EXPECT_EQ(CardInfo("PowerManage", "Allow"), "0");

    // New records, so that the values compared below can only come from the file.
    RunSettings run2;
    CallAlertSettings call2;
    SmsAlertSettings sms2;
    StandbySettings standby2;
    run2.Read(m_profile);
    call2.Read(m_profile);
    sms2.Read(m_profile);
    standby2.Read(m_profile);
    EXPECT_TRUE(run2.bAutoRun);
    EXPECT_TRUE(run2.bStartRunMin);
    EXPECT_FALSE(run2.bAutoChkSMS);
    EXPECT_FALSE(call2.bHaveWnd);
    EXPECT_EQ(call2.strVoicePath, call.strVoicePath);
    EXPECT_FALSE(sms2.bHaveWnd);
    EXPECT_FALSE(sms2.bHaveVoice);
    // An empty path counts as missing and comes back as the default.
    EXPECT_EQ(Utf8(sms2.strVoicePath), Dir().string() + "/SMSvoice.wav");
    EXPECT_EQ(standby2.nAllow, STANDBY_PREVENT);
}

// Writes the setting on and then off, since the entry has to be removed as well as made.
TEST_F(SettingsTest, TheAutostartEntryFollowsAutoRun) {
    RunSettings run;
    run.bAutoRun = TRUE;
    ASSERT_TRUE(run.Write(m_profile, TRUE));
    ASSERT_TRUE(fs::exists(AutostartFile()));
    std::ifstream in(AutostartFile());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The path has to be complete and to start with a quote, so that a folder name with spaces
    // still works. The program's own name is left open.
    EXPECT_NE(text.find("Exec=\"" + Dir().string() + "/"), std::string::npos) << text;

    run.bAutoRun = FALSE;
    ASSERT_TRUE(run.Write(m_profile, TRUE));
    EXPECT_FALSE(fs::exists(AutostartFile()));
    EXPECT_EQ(CardInfo("MainSet", "AutoRun"), "0");
}

// Leaving out the two start-up keys and the entry is not an error: Write still returns TRUE, and
// the record keeps values that were not stored.
TEST_F(SettingsTest, ANonAdministratorChangesOnlyTheUnreadCheck) {
    CardInfoWith("AutoRun=0\nStartRunMin=0\nAutoChkSMS=1\n");
    RunSettings run;
    run.bAutoRun = TRUE;
    run.bStartRunMin = TRUE;
    run.bAutoChkSMS = FALSE;
    ASSERT_TRUE(run.Write(m_profile, FALSE));
    EXPECT_EQ(CardInfo("MainSet", "AutoRun"), "0");
    EXPECT_EQ(CardInfo("MainSet", "StartRunMin"), "0");
    EXPECT_EQ(CardInfo("MainSet", "AutoChkSMS"), "0");
    EXPECT_FALSE(fs::exists(AutostartFile()));
}

TEST_F(SettingsTest, FailedWritesAreReported) {
    // A folder in place of the file: nothing can be stored.
    fs::remove(Dir() / "DataCardInfo.ini");
    fs::create_directory(Dir() / "DataCardInfo.ini");
    RunSettings run;
    // Each record has to report the failure by itself, because a caller learns of it only from the
    // returned value.
    EXPECT_FALSE(run.Write(m_profile, TRUE));
    EXPECT_FALSE(CallAlertSettings().Write(m_profile));
    EXPECT_FALSE(SmsAlertSettings().Write(m_profile));
    EXPECT_FALSE(StandbySettings().Write(m_profile));
    fs::remove(Dir() / "DataCardInfo.ini");
}

TEST_F(SettingsTest, AnAutostartEntryThatCannotBeMadeIsReported) {
    // A file where the autostart folder belongs.
    std::ofstream(Dir() / "config" / "autostart") << "x";
    RunSettings run;
    // The entry is needed only with AutoRun on, so the blocked folder matters only then.
    run.bAutoRun = TRUE;
    // FALSE does not mean that nothing was stored: the file and the entry are separate steps, and
    // the first is not undone when the second fails.
    EXPECT_FALSE(run.Write(m_profile, TRUE));
    // The file values are stored all the same.
    EXPECT_EQ(CardInfo("MainSet", "AutoRun"), "1");
}

// An empty path is accepted as no choice of a file. The pattern "*.wav" counts as missing although
// ring.wav would match it, so a search with wildcards is not enough for this check.
TEST_F(SettingsTest, SoundPathsAcceptedAtOk) {
    std::ofstream(Dir() / "ring.wav") << "RIFF";
    const std::pair<std::string, PathCheck> cases[] = {
        {"", PATH_OK},
        {(Dir() / "ring.wav").string(), PATH_OK},
        {(Dir() / "none.wav").string(), PATH_MISSING_FILE},
        {(Dir() / "*.wav").string(), PATH_MISSING_FILE},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(CheckSoundPath(CString::FromUtf8(path)), expected);
    }
    // A text the code page has no character for.
    const wchar_t lone[] = {L'/', 0xD800, L'.', L'w', L'a', L'v', 0};
    // 0xD800 is half of a surrogate pair and no character by itself. The answer must be the
    // separate code for such text, not the one for a missing file, though no such file exists
    // either.
    EXPECT_EQ(CheckSoundPath(CString(lone)), PATH_NOT_STORABLE);
}

}  // namespace
}  // namespace opttest
