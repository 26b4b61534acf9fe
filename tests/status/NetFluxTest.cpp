// The traffic statistics window over the device's counters: the values after a link, the reset
// (refused and done) with the reset time written through the guarded configuration file, a
// failing read, and the reset time in the interface language.
#include "StatusFixture.h"

#include "common/IniData.h"
#include "netapi/ApiLoader.h"
#include "status/NetFluxDlg.h"
#include "util/CRCIniFile.h"

namespace statustest {
namespace {

// Runs step every 20 ms while the window is open, until it returns true.
class ProbeFluxDlg : public CNetFluxDlg {
public:
    using CNetFluxDlg::DisplayResetTime;
    // Gets the dialog itself, so a test can read and click from inside the modal loop. True ends
    // DoModal with IDOK; false asks for another tick.
    std::function<bool(ProbeFluxDlg&)> step;
    CString Item(int id) {
        CString s;
        GetDlgItemText(id, s);
        return s;
    }
    // SendMessage returns only after the reset handler has run, so the caller can compare the
    // items on the next line without waiting.
    void ClickReset() {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RESET, BN_CLICKED),
                    reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, IDC_RESET)));
    }

protected:
    // The step timer starts after the base class has set the dialog up, so no step runs on a
    // half-built window.
    BOOL OnInitDialog() override {
        BOOL r = CNetFluxDlg::OnInitDialog();
        SetTimer(kStepTimer, 20, nullptr);
        return r;
    }
    // Takes the step timer ahead of the message map and keeps it from the base class; every other
    // message, other timers included, passes through unchanged.
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_TIMER && wp == kStepTimer) {
            if (step && step(*this)) {
                // Cleared before the dialog ends, so a further tick cannot run the checks a second
                // time.
                step = nullptr;
                EndDialog(IDOK);
            }
            return 0;
        }
        return CNetFluxDlg::WindowProc(msg, wp, lp);
    }
    // Must differ from the timer ids CNetFluxDlg uses, because WindowProc swallows this one.
    static constexpr UINT_PTR kStepTimer = 9902;
};

// Asks the device library directly and not through the window, so the window's texts are compared
// with an independent reading. A failed call fails the test and prints err.
SDsDataCounterType ReadCounter() {
    SDsDataCounterType c{};
    uint32_t err = 0;
    EXPECT_TRUE(ApiDSGetDataCounter(&c, &err)) << err;
    return c;
}

CString StoredResetTime() {
    CIniData ini;
    ini.Init(_T("DataCardInfo.ini"));
    CString v;
    ini.GetKeyValue(_T("MainSet"), REG_NETFLUX_CLEAR, v);
    return v;
}

class NetFlux : public StatusTest {
protected:
    // The modem is shared by the whole suite, so a test compares two readings and does not expect
    // an absolute number.
    uint32_t CallCount(const char* exportName) {
        uint32_t n = 0;
        if (s_modem.VMGetCallCount != nullptr)
            s_modem.VMGetCallCount(exportName, &n);
        return n;
    }
};

