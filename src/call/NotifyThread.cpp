/*
 * Runs the pop-up window on a user-interface thread of its own, driven by thread messages. Start
 * creates the thread and blocks until InitInstance has set the window up and signalled m_hReady;
 * after that PreTranslateMessage hands the posted requests to the handlers, which use the window
 * on the thread that made it. Stop closes the window, posts the quit message and waits for the
 * thread handle. Both waits go through WaitServing, so the caller still answers messages sent to
 * it while it is blocked.
 */
#include "call/NotifyThread.h"

#include "ResMgr/ResMgr.h"
#include "framework/Messages.h"
#include "util/WriteLog.h"

namespace {

void LogNotify(WORD level, const CString& text, const char* file, int line, long n = 0)
{
    WriteLog(LOG_MOD_CALL, level, &text, file, line, n);
}

// Waits for the handle; messages sent to this thread are served meanwhile, and
// once the wait runs long the user-interface queue too, in case the notifier
// thread waits for it.
BOOL WaitServing(HANDLE thread, DWORD limitMs)
{
    // The elapsed time is an unsigned difference, so it stays right when the tick counter wraps.
    const DWORD start = GetTickCount();
    for (;;) {
        // With a limit of 0 this is a single poll: the time check below then returns FALSE at
        // once. Otherwise a pass blocks for at most 10 ms, so sent messages are not kept waiting.
        if (WaitForSingleObject(thread, limitMs == 0 ? 0 : 10) == WAIT_OBJECT_0)
            return TRUE;
        const DWORD waited = GetTickCount() - start;
        if (waited >= limitMs)
            return FALSE;
        DispatchSentMessages();
        if (waited >= 200 && AfxUiIsInitialised())
            AfxPumpWaitingMessages();
    }
}

}  // namespace

CNotifyThread::CNotifyThread()
{
    // The object is a member of its page and outlives the thread.
    m_bAutoDelete = FALSE;
}

CNotifyThread::~CNotifyThread()
{
    if (!Stop() && m_hThread != nullptr)
        // The thread may still touch this object: wait for it rather than free it under it.
        WaitForSingleObject(m_hThread, INFINITE);
    // Closed after the thread has ended, because InitInstance still signals this event.
    if (m_hReady != nullptr)
        CloseHandle(m_hReady);
}

BOOL CNotifyThread::IsRunning() const
{
    // A thread handle becomes signalled when the thread ends, so a zero-length wait that times out
    // means it is still running.
    return m_hThread != nullptr && WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT;
}

BOOL CNotifyThread::Start(HWND owner, int mode)
{
    if (IsRunning())
        return FALSE;
    // Owner and mode are stored before the thread exists, because SetUpNotifier reads them on the
    // new thread.
    m_hOwner = owner;
    m_nMode = mode;
    m_bAutoDelete = FALSE;
    // The event is manual-reset and stays signalled after a run; without the reset a second Start
    // would not wait for its new pop-up.
    if (m_hReady == nullptr)
        m_hReady = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    else
        ResetEvent(m_hReady);
    m_bReadyOk = FALSE;
    if (!CreateThread()) {
        LogNotify(LOG_ERROR, _T("CNotifyThread::Start: the thread could not be created"), __FILE__, __LINE__);
        return FALSE;
    }
    // Thread messages posted from now on find the pop-up made.
    if (!WaitServing(m_hReady, kStartWaitMs)) {
        LogNotify(LOG_ERROR, _T("CNotifyThread::Start: the pop-up was not ready in time (ms)"), __FILE__, __LINE__,
                  static_cast<long>(kStartWaitMs));
        return FALSE;
    }
    // InitInstance writes this flag before it signals the event, so after the wait it holds the
    // final result: FALSE when the pop-up could not be created.
    return m_bReadyOk;
}

void CNotifyThread::SetNotifyWnd(HWND hwnd)
{
    m_wndNotifier.m_hNotifyWnd = hwnd;
}

BOOL CNotifyThread::Stop()
{
    // Never started or already ended: both count as stopped.
    if (m_hThread == nullptr || WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0)
        return TRUE;
    const DWORD start = GetTickCount();
    HWND popup = m_wndNotifier.GetSafeHwnd();
    if (popup != nullptr && IsWindow(popup)) {
        DWORD_PTR result = 0;
        // Sent with a time limit, so a pop-up that does not answer cannot hold the caller beyond
        // the stop bound.
        SendMessageTimeout(popup, WM_CLOSE, 0, 0, SMTO_NORMAL, m_dwStopWaitMs, &result);
    }
    // The loop ends also when the pop-up never existed or is already gone.
    PostThreadMessage(WM_QUIT, 0, 0);
    const DWORD spent = GetTickCount() - start;
    // The time spent on the close is taken off the bound: of 5000 ms with 1200 spent, 3800 remain.
    // Once the bound is used up, 0 makes WaitServing check just once.
    const DWORD left = spent < m_dwStopWaitMs ? m_dwStopWaitMs - spent : 0;
    if (!WaitServing(m_hThread, left)) {
        LogNotify(LOG_ERROR, _T("CNotifyThread::Stop: the notifier thread did not end in time (ms)"), __FILE__,
                  __LINE__, static_cast<long>(m_dwStopWaitMs));
        return FALSE;
    }
    return TRUE;
}

