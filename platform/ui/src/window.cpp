// Windows over Qt widgets: registry, creation, geometry, painting, input, focus.
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <atomic>
#include <condition_variable>
#include <map>
#include <unordered_map>

#include "wnd_impl.h"

namespace uiimpl {

// ---- registry ----
std::recursive_mutex& lock() {
    static auto* m = new std::recursive_mutex();
    return *m;
}
static std::unordered_map<HWND, std::shared_ptr<WndData>>& table() {
    static auto* t = new std::unordered_map<HWND, std::shared_ptr<WndData>>();
    return *t;
}
std::shared_ptr<WndData> wnd(HWND h) {
    if (!h) return nullptr;
    std::lock_guard<std::recursive_mutex> g(lock());
    auto it = table().find(h);
    return it == table().end() ? nullptr : it->second;
}
void addWnd(std::shared_ptr<WndData> w) {
    std::lock_guard<std::recursive_mutex> g(lock());
    table()[w->hwnd] = std::move(w);
}
void removeWnd(HWND h) {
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

bool guiReady() { return QCoreApplication::instance() != nullptr && g_guiTid.load() != 0; }
bool onGui() { return guiReady() && QThread::currentThread() == QCoreApplication::instance()->thread(); }
DWORD guiThreadId() { return g_guiTid.load(); }
void setGuiThread(DWORD tid) { g_guiTid = tid; }

namespace {
class CallEvent : public QEvent {
public:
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
Dispatcher* dispatcher() {
    static Dispatcher* d = nullptr;
    if (!d && QCoreApplication::instance()) {
        d = new Dispatcher();
        d->moveToThread(QCoreApplication::instance()->thread());
    }
    return d;
}
}  // namespace

void initDispatcher() { dispatcher(); }

void runOnGui(std::function<void()> fn) {
    if (!guiReady()) return;
    if (onGui()) { fn(); return; }
    QCoreApplication::postEvent(dispatcher(), new CallEvent(std::move(fn)));
}

void runOnGuiWait(std::function<void()> fn) {
    if (!guiReady()) return;
    if (onGui()) { fn(); return; }
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto mu = std::make_shared<std::mutex>();
    auto cv = std::make_shared<std::condition_variable>();
    QCoreApplication::postEvent(dispatcher(), new CallEvent([fn, done, mu, cv] {
        fn();
        std::lock_guard<std::mutex> g(*mu);
        *done = true;
        cv->notify_all();
    }));
    while (!*done) {
        ::DispatchSentMessages();
        std::unique_lock<std::mutex> lk(*mu);
        cv->wait_for(lk, std::chrono::milliseconds(5), [&] { return done->load(); });
    }
}

// ---- focus, capture, tracking state ----
static std::atomic<HWND> g_focus{nullptr};
static std::atomic<HWND> g_capture{nullptr};
static std::atomic<HWND> g_active{nullptr};
static std::atomic<HWND> g_tracked{nullptr};     // window with a TME_LEAVE request
static std::atomic<HWND> g_hoverWnd{nullptr};    // last window under the mouse
static std::atomic<HCURSOR> g_cursor{nullptr};
static unsigned char g_keys[256];

QWidget* hostOf(HWND h) {
    auto w = wnd(h);
    return w ? w->host.data() : nullptr;
}

HWND hwndOf(const QWidget* q) {
    for (; q; q = q->parentWidget()) {
        if (auto* h = dynamic_cast<const HostWidget*>(q)) return h->hwnd();
    }
    return nullptr;
}

QPoint clientOriginScreen(HWND h) {
    QPoint o;
    std::lock_guard<std::recursive_mutex> g(lock());
    for (auto w = wnd(h); w; w = w->child ? wnd(::GetParent(w->hwnd)) : nullptr) {
        o += w->geom.topLeft();
        if (!w->child) { o.ry() += w->menuH; break; }
    }
    return o;
}

COLORREF brushColor(HBRUSH b, bool* hollow) {
    if (hollow) *hollow = false;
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
    std::wstring key = lower(IS_INTRESOURCE(wc->lpszClassName) ? std::to_wstring((uintptr_t)wc->lpszClassName) : wc->lpszClassName);
    ClassInfo ci;
    ci.wc = *wc;
    ci.name = IS_INTRESOURCE(wc->lpszClassName) ? key : std::wstring(wc->lpszClassName);
    ci.wc.lpszClassName = nullptr;
    ci.wc.lpszMenuName = nullptr;
    ci.kind = kindFromClass(ci.name);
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
    UINT v = 0xC000 + (UINT)m.size();
    m[k] = v;
    return v;
}

namespace uiimpl {

// ---- widgets ----
static void handleKey(HWND self, QKeyEvent* e);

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

static void applyCursor(HWND h, HCURSOR c);

static void makeWidgets(std::shared_ptr<WndData> w) {
    if (w->widgetsMade || !IsWindow(w->hwnd)) return;
    w->widgetsMade = true;
    HWND parent = w->child ? ::GetParent(w->hwnd) : nullptr;
    DWORD style = (DWORD)GetWindowLongPtr(w->hwnd, GWL_STYLE);
    DWORD ex = (DWORD)GetWindowLongPtr(w->hwnd, GWL_EXSTYLE);
    if (w->child) {
        QWidget* ph = hostOf(parent);
        auto* host = new HostWidget(w->hwnd, ph);
        host->lower();   // the first child is the top of the z-order
        w->host = host;
        w->outer = host;
    } else {
        HWND owner = GetOwnerWindow(w->hwnd);
        auto ow = wnd(owner);
        QWidget* ownerW = ow ? ow->outer.data() : nullptr;
        Qt::WindowFlags f = Qt::Window;
        if (!(style & WS_CAPTION)) f |= Qt::FramelessWindowHint;
        if (ex & WS_EX_TOOLWINDOW) f |= Qt::Tool;
        if (ex & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
        if (style & WS_CAPTION) {
            f |= Qt::WindowTitleHint;
            if (style & WS_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (style & WS_MINIMIZEBOX) f |= Qt::WindowMinimizeButtonHint;
            if (style & WS_MAXIMIZEBOX) f |= Qt::WindowMaximizeButtonHint;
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
        std::lock_guard<std::recursive_mutex> l(lock());
        g = w->geom;
        menuH = w->menuH;
    }
    w->outer->setGeometry(g);
    if (w->outer != w->host && w->host) w->host->setGeometry(0, menuH, g.width(), std::max(0, g.height() - menuH));
    if (w->menubar) w->menubar->setGeometry(0, 0, g.width(), menuH);
    if (w->ctl) w->ctl->layout(w);
}

static void ensureSurface(WndData* w) {
    QSize sz = w->clientSize().expandedTo(QSize(1, 1));
    std::lock_guard<std::mutex> g(w->surface->mu);
    if (w->surface->img.size() == sz) return;
    QImage img(sz, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    if (!w->surface->img.isNull()) {
        QPainter p(&img);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, w->surface->img);
    }
    w->surface->img = img;
}

HWND createWindow(const CREATESTRUCT& csIn, WKind kind, WNDPROC proc, CWnd* obj, std::unique_ptr<Control> ctl,
                  bool sendCreate) {
    CREATESTRUCT cs = csIn;
    HWND parent = cs.hwndParent;
    bool child = (cs.style & WS_CHILD) && parent;
    WINDOWOBJECTDESC d{};
    std::wstring cls = cs.lpszClass && !IS_INTRESOURCE(cs.lpszClass) ? cs.lpszClass : L"";
    d.className = cls.c_str();
    d.title = cs.lpszName;
    d.style = (DWORD)cs.style;
    d.exStyle = cs.dwExStyle;
    d.parent = child ? parent : nullptr;
    d.owner = child ? nullptr : (parent ? GetAncestorTopLevel(parent) : nullptr);
    d.id = child ? (UINT_PTR)cs.hMenu : 0;
    d.proc = proc;
    HWND h = CreateWindowObject(&d);
    if (!h) return nullptr;
    auto w = std::make_shared<WndData>();
    w->hwnd = h;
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
    if (!child && (uint32_t)x == 0x80000000u) { x = 40; y = 40; }
    if ((uint32_t)cx == 0x80000000u) { cx = 320; cy = 240; }
    if (kind == WKind::Combo && (cs.style & 3) != CBS_SIMPLE) cy = std::min(cy, 24);   // the closed box
    w->geom = QRect(x, y, std::max(0, cx), std::max(0, cy));
    w->update = QRegion(QRect(QPoint(), w->clientSize()));
    w->erase = true;
    if (obj) obj->m_hWnd = h;
    SetWindowObject(h, w.get());
    addWnd(w);
    ensureSurface(w.get());
    if (guiReady()) runOnGui([w] { makeWidgets(w); });
    if (sendCreate && !sendCreateMessages(h, cs)) return nullptr;
    return h;
}

bool sendCreateMessages(HWND h, CREATESTRUCT& cs) {
    auto w = wnd(h);
    if (!w) return false;
    ::SendMessage(h, WM_NCCREATE, 0, (LPARAM)&cs);
    if (::SendMessage(h, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        ::DestroyWindow(h);
        return false;
    }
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
    if (g_focus == h) g_focus = nullptr;
    if (g_capture == h) g_capture = nullptr;
    if (g_active == h) g_active = nullptr;
    if (g_tracked == h) g_tracked = nullptr;
    if (g_hoverWnd == h) g_hoverWnd = nullptr;
    if (w->rgn) { DeleteObject(w->rgn); w->rgn = nullptr; }
    CWnd* temp = w->temp;
    w->temp = nullptr;
    removeWnd(h);
    runOnGui([w] {
        // Children are deleted with their parent widget; a top-level frame goes itself.
        if (w->outer) {
            w->outer->hide();
            w->outer->deleteLater();
        }
        w->ctl.reset();
    });
    if (temp) {
        temp->m_hWnd = nullptr;
        delete temp;
    }
}

// ---- painting ----
static void schedulePaint(WndData* w) {
    bool post = false;
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        if (w->paintQueued || w->update.isEmpty() || !w->redraw) return;
        w->paintQueued = true;
        post = true;
    }
    if (!post) return;
    HWND h = w->hwnd;
    if (w->thread == guiThreadId()) {
        runOnGui([h] {
            QWidget* host = hostOf(h);
            if (host) QCoreApplication::postEvent(host, new QEvent(QEvent::Type(EvPaintRequest)), Qt::LowEventPriority);
            else if (auto ww = wnd(h)) ww->paintQueued = false;
        });
    } else {
        ::PostMessage(h, WM_PAINT, 0, 0);
    }
}

void invalidate(WndData* w, const QRegion* r, bool erase) {
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        QRegion all(QRect(QPoint(), w->clientSize()));
        w->update |= r ? (*r & all) : all;
        if (erase) w->erase = true;
    }
    schedulePaint(w);
}

void paintNow(HWND h) {
    auto w = wnd(h);
    if (!w) return;
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        w->paintQueued = false;
        if (w->update.isEmpty()) return;
    }
    ::SendMessage(h, WM_PAINT, 0, 0);
    std::lock_guard<std::recursive_mutex> g(lock());
    w->update = QRegion();
}

void flushPaints(HWND h) {
    auto w = wnd(h);
    if (!w) return;
    if (w->thread == GetCurrentThreadId()) paintNow(h);
    for (HWND c = ::GetWindow(h, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) flushPaints(c);
}

QImage renderWindow(HWND h) {
    QImage out;
    flushPaints(h);
    runOnGuiWait([&] {
        QCoreApplication::processEvents();
        auto w = wnd(h);
        if (!w || !w->outer) return;
        out = w->outer->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        if (w->rgn) {
            auto r = region(w->rgn);
            if (r) {
                for (int y = 0; y < out.height(); ++y)
                    for (int x = 0; x < out.width(); ++x)
                        if (!r->rgn.contains(QPoint(x, y))) out.setPixel(x, y, 0);
            }
        }
    });
    return out;
}

// ---- the host widget ----
HostWidget::HostWidget(HWND h, QWidget* parent) : QWidget(parent), m_h(h) {
    setMouseTracking(true);
    // Clicks do not move the focus by themselves; controls take it in their procedures.
    setFocusPolicy(Qt::NoFocus);
}

void HostWidget::paintEvent(QPaintEvent* e) {
    auto w = wnd(m_h);
    if (!w) return;
    QPainter p(this);
    std::lock_guard<std::mutex> g(w->surface->mu);
    p.setClipRegion(e->region());
    p.drawImage(0, 0, w->surface->img);
}

void HostWidget::setInnerFilter(QWidget* inner) { inner->installEventFilter(this); }

bool HostWidget::eventFilter(QObject* o, QEvent* e) {
    if (filterInner(o, e)) return true;
    return QWidget::eventFilter(o, e);
}

static UINT mkFlags(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
    UINT f = 0;
    if (b & Qt::LeftButton) f |= MK_LBUTTON;
    if (b & Qt::RightButton) f |= MK_RBUTTON;
    if (b & Qt::MiddleButton) f |= MK_MBUTTON;
    if (m & Qt::ShiftModifier) f |= MK_SHIFT;
    if (m & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

static HWND hostUnder(const QPoint& global) {
    QWidget* q = QApplication::widgetAt(global);
    return hwndOf(q);
}

static void handleMouse(HWND self, QMouseEvent* e) {
    QPoint gp = e->globalPosition().toPoint();
    HWND target = self;
    if (g_capture && IsWindow(g_capture)) target = g_capture;
    else if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonRelease) {
        HWND under = hostUnder(gp);
        if (under) target = under;
    }
    auto w = wnd(target);
    if (!w) return;
    if (!IsWindowEnabled(target)) return;
    QPoint cp = gp - clientOriginScreen(target);
    UINT msg = 0;
    Qt::MouseButton b = e->button();
    auto pick = [&](UINT l, UINT r, UINT m) { return b == Qt::LeftButton ? l : b == Qt::RightButton ? r : m; };
    switch (e->type()) {
    case QEvent::MouseButtonPress: msg = pick(WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN); break;
    case QEvent::MouseButtonRelease: msg = pick(WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP); break;
    case QEvent::MouseButtonDblClick: {
        bool dbl = w->kind != WKind::Generic || (w->classStyle & CS_DBLCLKS) || w->cwnd;
        msg = dbl ? pick(WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK) : pick(WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN);
        break;
    }
    case QEvent::MouseMove: msg = WM_MOUSEMOVE; break;
    default: return;
    }
    if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) {
        HWND cursorWnd = target;
        if (!g_capture) {
            LRESULT done = ::SendMessage(cursorWnd, WM_SETCURSOR, (WPARAM)cursorWnd, MAKELPARAM(HTCLIENT, msg));
            (void)done;
        }
    }
    if (msg == WM_MOUSEMOVE) mouseTrackOnMove(target, cp);
    g_hoverWnd = target;
    MSG m{target, msg, mkFlags(e->buttons(), e->modifiers()), MAKELPARAM(cp.x(), cp.y()), GetTickCount(), {gp.x(), gp.y()}};
    deliverInput(m);
}

thread_local int t_synthKey = 0;

static void handleKey(HWND self, QKeyEvent* e) {
    if (t_synthKey) return;
    HWND target = g_focus && IsWindow(g_focus) ? g_focus.load() : self;
    bool alt = e->modifiers() & Qt::AltModifier;
    UINT vk = vkFromQt(e->key(), e->modifiers());
    bool press = e->type() == QEvent::KeyPress;
    if (vk) setKeyDown(vk, press);
    if (e->key() == Qt::Key_Shift) setKeyDown(VK_SHIFT, press);
    if (e->key() == Qt::Key_Control) setKeyDown(VK_CONTROL, press);
    if (e->key() == Qt::Key_Alt) setKeyDown(VK_MENU, press);
    LPARAM lp = 1 | (press ? (e->isAutoRepeat() ? (1 << 30) : 0) : (3u << 30));
    if (vk) {
        MSG m{target, press ? (alt ? (UINT)WM_SYSKEYDOWN : (UINT)WM_KEYDOWN) : (alt ? (UINT)WM_SYSKEYUP : (UINT)WM_KEYUP),
              vk, lp, GetTickCount(), {0, 0}};
        deliverInput(m);
    }
    if (press && !alt) {
        QString t = e->text();
        for (QChar c : t) {
            if (!IsWindow(target)) break;
            MSG m{target, WM_CHAR, (WPARAM)c.unicode(), lp, GetTickCount(), {0, 0}};
            deliverInput(m);
        }
    }
}

static void qtFocusIn(HWND h) {
    if (g_focus != h && IsWindow(h)) ::SetFocus(h);
}

bool HostWidget::filterInner(QObject* o, QEvent* e) {
    (void)o;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // The window procedure hears of button presses on inner widgets; the widget handles them.
        if (e->spontaneous() && e->type() != QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(e);
            QPoint gp = me->globalPosition().toPoint();
            QPoint cp = gp - clientOriginScreen(m_h);
            UINT msg = 0;
            bool left = me->button() == Qt::LeftButton, right = me->button() == Qt::RightButton;
            if (e->type() == QEvent::MouseButtonPress) msg = left ? WM_LBUTTONDOWN : right ? WM_RBUTTONDOWN : 0;
            else if (e->type() == QEvent::MouseButtonRelease) msg = left ? WM_LBUTTONUP : right ? WM_RBUTTONUP : 0;
            else msg = left ? WM_LBUTTONDBLCLK : 0;
            if (msg) {
                MSG m{m_h, msg, mkFlags(me->buttons(), me->modifiers()), MAKELPARAM(cp.x(), cp.y()), GetTickCount(), {gp.x(), gp.y()}};
                deliverInput(m);
            }
        }
        return false;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (e->spontaneous()) {
            handleKey(m_h, static_cast<QKeyEvent*>(e));
            return true;
        }
        return false;
    case QEvent::FocusIn:
        qtFocusIn(m_h);
        return false;
    default:
        return false;
    }
}

bool HostWidget::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        handleMouse(m_h, static_cast<QMouseEvent*>(e));
        return true;
    case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(e);
        HWND target = g_focus && IsWindow(g_focus) ? g_focus.load() : m_h;
        QPoint gp = we->globalPosition().toPoint();
        MSG m{target, WM_MOUSEWHEEL, MAKEWPARAM(mkFlags(we->buttons(), we->modifiers()), (WORD)(short)we->angleDelta().y()),
              MAKELPARAM(gp.x(), gp.y()), GetTickCount(), {gp.x(), gp.y()}};
        deliverInput(m);
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        handleKey(m_h, static_cast<QKeyEvent*>(e));
        return true;
    case QEvent::FocusIn:
        qtFocusIn(m_h);
        break;
    case QEvent::Leave:
        mouseTrackOnLeave(m_h);
        break;
    case QEvent::ContextMenu:
        return true;   // WM_CONTEXTMENU comes from the right button's release
    default:
        if (e->type() == QEvent::Type(EvPaintRequest)) {
            paintNow(m_h);
            return true;
        }
        break;
    }
    return QWidget::event(e);
}

// ---- mouse tracking ----
void mouseTrackOnMove(HWND h, const QPoint& client) {
    if (g_tracked && g_tracked != h && IsWindow(g_tracked)) {
        auto t = wnd(g_tracked);
        if (t && (t->trackFlags & TME_LEAVE)) {
            t->trackFlags &= ~(TME_LEAVE | TME_HOVER);
            ::PostMessage(g_tracked, WM_MOUSELEAVE, 0, 0);
        }
        g_tracked = nullptr;
    }
    auto w = wnd(h);
    if (!w) return;
    if (w->trackFlags & TME_HOVER) {
        unsigned serial = ++w->hoverSerial;
        DWORD t = w->hoverTime == HOVER_DEFAULT ? 400 : std::max<DWORD>(1, w->hoverTime);
        runOnGui([h, serial, t, client] {
            QTimer::singleShot((int)t, [h, serial, client] {
                auto ww = wnd(h);
                if (!ww || ww->hoverSerial != serial || !(ww->trackFlags & TME_HOVER)) return;
                ww->trackFlags &= ~TME_HOVER;
                ::PostMessage(h, WM_MOUSEHOVER, 0, MAKELPARAM(client.x(), client.y()));
            });
        });
    }
}

void mouseTrackOnLeave(HWND h) {
    auto w = wnd(h);
    if (!w || !(w->trackFlags & TME_LEAVE)) return;
    QPoint p = QCursor::pos() - clientOriginScreen(h);
    if (QRect(QPoint(), w->clientSize()).contains(p) && hostUnder(QCursor::pos()) == h) return;
    w->trackFlags &= ~(TME_LEAVE | TME_HOVER);
    if (g_tracked == h) g_tracked = nullptr;
    ::PostMessage(h, WM_MOUSELEAVE, 0, 0);
}

// ---- keys ----
UINT vkFromQt(int key, Qt::KeyboardModifiers mods) {
    bool pad = mods & Qt::KeypadModifier;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return (UINT)key;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return pad ? VK_NUMPAD0 + (key - Qt::Key_0) : (UINT)key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_Plus: return pad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Minus: return pad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Asterisk: return pad ? VK_MULTIPLY : '8';
    case Qt::Key_Slash: return pad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Period: return pad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Semicolon: return VK_OEM_1;
    case Qt::Key_Apostrophe: return VK_OEM_7;
    case Qt::Key_BracketLeft: return VK_OEM_4;
    case Qt::Key_BracketRight: return VK_OEM_6;
    case Qt::Key_Backslash: return VK_OEM_5;
    case Qt::Key_QuoteLeft: return VK_OEM_3;
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Pause: return VK_PAUSE;
    default: return 0;
    }
}

int qtKeyFromVk(UINT vk) {
    if (vk >= 'A' && vk <= 'Z') return (int)vk;
    if (vk >= '0' && vk <= '9') return (int)vk;
    if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (int)(vk - VK_F1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return Qt::Key_0 + (int)(vk - VK_NUMPAD0);
    switch (vk) {
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_TAB: return Qt::Key_Tab;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_SPACE: return Qt::Key_Space;
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_ADD: case VK_OEM_PLUS: return Qt::Key_Plus;
    case VK_SUBTRACT: case VK_OEM_MINUS: return Qt::Key_Minus;
    case VK_MULTIPLY: return Qt::Key_Asterisk;
    case VK_OEM_PERIOD: case VK_DECIMAL: return Qt::Key_Period;
    default: return 0;
    }
}

void setKeyDown(UINT vk, bool down) {
    vk &= 0xFF;
    if (down) {
        if (!(g_keys[vk] & 0x80)) g_keys[vk] ^= 1;   // toggle on each new press
        g_keys[vk] |= 0x80;
    } else {
        g_keys[vk] &= ~0x80;
    }
}

bool keyDown(UINT vk) { return g_keys[vk & 0xFF] & 0x80; }

// ---- the layer's default window behaviour ----
HBRUSH ctlColor(HWND ctl, UINT msg, HDC dc) {
    HWND parent = ::GetParent(ctl);
    if (!parent || !IsWindow(parent) || !(GetWindowLongPtr(ctl, GWL_STYLE) & WS_CHILD)) parent = ctl;
    return (HBRUSH)::SendMessage(parent, msg, (WPARAM)dc, (LPARAM)ctl);
}

void notifyParent(HWND ctl, UINT code) {
    HWND p = ::GetParent(ctl);
    if (p && (GetWindowLongPtr(ctl, GWL_STYLE) & WS_CHILD))
        ::SendMessage(p, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(ctl), code), (LPARAM)ctl);
}

LRESULT notifyParentNM(HWND ctl, UINT code, NMHDR* hdr) {
    HWND p = ::GetParent(ctl);
    if (!p) return 0;
    NMHDR local{};
    if (!hdr) hdr = &local;
    hdr->hwndFrom = ctl;
    hdr->idFrom = ::GetDlgCtrlID(ctl);
    hdr->code = code;
    return ::SendMessage(p, WM_NOTIFY, hdr->idFrom, (LPARAM)hdr);
}

static void eraseDefault(HWND h, HDC dc) {
    auto w = wnd(h);
    if (!w) return;
    HBRUSH b = w->bgBrush;
    if (w->kind == WKind::Dialog) {
        HBRUSH r = (HBRUSH)::SendMessage(h, WM_CTLCOLORDLG, (WPARAM)dc, (LPARAM)h);
        if (r) b = r;
    }
    if (!b) return;
    RECT rc;
    ::GetClientRect(h, &rc);
    FillRect(dc, &rc, b);
}

LRESULT defProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_ERASEBKGND: eraseDefault(h, (HDC)wp); return 1;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: {
        HDC dc = (HDC)wp;
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) {
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            return (LRESULT)GetSysColorBrush(COLOR_WINDOW);
        }
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return (LRESULT)GetSysColorBrush(COLOR_BTNFACE);
    }
    case WM_SETTEXT: {
        ::SetWindowText(h, (LPCTSTR)lp);
        auto w = wnd(h);
        if (w && !w->child) {
            QString t = qs((LPCTSTR)lp);
            runOnGui([h, t] { auto ww = wnd(h); if (ww && ww->outer) ww->outer->setWindowTitle(t); });
        }
        if (w) invalidate(w.get(), nullptr, true);
        return TRUE;
    }
    case WM_GETTEXT: case WM_GETTEXTLENGTH: return ::DefWindowProc(h, msg, wp, lp);
    case WM_SETFONT: {
        auto w = wnd(h);
        if (w) {
            w->font = (HFONT)wp;
            if (LOWORD(lp)) invalidate(w.get(), nullptr, true);
        }
        return 0;
    }
    case WM_GETFONT: { auto w = wnd(h); return w ? (LRESULT)w->font : 0; }
    case WM_SETICON: {
        auto w = wnd(h);
        if (!w) return 0;
        HICON old = wp == ICON_BIG ? w->iconBig : w->iconSmall;
        (wp == ICON_BIG ? w->iconBig : w->iconSmall) = (HICON)lp;
        if (auto ic = icon((HICON)lp)) {
            QImage img = ic->img;
            runOnGui([h, img] { auto ww = wnd(h); if (ww && ww->outer) ww->outer->setWindowIcon(QIcon(QPixmap::fromImage(img))); });
        }
        return (LRESULT)old;
    }
    case WM_GETICON: { auto w = wnd(h); return w ? (LRESULT)(wp == ICON_BIG ? w->iconBig : w->iconSmall) : 0; }
    case WM_SETCURSOR: {
        HWND p = ::GetParent(h);
        if (p && (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) && ::SendMessage(p, WM_SETCURSOR, wp, lp)) return TRUE;
        if (LOWORD(lp) == HTCLIENT) {
            auto w = wnd(h);
            if (w && w->cursor) ::SetCursor(w->cursor);
        }
        return FALSE;
    }
    case WM_KEYUP: case WM_SYSKEYUP:
        // The menu key and Shift+F10 ask for the context menu at the keyboard's place.
        if (wp == VK_APPS || (wp == VK_F10 && GetKeyState(VK_SHIFT) < 0)) ::SendMessage(h, WM_CONTEXTMENU, (WPARAM)h, (LPARAM)-1);
        return 0;
    case WM_RBUTTONUP: {
        POINT pt{(short)LOWORD(lp), (short)HIWORD(lp)};
        ::ClientToScreen(h, &pt);
        ::SendMessage(h, WM_CONTEXTMENU, (WPARAM)h, MAKELPARAM(pt.x, pt.y));
        return 0;
    }
    case WM_CONTEXTMENU: {
        HWND p = ::GetParent(h);
        if (p && (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) return ::SendMessage(p, WM_CONTEXTMENU, wp, lp);
        return 0;
    }
    case WM_SYSCOMMAND:
        switch (wp & 0xFFF0) {
        case SC_CLOSE: ::SendMessage(h, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ::ShowWindow(h, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ::ShowWindow(h, SW_MAXIMIZE); break;
        case SC_RESTORE: ::ShowWindow(h, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_CLOSE: ::DestroyWindow(h); return 0;
    case WM_NCDESTROY: onNcDestroy(h); return 0;
    case WM_MOUSEACTIVATE: return 1;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_GETDLGCODE: return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_NKDM_RESTORE_FRONT: {
        ::ShowWindow(h, SW_RESTORE);
        HWND pop = ::GetLastActivePopup(h);
        ::SetForegroundWindow(pop ? pop : h);
        return 0;
    }
    case WM_SETREDRAW: {
        auto w = wnd(h);
        if (w) {
            w->redraw = wp != 0;
            if (w->redraw) schedulePaint(w.get());
        }
        return 0;
    }
    case WM_NKDM_FIRST + 1: {   // input handed over from the user-interface thread
        MSG* m = reinterpret_cast<MSG*>(lp);
        if (m) {
            MSG copy = *m;
            delete m;
            if (!preTranslate(&copy)) ::DispatchMessage(&copy);
        }
        return 0;
    }
    default: return ::DefWindowProc(h, msg, wp, lp);
    }
}

void deliverInput(MSG m) {
    auto w = wnd(m.hwnd);
    if (!w) return;
    if (w->thread == GetCurrentThreadId()) {
        if (!preTranslate(&m)) ::DispatchMessage(&m);
    } else {
        MSG* copy = new MSG(m);
        if (!::PostMessage(m.hwnd, WM_NKDM_FIRST + 1, 0, (LPARAM)copy)) delete copy;
    }
}

static void applyCursor(HWND h, HCURSOR c) {
    auto ic = icon(c);
    if (!ic) return;
    int shape = ic->shape;
    QImage img = ic->img;
    int hx = ic->hotX, hy = ic->hotY;
    runOnGui([h, shape, img, hx, hy] {
        QWidget* host = hostOf(h);
        if (!host) return;
        if (shape >= 0) host->setCursor(QCursor(Qt::CursorShape(shape)));
        else host->setCursor(QCursor(QPixmap::fromImage(img), hx, hy));
    });
}

}  // namespace uiimpl

// ---- window-level routines ----
BOOL ShowWindow(HWND h, int cmd) {
    auto w = wnd(h);
    if (!w) return FALSE;
    bool was = w->visible;
    bool show = cmd != SW_HIDE;
    bool noAct = cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWNA || cmd == SW_SHOWMINNOACTIVE;
    if (was != show) ::SendMessage(h, WM_SHOWWINDOW, show, 0);
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        w->visible = show;
        if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE) w->minimized = true;
        else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) { w->minimized = false; w->maximized = false; }
        else if (cmd == SW_MAXIMIZE) { w->maximized = true; w->minimized = false; }
        if (show && !w->child && !noAct && !w->minimized) g_active = h;
        if (show && !w->child) {
            HWND owner = GetOwnerWindow(h);
            if (auto o = wnd(owner)) o->lastPopup = h;
        }
    }
    bool minimized = w->minimized, maximized = w->maximized;
    runOnGui([h, show, noAct, minimized, maximized, cmd] {
        auto ww = wnd(h);
        if (!ww || !ww->outer) return;
        if (!show) { ww->outer->hide(); return; }
        if (noAct) ww->outer->setAttribute(Qt::WA_ShowWithoutActivating, true);
        if (ww->child) { ww->outer->show(); return; }
        if (minimized) ww->outer->showMinimized();
        else if (maximized) ww->outer->showMaximized();
        else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) ww->outer->showNormal();
        else ww->outer->show();
        if (!noAct && !ww->noActivate) { ww->outer->raise(); ww->outer->activateWindow(); }
    });
    if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED) ::SendMessage(h, WM_SIZE, SIZE_MINIMIZED, 0);
    else if (cmd == SW_RESTORE && was) {
        QSize c = w->clientSize();
        ::SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width(), c.height()));
    }
    if (show && !was) invalidate(w.get(), nullptr, true);
    return was;
}

