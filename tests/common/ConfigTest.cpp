/*
 * Checks the settings layer against real files: reading and writing INI keys, dial profiles,
 * stored passwords, the named getters, the autostart entry and the shared settings object. Most
 * tests write a file into a temporary program folder through Open, which also points data at it,
 * and then compare what the getters return. Return value and output are checked separately, since
 * some calls empty their output on failure and others leave it alone. Passwords take a path of
 * their own: they are scrambled by the caller, and SetKeyValue puts them in a separate file beside
 * the INI file.
 */
#include "common/CfgInfo.h"
#include "common/DSDialProfile.h"
#include "common/IniData.h"
#include "common/ProfileSecret.h"
#include "util/AccessRight.h"

#include "../util/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class ConfigTest : public ::testing::Test {
protected:
    // Writes the file before Init and passes just its name, which Init resolves against the
    // program folder. Tests call it again in loops to swap the content, so each call must make
    // data see the new text.
    CIniData& Open(const std::string& name, const std::string& content)
    {
        dir.Write(name, content);
        data.Init(CString::FromUtf8(name));
        return data;
    }

    // Declared before data, so the folder is created first and removed last.
    TempFolder dir;
    CIniData data;
};

TEST_F(ConfigTest, InitNeedsANameButNoFile)
{
    EXPECT_FALSE(data.Init(nullptr));
    EXPECT_TRUE(data.Init(L"absent.ini"));
    EXPECT_EQ(data.GetPath(), dir.Path("absent.ini"));
    EXPECT_EQ(data.GetAppDir(), dir.Path(""));
    // Starts non-empty so that the check below proves a failed read clears the output.
    CString v = L"old";
    EXPECT_FALSE(data.GetKeyValue(L"S", L"K", v));
    EXPECT_TRUE(v.IsEmpty());
}

TEST_F(ConfigTest, EmptyValueCountsAsMissing)
{
    Open("c.ini", "[S]\nEmpty=\nNum=12\nText=abc\n");
    CString v;
    EXPECT_FALSE(data.GetKeyValue(L"S", L"Empty", v));
    EXPECT_TRUE(data.GetKeyValue(L"S", L"Text", v));
    EXPECT_EQ(v, CString(L"abc"));
    EXPECT_FALSE(data.GetKeyValue(L"", L"Text", v));
    EXPECT_FALSE(data.GetKeyValue(L"S", nullptr, v));
    EXPECT_EQ(data.GetIntKeyValue(L"S", L"Num", -5), 12);
    EXPECT_EQ(data.GetIntKeyValue(L"S", L"Empty", -5), -5);
    EXPECT_EQ(data.GetInt(L"S", L"Empty", -5), -5);
    // A missing or empty value gives the default, but text without digits is a value and reads as
    // 0, not -5.
    EXPECT_EQ(data.GetInt(L"S", L"Text", -5), 0);
}

TEST_F(ConfigTest, ValuesAreCutAt259And1023Characters)
{
    // The stored value has 1000 characters, so a length of 259 can come only from the cut in
    // GetKeyValue.
    Open("l.ini", "[S]\nLong=" + std::string(1000, '7') + "\n");
    CString v;
    ASSERT_TRUE(data.GetKeyValue(L"S", L"Long", v));
    EXPECT_EQ(v.GetLength(), 259);
    // A thousand sevens are far beyond an int, so GetInt answers with the largest int, 2147483647,
    // and the x behind them does not spoil the result.
    Open("l.ini", "[S]\nLong=" + std::string(1000, '7') + "x\n");
    EXPECT_EQ(data.GetInt(L"S", L"Long", 0), 2147483647) << "1023 digits read, clamped";
}

TEST_F(ConfigTest, WritesTextsIntegersAndSections)
{
    data.Init(L"w.ini");
    EXPECT_TRUE(data.SetKeyValue(L"S", L"Text", L"hello"));
    EXPECT_TRUE(data.SetKeyValue(L"S", L"Num", -42));
    EXPECT_FALSE(data.SetKeyValue(L"", L"Num", 1));
    CString v;
    EXPECT_TRUE(data.GetKeyValue(L"S", L"Text", v));
    EXPECT_EQ(v, CString(L"hello"));
    EXPECT_EQ(data.GetIntKeyValue(L"S", L"Num", 0), -42);
    EXPECT_TRUE(data.DeleteSection(L"S"));
    EXPECT_FALSE(data.GetKeyValue(L"S", L"Text", v));
    EXPECT_FALSE(data.DeleteSection(L""));

    // Never given a file name: a write is refused and both lists report nothing.
    CDSDialProfile uninit;
    EXPECT_FALSE(uninit.SetKeyValue(L"S", L"K", L"v")) << "no path before Init";
    EXPECT_EQ(uninit.LoadProfileList(), 0);
    EXPECT_FALSE(uninit.GetAllModemName());
}

