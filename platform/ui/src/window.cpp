// Windows over Qt widgets: registry, threads, classes, widgets and creation.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QThread>

#include <condition_variable>
#include <map>
#include <unordered_map>

#include "window_impl.h"

namespace uiimpl {

// ---- registry ----
std::recursive_mutex& lock() {
    // Allocated on the heap and not deleted, so a thread still running while statics are destroyed
    // at exit can go on locking it. It is recursive because callers that hold it call helpers that
    // lock again: clientOriginScreen() calls wnd() inside its own guard.
    static auto* m = new std::recursive_mutex();
    return *m;
}
static std::unordered_map<HWND, std::shared_ptr<WndData>>& table() {
    static auto* t = new std::unordered_map<HWND, std::shared_ptr<WndData>>();
    return *t;
}
// The caller gets a share in the record, so it stays valid even if removeWnd() drops it from the
// table meanwhile. The lock covers the lookup only, not later use of the fields. Null and unknown
// handles give null, which callers have to test for.
std::shared_ptr<WndData> wnd(HWND h) {
    if (!h) return nullptr;
    std::lock_guard<std::recursive_mutex> g(lock());
    auto it = table().find(h);
    return it == table().end() ? nullptr : it->second;
}
void addWnd(std::shared_ptr<WndData> w) {
    std::lock_guard<std::recursive_mutex> g(lock());
    // std::move is only a cast here: w->hwnd is read as the key before the assignment empties w.
    // An entry already under that handle is replaced.
    table()[w->hwnd] = std::move(w);
}
void removeWnd(HWND h) {
    // Declared before the guard so that it is destroyed after it: if this was the last reference,
    // the record's destructor runs with the registry unlocked.
    std::shared_ptr<WndData> keep;
    std::lock_guard<std::recursive_mutex> g(lock());
    auto it = table().find(h);
    if (it != table().end()) {
        keep = it->second;
        table().erase(it);
    }
}

// ---- threads ----
static std::atomic<DWORD> g_guiTid{0};

// Both halves are needed: the application object and the thread id from setGuiThread(). Until both
// are there, runOnGui() and runOnGuiWait() drop their work instead of keeping it for later.
bool guiReady() { return QCoreApplication::instance() != nullptr && g_guiTid.load() != 0; }
bool onGui() { return guiReady() && QThread::currentThread() == QCoreApplication::instance()->thread(); }
DWORD guiThreadId() { return g_guiTid.load(); }
void setGuiThread(DWORD tid) { g_guiTid = tid; }

namespace {
class CallEvent : public QEvent {
public:
    // Qt owns a posted event and deletes it after delivery, so whatever fn has captured lives at
    // least until fn has run.
    explicit CallEvent(std::function<void()> f) : QEvent(QEvent::Type(EvCall)), fn(std::move(f)) {}
    std::function<void()> fn;
};
class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Type(EvCall)) {
            static_cast<CallEvent*>(e)->fn();
            return true;
        }
        return QObject::event(e);
    }
};
// Whichever thread asks first builds the object, and moveToThread() then hands it to the
// application's thread, so that events posted to it run there. The move is allowed because the
// object still belongs to the thread that has just made it.
Dispatcher* dispatcher() {
    static Dispatcher* d = nullptr;
    if (!d && QCoreApplication::instance()) {
        d = new Dispatcher();
        d->moveToThread(QCoreApplication::instance()->thread());
    }
    return d;
}
}  // namespace

// Called once the application object exists, this makes the dispatcher ahead of the first post
// from another thread. Without an application it does nothing, and a later call tries again.
void initDispatcher() { dispatcher(); }

// On the GUI thread fn runs before this returns; from another thread it runs some time later. Work
// passed in must therefore allow for a window destroyed in between, which is why many callers
// capture the handle and look it up again inside fn.
void runOnGui(std::function<void()> fn) {
    if (!guiReady()) return;
    if (onGui()) { fn(); return; }
    QCoreApplication::postEvent(dispatcher(), new CallEvent(std::move(fn)));
}

