/*
 * Pins the behaviour of the INI reader, the CRC-32 calculator and the guarded INI file that joins
 * them. Most tests write real files through TempFolder, whose constructor also makes that folder
 * the process-wide program folder, so a guarded file and "sysmagic.dat" lie side by side. Text and
 * number reads come first, then the section walk, then the checksum against known values. The
 * guard tests build on both: a table checks when a file counts as valid, and the write tests check
 * when a write renews the stored checksum.
 */
#include "util/CRCIniFile.h"
#include "util/CRCMagic.h"
#include "util/IniFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no file outlives its test. The program
    // folder set by it is process-wide: a second TempFolder alive at the same time would take it
    // over.
    TempFolder dir;
};

TEST_F(IniFileTest, ReadsTextsWithDefaults)
{
    // The blanks around the equals sign and after the value must not reach the result. A key that
    // exists with no value yields empty text, not the default.
    dir.Write("a.ini", "[S]\nKey = value \nEmpty=\n");
    CIniFile ini(dir.Path("a.ini"));
    CString out;
    EXPECT_STREQ(ini.GetString(out, L"S", L"Key", L"d"), L"value");
    EXPECT_STREQ(ini.GetString(out, L"s", L"KEY", L"d"), L"value") << "names ignore case";
    EXPECT_STREQ(ini.GetString(out, L"S", L"Missing", L"d"), L"d");
    EXPECT_STREQ(ini.GetString(out, L"S", L"Empty", L"d"), L"");
    // A null default counts as empty text.
    EXPECT_STREQ(ini.GetString(out, L"Other", L"Key", nullptr), L"");

    CIniFile missing(dir.Path("none.ini"));
    EXPECT_STREQ(missing.GetString(out, L"S", L"Key", L"dflt"), L"dflt");
}

TEST_F(IniFileTest, KeepsAtMost1023Characters)
{
    // 1023 characters come back whole, while 1100 lose the last 77 and do not fall back to the
    // default.
    const std::string exact(1023, 'x');
    const std::string longer(1100, 'y');
    dir.Write("long.ini", "[S]\nExact=" + exact + "\nLonger=" + longer + "\n");
    CIniFile ini(dir.Path("long.ini"));
    CString out;
    EXPECT_EQ(ini.GetString(out, L"S", L"Exact", L"").GetLength(), 1023);
    EXPECT_EQ(ini.GetString(out, L"S", L"Longer", L"").GetLength(), 1023);
}

