// The program's main window (dialog 102): the toolbar, the four module pages, the status panel
// and strip, the start-up dialog and the tray icon. It lays them out in a compact and a full
// view, switches the shown page, relays the device state to every page and the status windows,
// and owns the one teardown every way out of the program goes through.
#pragma once

#include <win/win.h>
#include <ui/ui.h>

#include "addressbook/AddressbookDlg.h"
#include "call/CallDlg.h"
#include "callrecord/CallRecordDlg.h"
#include "common/IniData.h"
#include "controls/BitmapEx.h"
#include "framework/ModuleWndMgr.h"
#include "mainfram/ButtonToolbar.h"
#include "mainfram/QVMsgDlg.h"
#include "mainfram/StartUPDlg.h"
#include "mainfram/TrayIcon.h"
#include "netapi/ApiLoader.h"
#include "sms/SMSDlg.h"
#include "status/PromptDlg.h"
#include "status/StatusDlg.h"

// Display time of the splash picture (3000 ms; tests shorten it).
extern UINT g_uMainSplashTimeMs;

// The main window's template, menus and accelerators (a later call replaces earlier ones).
void RegisterMainFramResources();

class CMainFramDlg : public CQVMsgDlg {
public:
    enum { IDD = 102, IDR_MAINFRAM_MENU = 129, IDR_ACCELERATOR = 130, IDI_MAINFRAME = 1000 };
    enum : UINT_PTR { ID_TIMER_REPAINT = 4011, ID_TIMER_LOG = 4032 };
    enum {
        ID_FILE_IMPORT_CONTACTS = 4001,
        ID_SIM_TO_PC_CONTACTS = 4002,   // no menu issues these two
        ID_FILE_EXPORT_CONTACTS = 4003,
        ID_PC_TO_SIM_CONTACTS = 4004,
        ID_SMS_IMPORT_SIM = 4005,   // issued by no menu
        ID_FILE_ADDR_MANAGER = 32796,
        ID_FILE_SMS_MANAGER = 32797,
        ID_TOOLS_STATISTICS = 4105,
        ID_TOOLS_DIAGNOSTICS = 29010,
        ID_SET_MODIFY_PIN = 4202,
        ID_SET_VERIFY_PIN = 32794,
        ID_SET_ENABLE_PIN = 4203,
        ID_SET_DISABLE_PIN = 4204,
        ID_SET_OPTIONS = 4206,
        ID_SET_SMS = 4207,
        ID_SET_CALL_FORWARDING = 32800,
        ID_SET_NETWORK = 4208,
        ID_HELP_SUPPORT = 4209,
        ID_HELP_ABOUT = 16,
    };
    // Size types (as WM_SIZE numbers them): the maximised type is the full view.
    enum { SIZE_TYPE_RESTORED = 0, SIZE_TYPE_MINIMIZED = 1, SIZE_TYPE_MAXIMIZED = 2 };
    static constexpr int kClientWidth = 782;
    static constexpr int kFullClientHeight = 513;
    static constexpr int kCompactClientHeight = 144;
    static constexpr int kToolbarHeight = 80;
    static constexpr int kSplitHeight = 22;
    static constexpr int kPageRight = 564;
    static constexpr int kStripHeight = 86;
    static constexpr UINT kSplashTimeMs = 3000;
    static constexpr UINT kLogTimerMs = 1000;

    explicit CMainFramDlg(CWnd* pParent = nullptr);
    ~CMainFramDlg() override;

    int OnQVMsg(QVMsg* pMsg) override;

    int GetCurModuleId() const;
    void ShowPage(UINT nModule);
    void RelayoutWindows();
    // The program's own view state: TRUE shows the full view, FALSE the compact one.
    void SetFullView(BOOL bFull);
    BOOL IsFullView() const { return m_nSizeType == SIZE_TYPE_MAXIMIZED; }
    int GetSizeType() const { return m_nSizeType; }

