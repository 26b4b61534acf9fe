// Threads: CreateThread-style start with the queue ready before the call
// returns, and a CWinThread-shaped base class.
#pragma once

#include "message.h"
#include "sync.h"
#include "types.h"

typedef DWORD (WINAPI* LPTHREAD_START_ROUTINE)(LPVOID);
#define CREATE_SUSPENDED 0x00000004
#define STILL_ACTIVE 259
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_IDLE (-15)

// The new thread's id (and queue) exist when this returns. The handle is
// signalled when the thread ends; close it with CloseHandle. Stack size 0 =
// default. CREATE_SUSPENDED holds the start until ResumeThread.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId);
DWORD ResumeThread(HANDLE hThread);           // previous suspend count, or (DWORD)-1
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);   // STILL_ACTIVE while running
BOOL SetThreadPriority(HANDLE hThread, int nPriority);        // accepted, no effect
int GetThreadPriority(HANDLE hThread);
DWORD GetThreadId(HANDLE hThread);
HANDLE GetCurrentThread();                    // pseudo handle, valid on the calling thread
void ExitThread(DWORD dwExitCode);            // unwinds the calling thread (started through the layer)

// ---- CWinThread ----
// The thread function calls InitInstance; when it returns TRUE, Run (the
// message loop until WM_QUIT), else ExitInstance; the result is the thread's
// exit code. With m_bAutoDelete (TRUE by default) the object deletes itself
// when the thread ends. The destructor closes m_hThread.
class CWnd;
class CWinThread {
public:
    CWinThread();
    CWinThread(DWORD (*pfnThreadProc)(LPVOID), LPVOID pParam);   // worker thread
    virtual ~CWinThread();

    // Starts the thread; its queue exists when this returns.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES sa = nullptr);
    DWORD ResumeThread();
    DWORD SuspendThread();   // not supported: returns (DWORD)-1
    BOOL SetThreadPriority(int nPriority);
    int GetThreadPriority();
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
    operator HANDLE() const { return m_hThread; }

    virtual BOOL InitInstance();      // FALSE by default (a worker thread object overrides or uses pfn)
    virtual int Run();                // GetMessage loop, PreTranslateMessage, Dispatch; ExitInstance at WM_QUIT
    virtual int ExitInstance();       // returns the WM_QUIT wParam (0 when none)
    virtual BOOL PreTranslateMessage(MSG* pMsg);   // FALSE: dispatch normally
    virtual BOOL OnIdle(LONG lCount);              // FALSE: no more idle work
    virtual BOOL PumpMessage();       // one GetMessage + dispatch; FALSE at WM_QUIT
    virtual BOOL IsIdleMessage(MSG* pMsg);
    virtual CWnd* GetMainWnd() { return m_pMainWnd; }

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;
    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    MSG m_msgCur{};

protected:
    DWORD (*m_pfnThreadProc)(LPVOID) = nullptr;
    LPVOID m_pThreadParams = nullptr;

private:
    static DWORD WINAPI ThreadEntry(LPVOID self);
};

// The thread object running on the calling thread (NULL for threads not
// started through CWinThread).
CWinThread* AfxGetThread();

typedef UINT (*AFX_THREADPROC)(LPVOID);
// Worker thread running pfn(pParam); the object deletes itself at its end
// unless the caller clears m_bAutoDelete (start suspended to do so safely).
CWinThread* AfxBeginThread(AFX_THREADPROC pfn, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES sa = nullptr);
// Thread object of class T (derived from CWinThread), created with new T.
template <class T>
T* AfxBeginThread(int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                  LPSECURITY_ATTRIBUTES sa = nullptr) {
    T* p = new T;
    if (!p->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, sa)) {
        delete p;
        return nullptr;
    }
    p->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED)) p->ResumeThread();
    return p;
}