void runOnGuiWait(std::function<void()> fn) {
    if (!guiReady()) return;
    if (onGui()) { fn(); return; }
    // Flag, mutex and condition are shared with the event because the waiter can see the flag and
    // return while the GUI thread is still inside notify_all(). The event's copies keep them alive
    // until that call is over.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto mu = std::make_shared<std::mutex>();
    auto cv = std::make_shared<std::condition_variable>();
    QCoreApplication::postEvent(dispatcher(), new CallEvent([fn, done, mu, cv] {
        fn();
        // Setting the flag under the mutex keeps it from falling between the waiter's test of the
        // flag and its going to sleep, where the wake-up would be missed.
        std::lock_guard<std::mutex> g(*mu);
        *done = true;
        cv->notify_all();
    }));
    // The wait is cut into slices of at most 5 ms with sent messages handled between them. If fn
    // sends a message back to this thread, a plain wait would leave the two threads waiting for
    // each other.
    while (!*done) {
        ::DispatchSentMessages();
        std::unique_lock<std::mutex> lk(*mu);
        cv->wait_for(lk, std::chrono::milliseconds(5), [&] { return done->load(); });
    }
}

// ---- focus, capture, tracking state ----
std::atomic<HWND> g_focus{nullptr};
// While this is set and names a live window, handleMouse() sends it the mouse events wherever the
// pointer is.
std::atomic<HWND> g_capture{nullptr};
// The active top-level window. It is stored before WM_ACTIVATE goes out, so the activation event
// that Qt raises afterwards finds it equal and sends no second pair of messages.
std::atomic<HWND> g_active{nullptr};
std::atomic<HWND> g_tracked{nullptr};
std::atomic<HWND> g_hoverWnd{nullptr};
std::atomic<HCURSOR> g_cursor{nullptr};
// One byte for each virtual key: 0x80 while the key is down, bit 0 flipped on each new press.
// setKeyDown() writes it, GetKeyState() reads it.
unsigned char g_keys[256];

// Null for an unknown handle and also for a window whose makeWidgets() has not run yet.
QWidget* hostOf(HWND h) {
    auto w = wnd(h);
    return w ? w->host.data() : nullptr;
}

// Climbs from an inner widget of a control to the host around it. A frame is no HostWidget, so a
// place on the frame outside its host gives null.
HWND hwndOf(const QWidget* q) {
    for (; q; q = q->parentWidget()) {
        if (auto* h = dynamic_cast<const HostWidget*>(q)) return h->hwnd();
    }
    return nullptr;
}

QPoint clientOriginScreen(HWND h) {
    QPoint o;
    std::lock_guard<std::recursive_mutex> g(lock());
    // Adds up positions from the window to its top-level ancestor. A child at (10,5) in a window
    // at (100,50) with a 20 pixel menu bar gives (10,5) + (100,50) + (0,20) = (110,75). The menu
    // height counts because children are placed relative to the client area below the bar.
    for (auto w = wnd(h); w; w = w->child ? wnd(::GetParent(w->hwnd)) : nullptr) {
        o += w->geom.topLeft();
        if (!w->child) { o.ry() += w->menuH; break; }
    }
    return o;
}

COLORREF brushColor(HBRUSH b, bool* hollow) {
    if (hollow) *hollow = false;
    // As in Win32, a system colour index plus one may stand in for a brush handle. The background
    // createWindow() gives dialogs is COLOR_BTNFACE + 1, and taking one off here returns the
    // index. Real handles must therefore lie above 32.
    if ((uintptr_t)b > 0 && (uintptr_t)b <= 32) return GetSysColor((int)(uintptr_t)b - 1);
    auto o = brush(b);
    if (!o) { if (hollow) *hollow = true; return 0; }
    if (o->style == BS_NULL && hollow) *hollow = true;
    return o->color;
}

// ---- window classes ----
struct ClassInfo {
    WNDCLASS wc{};
    std::wstring name;
    WKind kind = WKind::Generic;
};
// Keyed by the lower-case name, since class names compare without regard to case; ClassInfo::name
// keeps the spelling of the registration.
static std::map<std::wstring, ClassInfo>& classes() {
    static auto* m = new std::map<std::wstring, ClassInfo>();
    return *m;
}
static std::wstring lower(const std::wstring& s) {
    std::wstring r = s;
    for (auto& c : r) c = towlower(c);
    return r;
}

