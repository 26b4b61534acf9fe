// The user-interface thread: the Qt loop with the platform queue drained from
// it, modal loops, and the application object.
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSessionManager>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <map>
#include <vector>

#include "wnd_impl.h"

namespace uiimpl {

// The quit state outlives the loop that saw the quit. onQuit sets it once on the interface thread,
// runModal and CWinApp::Run test it before entering a loop, and ExitInstance returns the code.
// Nothing here clears it again.
bool g_quit = false;
int g_quitCode = 0;
static std::vector<QEventLoop*> g_loops;
static CWinApp* g_app = nullptr;
static bool g_inAppLoop = false;   // CWinApp::Run is in the Qt application loop

namespace {
class Pump : public QObject {
public:
    bool event(QEvent* e) override;
};
Pump* g_pump = nullptr;

// TRUE tells the draining code that pre-translation has consumed the message.
BOOL drainFilter(MSG* m, void*) { return preTranslate(m) ? TRUE : FALSE; }

void onQuit(int code) {
    g_quit = true;
    g_quitCode = code;
    // Each nested modal loop is told to leave. runModal then sees g_quit and does not enter its
    // loop again, so the whole stack unwinds.
    for (QEventLoop* l : g_loops) l->exit(0);
    // Only the application's own loop is ended this way: Qt would refuse every later loop otherwise.
    if (g_inAppLoop && QCoreApplication::instance()) QCoreApplication::exit(code);
}

void drain(UINT max) {
    BOOL quit = FALSE;
    int code = 0;
    DrainThreadQueue(max, drainFilter, nullptr, &quit, &code);
    if (quit) onQuit(code);
}

bool Pump::event(QEvent* e) {
    if (e->type() == QEvent::Type(EvDrain)) {
        // One message per wake keeps the platform's posts in their place among Qt's input.
        drain(1);
        // The next wake is posted at low priority, so Qt events of normal priority already waiting
        // are delivered before the next platform message. Without this repost the remaining
        // messages would sit until another wake.
        if (HasPendingMessages()) QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EvDrain)), Qt::LowEventPriority);
        return true;
    }
    return QObject::event(e);
}

void wakeHook(void*) {
    if (g_pump) QCoreApplication::postEvent(g_pump, new QEvent(QEvent::Type(EvDrain)));
}

void surfaceChanged(HWND h, const QRect& r) {
    // The host is looked up inside the lambda, when it runs on the interface thread, because the
    // window may have lost its host since the call. The rectangle is captured by value for the
    // same reason of timing.
    runOnGui([h, r] { if (QWidget* host = hostOf(h)) host->update(r); });
}
}  // namespace

bool preTranslate(MSG* m) {
    // Messages without a window, or for a handle unknown to this layer, skip pre-translation and
    // go straight to dispatch.
    if (!m->hwnd || !wnd(m->hwnd)) return false;
    if (g_app) return g_app->PreTranslateMessage(m);
    return CWnd::WalkPreTranslateTree(nullptr, m);
}

void runModal(std::function<bool()> ended) {
    if (onGui()) {
        QEventLoop loop;
        // Loops nest, so g_loops holds one entry for each active runModal. wakeModal ends all of
        // them, and each one then tests its own ended() and starts again if its dialog is still
        // open. The entry must be erased before the local loop object dies.
        g_loops.push_back(&loop);
        while (!ended() && !g_quit) loop.exec(QEventLoop::AllEvents);
        g_loops.erase(std::remove(g_loops.begin(), g_loops.end(), &loop), g_loops.end());
        return;
    }
    // A modal loop on a thread of its own: its queue, with the pre-translation.
    while (!ended()) {
        // The 50 ms limit makes ended() get tested again even when no message arrives to wake this
        // thread.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG m;
        while (!ended() && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                // The quit message is posted again so that the loop outside this one also receives
                // it and ends.
                PostQuitMessage((int)m.wParam);
                return;
            }
            if (!preTranslate(&m)) DispatchMessage(&m);
        }
    }
}

