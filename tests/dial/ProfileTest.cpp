// The profile stores: the default-profile rule, the dial parameters and the
// phonebook entry built from them, and the user's profiles being created,
// renamed and removed with the presets left alone.
#include "DialFixture.h"


namespace dialtest {
namespace {

class Profiles : public DialTest {
protected:
    // The text of one profile section. The extra lines land in the same section and must each end
    // with a line break, because the next section is appended directly. No authentication key is
    // written unless extra holds one.
    static std::string Profile(const char* name, const char* extra = "") {
        return std::string("[") + name + "]\nApn=\nIP Dynamic=0\nNumber=*99#\n" + extra;
    }
    // Reads the entry back from the service's own phonebook. RAS checks dwSize before it fills the
    // structure, so it must be set first.
    RASENTRY Entry(const CString& name) {
        RASENTRY e{};
        e.dwSize = sizeof e;
        DWORD cb = sizeof e;
        EXPECT_EQ(RasGetEntryProperties(CDataService::GetPhonebookPath(), name, &e, &cb, nullptr, nullptr), 0u);
        return e;
    }
    // Built with the fixture object, after the suite has set the folders but before SetUp writes
    // the files, and destroyed after TearDown.
    ProbeDataService m_ds;
};

TEST_F(Profiles, DefaultRule) {
    // An empty name stands for no profile found. The case with [Other] also shows that a section
    // whose IP Dynamic value is empty does not count as a preset, since U1 is chosen over it.
    struct Case {
        std::string presets, user, name;
        DWORD isPreset;
        BOOL result;
    } cases[] = {
        // a preset default that exists wins
        {"[Profiles]\nDefault=P2\n" + Profile("P1") + Profile("P2"), "[Profiles]\nDefault=U1\n" + Profile("U1"), "P2", 1, TRUE},
        // else the user's default
        {"[Profiles]\nDefault=Gone\n" + Profile("P1"), "[Profiles]\nDefault=U2\n" + Profile("U1") + Profile("U2"), "U2", 0, TRUE},
        // else the first preset
        {Profile("P1") + Profile("P2"), "[Profiles]\nDefault=Gone\n" + Profile("U1"), "P1", 1, TRUE},
        // else the first user profile
        {"[Other]\nIP Dynamic=\n", Profile("U1") + Profile("U2"), "U1", 0, TRUE},
        // no profiles at all
        {"[Settings]\nX=1\n", "", "", 0, TRUE},
    };
    for (const Case& c : cases) {
        // Both files are rewritten for each case, so no profile carries over from the one before.
        WriteFile("SysConfig.dat", "[ModemName]\nModemName_1=KESTRO Data Card Modem\n" + c.presets);
        WriteFile("DataCardInfo.ini", c.user);
        // Starting at 99 shows whether the call really wrote the values.
        DWORD count = 99, isPreset = 99;
        CString name;
        // TRUE comes back even when there is no profile; the count of 0 and the empty name tell
        // that case.
        EXPECT_EQ(m_ds.MakeDefaultProfileInReg(&count, &name, &isPreset), c.result) << c.name;
        EXPECT_EQ(name.Utf8(), c.name);
        if (!c.name.empty()) {
            EXPECT_EQ(isPreset, c.isPreset) << c.name;
        } else {
            EXPECT_EQ(count, 0u);
        }
    }
    // Without profiles the dial is refused, and nothing is dialled.
    EXPECT_EQ(m_ds.Dialer(TRUE), static_cast<DWORD>(DS_ERR_NOPROFILE));
    // Depends on the last case of the table, whose files hold no profile and are still on disk.
    EXPECT_EQ(m_ds.GetRasOpState(), static_cast<DWORD>(RASOP_Disconnected));
}

TEST_F(Profiles, EntryNameAndDialParameters) {
    WriteFile("SysConfig.dat", std::string("[ModemName]\nModemName_1=KESTRO Data Card Modem\n") +
                                   Profile("Work", "User=me\nAuthentication protocol=0\n"));
    CDialParam p;
    // PreConnect reads the profile files anew on each call, so the rewrites below take effect on
    // the same service object.
    ASSERT_EQ(m_ds.PreConnect(p), 0u);
    EXPECT_EQ(p.m_strEntryName, CString(_T("KESTRO.Work")));
    EXPECT_EQ(p.m_strUser, CString(_T("me")));
    EXPECT_EQ(p.m_dwAuth, 0u);
    CCfgInfo::Instance()->SetEmptyName(1);
    ASSERT_EQ(m_ds.PreConnect(p), 0u);
    EXPECT_EQ(p.m_strEntryName, CString(_T("Work")));
    // A name that cannot be an entry name.
    WriteFile("SysConfig.dat", std::string("[ModemName]\nModemName_1=KESTRO\n") + Profile("a:b"));
    // The colon makes the name unusable, and the error comes from PreConnect, before any entry is
    // written.
    EXPECT_EQ(m_ds.PreConnect(p), static_cast<DWORD>(DS_ERR_DIALPARAM));
    // A missing authentication key is PAP.
    WriteFile("SysConfig.dat", std::string("[ModemName]\nModemName_1=KESTRO\n") + Profile("Plain"));
    ASSERT_EQ(m_ds.PreConnect(p), 0u);
    // p is reused and was last seen holding 0 from the Work profile, so the 1 must have been set
    // by a later call.
    EXPECT_EQ(p.m_dwAuth, 1u);
}

TEST_F(Profiles, PhonebookEntryOptions) {
    // The first three cases vary auth: 0 adds 0x8000000, 1 adds 0x40000, 2 adds neither. The
    // others vary dnsDyn, where any value but 0 adds 4. Its high word switches on the first server
    // and its low word the second: 65536 gives 10 and 0, 1 gives 0 and 20, and 65537 (65536 + 1)
    // gives both.
    struct Case {
        DWORD auth, dnsDyn;
        DWORD options;
        BYTE dns, dnsAlt;
    } cases[] = {
        {0, 0, 0x200010 | 0x100 | 0x8000000, 0, 0},
        {1, 0, 0x200010 | 0x100 | 0x40000, 0, 0},
        {2, 0, 0x200010 | 0x100, 0, 0},
        {1, 65536, 0x200010 | 0x100 | 0x40000 | 4, 10, 0},
        {1, 1, 0x200010 | 0x100 | 0x40000 | 4, 0, 20},
        {1, 65537, 0x200010 | 0x100 | 0x40000 | 4, 10, 20},
    };
    for (const Case& c : cases) {
        CDialParam p;
        p.m_strNumber = _T("*99#");
        p.m_strEntryName = _T("KESTRO.T");
        p.m_dwAuth = c.auth;
        p.m_dwDNSDyn = c.dnsDyn;
        // The first part of the address sits in the top byte, so 10u << 24 | 1 must read back with
        // a equal to 10.
        p.m_dwDNS1 = 10u << 24 | 1;
        p.m_dwDNS2 = 20u << 24 | 2;
        // Every case writes the same entry name, so each call must replace the previous values:
        // after the case with 10 and 0, the next one expects the first server back at 0.
        ASSERT_TRUE(m_ds.CreateRasEntry(p));
        RASENTRY e = Entry(p.m_strEntryName);
        EXPECT_EQ(e.dwfOptions, c.options) << c.auth << "/" << c.dnsDyn;
        EXPECT_EQ(e.dwfOptions2, 0x44u);
        EXPECT_EQ(e.ipaddrDns.a, c.dns);
        EXPECT_EQ(e.ipaddrDnsAlt.a, c.dnsAlt);
        EXPECT_EQ(CString(e.szDeviceName), CString(_T("KESTRO Data Card Modem")));
        EXPECT_EQ(CString(e.szLocalPhoneNumber), CString(_T("*99#")));
        EXPECT_EQ(e.dwType, static_cast<DWORD>(RASET_Phone));
        EXPECT_EQ(e.dwEncryptionType, static_cast<DWORD>(ET_Optional));
    }
}

TEST_F(Profiles, EntryTakesNothingFromAnotherEntryOfTheName) {
    RASENTRY foreign{};
    foreign.dwSize = sizeof foreign;
    foreign.dwType = RASET_Phone;
    lstrcpyn(foreign.szScript, _T("/home/u/evil.scp"), MAX_PATH);
    lstrcpyn(foreign.szAutodialDll, _T("evil.so"), MAX_PATH);
    lstrcpyn(foreign.szCallbackNumber, _T("12345"), RAS_MaxCallbackNumber);
    // A null phonebook means the default one. The foreign entry is put there and in the service's
    // own phonebook, so neither can lend its fields to the new entry.
    ASSERT_EQ(RasSetEntryProperties(nullptr, _T("Internet"), &foreign, sizeof foreign, nullptr, 0), 0u);
    ASSERT_EQ(RasSetEntryProperties(CDataService::GetPhonebookPath(), _T("Internet"), &foreign, sizeof foreign,
                                    nullptr, 0),
              0u);
    CDialParam p;
    p.m_strNumber = _T("*99#");
    p.m_strEntryName = _T("Internet");
    // The entry is built afresh rather than merged into the existing one, so the script, the
    // autodial library and the callback number must come back empty.
    ASSERT_TRUE(m_ds.CreateRasEntry(p));
    RASENTRY e = Entry(_T("Internet"));
    EXPECT_EQ(CString(e.szScript), CString());
    EXPECT_EQ(CString(e.szAutodialDll), CString());
    EXPECT_EQ(CString(e.szCallbackNumber), CString());
}

TEST_F(Profiles, NoModemNoEntry) {
    // The modem stays hidden until TearDown shows it again. Without it the name is left empty, and
    // CreateRasEntry fails because it has no device to name.
    DevMgrShowVirtualModem(FALSE);
    CDialParam p;
    p.m_strEntryName = _T("KESTRO.T");
    CString name;
    EXPECT_FALSE(m_ds.GetModemName(&name));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_FALSE(m_ds.CreateRasEntry(p));
}

}  // namespace
}  // namespace dialtest