WKind kindFromClass(const std::wstring& cls) {
    std::wstring l = lower(cls);
    if (l == L"button") return WKind::Button;
    if (l == L"static") return WKind::Static;
    if (l == L"edit") return WKind::Edit;
    if (l == L"combobox") return WKind::Combo;
    if (l == L"syslistview32") return WKind::ListView;
    if (l == L"sysheader32") return WKind::Header;
    if (l == L"systabcontrol32") return WKind::Tab;
    if (l == L"msctls_progress32") return WKind::Progress;
    if (l == L"msctls_trackbar32") return WKind::Slider;
    if (l == L"sysipaddress32") return WKind::IpAddress;
    if (l == L"scrollbar") return WKind::ScrollBar;
    if (l == L"#32770") return WKind::Dialog;
    return WKind::Generic;
}

}  // namespace uiimpl

using namespace uiimpl;

ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName) return 0;
    std::lock_guard<std::recursive_mutex> g(lock());
    // A class named by a number is filed under its decimal text. Registering a name again replaces
    // the earlier entry; windows already made keep the style, brush and cursor that createWindow()
    // copied.
    std::wstring key = lower(IS_INTRESOURCE(wc->lpszClassName) ? std::to_wstring((uintptr_t)wc->lpszClassName) : wc->lpszClassName);
    ClassInfo ci;
    ci.wc = *wc;
    ci.name = IS_INTRESOURCE(wc->lpszClassName) ? key : std::wstring(wc->lpszClassName);
    // These pointers belong to the caller and may be gone after the call, so the stored copy must
    // not keep them. The name lives on as a string of its own.
    ci.wc.lpszClassName = nullptr;
    ci.wc.lpszMenuName = nullptr;
    ci.kind = kindFromClass(ci.name);
    // A class without a procedure, or with the system default one, gets the layer's defProc. Its
    // WM_NCDESTROY case is what calls onNcDestroy() to take the window out of the registry.
    if (ci.wc.lpfnWndProc == &::DefWindowProc || !ci.wc.lpfnWndProc) ci.wc.lpfnWndProc = &uiimpl::defProc;
    static ATOM next = 0xC000;
    classes()[key] = ci;
    return next++;
}

BOOL UnregisterClass(LPCTSTR name, HINSTANCE) {
    if (!name || IS_INTRESOURCE(name)) return FALSE;
    std::lock_guard<std::recursive_mutex> g(lock());
    return classes().erase(lower(name)) > 0;
}

BOOL GetClassInfo(HINSTANCE, LPCTSTR name, WNDCLASS* wc) {
    if (!name || IS_INTRESOURCE(name) || !wc) return FALSE;
    std::lock_guard<std::recursive_mutex> g(lock());
    auto it = classes().find(lower(name));
    // Built-in control classes are answered without being registered, so a program can fetch the
    // procedure and register a class of its own on top of it. Only the procedure is filled in; the
    // rest stays zero.
    if (it == classes().end()) {
        if (kindFromClass(name) == WKind::Generic) return FALSE;
        *wc = WNDCLASS{};
        wc->lpfnWndProc = classProc(kindFromClass(name));
        return TRUE;
    }
    *wc = it->second.wc;
    return TRUE;
}

int GetClassName(HWND h, LPTSTR buf, int n) {
    auto w = wnd(h);
    if (!w || !buf || n <= 0) return 0;
    // n counts the terminator. With n = 8, "SysListView32" comes back as "SysList" and the result
    // is 7.
    int c = std::min<int>((int)w->className.size(), n - 1);
    wmemcpy(buf, w->className.data(), c);
    buf[c] = 0;
    return c;
}

UINT RegisterWindowMessage(LPCTSTR name) {
    if (!name) return 0;
    static std::mutex mu;
    static std::map<std::wstring, UINT> m;
    std::lock_guard<std::mutex> g(mu);
    std::wstring k = lower(name);
    auto it = m.find(k);
    if (it != m.end()) return it->second;
    // Numbers are given out in order: the first name gets 0xC000, the second 0xC001. Entries are
    // not erased, so the map's size is always a free number, and the same name in any case gets
    // its old number back.
    UINT v = 0xC000 + (UINT)m.size();
    m[k] = v;
    return v;
}

