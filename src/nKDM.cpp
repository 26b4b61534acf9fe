/*
 * Takes the program from its first start-up check to its last clean-up. InitInstance tests one
 * condition after another, records in m_startResult where it stopped and, once all have passed,
 * runs the main window to its end before it returns. The result is FALSE either way, because no
 * message loop is left to run by then. While the window is up, PreTranslateMessage looks at
 * messages ahead of their windows, and OnHelp is reached through a global hook set in the
 * constructor. ExitInstance closes the database and gives up the semaphore that marks a running
 * instance.
 */
#include "nKDM.h"

#include "ResMgr/ResMgr.h"
#include "common/CfgInfo.h"
#include "database/DBAPI.h"
#include "database/UpgradeMgr.h"
#include "framework/Messages.h"
#include "mainfram/AppBox.h"
#include "mainfram/AppName.h"
#include "mainfram/KVUsefulNumDlg.h"
#include "mainfram/MainFramDlg.h"
#include "util/WriteLog.h"

#include <cstdio>

// A macro, so that __FILE__ and __LINE__ name the place that logs. It passes no number; places
// with a code to record call WriteLog themselves.
#define APPLOG(level, text) WriteLog(LOG_MOD_GENERAL, level, CString(text), __FILE__, __LINE__)

namespace {

// The record carries this function's file and line, whatever part of the window layer reported, so
// the text alone must tell what happened.
void LogUiLine(const CString& line)
{
    APPLOG(LOG_WARN, line);
}

// A start that ends before any window can say why leaves a log record and a line on standard
// error, so that the user running it from a terminal learns which file is at fault.
void ReportStartFailure(const CString& why)
{
    WriteLog(LOG_MOD_GENERAL, LOG_ERROR, why, __FILE__, __LINE__);
    // The joined string is a temporary that lives until the end of this statement, long enough for
    // fputs to read it.
    std::fputs(("nKDM: " + why.Utf8() + "\n").c_str(), stderr);
    std::fflush(stderr);
}

// The one user text that is not a resource text: without the configuration file there may
// be no resources either.
constexpr LPCTSTR kNoSysConfigText = _T("Can't Load SysConfig.dat file");

}  // namespace

// Has no owner window and uses the product name as caption, so it also serves before a main window
// exists; ResErrorBox takes an owner and the general error caption.
int AppFormatErrorBox(LPCTSTR textId, const CResArgs& args)
{
    return AppResBoxV(nullptr, QVIDS_PRODUCT_NAME, MB_OK | MB_ICONERROR, textId, args);
}

int ResErrorBox(HWND owner, LPCTSTR textId, const CResArgs& args)
{
    return AppResBoxV(owner, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR, textId, args);
}

CKesTroRZ300App::CKesTroRZ300App() : CWinApp(_T("nKDM"))
{
    // The lambda captures nothing and looks the application up at each call, so the hook keeps no
    // pointer to this object and does nothing when the application is of another class.
    g_pfnAppHelp = [] {
        if (auto* app = dynamic_cast<CKesTroRZ300App*>(AfxGetApp()))
            app->OnHelp();
    };
}

CKesTroRZ300App::~CKesTroRZ300App()
{
    // ExitInstance sets the handle to null after closing it, so this closes only what is still
    // open. The accelerator table is released here alone.
    if (m_hSemaphore != nullptr)
        CloseHandle(m_hSemaphore);
    if (m_hAccel != nullptr)
        DestroyAcceleratorTable(m_hAccel);
}

// TRUE means that a window was found, not that it came to the front. InitInstance ends the second
// start whatever the result.
BOOL CKesTroRZ300App::HandOverToRunningInstance(const CString& name)
{
    // The running program marks its main window with a property of the executable's name.
    HWND other = ::FindWindowByProp(name);
    if (other == nullptr)
        return FALSE;
    m_hHandedOver = other;
    if (::IsRemoteWindow(other)) {
        // The window's own process restores it and brings it and its last pop-up forward.
        ::RequestRestoreWindow(other);
        return TRUE;
    }
    if (!::IsWindowVisible(other))
        ::ShowWindow(other, SW_RESTORE);
    ::SetForegroundWindow(other);
    // Done after the main window was raised, so that an open dialog ends up in front of it.
    if (HWND popup = ::GetLastActivePopup(other))
        ::SetForegroundWindow(popup);
    return TRUE;
}

