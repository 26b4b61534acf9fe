// State and helpers the window files share. Private to the layer.
#pragma once

#include <QPoint>

#include <atomic>

#include "wnd_impl.h"

class QKeyEvent;

namespace uiimpl {

// ---- focus, capture, tracking state ----
extern std::atomic<HWND> g_focus;
extern std::atomic<HWND> g_capture;
extern std::atomic<HWND> g_active;
extern std::atomic<HWND> g_tracked;     // window with a TME_LEAVE request
extern std::atomic<HWND> g_hoverWnd;    // last window under the mouse
extern std::atomic<HCURSOR> g_cursor;
extern unsigned char g_keys[256];

void handleKey(HWND self, QKeyEvent* e);   // a Qt key event as the program's key messages
HWND hostUnder(const QPoint& global);      // the window under a screen point
void ensureSurface(WndData* w);            // the surface follows the client size
void schedulePaint(WndData* w);            // a WM_PAINT soon, once

}  // namespace uiimpl