void wakeModal() {
    runOnGui([] { for (QEventLoop* l : g_loops) l->exit(0); });
}

}  // namespace uiimpl

using namespace uiimpl;

static int s_argc = 1;
static char s_arg0[] = "nKDM";
static char* s_argv[] = {s_arg0, nullptr};

void AfxUiInit(int argc, char** argv) {
    if (guiReady()) return;
    if (!QCoreApplication::instance()) {
        const char* qpa = std::getenv("QT_QPA_PLATFORM");
        // With no display variable set and no platform chosen, Qt would fail to start, so the
        // offscreen platform is used. An explicit non-empty QT_QPA_PLATFORM is left as it is.
        if ((!qpa || !*qpa) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (argc > 0 && argv) {
            // QApplication keeps a reference to the argument count, so it needs storage that lasts
            // as long as the application object.
            static int keepArgc;
            keepArgc = argc;
            new QApplication(keepArgc, argv);
        } else {
            new QApplication(s_argc, s_argv);
        }
    }
    // Closing the last window must not end the loop; the quit message does that through onQuit.
    QApplication::setQuitOnLastWindowClosed(false);
    // The desktop's end of session asks every top-level window, as the original does.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager& m) {
        struct Ask { bool refused = false; } ask;
        EnumWindows([](HWND h, LPARAM a) -> BOOL {
            if (!::SendMessage(h, WM_QUERYENDSESSION, 0, 0)) reinterpret_cast<Ask*>(a)->refused = true;
            return TRUE;
        }, (LPARAM)&ask);
        // One refusal is enough to cancel, but all windows are asked first. The second pass then
        // tells each window the outcome: WM_ENDSESSION carries 0 if any window refused.
        if (ask.refused && m.allowsInteraction()) m.cancel();
        EnumWindows([](HWND h, LPARAM a) -> BOOL {
            ::SendMessage(h, WM_ENDSESSION, !reinterpret_cast<Ask*>(a)->refused, 0);
            return TRUE;
        }, (LPARAM)&ask);
    });
    setGuiThread(GetCurrentThreadId());
    initDispatcher();
    g_pump = new Pump();
    g_surfaceChanged = &surfaceChanged;
    SetThreadWakeHook(0, &wakeHook, nullptr);
    // Anything posted before the hook was set is served now.
    QCoreApplication::postEvent(g_pump, new QEvent(QEvent::Type(EvDrain)));
}

BOOL AfxUiIsInitialised() { return guiReady(); }

void AfxPumpWaitingMessages() {
    if (onGui()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        drain(0);
        return;
    }
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        // Like the loop in runModal, this hands the quit message back for the enclosing loop and
        // stops pumping.
        if (m.message == WM_QUIT) { PostQuitMessage((int)m.wParam); return; }
        if (!preTranslate(&m)) DispatchMessage(&m);
    }
}

void AfxPostQuitMessage(int code) { PostQuitMessage(code); }

CWinApp* AfxGetApp() { return g_app; }
HINSTANCE AfxGetInstanceHandle() { return reinterpret_cast<HINSTANCE>(1); }
HINSTANCE AfxGetResourceHandle() { return reinterpret_cast<HINSTANCE>(1); }
LPCTSTR AfxGetAppName() { return g_app ? g_app->m_pszAppName : L""; }

BOOL AfxWinInit(int argc, char** argv) {
    AfxUiInit(argc, argv);
    return TRUE;
}

int AfxWinMain(int argc, char** argv) {
    AfxUiInit(argc, argv);
    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    if (argc > 1 && argv) {
        CString cmd;
        for (int i = 1; i < argc; ++i) {
            if (i > 1) cmd += L" ";
            cmd += CString(argv[i]);
        }
        // m_lpCmdLine points into this string, so it must outlive the function. The arguments are
        // joined with single spaces: "a" and "b" give "a b".
        static CString keep;
        keep = cmd;
        app->m_lpCmdLine = keep.GetBuffer();
    }
    if (!app->InitInstance()) return app->ExitInstance();
    return app->Run();
}

