/*
 * Runs the main window from start to teardown. OnCreate reads the settings, loads the device
 * library and creates the child dialogs; OnInitDialog then connects the services, registers the
 * pages with m_wndMgr and starts in the compact view. Requests arrive as menu commands, posted
 * toolbar clicks or messages from pages, and go to a page, a modal dialog or the data service.
 * State notices end in RefreshMenuState, which sets the menu and Connect from the shared card and
 * data states. The ways out meet in Teardown, which runs once and undoes just the steps that were
 * reached.
 */
#include "mainfram/MainFramDlg.h"

#include "ResMgr/ResMgr.h"
#include "cardstatus/CardStatus.h"
#include "common/CfgInfo.h"
#include "common/DSDialProfile.h"
#include "common/HostStatus.h"
#include "common/NetCardStatus.h"
#include "common/Storage.h"
#include "database/DBAPI.h"
#include "dial/DataService.h"
#include "framework/Messages.h"
#include "framework/ModuleCtrl.h"
#include "common/DeviceApi.h"
#include "dial/DSDialDlg.h"
#include "mainfram/AboutDlg.h"
#include "mainfram/AppBox.h"
#include "mainfram/DlgQuitConfirmation.h"
#include "mainfram/KVUsefulNumDlg.h"
#include "mainfram/AppName.h"
#include "mainfram/SplashThread.h"
#include "set/CFSDlg.h"
#include "set/NetSetDlg.h"
#include "set/PinOperater.h"
#include "set/SetDialogs.h"
#include "sms/SMSSetDlg.h"
#include "status/NetFluxDlg.h"
#include "util/WriteLog.h"

#include <shell/power.h>

// One command of the table that opens a modal dialog.
#define ON_DIALOG_COMMAND(id) ON_COMMAND_RANGE(id, id, OnDialogCommand)

#define MAINLOG(level, text) WriteLog(LOG_MOD_GENERAL, level, CString(text), __FILE__, __LINE__)

// Read once, when OnCreate starts the splash, so a change has to be made before the window is
// created.
UINT g_uMainSplashTimeMs = CMainFramDlg::kSplashTimeMs;

BEGIN_MESSAGE_MAP(CMainFramDlg, CQVMsgDlg)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
    ON_WM_TIMER()
    ON_WM_SYSCOMMAND()
    ON_WM_ACTIVATE()
    ON_WM_DISPLAYCHANGE()
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_WM_QUERYENDSESSION()
    ON_WM_ENDSESSION()
    ON_MESSAGE(WM_MAIN_RELAYOUT, OnMainRelayout)
    ON_MESSAGE(WM_SWITCHWINDOWS, OnSwitchWindows)
    ON_MESSAGE(WM_SENDSMS, OnSendSMS)
    ON_MESSAGE(WM_ORIGINATECALL, OnOriginateCall)
    ON_MESSAGE(WM_FETCHNUMBER, OnFetchNumber)
    ON_MESSAGE(WM_TRAYNOTIFY, OnTrayNotify)
    ON_REGISTERED_MESSAGE(g_uTaskbarCreatedMsg, OnTaskbarCreated)
    ON_COMMAND_RANGE(CButtonToolbar::ID_PAGE_CALL, CButtonToolbar::ID_PAGE_CALLRECORD, OnPageCommand)
    ON_COMMAND(CTrayIcon::ID_TRAY_OPEN, OnTrayOpen)
    ON_COMMAND(CTrayIcon::ID_TRAY_EXIT, OnTrayExit)
    ON_COMMAND(CButtonToolbar::ID_CONNECT, OnConnect)
    ON_COMMAND(CButtonToolbar::ID_BROWSER, OnBrowser)
    ON_COMMAND(ID_FILE_IMPORT_CONTACTS, OnImportContacts)
    ON_COMMAND(ID_FILE_EXPORT_CONTACTS, OnExportContacts)
    ON_COMMAND(ID_SIM_TO_PC_CONTACTS, OnSimToPcContacts)
    ON_COMMAND(ID_PC_TO_SIM_CONTACTS, OnPcToSimContacts)
    ON_COMMAND(ID_FILE_ADDR_MANAGER, OnAddrManager)
    ON_COMMAND(ID_FILE_SMS_MANAGER, OnSMSManager)
    ON_COMMAND(ID_SMS_IMPORT_SIM, OnImportSimSms)
    ON_DIALOG_COMMAND(ID_TOOLS_STATISTICS)
    ON_DIALOG_COMMAND(ID_TOOLS_DIAGNOSTICS)
    ON_DIALOG_COMMAND(ID_SET_OPTIONS)
    ON_DIALOG_COMMAND(ID_SET_NETWORK)
    ON_DIALOG_COMMAND(ID_HELP_ABOUT)
    ON_COMMAND_RANGE(ID_SET_MODIFY_PIN, ID_SET_DISABLE_PIN, OnPinCommand)
    ON_COMMAND_RANGE(ID_SET_VERIFY_PIN, ID_SET_VERIFY_PIN, OnPinCommand)
    ON_DIALOG_COMMAND(ID_SET_SMS)
    ON_DIALOG_COMMAND(ID_SET_CALL_FORWARDING)
    ON_COMMAND(ID_HELP_SUPPORT, OnOnlineSupport)
    ON_MESSAGE(WM_DS_STATE_CHANGED, OnDSStateChanged)
    ON_MESSAGE(WM_DEFERRED_PROMPT, OnDeferredPrompt)
    ON_WM_POWERBROADCAST()
    ON_MESSAGE(WM_NONETCARD, OnNoNetCard)
    ON_MESSAGE(WM_NETCARDINSERT, OnNetCardInsert)
    ON_MESSAGE(WM_NETCARDENABLE, OnNetCardEnable)
    ON_MESSAGE(WM_NETCARDDISABLE, OnNetCardDisable)
    ON_MESSAGE(WM_NOSIMCARD, OnNoSimCard)
    ON_MESSAGE(WM_SIMCARDOK, OnSimCardOk)
    ON_MESSAGE(WM_NETNOTLOGON, OnNetNotLogon)
    ON_MESSAGE(WM_NETLOGON, OnNetLogon)
    ON_MESSAGE(WM_ROMSIM, OnRomSim)
    ON_MESSAGE(WM_PBMREADY, OnPBMReady)
    ON_MESSAGE(WM_SMS_STORE_READY, OnSMSStoreReady)
    ON_MESSAGE(WM_NETSTATUS_UPDATE, OnNetStatusUpdate)
    ON_MESSAGE(WM_SMS_UNREAD_CHANGED, OnSMSUnreadChanged)
    ON_MESSAGE(WM_VOICEMAIL_COUNT, OnVoiceMailCount)
    ON_MESSAGE(WM_QUERY_STATUS_RECT, OnQueryStatusRect)
    ON_MESSAGE(WM_MISSED_CALLS_CHANGED, OnMissedCallsChanged)
    ON_MESSAGE(WM_CALLRECORD_ADD, OnCallRecordAdd)
    ON_MESSAGE(WM_CALL_INCOMING, OnCallIncoming)
    ON_MESSAGE(WM_CALL_RING_STOP, OnCallRingStop)
    ON_MESSAGE(WM_INDICATOR_ON, OnIndicatorOn)
    ON_MESSAGE(WM_INDICATOR_SEEN, OnIndicatorSeen)
    ON_MESSAGE(WM_IND_UNREAD_SMS_OFF, OnIndUnreadSmsOff)
    ON_MESSAGE(WM_IND_SMS_REPORT_OFF, OnIndSmsReportOff)
    ON_MESSAGE(WM_IND_MISSED_CALL_OFF, OnIndMissedCallOff)
    ON_MESSAGE(WM_HOSTSTATUS_UPDATE, OnHostStatusUpdate)
    ON_MESSAGE(WM_NOTIFIER_SHOWN, OnNotifierShown)
    ON_MESSAGE(WM_RESET_DEVICE, OnResetDevice)
    ON_MESSAGE(WM_MENU_REFRESH, OnMenuRefresh)
    ON_MESSAGE(WM_EMERGENCY_MODE_ON, OnEmergencyModeOn)
    ON_MESSAGE(WM_EMERGENCY_MODE_OFF, OnEmergencyModeOff)
    ON_MESSAGE(WM_PUMP_TIMERS, OnPumpTimers)
    ON_MESSAGE(WM_MINLOCK_STATUS, OnMinLockStatus)
    ON_MESSAGE(WM_RESTORE_FOCUS, OnRestoreFocus)
END_MESSAGE_MAP()

CMainFramDlg::CMainFramDlg(CWnd* pParent)
    : CQVMsgDlg(IDD, pParent),
      m_toolbar(this),
      m_callDlg(this),
      m_smsDlg(this),
      m_addressbookDlg(this),
      m_callRecordDlg(this),
      m_statusDlg(this),
      m_promptDlg(this),
      m_startupDlg(this)
{
    RegisterMainFramResources();
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDI_MAINFRAME) : nullptr;
    CNetCardStatus& store = CNetCardStatus::Instance();
    // The readiness flags live in a store shared by the whole program, so they are cleared here,
    // before the card service is started and can report anything.
    store.SetSimSMSReady(FALSE);
    store.SetNVSMSReady(FALSE);
    store.SetSimPBReady(FALSE);
    store.SetNVPBReady(FALSE);
    // Kept in a member because SetProp in OnCreate and RemoveProp in OnDestroy must use the same
    // string.
    m_strExeName = AppExeName();
}

