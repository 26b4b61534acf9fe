// The remote-access stand-in over the virtual modem: entries, dialling with
// its states and errors, hang-up, status, enumeration and notifications.
#include <ras/testing.h>

#include <mutex>
#include <vector>

#include "ModemFixture.h"

namespace {

using modemtest::VirtualModem;
using modemtest::WaitFor;

// Must match the name under which the virtual modem is listed, since an entry refers to its device
// by name.
const TCHAR kModem[] = _T("KESTRO Data Card Modem");

// Collects what the dial callback reports. The callback can run while the test thread is reading,
// so both sides take the mutex.
struct Seen {
    std::mutex m;
    std::vector<std::pair<DWORD, DWORD>> events;  // state, error
    // Returns a copy made under the lock, so callers can walk through it while further events
    // arrive.
    std::vector<std::pair<DWORD, DWORD>> Get() {
        std::lock_guard<std::mutex> l(m);
        return events;
    }
    // Searches the whole history, so a state that has already been passed is still found.
    bool Has(DWORD state) {
        for (auto& e : Get())
            if (e.first == state) return true;
        return false;
    }
    // Gives the error of the newest event, not the newest error: a later event with error 0 hides
    // an earlier failure. No events also gives 0.
    DWORD LastError() {
        auto all = Get();
        return all.empty() ? 0 : all.back().second;
    }
};
// This form of callback has no user pointer, so it finds its target here. Set from SetUp to
// TearDown.
Seen* g_seen = nullptr;
void OnDial(UINT, RASCONNSTATE state, DWORD error) {
    std::lock_guard<std::mutex> l(g_seen->m);
    g_seen->events.push_back({state, error});
}

class Ras : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = modemtest::MakeTempDir("nkdm-ras");
        setenv("XDG_DATA_HOME", m_dir.c_str(), 1);
        // Neither the folder nor the phonebook exists yet; the first RasSetEntryProperties call
        // has to create both.
        m_pbk = CString::FromUtf8(m_dir + "/pbk/Own.pbk");
        g_seen = &m_seen;
        RasStandInSetTimeouts(2000, 3000);
    }
    void TearDown() override {
        // The reset comes before the pointer is cleared, because a callback that still ran after
        // that would go through a null g_seen.
        RasStandInReset();
        g_seen = nullptr;
        std::string cmd = "rm -rf '" + m_dir + "'";
        if (system(cmd.c_str()) != 0) {
        }
    }
    // Creates the entry or replaces one of the same name, which lets DialErrors reuse "Net" for
    // each case. A failed assertion here leaves only this helper, so the test itself continues.
    void WriteEntry(LPCTSTR name, LPCTSTR number, LPCTSTR device = kModem) {
        RASENTRY e{};
        e.dwSize = sizeof e;
        lstrcpyn(e.szLocalPhoneNumber, number, RAS_MaxPhoneNumber);
        lstrcpyn(e.szDeviceType, RASDT_Modem, RAS_MaxDeviceType);
        lstrcpyn(e.szDeviceName, device, RAS_MaxDeviceName);
        e.dwType = RASET_Phone;
        e.dwfNetProtocols = RASNP_Ip;
        e.dwFramingProtocol = RASFP_Ppp;
        ASSERT_EQ(RasSetEntryProperties(m_pbk, name, &e, sizeof e, nullptr, 0), 0u);
    }
    // Starts a dial and returns at once. The return value covers only refusals made before the
    // dial begins; later progress and errors arrive through OnDial.
    DWORD Dial(LPCTSTR name, HRASCONN* h) {
        RASDIALPARAMS p{};
        p.dwSize = sizeof p;
        lstrcpyn(p.szEntryName, name, RAS_MaxEntryName);
        lstrcpyn(p.szUserName, _T("user"), UNLEN);
        lstrcpyn(p.szPassword, _T("secret"), PWLEN);
        // The 0 before the callback is the notifier type and selects the form with message, state
        // and error. It has to agree with OnDial's parameters, because the cast to void* removes
        // any check by the compiler.
        return RasDial(nullptr, m_pbk, &p, 0, reinterpret_cast<void*>(&OnDial), h);
    }
    // True once the handle is no longer known. A link dropped by the far end is not gone in this
    // sense: its handle stays valid, with a disconnected state, until RasHangUp.
    static bool Gone(HRASCONN h) {
        RASCONNSTATUS s{};
        s.dwSize = sizeof s;
        return RasGetConnectStatus(h, &s) == ERROR_INVALID_HANDLE;
    }
    // Has room for four connections. Only the first element needs its size set, which tells the
    // call the structure's layout. Tests also wait for a count of 1 as the sign that a dial has
    // connected.
    static DWORD Count() {
        RASCONN c[4] = {};
        c[0].dwSize = sizeof(RASCONN);
        DWORD cb = sizeof c, n = 0;
        RasEnumConnections(c, &cb, &n);
        return n;
    }
    std::string m_dir;
    CString m_pbk;
    Seen m_seen;
};

