/*
 * Checks how text ids become finished strings, how the data files are verified at startup and how
 * a format string meets its arguments. ResFormat is tested by itself from a table, and the other
 * tests drive the single CResMgr instance over small data files that SetUp writes again before
 * each test. A lookup takes the VALUE of a section, fills its places from the ids listed under
 * FORMAT, and then from the caller's arguments where there are any. Places that cannot be filled
 * stay in the text as written.
 */
#include "ResMgr/ResFormat.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"

#include "../util/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// ---- the checked formatter ----
struct FormatCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    const wchar_t* format;
    CResArgs args;
    const wchar_t* expect;
};

class ResFormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ResFormatTable, FillsOnlyMatchingConversions)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(ResFormat(c.format, c.args), CString(c.expect));
}

// A place is filled only if the next argument has a matching type; otherwise it stays as text and
// the argument waits for the next place. So "%d %s" with the single text "x" gives "%d x".
// Arguments left over are ignored, and %n, a star width or a huge width is never acted on.
INSTANTIATE_TEST_SUITE_P(
    Formats, ResFormatTable,
    ::testing::Values(
        FormatCase{"StrayNStaysText", L"%d%n", {5}, L"5%n"},
        FormatCase{"NWithAnArgumentStaysText", L"a%nb", {5}, L"a%nb"},
        FormatCase{"MorePlacesThanArguments", L"%s and %s and %s", {L"one"}, L"one and %s and %s"},
        FormatCase{"IntegerPlaceWithTextArgument", L"%d items", {L"x"}, L"%d items"},
        FormatCase{"TextPlaceWithIntegerArgument", L"name %s", {3}, L"name %s"},
        FormatCase{"MismatchDoesNotUseTheArgument", L"%d %s", {L"x"}, L"%d x"},
        FormatCase{"PercentPercent", L"100%% sure", {}, L"100% sure"},
        FormatCase{"TrailingPercent", L"50%", {}, L"50%"},
        FormatCase{"StarWidthStaysText", L"%*d|", {4, 2}, L"%*d|"},
        FormatCase{"HugeWidthStaysText", L"%99999d", {1}, L"%99999d"},
        FormatCase{"WidthAndPrecision", L"%5.2f|%-4s|%03d", {3.14159, L"ab", 7}, L" 3.14|ab  |007"},
        FormatCase{"SizePrefixesAreAccepted", L"%ld %I64d %lu %hd", {7L, 8LL, 9UL, 10}, L"7 8 9 10"},
        FormatCase{"HexAndUnsigned", L"%x %X %u", {255, 255u, 4000000000u}, L"ff FF 4000000000"},
        FormatCase{"Character", L"[%c]", {L'A'}, L"[A]"},
        FormatCase{"NarrowText", L"%s", {"caf\xC3\xA9"}, L"caf\u00E9"},
        FormatCase{"TextPrecisionCuts", L"%.3s", {L"abcdef"}, L"abc"},
        FormatCase{"NoArguments", L"Hello %s", {}, L"Hello %s"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the resource manager over files in a folder of its own ----
TempFolder& Folder()
{
    // One folder serves the whole run, created on first use, because the manager is also a single
    // instance that outlives each test.
    static TempFolder folder;
    return folder;
}

class ResMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called for its side effect: the folder must exist before the manager is first obtained.
        Folder();
        mgr = CResMgr::Instance();
        // A stored value of -1 switches a file's check off, so tests can change the contents
        // without computing check values.
        WriteMagic("-1", "-1", "-1", "-1");
        Folder().Write("SysConfig.dat", "[QVIDS_PRODUCT_VERSION]\nVALUE=V1.2.3\n");
        Folder().Write("DataCardInfo.ini", "[MainSet]\nAutoRun=0\n");
        Folder().Write("sysresd.dat", "");
        Folder().Write("sysrest.dat", kTexts);
    }

    // The arguments follow the order sysrest.dat, sysresd.dat, DataCardInfo.ini, SysConfig.dat.
    // Besides -1, the tests use 1 as a value that does not match and 0 as one that counts as not
    // stored.
    static void WriteMagic(const char* rest, const char* resd, const char* card, const char* sys)
    {
        Folder().Write("sysmagic.dat", std::string("[Magic]\nsysrest.dat=") + rest + "\nsysresd.dat=" + resd +
                                           "\nDataCardInfo.ini=" + card + "\nSysConfig.dat=" + sys + "\n");
    }

    CString Text(LPCTSTR id)
    {
        CString out;
        return mgr->GetString(out, id);
    }

    // Each section is a text id. FORMAT lists its items as "%s:" followed by another id, with
    // nothing between them. The doubled backslashes put a backslash and a letter into the file, so
    // the manager has to resolve the escapes. The version entry is a decoy for the one in
    // SysConfig.dat.
    static constexpr const char* kTexts =
        "[QVIDS_PRODUCT_NAME]\nVALUE=Data Manager\n"
        "[QVIDS_SIM_NAME]\nVALUE=SIM card\n"
        "[QVIDS_DEVICE_NAME]\nVALUE=modem\n"
        "[QVIDS_LANGUAGE]\nVALUE=English\n"
        "[QVIDS_PRODUCT_VERSION]\nVALUE=not this one\n"
        "[LINES]\nVALUE=one\\r\\ntwo\\tthree\\n\n"
        "[ONE]\nVALUE=Insert the %s.\nFORMAT=%s:QVIDS_SIM_NAME\n"
        "[TWO]\nVALUE=%s in the %s\nFORMAT=%s:QVIDS_SIM_NAME%s:QVIDS_DEVICE_NAME\n"
        "[LEAD]\nVALUE=<%s>\nFORMAT=   %s:QVIDS_DEVICE_NAME\n"
        "[NOTEXT]\nVALUE=%s of %s\nFORMAT=%s:NO_SUCH_ID%s:QVIDS_SIM_NAME\n"
        "[FEW]\nVALUE=only %s\nFORMAT=%s:QVIDS_SIM_NAME%s:QVIDS_DEVICE_NAME\n"
        "[NESTED]\nVALUE=[%s]\nFORMAT=%s:ONE\n"
        "[SELF]\nVALUE=self %s\nFORMAT=%s:SELF\n"
        "[LOOP_A]\nVALUE=a(%s)\nFORMAT=%s:LOOP_B\n"
        "[LOOP_B]\nVALUE=b(%s)\nFORMAT=%s:LOOP_A\n"
        "[HOSTILE]\nVALUE=%s has %d%n%s\nFORMAT=%s:QVIDS_DEVICE_NAME\n"
        "[IDD102_Title]\nVALUE=%s\n"
        "[IDD103_Title]\nVALUE=About\n"
        "[IDD104_Title]\nVALUE=%s %n %d %s\n"
        "[QVIDS_CAPTION_PROMPT]\nVALUE=Prompt\n"
        "[COUNT]\nVALUE=%s: %d of %s left\nFORMAT=%s:QVIDS_SIM_NAME\n";

    // Points to the shared instance, so what Init left behind in one test is still there in the
    // next.
    CResMgr* mgr = nullptr;
};

TEST_F(ResMgrTest, InitSucceedsWithGuardsOffAndNoPictures)
{
    EXPECT_EQ(mgr->Init(), CResMgr::kInitOk);
    EXPECT_EQ(Text(QVIDS_PRODUCT_VERSION), CString(L"V1.2.3")) << "the version comes from SysConfig.dat";
    EXPECT_EQ(Text(QVIDS_LANGUAGE), CString(L"English"));
}

TEST_F(ResMgrTest, InitRefusesAFileThatFailsItsCheckAndSaysWhich)
{
    struct Case {
        const char* magic[4];
        const wchar_t* says;
    };
    // One check is active in each row and the others are off, so the message can come from no
    // other file.
    const Case cases[] = {
        {{"1", "-1", "-1", "-1"}, L"\"sysrest.dat\" does not match its check value in \"sysmagic.dat\""},
        {{"-1", "1", "-1", "-1"}, L"\"sysresd.dat\" does not match its check value"},
        {{"-1", "-1", "1", "-1"}, L"\"DataCardInfo.ini\" does not match its check value"},
        {{"-1", "-1", "-1", "1"}, L"\"SysConfig.dat\" does not match its check value"},
        {{"-1", "-1", "-1", "0"}, L"\"SysConfig.dat\" has no stored check value in \"sysmagic.dat\""},
    };
    for (const Case& c : cases) {
        WriteMagic(c.magic[0], c.magic[1], c.magic[2], c.magic[3]);
        EXPECT_EQ(mgr->Init(), CResMgr::kInitGuardFailed) << c.magic[0] << c.magic[1] << c.magic[2] << c.magic[3];
        EXPECT_NE(mgr->GetInitFailure().Find(c.says), -1) << mgr->GetInitFailure().Utf8();
    }
    Folder().Write("sysmagic.dat", "");
    EXPECT_EQ(mgr->Init(), CResMgr::kInitGuardFailed) << "no stored values at all";
    // With all values absent, the first file checked is the one named, which shows that Init stops
    // at the first failure.
    EXPECT_EQ(mgr->GetInitFailure(), CString(L"\"sysrest.dat\" has no stored check value in \"sysmagic.dat\""));

    // The stored value could not match either, yet the report says that the file is missing:
    // existence is checked first.
    WriteMagic("-1", "-1", "-1", "1");
    std::filesystem::remove(Folder().Native("SysConfig.dat"));
    EXPECT_EQ(mgr->Init(), CResMgr::kInitGuardFailed);
    EXPECT_EQ(mgr->GetInitFailure(), CString(L"\"SysConfig.dat\" is missing"));

    WriteMagic("-1", "-1", "-1", "-1");
    Folder().Write("SysConfig.dat", "[QVIDS_PRODUCT_VERSION]\nVALUE=V1.2.3\n");
    // A later success also clears the failure text of the earlier attempts.
    EXPECT_EQ(mgr->Init(), CResMgr::kInitOk);
    EXPECT_TRUE(mgr->GetInitFailure().IsEmpty());
}

TEST_F(ResMgrTest, InitStopsAtAMissingPictureAndSkipsSounds)
{
    Folder().Write("ring.wav", "RIFF");
    // The sound is listed before the missing picture, so Init has to pass over it to reach the
    // failure.
    Folder().Write("sysresd.dat", "[QVIDR_CALL_WAVE_ONE]\nVALUE=ring.wav\n[QVIDB_MISSING]\nVALUE=skin/none.bmp\n");
    EXPECT_EQ(mgr->Init(), CResMgr::kInitImageMissing);
    EXPECT_NE(mgr->GetInitFailure().Find(L"none.bmp\", named by \"sysresd.dat\" for QVIDB_MISSING, is missing"), -1)
        << mgr->GetInitFailure().Utf8();

    Folder().Write("sysresd.dat", "[QVIDR_CALL_WAVE_ONE]\nVALUE=ring.wav\n");
    EXPECT_EQ(mgr->Init(), CResMgr::kInitOk);
    EXPECT_EQ(mgr->GetImage(QVIDR_CALL_WAVE_ONE), nullptr) << "sound files are never loaded";
    CString path;
    // The path of a sound is still available, although its contents are not loaded. An unknown id
    // gives the folder itself.
    EXPECT_EQ(mgr->GetResPath(path, QVIDR_CALL_WAVE_ONE), Folder().Path("ring.wav"));
    EXPECT_EQ(mgr->GetResPath(path, L"QVIDR_NOT_THERE"), Folder().Path(""));
    Folder().Write("sysresd.dat", "[QVIDB_X]\nVALUE=skin\\x.bmp\n");
    // Windows separators in the file become slashes. No Init runs after the rewrite, so the lookup
    // itself has to see the new contents.
    EXPECT_EQ(mgr->GetResPath(path, L"QVIDB_X"), Folder().Path("skin/x.bmp"));
}

TEST_F(ResMgrTest, TextsResolveEscapes)
{
    // Only the line-break escapes are resolved; the tab escape stays as two characters.
    EXPECT_EQ(Text(L"LINES"), CString(L"one\r\ntwo\\tthree\n"));
    EXPECT_EQ(Text(L"NO_SUCH_ID"), CString(L""));
    EXPECT_EQ(Text(nullptr), CString(L""));
}

struct ChainCase {
    const wchar_t* id;
    const wchar_t* expect;
};

TEST_F(ResMgrTest, FormatItemsFillThePlacesInOrder)
{
    // An id without text does not use up a place, so NOTEXT puts the SIM name into the first free
    // spot it matches only after the missing item's place is passed over. FEW has more items than
    // places and drops the rest. LOOP_A expands LOOP_B, which refers back to LOOP_A; that id is
    // already being resolved, so its place is left and the result is "a(b(%s))" instead of endless
    // recursion.
    const ChainCase cases[] = {
        {L"ONE", L"Insert the SIM card."},
        {L"TWO", L"SIM card in the modem"},
        {L"LEAD", L"<modem>"},
        {L"NOTEXT", L"%s of SIM card"},
        {L"FEW", L"only SIM card"},
        {L"NESTED", L"[Insert the SIM card.]"},
        {L"SELF", L"self %s"},
        {L"LOOP_A", L"a(b(%s))"},
        {L"HOSTILE", L"modem has %d%n%s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.id), CString(c.expect)) << c.id;
}

TEST_F(ResMgrTest, ResolveFormatWithoutItemsKeepsTheValue)
{
    CString out;
    EXPECT_EQ(mgr->ResolveFormat(out, L"a %s", L""), CString(L"a %s"));
    EXPECT_EQ(mgr->ResolveFormat(out, L"", L"%s:QVIDS_SIM_NAME"), CString(L""));
    // One item for two places fills the first and leaves the second.
    EXPECT_EQ(mgr->ResolveFormat(out, L"%s/%s", L"%s:QVIDS_DEVICE_NAME"), CString(L"modem/%s"));
}

TEST_F(ResMgrTest, ProductTextsAreRawAndFillCaptions)
{
    ASSERT_EQ(mgr->Init(), CResMgr::kInitOk);
    CString out;
    EXPECT_EQ(mgr->GetProductText(out, L"ONE"), CString(L"Insert the %s.")) << "no format items";
    EXPECT_EQ(mgr->GetProductText(out, QVIDS_PRODUCT_VERSION), CString(L"V1.2.3"));
    // The title of dialog 102 is just "%s", which is filled with the product name. Title 103 has
    // no place and is returned unchanged, and in title 104 only the first %s is filled.
    EXPECT_EQ(mgr->GetProductString(out, CResMgr::DialogTitleKey(102)), CString(L"Data Manager"));
    EXPECT_EQ(mgr->GetProductString(out, CResMgr::DialogTitleKey(103)), CString(L"About"));
    EXPECT_EQ(mgr->GetProductString(out, CResMgr::DialogTitleKey(104)), CString(L"Data Manager %n %d %s"));
    // Here the second id supplies the text for the place, instead of the product name.
    EXPECT_EQ(mgr->FormatWithProductText(out, L"IDD102_Title", QVIDS_SIM_NAME), CString(L"SIM card"));
    // The FORMAT item fills the first %s, then 7 goes to %d. The last %s has no argument left and
    // stays.
    EXPECT_EQ(mgr->FormatString(out, L"HOSTILE", {7}), CString(L"modem has 7%n%s"));
}

TEST_F(ResMgrTest, MessageBoxesShowTheFilledTextUnderTheCaption)
{
    // COUNT has three places: its FORMAT item supplies the SIM name, and the arguments 3 and "ten"
    // fill the other two in order.
    const ResBoxContent box = ResMessageBoxContent(QVIDS_CAPTION_PROMPT, 0x40, L"COUNT", {3, L"ten"});
    EXPECT_EQ(box.text, CString(L"SIM card: 3 of ten left"));
    EXPECT_EQ(box.caption, CString(L"Prompt"));
    EXPECT_EQ(box.type, 0x40u | 0x00010000u) << "the foreground flag is added";
    const ResBoxContent hostile = ResMessageBoxContent(QVIDS_CAPTION_PROMPT, 0, L"HOSTILE", {});
    EXPECT_EQ(hostile.text, CString(L"modem has %d%n%s"));
}

TEST(ResMgrKeys, DialogAndMenuKeys)
{
    EXPECT_EQ(CResMgr::DialogTitleKey(102), CString(L"IDD102_Title"));
    EXPECT_EQ(CResMgr::DialogItemKey(102, 1001), CString(L"IDD102_1001"));
    EXPECT_EQ(CResMgr::MenuCommandKey(129, 4100), CString(L"IDM129_4100"));
    EXPECT_EQ(CResMgr::MenuKey(2000), CString(L"IDM2000"));
    // The constant's value is its own name, so it serves directly as the section to look up.
    EXPECT_STREQ(QVIDS_CAPTION_PROMPT, L"QVIDS_CAPTION_PROMPT");
}

}  // namespace
