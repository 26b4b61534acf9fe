/*
 * Shows the splash picture from a second thread and holds the starting thread back until the
 * picture is gone. Start launches the thread, whose InitInstance builds the window; two timers
 * there watch the display time and m_hStartupDone, and Close signals m_hClosed. Stop sets the
 * first event and waits for the second. Only Forget clears g_pSplashThread, so another Start
 * returns FALSE until it has run.
 */
#include "mainfram/SplashThread.h"

#include "util/WriteLog.h"

CSplashThread* g_pSplashThread = nullptr;

namespace {

#define SPLASHLOG(level, text) WriteLog(LOG_MOD_GENERAL, level, CString(text), __FILE__, __LINE__)

enum : UINT_PTR { kTimerDisplay = 1, kTimerPoll = 2 };
constexpr UINT kPollMs = 500;

// Waits for the handle at most `bound` ms while the user-interface thread goes on serving its
// events: the splash's window lives on this thread on behalf of the splash thread.
BOOL WaitServing(HANDLE handle, DWORD bound)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (WaitForSingleObject(handle, 0) == WAIT_OBJECT_0)
            return TRUE;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to
        // 0x00000100 it gives 0x200, 512 ms.
        if (GetTickCount() - start >= bound)
            return FALSE;
        AfxPumpWaitingMessages();
        // Rests for up to 5 ms between two rounds of pumping, so the loop does not spin, yet wakes
        // early when the handle is signalled.
        WaitForSingleObject(handle, 5);
    }
}

}  // namespace

CSplashThread::CSplashThread()
{
    // The framework must not delete the object when the thread ends: g_pSplashThread still points
    // to it, and Forget deletes it.
    m_bAutoDelete = FALSE;
}

CSplashThread::~CSplashThread()
{
    if (m_hStartupDone != nullptr)
        CloseHandle(m_hStartupDone);
    if (m_hClosed != nullptr)
        CloseHandle(m_hClosed);
}

BOOL CSplashThread::Start(LPCTSTR lpBmpPath, HWND hMainWnd, UINT uDisplayTime)
{
    if (g_pSplashThread != nullptr)
        return FALSE;
    CSplashThread* thread = new CSplashThread;
    thread->m_hMainWnd = hMainWnd;
    thread->m_strBmpPath = lpBmpPath ? lpBmpPath : _T("");
    thread->m_uDisplayTime = uDisplayTime;
    // Both events are manual-reset and start unsignalled, so a signal given before the other side
    // looks is not lost.
    thread->m_hStartupDone = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    thread->m_hClosed = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    thread->m_hSplashWnd = nullptr;
    if (!thread->CreateThread(CREATE_SUSPENDED)) {
        SPLASHLOG(LOG_ERROR, L"CSplashThread::Start(): the thread could not be created");
        delete thread;
        return FALSE;
    }
    // The thread is still suspended here, so the global is set before InitInstance can run.
    g_pSplashThread = thread;
    thread->ResumeThread();
    return TRUE;
}

void CSplashThread::Stop()
{
    CSplashThread* thread = g_pSplashThread;
    if (thread == nullptr || thread->m_hClosed == nullptr)
        return;
    // The signal must precede the wait: the picture closes itself only after its poll timer has
    // seen this event.
    SetEvent(thread->m_hStartupDone);
    // The bound covers the display time, one poll interval and the margin; with 3000 ms it is 3000
    // + 500 + 5000 = 8500 ms.
    const DWORD bound = thread->m_uDisplayTime + kPollMs + kCloseWaitMarginMs;
    if (!WaitServing(thread->m_hClosed, bound))
        SPLASHLOG(LOG_WARN, L"CSplashThread::Stop(): the splash did not close in time");
    // Ends the thread's message loop, which leads to ExitInstance. The object itself stays until
    // Forget.
    thread->PostThreadMessage(WM_QUIT, 0, 0);
}

void CSplashThread::Forget()
{
    CSplashThread* thread = g_pSplashThread;
    if (thread == nullptr)
        return;
    thread->PostThreadMessage(WM_QUIT, 0, 0);
    // The object may go only after its thread has ended. On a timeout the global stays set as
    // well, so a later Start returns FALSE.
    if (thread->m_hThread != nullptr && !WaitServing(thread->m_hThread, kThreadEndWaitMs)) {
        // Still running: leave the object to it rather than pull it away.
        SPLASHLOG(LOG_WARN, L"CSplashThread::Forget(): the splash thread did not end");
        return;
    }
    g_pSplashThread = nullptr;
    delete thread;
}