BOOL IsWindowVisible(HWND h) {
    for (auto w = wnd(h); w; w = w->child ? wnd(::GetParent(w->hwnd)) : nullptr) {
        if (!w->visible) return FALSE;
        if (!w->child) return TRUE;
    }
    return FALSE;
}

BOOL IsWindowEnabled(HWND h) { auto w = wnd(h); return w && w->enabled; }

BOOL EnableWindow(HWND h, BOOL enable) {
    auto w = wnd(h);
    if (!w) return FALSE;
    bool was = w->enabled;
    bool en = enable != 0;
    if (was == en) return !was;
    w->enabled = en;
    if (!en && (g_focus == h || ::IsChild(h, g_focus))) g_focus = nullptr;
    runOnGui([h, en] {
        auto ww = wnd(h);
        if (!ww || !ww->outer) return;
        ww->outer->setEnabled(en);
        if (ww->ctl) ww->ctl->enabledChanged(ww.get());
    });
    ::SendMessage(h, WM_ENABLE, en, 0);
    invalidate(w.get(), nullptr, true);
    return !was;
}

BOOL IsIconic(HWND h) { auto w = wnd(h); return w && w->minimized; }
BOOL IsZoomed(HWND h) { auto w = wnd(h); return w && w->maximized; }

static void moveTo(HWND h, const QRect& r, bool repaint) {
    auto w = wnd(h);
    if (!w) return;
    QRect old;
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        old = w->geom;
        w->geom = QRect(r.topLeft(), QSize(std::max(0, r.width()), std::max(0, r.height())));
    }
    bool sized = old.size() != w->geom.size();
    bool moved = old.topLeft() != w->geom.topLeft();
    if (sized) ensureSurface(w.get());
    runOnGui([h] { auto ww = wnd(h); if (ww) setWidgetGeometry(ww.get()); });
    if (moved) ::SendMessage(h, WM_MOVE, 0, MAKELPARAM(w->geom.x(), w->geom.y()));
    if (sized) {
        QSize c = w->clientSize();
        ::SendMessage(h, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(c.width(), c.height()));
    }
    if (repaint && (sized || moved)) {
        invalidate(w.get(), nullptr, true);
        if (w->child && moved) {
            // The parent shows again where the child was.
            if (auto p = wnd(::GetParent(h))) {
                QRegion r2(old);
                invalidate(p.get(), &r2, true);
            }
        }
    }
}

