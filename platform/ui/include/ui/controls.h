// The standard and common controls. Their operations are window messages,
// so they work from any thread (a call from another thread is a send).
#pragma once

#include "gdi.h"
#include "wnd.h"

// Wraps the standard window controls in thin CWnd classes whose inline methods mostly pack their
// arguments into a window message and cast the reply back. The classes add no fields, so the state
// lives in the control's window, which must exist before these calls mean anything. Create, where
// a class has its own, picks the window class and leaves the rest to CWnd::Create. Text and struct
// pointers travel as raw LPARAMs and must stay valid until the send returns. Owner drawing runs
// the other way: button, static and header override OnChildNotify and offer a virtual DrawItem.
class CButton : public CWnd {
public:
    BOOL Create(LPCTSTR caption, DWORD style, const RECT& r, CWnd* parent, UINT id) {
        return CWnd::Create(WC_BUTTON, caption, style, r, parent, id);
    }
    UINT GetState() const { return (UINT)SendMessage(BM_GETSTATE); }
    void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, highlight); }
    int GetCheck() const { return (int)SendMessage(BM_GETCHECK); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, check); }
    // The button's own style bits are the low 16 of the window style; the mask drops the general
    // window bits, so 0x50010009 gives 0x0009.
    UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
    // Returns the bitmap that was set before. The wrapper destroys neither handle, so their
    // lifetime stays with the caller.
    HBITMAP SetBitmap(HBITMAP b) { return (HBITMAP)SendMessage(BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)b); }
    HBITMAP GetBitmap() const { return (HBITMAP)SendMessage(BM_GETIMAGE, IMAGE_BITMAP); }
    // Uses the same message as SetBitmap; the image type in wParam tells the two apart.
    HICON SetIcon(HICON i) { return (HICON)SendMessage(BM_SETIMAGE, IMAGE_ICON, (LPARAM)i); }
    void Click() { SendMessage(BM_CLICK); }
    // Owner-draw buttons draw here (reflected WM_DRAWITEM).
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult) override;
};

class CStatic : public CWnd {
public:
    // The default id 0xFFFF is -1 in 16 bits, the usual id for a label that is never looked up.
    BOOL Create(LPCTSTR text, DWORD style, const RECT& r, CWnd* parent, UINT id = 0xFFFF) {
        return CWnd::Create(WC_STATIC, text, style, r, parent, id);
    }
    HBITMAP SetBitmap(HBITMAP b) { return (HBITMAP)SendMessage(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)b); }
    HBITMAP GetBitmap() const { return (HBITMAP)SendMessage(STM_GETIMAGE, IMAGE_BITMAP); }
    // STM_SETICON takes the handle in wParam, while SetBitmap's STM_SETIMAGE has the image type
    // there and the handle in lParam.
    HICON SetIcon(HICON i) { return (HICON)SendMessage(STM_SETICON, (WPARAM)i); }
    HICON GetIcon() const { return (HICON)SendMessage(STM_GETICON); }
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult) override;
};