BOOL CNotifyThread::InitInstance()
{
    m_bAutoDelete = FALSE;
    const BOOL ok = SetUpNotifier();
    m_pMainWnd = ok ? &m_wndNotifier : nullptr;
    m_bReadyOk = ok;
    // Signalled on failure as well, so that Start returns at once with the failure and does not
    // sit out its time limit.
    SetEvent(m_hReady);
    return ok;
}

// Dresses the pop-up for the mode given to Start: skin, font, text area, the two buttons and
// whether it stays shown. Failing to create the window is the one error that makes this return
// FALSE.
BOOL CNotifyThread::SetUpNotifier()
{
    CNotifierWnd& wnd = m_wndNotifier;
    if (!wnd.Create(m_hOwner)) {
        LogNotify(LOG_ERROR, _T("CNotifyThread: the pop-up window could not be created"), __FILE__, __LINE__);
        return FALSE;
    }
    const bool call = m_nMode == kModeCall;
    // A missing skin is logged; the pop-up then shows plain.
    if (!wnd.SetSkin(call ? QVIDB_CALL_BITMAP_NOTIFY_SKIN : QVIDB_NOTIFY_BG, -1, -1, -1))
        LogNotify(LOG_WARN, _T("CNotifyThread: no skin for the pop-up"), __FILE__, __LINE__, m_nMode);
    wnd.SetTextFont(_T("Microsoft Sans Serif"), 90, call ? 0 : 1, call ? 0 : 1);
    wnd.SetTextColor(RGB(0, 0, 0), RGB(0, 0, 0));
    if (call) {
        // This area is 140 pixels wide (172 - 32), the one for messages 172 (188 - 16). OnShow
        // reads the width back from the window and cuts its lines to it.
        const CRect text(32, 66, 172, 106);
        wnd.SetTextRect(&text);
        wnd.CreateAcceptBtn(CResMgr::Text(QVIDS_CALL_BUTTON_TEXT_ANSWER), CRect(12, 105, 12, 105),
                            QVIDB_CALL_BITMAP_ANSWER, QVIDS_BUTTON_ANSWER);
        wnd.CreateDismissBtn(CResMgr::Text(QVIDS_CALL_BUTTON_TEXT_REFUSE), CRect(116, 105, 116, 105),
                             QVIDB_CALL_BITMAP_REFUSE, QVIDS_BUTTON_REJECT);
        wnd.SetStayShown(TRUE);
    } else {
        const CRect text(16, 51, 188, 106);
        wnd.SetTextRect(&text);
        wnd.CreateDismissBtn(CResMgr::Text(QVIDS_IS_KNOW), CRect(116, 105, 116, 105), QVIDB_BTN_NOTIFY_CLOSE,
                             QVIDS_BUTTON_CLOSE);
        wnd.CreateAcceptBtn(CResMgr::Text(QVIDS_REVIEW), CRect(12, 105, 12, 105), QVIDB_BTN_NOTIFY_VIEW,
                            QVIDS_BUTTON_VIEW);
        wnd.SetStayShown(FALSE);
    }
    return TRUE;
}

int CNotifyThread::ExitInstance()
{
    // Show records still queued belong to this thread: freed, not lost.
    MSG pending;
    // A null window filter also returns messages addressed to windows of this thread, so the hwnd
    // test limits the delete to records posted to the thread itself.
    while (PeekMessage(&pending, nullptr, WM_CALL_NOTIFY_SHOW, WM_CALL_NOTIFY_SHOW, PM_REMOVE))
        if (pending.hwnd == nullptr)
            delete reinterpret_cast<SNotifyShowInfo*>(pending.wParam);
    // Windows lets a window be destroyed by its creating thread alone, so a pop-up that still
    // exists has to go here.
    if (m_wndNotifier.GetSafeHwnd() != nullptr && IsWindow(m_wndNotifier.GetSafeHwnd()))
        m_wndNotifier.DestroyWindow();
    m_pMainWnd = nullptr;
    return CWinThread::ExitInstance();
}

