// The connect dialog over the data service and the virtual modem, on the
// offscreen window layer: state texts, error texts, a failed dial retried,
// cancelling, a failing hang-up, and a dial refused before it starts.
#include "DialFixture.h"

#include "ResMgr/ResMgr.h"
#include "dial/DSDialDlg.h"

#include <ui/testing.h>

#include <set>

#include "ProgramFolder.h"

namespace dialtest {
namespace {

CString Text(LPCTSTR id) {
    return CResMgr::Text(id);
}

// Runs step every 20 ms while the dialog is open, until it returns true.
class ProbeDlg : public CDSDialDlg {
public:
    std::function<bool(ProbeDlg&)> step;
    std::vector<CString> seen;  // status texts, each change once
    HWND Button(int id) { return GetDlgItem(id)->GetSafeHwnd(); }

protected:
    // The timer starts only after the base has built the dialog, since SetTimer needs the window.
    // DoModal blocks the test thread, so this timer is how a test acts on the open dialog.
    BOOL OnInitDialog() override {
        BOOL r = CDSDialDlg::OnInitDialog();
        SetTimer(kStepTimer, 20, nullptr);
        return r;
    }
    // The status text is recorded before step runs, so step can count on seen having an entry.
    // Only neighbouring repeats are dropped: a text that returns later is listed again, and one
    // that comes and goes between two ticks can be missed. Recording goes on after step is
    // finished, and timers with other ids still reach the base.
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_TIMER && wp == kStepTimer) {
            CString s = GetStatusText();
            if (seen.empty() || seen.back() != s) seen.push_back(s);
            // step is cleared after its call has returned, because a std::function must not be
            // destroyed while its target is running.
            if (step && step(*this)) step = nullptr;
            return 0;
        }
        return CDSDialDlg::WindowProc(msg, wp, lp);
    }
    static constexpr UINT_PTR kStepTimer = 9901;
};