class CEdit : public CWnd {
public:
    // No caption is passed, so the field starts empty; text is set afterwards.
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create(WC_EDIT, nullptr, style, r, parent, id); }
    void SetLimitText(UINT n) { SendMessage(EM_LIMITTEXT, n); }
    // Zero, the default, asks for the control's largest limit and does not block typing.
    void LimitText(int n = 0) { SendMessage(EM_LIMITTEXT, n); }
    UINT GetLimitText() const { return (UINT)SendMessage(EM_GETLIMITTEXT); }
    DWORD GetSel() const { return (DWORD)SendMessage(EM_GETSEL); }
    // Splits the packed reply: 0x00050002 gives start 2 and end 5, the end being one past the last
    // selected character. Each position has 16 bits in this form.
    void GetSel(int& start, int& end) const { DWORD s = GetSel(); start = LOWORD(s); end = HIWORD(s); }
    // Setting the selection does not scroll by itself, so a second message brings the caret into
    // view unless noScroll is set. A start of 0 with an end of -1 selects all the text.
    void SetSel(int start, int end, BOOL noScroll = FALSE) { SendMessage(EM_SETSEL, start, end); if (!noScroll) SendMessage(EM_SCROLLCARET); }
    // Takes the packed form GetSel returns, so a saved selection can be handed straight back.
    void SetSel(DWORD sel, BOOL noScroll = FALSE) { SetSel(LOWORD(sel), HIWORD(sel), noScroll); }
    // With nothing selected the text is inserted at the caret. The replacement can be undone only
    // if canUndo is TRUE, which is not the default.
    void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, canUndo, (LPARAM)text); }
    BOOL SetReadOnly(BOOL ro = TRUE) { return (BOOL)SendMessage(EM_SETREADONLY, ro); }
    // A character of 0 turns masking off and shows the text as typed.
    void SetPasswordChar(wchar_t ch) { SendMessage(EM_SETPASSWORDCHAR, ch); }
    wchar_t GetPasswordChar() const { return (wchar_t)SendMessage(EM_GETPASSWORDCHAR); }
    int GetLineCount() const { return (int)SendMessage(EM_GETLINECOUNT); }
    // Takes a character index and gives its line; -1 asks for the line of the caret, or of the
    // selection's start.
    int LineFromChar(int i = -1) const { return (int)SendMessage(EM_LINEFROMCHAR, i); }
    int LineIndex(int line = -1) const { return (int)SendMessage(EM_LINEINDEX, line); }
    int LineLength(int i = -1) const { return (int)SendMessage(EM_LINELENGTH, i); }
    int GetFirstVisibleLine() const { return (int)SendMessage(EM_GETFIRSTVISIBLELINE); }
    BOOL GetModify() const { return (BOOL)SendMessage(EM_GETMODIFY); }
    void SetModify(BOOL m = TRUE) { SendMessage(EM_SETMODIFY, m); }
    BOOL CanUndo() const { return (BOOL)SendMessage(EM_CANUNDO); }
    BOOL Undo() { return (BOOL)SendMessage(EM_UNDO); }
    void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
    // The two flags say that both halves of lParam count. Left 4 and right 6 are packed as
    // 0x00060004.
    void SetMargins(UINT left, UINT right) { SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(left, right)); }
    void Cut() { SendMessage(WM_CUT); }
    void Copy() { SendMessage(WM_COPY); }
    void Paste() { SendMessage(WM_PASTE); }
    // Deletes the selected text without touching the clipboard; it does not empty the whole field
    // unless all of it is selected.
    void Clear() { SendMessage(WM_CLEAR); }
};

// Items are addressed by index from 0. Failing calls reply with a negative code such as CB_ERR
// (-1), so check a result before using it as an index.
class CComboBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create(WC_COMBOBOX, nullptr, style, r, parent, id); }
    int GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
    int GetCurSel() const { return (int)SendMessage(CB_GETCURSEL); }
    // Passing -1 clears the selection. The parent gets no selection-change notice for a change
    // made by this call, so the caller must do any follow-up work.
    int SetCurSel(int i) { return (int)SendMessage(CB_SETCURSEL, i); }
    // In a sorted list the new item may land anywhere, so use the returned index for a following
    // SetItemData.
    int AddString(LPCTSTR s) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)s); }
    // Puts the item exactly at i, even in a sorted list; -1 appends it.
    int InsertString(int i, LPCTSTR s) { return (int)SendMessage(CB_INSERTSTRING, i, (LPARAM)s); }
    int DeleteString(UINT i) { return (int)SendMessage(CB_DELETESTRING, i); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    // The buffer's size is not passed on, so it must hold GetLBTextLen(i) + 1 characters.
    int GetLBText(int i, LPTSTR buf) const { return (int)SendMessage(CB_GETLBTEXT, i, (LPARAM)buf); }
    void GetLBText(int i, CString& s) const;
    int GetLBTextLen(int i) const { return (int)SendMessage(CB_GETLBTEXTLEN, i); }
    DWORD_PTR GetItemData(int i) const { return (DWORD_PTR)SendMessage(CB_GETITEMDATA, i); }
    int SetItemData(int i, DWORD_PTR d) { return (int)SendMessage(CB_SETITEMDATA, i, (LPARAM)d); }
    // Reads the same per-item value as GetItemData, so an item holds either a number or a pointer.
    // Nothing here frees the pointer when the item goes.
    void* GetItemDataPtr(int i) const { return (void*)GetItemData(i); }
    int SetItemDataPtr(int i, void* p) { return SetItemData(i, (DWORD_PTR)p); }
    // Matches by prefix, beginning after item start and wrapping round; -1 searches from the top.
    // FindStringExact compares the whole string.
    int FindString(int start, LPCTSTR s) const { return (int)SendMessage(CB_FINDSTRING, start, (LPARAM)s); }
    int FindStringExact(int start, LPCTSTR s) const { return (int)SendMessage(CB_FINDSTRINGEXACT, start, (LPARAM)s); }
    int SelectString(int start, LPCTSTR s) { return (int)SendMessage(CB_SELECTSTRING, start, (LPARAM)s); }
    BOOL LimitText(int n) { return (BOOL)SendMessage(CB_LIMITTEXT, n); }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show); }
    BOOL GetDroppedState() const { return (BOOL)SendMessage(CB_GETDROPPEDSTATE); }
    int SetDroppedWidth(UINT w) { return (int)SendMessage(CB_SETDROPPEDWIDTH, w); }
    // An index of -1 addresses the selection field instead of the items in the list.
    int SetItemHeight(int i, UINT h) { return (int)SendMessage(CB_SETITEMHEIGHT, i, h); }
    int GetItemHeight(int i) const { return (int)SendMessage(CB_GETITEMHEIGHT, i); }
};