BOOL CNotifyThread::PreTranslateMessage(MSG* pMsg)
{
    // Thread messages have no window to be dispatched to. They are handled here, and TRUE keeps
    // them from going any further.
    if (pMsg->hwnd == nullptr) {
        switch (pMsg->message) {
        case WM_CALL_NOTIFY_SHOW:
            OnShow(reinterpret_cast<SNotifyShowInfo*>(pMsg->wParam));
            return TRUE;
        case WM_CALL_NOTIFY_HIDE:
            OnHide(static_cast<BOOL>(pMsg->wParam));
            return TRUE;
        case WM_CALL_NOTIFY_ALWAY:
            OnStayShown(static_cast<BOOL>(pMsg->wParam));
            return TRUE;
        case WM_CALL_NOTIFY_SETCANCELBTN:
            // Both pointers are used when this thread takes the message, after the sender's post
            // has returned, so what they point to must stay valid until then.
            OnSetCancelButton(reinterpret_cast<LPCTSTR>(pMsg->wParam), reinterpret_cast<LPCTSTR>(pMsg->lParam));
            return TRUE;
        default:
            return FALSE;
        }
    }
    // Keys and clicks of the pop-up pass its own PreTranslateMessage first.
    if (m_wndNotifier.GetSafeHwnd() != nullptr)
        return CWnd::WalkPreTranslateTree(m_wndNotifier.GetSafeHwnd(), pMsg);
    return FALSE;
}

BOOL CNotifyThread::FitWithEllipsis(CDC* pDC, const CString& text, int width, CString& out)
{
    if (pDC == nullptr || width <= 0)
        return FALSE;
    if (pDC->GetTextExtent(text).cx < width) {
        out = text;
        return TRUE;
    }
    const CString dots(_T("..."));
    // Drops one character at a time from the end until the rest plus the dots fits: "Jonathan"
    // tries "Jonatha...", then "Jonath...", down to "J...". The comparison is strict, so text
    // exactly as wide as the limit is cut too.
    for (int keep = text.GetLength() - 1; keep > 0; --keep) {
        const CString candidate = text.Left(keep) + dots;
        if (pDC->GetTextExtent(candidate).cx < width) {
            out = candidate;
            return TRUE;
        }
    }
    return FALSE;
}

void CNotifyThread::OnShow(SNotifyShowInfo* info)
{
    if (info == nullptr)
        return;
    CNotifierWnd& wnd = m_wndNotifier;
    CString line1;
    CString line2;
    {
        CClientDC dc(&wnd);
        CFont* font = wnd.GetTextFont();
        // The widths have to be measured in the pop-up's font; in the DC's default font the cut
        // would come at the wrong character.
        CFont* old = font->GetSafeHandle() != nullptr ? dc.SelectObject(font) : nullptr;
        const int width = wnd.GetTextRect().Width();
        // A line that cannot be cut to fit stays empty and is left out of the text; the pop-up is
        // shown all the same.
        if (!info->strLine1.IsEmpty() && !FitWithEllipsis(&dc, info->strLine1, width, line1))
            LogNotify(LOG_WARN, _T("CNotifyThread: the first line does not fit"), __FILE__, __LINE__);
        if (!info->strLine2.IsEmpty() && !FitWithEllipsis(&dc, info->strLine2, width, line2))
            LogNotify(LOG_WARN, _T("CNotifyThread: the second line does not fit"), __FILE__, __LINE__);
        if (old != nullptr)
            dc.SelectObject(old);
    }
    if (wnd.GetAcceptBtn().GetSafeHwnd() != nullptr)
        wnd.GetAcceptBtn().ShowWindow(SW_SHOW);
    if (wnd.GetDismissBtn().GetSafeHwnd() != nullptr)
        wnd.GetDismissBtn().ShowWindow(SW_SHOW);
    // Each line was cut to one line's width: a break keeps the second from running into the first.
    const CString text = info->strTitle + _T("\r\n") + line1 + (!line1.IsEmpty() && !line2.IsEmpty() ? _T("\r\n") : _T("")) + line2;
    wnd.Show(text, info->dwAppear, info->dwStay, info->dwDisappear, info->dwFlag);
    delete info;
}

void CNotifyThread::OnHide(BOOL animate)
{
    if (m_wndNotifier.IsShown())
        m_wndNotifier.Hide(animate);
}

void CNotifyThread::OnStayShown(BOOL stay)
{
    m_wndNotifier.SetStayShown(stay);
}

void CNotifyThread::OnSetCancelButton(LPCTSTR bitmapId, LPCTSTR textId)
{
    CBmpButton& button = m_wndNotifier.GetDismissBtn();
    if (button.GetSafeHwnd() != nullptr && bitmapId != nullptr)
        button.SetSkin(bitmapId, nullptr, textId);
}
