/*
 * Runs a progress job on a worker thread that can be started again after each run. Start stores
 * the job and the window handle, then creates the thread; InitInstance does the whole run there,
 * and ExitInstance deletes the job. Stop, also called by the destructor, posts a stop request that
 * the run looks for between steps, then waits for the thread to end and closes its handle.
 */
#include "controls/ProgressThread.h"

#include "ResMgr/ResMessageBox.h"
#include "controls/AbsProgressStrategy.h"
#include "framework/Messages.h"
#include "util/WriteLog.h"

#include <ui/shell.h>
#include <ui/wnd.h>

#define PTLOG(level, text, n) WriteLog(LOG_MOD_GENERAL, (level), CString(text), __FILE__, __LINE__, (long)(n))

// Without auto-delete the object survives its thread, so the owner can still call Stop or
// IsRunning.
CProgressThread::CProgressThread() { m_bAutoDelete = FALSE; }

CProgressThread::~CProgressThread() {
    Stop();
    // A job handed over but never run.
    delete m_pJob;
    m_pJob = nullptr;
}

BOOL CProgressThread::Start(CWnd* pOwner, CWnd* pProgressWnd, CAbsProgressStrategy* pJob) {
    if (!pJob) return FALSE;
    if (m_hThread) {
        // A zero timeout only polls. A thread that has ended leaves its handle behind, which is
        // closed to make room for the new one.
        if (WaitForSingleObject(m_hThread, 0) != WAIT_OBJECT_0) {
            PTLOG(LOG_ERROR, L"progress thread still running, job refused", m_nThreadID);
            delete pJob;
            return FALSE;
        }
        CloseThreadHandle();
    }
    // These are set before CreateThread because the new thread reads m_pJob and m_hProgressWnd at
    // once.
    m_pOwner = pOwner;
    m_pProgressWnd = pProgressWnd;
    m_hProgressWnd = pProgressWnd ? pProgressWnd->GetSafeHwnd() : nullptr;
    m_pJob = pJob;
    m_bAutoDelete = FALSE;
    if (!CreateThread(0, 0, nullptr)) {
        PTLOG(LOG_ERROR, L"progress thread could not be created", GetLastError());
        m_pOwner = nullptr;
        m_pProgressWnd = nullptr;
        m_hProgressWnd = nullptr;
        delete m_pJob;
        m_pJob = nullptr;
        return FALSE;
    }
    return TRUE;
}

void CProgressThread::Stop() {
    if (!m_hThread) return;
    // Fails harmlessly when the thread has ended already.
    PostThreadMessage(WM_PROGRESS_THREAD_STOP, 0, 0);
    DWORD waited = 0;
    constexpr DWORD kSliceMs = 10;
    for (;;) {
        // Without this, a job blocked in SendMessage to this thread would wait for us while we
        // wait for it.
        DispatchSentMessages();
        DWORD r = WaitForSingleObject(m_hThread, kSliceMs);
        if (r == WAIT_OBJECT_0) break;
        if (r == WAIT_FAILED) {
            PTLOG(LOG_ERROR, L"waiting for the progress thread failed", GetLastError());
            break;
        }
        // The step under way ends by itself (its device call and hand-over are
        // bounded); say so when it takes long.
        waited += kSliceMs;
        // With slices of 10 ms and a period of 10000, this logs after every 1000 timeouts.
        if (waited % kStopLogPeriodMs == 0) PTLOG(LOG_WARN, L"still waiting for the progress thread (ms)", waited);
    }
    CloseThreadHandle();
}

void CProgressThread::CloseThreadHandle() {
    if (m_hThread) CloseHandle(m_hThread);
    m_hThread = nullptr;
    m_nThreadID = 0;
}

BOOL CProgressThread::IsRunning() const {
    return m_hThread && WaitForSingleObject(m_hThread, 0) != WAIT_OBJECT_0 ? TRUE : FALSE;
}

LRESULT CProgressThread::ShowJobError(HWND hOwner, WPARAM wParam, LPARAM lParam) {
    LPCTSTR caption = reinterpret_cast<LPCTSTR>(wParam);
    LPCTSTR text = reinterpret_cast<LPCTSTR>(lParam);
    if (!text) return 0;
    ResMessageBox(hOwner, text, caption, MB_OK | MB_ICONERROR);
    return 1;
}

void CProgressThread::PostProgress(int nPercent) {
    // Posted, so the worker never waits for the window to handle it.
    if (m_hProgressWnd) ::PostMessage(m_hProgressWnd, WM_PROGRESS_POS, static_cast<WPARAM>(nPercent), 0);
}

BOOL CProgressThread::InitInstance() {
    PTLOG(LOG_TRACE, L"开始进度处理线程...", GetCurrentThreadId());
    CAbsProgressStrategy* job = m_pJob;
    if (!job) return FALSE;
    if (!job->First()) {
        // End runs even when First fails, as on the other ways out of a run.
        job->End();
        return FALSE;
    }
    while (!job->IsDone()) {
        // Thread messages only; a stop request ends the run before the next step.
        bool stop = false;
        MSG msg;
        // The handle value -1 limits the peek to messages posted to the thread itself. The queue
        // is drained, and messages other than the stop request are dropped.
        while (PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE))
            if (msg.message == WM_PROGRESS_THREAD_STOP) stop = true;
        if (stop) break;
        // A nonzero result ends the run before this step's percentage is posted.
        if (job->Execute() != 0) break;
        PostProgress(job->Progress());
        job->Next();
    }
    job->End();
    // Straight to ExitInstance.
    return FALSE;
}

int CProgressThread::ExitInstance() {
    CBaseThread::ExitInstance();
    m_pOwner = nullptr;
    m_pProgressWnd = nullptr;
    m_hProgressWnd = nullptr;
    // Deleted on the worker, after End; the null pointer then keeps the destructor from deleting
    // it twice.
    delete m_pJob;
    m_pJob = nullptr;
    PTLOG(LOG_TRACE, L"退出进度处理线程...", GetCurrentThreadId());
    return 0;
}