BOOL MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL repaint) {
    if (!wnd(h)) return FALSE;
    moveTo(h, QRect(x, y, cx, cy), repaint);
    return TRUE;
}

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
    auto w = wnd(h);
    if (!w) return FALSE;
    QRect r = w->geom;
    if (!(flags & SWP_NOMOVE)) r.moveTo(x, y);
    if (!(flags & SWP_NOSIZE)) r.setSize(QSize(cx, cy));
    if (!(flags & (SWP_NOMOVE)) || !(flags & SWP_NOSIZE)) moveTo(h, r, !(flags & SWP_NOREDRAW));
    if (!(flags & SWP_NOZORDER)) {
        bool topmost = after == HWND_TOPMOST, notop = after == HWND_NOTOPMOST;
        if (topmost || notop) w->topmost = topmost;
        runOnGui([h, after, topmost, notop] {
            auto ww = wnd(h);
            if (!ww || !ww->outer) return;
            if ((topmost || notop) && !ww->child) {
                bool vis = ww->outer->isVisible();
                ww->outer->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
                if (vis) ww->outer->show();
            }
            if (after == HWND_BOTTOM) ww->outer->lower();
            else if (after == HWND_TOP || topmost) ww->outer->raise();
            else if (!notop) {
                auto a = wnd(after);
                if (a && a->outer) ww->outer->stackUnder(a->outer);
            }
        });
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(h, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(h, SW_HIDE);
    return TRUE;
}

BOOL BringWindowToTop(HWND h) { return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL GetWindowRect(HWND h, LPRECT r) {
    auto w = wnd(h);
    if (!w || !r) {
        if (h == GetDesktopWindow() && r) { *r = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; return TRUE; }
        return FALSE;
    }
    QRect g = w->geom;
    if (w->child) g.moveTopLeft(clientOriginScreen(::GetParent(h)) + g.topLeft());
    *r = wr(g);
    return TRUE;
}

BOOL GetClientRect(HWND h, LPRECT r) {
    auto w = wnd(h);
    if (!r) return FALSE;
    if (!w) {
        if (h == GetDesktopWindow()) { *r = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; return TRUE; }
        return FALSE;
    }
    QSize c = w->clientSize();
    *r = RECT{0, 0, c.width(), c.height()};
    return TRUE;
}

BOOL ClientToScreen(HWND h, LPPOINT p) {
    if (!p || !wnd(h)) return FALSE;
    QPoint o = clientOriginScreen(h);
    p->x += o.x();
    p->y += o.y();
    return TRUE;
}

BOOL ScreenToClient(HWND h, LPPOINT p) {
    if (!p || !wnd(h)) return FALSE;
    QPoint o = clientOriginScreen(h);
    p->x -= o.x();
    p->y -= o.y();
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n) {
    QPoint a = (from && wnd(from)) ? clientOriginScreen(from) : QPoint();
    QPoint b = (to && wnd(to)) ? clientOriginScreen(to) : QPoint();
    QPoint d = a - b;
    for (UINT i = 0; i < n; ++i) { pts[i].x += d.x(); pts[i].y += d.y(); }
    return MAKELONG((WORD)(short)d.x(), (WORD)(short)d.y());
}

BOOL AdjustWindowRectEx(LPRECT r, DWORD, BOOL menu, DWORD) {
    // Frames belong to the desktop here, so the window is its client area plus a menu bar.
    if (!r) return FALSE;
    if (menu) r->top -= GetSystemMetrics(SM_CYMENU);
    return TRUE;
}
BOOL AdjustWindowRect(LPRECT r, DWORD style, BOOL menu) { return AdjustWindowRectEx(r, style, menu, 0); }

HWND WindowFromPoint(POINT p) {
    HWND h = nullptr;
    runOnGuiWait([&] { h = hostUnder(QPoint(p.x, p.y)); });
    return h;
}

HWND ChildWindowFromPoint(HWND parent, POINT p) {
    auto pw = wnd(parent);
    if (!pw) return nullptr;
    if (!QRect(QPoint(), pw->clientSize()).contains(QPoint(p.x, p.y))) return nullptr;
    for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        auto cw = wnd(c);
        if (cw && cw->geom.contains(QPoint(p.x, p.y))) return c;
    }
    return parent;
}

HWND GetTopWindow(HWND h) { return ::GetWindow(h ? h : GetDesktopWindow(), GW_CHILD); }

BOOL InvalidateRect(HWND h, const RECT* r, BOOL erase) {
    auto w = wnd(h);
    if (!w) {
        if (!h) {   // every window
            EnumWindows([](HWND x, LPARAM e) -> BOOL { InvalidateRect(x, nullptr, (BOOL)e); return TRUE; }, erase);
            return TRUE;
        }
        return FALSE;
    }
    if (r) {
        QRegion q(qr(*r));
        invalidate(w.get(), &q, erase);
    } else {
        invalidate(w.get(), nullptr, erase);
    }
    return TRUE;
}

BOOL InvalidateRgn(HWND h, HRGN rgn, BOOL erase) {
    auto w = wnd(h);
    if (!w) return FALSE;
    auto r = region(rgn);
    if (r) invalidate(w.get(), &r->rgn, erase);
    else invalidate(w.get(), nullptr, erase);
    return TRUE;
}

BOOL ValidateRect(HWND h, const RECT* r) {
    auto w = wnd(h);
    if (!w) return FALSE;
    std::lock_guard<std::recursive_mutex> g(lock());
    if (r) w->update -= QRegion(qr(*r));
    else w->update = QRegion();
    return TRUE;
}

BOOL UpdateWindow(HWND h) {
    auto w = wnd(h);
    if (!w) return FALSE;
    if (w->thread == GetCurrentThreadId()) paintNow(h);
    return TRUE;
}

BOOL RedrawWindow(HWND h, const RECT* r, HRGN rgn, UINT flags) {
    auto w = wnd(h);
    if (!w) return FALSE;
    if (flags & RDW_INVALIDATE) {
        if (rgn) InvalidateRgn(h, rgn, (flags & RDW_ERASE) != 0);
        else InvalidateRect(h, r, (flags & RDW_ERASE) != 0);
        if (flags & RDW_ALLCHILDREN)
            for (HWND c = ::GetWindow(h, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) RedrawWindow(c, nullptr, nullptr, flags);
    }
    if (flags & RDW_VALIDATE) ValidateRect(h, r);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        if (flags & RDW_ALLCHILDREN) flushPaints(h);
        else UpdateWindow(h);
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND h, LPRECT r, BOOL) {
    auto w = wnd(h);
    if (!w) return FALSE;
    std::lock_guard<std::recursive_mutex> g(lock());
    if (r) *r = w->update.isEmpty() ? RECT{0, 0, 0, 0} : wr(w->update.boundingRect());
    return !w->update.isEmpty();
}

int SetWindowRgn(HWND h, HRGN rgn, BOOL redraw) {
    auto w = wnd(h);
    if (!w) return 0;
    HRGN old = w->rgn;
    w->rgn = rgn;
    if (old && old != rgn) DeleteObject(old);
    QRegion q;
    bool has = false;
    if (auto r = region(rgn)) { q = r->rgn; has = true; }
    runOnGui([h, q, has] {
        auto ww = wnd(h);
        if (!ww || !ww->outer) return;
        if (has) ww->outer->setMask(q);
        else ww->outer->clearMask();
    });
    if (redraw) invalidate(w.get(), nullptr, true);
    return 1;
}

int GetWindowRgn(HWND h, HRGN rgn) {
    auto w = wnd(h);
    if (!w || !w->rgn) return ERROR;
    return CombineRgn(rgn, w->rgn, nullptr, RGN_COPY);
}

BOOL LockWindowUpdate(HWND) { return TRUE; }

HWND SetFocus(HWND h) {
    HWND old = g_focus;
    if (h == old) return old;
    if (h && !IsWindow(h)) return nullptr;
    if (h && !IsWindowEnabled(h)) return nullptr;
    g_focus = h;
    if (old && IsWindow(old)) ::SendMessage(old, WM_KILLFOCUS, (WPARAM)h, 0);
    if (h && g_focus == h) {
        ::SendMessage(h, WM_SETFOCUS, (WPARAM)old, 0);
        runOnGui([h] {
            auto w = wnd(h);
            if (!w || !w->host) return;
            QWidget* fw = w->host->focusProxy() ? w->host->focusProxy() : w->host.data();
            if (!fw->hasFocus()) fw->setFocus(Qt::OtherFocusReason);
        });
    }
    return old;
}

HWND GetFocus() { return g_focus; }

HWND SetActiveWindow(HWND h) {
    HWND old = g_active;
    auto w = wnd(h);
    if (!w) return nullptr;
    HWND top = GetAncestorTopLevel(h);
    if (top == old) return old;
    g_active = top;
    if (old && IsWindow(old)) ::SendMessage(old, WM_ACTIVATE, WA_INACTIVE, (LPARAM)top);
    ::SendMessage(top, WM_ACTIVATE, WA_ACTIVE, (LPARAM)old);
    runOnGui([top] { auto t = wnd(top); if (t && t->outer) t->outer->activateWindow(); });
    return old;
}

HWND GetActiveWindow() { return g_active; }

BOOL SetForegroundWindow(HWND h) {
    if (!wnd(h)) return FALSE;
    SetActiveWindow(h);
    HWND top = GetAncestorTopLevel(h);
    runOnGui([top] { auto t = wnd(top); if (t && t->outer) t->outer->raise(); });
    return TRUE;
}

HWND GetForegroundWindow() { return g_active; }

HWND GetLastActivePopup(HWND h) {
    auto w = wnd(h);
    if (!w) return nullptr;
    HWND p = w->lastPopup;
    if (p && IsWindow(p) && IsWindowVisible(p) && GetOwnerWindow(p) == h) return p;
    return h;
}

HWND SetCapture(HWND h) {
    HWND old = g_capture;
    g_capture = h;
    if (old && old != h && IsWindow(old)) ::SendMessage(old, WM_CAPTURECHANGED, 0, (LPARAM)h);
    return old;
}

BOOL ReleaseCapture() {
    HWND old = g_capture;
    g_capture = nullptr;
    if (old && IsWindow(old)) ::SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return g_capture; }

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT t) {
    if (!t) return FALSE;
    if (t->dwFlags & TME_QUERY) {
        auto w = wnd(g_tracked);
        t->hwndTrack = g_tracked;
        t->dwFlags = w ? w->trackFlags : 0;
        return TRUE;
    }
    auto w = wnd(t->hwndTrack);
    if (!w) return FALSE;
    if (t->dwFlags & TME_CANCEL) {
        w->trackFlags &= ~(t->dwFlags & (TME_HOVER | TME_LEAVE));
        return TRUE;
    }
    w->trackFlags |= t->dwFlags & (TME_HOVER | TME_LEAVE);
    if (t->dwFlags & TME_HOVER) w->hoverTime = t->dwHoverTime;
    if (t->dwFlags & TME_LEAVE) {
        if (g_tracked && g_tracked != t->hwndTrack) {
            if (auto o = wnd(g_tracked)) {
                if (o->trackFlags & TME_LEAVE) ::PostMessage(g_tracked, WM_MOUSELEAVE, 0, 0);
                o->trackFlags &= ~(TME_LEAVE | TME_HOVER);
            }
        }
        g_tracked = t->hwndTrack;
        // The mouse may already be elsewhere.
        if (g_hoverWnd && g_hoverWnd != t->hwndTrack) {
            w->trackFlags &= ~(TME_LEAVE | TME_HOVER);
            g_tracked = nullptr;
            ::PostMessage(t->hwndTrack, WM_MOUSELEAVE, 0, 0);
        }
    }
    if (t->dwFlags & TME_HOVER) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(t->hwndTrack, &p);
        mouseTrackOnMove(t->hwndTrack, QPoint(p.x, p.y));
    }
    return TRUE;
}

