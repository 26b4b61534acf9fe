// The profile store format and the name rules, on the private program folder's files.
#include "ProfilesTestSupport.h"

#include "common/DSDialProfile.h"
#include "set/NetProfileStore.h"

using namespace proftest;

namespace {

// Opens the two stores that CNetProfileStore works on: m_user for the user's own profiles and
// m_preset for the supplied ones. The tests write through the store and then look at the files
// directly, so a fault shared by Write and Read cannot hide.
class NetProfileStoreTest : public ProfilesTest {
protected:
    void SetUp() override
    {
        ProfilesTest::SetUp();
        m_user.Init(_T("DataCardInfo.ini"));
        m_preset.Init(_T("SysConfig.dat"));
    }
    CDSDialProfile m_user;
    CDSDialProfile m_preset;
};

constexpr DWORD Addr(int a, int b, int c, int d)
{
    return (static_cast<DWORD>(a) << 24) | (static_cast<DWORD>(b) << 16) | (static_cast<DWORD>(c) << 8) |
           static_cast<DWORD>(d);
}

TEST_F(NetProfileStoreTest, WrittenProfileReadsBackUnchanged)
{
    NetProfile p;
    p.strNumber = _T("*99#");
    p.strUser = _T("someone");
    p.strPassword = _T("s3cret pass");
    p.nAuthMode = 1;
    p.nIpMode = 1;
    p.dwIP = Addr(192, 168, 1, 20);   // first field above 127: stored negative
    p.nDnsMode = 1;
    // Only the second DNS address is given. Its flag must survive on its own, without the first
    // one being made up.
    p.bDns2 = TRUE;
    p.dwDns2 = Addr(8, 8, 4, 4);
    p.nWinsMode = 1;
    p.bWins1 = TRUE;
    p.dwWins1 = Addr(10, 0, 0, 1);
    p.bWins2 = TRUE;
    p.dwWins2 = Addr(200, 1, 2, 3);
    ASSERT_TRUE(CNetProfileStore::Write(m_user, _T("Work"), p));

    // 0xC0A80114 is 3232235796 unsigned. Read as a signed 32-bit number it is that less
    // 4294967296, which is -1062731500.
    EXPECT_EQ(Utf8(GetIni(_T("DataCardInfo.ini"), _T("Work"), _T("IP"))), "-1062731500");
    EXPECT_EQ(Utf8(GetIni(_T("DataCardInfo.ini"), _T("Work"), _T("Dns Dynamic"))), "1");
    // An address whose flag is off gets no key at all, rather than a zero.
    EXPECT_FALSE(HasKey(_T("DataCardInfo.ini"), _T("Work"), _T("Dns Primary")));
    // With both WINS addresses given the stored number is not the plain mode 1, yet Read must
    // still return both flags and both addresses.
    EXPECT_EQ(Utf8(GetIni(_T("DataCardInfo.ini"), _T("Work"), _T("Wins Dynamic"))), "65537");
    EXPECT_EQ(Utf8(GetIni(_T("DataCardInfo.ini"), _T("Work"), _T("Authentication protocol"))), "1");

    NetProfile back;
    ASSERT_TRUE(CNetProfileStore::Read(m_user, _T("Work"), back));
    EXPECT_EQ(back.strNumber, p.strNumber);
    EXPECT_EQ(back.strUser, p.strUser);
    EXPECT_EQ(back.strPassword, p.strPassword);
    EXPECT_EQ(back.nAuthMode, 1);
    EXPECT_EQ(back.nIpMode, 1);
    EXPECT_EQ(back.dwIP, p.dwIP);
    EXPECT_EQ(back.nDnsMode, 1);
    // The missing primary key comes back as a cleared flag.
    EXPECT_FALSE(back.bDns1);
    EXPECT_TRUE(back.bDns2);
    EXPECT_EQ(back.dwDns2, p.dwDns2);
    EXPECT_TRUE(back.bWins1 && back.bWins2);
    EXPECT_EQ(back.dwWins1, p.dwWins1);
    EXPECT_EQ(back.dwWins2, p.dwWins2);
}

TEST_F(NetProfileStoreTest, KeysAreWrittenInTheStoreOrderAndThePasswordNeverInTheClear)
{
    NetProfile p;
    p.strNumber = _T("#777");
    p.strPassword = _T("hunter2");
    p.nIpMode = 1;
    p.dwIP = Addr(10, 1, 2, 3);
    p.nDnsMode = 1;
    p.bDns1 = TRUE;
    p.dwDns1 = Addr(1, 1, 1, 1);
    ASSERT_TRUE(CNetProfileStore::Write(m_user, _T("Ordered"), p));

    const std::string ini = ReadFile("DataCardInfo.ini");
    const size_t section = ini.find("[Ordered]");
    ASSERT_NE(section, std::string::npos);
    size_t last = section;
    for (const char* key : {"Apn=", "IP=", "IP Dynamic=", "Number=", "User=", "Authentication protocol=",
                            "Dns Primary=", "Dns Dynamic=", "Wins Dynamic="}) {
        // The newline in front ties the match to the start of a line. The search starts at the
        // section and not at the previous key, so a key in the wrong place is still found and then
        // fails the order check with its name.
        const size_t at = ini.find(std::string("\n") + key, section);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    // The password is in neither file, not even scrambled in the INI file.
    EXPECT_EQ(ini.find("hunter2"), std::string::npos);
    EXPECT_FALSE(HasKey(_T("DataCardInfo.ini"), _T("Ordered"), _T("Password")));
    EXPECT_EQ(ReadFile("DataCardInfo.pwd").find("hunter2"), std::string::npos);
}

TEST_F(NetProfileStoreTest, MissingAuthenticationReadsAsThePapThatIsDialled)
{
    // One key is enough to make a section that Read accepts; the authentication key is left out on
    // purpose.
    SetIni(_T("DataCardInfo.ini"), _T("Old"), _T("IP Dynamic"), _T("0"));
    NetProfile p;
    ASSERT_TRUE(CNetProfileStore::Read(m_user, _T("Old"), p));
    EXPECT_EQ(p.nAuthMode, CNetProfileStore::kMissingAuthMode);
    // The number is checked besides the constant, so that changing the constant alone does not
    // pass unnoticed.
    EXPECT_EQ(p.nAuthMode, 1);
}

TEST_F(NetProfileStoreTest, NameRules)
{
    // A settings section of the user's own making in the file counts too.
    SetIni(_T("DataCardInfo.ini"), _T("Custom Things"), _T("A"), _T("1"));
    // Reserved names match in any letter case. The numbered sections are reserved only with a
    // number behind them: "Call Forwarding Item 7" is refused and "Call Forwarding Item X" is
    // free. A longer name that merely starts like a reserved one, such as "Main Settings", is free
    // too.
    struct Case {
        LPCTSTR name;
        CNetProfileStore::NameCheck expected;
        // Null where the name after the check is not compared.
        LPCTSTR trimmed;
    } const cases[] = {
        {_T("  Work  "), CNetProfileStore::NAME_OK, _T("Work")},
        {_T("   "), CNetProfileStore::NAME_EMPTY, _T("")},
        {_T("a\\b"), CNetProfileStore::NAME_BAD_CHARACTER, nullptr},
        {_T("a/b"), CNetProfileStore::NAME_BAD_CHARACTER, nullptr},
        {_T("[x"), CNetProfileStore::NAME_BAD_CHARACTER, nullptr},
        {_T("x]"), CNetProfileStore::NAME_BAD_CHARACTER, nullptr},
        {_T("tab\there"), CNetProfileStore::NAME_BAD_CHARACTER, nullptr},
        {_T("Profiles"), CNetProfileStore::NAME_RESERVED, nullptr},
        {_T("profiles"), CNetProfileStore::NAME_RESERVED, nullptr},
        {_T("MainSet"), CNetProfileStore::NAME_RESERVED, nullptr},
        {_T("ui customization"), CNetProfileStore::NAME_RESERVED, nullptr},
        {_T("Call Forwarding Item 7"), CNetProfileStore::NAME_RESERVED, nullptr},
        {_T("Toolbar Bmp Configuration 0"), CNetProfileStore::NAME_RESERVED, nullptr},
        {_T("custom things"), CNetProfileStore::NAME_RESERVED, nullptr},
        {_T("Call Forwarding Item X"), CNetProfileStore::NAME_OK, nullptr},
        {_T("Main Settings"), CNetProfileStore::NAME_OK, nullptr},
    };
    for (const Case& c : cases) {
        // CheckName trims the string it is given, so it gets a copy and the table entry stays as
        // it was for the failure text.
        CString name(c.name);
        EXPECT_EQ(CNetProfileStore::CheckName(name, m_user, m_preset), c.expected) << Utf8(CString(c.name));
        if (c.trimmed != nullptr) {
            EXPECT_EQ(name, CString(c.trimmed));
        }
    }
    // An existing profile is no reserved name: renaming it to itself stays possible.
    CString own(_T("KESTRO Internet"));
    EXPECT_EQ(CNetProfileStore::CheckName(own, m_user, m_preset), CNetProfileStore::NAME_OK);
}

TEST_F(NetProfileStoreTest, RenameMovesTheProfileAndKeepsTheDefault)
{
    NetProfile p;
    p.strNumber = _T("#777");
    p.strPassword = _T("pw");
    ASSERT_TRUE(CNetProfileStore::Write(m_user, _T("Home"), p));
    // The default is set by name, so a rename has to update this entry as well or it would point
    // to a section that is gone.
    ASSERT_TRUE(m_user.SetDefaultProfile(_T("Home")));

    // Rename takes the settings along and writes them under the new name, so one call covers both
    // a new name and changed values.
    ASSERT_TRUE(CNetProfileStore::Rename(m_user, _T("Home"), _T("House"), p));
    EXPECT_FALSE(HasKey(_T("DataCardInfo.ini"), _T("Home"), _T("IP Dynamic")));
    EXPECT_EQ(Utf8(GetIni(_T("DataCardInfo.ini"), _T("House"), _T("Number"))), "#777");
    EXPECT_EQ(Utf8(GetIni(_T("DataCardInfo.ini"), _T("Profiles"), _T("Default"))), "House");
    NetProfile back;
    ASSERT_TRUE(CNetProfileStore::Read(m_user, _T("House"), back));
    // The password lives outside the INI section, so it has to be carried to the new name
    // separately.
    EXPECT_EQ(back.strPassword, CString(_T("pw")));

    // A profile that is not the default leaves "Default" alone.
    ASSERT_TRUE(CNetProfileStore::Write(m_user, _T("Spare"), p));
    // Here the default is "House". Renaming "Spare" must not touch it, which shows that the entry
    // is compared before it is changed.
    ASSERT_TRUE(CNetProfileStore::Rename(m_user, _T("Spare"), _T("Other"), p));
    EXPECT_EQ(Utf8(GetIni(_T("DataCardInfo.ini"), _T("Profiles"), _T("Default"))), "House");
}

}  // namespace