TEST_F(ConfigTest, ProfilesAreTheSectionsWithIpDynamic)
{
    // A section counts as a profile when its IP Dynamic key has a value, and 0 is a value. Work
    // and Home qualify in file order; Blank has the key but nothing in it, and MainSet and
    // Profiles lack the key, so two names remain.
    Open("DataCardInfo.ini",
         "[MainSet]\nAutoRun=0\n[Work]\nIP Dynamic=0\nNumber=#777\n[Blank]\nIP Dynamic=\n[Home]\nIP Dynamic=1\n"
         "[Profiles]\nDefault=Home\n");
    EXPECT_EQ(data.LoadProfileList(), 2);
    ASSERT_EQ(data.GetProfileList().size(), 2u);
    EXPECT_EQ(data.GetProfileList()[0], CString(L"Work"));
    EXPECT_EQ(data.GetProfileList()[1], CString(L"Home"));
    EXPECT_TRUE(data.IsProfileExist(L"Home"));
    EXPECT_TRUE(data.IsProfileExist(L"work")) << "one INI section whatever the case";
    EXPECT_FALSE(data.IsProfileExist(L"Blank"));
    CString name;
    EXPECT_TRUE(data.GetFirstProfile(name));
    EXPECT_EQ(name, CString(L"Work"));
    EXPECT_TRUE(data.GetDefaultProfile(name));
    EXPECT_EQ(name, CString(L"Home"));
    EXPECT_TRUE(data.SetDefaultProfile(L"Work"));
    EXPECT_TRUE(data.GetDefaultProfile(name));
    EXPECT_EQ(name, CString(L"Work"));

    // A file that lost its profiles lists none.
    dir.Write("DataCardInfo.ini", "");
    // The file was rewritten without a new Init, so the names must be read from disk again and the
    // two old ones dropped.
    EXPECT_EQ(data.LoadProfileList(), 0);
    EXPECT_FALSE(data.GetFirstProfile(name));
    EXPECT_FALSE(data.IsProfileExist(L"Work"));
}

TEST_F(ConfigTest, ModemNamesStopAtTheFirstGapAndAppend)
{
    // Reading counts up from ModemName_1 and ends at the empty ModemName_3, so Late is not
    // reached. Each call adds the two names again, which makes four after the second.
    Open("SysConfig.dat", "[ModemName]\nModemName_1=First Modem\nModemName_2=Second\nModemName_3=\nModemName_4=Late\n");
    EXPECT_TRUE(data.GetAllModemName());
    ASSERT_EQ(data.GetModemNames().size(), 2u);
    EXPECT_EQ(data.GetModemNames()[1], CString(L"Second"));
    EXPECT_TRUE(data.GetAllModemName());
    EXPECT_EQ(data.GetModemNames().size(), 4u) << "the list is not emptied first";
}