SHORT GetKeyState(int vk) {
    unsigned char k = g_keys[vk & 0xFF];
    if (guiReady() && onGui() && (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) && !(k & 0x80)) {
        Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
        bool d = (vk == VK_SHIFT && (m & Qt::ShiftModifier)) || (vk == VK_CONTROL && (m & Qt::ControlModifier)) ||
                 (vk == VK_MENU && (m & Qt::AltModifier));
        if (d) k |= 0x80;
    }
    return (SHORT)(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}
SHORT GetAsyncKeyState(int vk) { return (SHORT)(GetKeyState(vk) & 0x8000); }
BOOL GetKeyboardState(PBYTE keys) {
    if (!keys) return FALSE;
    std::memcpy(keys, g_keys, 256);
    return TRUE;
}

UINT GetDoubleClickTime() {
    if (guiReady()) return (UINT)QGuiApplication::styleHints()->mouseDoubleClickInterval();
    return 500;
}

BOOL GetCursorPos(LPPOINT p) {
    if (!p) return FALSE;
    QPoint q = QCursor::pos();
    *p = POINT{q.x(), q.y()};
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    runOnGui([x, y] { QCursor::setPos(x, y); });
    return TRUE;
}

HCURSOR LoadCursor(HINSTANCE, LPCTSTR name) {
    static std::mutex mu;
    static std::map<uintptr_t, HCURSOR> cache;
    if (!IS_INTRESOURCE(name)) return nullptr;
    std::lock_guard<std::mutex> g(mu);
    uintptr_t id = (uintptr_t)name;
    auto it = cache.find(id);
    if (it != cache.end()) return it->second;
    int shape;
    switch (id) {
    case 32512: shape = Qt::ArrowCursor; break;
    case 32513: shape = Qt::IBeamCursor; break;
    case 32514: shape = Qt::WaitCursor; break;
    case 32515: shape = Qt::CrossCursor; break;
    case 32516: shape = Qt::UpArrowCursor; break;
    case 32642: shape = Qt::SizeFDiagCursor; break;
    case 32643: shape = Qt::SizeBDiagCursor; break;
    case 32644: shape = Qt::SizeHorCursor; break;
    case 32645: shape = Qt::SizeVerCursor; break;
    case 32646: shape = Qt::SizeAllCursor; break;
    case 32648: shape = Qt::ForbiddenCursor; break;
    case 32649: shape = Qt::PointingHandCursor; break;
    case 32650: shape = Qt::BusyCursor; break;
    default: return nullptr;
    }
    auto o = std::make_shared<IconObj>();
    o->cursor = true;
    o->shape = shape;
    o->stock = true;
    o->img = QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
    o->img.fill(Qt::transparent);
    HCURSOR h = static_cast<HCURSOR>(addObj(o));
    cache[id] = h;
    return h;
}

HCURSOR SetCursor(HCURSOR c) {
    HCURSOR old = g_cursor;
    g_cursor = c;
    HWND h = g_capture ? g_capture : g_hoverWnd;
    if (h && c) applyCursor(h, c);
    return old;
}

HCURSOR GetCursor() { return g_cursor; }
int ShowCursor(BOOL show) { static int n = 0; n += show ? 1 : -1; return n; }

HICON LoadIcon(HINSTANCE, LPCTSTR name) {
    static std::mutex mu;
    static std::map<uintptr_t, HICON> cache;
    if (!IS_INTRESOURCE(name)) return nullptr;
    std::lock_guard<std::mutex> g(mu);
    uintptr_t id = (uintptr_t)name;
    auto it = cache.find(id);
    if (it != cache.end()) return it->second;
    // Standard icons: a plain coloured disc, enough to show which one it is.
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = id == 32513 ? QColor(200, 0, 0) : id == 32515 ? QColor(230, 180, 0) : QColor(0, 90, 200);
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawEllipse(2, 2, 28, 28);
    }
    HICON h = newIcon(img);
    if (auto o = icon(h)) o->stock = true;
    cache[id] = h;
    return h;
}

