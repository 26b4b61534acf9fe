// The layer's record of each window and its Qt widgets. Private to the layer.
#pragma once

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <ui/ui.h>

#include "gdi_impl.h"

class QMenuBar;
class QEventLoop;

namespace uiimpl {

enum class WKind { Generic, Dialog, Button, Static, Edit, Combo, ListView, Header, Tab, Progress, Slider, IpAddress, ScrollBar };

class HostWidget;
struct WndData;

// Behaviour of one kind of control (its class procedure and widgets).
struct Control {
    virtual ~Control() = default;
    // Called on the user-interface thread once the host widget exists.
    virtual void attach(WndData*) {}
    // Geometry or font changed (user-interface thread).
    virtual void layout(WndData*) {}
    virtual void enabledChanged(WndData*) {}
    // The style bits changed at run time (user-interface thread).
    virtual void styleChanged(WndData*) {}
};

struct DialogState;

struct WndData {
    HWND hwnd = nullptr;
    DWORD thread = 0;
    // Input from the user-interface thread for a window of another thread, taken in order by the
    // window's own thread (under lock()); it goes with the window, whichever thread ends first.
    std::deque<MSG> pendingInput;
    WKind kind = WKind::Generic;
    std::wstring className;
    UINT classStyle = 0;
    HBRUSH bgBrush = nullptr;      // class background (brush or colour index + 1)
    HCURSOR cursor = nullptr;      // class cursor
    bool child = false;
    bool fixedFrame = false;       // top-level without a sizing border: the desktop keeps its size

    // Guarded by the layer lock.
    QRect geom;                    // child: parent client coordinates; top-level: screen
    int menuH = 0;
    bool visible = false;
    bool enabled = true;
    bool minimized = false;
    bool maximized = false;
    bool topmost = false;
    bool noActivate = false;
    HFONT font = nullptr;
    HICON iconBig = nullptr, iconSmall = nullptr;
    HMENU menu = nullptr;
    HRGN rgn = nullptr;
    QRegion update;
    bool erase = false;
    bool paintQueued = false;
    bool redraw = true;
    DWORD trackFlags = 0;
    DWORD hoverTime = 400;
    unsigned hoverSerial = 0;
    HWND lastPopup = nullptr;

    std::shared_ptr<Surface> surface;
    std::unique_ptr<Control> ctl;
    DialogState* dlg = nullptr;
    CWnd* cwnd = nullptr;          // the permanent object, if any
    CWnd* temp = nullptr;          // a temporary wrapper made by FromHandle

    // User-interface thread only.
    QPointer<QWidget> outer;       // frame of a top-level window, or the host itself
    QPointer<HostWidget> host;     // the client area
    QPointer<QMenuBar> menubar;
    bool widgetsMade = false;

    QSize clientSize() const { return QSize(geom.width(), std::max(0, geom.height() - menuH)); }
};

// ---- registry ----
std::recursive_mutex& lock();
std::shared_ptr<WndData> wnd(HWND h);
void addWnd(std::shared_ptr<WndData> w);
void removeWnd(HWND h);

// ---- threads ----
bool onGui();
DWORD guiThreadId();
void runOnGui(std::function<void()> fn);            // asynchronous from other threads, at once on the GUI thread
void runOnGuiWait(std::function<void()> fn);        // waits, serving sent messages meanwhile
bool guiReady();

// ---- windows ----
HWND createWindow(const CREATESTRUCT& cs, WKind kind, WNDPROC proc, CWnd* obj, std::unique_ptr<Control> ctl,
                  bool sendCreate);
bool sendCreateMessages(HWND h, CREATESTRUCT& cs);
WKind kindFromClass(const std::wstring& cls);
WNDPROC registeredProc(const std::wstring& cls, WKind* kind);
bool keyDown(UINT vk);
void setGuiThread(DWORD tid);
void initDispatcher();
WNDPROC classProc(WKind k);
std::unique_ptr<Control> makeControl(WKind k);
LRESULT defProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);   // the layer's default window behaviour
void onNcDestroy(HWND h);
void invalidate(WndData* w, const QRegion* r, bool erase);
void paintNow(HWND h);           // sends WM_PAINT when something is invalid
void flushPaints(HWND h);        // the window and its descendants, now
QImage renderWindow(HWND h);     // the window and its children as the screen shows them
HBRUSH ctlColor(HWND ctl, UINT msg, HDC dc);
QWidget* hostOf(HWND h);
HWND hwndOf(const QWidget* w);
QPoint clientOriginScreen(HWND h);
void setWidgetGeometry(WndData* w);
COLORREF brushColor(HBRUSH b, bool* hollow);
void notifyParent(HWND ctl, UINT code);           // WM_COMMAND to the parent
LRESULT notifyParentNM(HWND ctl, UINT code, NMHDR* hdr);   // WM_NOTIFY to the parent

// ---- input ----
// One turn of the message pump for a message from the queue or from Qt input:
// PreTranslateMessage of the application and the windows, then dispatch.
bool preTranslate(MSG* m);
void deliverInput(MSG m);
void dispatchInput(MSG m);   // on the window's thread: PreTranslateMessage, then dispatch
UINT vkFromQt(int key, Qt::KeyboardModifiers mods);
int qtKeyFromVk(UINT vk);
void setKeyDown(UINT vk, bool down);
// Set while the layer hands a key to an inner Qt widget; such keys never come back as input.
extern thread_local int t_synthKey;
void mouseTrackOnMove(HWND h, const QPoint& client);
void mouseTrackOnLeave(HWND h);

// ---- dialogs ----
struct DialogState {
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    UINT defId = IDOK;
    QEventLoop* loop = nullptr;
    HWND focusSaved = nullptr;
    int dluX = 4, dluY = 8;   // base units for this dialog's font
};
bool isDialog(HWND h);
// Runs a modal loop until ended() is true (on any thread).
void runModal(std::function<bool()> ended);
void wakeModal();
extern bool g_quit;
extern int g_quitCode;

// ---- menus ----
void menuBarChanged(HWND h);
int trackPopup(HMENU menu, UINT flags, int x, int y, HWND owner);


// ---- the host widget ----
class HostWidget : public QWidget {
public:
    HostWidget(HWND h, QWidget* parent);
    HWND hwnd() const { return m_h; }
    // Mouse and keyboard events of inner Qt widgets come here first.
    bool filterInner(QObject* o, QEvent* e);
    void setInnerFilter(QWidget* inner);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    HWND m_h;
};

// Events of the layer's own.
enum : int { EvPaintRequest = QEvent::User + 101, EvDrain = QEvent::User + 102, EvCall = QEvent::User + 103 };

}  // namespace uiimpl