TEST(DSDialProfile, ColoursAreRedGreenBlue)
{
    // The numbers fill the colour from the right, so a short text leaves the leading parts 0:
    // "7,8" is red 0, green 7, blue 8, and "255" alone is blue. Each part keeps its low byte: 300
    // becomes 300 - 256 = 44 and -1 becomes 255.
    const struct {
        const wchar_t* text;
        COLORREF rgb;
    } cases[] = {{L"255,255,255", 0xFFFFFF}, {L"1,2,3", RGB(1, 2, 3)}, {L"255", RGB(0, 0, 255)},
                 {L"300,-1,2", RGB(44, 255, 2)}, {L"7,8", RGB(0, 7, 8)}, {L"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CDSDialProfile::StrToRGB(c.text), c.rgb) << c.text;
}

TEST(DSDialProfile, ScrambleIsItsOwnInverseAndNeverMakesBreaks)
{
    const wchar_t* samples[] = {L"secret", L"p\u00E4ss w\"rd'", L"\r\n\t", L"", L"\U0001F600x"};
    for (const wchar_t* s : samples) {
        CString once, twice;
        CDSDialProfile::ScramblePassword(s, once);
        CDSDialProfile::ScramblePassword(once, twice);
        EXPECT_EQ(twice, CString(s));
        EXPECT_EQ(once.GetLength(), CString(s).GetLength());
        // An empty text has no character to change, so it scrambles to itself.
        if (*s != 0) {
            EXPECT_NE(once, CString(s));
        }
        // The scrambled text is stored as one INI value. A NUL would end the string early and a
        // line feed would end its line, and either would lose the rest of the password.
        for (int i = 0; i < once.GetLength(); ++i) {
            EXPECT_NE(once[i], L'\0');
            EXPECT_NE(once[i], L'\n');
            EXPECT_NE(once[i], L'"');
        }
    }
}

TEST_F(ConfigTest, PasswordStaysOutOfTheIniFileInAnOwnerOnlyFile)
{
    // Starts with a password in the INI file itself, so the test shows that saving a new one also
    // removes the old entry.
    Open("DataCardInfo.ini", "[Work]\nIP Dynamic=0\nPassword=legacy\n");
    CString scrambled;
    CDSDialProfile::ScramblePassword(L"topsecret", scrambled);
    ASSERT_TRUE(data.SetKeyValue(L"Work", L"Password", scrambled));

    const std::string ini = dir.Read("DataCardInfo.ini");
    EXPECT_EQ(ini.find("Password"), std::string::npos) << ini;
    ASSERT_TRUE(dir.Exists("DataCardInfo.pwd"));
    EXPECT_TRUE(CAccessRight::IsOwnerOnly(dir.Path("DataCardInfo.pwd")));
    EXPECT_EQ(dir.Read("DataCardInfo.pwd").find("topsecret"), std::string::npos);

    CString back, plain;
    // Asked with a lower-case section name: the secret must be found without regard to case, as
    // the INI sections are.
    ASSERT_TRUE(data.GetKeyValue(L"work", L"Password", back));
    CDSDialProfile::ScramblePassword(back, plain);
    EXPECT_EQ(plain, CString(L"topsecret"));

    ASSERT_TRUE(data.DeleteSection(L"Work"));
    EXPECT_FALSE(data.GetKeyValue(L"Work", L"Password", back));
    // Reads the secret store directly, because GetKeyValue alone could not tell a deleted secret
    // from one hidden by the missing section.
    EXPECT_FALSE(CProfileSecret(dir.Path("DataCardInfo.ini")).Get(L"Work", back));
}

// A temporary left behind by another writer, open to everyone, is not what the secret is written into.
TEST_F(ConfigTest, PasswordFileIsOwnerOnlyWhateverTemporaryLies)
{
    data.Init(L"DataCardInfo.ini");
    dir.Write("DataCardInfo.pwd.tmp", "stale");
    // A precondition: if the leftover file were already owner-only, the check on the final file
    // would prove nothing about its rights.
    ASSERT_FALSE(CAccessRight::IsOwnerOnly(dir.Path("DataCardInfo.pwd.tmp")));
    ASSERT_TRUE(data.SetKeyValue(L"P", L"Password", L"x"));
    EXPECT_TRUE(CAccessRight::IsOwnerOnly(dir.Path("DataCardInfo.pwd")));
    EXPECT_FALSE(dir.Exists("DataCardInfo.pwd.tmp"));
    CString v;
    EXPECT_TRUE(data.GetKeyValue(L"P", L"Password", v));
}

TEST_F(ConfigTest, EmptyPasswordRemovesTheSecret)
{
    data.Init(L"DataCardInfo.ini");
    ASSERT_TRUE(data.SetKeyValue(L"P", L"Password", L"x"));
    // Removing the secret by an empty text counts as a successful write; the read afterwards then
    // fails as for a password that was not set.
    ASSERT_TRUE(data.SetKeyValue(L"P", L"Password", L""));
    CString v;
    EXPECT_FALSE(data.GetKeyValue(L"P", L"Password", v));
}

// ---- the named getters: what each gives when its key is missing ----
TEST_F(ConfigTest, EveryGetterHasItsDefaultOnAnEmptyFile)
{
    Open("SysConfig.dat", "");
    CString text = L"unchanged";
    int n = 77;
    EXPECT_EQ(data.GetPowerManageAllow(), -1);
    EXPECT_EQ(data.GetVoiceMailNum(), -1);
    EXPECT_FALSE(data.GetNetConnectionStyle(text));
    EXPECT_FALSE(data.GetDefaultSite(text));
    EXPECT_FALSE(data.GetOnlineHelpSite(text));
    EXPECT_FALSE(data.GetBrowserLogoName(text));
    EXPECT_FALSE(data.GetLCDLogoName(text));
    EXPECT_FALSE(data.GetMainWindowCaption(text));
    EXPECT_FALSE(data.GetPINMaxLen(n));
    EXPECT_EQ(n, 77) << "out unchanged";
    // Set again because the checks above say nothing about what those getters leave in text, while
    // these two must leave it alone.
    text = L"kept";
    EXPECT_FALSE(data.GetAboutWelcomeText(text));
    EXPECT_FALSE(data.GetAboutLinkSite(text));
    EXPECT_EQ(text, CString(L"kept"));
    // The one switch here that is on when its key is missing; the value N turns it to 0.
    data.IsSystemSettingModifiable(n);
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(data.IsSupportEmergencyMode());
    EXPECT_FALSE(data.IsSupportMINLock());
    EXPECT_FALSE(data.IsPowerDownOption());
    EXPECT_EQ(data.Get8BitCodePage(), 0);
    EXPECT_FALSE(data.IsResendSMSSelectively());
    EXPECT_FALSE(data.IsEntryEmptyName());
    EXPECT_FALSE(data.IsESNDisable());
    EXPECT_FALSE(data.IsKVSupport());
    CString numbers[20];
    int count = 0;
    EXPECT_FALSE(data.GetServiceNumbers(numbers, 20, count));
    EXPECT_EQ(count, 0);
    CString type, reg, dereg;
    EXPECT_FALSE(data.GetCFSConfiguration(0, type, reg, dereg));
    BmpCfgInfo bmp;
    EXPECT_FALSE(data.GetToolbarBmpCfg(0, bmp));
    EXPECT_FALSE(data.GetCallDlgBmpCfg(0, bmp));
    // The caller's rectangle supplies the defaults: an edge with no value in the file keeps what
    // was passed in.
    RECT rc{32, 335, 532, 394};
    data.GetCallDlgHoldMsgRect(rc);
    EXPECT_EQ(rc.left, 32);
    EXPECT_EQ(rc.top, 335);
    EXPECT_EQ(rc.right, 532);
    EXPECT_EQ(rc.bottom, 394);
}

TEST_F(ConfigTest, GettersReadTheirKeys)
{
    Open("SysConfig.dat",
         "[PowerManage]\nAllow=0\n[Voice Mail]\nNumber=3\n[UI Style]\nNet Connection Style=Compact\n"
         "[Hyper Link]\nDefault Site=http://a.example/\nOnline Support Site=https://b.example/\n"
         "[UI Customization]\nBrowser Logo=brow.bmp\nPIN Max Length=6\nLCD Logo Name=LCD\n"
         "Main Window Caption=Cap\nSystem Setting Modification=N\nSupport Emergency Mode=Y\n"
         "AboutWin Welcome Text=Hi\nAboutWin Link Site=http://c.example/\nPower Down Option=Y\n"
         "[Feature Customization]\nSupport MIN Lock Feature=Y\n[Sms Setting]\n8Bit Code Page=1252\n"
         "Resend SMS Selectively=Y\n[Entry Empty Name]\nEmpty Name=Y\n[ESN Disable Name]\nESN Disable=Y\n"
         "[KV Support Name]\nKV Support=Y\n[Calldlg Hold MESSAGE RECT]\nLeft=1\nRight=\nBottom=9\n");
    CString t;
    int n = 0;
    EXPECT_EQ(data.GetPowerManageAllow(), 0);
    EXPECT_EQ(data.GetVoiceMailNum(), 3);
    EXPECT_TRUE(data.GetNetConnectionStyle(t));
    EXPECT_EQ(t, CString(L"Compact"));
    EXPECT_TRUE(data.GetOnlineHelpSite(t));
    EXPECT_EQ(t, CString(L"https://b.example/"));
    EXPECT_TRUE(data.GetPINMaxLen(n));
    EXPECT_EQ(n, 6);
    data.IsSystemSettingModifiable(n);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(data.GetAboutWelcomeText(t));
    EXPECT_EQ(t, CString(L"Hi"));
    EXPECT_TRUE(data.IsSupportEmergencyMode());
    EXPECT_TRUE(data.IsSupportMINLock());
    EXPECT_TRUE(data.IsPowerDownOption());
    EXPECT_EQ(data.Get8BitCodePage(), 1252);
    EXPECT_TRUE(data.IsResendSMSSelectively());
    EXPECT_TRUE(data.IsEntryEmptyName());
    EXPECT_TRUE(data.IsESNDisable());
    EXPECT_TRUE(data.IsKVSupport());
    RECT rc{32, 335, 532, 394};
    data.GetCallDlgHoldMsgRect(rc);
    EXPECT_EQ(rc.left, 1);
    EXPECT_EQ(rc.top, 335);
    EXPECT_EQ(rc.right, 532) << "an empty edge keeps its current value";
    EXPECT_EQ(rc.bottom, 9);
    EXPECT_TRUE(data.SetVoiceMailNum(5));
    EXPECT_EQ(data.GetVoiceMailNum(), 5);
}

TEST_F(ConfigTest, OnlyTheExactYSwitchesAFlagOn)
{
    const struct {
        const char* value;
        BOOL on;
    } cases[] = {{"Y", TRUE}, {"y", FALSE}, {"Yes", FALSE}, {"1", FALSE}, {"", FALSE}, {"N", FALSE}};
    for (const auto& c : cases) {
        Open("SysConfig.dat", std::string("[KV Support Name]\nKV Support=") + c.value + "\n");
        EXPECT_EQ(data.IsKVSupport(), c.on) << c.value;
    }
}

TEST_F(ConfigTest, ServiceNumbersEachEndWithASemicolon)
{
    // Gives "100;" to "124;", 25 numbers in 100 characters. That is well under the 259 character
    // cut, so the limit of 20 comes from the array size.
    std::string many;
    for (int i = 0; i < 25; ++i)
        many += std::to_string(100 + i) + ";";
    // A number counts once its semicolon is found: "110;120" gives 1 because 120 is not closed,
    // ";;" gives 2 empty numbers, and "noend" gives 0. The call still returns TRUE for that last
    // one, since the key has a value; a caller has to look at the count.
    const struct {
        std::string value;
        int count;
        const wchar_t* first;
        const wchar_t* second;
    } cases[] = {{"110;120", 1, L"110", L""}, {"110;120;", 2, L"110", L"120"},
                 {";;", 2, L"", L""},           {many, 20, L"100", L"101"},
                 {"noend", 0, L"", L""}};
    for (const auto& c : cases) {
        Open("SysConfig.dat", "[Customer Service Number]\nService Number=" + c.value + "\n");
        CString numbers[20];
        int count = 0;
        EXPECT_TRUE(data.GetServiceNumbers(numbers, 20, count)) << c.value;
        EXPECT_EQ(count, c.count) << c.value;
        EXPECT_EQ(numbers[0], CString(c.first)) << c.value;
        EXPECT_EQ(numbers[1], CString(c.second)) << c.value;
    }
    Open("SysConfig.dat", "[Customer Service Number]\nService Number=1;2;3;\n");
    CString two[2];
    int count = 0;
    EXPECT_TRUE(data.GetServiceNumbers(two, 2, count));
    EXPECT_EQ(count, 2) << "never more than the caller's array holds";
}

TEST_F(ConfigTest, CallForwardingItemsNeedATypeAndACode)
{
    Open("SysConfig.dat",
         "[Call Forwarding Item 0]\nCall Forwarding Type=Always\nRegistration FC=**21*$#\n"
         "[Call Forwarding Item 1]\nCall Forwarding Type=Busy\nDe-registration FC=##67#\n"
         "[Call Forwarding Item 2]\nCall Forwarding Type=NoCodes\n"
         "[Call Forwarding Item 3]\nRegistration FC=**61*$#\n");
    const struct {
        int n;
        BOOL ok;
        const wchar_t* type;
        const wchar_t* reg;
        const wchar_t* dereg;
    } cases[] = {{0, TRUE, L"Always", L"**21*$#", L""},
                 {1, TRUE, L"Busy", L"", L"##67#"},
                 {2, FALSE, L"NoCodes", L"", L""},
                 {3, FALSE, L"", L"", L""}};
    for (const auto& c : cases) {
        // The codes start as "x" so that a code missing from the file is seen to be emptied rather
        // than left over.
        CString type, reg = L"x", dereg = L"x";
        EXPECT_EQ(data.GetCFSConfiguration(c.n, type, reg, dereg), c.ok) << c.n;
        EXPECT_EQ(type, CString(c.type)) << c.n;
        // Item 3 has no type, and the test leaves open what the codes hold in that case.
        if (c.n != 3) {
            EXPECT_EQ(reg, CString(c.reg)) << c.n;
            EXPECT_EQ(dereg, CString(c.dereg)) << c.n;
        }
    }
}

TEST_F(ConfigTest, PicturePlacementsTakeTheFirstCompletePosition)
{
    // Position pairs are tried as left/top (anchor 0), left/bottom (1), then centre (2). Item 0
    // has the first and the last and takes 5, 6; item 1 has no Top and takes 5, 9. Top alone makes
    // no pair, so d.bmp stays at 0, 0. The key colour needs Transparent and all three parts, the
    // third read from Black: item 1 lacks Black and item 2 lacks Transparent, so both keep
    // 0xFFFFFF.
    Open("SysConfig.dat",
         "[Toolbar Bmp Configuration 0]\nFile Name=a.bmp\nLeft=5\nTop=6\nCenter X=7\nCenter Y=8\n"
         "Transparent=1\nRed=1\nGreen=2\nBlack=3\nHyper Link=http://x.example/\n"
         "[Toolbar Bmp Configuration 1]\nFile Name=b.bmp\nLeft=5\nBottom=9\nTransparent=1\nRed=1\nGreen=2\n"
         "[Toolbar Bmp Configuration 2]\nFile Name=c.bmp\nCenter X=-4\nCenter Y=40\nRed=1\nGreen=2\nBlack=3\n"
         "[Calldlg Bmp Configuration 0]\nFile Name=d.bmp\nTop=3\n");
    const struct {
        bool toolbar;
        int n;
        const wchar_t* file;
        BOOL transparent;
        COLORREF key;
        int x, y, anchor;
    } cases[] = {{true, 0, L"a.bmp", TRUE, RGB(1, 2, 3), 5, 6, 0},
                 {true, 1, L"b.bmp", TRUE, 0xFFFFFF, 5, 9, 1},
                 {true, 2, L"c.bmp", FALSE, 0xFFFFFF, -4, 40, 2},
                 {false, 0, L"d.bmp", FALSE, 0xFFFFFF, 0, 0, 0}};
    for (const auto& c : cases) {
        BmpCfgInfo info;
        ASSERT_TRUE(c.toolbar ? data.GetToolbarBmpCfg(c.n, info) : data.GetCallDlgBmpCfg(c.n, info)) << c.file;
        EXPECT_EQ(info.strFileName, CString(c.file));
        EXPECT_EQ(info.bTransparent, c.transparent) << c.file;
        EXPECT_EQ(info.crKey, c.key) << c.file;
        EXPECT_EQ(info.x, c.x) << c.file;
        EXPECT_EQ(info.y, c.y) << c.file;
        EXPECT_EQ(info.nAnchor, c.anchor) << c.file;
    }
    BmpCfgInfo first;
    data.GetToolbarBmpCfg(0, first);
    EXPECT_EQ(first.strHyperLink, CString(L"http://x.example/"));
}

TEST(IniData, OnlyHttpAndHttpsAddressesAreOpened)
{
    // The scheme matches in either case, but something must follow it and a space rules the
    // address out.
    const struct {
        const wchar_t* address;
        BOOL ok;
    } cases[] = {{L"http://www.example.com/", TRUE}, {L"HTTPS://secure.example/x?y=1", TRUE},
                 {L"file:///etc/passwd", FALSE},      {L"/usr/bin/xterm", FALSE},
                 {L"javascript:alert(1)", FALSE},     {L"http://", FALSE},
                 {L"http://a b", FALSE},              {L"", FALSE},
                 {nullptr, FALSE}};
    for (const auto& c : cases)
        EXPECT_EQ(CIniData::IsWebAddress(c.address), c.ok) << (c.address ? c.address : L"(null)");
}

TEST_F(ConfigTest, MainSetReadersUseDataCardInfo)
{
    dir.Write("DataCardInfo.ini",
              "[MainSet]\nCallHaveWnd=0\nSMSVoicePath=/x/SMSvoice.wav\nEmpty=\n[PowerManage]\nAllow=1\n");
    // Preset to 9 because 0 is a valid setting: the return value, 1 or -1, tells found from
    // missing, and a miss leaves the 9 in place.
    DWORD v = 9;
    EXPECT_EQ(ReadMainSetDword(L"CallHaveWnd", v), 1);
    EXPECT_EQ(v, 0u);
    v = 9;
    EXPECT_EQ(ReadMainSetDword(L"Empty", v), -1);
    EXPECT_EQ(v, 9u);
    TCHAR path[260];
    EXPECT_EQ(ReadMainSetString(L"SMSVoicePath", path, 260), 1);
    EXPECT_STREQ(path, L"/x/SMSvoice.wav");
    // Four units hold three characters and the terminator, so "/x/" is left; the cut is not
    // reported, and the call still returns 1.
    TCHAR small[4];
    EXPECT_EQ(ReadMainSetString(L"SMSVoicePath", small, 4), 1);
    EXPECT_STREQ(small, L"/x/") << "cut to the caller's buffer";
    EXPECT_EQ(ReadMainSetString(L"Missing", path, 260), -1);
    EXPECT_EQ(ReadCardInfoInt(L"PowerManage", L"Allow", 7), 1);
    EXPECT_EQ(ReadCardInfoInt(L"MainSet", L"AutoChkSMS", 1), 1);
}

// Points XDG_CONFIG_HOME into the temporary folder, so that the autostart entry is not written to
// the user's own configuration, and puts the variable back afterwards for the tests that follow in
// the same process.
class AutoRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Copied into a string because setenv may invalidate the pointer from getenv. m_hadOld is
        // kept as well, since an unset variable and an empty one both give an empty copy.
        m_old = old != nullptr ? old : "";
        m_hadOld = old != nullptr;
        setenv("XDG_CONFIG_HOME", dir.Native("config").string().c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadOld)
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    TempFolder dir;
    std::string m_old;
    bool m_hadOld = false;
};

TEST_F(AutoRunTest, AddWritesADesktopEntryAndDeleteRemovesIt)
{
    CDSDialProfile profile;
    EXPECT_TRUE(profile.DeleteExeFromAutoRun()) << "nothing to remove is success";
    ASSERT_TRUE(profile.AddExeToAutoRun());
    const std::string entryName = "config/autostart/KESTRO Data Card.desktop";
    ASSERT_TRUE(dir.Exists(entryName));
    const std::string entry = dir.Read(entryName);
    EXPECT_NE(entry.find("[Desktop Entry]"), std::string::npos);
    EXPECT_NE(entry.find("Type=Application"), std::string::npos);
    // Compares the opening quote and the folder, not the program's file name that comes after
    // them. The quote keeps a path with spaces together as one argument.
    EXPECT_NE(entry.find("Exec=\"" + dir.Native("").string()), std::string::npos) << entry;
    ASSERT_TRUE(profile.AddExeToAutoRun()) << "adding twice replaces the entry";
    EXPECT_TRUE(profile.DeleteExeFromAutoRun());
    EXPECT_FALSE(dir.Exists(entryName));
    EXPECT_TRUE(profile.DeleteExeFromAutoRun());
}

TEST(CfgInfo, HoldsTheSixValues)
{
    CCfgInfo* cfg = CCfgInfo::Instance();
    ASSERT_EQ(cfg, CCfgInfo::Instance());
    // The object is shared by the whole process and nothing resets it here, so these values stay
    // set for later tests.
    cfg->Set8BitCodePage(1251);
    cfg->SetResendSMSSelectively(1);
    cfg->SetPowerDownOption(1);
    cfg->SetEmptyName(1);
    cfg->SetESNDisable(1);
    cfg->SetKVSupport(1);
    EXPECT_EQ(cfg->Get8BitCodePage(), 1251);
    EXPECT_EQ(cfg->GetResendSMSSelectively(), 1);
    EXPECT_EQ(cfg->GetPowerDownOption(), 1);
    EXPECT_EQ(cfg->GetEmptyName(), 1);
    EXPECT_EQ(cfg->GetESNDisable(), 1);
    EXPECT_EQ(cfg->GetKVSupport(), 1);
}

}  // namespace
