/*
 * Draws and sizes the small contact dialogs. Their OnInitDialog calls MakeSortImages and
 * SkinOkButton first and LayOut last, because LayOut settles the focus and gives the value to
 * return. Later paints go to PaintBackground, which must get the same frameBottom as LayOut, or
 * frame and list part. Nothing is kept here between calls.
 */
#include "addressbook/AddressPickerPaint.h"

#include "ResMgr/ResMgr.h"
#include "common/CommonFunc.h"

namespace addrpicker {

void PaintBackground(CWnd* dialog, int frameBottom)
{
    CPaintDC dc(dialog);
    CRect client;
    dialog->GetClientRect(&client);
    dc.FillSolidRect(&client, kBackColour);
    CBrush frame;
    if (frame.CreateSolidBrush(kFrameColour)) {
        const CRect rect(2, 1, 204, frameBottom);
        dc.FrameRect(&rect, &frame);
    }
}

void SizeClient(CWnd* dialog, int width, int height)
{
    CRect client, window;
    dialog->GetClientRect(&client);
    dialog->GetWindowRect(&window);
    // Caption and borders are window minus client, so they carry over: a 206 wide window with a
    // 200 wide client becomes 212 for a client of 206.
    dialog->SetWindowPos(nullptr, 0, 0, window.Width() + width - client.Width(),
                         window.Height() + height - client.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MakeSortImages(CImageList& images, CBitmap& bitmap, CListCtrl& list)
{
    if (images.GetSafeHandle() == nullptr && images.Create(11, 11, ILC_COLOR24 | ILC_MASK, 2, 0) &&
        CResMgr::Instance()->GetBitmap(QVIDB_LISTBMP_SORT, bitmap))
        images.Add(&bitmap, RGB(0, 0, 0));
    // Done on every run, even when the images already exist, because a reopened dialog has a new
    // header window.
    if (CHeaderCtrl* header = list.GetHeaderCtrl())
        header->SetImageList(&images);
}

BOOL FocusFirstRow(CListCtrl& list)
{
    if (list.GetItemCount() <= 0)
        return TRUE;
    list.SetFocus();
    list.SetItemState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    return FALSE;
}

BOOL LayOut(CWnd* dialog, CListCtrl& list, int clientHeight, int frameBottom)
{
    SizeClient(dialog, kClientWidth, clientHeight);
    // With frameBottom 249 the list covers rows 2 to 247, just inside the one-pixel frame on rows
    // 1 and 248.
    list.MoveWindow(3, 2, 200, frameBottom - 3);
    return FocusFirstRow(list);
}

void SkinOkButton(CBmpButton& ok, const POINT& at, BOOL placesCall)
{
    if (placesCall)
        ok.SetSkin(QVIDB_ADDR_POP_CALL, &at, QVIDS_BUTTON_CALL);
    else
        ok.SetSkin(QVIDB_ADDR_POP_OK, &at, QVIDS_BUTTON_OK);
}

void ShowFitted(CWnd* dialog, int id, const CString& text)
{
    CWnd* ctl = dialog->GetDlgItem(id);
    if (ctl == nullptr)
        return;
    CRect rect;
    ctl->GetClientRect(&rect);
    CClientDC dc(ctl);
    // A new DC starts with the system font, so measuring without this would cut the text at the
    // wrong place.
    CFont* old = dc.SelectObject(ctl->GetFont());
    CString fitted;
    if (!FitTextWithEllipsis(dc.GetSafeHdc(), text, &rect, fitted))
        fitted = text;
    dc.SelectObject(old);
    ctl->SetWindowText(fitted);
}

}  // namespace addrpicker
