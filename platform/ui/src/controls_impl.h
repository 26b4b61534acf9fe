// The class procedures of the controls. Private to the layer.
#pragma once

#include "wnd_impl.h"

namespace uiimpl {

// These share the standard window procedure signature; headerProc and listProc pass what they
// don't handle on to defProc.
LRESULT CALLBACK buttonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK staticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK editProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK comboProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK listProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK headerProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK tabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK progressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK sliderProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ipProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK dlgProc(HWND, UINT, WPARAM, LPARAM);
std::unique_ptr<Control> makeControl2(WKind k);

UINT odState(HWND h, bool pushed, bool focus);
// The item argument bounds the drawing: paintHeader passes the rectangle of one header item, with
// its index as itemId, its stored value as data, and ODS_SELECTED as state while it is held down.
void sendDrawItem(HWND h, HDC dc, UINT type, UINT action, UINT state, UINT itemId, ULONG_PTR data, const RECT* item);
void fillBrush(HDC dc, const RECT& r, HBRUSH b);

}  // namespace uiimpl