// The order matters: the log hook comes first, the instance check precedes the upgrade and opening
// of the database so that a second start does neither, and the resources are loaded before the
// first box that takes its text from them.
BOOL CKesTroRZ300App::InitInstance()
{
    ProbeDebugView(FALSE);
    // What the window layer refuses or cannot do (addresses, files) goes into the program's log.
    SetUiLogProc(&LogUiLine);
    APPLOG(LOG_TRACE, L"Start nKDM ...");
    RegisterMainFramResources();

    const CString name = AppExeName();
    m_hSemaphore = CreateSemaphore(nullptr, 1, 1, name);
    // For a name already in use CreateSemaphore still returns a valid handle and reports the fact
    // only through GetLastError, which must be read before another call changes it. The extra
    // handle is closed and set to null so that later clean-up leaves it alone.
    if (m_hSemaphore != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(m_hSemaphore);
        m_hSemaphore = nullptr;
        HandOverToRunningInstance(name);
        m_startResult = START_SECOND_INSTANCE;
        return FALSE;
    }

    Enable3dControls();

    if (CResMgr::Instance()->Init() != CResMgr::kInitOk) {
        ReportStartFailure(_T("cannot start: ") + CResMgr::Instance()->GetInitFailure());
        m_startResult = START_RESOURCES_FAILED;
        return FALSE;
    }

    // Icon 1000 is the program's icon file in its folder.
    if (HANDLE icon = ::LoadImage(nullptr, GetProgramFilePath(_T("nKDM.ico")), IMAGE_ICON, 0, 0, LR_LOADFROMFILE))
        RegisterIconResource(kMainIconId, static_cast<HICON>(icon));

    TCHAR path[MAX_PATH + 1] = {};
    if (GetModuleFileName(nullptr, path, MAX_PATH) == 0) {
        APPLOG(LOG_ERROR, L"GetModuleFileName run faild");
        m_startResult = START_NO_MODULE_PATH;
        return FALSE;
    }
    if (!PathFileExists(GetProgramFilePath(_T("SysConfig.dat")))) {
        ReportStartFailure(_T("cannot start: \"SysConfig.dat\" is missing"));
        AppBox(nullptr, kNoSysConfigText, m_pszAppName ? m_pszAppName : _T(""), MB_OK);
        m_startResult = START_NO_SYSCONFIG;
        return FALSE;
    }

    if (::GetDesktopWindow() != nullptr) {
        int width = 0, height = 0, bits = 0;
        GetScreenCaps(width, height, bits);
        // Size is a hard limit and colour depth is not: 1024 by 599 ends the start, while 800 by
        // 600 at 8 bits only shows a notice and goes on.
        if (width < kMinScreenWidth || height < kMinScreenHeight) {
            ResErrorBox(nullptr, QVIDS_SCREEN_RESOLUTION, {kMinScreenWidth, kMinScreenHeight});
            m_startResult = START_SCREEN_TOO_SMALL;
            return FALSE;
        }
        if (bits < kMinColourBits)
            AppResBox(nullptr, QVIDS_APP_BITSPIEXL_LESS, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
    }

    m_hAccel = LoadAccelerators(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDR_ACCELERATOR));

    int upgradeResult = 0;
    if (!UpgradeDatabase(upgradeResult)) {
        WriteLog(LOG_MOD_GENERAL, LOG_INFO, CString(_T("UpgradeDB() failed")), __FILE__, __LINE__, upgradeResult);
        // Results 1 to 3 end the start without a further box; 0 or 4, for example, shows the
        // database failure box and counts as START_UPGRADE_FAILED.
        if (upgradeResult >= 1 && upgradeResult <= 3) {
            m_startResult = START_UPGRADE_DECLINED;
            return FALSE;
        }
        AppResBox(nullptr, QVIDS_DBOPEN_FAILURE, QVIDS_PRODUCT_NAME, MB_OK | MB_ICONERROR);
        m_startResult = START_UPGRADE_FAILED;
        return FALSE;
    }

    // Stays 0 if the failed call stores no letter, which leads to the unknown-error box. The log
    // gets the character code, so 'R' appears there as 82.
    WORD letter = 0;
    if (!OpenDatabase(letter)) {
        switch (letter) {
        case 'C':
        case 'O':
            AppResBox(nullptr, QVIDS_DBCREATE_FAILURE, QVIDS_PRODUCT_NAME, MB_OK | MB_ICONERROR);
            break;
        case 'R':
            AppFormatErrorBox(QVIDS_ADDR_DATABASE_READONLY, {CString(_T("nKDM.mdb"))});
            break;
        default:
            AppResBox(nullptr, QVIDS_APP_DATABASE_UNKOWNERROR, QVIDS_PRODUCT_NAME, MB_OK | MB_ICONERROR);
            break;
        }
        WriteLog(LOG_MOD_GENERAL, LOG_ERROR, CString(_T("InitDB() failed")), __FILE__, __LINE__, letter);
        m_startResult = START_DATABASE_FAILED;
        return FALSE;
    }
    APPLOG(LOG_TRACE, L"InitDB() OK");
    RunMainWindow();
    m_startResult = START_RAN;
    return FALSE;
}

