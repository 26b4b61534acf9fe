/*
 * Tests the INI file calls: reading values, lists, integers and whole sections, and writing them
 * back without disturbing the rest of the file. Each test begins with the sample text in a
 * temporary file; Get and List wrap the read call, while writes are checked by reading back or by
 * comparing the raw bytes. The later tests deal with text encodings and line ends, with writes
 * that are cut short, and with several threads and a second process writing to one file at once.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include <win/win.h>

#include "TestUtil.h"

namespace {

// Each line sets up a reading rule: blanks around names and values, matched and unmatched quotes,
// an empty value, a comment, a line without an equals sign. [general] matches [General] when case
// is ignored, and the tests expect the first of the two to answer.
const char kSample[] =
    "; a comment\n"
    "[General]\n"
    "  Name =  Value with spaces  \n"
    "Quoted = \"  kept inside  \"\n"
    "Single='x'\n"
    "Half=\"open\n"
    "Empty=\n"
    "Number = -42abc\n"
    ";Hidden=1\n"
    "NoEquals\n"
    "[general]\n"
    "Name=Second\n"
    "[ Other ]\n"
    "Key=1\n";

class PlatformWinProfile : public ::testing::Test {
protected:
    TempDir dir;
    // Must stay below dir, because members are initialised in the order they are declared and this
    // one uses the folder.
    std::wstring ini = dir.wfile("test.ini");
    void SetUp() override { WriteBytes(dir.file("test.ini"), kSample); }

    std::wstring Get(const wchar_t* s, const wchar_t* k, const wchar_t* def = L"", DWORD size = 256, DWORD* ret = nullptr) {
        // The filler keeps a missing terminator or a wrong count from passing unnoticed, as it
        // could in a zeroed buffer.
        std::vector<wchar_t> buf(size + 2, L'#');
        DWORD n = GetPrivateProfileString(s, k, def, buf.data(), size, ini.c_str());
        if (ret) *ret = n;
        // Built from the returned count and not up to the NUL, so a wrong count shows in the
        // compared text.
        return std::wstring(buf.data(), n);
    }
    // A double-NUL-terminated list as its items.
    std::vector<std::wstring> List(const wchar_t* s, DWORD size = 256) {
        std::vector<wchar_t> buf(size + 2, L'#');
        // A null key asks for the names of the keys, and a null section for the names of the
        // sections.
        DWORD n = GetPrivateProfileString(s, nullptr, nullptr, buf.data(), size, ini.c_str());
        std::vector<std::wstring> r;
        for (DWORD i = 0; i < n;) {
            std::wstring item(buf.data() + i);
            r.push_back(item);
            // Steps over the item and its NUL. For General and Other, i goes 0, 8, 14 and stops,
            // since the count is 14.
            i += static_cast<DWORD>(item.size()) + 1;
        }
        // The count leaves out the last NUL, so the list's closing one stands exactly at n.
        EXPECT_EQ(buf[n], L'\0');
        return r;
    }
};

TEST_F(PlatformWinProfile, ReadsValuesWithThePlatformRules) {
    // Names match without regard to case or outer blanks, and one matching pair of quotes is taken
    // off. A default loses its trailing blanks, and a null default reads as empty. An empty value
    // counts as present, so its default is not used.
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* def;
        const wchar_t* expected;
    } cases[] = {
        {L"General", L"Name", L"d", L"Value with spaces"},
        {L"GENERAL", L"name", L"d", L"Value with spaces"},
        {L"  General ", L" Name ", L"d", L"Value with spaces"},
        {L"General", L"Quoted", L"d", L"  kept inside  "},
        {L"General", L"Single", L"d", L"x"},
        {L"General", L"Half", L"d", L"\"open"},
        {L"General", L"Empty", L"d", L""},
        {L"General", L"Missing", L"def  ", L"def"},
        {L"General", L"Missing", nullptr, L""},
        {L"General", L";Hidden", L"d", L"d"},
        {L"Other", L"Key", L"d", L"1"},
        {L"Nowhere", L"Key", L"d", L"d"},
    };
    for (auto& c : cases)
        EXPECT_EQ(Get(c.section, c.key, c.def), c.expected) << CString(c.section).Utf8() << "/" << CString(c.key).Utf8();
}

TEST_F(PlatformWinProfile, ValueIsCutToSizeMinusOne) {
    DWORD n = 0;
    // Six cells hold "Value" and the NUL. The count leaves the NUL out, so a cut value returns the
    // size minus one.
    EXPECT_EQ(Get(L"General", L"Name", L"", 6, &n), L"Value");
    EXPECT_EQ(n, 5u);
    // 1023 characters are the most a buffer of 1024 can take. The longer value of 1026 is cut to
    // the same text, so both reads return the same and a caller cannot tell them apart.
    std::wstring big(1023, L'v');
    ASSERT_TRUE(WritePrivateProfileString(L"Big", L"K", (big + L"xyz").c_str(), ini.c_str()));
    EXPECT_EQ(Get(L"Big", L"K", L"", 1024), big);
    ASSERT_TRUE(WritePrivateProfileString(L"Big", L"K", big.c_str(), ini.c_str()));
    EXPECT_EQ(Get(L"Big", L"K", L"", 1024), big);
}

TEST_F(PlatformWinProfile, ListsSectionsAndKeys) {
    // The two sections that differ only in case are listed once, under the first spelling.
    EXPECT_EQ(List(nullptr), (std::vector<std::wstring>{L"General", L"Other"}));
    EXPECT_EQ(List(L"general"),
              (std::vector<std::wstring>{L"Name", L"Quoted", L"Single", L"Half", L"Empty", L"Number", L"NoEquals"}));
    EXPECT_TRUE(List(L"Nowhere").empty());
}

TEST_F(PlatformWinProfile, ListsTooLongAreCutWithTwoNuls) {
    wchar_t buf[10];
    DWORD n = GetPrivateProfileString(nullptr, nullptr, nullptr, buf, 10, ini.c_str());
    // The whole list needs 15 cells. Cut to 10, it returns the size minus two: seven letters of
    // General and one more cell, with cells 8 and 9 left for the two closing NULs.
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(std::wstring(buf, 7), L"General");
    EXPECT_EQ(buf[8], L'\0');
    EXPECT_EQ(buf[9], L'\0');
}

TEST_F(PlatformWinProfile, IntegersReadLikeTheOriginal) {
    ASSERT_TRUE(WritePrivateProfileString(L"N", L"a", L"  17 ", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileString(L"N", L"b", L"abc", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileString(L"N", L"c", L"\"5\"", ini.c_str()));
    // Reading stops at the first character that is no digit, so "-42abc" gives -42. The call
    // returns an unsigned number, hence the cast.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt(L"General", L"Number", 7, ini.c_str())), -42);
    EXPECT_EQ(GetPrivateProfileInt(L"N", L"a", 7, ini.c_str()), 17u);
    // A value without digits gives 0; the default of 7 is only for a key that is missing.
    EXPECT_EQ(GetPrivateProfileInt(L"N", L"b", 7, ini.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileInt(L"N", L"c", 7, ini.c_str()), 5u);
    EXPECT_EQ(GetPrivateProfileInt(L"N", L"missing", 7, ini.c_str()), 7u);
}

TEST_F(PlatformWinProfile, SectionGivesItsKeyLines) {
    wchar_t buf[64];
    // The count takes in every NUL but the last.
    DWORD n = GetPrivateProfileSection(L"Other", buf, 64, ini.c_str());
    EXPECT_EQ(n, 6u);
    // The explicit length keeps the NUL inside the expected text; without it the comparison would
    // stop at "Key=1".
    EXPECT_EQ(std::wstring(buf, n), std::wstring(L"Key=1\0", 6));
    EXPECT_EQ(buf[n], 0);
}

TEST_F(PlatformWinProfile, WritesKeepTheRestOfTheFile) {
    // The key is found whatever its case, and its line is rewritten in the caller's spelling: "
    // Name =  Value with spaces  " becomes "NAME=new", while the section line stays as it was.
    ASSERT_TRUE(WritePrivateProfileString(L"general", L"NAME", L"new", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileString(L"Other", L"Added", L"2", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileString(L"Fresh", L"K", L"v", ini.c_str()));
    std::string text = ReadBytes(dir.file("test.ini"));
    EXPECT_NE(text.find("; a comment\n[General]\nNAME=new\nQuoted"), std::string::npos) << text;
    // A new key goes to the end of its section, and a new section to the end of the file.
    EXPECT_NE(text.find("[ Other ]\nKey=1\nAdded=2\n[Fresh]\nK=v\n"), std::string::npos) << text;
    EXPECT_NE(text.find(";Hidden=1\n"), std::string::npos);
}

TEST_F(PlatformWinProfile, NullValueDeletesKeyAndNullKeyDeletesSection) {
    ASSERT_TRUE(WritePrivateProfileString(L"General", L"Single", nullptr, ini.c_str()));
    EXPECT_EQ(Get(L"General", L"Single", L"gone"), L"gone");
    EXPECT_EQ(Get(L"General", L"Quoted"), L"  kept inside  ");
    ASSERT_TRUE(WritePrivateProfileString(L"GENERAL", nullptr, nullptr, ini.c_str()));
    // Both sections matching GENERAL are gone; a second one left behind would now show up in the
    // list.
    EXPECT_EQ(List(nullptr), (std::vector<std::wstring>{L"Other"}));
    EXPECT_EQ(Get(L"Other", L"Key"), L"1");
}

TEST_F(PlatformWinProfile, FileIsCreatedOnFirstWrite) {
    std::wstring fresh = dir.wfile("fresh.ini");
    EXPECT_EQ(GetFileAttributes(fresh.c_str()), INVALID_FILE_ATTRIBUTES);
    // Deleting from a file that does not exist succeeds and does not create it.
    ASSERT_TRUE(WritePrivateProfileString(L"S", L"K", nullptr, fresh.c_str()));
    EXPECT_EQ(GetFileAttributes(fresh.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(WritePrivateProfileString(L"S", L"K", L"V", fresh.c_str()));
    EXPECT_EQ(ReadBytes(dir.file("fresh.ini")), "[S]\nK=V\n");
    // Missing folders on the way are not created, so this write fails.
    EXPECT_FALSE(WritePrivateProfileString(L"S", L"K", L"V", dir.wfile("no/such/dir.ini").c_str()));
}

// A writer in a child process whose files may not grow past 4 KiB: the write of a long value
// stops half-way, with an error (SIGXFSZ ignored) or with the writer killed (SIGXFSZ's default).
struct CutWrite {
    const char* name;
    bool killed;
};

class PlatformWinProfileCut : public PlatformWinProfile, public ::testing::WithParamInterface<CutWrite> {};

TEST_P(PlatformWinProfileCut, TheOldFileStaysWhole) {
    // Taken before the fork, as the measure for the file after the cut write.
    const std::string before = ReadBytes(dir.file("test.ini"));
    // 65536 bytes once written, sixteen times the limit of 4096, so the write cannot finish in
    // either case.
    const std::wstring big(64 * 1024, L'x');
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Set only in the child, like the limit below, so the test process keeps its own signal
        // handling and can still write freely.
        signal(SIGXFSZ, GetParam().killed ? SIG_DFL : SIG_IGN);
        struct rlimit lim {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        BOOL ok = WritePrivateProfileString(L"General", L"Big", big.c_str(), ini.c_str());
        // Leaves at once, without the exit handlers and buffered output inherited from the parent.
        // The code is turned round: 0 means the write failed as it should.
        _exit(ok ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (GetParam().killed) {
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was to be killed half-way";
        EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    } else {
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "a failed write reported success";
        // A failed writer leaves nothing beside the file.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        // The lock file may stay, but no half-written file may. This is checked only for the
        // writer that failed, since a killed one has no chance to tidy up.
        EXPECT_EQ(names, (std::vector<std::string>{".test.ini.lock", "test.ini"}));
    }
    // Holds for both writers: whether the write failed or was killed, the old bytes are all there.
    EXPECT_EQ(ReadBytes(dir.file("test.ini")), before);
    EXPECT_EQ(Get(L"General", L"Number"), L"-42abc");
    // The lock died with the writer: the next write goes through.
    ASSERT_TRUE(WritePrivateProfileString(L"General", L"After", L"1", ini.c_str()));
    EXPECT_EQ(Get(L"General", L"After"), L"1");
    EXPECT_EQ(Get(L"Other", L"Key"), L"1");
}

// The third argument names each run after its case, so the results read "fails" and "killed"
// instead of numbers.
INSTANTIATE_TEST_SUITE_P(Writers, PlatformWinProfileCut,
                         ::testing::Values(CutWrite{"fails", false}, CutWrite{"killed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlatformWinProfile, CrlfFilesStayCrlf) {
    WriteBytes(dir.file("test.ini"), "[A]\r\nx = 1 \r\n");
    EXPECT_EQ(Get(L"A", L"x"), L"1");
    ASSERT_TRUE(WritePrivateProfileString(L"A", L"y", L"2", ini.c_str()));
    // The added line takes over the file's CRLF, and the line already there keeps its blanks.
    EXPECT_EQ(ReadBytes(dir.file("test.ini")), "[A]\r\nx = 1 \r\ny=2\r\n");
}

TEST_F(PlatformWinProfile, Utf8TextAndForeignBytesSurvive) {
    // The raw line holds bytes that are not valid UTF-8. They must come back unchanged after a
    // write elsewhere in the section, as must the mark at the start of the file.
    WriteBytes(dir.file("test.ini"), "\xEF\xBB\xBF[\xE4\xB8\xAD]\nk=\xC3\xA9\nraw=\xFF\xFE\n");
    EXPECT_EQ(Get(L"\u4e2d", L"k"), L"\u00e9");
    ASSERT_TRUE(WritePrivateProfileString(L"\u4e2d", L"n", L"\u6587", ini.c_str()));
    EXPECT_EQ(ReadBytes(dir.file("test.ini")), "\xEF\xBB\xBF[\xE4\xB8\xAD]\nk=\xC3\xA9\nraw=\xFF\xFE\nn=\xE6\x96\x87\n");
}

TEST_F(PlatformWinProfile, Utf16FilesAreReadAndWrittenAsUtf16) {
    // The little-endian UTF-16 mark; the loop then makes each ASCII character two bytes by adding
    // a zero.
    std::string u16 = "\xFF\xFE";
    for (char c : std::string("[A]\r\nk=v\r\n")) { u16 += c; u16 += '\0'; }
    WriteBytes(dir.file("test.ini"), u16);
    EXPECT_EQ(Get(L"a", L"K"), L"v");
    ASSERT_TRUE(WritePrivateProfileString(L"A", L"n", L"\u4e2d", ini.c_str()));
    std::string want = u16;
    for (char c : std::string("n=")) { want += c; want += '\0'; }
    // The length is given because the literal contains zero bytes. U+4E2D is stored low byte
    // first, as 2D 4E.
    want += std::string("\x2D\x4E\r\0\n\0", 6);
    EXPECT_EQ(ReadBytes(dir.file("test.ini")), want);
}

TEST_F(PlatformWinProfile, WholeSectionIsReplaced) {
    // The literal's own closing NUL follows the written one, which gives the double NUL that ends
    // the list.
    ASSERT_TRUE(WritePrivateProfileSection(L"Other", L"a=1\0b=2\0", ini.c_str()));
    EXPECT_EQ(List(L"Other"), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(Get(L"Other", L"Key", L"gone"), L"gone");
    ASSERT_TRUE(WritePrivateProfileSection(L"New", L"x=9\0", ini.c_str()));
    EXPECT_EQ(Get(L"New", L"x"), L"9");
    // A null list removes the whole section, so New is missing from the names below.
    ASSERT_TRUE(WritePrivateProfileSection(L"New", nullptr, ini.c_str()));
    EXPECT_EQ(List(nullptr), (std::vector<std::wstring>{L"General", L"Other"}));
}

TEST_F(PlatformWinProfile, ReadsSeeChangesMadeBehindTheirBack) {
    // This first read gives any remembered content a chance to go stale before the file changes.
    EXPECT_EQ(Get(L"Other", L"Key"), L"1");
    // Same size, written in place by someone else.
    std::string t = kSample;
    // "Key=2" is as long as "Key=1", so a check of the file size alone would miss the change.
    t.replace(t.find("Key=1"), 5, "Key=2");
    WriteBytes(dir.file("test.ini"), t);
    EXPECT_EQ(Get(L"Other", L"Key"), L"2");
}

TEST_F(PlatformWinProfile, ReadOnlyFileIsNotChanged) {
    ASSERT_TRUE(SetFileAttributes(ini.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WritePrivateProfileString(L"Other", L"Key", L"9", ini.c_str()));
    // Read before ReadBytes opens the file, as further calls may change the error code.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadBytes(dir.file("test.ini")), kSample);
}

TEST_F(PlatformWinProfile, ConcurrentWritersFromThreadsAndProcessesLoseNothing) {
    const int kPerWriter = 40;
    std::vector<std::thread> threads;
    // Started before the threads, so that the other process can write at the same time as they do.
    Peer other({"ini-write", dir.file("test.ini"), "Shared", "p", std::to_string(kPerWriter)});
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerWriter; ++i) {
                CString k, v;
                // Keys run from t0_0 to t2_39 and no two are alike, so a lost write shows as a
                // missing line and is not hidden by another writer's.
                k.Format(L"t%d_%d", t, i);
                v.Format(L"v%d", i);
                // The result is not looked at here; a write that failed would be missed in the
                // count below.
                WritePrivateProfileString(L"Shared", k, v, ini.c_str());
            }
        });
    for (auto& th : threads) th.join();
    // The file is read only once the threads and the other process have finished, so the count is
    // final.
    ASSERT_EQ(other.Wait(30000), 0);
    std::vector<wchar_t> buf(65536);
    DWORD n = GetPrivateProfileSection(L"Shared", buf.data(), static_cast<DWORD>(buf.size()), ini.c_str());
    int lines = 0;
    // Moves from line to line over the closing NULs and stops at n.
    for (DWORD i = 0; i < n; i += static_cast<DWORD>(wcslen(buf.data() + i)) + 1) ++lines;
    // Three threads and one process with 40 keys each make 160 lines.
    EXPECT_EQ(lines, 4 * kPerWriter);
    EXPECT_EQ(Get(L"Shared", L"p7"), L"v7");
    EXPECT_EQ(Get(L"Shared", L"t2_39"), L"v39");
    // A section none of the writers touched must have survived all their rewrites.
    EXPECT_EQ(Get(L"Other", L"Key"), L"1");
}

}  // namespace