CWinApp::CWinApp(LPCTSTR name) {
    // The object registers itself here, so it must be constructed before AfxWinMain runs, which
    // returns 1 when there is no application.
    g_app = this;
    m_appName = name ? name : L"";
    m_exeName = GetExecutableName();
    if (m_appName.IsEmpty()) m_appName = m_exeName;
    m_pszAppName = m_appName;
    m_pszExeName = m_exeName;
    m_cmdLine = L"";
    m_lpCmdLine = m_cmdLine.GetBuffer();
    m_hInstance = AfxGetInstanceHandle();
}

CWinApp::~CWinApp() {
    // A later application object may have taken the place of this one, and its registration must
    // stay.
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
    // A quit handled during InitInstance, for example inside a modal dialog, has already set
    // g_quit. Entering the loop then would wait for a quit that has come and gone.
    if (!g_quit) {
        g_inAppLoop = true;
        QApplication::exec();
        g_inAppLoop = false;
    }
    return ExitInstance();
}

int CWinApp::ExitInstance() { return g_quitCode; }

BOOL CWinApp::PreTranslateMessage(MSG* m) { return CWnd::WalkPreTranslateTree(nullptr, m); }

BOOL CWinApp::PumpMessage() {
    AfxPumpWaitingMessages();
    return !g_quit;
}

static std::map<UINT, HICON>& iconResources() {
    // The map is created on first use and never destroyed, so icons can be registered from static
    // initialisers and looked up during shutdown.
    static auto* m = new std::map<UINT, HICON>();
    return *m;
}

void RegisterIconResource(UINT id, HICON icon) { iconResources()[id] = icon; }

HICON CWinApp::LoadIcon(UINT id) const {
    auto it = iconResources().find(id);
    if (it != iconResources().end()) return it->second;
    return ::LoadIcon(nullptr, IDI_APPLICATION);
}
HICON CWinApp::LoadIcon(LPCTSTR name) const {
    if (IS_INTRESOURCE(name)) return LoadIcon((UINT)(uintptr_t)name);
    return (HICON)LoadImage(nullptr, name, IMAGE_ICON, 0, 0, LR_LOADFROMFILE);
}
HICON CWinApp::LoadStandardIcon(LPCTSTR name) const { return ::LoadIcon(nullptr, name); }
HCURSOR CWinApp::LoadCursor(UINT id) const { return ::LoadCursor(nullptr, MAKEINTRESOURCE(id)); }
HCURSOR CWinApp::LoadStandardCursor(LPCTSTR name) const { return ::LoadCursor(nullptr, name); }

void CWinApp::DoWaitCursor(int code) {
    if (code > 0) {
        // Calls nest: +1, +1, -1, -1 sets the cursor on the first call and restores it on the
        // last. Surplus negative calls are ignored, and 0 changes nothing.
        if (m_waitCount++ == 0) runOnGui([] { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); });
    } else if (code < 0) {
        if (m_waitCount > 0 && --m_waitCount == 0) runOnGui([] { QApplication::restoreOverrideCursor(); });
    }
}

CWinThread* AfxBeginThread(const CRuntimeClass* rc, int prio, UINT stack, DWORD flags, LPSECURITY_ATTRIBUTES sa) {
    if (!rc || !rc->m_pfnCreateThread) return nullptr;
    CWinThread* t = rc->m_pfnCreateThread();
    if (!t) return nullptr;
    // The thread is created suspended whatever the caller asked, so that its priority is set
    // before it runs any code. It is resumed below unless the caller wanted it suspended. If
    // creation fails, the object is deleted here.
    if (!t->CreateThread(flags | CREATE_SUSPENDED, stack, sa)) {
        delete t;
        return nullptr;
    }
    t->SetThreadPriority(prio);
    if (!(flags & CREATE_SUSPENDED)) t->ResumeThread();
    return t;
}