CMainFramDlg::~CMainFramDlg()
{
    // Destroying the window runs OnDestroy and with it Teardown. The call below then returns at
    // once, and does the work only when there was no window.
    if (m_hWnd != nullptr)
        DestroyWindow();
    Teardown();
}

int CMainFramDlg::GetCurModuleId() const
{
    return static_cast<int>(m_wndMgr.GetCurModule());
}

// ---- user settings ----

CString CMainFramDlg::LoadUserSettings()
{
    // Applies the user's settings, writes defaults for keys that are not there, and returns the
    // splash picture's path. If the settings file cannot be opened, the result is an empty string
    // and the configuration values further down are left unapplied too.
    CDSDialProfile profile;
    if (!profile.Init(_T("DataCardInfo.ini"))) {
        MAINLOG(LOG_ERROR, L"OnInitDialog(): dialProfile.Init() failed!");
        return CString();
    }
    if (profile.GetIntKeyValue(_T("MainSet"), _T("AutoRun"), 0) == 0)
        profile.DeleteExeFromAutoRun();
    else
        profile.AddExeToAutoRun();

    // The fallback -1 tells an absent key from a stored 0: an absent key is written as 0, a 1 asks
    // for a hidden start, and other values change nothing.
    const int startMin = profile.GetIntKeyValue(_T("MainSet"), _T("StartRunMin"), -1);
    if (startMin == -1)
        profile.SetKeyValue(_T("MainSet"), _T("StartRunMin"), 0);
    else if (startMin == 1)
        m_bStartHidden = TRUE;   // posted once the window is set up, see OnInitDialog

    // The file names below are joined to this folder as they stand, with no separator put between.
    const CString dir = profile.GetAppDir();
    struct Default {
        LPCTSTR section;
        LPCTSTR key;
        CString value;
    };
    const Default defaults[] = {
        {_T("MainSet"), _T("CallHaveWnd"), _T("1")},
        {_T("MainSet"), _T("CallVoicePath"), dir + _T("callvoice.wav")},
        {_T("MainSet"), _T("SMSHaveWnd"), _T("1")},
        {_T("MainSet"), _T("SMSHaveVoice"), _T("1")},
        {_T("MainSet"), _T("SMSVoicePath"), dir + _T("SMSvoice.wav")},
        {_T("UISet"), _T("CRTransparent"), _T("255,255,255")},
        {_T("UISet"), _T("FlashBmpPath"), dir + _T("SplashWnd.bmp")},
        {_T("PowerManage"), _T("Allow"), _T("1")},
    };
    CString splash, allow;
    // A stored value always wins, and a default is written only when the key cannot be read. The
    // two values needed later are picked out here, so they are right whether stored or just
    // written.
    for (const Default& d : defaults) {
        CString value;
        if (!profile.GetKeyValue(d.section, d.key, value)) {
            MAINLOG(LOG_FUNC, CString(_T("LoadUserSettings(): writing the default of ")) + d.key);
            profile.SetKeyValue(d.section, d.key, d.value);
            value = d.value;
        }
        if (CString(d.key) == _T("FlashBmpPath"))
            splash = value;
        else if (CString(d.key) == _T("Allow"))
            allow = value;
    }
    // Only the exact text 1 allows standby; any other stored text forbids it.
    CHostStatus::Instance()->SetAllowStandby(allow == _T("1") ? TRUE : FALSE);

    CIniData sys;
    sys.Init(_T("SysConfig.dat"));
    // These switches are copied once into the shared CCfgInfo, where other code reads them.
    // ConfirmQuit, for example, takes the power-down option from there, so a change to the
    // configuration file is not seen until the next start.
    CCfgInfo* cfg = CCfgInfo::Instance();
    cfg->Set8BitCodePage(sys.Get8BitCodePage());
    cfg->SetResendSMSSelectively(sys.IsResendSMSSelectively());
    cfg->SetPowerDownOption(sys.IsPowerDownOption());
    cfg->SetEmptyName(sys.IsEntryEmptyName());
    cfg->SetESNDisable(sys.IsESNDisable());
    cfg->SetKVSupport(sys.IsKVSupport());
    return splash;
}

// ---- creation ----

int CMainFramDlg::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CQVMsgDlg::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The hand-over of a second start and the service notices need the window from here on.
    CNetCardStatus::Instance().SetMainWnd(m_hWnd);

    // The settings come first because they supply the splash picture's path. The splash runs while
    // the library and the child windows are loaded, and OnInitDialog or Teardown stops it.
    const CString splash = LoadUserSettings();
    CSplashThread::Start(splash, m_hWnd, g_uMainSplashTimeMs);

    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // The difference between window and client size is the frame with title and menu. Adding it to
    // the fixed client size gives the outer size: a frame 8 pixels wide in total makes
    // m_nFullWidth kClientWidth + 8.
    m_nFullWidth = window.Width() - client.Width() + kClientWidth;
    m_nFullHeight = window.Height() - client.Height() + kFullClientHeight;

    m_brush.CreateSolidBrush(RGB(255, 255, 255));
    if (!CResMgr::Instance()->GetBitmap(QVIDB_MAIN_SPLIT, m_splitBitmap)) {
        MAINLOG(LOG_ERROR, L"OnCreate(): QVIDB_MAIN_SPLIT missing");
        Teardown();
        return -1;
    }

    if (!m_apiLoader.LoadDll()) {
        // The teardown comes before the box, because a message box serves messages and timers or
        // notices could otherwise still reach a half-built window. FailStart keeps the same order.
        Teardown();
        AppResBox(m_hWnd, QVIDS_MAINFRAM_APILOAD_FAIL, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
        MAINLOG(LOG_ERROR, L"OnCreate(): LoadDll() failed");
        EndDialog(IDOK);
        return -1;
    }

    struct Child {
        CDialog* dlg;
        UINT id;
        LPCTSTR failure;
    };
    // The child windows are created hidden or shown as their templates say, after the library has
    // been loaded. The first failure is logged with its own text, undoes the start and stops the
    // window's creation.
    const Child children[] = {
        {&m_toolbar, CButtonToolbar::IDD, _T("Toolbar dialog create faild!")},
        {&m_callDlg, CCallDlg::IDD, _T("Call dialog create faild!")},
        {&m_smsDlg, CSMSDlg::IDD, _T("SMS dialog create faild!")},
        {&m_addressbookDlg, CAddressbookDlg::IDD, _T("Addressbook dialog create faild!")},
        {&m_callRecordDlg, CCallRecordDlg::IDD, _T("CallRecord dialog create faild!")},
        {&m_statusDlg, CStatusDlg::IDD, _T("Status dialog create faild!")},
        {&m_promptDlg, CPromptDlg::IDD, _T("Prompt dialog create faild!")},
        {&m_startupDlg, CStartUPDlg::IDD, _T("OpenAndClose dialog create faild!")},
    };
    for (const Child& c : children) {
        if (!c.dlg->Create(c.id, this)) {
            MAINLOG(LOG_ERROR, c.failure);
            Teardown();
            return -1;
        }
    }
    // Only the current page shows, and only in the full view.
    for (CDialog* page : {static_cast<CDialog*>(&m_callDlg), static_cast<CDialog*>(&m_smsDlg),
                          static_cast<CDialog*>(&m_addressbookDlg), static_cast<CDialog*>(&m_callRecordDlg),
                          static_cast<CDialog*>(&m_statusDlg)})
        page->ShowWindow(SW_HIDE);
    // Set last, so a window whose creation failed on the way never carries the mark. The flag
    // tells OnDestroy that there is a property to remove.
    SetProp(m_strExeName, reinterpret_cast<HANDLE>(1));
    m_bPropertySet = TRUE;
    return 0;
}