// Adds nothing to CWnd, not even a Create of its own; it only gives the control a distinct type.
class CScrollBar : public CWnd {};

class CHeaderCtrl : public CWnd {
public:
    int GetItemCount() const { return (int)SendMessage(HDM_GETITEMCOUNT); }
    // The caller sets the mask in item first, since it decides which fields are filled in.
    BOOL GetItem(int i, HDITEM* item) const { return (BOOL)SendMessage(HDM_GETITEM, i, (LPARAM)item); }
    BOOL SetItem(int i, HDITEM* item) { return (BOOL)SendMessage(HDM_SETITEM, i, (LPARAM)item); }
    int InsertItem(int i, HDITEM* item) { return (int)SendMessage(HDM_INSERTITEM, i, (LPARAM)item); }
    BOOL DeleteItem(int i) { return (BOOL)SendMessage(HDM_DELETEITEM, i); }
    BOOL GetItemRect(int i, LPRECT r) const { return (BOOL)SendMessage(HDM_GETITEMRECT, i, (LPARAM)r); }
    CImageList* SetImageList(CImageList* il);
    CImageList* GetImageList() const;
    // Besides returning the index, the call writes the hit flags and the item into info.
    int HitTest(LPHDHITTESTINFO info) { return (int)SendMessage(HDM_HITTEST, 0, (LPARAM)info); }
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult) override;
};