namespace uiimpl {

// ---- widgets ----
// The window manager minimised, restored or maximised a window by itself (its title-bar
// buttons, the task bar): the program hears of it as the system command it would have had
// to carry out, and decides. A change that matches the layer's record was the program's own.
static void desktopStateChanged(HWND h, Qt::WindowStates st) {
    auto w = wnd(h);
    if (!w || w->child) return;
    const bool min = st & Qt::WindowMinimized, max = st & Qt::WindowMaximized;
    WPARAM cmd = 0;
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        // Minimising is looked at first because Qt can report minimised and maximised together. A
        // maximised window that is minimised gives SC_MINIMIZE; when it comes back as maximised,
        // the recorded minimised flag turns that into SC_RESTORE, not SC_MAXIMIZE.
        if (min && !w->minimized) cmd = SC_MINIMIZE;
        else if (!min && w->minimized) cmd = SC_RESTORE;
        else if (!min && max && !w->maximized) cmd = SC_MAXIMIZE;
        else if (!min && !max && w->maximized) cmd = SC_RESTORE;
    }
    if (!cmd) return;
    if (cmd == SC_MAXIMIZE && w->outer) {
        // Back to the size the program gave it until the program has answered.
        w->outer->setWindowState(st & ~Qt::WindowMaximized);
        setWidgetGeometry(w.get());
    }
    MSG m{h, WM_SYSCOMMAND, cmd, 0, GetTickCount(), {0, 0}};
    deliverInput(m);
}

// The outer widget of a top-level window. What the window manager does to the window arrives here
// and goes on to the program as messages; the client area is the HostWidget inside it.
class FrameWidget : public QWidget {
public:
    FrameWidget(HWND h, QWidget* owner, Qt::WindowFlags f) : QWidget(owner, f), m_h(h) {}
    HWND hwnd() const { return m_h; }
protected:
    bool event(QEvent* e) override {
        switch (e->type()) {
        case QEvent::Close:
            // The user closed the window: the program decides (WM_SYSCOMMAND, then WM_CLOSE).
            e->ignore();
            // The widget can outlive its window for a while, because onNcDestroy() removes it with
            // deleteLater().
            if (IsWindow(m_h)) {
                MSG m{m_h, WM_SYSCOMMAND, SC_CLOSE, 0, GetTickCount(), {0, 0}};
                deliverInput(m);
            }
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // With no focus window the keys go to the active window.
            handleKey(m_h, static_cast<QKeyEvent*>(e));
            return true;
        case QEvent::WindowStateChange:
            // Spontaneous events come from the window system. State changes made through Qt calls
            // in this process are not reported back to the program.
            if (e->spontaneous()) desktopStateChanged(m_h, windowState());
            break;
        case QEvent::WindowActivate:
            if (g_active != m_h && IsWindow(m_h)) {
                HWND old = g_active;
                g_active = m_h;
                if (old && IsWindow(old)) ::SendMessage(old, WM_ACTIVATE, WA_INACTIVE, (LPARAM)m_h);
                ::SendMessage(m_h, WM_ACTIVATE, WA_ACTIVE, (LPARAM)old);
            }
            break;
        default: break;
        }
        return QWidget::event(e);
    }
private:
    HWND m_h;
};