// Finishes the start in an order that matters: receivers before services, services before the API,
// pages before the first layout, and the menu before its items are pruned or enabled. The flags
// set along the way tell Teardown which steps to undo.
BOOL CMainFramDlg::OnInitDialog()
{
    CQVMsgDlg::OnInitDialog();
    CResMgr* res = CResMgr::Instance();
    res->SetDlgTexts(this, IDD);
    if (CMenu* menu = GetMenu())
        res->SetMenuTexts(menu, IDR_MAINFRAM_MENU);

    CIniData sys;
    CString caption;
    if (sys.Init(_T("SysConfig.dat")) && sys.GetMainWindowCaption(caption) && !caption.IsEmpty())
        SetWindowText(caption);

    ProbeDebugView(TRUE);

    m_callDlg.RegisterCallBack();
    m_smsDlg.RegisterCallBack();
    m_bObserversRegistered = TRUE;

    m_startupDlg.RegisterNotify();
    CCardStatus::Instance().AddNotifyWnd(m_hWnd);
    // The window and the start-up dialog are entered as receivers before the card service starts,
    // so its first notices have somewhere to go.
    CCardStatus::Instance().LazyInit();
    m_bCardStatusStarted = TRUE;

    MAINLOG(LOG_TRACE, L"OnInitDialog(): the callbacks are registered");
    if (!m_apiLoader.LoadApi()) {
        // FailStart has already torn everything down and asked the dialog to end, so nothing below
        // may run.
        FailStart(L"OnInitDialog(): LoadApi() failed");
        return FALSE;
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    m_wndMgr.SetToolbar(&m_toolbar);
    // Needs the toolbar set in the line above, since selecting the first page can also change the
    // pressed button.
    RegisterPages();

    m_statusDlg.SetPromptDlg(&m_promptDlg);
    m_promptDlg.ShowWindow(SW_SHOW);
    m_promptDlg.SetFocus();

    m_trayIcon.SetNotificationWnd(this, WM_TRAYNOTIFY);
    m_trayIcon.SetIcon(static_cast<UINT>(IDI_MAINFRAME));

    // The window starts in the compact view.
    ApplyView(SIZE_TYPE_MINIMIZED);
    // Follows ApplyView because the window's height depends on the view that was stored there.
    RelayoutWindows();

    m_pMenu = GetMenu();
    if (m_pMenu == nullptr) {
        MAINLOG(LOG_ERROR, L"OnInitDialog(): the window has no menu");
        Teardown();
        EndDialog(-1);
        return TRUE;
    }

    // Connect starts disabled; RefreshMenuState enables it once the data state or the network
    // service allows it.
    m_toolbar.EnableConnect(FALSE);
    CenterWindow();

    // Called directly to bring the window into its no-card state. Notices from the card service
    // change it from there.
    OnNoNetCard(0, 0);

    // Stopped before the start-up dialog is considered: the wait inside serves messages, so the
    // SIM state tested next is the latest one.
    CSplashThread::Stop();

    // The splash's wait served the device's first events: a SIM found meanwhile keeps the
    // start-up dialog hidden.
    if (CNetCardStatus::Instance().GetSimState() == CNetCardStatus::SIM_NONE) {
        m_startupDlg.ShowStartup(SW_SHOW);
        m_startupDlg.UpdateWindow();
    }

    if (!m_iniData.Init(_T("DataCardInfo.ini")))
        MAINLOG(LOG_WARN, L"Init(R300_INIFILE_NAME) failed");

    // Without a configured forwarding entry the dialog would have nothing to offer, so its command
    // leaves the menu.
    if (!LoadCFSItems() && m_pMenu != nullptr)
        m_pMenu->RemoveMenu(ID_SET_CALL_FORWARDING, MF_BYCOMMAND);
    PruneMenu();

    // Started after the menu is ready, since the state notices it sends change menu items.
    StartDataService();
    PowerRegisterWindow(m_hWnd);
    m_bPowerRegistered = TRUE;
    RefreshMenuState();

    m_uLogTimer = SetTimer(ID_TIMER_LOG, kLogTimerMs);
    // Posted last: the splash's wait above serves messages, and the window is shown only after
    // this returns, so an earlier post would be undone by the showing.
    if (m_bStartHidden)
        PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    return TRUE;
}

// Ends a start whose API could not be loaded. The window still exists here, so it can own the box,
// and EndDialog then closes it.
void CMainFramDlg::FailStart(LPCTSTR logText)
{
    Teardown();
    AppResBox(m_hWnd, QVIDS_MAINFRAM_APILOAD_FAIL, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
    MAINLOG(LOG_ERROR, logText);
    EndDialog(IDOK);
}

void CMainFramDlg::RegisterPages()
{
    // The array index is the module number, so this order must match the module constants. A page
    // of a switched-off module has its window but is not known to m_wndMgr, which is why other
    // methods ask FindModule before they switch to a page.
    CDialog* pages[MODULE_COUNT] = {&m_callDlg, &m_smsDlg, &m_addressbookDlg, &m_callRecordDlg};
    for (UINT m = 0; m < MODULE_COUNT; ++m) {
        if (CModuleCtrl::Instance()->IsModuleLoaded(m))
            m_wndMgr.AddModule(m, pages[m]);
    }
    m_wndMgr.SwitchToFirstModule();
}

BOOL CMainFramDlg::LoadCFSItems()
{
    CIniData sys;
    if (!sys.Init(_T("SysConfig.dat")))
        return FALSE;
    CStorage* storage = CStorage::Instance();
    CString type, reg, dereg;
    // Reads entries from 0 until the configuration has no more. The answer is the total held by
    // the shared storage and not the number added by this call.
    for (int n = 0; sys.GetCFSConfiguration(n, type, reg, dereg); ++n)
        storage->AddCFItem(type, reg, dereg);
    return storage->GetCount() > 0;
}

void CMainFramDlg::PruneMenu()
{
    // Removes the commands of switched-off modules by command id, so the position in the menu does
    // not matter. An id already gone, such as call forwarding after OnInitDialog removed it, is
    // simply not found.
    if (m_pMenu == nullptr)
        return;
    static const UINT kCall[] = {CButtonToolbar::ID_PAGE_CALL, ID_SET_CALL_FORWARDING};
    static const UINT kSms[] = {ID_FILE_SMS_MANAGER, CButtonToolbar::ID_PAGE_SMS, ID_SET_SMS};
    static const UINT kAddr[] = {ID_FILE_IMPORT_CONTACTS, ID_FILE_EXPORT_CONTACTS, ID_FILE_ADDR_MANAGER,
                                 CButtonToolbar::ID_PAGE_ADDRESSBOOK};
    static const UINT kCallRec[] = {CButtonToolbar::ID_PAGE_CALLRECORD};
    struct Prune {
        UINT module;
        const UINT* ids;
        size_t count;
    };
    const Prune prunes[] = {
        {MODULE_CALL, kCall, std::size(kCall)},
        {MODULE_SMS, kSms, std::size(kSms)},
        {MODULE_ADDRESSBOOK, kAddr, std::size(kAddr)},
        {MODULE_CALLRECORD, kCallRec, std::size(kCallRec)},
    };
    for (const Prune& p : prunes) {
        if (CModuleCtrl::Instance()->IsModuleLoaded(p.module))
            continue;
        for (size_t i = 0; i < p.count; ++i)
            m_pMenu->RemoveMenu(p.ids[i], MF_BYCOMMAND);
    }
    // A changed menu bar is not redrawn by itself, so this call makes the removals visible.
    DrawMenuBar();
}

// ---- layout and views ----

void CMainFramDlg::RelayoutWindows()
{
    // Gives the window the size of the current view and places the children. The frame is measured
    // anew each time, because its height can change, for example when the menu bar wraps. The
    // upper left corner stays where it is.
    if (m_hWnd == nullptr)
        return;
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    CString line;
    line.Format(_T("rcWindow left:%d,top:%d,width:%d,hight:%d"), window.left, window.top, window.Width(),
                window.Height());
    MAINLOG(LOG_TRACE, line);
    line.Format(_T("rcClient left:%d,top:%d,width:%d,hight:%d"), client.left, client.top, client.Width(),
                client.Height());
    MAINLOG(LOG_TRACE, line);

    m_nFullWidth = window.Width() - client.Width() + kClientWidth;
    m_nFullHeight = window.Height() - client.Height() + kFullClientHeight;
    // The compact height keeps the frame and exchanges only the client part. With a frame 50
    // pixels high, the full view is 50 + kFullClientHeight and the compact one 50 +
    // kCompactClientHeight.
    const int height = IsFullView() ? m_nFullHeight : m_nFullHeight - kFullClientHeight + kCompactClientHeight;

    // MoveWindow sends WM_SIZE before it returns. The flag makes OnSize ignore that message, so
    // the program does not react to its own move.
    m_bLayingOut = TRUE;
    MoveWindow(window.left, window.top, m_nFullWidth, height, TRUE);
    m_bLayingOut = FALSE;
    line.Format(_T("MoveWindow left:%d,top:%d,width:%d,hight:%d"), window.left, window.top, m_nFullWidth, height);
    MAINLOG(LOG_TRACE, line);

    if (m_wndMgr.HasCurModule()) {
        const CRect page(0, kToolbarHeight + kSplitHeight, kPageRight, kFullClientHeight);
        // All pages get the same rectangle, hidden ones too, so a later switch needs no layout.
        // The strip of the compact view overlaps the pages' area, which works because ApplyView
        // shows either the strip or the pages.
        CDialog* pages[MODULE_COUNT] = {&m_callDlg, &m_smsDlg, &m_addressbookDlg, &m_callRecordDlg};
        for (CDialog* p : pages) {
            if (p->GetSafeHwnd() != nullptr)
                p->MoveWindow(&page, TRUE);
        }
        m_toolbar.MoveWindow(0, 0, kClientWidth, kToolbarHeight, TRUE);
        m_statusDlg.MoveWindow(kPageRight, kToolbarHeight + kSplitHeight, kClientWidth - kPageRight,
                               kFullClientHeight - kToolbarHeight - kSplitHeight, TRUE);
        m_promptDlg.MoveWindow(0, kToolbarHeight, kClientWidth, kStripHeight, TRUE);
    }
}

// Shows the children that belong to a view without changing the window's size; RelayoutWindows
// does that afterwards from m_nSizeType. Anything other than SIZE_TYPE_MAXIMIZED counts as
// compact: the strip shows, the page and the status area are hidden, and no page button stays
// pressed.
void CMainFramDlg::ApplyView(int nSizeType)
{
    m_wndMgr.SendToModule(MODULE_ADDRESSBOOK, WM_ADDR_POPUP_SHOW, static_cast<WPARAM>(nSizeType), 0);
    m_nSizeType = nSizeType;
    if (m_promptDlg.GetSafeHwnd() != nullptr) {
        if (nSizeType != SIZE_TYPE_MAXIMIZED) {
            // Modes of the page such as an open menu or a capture are cancelled before it is
            // hidden.
            m_wndMgr.CancelModeCurModule();
            m_promptDlg.ShowWindow(SW_SHOW);
            m_promptDlg.SetFocus();
            m_toolbar.UnselectAll();
            if (CWnd* cur = m_wndMgr.GetCurModuleWnd())
                cur->ShowWindow(SW_HIDE);
            m_statusDlg.ShowWindow(SW_HIDE);
        } else {
            // While ShowPage is changing pages, the current module is still the old one. Pressing
            // its button here would show the wrong one for a moment, so the update is left to the
            // switch.
            if (!m_bPageSwitching && m_wndMgr.HasCurModule())
                m_wndMgr.UpdateToolbar(m_wndMgr.GetCurModule());
            m_wndMgr.ShowCurModule(SW_SHOW);
            m_promptDlg.ShowWindow(SW_HIDE);
            m_statusDlg.ShowWindow(SW_SHOW);
        }
        RefreshMenuState();
    }
}

// Changes the view in fixed steps: position, visible children, size, focus, repaint. The position
// comes first because the tests below need the old view, which ApplyView overwrites. A call for
// the view already shown moves nothing but still lays out, activates and repaints.
void CMainFramDlg::SetFullView(BOOL bFull)
{
    // Placed as a maximise places a window: the full view where WM_GETMINMAXINFO puts it, the
    // compact view back where it was. Kept in place, the full view could reach below the screen.
    if (bFull && !IsFullView()) {
        // Remembered on each entry into the full view, so the compact window returns to where the
        // user last had it. Only the corner is used later; the size comes from RelayoutWindows.
        GetWindowRect(&m_rcCompact);
        MINMAXINFO info{};
        // Runs OnGetMinMaxInfo, so the centring rule stays in one place.
        SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        SetWindowPos(nullptr, info.ptMaxPosition.x, info.ptMaxPosition.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (!bFull && IsFullView() && !m_rcCompact.IsRectEmpty()) {
        SetWindowPos(nullptr, m_rcCompact.left, m_rcCompact.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ApplyView(bFull ? SIZE_TYPE_MAXIMIZED : SIZE_TYPE_RESTORED);
    RelayoutWindows();
    ActivateCurPage();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
}

// Takes the focus to the main window and then lets the current page move it to its own control.
// Handlers call it after a box or dialog, which would otherwise leave the keyboard focus
// undecided.
void CMainFramDlg::ActivateCurPage()
{
    SetFocus();
    if (m_wndMgr.HasCurModule())
        m_wndMgr.SendToCurModule(WM_MODULE_ACTIVATE, 0, 0);
}

void CMainFramDlg::OnSize(UINT nType, int cx, int cy)
{
    // The views are the program's own: its moves and the window manager's sizes change nothing
    // here, except that a maximise from outside means the full view.
    CQVMsgDlg::OnSize(nType, cx, cy);
    if (m_bLayingOut || m_hWnd == nullptr)
        return;
    if (nType == SIZE_MAXIMIZED && !IsFullView()) {
        ::ShowWindow(m_hWnd, SW_RESTORE);
        // Posted, so it is handled after the restore is complete. OnSysCommand treats it as a
        // switch of views, and since the view is compact here, that leads to the full one.
        PostMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    }
}

void CMainFramDlg::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    // Setting a timer with the same id restarts it, so a run of these messages leads to one
    // repaint, 200 ms after the last. OnTimer stops it after that repaint.
    m_uRepaintTimer = SetTimer(ID_TIMER_REPAINT, 200);
    CQVMsgDlg::OnGetMinMaxInfo(lpMMI);
    lpMMI->ptMaxSize.x = m_nFullWidth;
    lpMMI->ptMaxSize.y = m_nFullHeight;
    RECT work{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const int w = work.right - work.left, h = work.bottom - work.top;
    // Centres the full view in the work area if it fits both ways. A window of 800 by 600 in a
    // work area of 1024 by 740 from the origin goes to (112, 70). If either side does not fit, or
    // the query left the rectangle empty, the position is (0, 0).
    if (w > m_nFullWidth && h > m_nFullHeight) {
        lpMMI->ptMaxPosition.x = work.left + (w - m_nFullWidth) / 2;
        lpMMI->ptMaxPosition.y = work.top + (h - m_nFullHeight) / 2;
    } else {
        lpMMI->ptMaxPosition.x = 0;
        lpMMI->ptMaxPosition.y = 0;
    }
}

LRESULT CMainFramDlg::OnMainRelayout(WPARAM, LPARAM)
{
    RelayoutWindows();
    ActivateCurPage();
    return 0;
}

void CMainFramDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    // The system uses the low four bits of the command for itself, so they are masked off before
    // the comparison.
    switch (nID & 0xFFF0) {
    case SC_MINIMIZE:
        // Out of sight, but reachable through the tray icon; a desktop without a tray would
        // leave a hidden window nobody can reach, so there it goes to the task bar.
        if (IsTrayAvailable())
            ShowWindow(SW_HIDE);
        else
            ShowWindow(SW_MINIMIZE);
        // m_nSizeType is left alone here, so the window comes back in the view it had.
        m_wndMgr.SendToModule(MODULE_ADDRESSBOOK, WM_ADDR_POPUP_SHOW, SIZE_TYPE_MINIMIZED, 0);
        return;
    case SC_MAXIMIZE:
        // The maximise box toggles between the program's two views.
        SetFullView(!IsFullView());
        return;
    case SC_RESTORE:
        // A hidden or minimised window is restored by the base class without a change of view. For
        // a visible window, restore means back to the compact view.
        if (!IsWindowVisible() || IsIconic()) {
            CQVMsgDlg::OnSysCommand(nID, lParam);
            return;
        }
        SetFullView(FALSE);
        return;
    default:
        CQVMsgDlg::OnSysCommand(nID, lParam);
        return;
    }
}

void CMainFramDlg::OnPaint()
{
    // A minimised window shows just its icon. Half of the spare space goes to each side, rounded
    // up: 37 pixels of client for an icon of 32 give an offset of (37 - 32 + 1) / 2 = 3.
    if (IsIconic()) {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        const int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
        dc.DrawIcon((client.Width() - cx + 1) / 2, (client.Height() - cy + 1) / 2, m_hIcon);
        return;
    }
    CPaintDC dc(this);
    if (m_splitBitmap.GetSafeHandle() != nullptr) {
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap* old = mem.SelectObject(&m_splitBitmap);
        dc.BitBlt(0, kToolbarHeight, kClientWidth, kSplitHeight, &mem, 0, 0, SRCCOPY);
        mem.SelectObject(old);
    }
}

HBRUSH CMainFramDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // The white brush for the dialog background stays the property of m_brush, so it must live as
    // long as the window. Other controls keep the colours of the base class.
    if (nCtlColor == CTLCOLOR_DLG)
        return static_cast<HBRUSH>(m_brush.GetSafeHandle());
    return CQVMsgDlg::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CMainFramDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == ID_TIMER_REPAINT) {
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
        // Makes the repaint happen once for each start of the timer.
        KillTimer(ID_TIMER_REPAINT);
    } else if (nIDEvent == ID_TIMER_LOG) {
        if (!m_bTornDown)
            ProbeDebugView(FALSE);
    }
    CQVMsgDlg::OnTimer(nIDEvent);
}

// Passes an activation on to the page, so that it can take the focus back after the user has been
// in another program. Losing the activation sends nothing.
void CMainFramDlg::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CQVMsgDlg::OnActivate(nState, pWndOther, bMinimized);
    if ((nState == WA_ACTIVE || nState == WA_CLICKACTIVE) && m_wndMgr.HasCurModule())
        m_wndMgr.SendToCurModule(WM_MODULE_ACTIVATE, 0, 0);
}

LRESULT CMainFramDlg::OnDisplayChange(WPARAM, LPARAM lParam)
{
    // The message carries the new width in the low word of lParam and the height in the high word.
    // Either side below the minimum brings the warning: 1024 by 600 passes, 800 by 480 does not.
    // The program goes on in both cases.
    const int width = LOWORD(lParam), height = HIWORD(lParam);
    if (width < 800 || height < 600) {
        AppResBoxV(m_hWnd, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR, QVIDS_SCREEN_RESOLUTION, {800, 600});
        ActivateCurPage();
    }
    return 0;
}

void CMainFramDlg::OnDestroy()
{
    CQVMsgDlg::OnDestroy();
    // The window goes by any way out (also a quit from the start-up dialog): the same teardown.
    Teardown();
    QVMsg::FreePending(m_hWnd);
    m_trayIcon.SetIcon(0u);
    if (m_bPropertySet) {
        RemoveProp(m_strExeName);
        m_bPropertySet = FALSE;
    }
}

// ---- page switching and requests between pages ----

void CMainFramDlg::ShowPage(UINT nModule)
{
    // Opens a page in the full view, whatever the view was before. Both branches end with the page
    // active, but the switching one sets the flag that keeps ApplyView from pressing the old
    // page's button.
    if (!CModuleCtrl::Instance()->IsModuleLoaded(nModule))
        return;
    const BOOL current = m_wndMgr.HasCurModule() && m_wndMgr.GetCurModule() == nModule;
    if (!current) {
        m_bPageSwitching = TRUE;
        SetFullView(TRUE);
        m_bPageSwitching = FALSE;
        m_wndMgr.SwitchModule(nModule);
    } else {
        SetFullView(TRUE);
        // Posted, so the page becomes active after the layout and the repaint in SetFullView have
        // finished.
        m_wndMgr.PostToModule(nModule, WM_MODULE_ACTIVATE, 0, 0);
    }
    RefreshMenuState();
    // Sent whichever page was opened, not just when the indicator belongs to that page.
    m_statusDlg.SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_MISSED_CALL, 0);
    m_statusDlg.SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_NEW_SMS, 0);
    m_statusDlg.SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_SMS_REPORT, 0);
}

