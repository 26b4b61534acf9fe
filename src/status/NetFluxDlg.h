// The traffic statistics window (dialog 27007, modal): the device's own counters of the last
// connection and of every connection since the last reset, the time of that reset, and the
// reset itself. The reset time is [MainSet] "FluxClear" of "DataCardInfo.ini".
#pragma once

#include <win/win.h>
#include <ui/ui.h>

#include <cstdint>

#define REG_NETFLUX_CLEAR _T("FluxClear")
#define ID_TIMER_FLUX_REFRESH 4023

class CNetFluxDlg : public CDialog {
public:
    enum { IDD = 27007 };
    enum {
        IDC_GRP_LAST = 27088,
        IDC_GRP_TOTAL = 27089,
        IDC_GRP_RESET = 27090,
        IDC_LBL_LAST_SENT = 27091,
        IDC_LBL_LAST_RECEIVED = 27092,
        IDC_LBL_LAST_DURATION = 27093,
        IDC_LBL_TOTAL_SENT = 27094,
        IDC_LBL_TOTAL_RECEIVED = 27095,
        IDC_LBL_TOTAL_DURATION = 27096,
        IDC_LAST_SENT = 27097,
        IDC_LAST_RECEIVED = 27098,
        IDC_LAST_DURATION = 27099,
        IDC_TOTAL_SENT = 27100,
        IDC_TOTAL_RECEIVED = 27101,
        IDC_TOTAL_DURATION = 27102,
        IDC_RESET_TIME = 27103,
        IDC_RESET = 27104,
        IDC_NOTE = 1166,
    };

    explicit CNetFluxDlg(CWnd* pParent = nullptr);
    ~CNetFluxDlg() override;

    static CString FormatBytes(uint64_t value);
    static CString FormatSeconds(uint32_t seconds);

    BOOL GetTimerFromReg(CString& out);
    BOOL SetTimeToReg(const CString& text);

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnReset();
    DECLARE_MESSAGE_MAP()

protected:
    void RefreshCounters();
    // The reset time as the window shows it in the interface language.
    static CString DisplayResetTime(const CString& stored, const CString& language);
};