static void makeWidgets(std::shared_ptr<WndData> w) {
    // The call may have waited in the event queue, so the window can be destroyed by now. The flag
    // makes a second call harmless.
    if (w->widgetsMade || !IsWindow(w->hwnd)) return;
    w->widgetsMade = true;
    HWND parent = w->child ? ::GetParent(w->hwnd) : nullptr;
    DWORD style = (DWORD)GetWindowLongPtr(w->hwnd, GWL_STYLE);
    DWORD ex = (DWORD)GetWindowLongPtr(w->hwnd, GWL_EXSTYLE);
    if (w->child) {
        // The parent's makeWidgets() has to run before its children's, or there is no host to put
        // them in.
        QWidget* ph = hostOf(parent);
        auto* host = new HostWidget(w->hwnd, ph);
        host->lower();   // the first child is the top of the z-order
        w->host = host;
        w->outer = host;
    } else {
        HWND owner = GetOwnerWindow(w->hwnd);
        auto ow = wnd(owner);
        QWidget* ownerW = ow ? ow->outer.data() : nullptr;
        // A captioned window without minimise and maximise boxes is a dialog to the window
        // manager: it keeps above its owner and gets no boxes of the manager's own.
        bool dialog = (style & WS_CAPTION) && !(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) && !(ex & WS_EX_TOOLWINDOW);
        Qt::WindowFlags f = dialog ? Qt::Dialog : Qt::Window;
        if (!(style & WS_CAPTION)) f |= Qt::FramelessWindowHint;
        if (ex & WS_EX_TOOLWINDOW) f |= Qt::Tool;
        if (ex & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
        // Without a sizing border the window manager may neither resize nor maximise it:
        // a maximise box there would stretch the frame around content of a fixed size.
        w->fixedFrame = !(style & WS_THICKFRAME);
        if (style & WS_CAPTION) {
            // Only the boxes the style asks for: without the customise hint Qt adds all of them.
            f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
            if (style & WS_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (style & WS_MINIMIZEBOX) f |= Qt::WindowMinimizeButtonHint;
            if ((style & WS_MAXIMIZEBOX) && !w->fixedFrame) f |= Qt::WindowMaximizeButtonHint;
        }
        auto* frame = new FrameWidget(w->hwnd, ownerW, f);
        if (w->noActivate || (ex & WS_EX_NOACTIVATE)) frame->setAttribute(Qt::WA_ShowWithoutActivating);
        auto* host = new HostWidget(w->hwnd, frame);
        w->outer = frame;
        w->host = host;
        wchar_t title[512];
        ::GetWindowText(w->hwnd, title, 512);
        frame->setWindowTitle(qs(title));
    }
    w->host->setAttribute(Qt::WA_OpaquePaintEvent, false);
    w->host->setAutoFillBackground(false);
    // Comes once the host exists and before setWidgetGeometry(), which calls layout() on the
    // control and so needs it attached.
    if (w->ctl) w->ctl->attach(w.get());
    setWidgetGeometry(w.get());
    if (w->menu) menuBarChanged(w->hwnd);
    if (w->rgn) {
        auto r = region(w->rgn);
        if (r) w->outer->setMask(r->rgn);
    }
    if (!w->enabled) w->outer->setEnabled(false);
    if (w->visible) w->outer->show();
    bool pending;
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        // Update areas may have gathered before there was a widget to show them; createWindow()
        // itself starts with the whole client area. Clearing paintQueued keeps a request from that
        // time from holding back the new one made by invalidate().
        pending = !w->update.isEmpty();
        if (pending) w->paintQueued = false;
    }
    if (pending) invalidate(w.get(), nullptr, true);
    (void)style;
}

void setWidgetGeometry(WndData* w) {
    if (!w->outer) return;
    QRect g;
    int menuH;
    {
        // Copy the values under the lock and make the Qt calls without it, since resizing widgets
        // can run event handlers at once.
        std::lock_guard<std::recursive_mutex> l(lock());
        g = w->geom;
        menuH = w->menuH;
    }
    // Must come before setGeometry(): the fixed size sets Qt's minimum and maximum, and the old
    // limits would clamp the new geometry.
    if (w->fixedFrame) w->outer->setFixedSize(g.size());
    w->outer->setGeometry(g);
    // For a child, outer and host are the same widget and it is already placed. In a frame the
    // host starts below the menu bar: 300 by 200 with a bar of 22 gives a host at (0,22) of 300 by
    // 178.
    if (w->outer != w->host && w->host) w->host->setGeometry(0, menuH, g.width(), std::max(0, g.height() - menuH));
    if (w->menubar) w->menubar->setGeometry(0, 0, g.width(), menuH);
    if (w->ctl) w->ctl->layout(w);
}

void ensureSurface(WndData* w) {
    // At least one pixel each way, because a QImage of no size is null and cannot be painted on.
    QSize sz = w->clientSize().expandedTo(QSize(1, 1));
    std::lock_guard<std::mutex> g(w->surface->mu);
    if (w->surface->img.size() == sz) return;
    QImage img(sz, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    if (!w->surface->img.isNull()) {
        QPainter p(&img);
        // Source mode copies the old pixels with their alpha. They keep their place at the top
        // left, a smaller surface cuts them off and added area stays transparent.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, w->surface->img);
    }
    w->surface->img = img;
}

HWND createWindow(const CREATESTRUCT& csIn, WKind kind, WNDPROC proc, CWnd* obj, std::unique_ptr<Control> ctl,
                  bool sendCreate) {
    CREATESTRUCT cs = csIn;
    HWND parent = cs.hwndParent;
    // WS_CHILD without a parent is treated as a top-level window. For a real top-level window the
    // given parent becomes the owner, raised to its top-level ancestor.
    bool child = (cs.style & WS_CHILD) && parent;
    WINDOWOBJECTDESC d{};
    std::wstring cls = cs.lpszClass && !IS_INTRESOURCE(cs.lpszClass) ? cs.lpszClass : L"";
    d.className = cls.c_str();
    d.title = cs.lpszName;
    d.style = (DWORD)cs.style;
    d.exStyle = cs.dwExStyle;
    d.parent = child ? parent : nullptr;
    d.owner = child ? nullptr : (parent ? GetAncestorTopLevel(parent) : nullptr);
    // hMenu has two meanings: the control id for a child, a menu for a top-level window. The menu
    // is not handled here; CreateWindowEx() sets it after creation.
    d.id = child ? (UINT_PTR)cs.hMenu : 0;
    d.proc = proc;
    HWND h = CreateWindowObject(&d);
    if (!h) return nullptr;
    auto w = std::make_shared<WndData>();
    w->hwnd = h;
    // The creating thread owns the window: deliverInput() compares against this to decide between
    // a direct call and the queue.
    w->thread = GetCurrentThreadId();
    w->kind = kind;
    w->className = cls;
    w->child = child;
    w->surface = std::make_shared<Surface>();
    w->surface->hwnd = h;
    w->ctl = std::move(ctl);
    w->cwnd = obj;
    w->visible = (cs.style & WS_VISIBLE) != 0;
    w->enabled = !(cs.style & WS_DISABLED);
    w->topmost = (cs.dwExStyle & WS_EX_TOPMOST) != 0;
    w->noActivate = (cs.dwExStyle & WS_EX_NOACTIVATE) != 0;
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        auto it = classes().find(lower(cls));
        if (it != classes().end()) {
            w->classStyle = it->second.wc.style;
            w->bgBrush = it->second.wc.hbrBackground;
            w->cursor = it->second.wc.hCursor;
        }
    }
    if (kind == WKind::Dialog) w->bgBrush = (HBRUSH)(uintptr_t)(COLOR_BTNFACE + 1);
    if (!w->cursor) w->cursor = LoadCursor(nullptr, IDC_ARROW);
    int x = cs.x, y = cs.y, cx = cs.cx, cy = cs.cy;
    // This value of x replaces both coordinates, whatever y holds, and for top-level windows only.
    // The same value of cx replaces both sizes for every window.
    if (!child && (uint32_t)x == 0x80000000u) { x = 40; y = 40; }
    if ((uint32_t)cx == 0x80000000u) { cx = 320; cy = 240; }
    if (kind == WKind::Combo && (cs.style & 3) != CBS_SIMPLE) cy = std::min(cy, 24);   // the closed box
    w->geom = QRect(x, y, std::max(0, cx), std::max(0, cy));
    w->update = QRegion(QRect(QPoint(), w->clientSize()));
    w->erase = true;
    // Object, window data, registry and surface are all in place before the first message is sent,
    // because the procedures called by it look the window up and may draw.
    if (obj) obj->m_hWnd = h;
    SetWindowObject(h, w.get());
    addWnd(w);
    ensureSurface(w.get());
    // The lambda holds a share in the record until it has run. When the window is made on another
    // thread, WM_CREATE can be handled before any widget exists, so code there must allow for a
    // null host.
    if (guiReady()) runOnGui([w] { makeWidgets(w); });
    if (sendCreate && !sendCreateMessages(h, cs)) return nullptr;
    return h;
}

bool sendCreateMessages(HWND h, CREATESTRUCT& cs) {
    auto w = wnd(h);
    if (!w) return false;
    ::SendMessage(h, WM_NCCREATE, 0, (LPARAM)&cs);
    // A result of -1 refuses the window: it is destroyed, and createWindow() returns null to its
    // caller.
    if (::SendMessage(h, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        ::DestroyWindow(h);
        return false;
    }
    // The handler may have destroyed the window and still returned success. Size and position are
    // read after this, so changes made in WM_CREATE show in the messages below.
    if (!IsWindow(h)) return false;
    QSize cl = w->clientSize();
    ::SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cl.width(), cl.height()));
    ::SendMessage(h, WM_MOVE, 0, MAKELPARAM(w->geom.x(), w->geom.y()));
    if (w->visible) ::SendMessage(h, WM_SHOWWINDOW, TRUE, 0);
    if (w->visible && !w->child) {
        std::lock_guard<std::recursive_mutex> g(lock());
        g_active = h;
    }
    return true;
}