void CMainFramDlg::OnPageCommand(UINT nID)
{
    // The command ids follow the module order, so the difference is the module number: 4102 - 4101
    // = 1 is the SMS page.
    ShowPage(nID - CButtonToolbar::ID_PAGE_CALL);
}

LRESULT CMainFramDlg::OnSwitchWindows(WPARAM wParam, LPARAM)
{
    MAINLOG(LOG_TRACE, L"CMainFramDlg::OnSwitchWindows()");
    const UINT module = static_cast<UINT>(wParam);
    if (!m_wndMgr.HasCurModule() || m_wndMgr.GetCurModule() != module) {
        // The page that is left hears WM_BEFORESWITCH while it is still the current one. For an
        // unregistered module no switch happens, yet the full view opens all the same.
        if (m_wndMgr.FindModule(module) != nullptr) {
            m_wndMgr.SendToCurModule(WM_BEFORESWITCH, 0, 0);
            m_wndMgr.SwitchModule(module);
        }
    }
    RefreshMenuState();
    SetFullView(TRUE);
    return 0;
}

// wParam is a heap CString that changes owner with the message. The SMS page takes it over when it
// receives it; on the two paths where no page does, it is deleted here. It must not be touched
// after a successful send.
LRESULT CMainFramDlg::OnSendSMS(WPARAM wParam, LPARAM lParam)
{
    MAINLOG(LOG_TRACE, L"CMainFramDlg::OnSendSMS()");
    if (m_wndMgr.FindModule(MODULE_SMS) == nullptr) {
        // Nobody takes the block: it goes here rather than being lost.
        delete reinterpret_cast<CString*>(wParam);
        return 0;
    }
    m_wndMgr.SwitchModule(MODULE_SMS);
    if (m_wndMgr.SendToModule(MODULE_SMS, WM_SENDSMS, wParam, lParam) == MODULE_NO_WINDOW)
        delete reinterpret_cast<CString*>(wParam);   // no page took the block
    RefreshMenuState();
    return 0;
}