// Rows and columns count from 0, and sub-item 0 is the row's own label. Calls taking an LVITEM use
// only the fields its mask names, so set the mask before the call.
class CListCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create(WC_LISTVIEW, nullptr, style, r, parent, id); }
    // ---- columns ----
    int InsertColumn(int i, const LVCOLUMN* col) { return (int)SendMessage(LVM_INSERTCOLUMN, i, (LPARAM)col); }
    int InsertColumn(int i, LPCTSTR heading, int fmt = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int i) { return (BOOL)SendMessage(LVM_DELETECOLUMN, i); }
    BOOL GetColumn(int i, LVCOLUMN* col) const { return (BOOL)SendMessage(LVM_GETCOLUMN, i, (LPARAM)col); }
    BOOL SetColumn(int i, const LVCOLUMN* col) { return (BOOL)SendMessage(LVM_SETCOLUMN, i, (LPARAM)col); }
    int GetColumnWidth(int i) const { return (int)SendMessage(LVM_GETCOLUMNWIDTH, i); }
    // The width is packed into the low 16 bits, so 120 is sent as 0x00000078 and the automatic
    // width -1 as 0xFFFF.
    BOOL SetColumnWidth(int i, int cx) { return (BOOL)SendMessage(LVM_SETCOLUMNWIDTH, i, MAKELPARAM(cx, 0)); }
    CHeaderCtrl* GetHeaderCtrl() const;
    // ---- items ----
    int GetItemCount() const { return (int)SendMessage(LVM_GETITEMCOUNT); }
    // The row position is taken from the struct's iItem, which is why wParam is 0. Use the
    // returned index, as a sorted list may place the row elsewhere.
    int InsertItem(const LVITEM* item) { return (int)SendMessage(LVM_INSERTITEM, 0, (LPARAM)item); }
    int InsertItem(int i, LPCTSTR text);
    int InsertItem(int i, LPCTSTR text, int image);
    int InsertItem(UINT mask, int i, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM data);
    BOOL DeleteItem(int i) { return (BOOL)SendMessage(LVM_DELETEITEM, i); }
    BOOL DeleteAllItems() { return (BOOL)SendMessage(LVM_DELETEALLITEMS); }
    // For text, the caller must also supply a buffer and its size in the struct, besides the row,
    // the sub-item and the mask.
    BOOL GetItem(LVITEM* item) const { return (BOOL)SendMessage(LVM_GETITEM, 0, (LPARAM)item); }
    BOOL SetItem(const LVITEM* item) { return (BOOL)SendMessage(LVM_SETITEM, 0, (LPARAM)item); }
    BOOL SetItem(int i, int sub, UINT mask, LPCTSTR text, int image, UINT state, UINT stateMask, LPARAM data);
    CString GetItemText(int i, int sub) const;
    int GetItemText(int i, int sub, LPTSTR buf, int n) const;
    BOOL SetItemText(int i, int sub, LPCTSTR text);
    DWORD_PTR GetItemData(int i) const;
    BOOL SetItemData(int i, DWORD_PTR data);
    UINT GetItemState(int i, UINT mask) const { return (UINT)SendMessage(LVM_GETITEMSTATE, i, mask); }
    BOOL SetItemState(int i, UINT state, UINT mask);
    BOOL SetItemState(int i, LVITEM* item) { return (BOOL)SendMessage(LVM_SETITEMSTATE, i, (LPARAM)item); }
    // The search begins after row i, so -1 includes row 0. The reply is -1 when no further row
    // matches.
    int GetNextItem(int i, int flags) const { return (int)SendMessage(LVM_GETNEXTITEM, i, MAKELPARAM(flags, 0)); }
    UINT GetSelectedCount() const { return (UINT)SendMessage(LVM_GETSELECTEDCOUNT); }
    // Selected rows: position 0 then GetNextSelectedItem until -1 (positions are index + 1).
    intptr_t GetFirstSelectedItemPosition() const { return GetNextItem(-1, LVNI_SELECTED) + 1; }
    // With rows 2 and 5 selected, the first position is 3; this returns 2 and sets pos to 6, then
    // returns 5 and sets pos to 0, which ends the loop. The next row is found before this one is
    // returned, so deleting rows inside the loop makes pos point at the wrong one.
    int GetNextSelectedItem(intptr_t& pos) const { int i = (int)pos - 1; pos = GetNextItem(i, LVNI_SELECTED) + 1; return i; }
    int GetSelectionMark() const { return (int)SendMessage(LVM_GETSELECTIONMARK); }
    int SetSelectionMark(int i) { return (int)SendMessage(LVM_SETSELECTIONMARK, 0, i); }
    // The comparison gets the item data of two rows, not their indexes, so each row needs useful
    // data first. It runs on the thread that owns the control.
    BOOL SortItems(PFNLVCOMPARE fn, DWORD_PTR data) { return (BOOL)SendMessage(LVM_SORTITEMS, data, (LPARAM)fn); }
    // Here the comparison gets the current row indexes instead of the item data.
    BOOL SortItemsEx(PFNLVCOMPARE fn, DWORD_PTR data) { return (BOOL)SendMessage(LVM_SORTITEMSEX, data, (LPARAM)fn); }
    // The search starts after row start, so the default -1 covers the list from the top.
    int FindItem(LVFINDINFO* info, int start = -1) const { return (int)SendMessage(LVM_FINDITEM, start, (LPARAM)info); }
    BOOL EnsureVisible(int i, BOOL partialOK) { return (BOOL)SendMessage(LVM_ENSUREVISIBLE, i, partialOK); }
    int HitTest(LVHITTESTINFO* info) const { return (int)SendMessage(LVM_HITTEST, 0, (LPARAM)info); }
    int HitTest(CPoint p, UINT* flags = nullptr) const;
    int SubItemHitTest(LPLVHITTESTINFO info) { return (int)SendMessage(LVM_SUBITEMHITTEST, 0, (LPARAM)info); }
    BOOL GetItemRect(int i, LPRECT r, UINT code) const;
    BOOL GetSubItemRect(int i, int sub, int area, CRect& r) const;
    int GetTopIndex() const { return (int)SendMessage(LVM_GETTOPINDEX); }
    int GetCountPerPage() const { return (int)SendMessage(LVM_GETCOUNTPERPAGE); }
    BOOL RedrawItems(int first, int last) { return (BOOL)SendMessage(LVM_REDRAWITEMS, first, last); }
    BOOL Update(int i) { return (BOOL)SendMessage(LVM_UPDATE, i); }
    CImageList* SetImageList(CImageList* il, int type);
    CImageList* GetImageList(int type) const;
    // The mask in wParam is 0, so the whole extended style is replaced. To add one bit, combine it
    // with GetExtendedStyle() first.
    DWORD SetExtendedStyle(DWORD ex) { return (DWORD)SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, ex); }
    DWORD GetExtendedStyle() const { return (DWORD)SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE); }
    BOOL SetBkColor(COLORREF c) { return (BOOL)SendMessage(LVM_SETBKCOLOR, 0, c); }
    COLORREF GetBkColor() const { return (COLORREF)SendMessage(LVM_GETBKCOLOR); }
    BOOL SetTextColor(COLORREF c) { return (BOOL)SendMessage(LVM_SETTEXTCOLOR, 0, c); }
    COLORREF GetTextColor() const { return (COLORREF)SendMessage(LVM_GETTEXTCOLOR); }
    BOOL SetTextBkColor(COLORREF c) { return (BOOL)SendMessage(LVM_SETTEXTBKCOLOR, 0, c); }
    COLORREF GetTextBkColor() const { return (COLORREF)SendMessage(LVM_GETTEXTBKCOLOR); }
    void SetItemCount(int n) { SendMessage(LVM_SETITEMCOUNT, n); }
};

class CTabCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create(WC_TABCONTROL, nullptr, style, r, parent, id); }
    LONG InsertItem(int i, LPCTSTR text);
    LONG InsertItem(int i, TCITEM* item) { return (LONG)SendMessage(TCM_INSERTITEM, i, (LPARAM)item); }
    BOOL DeleteItem(int i) { return (BOOL)SendMessage(TCM_DELETEITEM, i); }
    BOOL DeleteAllItems() { return (BOOL)SendMessage(TCM_DELETEALLITEMS); }
    int GetItemCount() const { return (int)SendMessage(TCM_GETITEMCOUNT); }
    int GetCurSel() const { return (int)SendMessage(TCM_GETCURSEL); }
    // Returns the previously selected tab. The parent gets no selection-change notice, so the
    // caller has to switch the page itself.
    int SetCurSel(int i) { return (int)SendMessage(TCM_SETCURSEL, i); }
    int GetCurFocus() const { return (int)SendMessage(TCM_GETCURFOCUS); }
    BOOL GetItemRect(int i, LPRECT r) const { return (BOOL)SendMessage(TCM_GETITEMRECT, i, (LPARAM)r); }
    BOOL GetItem(int i, TCITEM* item) const { return (BOOL)SendMessage(TCM_GETITEM, i, (LPARAM)item); }
    BOOL SetItem(int i, TCITEM* item) { return (BOOL)SendMessage(TCM_SETITEM, i, (LPARAM)item); }
    // Converts r in place: TRUE turns a display area into the window rectangle it needs, FALSE
    // turns a window rectangle into the area left for the page.
    void AdjustRect(BOOL larger, LPRECT r) { SendMessage(TCM_ADJUSTRECT, larger, (LPARAM)r); }
    CImageList* SetImageList(CImageList* il);
};

class CProgressCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create(PROGRESS_CLASS, nullptr, style, r, parent, id); }
    // Both limits share one lParam as 16-bit halves, so 0 to 100 becomes 0x00640000. Use
    // SetRange32 for limits beyond a short.
    void SetRange(short lo, short hi) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lo, hi)); }
    void SetRange32(int lo, int hi) { SendMessage(PBM_SETRANGE32, lo, hi); }
    // The limits come back through the struct, so the reply itself, which carries only one of
    // them, is ignored.
    void GetRange(int& lo, int& hi) const { PBRANGE r{}; SendMessage(PBM_GETRANGE, 0, (LPARAM)&r); lo = r.iLow; hi = r.iHigh; }
    int GetPos() const { return (int)SendMessage(PBM_GETPOS); }
    int SetPos(int p) { return (int)SendMessage(PBM_SETPOS, p); }
    int OffsetPos(int d) { return (int)SendMessage(PBM_DELTAPOS, d); }
    int SetStep(int s) { return (int)SendMessage(PBM_SETSTEP, s); }
    // Advances by the amount given to SetStep and starts over on passing the upper limit, while
    // OffsetPos stops at the limit.
    int StepIt() { return (int)SendMessage(PBM_STEPIT); }
    COLORREF SetBarColor(COLORREF c) { return (COLORREF)SendMessage(PBM_SETBARCOLOR, 0, c); }
    COLORREF SetBkColor(COLORREF c) { return (COLORREF)SendMessage(PBM_SETBKCOLOR, 0, c); }
};

class CSliderCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create(TRACKBAR_CLASS, nullptr, style, r, parent, id); }
    int GetPos() const { return (int)SendMessage(TBM_GETPOS); }
    // The TRUE in wParam asks for a redraw, so the thumb moves at once.
    void SetPos(int p) { SendMessage(TBM_SETPOS, TRUE, p); }
    // Packs both limits into 16-bit halves; SetRangeMin and SetRangeMax each send a full value and
    // suit larger ranges.
    void SetRange(int lo, int hi, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGE, redraw, MAKELPARAM(lo, hi)); }
    void SetRangeMin(int lo, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMIN, redraw, lo); }
    void SetRangeMax(int hi, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMAX, redraw, hi); }
    int GetRangeMin() const { return (int)SendMessage(TBM_GETRANGEMIN); }
    int GetRangeMax() const { return (int)SendMessage(TBM_GETRANGEMAX); }
    // Asks with two separate messages, so a change from another thread can fall between them.
    void GetRange(int& lo, int& hi) const { lo = GetRangeMin(); hi = GetRangeMax(); }
    void SetTicFreq(int f) { SendMessage(TBM_SETTICFREQ, f); }
    int SetPageSize(int s) { return (int)SendMessage(TBM_SETPAGESIZE, 0, s); }
    int SetLineSize(int s) { return (int)SendMessage(TBM_SETLINESIZE, 0, s); }
    int GetPageSize() const { return (int)SendMessage(TBM_GETPAGESIZE); }
    int GetLineSize() const { return (int)SendMessage(TBM_GETLINESIZE); }
};

class CIPAddressCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) { return CWnd::Create(WC_IPADDRESS, nullptr, style, r, parent, id); }
    BOOL IsBlank() const { return (BOOL)SendMessage(IPM_ISBLANK); }
    void ClearAddress() { SendMessage(IPM_CLEARADDRESS); }
    // The number of fields that are not blank.
    int GetAddress(DWORD& address) const { return (int)SendMessage(IPM_GETADDRESS, 0, (LPARAM)&address); }
    int GetAddress(BYTE& b0, BYTE& b1, BYTE& b2, BYTE& b3) const;
    void SetAddress(DWORD address) { SendMessage(IPM_SETADDRESS, 0, (LPARAM)address); }
    // The first byte becomes the highest, so 192, 168, 1, 2 is sent as 0xC0A80102, which is host
    // order on a little-endian machine.
    void SetAddress(BYTE b0, BYTE b1, BYTE b2, BYTE b3) { SetAddress((DWORD)MAKEIPADDRESS(b0, b1, b2, b3)); }
    // Fields count from 0 at the left to 3 at the right.
    void SetFieldFocus(WORD field) { SendMessage(IPM_SETFOCUS, field); }
    // The lower limit goes into the low byte and the upper into the high byte: 10 to 200 is packed
    // as 0xC80A.
    void SetFieldRange(int field, BYTE lo, BYTE hi) { SendMessage(IPM_SETRANGE, field, MAKEIPRANGE(lo, hi)); }
};