    void RefreshMenuState();
    // The PIN items for a PIN state, in the order modify, enable, disable, validate:
    // 1 enabled, 0 greyed, -1 left as they are.
    static void PinItemStates(DWORD dwPinState, int states[4]);
    void SetConnectEnable(BOOL bEnable);
    // The pages, then ConfirmQuit: TRUE when the program may close.
    BOOL EnableClose();
    // The questions of closing (dial running, connection open, device shut-down): above 0 quits.
    int ConfirmQuit();

    // The one way out: stops the services, removes the observers and subscriptions, stops the
    // log timer, unloads the library and closes the database. Runs once; later calls do nothing.
    void Teardown();
    BOOL IsTornDown() const { return m_bTornDown; }

    // The data connection's state (0 disconnected .. 4 disconnecting) as the data service
    // reports it; 0 while there is none.
    virtual DWORD GetDataState() const;
    BOOL IsConnected() const { return m_bConnected; }

    CButtonToolbar& GetToolbar() { return m_toolbar; }
    CCallDlg& GetCallDlg() { return m_callDlg; }
    CSMSDlg& GetSMSDlg() { return m_smsDlg; }
    CAddressbookDlg& GetAddressbookDlg() { return m_addressbookDlg; }
    CCallRecordDlg& GetCallRecordDlg() { return m_callRecordDlg; }
    CStatusDlg& GetStatusDlg() { return m_statusDlg; }
    CPromptDlg& GetPromptDlg() { return m_promptDlg; }
    CStartUPDlg& GetStartupDlg() { return m_startupDlg; }
    CTrayIcon& GetTrayIcon() { return m_trayIcon; }
    CModuleWndMgr& GetModuleWndMgr() { return m_wndMgr; }
    CApiLoader& GetApiLoader() { return m_apiLoader; }

    // The browser's and the online support's addresses as the commands open them.
    CString GetBrowserAddress() const;
    CString GetSupportAddress() const;
    // Opens an address in the desktop's browser; a failure is shown with the system's reason.
    void OpenAddress(const CString& address);
    // Whether a deferred prompt is on screen (one for the whole program).
    static BOOL IsDeferredPromptShown();