class DialDlg : public DialTest {
protected:
    // This hides the base's static method, so the base must be called by hand, and first: it
    // creates s_dir and places HostAPI.so there.
    static void SetUpTestSuite() {
        DialTest::SetUpTestSuite();
        ui::testing::Install();
        ui::testing::SetFailureHandler([](const std::string& text) { ADD_FAILURE() << text; });
        // The program folder's resources, as shipped.
        nkdm_test::LayOutProgramFolder(s_dir, [](const std::string& name) {
            // rfind with position 0 is a starts-with test: "HostAPI.so" gives 0 and is left,
            // "SysConfig.dat" gives npos and is copied.
            return name.rfind("HostAPI.", 0) != 0 ? nkdm_test::Take::Copy : nkdm_test::Take::Leave;
        });
        // Kept in memory because the base SetUp deletes SysConfig.dat and writes its own presets
        // before each test.
        s_shippedConfig = ReadFile("SysConfig.dat");
        s_resOk = CResMgr::Instance()->Init() == CResMgr::kInitOk;
    }
    // The shipped configuration has to go back after the base SetUp, which would overwrite it, and
    // before LazyInit starts the service.
    void SetUp() override {
        ASSERT_TRUE(s_resOk) << "the program folder's resources must load";
        DialTest::SetUp();
        WriteFile("SysConfig.dat", s_shippedConfig);
        ui::testing::ClearMessageBoxes();
        CDataService::Instance().LazyInit();
    }
    void TearDown() override {
        CDataService& ds = CDataService::Instance();
        if (ds.GetRasOpState() != RASOP_Disconnected) {
            ds.Dialer(FALSE);
            PumpUntil([&] { return ds.GetRasOpState() == RASOP_Disconnected; });
        }
        ds.Shutdown();
        DialTest::TearDown();
    }
    static std::string ReadFile(const char* name) {
        std::ifstream in(s_dir / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string s_shippedConfig;
    static bool s_resOk;
};
std::string DialDlg::s_shippedConfig;
bool DialDlg::s_resOk = false;

TEST_F(DialDlg, StateTexts) {
    std::set<CString> texts;
    std::vector<DWORD> states;
    for (DWORD s = 0; s <= 17; ++s) states.push_back(s);
    for (DWORD s : {256u, 4096u, 4097u, 4098u, 4099u, 8192u, 8193u}) states.push_back(s);
    for (DWORD s : states) {
        // Stops here on a null id, so that none is passed to the resource lookup.
        ASSERT_NE(CDSDialDlg::StateTextId(s), nullptr) << s;
        CString t = Text(CDSDialDlg::StateTextId(s));
        EXPECT_FALSE(t.IsEmpty()) << s;
        texts.insert(t);
    }
    // The set drops equal texts, so two states sharing one text would make it smaller than the 25
    // states listed (0 to 17 and seven more).
    EXPECT_EQ(texts.size(), states.size());
    // 18 lies just past the first run, 300 between 256 and 4096, and 8194 just past the last
    // state.
    for (DWORD s : {18u, 300u, 8194u}) EXPECT_EQ(CDSDialDlg::StateTextId(s), nullptr) << s;
}

// Follows the fallbacks in turn: a RAS code gives the RAS text, a system code gives some text
// other than the general one, the service's own code gives its resource text, and an unknown code
// such as 99999 ends at the general failure text.
TEST_F(DialDlg, ErrorTextChain) {
    TCHAR ras[512];
    ASSERT_EQ(RasGetErrorString(ERROR_LINE_BUSY, ras, 512), 0u);
    EXPECT_EQ(CDSDialDlg::GetRasErrorText(ERROR_LINE_BUSY), CString(ras));
    CString system = CDSDialDlg::GetRasErrorText(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(system.IsEmpty());
    EXPECT_NE(system, Text(QVIDS_DS_DIAL_FAILED));
    EXPECT_EQ(CDSDialDlg::GetRasErrorText(DS_ERR_NOPROFILE), Text(QVIDS_DS_NOPROFILE));
    EXPECT_EQ(CDSDialDlg::GetRasErrorText(99999), Text(QVIDS_DS_DIAL_FAILED));
}

TEST_F(DialDlg, ClosesOnceConnected) {
    CDataService& ds = CDataService::Instance();
    // A result of 0 means only that the dial was started; connecting or failing is reported later.
    ASSERT_EQ(ds.Dialer(TRUE), 0u);
    ProbeDlg dlg;
    dlg.step = [](ProbeDlg& d) {
        d.SendMessage(WM_COMMAND, IDOK, 0);  // Enter's command: does nothing
        if (const char* png = std::getenv("NKDM_DIALDLG_PNG")) ui::testing::SaveWindowPng(d.GetSafeHwnd(), png);
        // True on the first tick already, as the text is recorded before step is called, so the
        // Enter command is sent once.
        return !d.seen.empty();
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(ds.GetRasOpState(), static_cast<DWORD>(RASOP_Connected));
    EXPECT_EQ(dlg.seen.back(), Text(QVIDS_DS_DIAL_SUCCESS));
    EXPECT_TRUE(ui::testing::MessageBoxes().empty());
}

// The dial may end before the dialog listens (a busy desktop, a quick modem): it shows the
// end all the same instead of waiting for news that went out before it.
TEST_F(DialDlg, ConnectedBeforeItOpensCloses) {
    CDataService& ds = CDataService::Instance();
    ASSERT_EQ(ds.Dialer(TRUE), 0u);
    // Pumping here delivers the state messages while no dialog exists to receive them.
    ASSERT_TRUE(PumpUntil([&] { return ds.GetRasOpState() == RASOP_Connected; }));
    ProbeDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Holds only if the dialog stays open for at least one 20 ms tick; it also guards the back()
    // below.
    ASSERT_FALSE(dlg.seen.empty());
    EXPECT_EQ(dlg.seen.back(), Text(QVIDS_DS_DIAL_SUCCESS));
}

TEST_F(DialDlg, FailedDialShowsTheErrorAndConnectDialsAgain) {
    CDataService& ds = CDataService::Instance();
    // Affects one dial only, so the second one, started by the button, can connect.
    Command("port next busy");
    TCHAR busy[512];
    RasGetErrorString(ERROR_LINE_BUSY, busy, 512);
    ui::testing::ExpectMessageBox(IDOK, busy);
    ASSERT_EQ(ds.Dialer(TRUE), 0u);
    ProbeDlg dlg;
    bool clicked = false;
    dlg.step = [&](ProbeDlg& d) {
        // The button is disabled while a dial runs, so step polls until the failure has enabled
        // it.
        if (!d.IsConnectEnabled()) return false;
        clicked = true;
        ui::testing::Click(d.Button(CDSDialDlg::IDC_DS_CONNECT));
        return true;
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(ds.GetRasOpState(), static_cast<DWORD>(RASOP_Connected));
    auto boxes = ui::testing::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, Text(QVIDS_ERROR_PROMPT));
    // The failure text is searched for in the whole list, since the second dial has put later
    // texts after it.
    EXPECT_NE(std::find(dlg.seen.begin(), dlg.seen.end(), Text(QVIDS_DS_DIAL_FAILED)), dlg.seen.end());
}

TEST_F(DialDlg, CancelWhileDialling) {
    CDataService& ds = CDataService::Instance();
    // Holds the dial at the connect-device state long enough for step to see that text and cancel
    // in it.
    Command("port delay 1000000");
    ASSERT_EQ(ds.Dialer(TRUE), 0u);
    ProbeDlg dlg;
    dlg.step = [&](ProbeDlg& d) {
        if (d.GetStatusText() != Text(QVIDS_DSS_CONNECTDEVICE)) return false;
        ui::testing::Click(d.Button(IDCANCEL));
        return true;
    };
    // Cancelling also ends the dialog with IDOK, so the result cannot tell it from a connection;
    // the RAS state below does.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(ds.GetRasOpState(), static_cast<DWORD>(RASOP_Disconnected));
    EXPECT_TRUE(ui::testing::MessageBoxes().empty());
}

TEST_F(DialDlg, FailingHangUpKeepsTheDialogOpen) {
    CDataService& ds = CDataService::Instance();
    Command("port delay 1000000");
    ASSERT_EQ(ds.Dialer(TRUE), 0u);
    ui::testing::ExpectMessageBox(IDOK, Text(QVIDS_DS_DISCONN_FAILED));
    ProbeDlg dlg;
    int clicks = 0;
    dlg.step = [&](ProbeDlg& d) {
        if (d.GetStatusText() != Text(QVIDS_DSS_CONNECTDEVICE)) return false;
        // Only the first hang-up fails. The dialog must then survive that click for step to run
        // again, and the second click closes it.
        if (clicks == 0) RasStandInFailNextHangUp(ERROR_PORT_NOT_CONNECTED);
        ui::testing::Click(d.Button(IDCANCEL));
        // The first click gives 1 and keeps step alive for another tick; the second gives 2 and
        // ends it.
        return ++clicks == 2;
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(clicks, 2);
    auto boxes = ui::testing::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, Text(QVIDS_CAPTION_ERROR));
}

TEST_F(DialDlg, DialRefusedBeforeItStartsIsShown) {
    CDataService& ds = CDataService::Instance();
    Command("port next busy");
    TCHAR busy[512];
    RasGetErrorString(ERROR_LINE_BUSY, busy, 512);
    ui::testing::ExpectMessageBox(IDOK, busy);
    ui::testing::ExpectMessageBox(IDOK, Text(QVIDS_DS_CREATEPB_FAILED));
    ASSERT_EQ(ds.Dialer(TRUE), 0u);
    ProbeDlg dlg;
    // Phase 0 waits for the busy dial to fail, then hides the modem and dials again. Phase 1 waits
    // until the second box has been recorded before it cancels.
    int phase = 0;
    dlg.step = [&](ProbeDlg& d) {
        if (!d.IsConnectEnabled()) return false;
        if (phase == 0) {
            // No modem now: the entry cannot be written.
            DevMgrShowVirtualModem(FALSE);
            ui::testing::Click(d.Button(CDSDialDlg::IDC_DS_CONNECT));
            phase = 1;
            return false;
        }
        if (ui::testing::MessageBoxes().size() < 2) return false;
        ui::testing::Click(d.Button(IDCANCEL));  // nothing to hang up: closes
        return true;
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(ui::testing::MessageBoxes().size(), 2u);
    EXPECT_EQ(ds.GetRasOpState(), static_cast<DWORD>(RASOP_Disconnected));
}

}  // namespace
}  // namespace dialtest