LRESULT CMainFramDlg::OnOriginateCall(WPARAM wParam, LPARAM lParam)
{
    MAINLOG(LOG_TRACE, L"CMainFramDlg::OnOriginateCall()");
    // Goes straight to the call page's window and not through m_wndMgr. A non-zero answer leaves
    // the current page in front; with 0 the call page is brought up if its module is registered.
    if (m_callDlg.SendMessage(WM_ORIGINATECALL, wParam, lParam) != 0)
        return 0;
    if (m_wndMgr.FindModule(MODULE_CALL) != nullptr)
        m_wndMgr.SwitchModule(MODULE_CALL);
    RefreshMenuState();
    return 0;
}

LRESULT CMainFramDlg::OnFetchNumber(WPARAM wParam, LPARAM lParam)
{
    MAINLOG(LOG_TRACE, L"CMainFramDlg::OnFetchNumber()");
    // The heap number is this window's; the contacts page only reads its text.
    CString* number = reinterpret_cast<CString*>(wParam);
    // The text is copied before the heap block is deleted, and the page gets a pointer into this
    // local copy. That is valid only because SendMessage returns after the page is done, so this
    // must not become a post. A null block counts as an empty number.
    const CString text = number != nullptr ? *number : CString();
    delete number;
    m_addressbookDlg.SendMessage(WM_FETCHNUMBER, reinterpret_cast<WPARAM>(static_cast<LPCTSTR>(text)), lParam);
    if (m_wndMgr.FindModule(MODULE_ADDRESSBOOK) != nullptr)
        m_wndMgr.SwitchModule(MODULE_ADDRESSBOOK);
    RefreshMenuState();
    return 0;
}

// ---- commands ----

BOOL CMainFramDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Catches a few commands before the message map sees them. lParam is the button's window for a
    // toolbar click and 0 for a menu item, so choosing the shown page in the menu still goes to
    // ShowPage, while its button closes the full view.
    const UINT id = LOWORD(wParam);
    if (lParam != 0 && id >= CButtonToolbar::ID_PAGE_CALL && id <= CButtonToolbar::ID_PAGE_CALLRECORD && IsFullView() &&
        m_wndMgr.HasCurModule() && m_wndMgr.GetCurModule() == id - CButtonToolbar::ID_PAGE_CALL) {
        // The shown page's toolbar button again: back to the compact view. The window manager
        // gets a fixed size and keeps no maximise box, so this is the way back.
        SetFullView(FALSE);
        // Returning here also keeps OnPageCommand from opening the full view again at once.
        return TRUE;
    }
    if (id == ID_APP_EXIT) {
        // Sent as a close message so that leaving by the menu asks the same questions as the close
        // box.
        SendMessage(WM_CLOSE);
        return TRUE;
    }
    if (id == ID_HELP) {
        // With "KV Support" the useful numbers take the help file's place; else the
        // application object answers Help.
        if (CCfgInfo::Instance()->GetKVSupport())
            OnDialogCommand(ID_HELP);
        else if (g_pfnAppHelp != nullptr)
            g_pfnAppHelp();
        return TRUE;
    }
    return CQVMsgDlg::OnCommand(wParam, lParam);
}

LRESULT CMainFramDlg::OnTrayNotify(WPARAM wParam, LPARAM lParam)
{
    return m_trayIcon.OnTrayNotification(wParam, lParam);
}

LRESULT CMainFramDlg::OnTaskbarCreated(WPARAM, LPARAM)
{
    // This message tells programs that the task bar was built anew, and icons placed there before
    // are gone. The old entry is therefore dropped first and the icon then added again.
    m_trayIcon.SetIcon(0u);
    m_trayIcon.SetIcon(static_cast<UINT>(IDI_MAINFRAME));
    return 0;
}

void CMainFramDlg::OnTrayOpen()
{
    // A window can be minimised, hidden or both, depending on how OnSysCommand put it away, so the
    // two states are undone one after the other.
    if (IsIconic())
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    if (!IsWindowVisible())
        ShowWindow(SW_SHOW);
    m_wndMgr.SendToModule(MODULE_ADDRESSBOOK, WM_ADDR_POPUP_SHOW, 2, 0);
    SetForegroundWindow();
}

void CMainFramDlg::OnTrayExit()
{
    OnClose();
}

// ---- menu commands ----