TEST_F(Ras, EntryNames) {
    struct Case {
        const TCHAR* name;
        DWORD result;
    } cases[] = {
        {_T("Internet"), 0},         {_T("KESTRO.Internet"), 0}, {_T(""), ERROR_INVALID_NAME},
        {_T(".hidden"), ERROR_INVALID_NAME}, {_T("a/b"), ERROR_INVALID_NAME}, {_T("a[b]"), ERROR_INVALID_NAME},
        {_T("   "), ERROR_INVALID_NAME},     {_T("x:y"), ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) EXPECT_EQ(RasValidateEntryName(nullptr, c.name), c.result) << CString(c.name).Utf8();
    // One character more than the 256 an entry name may have.
    EXPECT_EQ(RasValidateEntryName(nullptr, CString(_T('a'), 257)), static_cast<DWORD>(ERROR_INVALID_NAME));
    WriteEntry(_T("Internet"), _T("*99#"));
    // The same name passed above with a null phonebook, where only its form is checked. With a
    // phonebook, an existing entry makes it a duplicate.
    EXPECT_EQ(RasValidateEntryName(m_pbk, _T("Internet")), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

TEST_F(Ras, EntryRoundTripReplacesTheWhole) {
    DWORD cb = 0;
    // A null buffer with size 0 asks for the size needed.
    EXPECT_EQ(RasGetEntryProperties(nullptr, _T(""), nullptr, &cb, nullptr, nullptr),
              static_cast<DWORD>(ERROR_BUFFER_TOO_SMALL));
    EXPECT_EQ(cb, sizeof(RASENTRY));
    RASENTRY e{};
    e.dwSize = sizeof e;
    lstrcpyn(e.szScript, _T("/tmp/script"), MAX_PATH);
    lstrcpyn(e.szDeviceName, kModem, RAS_MaxDeviceName);
    e.dwType = RASET_Phone;
    e.dwfOptions = RASEO_RequirePAP | RASEO_ModemLights;
    e.ipaddrDns = {10, 1, 2, 3};
    ASSERT_EQ(RasSetEntryProperties(m_pbk, _T("E"), &e, sizeof e, nullptr, 0), 0u);
    RASENTRY back{};
    back.dwSize = sizeof back;
    cb = sizeof back;
    ASSERT_EQ(RasGetEntryProperties(m_pbk, _T("E"), &back, &cb, nullptr, nullptr), 0u);
    EXPECT_EQ(CString(back.szScript), CString(_T("/tmp/script")));
    EXPECT_EQ(back.dwfOptions, e.dwfOptions);
    EXPECT_EQ(back.ipaddrDns.a, 10);
    EXPECT_EQ(back.ipaddrDns.d, 3);
    // Writing an entry replaces all of it, so an emptied script must not survive from the earlier
    // version. The buffer still holds the old path from the first read, so an empty result also
    // proves that the read overwrites the field.
    e.szScript[0] = 0;
    ASSERT_EQ(RasSetEntryProperties(m_pbk, _T("E"), &e, sizeof e, nullptr, 0), 0u);
    ASSERT_EQ(RasGetEntryProperties(m_pbk, _T("E"), &back, &cb, nullptr, nullptr), 0u);
    EXPECT_EQ(CString(back.szScript), CString());
    EXPECT_EQ(RasGetEntryProperties(m_pbk, _T("Missing"), &back, &cb, nullptr, nullptr),
              static_cast<DWORD>(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY));
}

TEST_F(Ras, DialConnectsThroughTheStatesAndHangsUp) {
    VirtualModem modem;
    WriteEntry(_T("Net"), _T("*99#"));
    HANDLE up = CreateEvent(nullptr, FALSE, FALSE, nullptr), down = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // The invalid handle value asks for events from all connections, as there is no handle to name
    // yet. Registering before the dial ensures that a fast connection is not missed.
    ASSERT_EQ(RasConnectionNotification(static_cast<HRASCONN>(INVALID_HANDLE_VALUE), up, RASCN_Connection), 0u);
    ASSERT_EQ(RasConnectionNotification(static_cast<HRASCONN>(INVALID_HANDLE_VALUE), down, RASCN_Disconnection), 0u);
    HRASCONN h = nullptr;
    ASSERT_EQ(Dial(_T("Net"), &h), 0u);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WaitForSingleObject(up, 5000), WAIT_OBJECT_0);
    // The event and the callback are separate signals with no fixed order between them, so both
    // are waited for before the list of states is read.
    ASSERT_TRUE(WaitFor([&] { return m_seen.Has(RASCS_Connected); }));
    std::vector<DWORD> states;
    for (auto& e : m_seen.Get()) {
        states.push_back(e.first);
        EXPECT_EQ(e.second, 0u);
    }
    // Compares the complete sequence, so a state that is skipped, repeated or out of order fails
    // the test.
    EXPECT_EQ(states, (std::vector<DWORD>{0, 1, 2, 3, 4, 5, 6, 10, 14, RASCS_Connected}));
    EXPECT_EQ(modem.DsState(), static_cast<uint32_t>(RZ_DS_STATE_CONNECTED));
    // The modem is reset before the number is dialled, and no other command has been sent while
    // the link is up.
    EXPECT_EQ(RasStandInSentCommands(), CString(_T("ATZ\nATD*99#\n")));

    RASCONN c[2] = {};
    c[0].dwSize = sizeof(RASCONN);
    // Room for two connections, so a count of 1 is not just the limit of the buffer.
    DWORD cb = sizeof c, n = 0;
    ASSERT_EQ(RasEnumConnections(c, &cb, &n), 0u);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(c[0].hrasconn, h);
    EXPECT_EQ(CString(c[0].szDeviceName), CString(kModem));

    EXPECT_EQ(RasHangUp(h), 0u);
    ASSERT_EQ(WaitForSingleObject(down, 5000), WAIT_OBJECT_0);
    // The hang-up finishes in the background, so the handle is polled until it becomes invalid.
    EXPECT_TRUE(WaitFor([&] { return Gone(h); }));
    EXPECT_EQ(modem.DsState(), static_cast<uint32_t>(RZ_DS_STATE_IDLE));
    EXPECT_EQ(Count(), 0u);
    // Registrations are removed before the events are closed, so that no closed handle can be
    // signalled.
    RasRemoveConnectionNotification(up);
    RasRemoveConnectionNotification(down);
    CloseHandle(up);
    CloseHandle(down);
}

TEST_F(Ras, FarEndEndsTheLink) {
    VirtualModem modem;
    WriteEntry(_T("Net"), _T("*99#"));
    HANDLE down = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    RasConnectionNotification(static_cast<HRASCONN>(INVALID_HANDLE_VALUE), down, RASCN_Disconnection);
    HRASCONN h = nullptr;
    ASSERT_EQ(Dial(_T("Net"), &h), 0u);
    ASSERT_TRUE(WaitFor([&] { return Count() == 1; }));
    EXPECT_EQ(modem.Command("port drop"), "OK");
    ASSERT_EQ(WaitForSingleObject(down, 5000), WAIT_OBJECT_0);
    // The dropped link leaves the enumeration at once, but its handle stays valid so that the
    // reason can still be read. RasHangUp then reports that there is no connection and still
    // releases the handle, which is why Gone is checked without waiting.
    EXPECT_EQ(Count(), 0u);
    RASCONNSTATUS s{};
    s.dwSize = sizeof s;
    ASSERT_EQ(RasGetConnectStatus(h, &s), 0u);
    EXPECT_EQ(s.rasconnstate, RASCS_Disconnected);
    EXPECT_EQ(s.dwError, static_cast<DWORD>(ERROR_REMOTE_DISCONNECTION));
    EXPECT_EQ(RasHangUp(h), static_cast<DWORD>(ERROR_NO_CONNECTION));
    EXPECT_TRUE(Gone(h));
    RasRemoveConnectionNotification(down);
    CloseHandle(down);
}

TEST_F(Ras, DialErrors) {
    VirtualModem modem("[Port]\nBusyNumbers = 555\n");
    struct Case {
        const char* script;  // modem command before the dial
        const TCHAR* number;
        const TCHAR* device;
        DWORD error;
    } cases[] = {
        {"", _T("555"), kModem, ERROR_LINE_BUSY},
        {"port next nocarrier", _T("*99#"), kModem, ERROR_NO_CARRIER},
        {"port next noanswer", _T("*99#"), kModem, ERROR_NO_ANSWER},
        {"port next error", _T("*99#"), kModem, ERROR_FROM_DEVICE},
        {"port next silent", _T("*99#"), kModem, ERROR_HARDWARE_FAILURE},
        {"", _T("*99#"), _T("Some Other Modem"), ERROR_DEVICE_DOES_NOT_EXIST},
    };
    // The silent modem never answers, so that case ends by timeout. Short timeouts bring its error
    // well within the five seconds WaitFor allows.
    RasStandInSetTimeouts(1000, 300);
    for (const Case& c : cases) {
        // Events left from the previous case would make LastError nonzero immediately, and the
        // wait below would end too early.
        m_seen.events.clear();
        if (*c.script) modem.Command(c.script);
        WriteEntry(_T("Net"), c.number, c.device);
        HRASCONN h = nullptr;
        // The dial starts successfully in every case, even for a device that does not exist; the
        // error comes through the callback.
        ASSERT_EQ(Dial(_T("Net"), &h), 0u);
        EXPECT_TRUE(WaitFor([&] { return m_seen.LastError() != 0; })) << c.error;
        EXPECT_EQ(m_seen.LastError(), c.error);
        EXPECT_FALSE(m_seen.Has(RASCS_Connected));
        // A failed dial keeps its handle until it is hung up.
        EXPECT_EQ(RasHangUp(h), 0u);
        EXPECT_TRUE(WaitFor([&] { return Gone(h); }));
    }
    EXPECT_EQ(modem.DsState(), static_cast<uint32_t>(RZ_DS_STATE_IDLE));
}

TEST_F(Ras, RefusedAtOnce) {
    VirtualModem modem;
    // Starts out non-null, so the null checked below proves that a refused dial clears the handle.
    HRASCONN h = reinterpret_cast<HRASCONN>(1);
    EXPECT_EQ(Dial(_T("Missing"), &h), static_cast<DWORD>(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY));
    EXPECT_EQ(h, nullptr);
    // The number becomes part of a modem command, so text that is not a plain number is refused
    // before anything is sent.
    WriteEntry(_T("Bad"), _T("*99#; rm -rf"));
    EXPECT_EQ(Dial(_T("Bad"), &h), static_cast<DWORD>(ERROR_BAD_PHONE_NUMBER));
    WriteEntry(_T("Net"), _T("*99#"));
    RasStandInFailNextDial(ERROR_PORT_NOT_AVAILABLE);
    EXPECT_EQ(Dial(_T("Net"), &h), static_cast<DWORD>(ERROR_PORT_NOT_AVAILABLE));
    EXPECT_EQ(h, nullptr);
    // None of the three refused dials reached the modem.
    EXPECT_TRUE(RasStandInSentCommands().IsEmpty());
}

TEST_F(Ras, PortHeldByAnotherProgram) {
    VirtualModem modem;
    WriteEntry(_T("Net"), _T("*99#"));
    HRASCONN first = nullptr, second = nullptr;
    ASSERT_EQ(Dial(_T("Net"), &first), 0u);
    ASSERT_TRUE(WaitFor([&] { return Count() == 1; }));
    // The second dial is accepted and fails only when it tries to open the port that the first one
    // holds. Both report to the same m_seen, so the wait is for this particular error.
    ASSERT_EQ(Dial(_T("Net"), &second), 0u);
    EXPECT_TRUE(WaitFor([&] { return m_seen.LastError() == ERROR_PORT_ALREADY_OPEN; }));
    RasHangUp(second);
    RasHangUp(first);
}

TEST_F(Ras, InjectedErrorAtAState) {
    VirtualModem modem;
    WriteEntry(_T("Net"), _T("*99#"));
    // Authentication comes after the modem has connected, so the failure strikes while the data
    // link is up.
    RasStandInFailAtState(RASCS_Authenticate, ERROR_AUTHENTICATION_FAILURE);
    HRASCONN h = nullptr;
    ASSERT_EQ(Dial(_T("Net"), &h), 0u);
    ASSERT_TRUE(WaitFor([&] { return m_seen.LastError() != 0; }));
    // The failing event carries the state that was reached together with the error.
    EXPECT_EQ(m_seen.Get().back(), std::make_pair(DWORD(RASCS_Authenticate), DWORD(ERROR_AUTHENTICATION_FAILURE)));
    RasHangUp(h);
    EXPECT_TRUE(WaitFor([&] { return Gone(h); }));
    // The modem was online: the release hung it up.
    EXPECT_TRUE(WaitFor([&] { return modem.DsState() == RZ_DS_STATE_IDLE; }));
}

TEST_F(Ras, HangUpDuringEachStage) {
    VirtualModem modem("[Port]\nDialDelayMs = 100000\n");
    WriteEntry(_T("Net"), _T("*99#"));
    // The stages lie before, during and after the modem's own dial. For the first and last the
    // delay is set to 0, so that the dial can get past ConnectDevice; for the middle one it is
    // long enough for the hang-up to arrive while the modem is still dialling.
    for (RASCONNSTATE stage : {RASCS_OpenPort, RASCS_ConnectDevice, RASCS_Authenticate}) {
        m_seen.events.clear();
        // The stage is held up by a dial that the modem takes long over.
        if (stage != RASCS_ConnectDevice) modem.Command("port delay 0");
        else modem.Command("port delay 100000");
        HRASCONN h = nullptr;
        ASSERT_EQ(Dial(_T("Net"), &h), 0u);
        // The stage has been reached, but the dial may already have moved on when the hang-up
        // comes, so the hang-up has to work from later states too.
        ASSERT_TRUE(WaitFor([&] { return m_seen.Has(stage); }));
        EXPECT_EQ(RasHangUp(h), 0u);
        EXPECT_TRUE(WaitFor([&] { return Gone(h); }));
        // Counted once the handle is gone and compared after the modem has gone idle, which leaves
        // time for a late callback to show up.
        size_t after = m_seen.Get().size();
        EXPECT_TRUE(WaitFor([&] { return modem.DsState() == RZ_DS_STATE_IDLE; }));
        EXPECT_EQ(m_seen.Get().size(), after);  // nothing reported after the hang-up
        EXPECT_EQ(Count(), 0u);
    }
}

TEST_F(Ras, EnumerationTooSmallAndExternalLinks) {
    HANDLE up = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    RasConnectionNotification(static_cast<HRASCONN>(INVALID_HANDLE_VALUE), up, RASCN_Connection);
    HRASCONN a = RasStandInAddExternal(_T("VPN"), _T("vpn"), _T("WAN Miniport"));
    HRASCONN b = RasStandInAddExternal(_T("Other"), _T("modem"), _T("Other Modem"));
    // A timeout of 0 requires the event to be set by the time the link has been added.
    EXPECT_EQ(WaitForSingleObject(up, 0), WAIT_OBJECT_0);
    RASCONN one[1] = {};
    one[0].dwSize = sizeof(RASCONN);
    DWORD cb = sizeof one, n = 0;
    EXPECT_EQ(RasEnumConnections(one, &cb, &n), static_cast<DWORD>(ERROR_BUFFER_TOO_SMALL));
    // With a buffer for one, the call reports the size and the count for both connections, so the
    // caller can allocate enough and try again.
    EXPECT_EQ(cb, 2 * sizeof(RASCONN));
    EXPECT_EQ(n, 2u);
    EXPECT_TRUE(RasStandInDropExternal(a));
    // Hanging up also works on a link that was not dialled here.
    EXPECT_EQ(RasHangUp(b), 0u);
    EXPECT_EQ(Count(), 0u);
    RasRemoveConnectionNotification(up);
    CloseHandle(up);
}

TEST_F(Ras, NotificationsSwitchedOff) {
    RasStandInSetNotifications(FALSE, FALSE);
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // The registration is refused, so there is nothing to remove before the event is closed.
    EXPECT_NE(RasConnectionNotification(static_cast<HRASCONN>(INVALID_HANDLE_VALUE), ev, RASCN_Connection), 0u);
    CloseHandle(ev);
}

TEST_F(Ras, ErrorTexts) {
    TCHAR text[512];
    EXPECT_EQ(RasGetErrorString(ERROR_LINE_BUSY, text, 512), 0u);
    EXPECT_FALSE(CString(text).IsEmpty());
    // A number that is not a known error is refused, so callers need a text of their own for it.
    EXPECT_EQ(RasGetErrorString(12345, text, 512), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