void CKesTroRZ300App::RunMainWindow()
{
    // The dialog lives on this stack frame, so m_pMainWnd must be cleared before returning;
    // PreTranslateMessage and OnHelp would otherwise use a dead object.
    CMainFramDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    if (dlg.GetSafeHwnd() != nullptr)
        dlg.DestroyWindow();
    // Every way out of the loop ends in the same teardown (it ran already on a normal close).
    dlg.Teardown();
    m_pMainWnd = nullptr;
}

void CKesTroRZ300App::GetScreenCaps(int& width, int& height, int& bitsPerPixel)
{
    HWND desktop = ::GetDesktopWindow();
    HDC dc = ::GetDC(desktop);
    width = ::GetDeviceCaps(dc, HORZRES);
    height = ::GetDeviceCaps(dc, VERTRES);
    bitsPerPixel = ::GetDeviceCaps(dc, BITSPIXEL);
    ::ReleaseDC(desktop, dc);
}

BOOL CKesTroRZ300App::UpgradeDatabase(int& result)
{
    // Cleared first, so a failure that stores no result is treated as a failed upgrade, not as a
    // declined one.
    result = 0;
    return CUpgradeMgr::Instance()->UpgradeDB(&result);
}

BOOL CKesTroRZ300App::OpenDatabase(WORD& errorLetter)
{
    return g_DBAPI.InitDB(&errorLetter);
}

int CKesTroRZ300App::ExitInstance()
{
    // The database is closed while the semaphore is still held, so a new start that finds the name
    // free does not meet this process still using the file.
    g_DBAPI.CloseDB();
    APPLOG(LOG_TRACE, L"ExitInstance(): resources and database released");
    if (m_hSemaphore != nullptr) {
        CloseHandle(m_hSemaphore);
        m_hSemaphore = nullptr;
    }
    APPLOG(LOG_TRACE, L"Exit nKDM ...");
    return CWinApp::ExitInstance();
}

BOOL CKesTroRZ300App::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        CWnd* main = m_pMainWnd;
        // The main window is the target even if another window has the focus. It is null outside
        // RunMainWindow, and the table may have failed to load, so both are tested.
        if (main != nullptr && main->GetSafeHwnd() != nullptr && m_hAccel != nullptr &&
            ::TranslateAccelerator(main->GetSafeHwnd(), m_hAccel, pMsg))
            return TRUE;
    }
    // The click is only reported: the message is posted, and the click itself still goes on to its
    // window.
    if (pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_RBUTTONDOWN) {
        if (m_pMainWnd != nullptr && m_pMainWnd->GetSafeHwnd() != nullptr)
            m_pMainWnd->PostMessage(WM_INDICATOR_SEEN, 0, 0);
    }
    return CWinApp::PreTranslateMessage(pMsg);
}

void CKesTroRZ300App::OnHelp()
{
    if (CCfgInfo::Instance()->GetKVSupport()) {
        // The useful-numbers picture takes the place of the help file here.
        CKVUsefulNumDlg dlg(m_pMainWnd);
        dlg.DoModal();
        return;
    }
    CString caption;
    CResMgr::Instance()->GetString(caption, QVIDS_HELP_WINDOW_CAPTION);
    // An empty caption could match some untitled window, so no search is made with one.
    HWND help = caption.IsEmpty() ? nullptr : ::FindWindow(nullptr, caption);
    if (help != nullptr) {
        // SC_RESTORE would shrink a maximised window, so that one is only brought forward.
        if (!::IsZoomed(help))
            ::PostMessage(help, WM_SYSCOMMAND, SC_RESTORE, 0);
        ::SetForegroundWindow(help);
        return;
    }
    OpenHelpFile();
}

void CKesTroRZ300App::OpenHelpFile()
{
    const CString file = GetProgramFilePath(_T("Help.chm"));
    // ShellExecute returns a small number in the guise of a handle, hence the cast to an integer.
    const auto result = reinterpret_cast<intptr_t>(ShellExecute(nullptr, _T("open"), file, _T(""), _T(""), SW_SHOW));
    if (result >= 32)
        return;
    // The general text is set first and replaced for three results only, so a result of 5 keeps
    // QVIDS_SHELLERROR4. The number itself appears just in the log.
    LPCTSTR text = QVIDS_SHELLERROR4;
    if (result == 0)
        text = QVIDS_SHELLERROR1;
    else if (result == SE_ERR_FNF)
        text = QVIDS_SHELLERROR2;
    else if (result == 11)
        text = QVIDS_SHELLERROR3;
    AppResBox(nullptr, text, QVIDS_PRODUCT_NAME, MB_OK | MB_ICONERROR);
    WriteLog(LOG_MOD_GENERAL, LOG_ERROR, CString(_T("OpenHelpFile() failed")), __FILE__, __LINE__,
             static_cast<long>(result));
}
