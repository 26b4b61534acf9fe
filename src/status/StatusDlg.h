// The status panel (dialog 27154) beside the module pages: signal bars, operator line and
// mode line; duration, volumes and rates of the data connection; the counts of new messages,
// SMS reports, missed calls and voice mail with blinking indicators. It mirrors the network
// and connection texts into the compact view's status strip, and it is the data service's
// RasDial window, which hands dial progress to the user-interface thread.
#pragma once

#include <win/win.h>
#include <ui/ui.h>

#include "controls/BitmapEx.h"
#include "controls/StaticEx.h"
#include "dial/DataService.h"

#include <cstdint>
#include <vector>

class CPromptDlg;

#define ID_TIMER_STATUS_BLINK 4024
#define ID_TIMER_STATUS_DURATION 4025
#define ID_TIMER_STATUS_REPAINT 4026

class CStatusDlg : public CDialog {
public:
    enum { IDD = 27154 };
    // Kinds of WM_STATUS_INDICATOR.
    enum { IND_NEW_SMS = 1, IND_SMS_REPORT = 2, IND_MISSED_CALL = 3 };
    // Indicator bits.
    enum : DWORD { BIT_NEW_SMS = 1, BIT_MISSED_CALL = 2, BIT_SMS_REPORT = 4 };
    enum {
        IDC_LBL_DURATION = 27019,
        IDC_LBL_TOTAL = 27020,
        IDC_LBL_VOLUME = 27023,
        IDC_LBL_RATE = 27026,
        IDC_LBL_MAXRATE = 27029,
        IDC_LBL_MISSED = 27013,
        IDC_LBL_NEWSMS = 27012,
        IDC_LBL_REPORT = 27014,
        IDC_LBL_VOICEMAIL = 35128,
        IDC_VAL_DURATION = 27021,
        IDC_VAL_MISSED = 27016,
        IDC_VAL_NEWSMS = 27015,
        IDC_VAL_REPORT = 27032,
        IDC_VAL_VOICEMAIL = 35129,
        IDC_NOTE = 1118,
    };
    // The seven traffic texts.
    enum TrafficText {
        TT_TOTAL,
        TT_VOLUME_FIRST,
        TT_VOLUME_SECOND,
        TT_RATE_FIRST,
        TT_RATE_SECOND,
        TT_MAXRATE_FIRST,
        TT_MAXRATE_SECOND,
        TT_COUNT
    };
    static constexpr COLORREF kWhite = RGB(255, 255, 255);
    static constexpr COLORREF kRed = RGB(255, 0, 0);

    explicit CStatusDlg(CWnd* pParent = nullptr);
    ~CStatusDlg() override;

    // Kept only when the strip's window exists.
    void SetPromptDlg(CPromptDlg* pPrompt);

    static int SignalToLevel(BYTE percent);
    static CString FormatDuration(uint64_t seconds);
    // bBytes: a byte count ("B", "KB" ...); otherwise a rate in bytes per second, shown in bits
    // ("", "K" ...), to which the caller adds "bps".
    static CString FormatTraffic(uint64_t value, BOOL bBytes);

    // What the panel shows.
    int GetSignalLevel() const { return m_nSignalLevel; }
    const CString& GetOperatorText() const { return m_strOperator; }
    const CString& GetSysModeText() const { return m_strSysMode; }
    const CString& GetNoNetworkText() const { return m_strNoNetwork; }
    const CString& GetTrafficText(int which) const { return m_strTraffic[which]; }
    const CRect& GetTrafficRect(int which) const { return m_rcTraffic[which]; }
    uint64_t GetDurationCounter() const { return m_qwDuration; }
    DWORD GetIndicatorBits() const { return m_dwIndicators; }
    BOOL IsIndicatorOn(int kind) const;
    COLORREF GetBlinkColour() const { return m_crBlink; }
    BOOL IsBlinking() const { return m_bBlinkTimer; }
    BOOL IsTrafficTimerRunning() const { return m_bTrafficTimers; }
    int GetLabelWidening() const { return m_nWiden; }
    const CRect& GetStatusRect() const { return m_rcStatus; }
    CPromptDlg* GetPromptDlg() const { return m_pPrompt; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnNoNetCard(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNetLogon(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSmsUnreadChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStatusIndicator(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnVoiceMailCount(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnQueryStatusRect(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMissedCallsChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFirstQuery(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNetStatusUpdate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDSStateChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTrafficUpdate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPumpTimers(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRasDialEvent(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

protected:
    // The data service as the panel sees it; tests stand in for it.
    virtual DWORD GetDSState();
    virtual void GetCurTraffic(DSCurTraffic* pTraffic);
    // The database counts, each under the database lock; -1 when the count failed.
    virtual int CountUnreadInbox();
    virtual int CountUnreadReports();
    virtual int CountNewMissedCalls();

    void UpdateNetStatus();
    void ShowOperator();
    void ShowSignal();
    void DisplaySystemMode(DWORD mode);
    void ShowNoNetwork();
    void SetOperatorText(const CString& text);
    void SetSignalLevel(int level);
    void ShowTraffic(const DSCurTraffic& traffic);
    void ShowDuration();
    void ClearTraffic();
    void InvalidateTraffic();
    void LoadLanguageOffset();
    void LayoutControls();
    void LayoutIndicators();
    // The rows for the modules this build carries.
    void LayoutIndicators(BOOL bCallLog, BOOL bSms);
    void SetIndicator(DWORD bit, BOOL on);
    void ShowCount(CStaticEx& value, int count);

private:
    struct Control {
        CStaticEx* wnd;
        int id;
    };
    std::vector<Control> Controls();
    CStaticEx* ValueOfBit(DWORD bit);
    void StartTrafficTimers();
    void StopTrafficTimers();

    CPromptDlg* m_pPrompt = nullptr;
    CBitmapEx m_bmpBack;
    CBitmapEx m_bmpSignal[5];
    CFont m_font;
    HBRUSH m_hHollow = nullptr;

    int m_nSignalLevel = 0;
    CString m_strOperator;
    CString m_strNoNetwork;
    CString m_strSysMode;
    CString m_strTraffic[TT_COUNT];
    uint64_t m_qwDuration = 0;
    DWORD m_dwIndicators = 0;
    COLORREF m_crBlink = kWhite;
    BOOL m_bBlinkTimer = FALSE;
    BOOL m_bTrafficTimers = FALSE;
    int m_nWiden = 0;
    int m_nReportWiden = 0;
    CRect m_rcStatus;

    CRect m_rcSysMode;
    CRect m_rcOperator;
    CRect m_rcDuration;
    CRect m_rcTraffic[TT_COUNT];

    CStaticEx m_lblDuration, m_lblTotal, m_lblVolume, m_lblRate, m_lblMaxRate;
    CStaticEx m_lblMissed, m_lblNewSms, m_lblReport, m_lblVoiceMail;
    CStaticEx m_valDuration, m_valMissed, m_valNewSms, m_valReport, m_valVoiceMail;
    CStaticEx m_stcNote;
};
