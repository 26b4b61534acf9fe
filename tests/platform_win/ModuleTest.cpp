/*
 * Checks which names LoadLibrary accepts and where the program says it lives. The fixture fills
 * two temporary folders with copies of one working library and declares one of them the program
 * folder; the tests then ask for libraries by bare name, relative path, full path and link. Only a
 * library lying directly in the program folder may load, whatever the search path or the working
 * folder says.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <win/win.h>

#include "TestUtil.h"

namespace fs = std::filesystem;

namespace {

class PlatformWinModule : public ::testing::Test {
protected:
    TempDir program, elsewhere;
    void SetUp() override {
        fs::create_directory(program.file("sub"));
        // All copies come from the same library, so a refused load is due to where the file lies
        // and not to what is in it.
        fs::copy_file(NKDM_TESTLIB, program.file("NkTest.so"));
        fs::copy_file(NKDM_TESTLIB, program.file("sub/NkTest.so"));
        fs::copy_file(NKDM_TESTLIB, elsewhere.file("Planted.so"));
        fs::create_symlink(elsewhere.file("Planted.so"), program.file("Linked.so"));
        SetProgramDir(CString::FromUtf8(program.path()));
    }
    // The program folder is a setting outside the fixture, so it is given up here, before the
    // members' destructors run on the temporary folders.
    void TearDown() override { SetProgramDir(nullptr); }
};

TEST_F(PlatformWinModule, LoadsByNameFromTheProgramFolderOnly) {
    // The folder holds only .so files, so loading "NkTest.dll" and "NkTest" shows that the ending
    // is exchanged or added. A full path loads only if it points directly into the program folder.
    struct Case {
        std::string name;
        bool loads;
    } cases[] = {
        {"NkTest.dll", true},
        {"nktest", false},              // file names are exact on this system
        {"NkTest", true},
        {"NkTest.so", true},
        {"", false},
        {"Planted.dll", false},         // exists elsewhere only
        {"sub/NkTest.dll", false},      // relative folders are not searched
        {"./NkTest.dll", false},
        {"Linked.dll", false},          // a link out of the folder
        {elsewhere.file("Planted.so"), false},
        {program.file("NkTest.so"), true},
        {program.file("NkTest.dll"), true},
        {program.file("sub/NkTest.so"), false},
    };
    for (auto& c : cases) {
        HMODULE h = LoadLibrary(CString::FromUtf8(c.name));
        EXPECT_EQ(h != nullptr, c.loads) << c.name;
        if (!h) continue;
        auto fn = reinterpret_cast<int (*)()>(GetProcAddress(h, "nk_answer"));
        ASSERT_NE(fn, nullptr);
        // The answer shows that the handle leads to the test library's own code.
        EXPECT_EQ(fn(), 42);
        EXPECT_EQ(GetProcAddress(h, "no_such_export"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        FreeLibrary(h);
    }
}

TEST_F(PlatformWinModule, PlantedLibraryOnTheSearchPathIsNotLoaded) {
    // Even with the library path and the working folder pointing at it.
    setenv("LD_LIBRARY_PATH", elsewhere.path().c_str(), 1);
    // The working folder belongs to the whole process, so it is saved and put back for the tests
    // that follow.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
    // A failure here does not end the test, so the folder and the variable below are restored in
    // either case.
    EXPECT_EQ(LoadLibrary(L"Planted.dll"), nullptr);
    EXPECT_EQ(chdir(old), 0);
    unsetenv("LD_LIBRARY_PATH");
}

TEST_F(PlatformWinModule, ModuleFileNameIsInTheProgramFolder) {
    wchar_t buf[MAX_PATH];
    DWORD n = GetModuleFileName(nullptr, buf, MAX_PATH);
    ASSERT_GT(n, 0u);
    CString path(buf);
    EXPECT_EQ(path.Left(path.ReverseFind(L'/')), GetProgramDir());
    EXPECT_EQ(path.Mid(path.ReverseFind(L'/') + 1), GetExecutableName());
    EXPECT_EQ(GetProgramFilePath(L"SysConfig.dat"), GetProgramDir() + L"/SysConfig.dat");
    wchar_t small[4];
    // Four cells take three characters and the NUL. The return value equals the buffer size, which
    // together with the error marks the cut.
    EXPECT_EQ(GetModuleFileName(nullptr, small, 4), 4u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(small[3], L'\0');
}

}  // namespace
