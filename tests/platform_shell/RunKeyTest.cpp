// The Run key kept as desktop autostart entries: the one key, safe file names,
// a program path that the entry's command line can hold, a missing value on delete.
#include <shell/runkey.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The tests open this one path under both the user's and the machine's root.
constexpr LPCTSTR kRun = _T("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");

class RunKey : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs at the same time apart, and the removal clears what an
        // earlier run with the same id may have left.
        m_dir = fs::temp_directory_path() / ("nkdm-runkey-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(m_dir);
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // A flag is needed beside the string, because a variable set to an empty text must be
        // restored as such and not unset. The text is copied since setenv may invalidate the
        // pointer.
        m_hadOld = old != nullptr;
        if (old) m_old = old;
        // Must come before the key is opened, so that the entries land in the temporary folder and
        // not in the user's own autostart.
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kRun, 0, KEY_ALL_ACCESS, &m_key), ERROR_SUCCESS);
    }
    void TearDown() override {
        RegCloseKey(m_key);
        if (m_hadOld)
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(m_dir);
    }
    LONG Set(LPCTSTR name, const CString& value) {
        // The length is in bytes and includes the terminating null: a text of two units is passed
        // as three times the size of TCHAR.
        return RegSetValueEx(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.GetString()),
                             static_cast<DWORD>((value.GetLength() + 1) * sizeof(TCHAR)));
    }
    std::string Entry(const char* name) {
        // A missing file gives an empty string, so a search for text in it fails without a special
        // case.
        std::ifstream in(m_dir / "config" / "autostart" / (std::string(name) + ".desktop"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path m_dir;
    std::string m_old;
    bool m_hadOld = false;
    HKEY m_key = nullptr;
};

TEST_F(RunKey, OnlyTheRunKeyExists) {
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kRun, 0, KEY_READ, &k), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, _T("SOFTWARE\\Other"), 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    // The handle from the successful open was still in k, so this shows that a failed open resets
    // it.
    EXPECT_EQ(k, nullptr);
    // Without any configuration folder there is nowhere for the values.
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string oldHome = home ? home : "";
    // HOME must go as well, since the XDG rules fall back to .config below it. Its text was copied
    // first, to be put back at the end.
    unsetenv("HOME");
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kRun, 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    DWORD disposition = 0;
    EXPECT_NE(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kRun, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                             &k, &disposition),
              ERROR_SUCCESS);
    if (!oldHome.empty()) setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(RunKey, ValueIsAnEntryThatStartsTheProgram) {
    ASSERT_EQ(Set(_T("My App"), _T("\"/opt/my app/run$1%\"")), ERROR_SUCCESS);
    std::string entry = Entry("My App");
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(entry.find("Name=My App\n"), std::string::npos);
    // The quotes given with the value are not doubled. Within the entry's quotes the dollar sign
    // gets a backslash and the percent sign is doubled, so run$1% becomes run\$1%%.
    EXPECT_NE(entry.find("Exec=\"/opt/my app/run\\$1%%\"\n"), std::string::npos) << entry;
    EXPECT_EQ(RegRunValuePath(_T("My App")).Utf8(), (m_dir / "config/autostart/My App.desktop").string());
    // Written again: replaced whole, no temporary left.
    ASSERT_EQ(Set(_T("My App"), _T("/usr/bin/other")), ERROR_SUCCESS);
    // A path given without quotes is quoted in the entry too.
    EXPECT_NE(Entry("My App").find("Exec=\"/usr/bin/other\"\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_dir / "config/autostart/My App.desktop.tmp"));
    EXPECT_EQ(RegDeleteValue(m_key, _T("My App")), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(m_key, _T("My App")), ERROR_FILE_NOT_FOUND);
}

TEST_F(RunKey, RefusesWhatCannotStandInAnEntry) {
    struct Case {
        LPCTSTR name;
        LPCTSTR value;
    } cases[] = {
        {_T("../escape"), _T("/bin/true")}, {_T("a/b"), _T("/bin/true")}, {_T(".hidden"), _T("/bin/true")},
        {_T(""), _T("/bin/true")},          {_T("ok"), _T("")},           {_T("ok"), _T("\"/bin/a\" \"b\"")},
        {_T("ok"), _T("/bin/line\nbreak")},
    };
    // The names fail for a slash, a leading dot or being empty. The values under the name ok fail
    // for being empty, holding a second argument or containing a line break.
    for (const Case& c : cases) EXPECT_EQ(Set(c.name, c.value), ERROR_INVALID_PARAMETER) << CString(c.name).Utf8();
    EXPECT_FALSE(fs::exists(m_dir / "escape.desktop"));
    // A type other than REG_SZ is refused, even under a name that is fine by itself.
    EXPECT_EQ(RegSetValueEx(m_key, _T("ok"), 0, 7, reinterpret_cast<const BYTE*>(L"x"), 4), ERROR_INVALID_PARAMETER);
}

}  // namespace