TEST_F(IniFileTest, ReadsIntegersAsSignedDecimals)
{
    dir.Write("n.ini", "[N]\nPlain=42\nLead=  -7x\nPlus=+3\nWord=abc\nEmpty=\nBig=99999999999\n");
    CIniFile ini(dir.Path("n.ini"));
    // Reading skips leading blanks, takes an optional sign and stops at the first character that
    // is no digit, so "  -7x" gives -7. Text without digits gives 0, while an empty or missing
    // value gives the default 55. A number too large is held at the largest int.
    const struct {
        const wchar_t* key;
        int expect;
    } cases[] = {{L"Plain", 42}, {L"Lead", -7}, {L"Plus", 3}, {L"Word", 0},
                 {L"Empty", 55}, {L"Missing", 55}, {L"Big", 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(ini.GetInt(L"N", c.key, 55), c.expect) << c.key;
}

TEST_F(IniFileTest, FileNameIsTheTextAfterTheLastSeparator)
{
    CString out;
    EXPECT_STREQ(CIniFile(L"/opt/app/SysConfig.dat").GetFileName(out), L"SysConfig.dat");
    EXPECT_STREQ(CIniFile(L"c:\\app\\sysrest.dat").GetFileName(out), L"sysrest.dat");
    // Without a separator the result is empty, not the whole text.
    EXPECT_STREQ(CIniFile(L"bare.ini").GetFileName(out), L"");
}

TEST_F(IniFileTest, WalksEverySectionInFileOrder)
{
    std::string content;
    std::vector<std::string> names;
    // More names than the first 4096-unit list holds: none may be lost.
    for (int i = 0; i < 300; ++i) {
        names.push_back("Section_with_a_rather_long_name_" + std::to_string(i));
        content += "[" + names.back() + "]\nVALUE=x\n";
    }
    dir.Write("many.ini", content);
    CIniFile ini(dir.Path("many.ini"));
    // Each name has 32 fixed characters plus one to three digits, 10390 in all, so a list cut at
    // 4096 units fails here before the walk starts.
    ASSERT_GT(ini.BeginSections(), 4096u);
    size_t i = 0;
    CString name;
    while (!ini.IsSectionEnd()) {
        // Keeps names[i] in range and ends the test if the walk runs past the last section.
        ASSERT_LT(i, names.size());
        EXPECT_EQ(ini.GetSection(name), CString::FromUtf8(names[i]));
        ini.NextSection();
        ++i;
    }
    // The loop checks only the names it reached; this catches a walk that stops early.
    EXPECT_EQ(i, names.size());
}

TEST_F(IniFileTest, WalkOverAFileWithoutSectionsEndsAtOnce)
{
    dir.Write("empty.ini", "; nothing here\n");
    CIniFile ini(dir.Path("empty.ini"));
    ini.BeginSections();
    EXPECT_TRUE(ini.IsSectionEnd());
    CIniFile none(dir.Path("absent.ini"));
    none.BeginSections();
    EXPECT_TRUE(none.IsSectionEnd());
}

TEST_F(IniFileTest, OpeningAReadOnlyFileMakesItWritable)
{
    dir.Write("ro.ini", "[S]\nK=1\n");
    namespace fs = std::filesystem;
    // Only the write bits go, so the file stays readable and the constructor below has just write
    // access to give back.
    fs::permissions(dir.Native("ro.ini"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    CIniFile ini(dir.Path("ro.ini"));
    const auto perms = fs::status(dir.Native("ro.ini")).permissions();
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
    // Adding write access must keep the read bit; a mask replaced by write alone would fail here.
    EXPECT_NE(perms & fs::perms::owner_read, fs::perms::none);
}

TEST(CRCMagic, ComputesTheIeeeCrc32)
{
    CCRCMagic crc;
    const std::string check = "123456789";
    EXPECT_EQ(crc.Compute(reinterpret_cast<const BYTE*>(check.data()), 9), 0xCBF43926u);
    EXPECT_EQ(crc.Compute(reinterpret_cast<const BYTE*>("a"), 1), 0xE8B7BE43u);
    // In the standard algorithm the start value 0xFFFFFFFF is merely inverted when there are no
    // bytes, which gives 0.
    EXPECT_EQ(crc.Compute(reinterpret_cast<const BYTE*>(check.data()), 0), 0u);
}

TEST(CRCMagic, ReflectsTheLowBits)
{
    EXPECT_EQ(CCRCMagic::Reflect(0x1, 4), 0x8u);
    // Bits 0 and 1 move to bits 7 and 6 of the 8-bit field.
    EXPECT_EQ(CCRCMagic::Reflect(0x3, 8), 0xC0u);
    EXPECT_EQ(CCRCMagic::Reflect(0x1, 32), 0x80000000u);
    EXPECT_EQ(CCRCMagic::Reflect(0xFF, 0), 0u);
}

TEST(CRCMagic, FileCrcIsTheCrcOfItsBytes)
{
    TempFolder dir;
    dir.Write("f.bin", std::string("123456789"));
    CCRCMagic crc;
    EXPECT_EQ(crc.GetFileCRC(dir.Path("f.bin")), 0xCBF43926u);
    // A missing file yields 0, the same as an empty one, so the value alone cannot tell them
    // apart.
    EXPECT_EQ(crc.GetFileCRC(dir.Path("missing.bin")), 0u);
    dir.Write("empty.bin", "");
    EXPECT_EQ(crc.GetFileCRC(dir.Path("empty.bin")), 0u);
}

// The guard check: the stored value in "sysmagic.dat" against the file as it is.
struct GuardCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    const char* magic;     // content of sysmagic.dat, NULL: no such file
    const char* guarded;   // content of the guarded file, NULL: no such file
    bool valid;
};

class CRCGuardTable : public ::testing::TestWithParam<GuardCase> {};

// A stored -1 passes whatever the file holds, even when it is missing. The empty file fails
// although its CRC 0 equals the stored 0, so a match on 0 does not count.
TEST_P(CRCGuardTable, Checks)
{
    const GuardCase& c = GetParam();
    TempFolder dir;
    // A null member leaves the file out altogether, unlike an empty string, which creates an empty
    // file.
    if (c.magic != nullptr)
        dir.Write("sysmagic.dat", c.magic);
    if (c.guarded != nullptr)
        dir.Write("sysrest.dat", c.guarded);
    CCRCIniFile file(dir.Path("sysrest.dat"));
    EXPECT_EQ(file.IsValid() != FALSE, c.valid);
}

// "123456789" has the CRC 0xCBF43926, stored as the negative decimal -873187034.
INSTANTIATE_TEST_SUITE_P(
    Guard, CRCGuardTable,
    ::testing::Values(GuardCase{"MatchingNegativeValuePasses", "[Magic]\nsysrest.dat=-873187034\n", "123456789", true},
                      GuardCase{"ChangedFileFails", "[Magic]\nsysrest.dat=-873187034\n", "123456780", false},
                      GuardCase{"UnsignedFormIsNotTheStoredForm", "[Magic]\nsysrest.dat=3421780262\n", "123456789", false},
                      GuardCase{"MinusOneTurnsTheCheckOff", "[Magic]\nsysrest.dat=-1\n", "anything", true},
                      GuardCase{"MinusOnePassesAMissingFile", "[Magic]\nsysrest.dat=-1\n", nullptr, true},
                      GuardCase{"NoMagicFileFails", nullptr, "123456789", false},
                      GuardCase{"MissingKeyFails", "[Magic]\nsysresd.dat=-873187034\n", "123456789", false},
                      GuardCase{"MissingFileFails", "[Magic]\nsysrest.dat=-873187034\n", nullptr, false},
                      GuardCase{"EmptyFileFails", "[Magic]\nsysrest.dat=0\n", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

class GuardedWriteTest : public ::testing::Test {
protected:
    // Replaces "sysmagic.dat" completely, so only the last file stored this way has an entry.
    void StoreValueFor(const std::string& name, const std::string& content)
    {
        dir.Write(name, content);
        // The cast to int below turns a CRC with the top bit set into a negative decimal, for
        // example 0xFFFFFFFE into -2.
        const DWORD crc = CCRCMagic().Compute(reinterpret_cast<const BYTE*>(content.data()),
                                              static_cast<DWORD>(content.size()));
        dir.Write("sysmagic.dat", "[Magic]\n" + name + "=" + std::to_string(static_cast<int>(crc)) + "\n");
    }
    // Opens the file anew on each call, so it sees values written since the last one. The result 0
    // stands for a missing entry.
    int Stored(const wchar_t* name) { return CIniFile(dir.Path("sysmagic.dat")).GetInt(L"Magic", name, 0); }

    TempFolder dir;
};

TEST_F(GuardedWriteTest, WriteToAnIntactFileKeepsItValid)
{
    StoreValueFor("DataCardInfo.ini", "[MainSet]\nAutoRun=0\n");
    CCRCIniFile file(dir.Path("DataCardInfo.ini"));
    ASSERT_TRUE(file.IsValid());
    const int before = Stored(L"DataCardInfo.ini");

    ASSERT_TRUE(file.WriteString(L"MainSet", L"StartRunMin", L"1"));
    // The file's bytes have changed, so this holds only if the write also renewed the stored
    // value.
    EXPECT_TRUE(file.IsValid());
    EXPECT_NE(Stored(L"DataCardInfo.ini"), before);
    const std::string now = dir.Read("DataCardInfo.ini");
    EXPECT_EQ(static_cast<DWORD>(Stored(L"DataCardInfo.ini")),
              CCRCMagic().Compute(reinterpret_cast<const BYTE*>(now.data()), static_cast<DWORD>(now.size())));

    // The new section keeps the file from being empty once MainSet is deleted; an empty file would
    // fail the check.
    ASSERT_TRUE(file.WriteString(L"UISet", L"CRTransparent", L"255,255,255"));
    ASSERT_TRUE(file.DeleteSection(L"MainSet"));
    EXPECT_TRUE(file.IsValid());
    EXPECT_EQ(dir.Read("DataCardInfo.ini").find("MainSet"), std::string::npos);
}

TEST_F(GuardedWriteTest, CheckThatIsOffStaysOff)
{
    dir.Write("DataCardInfo.ini", "[MainSet]\nAutoRun=0\n");
    dir.Write("sysmagic.dat", "[Magic]\nDataCardInfo.ini=-1\n");
    CCRCIniFile file(dir.Path("DataCardInfo.ini"));
    ASSERT_TRUE(file.WriteString(L"MainSet", L"AutoRun", L"1"));
    // A real CRC in place of -1 would switch the check back on for this file.
    EXPECT_EQ(Stored(L"DataCardInfo.ini"), -1);
}

TEST_F(GuardedWriteTest, ChangedFileIsNotVouchedForAgain)
{
    StoreValueFor("SysConfig.dat", "[Profiles]\nDefault=A\n");
    // The stored value still belongs to the text with Default=A, so the file no longer matches it.
    dir.Write("SysConfig.dat", "[Profiles]\nDefault=Changed\n");
    CCRCIniFile file(dir.Path("SysConfig.dat"));
    ASSERT_FALSE(file.IsValid());
    ASSERT_TRUE(file.WriteString(L"Profiles", L"Default", L"B"));
    // The write succeeds, but it must not renew the value of a file that did not match before it.
    EXPECT_FALSE(file.IsValid());
}

TEST_F(GuardedWriteTest, UnguardedFileGetsNoStoredValue)
{
    dir.Write("sysmagic.dat", "[Magic]\nsysrest.dat=-1\n");
    CCRCIniFile file(dir.Path("other.ini"));
    ASSERT_TRUE(file.WriteString(L"S", L"K", L"v"));
    // 0 is the default of Stored, so the write added no entry, though it did create the file.
    EXPECT_EQ(Stored(L"other.ini"), 0);
    CString out;
    EXPECT_STREQ(file.GetString(out, L"S", L"K", L""), L"v");
}

}  // namespace
