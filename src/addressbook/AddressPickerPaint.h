// The look shared by the contact picker and the number chooser: a grey client area with a
// frame around the list; and names fitted into the small dialogs that ask about a contact.
#pragma once

#include <ui/ui.h>

#include "controls/BmpButton.h"

namespace addrpicker {

constexpr COLORREF kBackColour = RGB(218, 218, 218);
constexpr COLORREF kFrameColour = RGB(134, 134, 131);
constexpr int kClientWidth = 206;

// Paints the dialog's client area and the frame (2, 1)-(204, frameBottom).
void PaintBackground(CWnd* dialog, int frameBottom);
// Gives the dialog a client area of the size, keeping its place.
void SizeClient(CWnd* dialog, int width, int height);
// The header's sort arrows (11 x 11, black transparent), made once per image list.
void MakeSortImages(CImageList& images, CBitmap& bitmap, CListCtrl& list);
// The first row focused and selected, the list focused: FALSE then (the focus is set).
BOOL FocusFirstRow(CListCtrl& list);
// The picker's client area (kClientWidth by clientHeight) with its list inside the frame
// that ends at frameBottom, then FocusFirstRow: what OnInitDialog returns.
BOOL LayOut(CWnd* dialog, CListCtrl& list, int clientHeight, int frameBottom);
// The OK button reads Call where the choice places the call, OK where it only picks.
void SkinOkButton(CBmpButton& ok, const POINT& at, BOOL placesCall);
// The dialog's static shows the text cut to the static's width in its own font.
void ShowFitted(CWnd* dialog, int id, const CString& text);

}  // namespace addrpicker
