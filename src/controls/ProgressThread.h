// A worker thread that runs a progress job step by step, reports each step's
// percentage to a progress window and can be stopped between steps.
//
// The object outlives its thread; its owner keeps and deletes it. The thread
// takes over the job and deletes it when it ends.
#pragma once

#include "framework/BaseThread.h"

#include <win/win.h>

class CWnd;
class CAbsProgressStrategy;

class CProgressThread : public CBaseThread {
public:
    CProgressThread();
    // Stops a thread still running.
    ~CProgressThread() override;
    CProgressThread(const CProgressThread&) = delete;
    CProgressThread& operator=(const CProgressThread&) = delete;

    // Takes the job in every case: when the thread cannot start (or one is
    // still running) the job is deleted at once, the failure logged, and FALSE
    // returned; nothing is left running, so the caller can go on (and close).
    // The windows may be NULL; only their handles are used on the worker.
    BOOL Start(CWnd* pOwner, CWnd* pProgressWnd, CAbsProgressStrategy* pJob);
    // Asks the thread to stop after the current step and waits until it has
    // ended. While it waits, messages other threads send to this thread are
    // served, so a job that hands its results over by a sent message never
    // blocks against this wait. Returns at once when no thread exists.
    void Stop();
    // WM_PROGRESS_POS with the percentage to the progress window, when there is one.
    void PostProgress(int nPercent);
    // A thread was started and has not ended yet.
    BOOL IsRunning() const;
    // For a job's owner on the user-interface thread: shows the error box a
    // job asked for with WM_PROGRESS_ERROR (wParam caption id, lParam text id).
    static LRESULT ShowJobError(HWND hOwner, WPARAM wParam, LPARAM lParam);

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Stop logs once per this period while the thread has not ended.
    static constexpr DWORD kStopLogPeriodMs = 10000;

protected:
    CWnd* m_pOwner = nullptr;
    CWnd* m_pProgressWnd = nullptr;
    CAbsProgressStrategy* m_pJob = nullptr;

private:
    void CloseThreadHandle();
    HWND m_hProgressWnd = nullptr;
};
