/*
 * Runs the Win32 file calls against real files in a temporary folder: copying, moving, deleting,
 * attributes, temporary names, pattern search, handles and owner-only permissions. Contents are
 * mostly prepared and checked with WriteBytes and ReadBytes, so a call under test does not vouch
 * for itself. Where the error code matters, GetLastError is read directly after the failing call,
 * before another call can replace it. Within a test the steps build on each other, so their order
 * is part of the check.
 */
#include <gtest/gtest.h>

#include <set>

#include <win/win.h>

#include "TestUtil.h"

namespace {

// The test framework builds a new fixture object for each test, so each starts with its own
// temporary folder.
class PlatformWinFile : public ::testing::Test {
protected:
    TempDir dir;
    // Returns a temporary that lives to the end of the full expression, so P("a").c_str() may be
    // passed to a call but not kept for later.
    std::wstring P(const char* name) { return dir.wfile(name); }
};

TEST_F(PlatformWinFile, CopyAndMoveRespectExistingTargets) {
    WriteBytes(dir.file("a"), "A");
    WriteBytes(dir.file("b"), "B");
    // TRUE forbids overwriting, so b must still hold its old content after the refusal.
    EXPECT_FALSE(CopyFile(P("a").c_str(), P("b").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(ReadBytes(dir.file("b")), "B");
    EXPECT_TRUE(CopyFile(P("a").c_str(), P("b").c_str(), FALSE));
    EXPECT_EQ(ReadBytes(dir.file("b")), "A");
    EXPECT_TRUE(CopyFile(P("a").c_str(), P("c").c_str(), TRUE));
    EXPECT_FALSE(CopyFile(P("missing").c_str(), P("d").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // b held "A" after the copy above; new content makes it visible whether the move really
    // replaces it.
    WriteBytes(dir.file("b"), "B2");
    EXPECT_FALSE(MoveFile(P("a").c_str(), P("b").c_str()));
    // A taken target has a different code here than in CopyFile: ERROR_ALREADY_EXISTS in place of
    // ERROR_FILE_EXISTS.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileEx(P("a").c_str(), P("b").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadBytes(dir.file("b")), "A");
    EXPECT_FALSE(PathFileExists(P("a").c_str()));
    EXPECT_TRUE(MoveFile(P("b").c_str(), P("e").c_str()));
    EXPECT_TRUE(PathFileExists(P("e").c_str()));
}

TEST_F(PlatformWinFile, FoldersAndDeletion) {
    EXPECT_TRUE(CreateDirectory(P("d").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectory(P("d").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last folder of a path is created; x does not exist, so the path is not found.
    EXPECT_FALSE(CreateDirectory(P("x/y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // The file makes the folder non-empty for the refusal below, and has to be deleted before
    // RemoveDirectory can succeed.
    WriteBytes(dir.file("d/f"), "1");
    EXPECT_FALSE(RemoveDirectory(P("d").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(DeleteFile(P("d").c_str()));
    EXPECT_TRUE(DeleteFile(P("d/f").c_str()));
    EXPECT_FALSE(DeleteFile(P("d/f").c_str()));
    EXPECT_TRUE(RemoveDirectory(P("d").c_str()));
    EXPECT_EQ(GetFileAttributes(P("d").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PlatformWinFile, AttributesFollowTheWriteBit) {
    WriteBytes(dir.file("f"), "1");
    EXPECT_EQ(GetFileAttributes(P("f").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(SetFileAttributes(P("f").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributes(P("f").c_str()) & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // If read-only was the one attribute set, this leaves 0, which must still be accepted and
    // bring back NORMAL.
    DWORD attrs = GetFileAttributes(P("f").c_str()) & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(SetFileAttributes(P("f").c_str(), attrs));
    EXPECT_EQ(GetFileAttributes(P("f").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    // An empty name stands for the temporary folder itself.
    EXPECT_TRUE(GetFileAttributes(dir.wfile("").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(PlatformWinFile, TemporaryNamesAreFreshFiles) {
    wchar_t tmp[MAX_PATH];
    ASSERT_GT(GetTempPath(MAX_PATH, tmp), 0u);
    // The path ends in a slash, so a file name can be appended directly.
    EXPECT_EQ(tmp[wcslen(tmp) - 1], L'/');
    std::set<std::wstring> names;
    for (int i = 0; i < 20; ++i) {
        wchar_t name[MAX_PATH];
        // With 0 as the number the call picks a free name and creates the file. That file keeps
        // the name taken, so the 20 rounds must give 20 different names.
        ASSERT_NE(GetTempFileName(dir.wfile("").c_str(), L"nkdmx", 0, name), 0u);
        EXPECT_TRUE(PathFileExists(name));
        EXPECT_TRUE(names.insert(name).second);
        CString n(name);
        EXPECT_EQ(n.Left(n.ReverseFind(L'/')), CString::FromUtf8(dir.path()));
        // Only the first three characters of the prefix are used: "nkdmx" gives "nkd".
        EXPECT_EQ(n.Mid(n.ReverseFind(L'/') + 1, 3), L"nkd");
        EXPECT_EQ(n.Right(4), L".tmp");
    }
}

TEST_F(PlatformWinFile, FindFilesByPattern) {
    WriteBytes(dir.file("one.bak"), "");
    WriteBytes(dir.file("two.BAK"), "");
    WriteBytes(dir.file("three.txt"), "");
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile(P("*.bak").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // FindFirstFile already delivers the first match, so it is stored before the loop asks for the
    // next one.
    std::set<std::wstring> found{fd.cFileName};
    while (FindNextFile(h, &fd)) found.insert(fd.cFileName);
    FindClose(h);
    // The pattern ignores case, so *.bak also finds two.BAK. A set is compared because the order
    // of the matches is not fixed.
    EXPECT_EQ(found, (std::set<std::wstring>{L"one.bak", L"two.BAK"}));
    EXPECT_EQ(FindFirstFile(P("*.none").c_str(), &fd), INVALID_HANDLE_VALUE);
}

TEST_F(PlatformWinFile, PlainFileHandles) {
    HANDLE h = CreateFile(P("f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "hello", 5, &n, nullptr));
    EXPECT_EQ(n, 5u);
    CloseHandle(h);
    // CREATE_NEW refuses a name that exists, even one this test made itself.
    EXPECT_EQ(CreateFile(P("f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    h = CreateFile(P("f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(h, nullptr), 5u);
    char buf[8] = {};
    // Asking for 8 bytes of a 5-byte file succeeds with a count of 5; a short read at the end is
    // no error.
    EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "hello");
    // Offset 1 skips the h, so the next two bytes are "el".
    EXPECT_EQ(SetFilePointer(h, 1, nullptr, FILE_BEGIN), 1u);
    EXPECT_TRUE(ReadFile(h, buf, 2, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "el");
    CloseHandle(h);
    EXPECT_EQ(CreateFile(P("missing").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// A secret's file is owner-only from the moment it exists, not narrowed afterwards.
TEST_F(PlatformWinFile, OwnerOnlyFromCreation) {
    SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), OwnerOnlySecurityDescriptor(), FALSE};
    HANDLE h = CreateFile(P("secret").c_str(), GENERIC_WRITE, 0, &sa, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Checked while the creating handle is still open, before any later step could have changed
    // the permissions.
    EXPECT_TRUE(IsFileOwnerOnly(P("secret").c_str()));
    CloseHandle(h);
    // Without the descriptor a new file takes the usual permissions; it can be narrowed later.
    h = CreateFile(P("plain").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_FALSE(IsFileOwnerOnly(P("plain").c_str()));
    EXPECT_TRUE(SetFileOwnerOnly(P("plain").c_str()));
    EXPECT_TRUE(IsFileOwnerOnly(P("plain").c_str()));
    EXPECT_FALSE(SetFileOwnerOnly(P("missing").c_str()));
    // A missing file also answers FALSE, so that answer alone does not tell that a file exists
    // with wider permissions.
    EXPECT_FALSE(IsFileOwnerOnly(P("missing").c_str()));
    EXPECT_FALSE(SetFileOwnerOnly(dir.wfile("").c_str())) << "a folder is no plain file";
}

}  // namespace