int GetSystemMetrics(int i) {
    QRect s(0, 0, 1024, 768), avail = s;
    if (guiReady()) {
        if (QScreen* sc = QGuiApplication::primaryScreen()) { s = sc->geometry(); avail = sc->availableGeometry(); }
    }
    switch (i) {
    case SM_CXSCREEN: return s.width();
    case SM_CYSCREEN: return s.height();
    case SM_CXFULLSCREEN: case SM_CXMAXIMIZED: return avail.width();
    case SM_CYFULLSCREEN: case SM_CYMAXIMIZED: return avail.height();
    case SM_CXVSCROLL: case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 0;
    case SM_CXBORDER: case SM_CYBORDER: case SM_CXEDGE: case SM_CYEDGE: return 0;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: case SM_CXFRAME: case SM_CYFRAME: return 0;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 22;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CMONITORS: return 1;
    default: return 0;
    }
}

BOOL SystemParametersInfo(UINT action, UINT, PVOID pv, UINT) {
    if (action == SPI_GETWORKAREA && pv) {
        QRect a(0, 0, 1024, 768);
        if (guiReady()) if (QScreen* sc = QGuiApplication::primaryScreen()) a = sc->availableGeometry();
        *static_cast<RECT*>(pv) = wr(a);
        return TRUE;
    }
    return FALSE;
}

DWORD GetDialogBaseUnits() { return MAKELONG(6, 13); }

HWND CreateWindowEx(DWORD exStyle, LPCTSTR className, LPCTSTR title, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU menuOrId, HINSTANCE inst, LPVOID param) {
    std::wstring cls = className && !IS_INTRESOURCE(className) ? className : L"";
    WKind kind = kindFromClass(cls);
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(lock());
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
    auto& s = (*names)[buf];
    s = buf;
    return s.c_str();
}