BOOL CSplashThread::InitInstance()
{
    ResetEvent(m_hClosed);
    delete m_pSplash;
    m_pSplash = new CSplashScreen(this);
    if (!m_pSplash->Create()) {
        // No picture: nothing would ever close it, so start-up need not wait at all.
        SPLASHLOG(LOG_WARN, L"CSplashThread: no splash picture, start-up goes on");
        m_hSplashWnd = nullptr;
        SetEvent(m_hClosed);
        return TRUE;
    }
    m_hSplashWnd = m_pSplash->GetSafeHwnd();
    return TRUE;
}

int CSplashThread::ExitInstance()
{
    if (m_pSplash != nullptr) {
        if (m_pSplash->GetSafeHwnd() != nullptr)
            m_pSplash->SendMessage(WM_CLOSE);
        delete m_pSplash;
        m_pSplash = nullptr;
    }
    m_hSplashWnd = nullptr;
    // Releases a Stop that is still waiting when the thread ends before the picture closed by its
    // own rules.
    SetEvent(m_hClosed);
    return CWinThread::ExitInstance();
}

BOOL CSplashThread::PreTranslateMessage(MSG* pMsg)
{
    if (m_pSplash != nullptr && m_pSplash->PreTranslateMessage(pMsg))
        return TRUE;
    return CWinThread::PreTranslateMessage(pMsg);
}

BEGIN_MESSAGE_MAP(CSplashScreen, CWnd)
    ON_WM_TIMER()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CSplashScreen::CSplashScreen(CSplashThread* pInfo) : m_pInfo(pInfo) {}

CSplashScreen::~CSplashScreen()
{
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL CSplashScreen::Create()
{
    HANDLE image = ::LoadImage(nullptr, m_pInfo->m_strBmpPath, IMAGE_BITMAP, 0, 0,
                               LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (image == nullptr)
        return FALSE;
    // The bitmap object owns the handle from here on and frees it, also when the window cannot be
    // made.
    m_bitmap.Attach(static_cast<HBITMAP>(image));
    BITMAP bm{};
    m_bitmap.GetBitmap(&bm);
    LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_WAIT), nullptr, nullptr);
    if (!CreateEx(0, cls, _T(""), WS_POPUP | WS_VISIBLE, 0, 0, bm.bmWidth, bm.bmHeight, nullptr, nullptr))
        return FALSE;
    m_pInfo->m_hSplashWnd = m_hWnd;
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    CenterWindow();
    ShowWindow(SW_SHOW);
    UpdateWindow();
    // With 3000 ms and start-up done at 1200 ms, the poll at about 1500 ms sets m_bReady and this
    // timer closes the picture at about 3000 ms.
    SetTimer(kTimerDisplay, m_pInfo->m_uDisplayTime);
    SetTimer(kTimerPoll, kPollMs);
    return TRUE;
}

void CSplashScreen::Close()
{
    // A timer and a key press can both lead here; only the first call acts.
    if (m_bClosed)
        return;
    m_bClosed = TRUE;
    if (GetSafeHwnd() != nullptr)
        SendMessage(WM_CLOSE);
    if (m_pInfo->m_hMainWnd != nullptr)
        ::SetForegroundWindow(m_pInfo->m_hMainWnd);
    // Comes last, so that Stop returns only after the window was told to close and the main window
    // was brought forward.
    SetEvent(m_pInfo->m_hClosed);
}

void CSplashScreen::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kTimerDisplay) {
        KillTimer(kTimerDisplay);
        m_bTimeUp = TRUE;
        if (m_bReady)
            Close();
    } else if (nIDEvent == kTimerPoll) {
        // A zero timeout only looks at the event, so the splash thread never blocks here.
        if (WaitForSingleObject(m_pInfo->m_hStartupDone, 0) == WAIT_OBJECT_0) {
            KillTimer(kTimerPoll);
            m_bReady = TRUE;
            if (m_bTimeUp)
                Close();
        }
    }
}

void CSplashScreen::OnPaint()
{
    CPaintDC dc(this);
    BITMAP bm{};
    m_bitmap.GetBitmap(&bm);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(&m_bitmap);
    dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
}

BOOL CSplashScreen::PreTranslateMessage(MSG* pMsg)
{
    switch (pMsg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        // Once start-up is done, a key or click cuts the display time short and is swallowed.
        // Before that it passes on and the picture stays.
        if (m_bReady) {
            Close();
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}
