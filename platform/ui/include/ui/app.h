// The application object and the user-interface thread's loop.
#pragma once

#include <win/win.h>

#include <type_traits>

#include "wnd.h"

class CWinApp : public CWinThread {
public:
    explicit CWinApp(LPCTSTR appName = nullptr);
    ~CWinApp() override;

    BOOL InitInstance() override;
    // The Qt event loop with the platform queue drained from it, until WM_QUIT.
    int Run() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL PumpMessage() override;
    virtual BOOL Enable3dControls() { return TRUE; }
    virtual void SetDialogBkColor(COLORREF = RGB(192, 192, 192), COLORREF = RGB(0, 0, 0)) {}

    HICON LoadIcon(UINT id) const;
    HICON LoadIcon(LPCTSTR name) const;
    HICON LoadStandardIcon(LPCTSTR name) const;
    HCURSOR LoadCursor(UINT id) const;
    HCURSOR LoadStandardCursor(LPCTSTR name) const;
    void DoWaitCursor(int code);   // 1 begin, -1 end, 0 restore

    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszExeName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPTSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;

private:
    CString m_appName, m_exeName, m_cmdLine;
    int m_waitCount = 0;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
LPCTSTR AfxGetAppName();
BOOL AfxWinInit(int argc, char** argv);
// Creates the Qt application on this (the user-interface) thread, sets the
// offscreen platform when QT_QPA_PLATFORM names none and there is no display,
// and hooks this thread's platform queue into the Qt loop. Safe to call twice.
void AfxUiInit(int argc = 0, char** argv = nullptr);
BOOL AfxUiIsInitialised();
// The program's entry: AfxUiInit, the application object's InitInstance,
// then Run (when InitInstance returned TRUE) or ExitInstance.
int AfxWinMain(int argc, char** argv);
// Serves waiting Qt events and platform messages of this thread once (a
// nested pump for long operations on the user-interface thread).
void AfxPumpWaitingMessages();
// Ends the application's loop (and any modal loop) as WM_QUIT would.
void AfxPostQuitMessage(int code);
// The program's own icons by id (LoadIcon with MAKEINTRESOURCE(id)).
void RegisterIconResource(UINT id, HICON icon);

// ---- run-time classes (dynamic creation of thread objects) ----
struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    void* (*m_pfnCreateObject)();
    CWinThread* (*m_pfnCreateThread)();   // set for classes derived from CWinThread
    void* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};
namespace uiimpl {
template <class T> CWinThread* makeThread() {
    if constexpr (std::is_base_of_v<CWinThread, T>) return new T;
    else return nullptr;
}
}  // namespace uiimpl
#define DECLARE_DYNAMIC(c) public: static const CRuntimeClass class##c; virtual const CRuntimeClass* GetRuntimeClass() const;
#define DECLARE_DYNCREATE(c) DECLARE_DYNAMIC(c) static void* CreateObject();
#define IMPLEMENT_DYNAMIC(c, base) \
    const CRuntimeClass c::class##c = {#c, (int)sizeof(c), nullptr, nullptr}; \
    const CRuntimeClass* c::GetRuntimeClass() const { return &c::class##c; }
#define IMPLEMENT_DYNCREATE(c, base) \
    void* c::CreateObject() { return new c; } \
    const CRuntimeClass c::class##c = {#c, (int)sizeof(c), &c::CreateObject, &uiimpl::makeThread<c>}; \
    const CRuntimeClass* c::GetRuntimeClass() const { return &c::class##c; }
#define RUNTIME_CLASS(c) (&c::class##c)
// Starts a thread object of a dynamically creatable class derived from CWinThread.
CWinThread* AfxBeginThread(const CRuntimeClass* rc, int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES sa = nullptr);