void onNcDestroy(HWND h) {
    auto w = wnd(h);
    if (!w) return;
    // The shared handles are cleared first, so that no later input or focus call is aimed at a
    // dead window.
    if (g_focus == h) g_focus = nullptr;
    if (g_capture == h) g_capture = nullptr;
    if (g_active == h) g_active = nullptr;
    if (g_tracked == h) g_tracked = nullptr;
    if (g_hoverWnd == h) g_hoverWnd = nullptr;
    if (w->rgn) { DeleteObject(w->rgn); w->rgn = nullptr; }
    CWnd* temp = w->temp;
    w->temp = nullptr;
    // From here on wnd(h) is null, so queued work that looks the handle up again does nothing. The
    // local w still keeps the record for the cleanup below.
    removeWnd(h);
    // The widgets and the control that uses them are taken down on the GUI thread. deleteLater()
    // is needed because this may run inside an event handler of the very widget.
    runOnGui([w] {
        // Children are deleted with their parent widget; a top-level frame goes itself.
        if (w->outer) {
            w->outer->hide();
            w->outer->deleteLater();
        }
        w->ctl.reset();
    });
    if (temp) {
        // Detached before deletion, so that the CWnd destructor finds no window left to destroy.
        temp->m_hWnd = nullptr;
        delete temp;
    }
}

}  // namespace uiimpl