void CMainFramDlg::OnConnect()
{
    // A dial or hang-up under way has the button disabled: the command waits for its end.
    if (!m_toolbar.IsConnectEnabled()) {
        MAINLOG(LOG_WARN, L"CMainFrameDlg:Dialer() return");
        return;
    }
    // Disabled before anything else, so a second click cannot start another dial. From here each
    // path has to lead to a state notice or to RefreshMenuState, or the button would stay
    // disabled.
    SetConnectEnable(FALSE);
    if (m_bConnected) {
        MAINLOG(LOG_TRACE, L"CMainFrameDlg:Dialer(FALSE)");
        BeginWaitCursor();
        // A result of 0 means that the hang-up has started. Its end is reported later through
        // OnDSStateChanged, which also changes the button to its connect look.
        const DWORD result = DialData(FALSE);
        EndWaitCursor();
        if (result == DS_ERR_RASCALL)
            AppResBox(m_hWnd, QVIDS_DS_DISCONN_FAILED, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
        // A hang-up that never started sends no state: the button comes back with the state.
        if (result != 0)
            RefreshMenuState();
        return;
    }
    MAINLOG(LOG_TRACE, L"CMainFrameDlg:Dialer(TRUE)");
    const DWORD result = DialData(TRUE);
    switch (result) {
    case 0:
        // The dial is under way and the modal dialog accompanies it. State notices still reach
        // this window, since the dialog serves messages.
        RunCommandDialog(CButtonToolbar::ID_CONNECT);
        return;
    case DS_ERR_NOPROFILE:
        if (AppResBox(m_hWnd, QVIDS_DS_NOPROFILE, QVIDS_CAPTION_PROMPT, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            // Posted, so the network settings open after this handler has returned and Connect has
            // been set again.
            PostMessage(WM_COMMAND, ID_SET_NETWORK, 0);
            MAINLOG(LOG_TRACE, L"Connect(): PostMessage(WM_COMMAND, IDR_MAINFRAM_MENU_NETSET)");
        }
        SetConnectEnable(TRUE);
        // Has the last word over the line above: with data state 0 it enables Connect only while
        // the network gives service.
        RefreshMenuState();
        SetForegroundWindow();
        return;
    case DS_ERR_CREATEPB:
        AppResBox(m_hWnd, QVIDS_DS_CREATEPB_FAILED, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
        break;
    default:
        break;
    }
    // The dial was refused before it started, so no state follows: Connect is usable again now.
    RefreshMenuState();
}

DWORD CMainFramDlg::DialData(BOOL bConnect)
{
    return CDataService::Instance().Dialer(bConnect);
}

// Each dialog lives just for its modal run, with this window as its parent. The result is the
// dialog's own; -1 answers an id that has no dialog here.
INT_PTR CMainFramDlg::RunCommandDialog(UINT nID)
{
    switch (nID) {
    case CButtonToolbar::ID_CONNECT: {
        CDSDialDlg dlg(this);
        return dlg.DoModal();
    }
    case ID_TOOLS_STATISTICS: {
        CNetFluxDlg dlg(this);
        return dlg.DoModal();
    }
    case ID_TOOLS_DIAGNOSTICS:
        return ShowDiagnosticsDialog(this);
    case ID_SET_OPTIONS:
        return ShowOptionsDialog(this);
    case ID_SET_NETWORK: {
        CNetSetDlg dlg(this);
        return dlg.DoModal();
    }
    case ID_SET_SMS: {
        CSMSSetDlg dlg(this);
        return dlg.DoModal();
    }
    case ID_SET_CALL_FORWARDING: {
        CCFSDlg dlg(this);
        return dlg.DoModal();
    }
    case ID_HELP_ABOUT:
        return ShowAboutDialog(this);
    case ID_HELP:
        return ShowUsefulNumbersDialog(this) ? IDOK : IDCANCEL;
    default:
        return -1;
    }
}

void CMainFramDlg::OnDialogCommand(UINT nID)
{
    RunCommandDialog(nID);
    // A modal dialog serves messages, so the program may have been torn down while it was open. In
    // that case there is no page left to activate.
    if (!m_bTornDown)
        ActivateCurPage();
}

void CMainFramDlg::RunPinFlow(UINT nID)
{
    CPinOperater pin(m_hWnd);
    switch (nID) {
    case ID_SET_MODIFY_PIN: pin.ModifyPin(); break;
    case ID_SET_VERIFY_PIN: pin.VerifyPin(); break;
    case ID_SET_ENABLE_PIN: pin.EnablePin(); break;
    case ID_SET_DISABLE_PIN: pin.DisablePin(); break;
    default: break;
    }
}

void CMainFramDlg::OnPinCommand(UINT nID)
{
    RunPinFlow(nID);
    // The PIN state can be different after the flow, and with it the set of PIN commands that
    // apply.
    RefreshMenuState();
    ActivateCurPage();
}

// This and the next handlers hand their work to a page by a posted message. The menu command is
// therefore finished, and the focus is back in the current page, before a long transfer or a
// dialog begins. The module is addressed directly, so it need not be the current page.
void CMainFramDlg::OnImportContacts()
{
    m_wndMgr.PostToModule(MODULE_ADDRESSBOOK, WM_ADDR_IMPORT_CSV, 0, 0);
    ActivateCurPage();
}

void CMainFramDlg::OnExportContacts()
{
    m_wndMgr.PostToModule(MODULE_ADDRESSBOOK, WM_ADDR_EXPORT_CSV, 0, 0);
    ActivateCurPage();
}

void CMainFramDlg::OnSimToPcContacts()
{
    m_wndMgr.PostToModule(MODULE_ADDRESSBOOK, WM_ADDR_SIM_TO_PC, 0, 0);
    ActivateCurPage();
}

void CMainFramDlg::OnPcToSimContacts()
{
    m_wndMgr.PostToModule(MODULE_ADDRESSBOOK, WM_ADDR_PC_TO_SIM, 0, 0);
    ActivateCurPage();
}

void CMainFramDlg::OnAddrManager()
{
    CNetCardStatus& store = CNetCardStatus::Instance();
    // wParam carries the SIM store's readiness and lParam the device store's, as they are at this
    // moment. OnSMSManager uses the same order for its two stores.
    m_wndMgr.PostToModule(MODULE_ADDRESSBOOK, WM_ADDR_MANAGE, store.IsSimPBReady(), store.IsNVPBReady());
    ActivateCurPage();
}

void CMainFramDlg::OnSMSManager()
{
    CNetCardStatus& store = CNetCardStatus::Instance();
    // The manager works on the two message stores.
    m_wndMgr.PostToModule(MODULE_SMS, WM_SMS_MANAGE, store.IsSimSMSReady(), store.IsNVSMSReady());
    ActivateCurPage();
}

void CMainFramDlg::OnImportSimSms()
{
    m_wndMgr.PostToModule(MODULE_SMS, WM_SMS_IMPORT_SIM, 0, 0);
    ActivateCurPage();
}

CString CMainFramDlg::GetBrowserAddress() const
{
    // This platform has no system start page to read: the configuration's site or a blank page.
    CString address = _T("about:blank");
    CIniData sys;
    CString site;
    if (sys.Init(_T("SysConfig.dat")) && sys.GetDefaultSite(site) && !site.IsEmpty())
        address = site;
    return address;
}

CString CMainFramDlg::GetSupportAddress() const
{
    CString address;
    CResMgr::Instance()->GetString(address, QVIDS_KESTRO_SUPPORT);
    if (address.Find(_T("://")) < 0)
        address = _T("http://") + address;
    CIniData sys;
    CString site;
    if (sys.Init(_T("SysConfig.dat")) && sys.GetOnlineHelpSite(site) && !site.IsEmpty())
        address = site;
    return address;
}

void CMainFramDlg::OpenAddress(const CString& address)
{
    const auto result = reinterpret_cast<intptr_t>(ShellExecute(m_hWnd, _T("open"), address, nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecute reports success by a value above 32; the handle it returns means nothing else.
    if (result > 32)
        return;
    // Read at once, because later calls can overwrite the thread's last error.
    const DWORD error = GetLastError();
    TCHAR reason[512] = {};
    if (FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, reason, 512, nullptr) == 0)
        wcscpy(reason, _T("-"));
    CString why(reason);
    // System messages end in a line break, which would leave an empty line in the box.
    why.TrimRight();
    CString title;
    CResMgr::Instance()->GetString(title, QVIDS_PRODUCT_NAME);
    AppBox(m_hWnd, address + _T("\n\n") + why, title, MB_OK | MB_ICONERROR);
    WriteLog(LOG_MOD_GENERAL, LOG_ERROR, _T("OpenAddress() failed: ") + address, __FILE__, __LINE__,
             static_cast<long>(result), static_cast<long>(error));
}

void CMainFramDlg::OnBrowser()
{
    OpenAddress(GetBrowserAddress());
}

void CMainFramDlg::OnOnlineSupport()
{
    OpenAddress(GetSupportAddress());
}

// ---- the data connection's state ----

LRESULT CMainFramDlg::OnDSStateChanged(WPARAM wParam, LPARAM)
{
    // Takes in the progress of a dial or hang-up. The two end states set m_bConnected and change
    // button and menu together; the two states in between disable Connect. Other states change
    // neither, and RefreshMenuState follows in each case.
    const DWORD state = static_cast<DWORD>(wParam);
    if (state == RASOP_Connected || state == RASOP_Disconnected) {
        m_bConnected = state == RASOP_Connected;
        // The button shows what a click would do, so an existing connection gives it the
        // disconnect look.
        m_toolbar.SetConnectState(!m_bConnected);
        if (m_pMenu != nullptr) {
            CString text;
            CResMgr::Instance()->GetString(text, m_bConnected ? QVIDS_MENU_UNLINK : QVIDS_MENU_LINK);
            // A resource text that already has a tab brings its own key hint, so the F2 hint is
            // added only to one without.
            if (text.Find(_T('\t')) < 0)
                text += _T("\tF2");
            m_pMenu->ModifyMenu(CButtonToolbar::ID_CONNECT, MF_BYCOMMAND | MF_STRING, CButtonToolbar::ID_CONNECT,
                                text);
        }
        if (m_wndMgr.HasCurModule())
            m_wndMgr.SendToCurModule(WM_MODULE_ACTIVATE, 0, 0);
    } else if (state == RASOP_Connecting || state == RASOP_Disconnecting) {
        SetConnectEnable(FALSE);
    }
    RefreshMenuState();
    return 0;
}

// ---- power ----

namespace {
// One deferred prompt at a time for the whole program.
BOOL g_bDeferredPromptShown = FALSE;
}  // namespace

BOOL CMainFramDlg::IsDeferredPromptShown()
{
    return g_bDeferredPromptShown;
}

LRESULT CMainFramDlg::OnDeferredPrompt(WPARAM wParam, LPARAM)
{
    // The box below serves messages, so another prompt can arrive while it is open. That one is
    // dropped, not queued. wParam is a resource id and not a heap block, so nothing has to be
    // freed.
    if (g_bDeferredPromptShown || wParam == 0)
        return 0;
    g_bDeferredPromptShown = TRUE;
    AppResBox(m_hWnd, reinterpret_cast<LPCTSTR>(wParam), QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
    if (m_wndMgr.HasCurModule())
        m_wndMgr.SendToCurModule(WM_MODULE_ACTIVATE, 0, 0);
    g_bDeferredPromptShown = FALSE;
    return 0;
}

int CMainFramDlg::GetPowerManageAllow() const
{
    return m_iniData.GetPowerManageAllow();
}

BOOL CMainFramDlg::TellDevicePower(DWORD dwMode)
{
    return CDeviceApi::PowerManagement(dwMode);
}

// Names the first reason against a sleep, or null when there is none. The order decides which text
// is seen: with a call and a contacts transfer both running, it is the call's. The results are
// resource ids, so the pointer can be posted and used later.
LPCTSTR CMainFramDlg::SuspendRefusal()
{
    if (GetPowerManageAllow() != 1)
        return QVIDS_POWER_SUSPEND_TEXT;
    if (!CHostStatus::Instance()->IsCallIdle())
        return QVIDS_POWER_SUSPEND_CALL;
    if (!CHostStatus::Instance()->IsSMSIdle())
        return QVIDS_POWER_SUSPEND_SMS;
    const DWORD state = GetDataState();
    // A connection already on its way down does not stand against the sleep; one being dialled or
    // in use does.
    if (state != RASOP_Disconnected && state != RASOP_Disconnecting)
        return QVIDS_POWER_SUSPEND_DS;
    const CWnd* addrProgress = m_addressbookDlg.GetTransferProgress();
    // The progress object can exist without a window, and only one with a window means that a
    // transfer is running.
    if (addrProgress != nullptr && addrProgress->GetSafeHwnd() != nullptr)
        return QVIDS_POWER_SUSPEND_TEXT;
    const CWnd* smsProgress = m_smsDlg.GetSimTransferProgress();
    if (smsProgress != nullptr && smsProgress->GetSafeHwnd() != nullptr)
        return QVIDS_POWER_SUSPEND_TEXT;
    return nullptr;
}

UINT CMainFramDlg::OnPowerBroadcast(UINT nPowerEvent, LPARAM nEventData)
{
    WriteLog(LOG_MOD_GENERAL, LOG_TRACE, CString(_T("Call OnPowerBroadcast()")), __FILE__, __LINE__,
             static_cast<long>(nPowerEvent), static_cast<long>(nEventData));
    switch (nPowerEvent) {
    case PBT_APMQUERYSUSPEND:
        if (LPCTSTR refusal = SuspendRefusal()) {
            // Answered at once; the reason shows once the broadcast is over.
            PostMessage(WM_DEFERRED_PROMPT, reinterpret_cast<WPARAM>(refusal), 0);
            return BROADCAST_QUERY_DENY;
        }
        // The device hears of the sleep only when it happens: another program may still veto it.
        return TRUE;
    case PBT_APMSUSPEND:
        // This event can no longer be refused, so the connection is hung up first and the device
        // is told to sleep after that. A failed device call is logged and does not hold up the
        // sleep.
        DialData(FALSE);
        if (!TellDevicePower(CDeviceApi::POWER_SLEEP))
            MAINLOG(LOG_WARN, L"SetPowerManagement() failed");
        MAINLOG(LOG_TRACE, L"SetAPI standby/Hibernate");
        return TRUE;
    case PBT_APMRESUMESUSPEND:
        if (!TellDevicePower(CDeviceApi::POWER_RESUME))
            MAINLOG(LOG_WARN, L"SetPowerManagement() failed");
        MAINLOG(LOG_TRACE, L"SetAPI Wakeup from standby/Hibernate");
        return TRUE;
    default:
        return TRUE;
    }
}

// Keeps the button and the menu item in step. OnConnect asks the button, so changing just the menu
// item would let the command through or block it wrongly.
void CMainFramDlg::SetConnectEnable(BOOL bEnable)
{
    m_toolbar.EnableConnect(bEnable);
    if (m_pMenu != nullptr)
        m_pMenu->EnableMenuItem(CButtonToolbar::ID_CONNECT, MF_BYCOMMAND | (bEnable ? MF_ENABLED : MF_GRAYED));
}

// Works out the menu again from the shared states, not from what has just changed, so it can be
// called after any event and as often as needed.
void CMainFramDlg::RefreshMenuState()
{
    if (m_pMenu == nullptr)
        return;
    CNetCardStatus& store = CNetCardStatus::Instance();
    const DWORD dataState = GetDataState();
    // State 0, also given while the data service is not started, makes Connect depend on network
    // service. From 2 upwards it is enabled, and a state of 1 leaves it as it stands.
    if (dataState == 0)
        SetConnectEnable(store.IsInService());
    else if (dataState >= 2)
        SetConnectEnable(TRUE);

    auto enable = [this](UINT id, bool on) {
        m_pMenu->EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    // One ready store is enough for the manager commands, but each has further conditions that
    // block it, such as a message being sent.
    enable(ID_FILE_ADDR_MANAGER,
           (store.IsSimPBReady() || store.IsNVPBReady()) && !store.IsNVStoreUnavailable());
    enable(ID_FILE_SMS_MANAGER, (store.IsSimSMSReady() || store.IsNVSMSReady()) && !store.IsSimStoreUnavailable() &&
                                    !store.IsSMSSending());
    const bool available = store.GetCardState() == CNetCardStatus::CARD_AVAILABLE;
    enable(ID_TOOLS_DIAGNOSTICS, available);
    enable(ID_TOOLS_STATISTICS, available);
    const DWORD sim = store.GetSimState();
    // The store that has to be ready depends on the SIM: the SIM's own for a usable one, the
    // device's for a bound one.
    enable(ID_SET_SMS, (sim == CNetCardStatus::SIM_USABLE && store.IsSimSMSReady()) ||
                           (sim == CNetCardStatus::SIM_DEVICE_BOUND && store.IsNVSMSReady()));

    const DWORD pin = store.GetPinState();
    const bool pinUsable = sim != CNetCardStatus::SIM_NONE && sim != CNetCardStatus::SIM_DEVICE_BOUND && pin != 0 &&
                           !store.IsSMSModuleBusy();
    // Starts as all zeros, so without a usable PIN the four commands are greyed. The id list below
    // must keep the order of this array.
    int states[4] = {0, 0, 0, 0};
    if (pinUsable)
        PinItemStates(pin, states);
    const UINT ids[4] = {ID_SET_MODIFY_PIN, ID_SET_ENABLE_PIN, ID_SET_DISABLE_PIN, ID_SET_VERIFY_PIN};
    for (int i = 0; i < 4; ++i) {
        if (states[i] >= 0)
            enable(ids[i], states[i] == 1);
    }
}

// Turns a PIN state into the four menu states: 1 enabled, 0 greyed, -1 left as it is. State 1
// gives 0, 1, 0, 0; state 2 gives 1, 0, 1, 0; state 4 gives 1, 0, 0, 1. From 7 upwards all four
// are -1, and RefreshMenuState touches none of them.
void CMainFramDlg::PinItemStates(DWORD dwPinState, int states[4])
{
    if (dwPinState >= 7) {
        for (int i = 0; i < 4; ++i)
            states[i] = -1;
        return;
    }
    const DWORD p = dwPinState;
    states[0] = p == 2 || p == 4;            // modify
    states[1] = p == 1;                      // enable
    states[2] = p == 2;                      // disable
    states[3] = p >= 3 && p <= 6;            // validate
}

// ---- the data service ----

DWORD CMainFramDlg::GetDataState() const
{
    // The service is not asked before its start or after its shutdown; both count as state 0.
    return m_bDataServiceStarted ? CDataService::Instance().GetRasOpState() : 0;
}

void CMainFramDlg::StartDataService()
{
    // Entered as a receiver before the start, so the first state notice is not lost.
    // StopDataService removes the window before the shutdown, so no notice comes back during it.
    CDataService::Instance().AddNotifyWnd(m_hWnd);
    CDataService::Instance().LazyInit();
    m_bDataServiceStarted = TRUE;
}

void CMainFramDlg::StopDataService()
{
    if (!m_bDataServiceStarted)
        return;
    CDataService::Instance().RemoveNotifyWnd(m_hWnd);
    CDataService::Instance().Shutdown();
    m_bDataServiceStarted = FALSE;
}

// ---- closing ----

int CMainFramDlg::FirstRefusingPage()
{
    // Asks the pages in module order and stops at the first that refuses; the call log is not
    // asked. Module numbers begin at 0, so callers must test for a negative result and not for
    // zero.
    if (m_wndMgr.FindModule(MODULE_CALL) && !m_callDlg.EnableClose())
        return MODULE_CALL;
    if (m_wndMgr.FindModule(MODULE_SMS) && !m_smsDlg.EnableClose())
        return MODULE_SMS;
    if (m_wndMgr.FindModule(MODULE_ADDRESSBOOK) && !m_addressbookDlg.EnableClose())
        return MODULE_ADDRESSBOOK;
    return -1;
}

BOOL CMainFramDlg::EnableClose()
{
    MAINLOG(LOG_TRACE, L"CMainFramDlg::EnableClose()");
    const int refusing = FirstRefusingPage();
    if (refusing >= 0) {
        // Brings the refusing page to the front, so the user sees what stands in the way.
        ShowPage(static_cast<UINT>(refusing));
        return FALSE;
    }
    return ConfirmQuit() > 0;
}

// Returns 1 to quit and 0 to stay. A dial or hang-up in progress always means stay. Otherwise the
// user gets the question that fits: about the connection, about the device, or the plain exit
// question.
int CMainFramDlg::ConfirmQuit()
{
    const DWORD state = GetDataState();
    if (state == RASOP_Connecting) {
        AppResBox(m_hWnd, QVIDS_DS_ISDIALING, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    if (state == RASOP_Disconnecting) {
        AppResBox(m_hWnd, QVIDS_DS_DISCONNECTING, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    const BOOL powerDown = CCfgInfo::Instance()->GetPowerDownOption() != 0;
    if (state == RASOP_Dormancy || state == RASOP_Connected) {
        // The second button, No, is the default, so a hasty Enter leaves the connection up.
        const int answer = AppResBox(m_hWnd, QVIDS_DS_IF_DISCONNECT, QVIDS_CAPTION_PROMPT,
                                     MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
        if (answer == IDCANCEL)
            return 0;
        if (answer == IDNO)
            return 1;   // the connection stays up after the program
        DialData(FALSE);
        // Yes to hanging up already settles the exit, so no second question follows unless the
        // device could be shut down too.
        if (!powerDown)
            return 1;
    }
    const DWORD card = CNetCardStatus::Instance().GetCardState();
    // The shutdown choice is offered only with a card present and its radio on; otherwise the
    // plain question below is asked.
    if (powerDown && card != CNetCardStatus::CARD_NONE && card != CNetCardStatus::CARD_RADIO_OFF) {
        BOOL shutDown = FALSE;
        const int result = RunQuitDialog(&shutDown);
        // Done here because the device library is still loaded. After Teardown the call would no
        // longer be possible. A failure is logged and the program quits all the same.
        if (result == 1 && shutDown && !PowerDownDevice())
            MAINLOG(LOG_ERROR, L"power down registration failed");
        return result;
    }
    return AppResBox(m_hWnd, QVIDS_PROMPT_EXIT, QVIDS_CAPTION_PROMPT, MB_YESNO | MB_ICONQUESTION) == IDYES ? 1 : 0;
}

// The output is written on both ways out: a cancelled dialog gives FALSE and the result 0.
int CMainFramDlg::RunQuitDialog(BOOL* pShutDown)
{
    CDlgQuitConfirmation dlg(this);
    const BOOL ok = dlg.DoModal() == IDOK;
    *pShutDown = ok && dlg.IsShutDown();
    return ok ? 1 : 0;
}

BOOL CMainFramDlg::PowerDownDevice()
{
    // The entry point is a function pointer that is null while the library does not provide it.
    if (ApiSRVSwitchMsMode == nullptr)
        return FALSE;
    uint32_t err = 0;
    return ApiSRVSwitchMsMode(0, 250, &err) ? TRUE : FALSE;
}

void CMainFramDlg::OnClose()
{
    MAINLOG(LOG_TRACE, L"CMainFramDlg::OnClose()");
    // A second close can still arrive after the teardown, and it must not ask the questions again.
    if (m_bTornDown)
        return;
    const BOOL ok = EnableClose();
    // Repaints what the closed boxes had covered before anything else takes time.
    UpdateWindow();
    if (!ok) {
        MAINLOG(LOG_TRACE, L"OnClose(): EnableClose() return false");
        ActivateCurPage();
        return;
    }
    Teardown();
    EndProgram();
}

// Ends the message loop, so it comes after Teardown, while the window can still receive the
// close-down's messages.
void CMainFramDlg::EndProgram()
{
    AfxPostQuitMessage(0);
}

BOOL CMainFramDlg::OnQueryEndSession()
{
    // Asked at every end of the session: an answer given for an earlier one that was then
    // cancelled says nothing about this one.
    MAINLOG(LOG_TRACE, L"OnQueryEndSession() is called");
    // The questions below serve messages, so the system can ask again while one is open. That
    // second request is refused; after a teardown the answer is yes without questions.
    if (m_bEndSessionBusy || m_bTornDown)
        return m_bTornDown;
    m_bEndSessionBusy = TRUE;
    // Does not use EnableClose, so a refusing page is not brought to the front here. Teardown
    // waits for OnEndSession, because another program may still cancel the end of the session.
    BOOL answer = FirstRefusingPage() < 0 && ConfirmQuit() > 0;
    if (answer) {
        MAINLOG(LOG_TRACE, L"EnableClose() ok");
        ActivateCurPage();
    }
    m_bEndSessionBusy = FALSE;
    return answer;
}

void CMainFramDlg::OnEndSession(BOOL bEnding)
{
    // FALSE means that the end was cancelled, and the program goes on with everything still
    // running.
    if (bEnding)
        Teardown();
}

// Takes the program apart in the reverse sense of the start: timers, services, receivers, and then
// the library they use. It is reached from closing, the end of the session, a failed start,
// OnDestroy and the destructor, so each step checks whether it has something to undo.
void CMainFramDlg::Teardown()
{
    if (m_bTornDown)
        return;
    // Set before the work begins, because steps below can lead back here, for instance when they
    // serve messages.
    m_bTornDown = TRUE;
    MAINLOG(LOG_TRACE, L"CMainFramDlg::Teardown()");

    // Nothing may reach into the library once it goes: the log timer stops first.
    if (m_hWnd != nullptr) {
        KillTimer(ID_TIMER_LOG);
        KillTimer(ID_TIMER_REPAINT);
    }
    m_uLogTimer = 0;
    CSplashThread::Stop();

    if (m_bCardStatusStarted) {
        // The card service is stopped before the callbacks and the window are taken off its lists,
        // so it has ended by the time its receivers go.
        CCardStatus::Instance().LazyUninit();
        m_bCardStatusStarted = FALSE;
    }
    if (m_bObserversRegistered) {
        m_callDlg.UnRegisterCallBack();
        m_smsDlg.UnRegisterCallBack();
        m_bObserversRegistered = FALSE;
    }
    if (m_startupDlg.GetSafeHwnd() != nullptr)
        m_startupDlg.UnregisterNotify();
    if (m_hWnd != nullptr)
        CCardStatus::Instance().RemoveNotifyWnd(m_hWnd);

    StopDataService();
    if (m_bPowerRegistered) {
        PowerUnregisterWindow(m_hWnd);
        m_bPowerRegistered = FALSE;
    }

    // Must come before FreeDll, since this pointer leads into the library. It is null if the
    // library was never loaded.
    if (ApiSRVClearLogEventMask != nullptr) {
        uint32_t err = 0;
        if (ApiSRVClearLogEventMask(&err))
            WriteLog(LOG_MOD_GENERAL, LOG_TRACE, CString(_T("Clear Log Event Successful")), __FILE__, __LINE__,
                     static_cast<long>(err));
        else
            WriteLog(LOG_MOD_GENERAL, LOG_ERROR, CString(_T("Clear Log Event fail")), __FILE__, __LINE__,
                     static_cast<long>(err));
    }
    if (!m_apiLoader.FreeDll()) {
        CString text;
        CResMgr::Instance()->GetString(text, QVIDS_MAINFRAM_APIUNLOAD_FAIL);
        MAINLOG(LOG_ERROR, text);
    }

    CString helpCaption;
    CResMgr::Instance()->GetString(helpCaption, QVIDS_HELP_WINDOW_CAPTION);
    // The help window is found by its caption alone, so without a text no search is made.
    if (!helpCaption.IsEmpty()) {
        if (HWND help = ::FindWindow(nullptr, helpCaption))
            ::SendMessage(help, WM_CLOSE, 0, 0);
    }
    g_DBAPI.CloseDB();
    // Cleared only if the store still names this window, so the entry of another one would be
    // kept.
    if (CNetCardStatus::Instance().GetMainWnd() == m_hWnd)
        CNetCardStatus::Instance().SetMainWnd(nullptr);
}