// Phase 0 checks the shown values, then clicks a refused reset and an accepted one; phase 1 closes
// the window on the next tick. The stored values are checked after DoModal has returned.
TEST_F(NetFlux, ShowsTheCountersAndResetsThem) {
    // A short link puts traffic into the counters, so that the reset has something to clear.
    ASSERT_TRUE(Connect());
    Disconnect();
    CIniData ini;
    ASSERT_TRUE(ini.Init(_T("DataCardInfo.ini")));
    // A known time makes the shown text predictable and reveals any write made by the refused
    // reset.
    ASSERT_TRUE(ini.SetKeyValue(_T("MainSet"), REG_NETFLUX_CLEAR, _T("2007-04-18 09:05:00")));
    const SDsDataCounterType before = ReadCounter();
    ASSERT_GT(uint64_t{before.qwLastReceived}, 0u);
    ASSERT_GT(uint64_t{before.qwTotalReceived}, 0u);

    int phase = 0;
    CString shownAfterReset;
    ProbeFluxDlg dlg;
    dlg.step = [&](ProbeFluxDlg& d) {
        if (phase == 0) {
            // The items are empty until the window has read the counters, so the checks wait for a
            // later tick.
            if (d.Item(CNetFluxDlg::IDC_LAST_SENT).IsEmpty())
                return false;
            EXPECT_EQ(::GetFocus(), ::GetDlgItem(d.GetSafeHwnd(), IDOK));
            EXPECT_EQ(d.Item(CNetFluxDlg::IDC_LAST_SENT), CNetFluxDlg::FormatBytes(before.qwLastSent));
            EXPECT_EQ(d.Item(CNetFluxDlg::IDC_LAST_RECEIVED), CNetFluxDlg::FormatBytes(before.qwLastReceived));
            EXPECT_EQ(d.Item(CNetFluxDlg::IDC_LAST_DURATION), CNetFluxDlg::FormatSeconds(before.dwLastSeconds));
            EXPECT_EQ(d.Item(CNetFluxDlg::IDC_TOTAL_SENT), CNetFluxDlg::FormatBytes(before.qwTotalSent));
            EXPECT_EQ(d.Item(CNetFluxDlg::IDC_TOTAL_RECEIVED), CNetFluxDlg::FormatBytes(before.qwTotalReceived));
            EXPECT_EQ(d.Item(CNetFluxDlg::IDC_TOTAL_DURATION), CNetFluxDlg::FormatSeconds(before.dwTotalSeconds));
            EXPECT_EQ(d.Item(CNetFluxDlg::IDC_RESET_TIME), CString(_T("04/18/2007 09:05:00")));
            SavePicture(d.GetSafeHwnd(), "traffic_statistics.png");

            // A reset the device refuses keeps the counters and the reset time.
            Command("fail DSClearDataCounter 1");
            d.ClickReset();
            EXPECT_EQ(d.Item(CNetFluxDlg::IDC_TOTAL_RECEIVED), CNetFluxDlg::FormatBytes(before.qwTotalReceived));
            EXPECT_EQ(StoredResetTime(), CString(_T("2007-04-18 09:05:00")));
            EXPECT_GT(uint64_t{ReadCounter().qwTotalReceived}, 0u);

            // The injected failure was for one call, so this second click goes through.
            d.ClickReset();
            // Kept outside the lambda because the comparison follows after the window has gone.
            shownAfterReset = d.Item(CNetFluxDlg::IDC_RESET_TIME);
            SavePicture(d.GetSafeHwnd(), "traffic_statistics_reset.png");
            phase = 1;
            return false;
        }
        return true;
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    const SDsDataCounterType after = ReadCounter();
    EXPECT_EQ(uint64_t{after.qwTotalSent}, 0u);
    EXPECT_EQ(uint64_t{after.qwTotalReceived}, 0u);
    EXPECT_EQ(DWORD{after.dwTotalSeconds}, 0u);
    // The reset time is now, in the stored form, and the window shows it month first.
    const CString stored = StoredResetTime();
    // The stored form has 10 characters of date, a blank and 8 of time: 19 in all.
    ASSERT_EQ(stored.GetLength(), 19) << stored.Utf8();
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    CString year;
    // Only the year with its dash, such as "2007-", is compared, since the clock has moved on
    // since the click.
    year.Format(_T("%04d-"), now.wYear);
    EXPECT_EQ(stored.Left(5), year);
    EXPECT_EQ(shownAfterReset, ProbeFluxDlg::DisplayResetTime(stored, _T("English")));
    // The comparison above would also hold if DisplayResetTime returned its input. In "04/18/2007"
    // index 2 is a slash, in "2007-04-18" it is a digit, so this proves the conversion.
    EXPECT_EQ(shownAfterReset.Mid(2, 1), CString(_T("/")));
    // The write kept the file's guard valid, so the next start accepts it.
    EXPECT_TRUE(CCRCIniFile(CString::FromUtf8((s_dir / "DataCardInfo.ini").string())).IsValid());
}

TEST_F(NetFlux, BeforeTheFirstResetTheResetTimeReadsADash) {
    CIniData ini;
    ASSERT_TRUE(ini.Init(_T("DataCardInfo.ini")));
    // Also replaces whatever an earlier test left, since the suite shares one program folder.
    ASSERT_TRUE(ini.SetKeyValue(_T("MainSet"), REG_NETFLUX_CLEAR, _T("")));   // empty counts as never
    ProbeFluxDlg dlg;
    dlg.step = [&](ProbeFluxDlg& d) {
        if (d.Item(CNetFluxDlg::IDC_LAST_SENT).IsEmpty())
            return false;
        EXPECT_EQ(d.Item(CNetFluxDlg::IDC_RESET_TIME), CString(_T("-")));
        return true;
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

// Empty items cannot show that the read has happened, so the step waits for the call count to
// rise.
TEST_F(NetFlux, AFailingReadLeavesTheValuesEmpty) {
    const uint32_t reads = CallCount("DSGetDataCounter");
    Command("fail DSGetDataCounter 1");
    ProbeFluxDlg dlg;
    dlg.step = [&](ProbeFluxDlg& d) {
        if (CallCount("DSGetDataCounter") == reads)
            return false;
        // Relies on the ids from IDC_LAST_SENT to IDC_RESET_TIME being consecutive. The reset time
        // stays empty too when the counters cannot be read.
        for (int id = CNetFluxDlg::IDC_LAST_SENT; id <= CNetFluxDlg::IDC_RESET_TIME; ++id)
            EXPECT_TRUE(d.Item(id).IsEmpty()) << id;
        return true;
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(NetFlux, ResetTimeInTheInterfaceLanguage) {
    const struct {
        const wchar_t* stored;
        const wchar_t* language;
        const wchar_t* shown;
    } table[] = {
        {L"2007-04-18 09:05:00", L"English", L"04/18/2007 09:05:00"},
        {L"2007-04-18 09:05:00", L"Russian", L"2007-04-18 09:05:00"},
        {L"2007-12-31 23:59:59", L"English", L"12/31/2007 23:59:59"},
        // Not of the stored form: shown as it is.
        {L"2007-4-18 9:05:00", L"English", L"2007-4-18 9:05:00"},
        {L"", L"English", L""},
    };
    for (const auto& c : table)
        EXPECT_EQ(ProbeFluxDlg::DisplayResetTime(c.stored, c.language), CString(c.shown)) << c.stored;
}

}  // namespace
}  // namespace statustest