HWND CreateWindowEx(DWORD exStyle, LPCTSTR className, LPCTSTR title, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU menuOrId, HINSTANCE inst, LPVOID param) {
    std::wstring cls = className && !IS_INTRESOURCE(className) ? className : L"";
    WKind kind = kindFromClass(cls);
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        // A registered class wins over the built-in one of the same name; classProc() is asked
        // only if no procedure was found. With neither, creation fails.
        auto it = classes().find(lower(cls));
        if (it != classes().end()) {
            proc = it->second.wc.lpfnWndProc;
            kind = it->second.kind;
        }
    }
    if (!proc) proc = classProc(kind);
    if (!proc) return nullptr;
    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = inst;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.x = x;
    cs.y = y;
    cs.cx = cx;
    cs.cy = cy;
    cs.style = (LONG)style;
    cs.lpszName = title;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    HWND h = createWindow(cs, kind, proc, nullptr, makeControl(kind), true);
    if (h && !(style & WS_CHILD) && menuOrId) ::SetMenu(h, menuOrId);
    return h;
}

namespace uiimpl {
// Null if the class is not registered, and *kind is then left as the caller set it.
WNDPROC registeredProc(const std::wstring& cls, WKind* kind) {
    std::lock_guard<std::recursive_mutex> g(lock());
    auto it = classes().find(lower(cls));
    if (it == classes().end()) return nullptr;
    if (kind) *kind = it->second.kind;
    return it->second.wc.lpfnWndProc;
}
}  // namespace uiimpl

LPCTSTR AfxRegisterWndClass(UINT style, HCURSOR cursor, HBRUSH background, HICON icon) {
    static std::mutex mu;
    static std::map<std::wstring, std::wstring>* names = new std::map<std::wstring, std::wstring>();
    wchar_t buf[128];
    // The name spells out all four arguments, so asking again with the same ones finds the same
    // class.
    swprintf(buf, 128, L"Afx:%x:%p:%p:%p", style, (void*)cursor, (void*)background, (void*)icon);
    std::lock_guard<std::mutex> g(mu);
    auto it = names->find(buf);
    if (it != names->end()) return it->second.c_str();
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = &uiimpl::defProc;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = buf;
    ::RegisterClass(&wc);
    // The returned pointer has to stay valid for as long as the program runs: map nodes do not
    // move, nothing is erased, and the map itself is not freed.
    auto& s = (*names)[buf];
    s = buf;
    return s.c_str();
}