    // The full outer size for a client area of 782 x 513 (0 until the window exists).
    CSize GetFullSize() const { return CSize(m_nFullWidth, m_nFullHeight); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The data service's part of start-up and teardown.
    virtual void StartDataService();
    virtual void StopDataService();

    // What the commands reach outside this window (tests replace them).
    // Dial (TRUE) or hang up (FALSE) through the data service; its result.
    virtual DWORD DialData(BOOL bConnect);
    // The modal dialog behind a menu command (the connect dialog for ID_CONNECT).
    virtual INT_PTR RunCommandDialog(UINT nID);
    // One of the four PIN flows, by its menu command.
    virtual void RunPinFlow(UINT nID);
    // The quit dialog: 1 when it ended with OK (then *pShutDown tells the device choice), else 0.
    virtual int RunQuitDialog(BOOL* pShutDown);
    // Asks the library to switch the device off; FALSE when it cannot.
    virtual BOOL PowerDownDevice();
    // Tells the device that the host sleeps (0) or woke up (1); FALSE on failure.
    virtual BOOL TellDevicePower(DWORD dwMode);
    // Ends the program's loop once the close sequence is through.
    virtual void EndProgram();
    // [PowerManage] "Allow" of the user settings, -1 when missing.
    virtual int GetPowerManageAllow() const;

    afx_msg void OnConnect();
    afx_msg void OnBrowser();
    afx_msg void OnImportContacts();
    afx_msg void OnExportContacts();
    afx_msg void OnSimToPcContacts();
    afx_msg void OnPcToSimContacts();
    afx_msg void OnAddrManager();
    afx_msg void OnSMSManager();
    afx_msg void OnImportSimSms();
    afx_msg void OnDialogCommand(UINT nID);
    afx_msg void OnPinCommand(UINT nID);
    afx_msg void OnOnlineSupport();
    afx_msg LRESULT OnDSStateChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDeferredPrompt(WPARAM wParam, LPARAM lParam);
    afx_msg UINT OnPowerBroadcast(UINT nPowerEvent, LPARAM nEventData);

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg BOOL OnQueryEndSession();
    afx_msg void OnEndSession(BOOL bEnding);
    afx_msg LRESULT OnMainRelayout(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSwitchWindows(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSendSMS(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOriginateCall(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFetchNumber(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTaskbarCreated(WPARAM wParam, LPARAM lParam);
    afx_msg void OnPageCommand(UINT nID);
    afx_msg void OnTrayOpen();
    afx_msg void OnTrayExit();

    // The device-state relay.
    afx_msg LRESULT OnNoNetCard(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNetCardInsert(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNetCardEnable(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNetCardDisable(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNoSimCard(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSimCardOk(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNetNotLogon(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNetLogon(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRomSim(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPBMReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSMSStoreReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNetStatusUpdate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSMSUnreadChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnVoiceMailCount(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnQueryStatusRect(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMissedCallsChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCallRecordAdd(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCallIncoming(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCallRingStop(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIndicatorOn(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIndicatorSeen(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIndUnreadSmsOff(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIndSmsReportOff(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIndMissedCallOff(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHostStatusUpdate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNotifierShown(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnResetDevice(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMenuRefresh(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEmergencyModeOn(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEmergencyModeOff(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPumpTimers(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMinLockStatus(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRestoreFocus(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // Event handlers of the event table.
    int OnMsAvailable(const BYTE* pData, DWORD dwLen);
    int OnMsUnavailable(const BYTE* pData, DWORD dwLen);
    int OnSrvStateChange(const BYTE* pData, DWORD dwLen);
    int OnSMSReadyEx(const BYTE* pData, DWORD dwLen);
    int OnRssiChange(const BYTE* pData, DWORD dwLen);
    int OnSysModeChange(const BYTE* pData, DWORD dwLen);
    int OnRoamStateChange(const BYTE* pData, DWORD dwLen);
    int OnSrvDomainChange(const BYTE* pData, DWORD dwLen);
    int OnStatusOther(const BYTE* pData, DWORD dwLen);

private:
    static const EventRow<CMainFramDlg> s_eventTable[];

    CString LoadUserSettings();
    void RegisterPages();
    void PruneMenu();
    BOOL LoadCFSItems();
    void ApplyView(int nSizeType);
    void ActivateCurPage();
    // Pages first, then the status panel (with the status posted before), as every state does.
    void RelayState(UINT msg);
    void FailStart(LPCTSTR logText);
    // The call, SMS and contacts pages in order; the first that refuses, or -1.
    int FirstRefusingPage();
    // The text id that refuses a suspend, or NULL.
    LPCTSTR SuspendRefusal();

    CButtonToolbar m_toolbar;
    HICON m_hIcon = nullptr;
    CMenu* m_pMenu = nullptr;
    CBrush m_brush;
    BOOL m_bConnected = FALSE;
    CTrayIcon m_trayIcon;
    CCallDlg m_callDlg;
    CSMSDlg m_smsDlg;
    CAddressbookDlg m_addressbookDlg;
    CCallRecordDlg m_callRecordDlg;
    CStatusDlg m_statusDlg;
    CPromptDlg m_promptDlg;
    CStartUPDlg m_startupDlg;
    CApiLoader m_apiLoader;
    CModuleWndMgr m_wndMgr;
    CIniData m_iniData;
    BOOL m_bPageSwitching = FALSE;
    int m_nSizeType = SIZE_TYPE_MINIMIZED;
    CRect m_rcCompact;   // where the compact view stood before the full view
    int m_nFullWidth = 0;
    int m_nFullHeight = 0;
    CBitmapEx m_splitBitmap;
    UINT_PTR m_uRepaintTimer = 0;
    UINT_PTR m_uLogTimer = 0;

    BOOL m_bLayingOut = FALSE;
    BOOL m_bTornDown = FALSE;
    BOOL m_bCardStatusStarted = FALSE;
    BOOL m_bObserversRegistered = FALSE;
    BOOL m_bPropertySet = FALSE;
    BOOL m_bDataServiceStarted = FALSE;
    BOOL m_bStartHidden = FALSE;
    BOOL m_bPowerRegistered = FALSE;
    BOOL m_bEndSessionBusy = FALSE;   // a session-end query is asking the user
    CString m_strExeName;
};
