// Report list views and their header controls, kept and drawn by the layer.
#include <QScrollBar>

#include "controls_impl.h"

namespace uiimpl {

// ---- header ----
struct HdItem {
    // Width in pixels, used when the inserter gives none. Inserting, setting and dragging all
    // clamp it at 0, so the sums of widths below never run backwards.
    int cxy = 100;
    int fmt = HDF_LEFT | HDF_STRING;
    int image = -1;
    int order = 0;
    LPARAM data = 0;
    std::wstring text;
};

// State of one header window. The list view has no column table of its own: it reads widths,
// formats and titles straight from items. At most one mouse gesture runs at a time, either a
// divider drag (track) or a button press (pressed), and -1 in both means idle.
struct HeaderCtl : Control {
    std::vector<HdItem> items;
    HIMAGELIST il = nullptr;
    int pressed = -1;
    // True while the pointer is over the pressed item. Leaving the item keeps the press alive but
    // draws the button up, and a release there sends no click.
    bool pressedInside = false;
    int track = -1;
    // Pointer position and width when the drag began. Each move computes the width from these two
    // rather than from the previous move, so clamping at 0 loses nothing when the pointer comes
    // back.
    int trackStartX = 0, trackStartW = 0;
};

// Gives null for a window of another kind, which is what makes the cast valid. The pointer is
// borrowed from the window's record, so look it up again by handle instead of keeping it.
static HeaderCtl* hctl(HWND h) {
    auto w = wnd(h);
    return w && w->kind == WKind::Header ? static_cast<HeaderCtl*>(w->ctl.get()) : nullptr;
}

std::unique_ptr<Control> makeHeaderCtl() { return std::make_unique<HeaderCtl>(); }

// Left edges are not stored, they are the sum of the widths before the item. With widths 100, 50
// and 80, item 1 spans 100 to 150. An index at or past the end gives an empty rectangle after the
// last item.
static RECT hdItemRect(HWND h, HeaderCtl* c, int i) {
    RECT rc;
    ::GetClientRect(h, &rc);
    int x = 0;
    for (int k = 0; k < i && k < (int)c->items.size(); ++k) x += c->items[k].cxy;
    int w = i < (int)c->items.size() ? c->items[i].cxy : 0;
    return RECT{x, 0, x + w, rc.bottom};
}

// Returns the item index or -1, and sets flags on every path. The divider test comes before the
// body test, so the first pixels of an item belong to its left neighbour's divider. With widths
// 100 and 50, x from 96 to 103 is the divider of item 0, and item 1's body starts at 104.
static int hdHitTest(HWND h, HeaderCtl* c, POINT p, UINT* flags) {
    RECT rc;
    ::GetClientRect(h, &rc);
    if (p.y < 0 || p.y >= rc.bottom) { *flags = p.y < 0 ? HHT_ABOVE : HHT_BELOW; return -1; }
    int x = 0;
    for (int i = 0; i < (int)c->items.size(); ++i) {
        int r = x + c->items[i].cxy;
        // The divider zone straddles the right edge of an item.
        if (p.x >= r - 4 && p.x < r + 4) {
            bool nextEmpty = i + 1 < (int)c->items.size() && c->items[i + 1].cxy == 0;
            (void)nextEmpty;
            *flags = HHT_ONDIVIDER;
            return i;
        }
        if (p.x >= x && p.x < r) { *flags = HHT_ONHEADER; return i; }
        x = r;
    }
    *flags = p.x < 0 ? HHT_TOLEFT : HHT_NOWHERE;
    return -1;
}

// Sends a header notification and returns the parent's answer; for the changing, begin-track and
// track codes a nonzero answer is taken as a refusal. If the caller passes no item data, the
// current width, format and value are filled in. That data is on the stack, so the receiver must
// not keep the pointer.
static LRESULT hdNotify(HWND h, UINT code, int item, int button = 0, HDITEM* pitem = nullptr) {
    NMHEADER nm{};
    nm.iItem = item;
    nm.iButton = button;
    HDITEM hi{};
    auto* c = hctl(h);
    if (!pitem && c && item >= 0 && item < (int)c->items.size()) {
        hi.mask = HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
        hi.cxy = c->items[item].cxy;
        hi.fmt = c->items[item].fmt;
        hi.lParam = c->items[item].data;
        pitem = &hi;
    }
    nm.pitem = pitem;
    return notifyParentNM(h, code, &nm.hdr);
}

static void paintHeader(HWND h, HeaderCtl* c) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT rc;
    ::GetClientRect(h, &rc);
    CDC* d = CDC::FromHandle(dc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (int i = 0; i < (int)c->items.size(); ++i) {
        const HdItem& it = c->items[i];
        RECT r = hdItemRect(h, c, i);
        // Columns dragged or set to width 0 take no drawing, not even a border or an owner-draw
        // call.
        if (r.right <= r.left) continue;
        bool down = c->pressed == i && c->pressedInside;
        // Owner-drawn items get only the face colour behind them from this function. Border, text
        // and image are left to whoever handles the draw request.
        if (it.fmt & HDF_OWNERDRAW) {
            sendDrawItem(h, dc, ODT_HEADER, ODA_DRAWENTIRE, down ? ODS_SELECTED : 0, (UINT)i, (ULONG_PTR)it.data, &r);
            continue;
        }
        if (down) d->Draw3dRect(&r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
        else d->Draw3dRect(&r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        // A pressed item shifts its content one pixel right and down, which together with the flat
        // border makes it look pushed in.
        RECT tr{r.left + 6 + (down ? 1 : 0), r.top + (down ? 1 : 0), r.right - 6, r.bottom};
        int icx = 0, icy = 0;
        bool img = (it.fmt & HDF_IMAGE) && c->il && it.image >= 0 && ImageList_GetIconSize(c->il, &icx, &icy);
        if (img && !(it.fmt & HDF_BITMAP_ON_RIGHT)) {
            ImageList_Draw(c->il, it.image, dc, tr.left, (r.bottom - icy) / 2, ILD_NORMAL);
            tr.left += icx + 4;
        }
        UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
        if ((it.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) fmt |= DT_CENTER;
        else if ((it.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) fmt |= DT_RIGHT;
        RECT textR = tr;
        // Room for the image is taken off the text rectangle first, so that long text ends in an
        // ellipsis before the image.
        if (img && (it.fmt & HDF_BITMAP_ON_RIGHT)) textR.right -= icx + 4;
        if (it.fmt & HDF_STRING || !it.text.empty()) DrawText(dc, it.text.c_str(), (int)it.text.size(), &textR, fmt);
        if (img && (it.fmt & HDF_BITMAP_ON_RIGHT)) {
            // The text is measured on a copy, since DT_CALCRECT changes the rectangle. With
            // content from 6 to 94 and a 16 pixel image, text gets 6 to 74; left-aligned text 30
            // wide puts the image at 6 + 30 + 4 = 40, centred text at (6 + 74 + 30) / 2 + 4 = 59.
            // The limits keep it between tr.left and tr.right.
            RECT calc = textR;
            DrawText(dc, it.text.c_str(), (int)it.text.size(), &calc, fmt | DT_CALCRECT);
            int x = std::min<int>(textR.left + (calc.right - calc.left) + 4, tr.right - icx);
            if ((fmt & DT_CENTER)) x = std::min<int>((textR.left + textR.right + (calc.right - calc.left)) / 2 + 4, tr.right - icx);
            ImageList_Draw(c->il, it.image, dc, std::max<int>(tr.left, x), (r.bottom - icy) / 2, ILD_NORMAL);
        }
    }
    EndPaint(h, &ps);
}

// Holds the header's items and turns mouse input into notifications. Presses and drags start in
// WM_LBUTTONDOWN, are followed in WM_MOUSEMOVE under capture, and end either in WM_LBUTTONUP or,
// when capture is lost, in WM_CAPTURECHANGED.
LRESULT CALLBACK headerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    HeaderCtl* c = hctl(h);
    if (!c) return defProc(h, msg, wp, lp);
    auto inval = [h] {
        ::InvalidateRect(h, nullptr, TRUE);
        // The parent draws its columns from these widths, so it has to be repainted along with the
        // header.
        if (HWND p = ::GetParent(h)) ::InvalidateRect(p, nullptr, TRUE);
    };
    switch (msg) {
    case HDM_GETITEMCOUNT: return (LRESULT)c->items.size();
    case HDM_INSERTITEM: {
        auto* it = reinterpret_cast<HDITEM*>(lp);
        if (!it) return -1;
        // An index past the end appends and one that is negative as an int goes to the front: 99
        // with three items becomes 3. The index really used is returned.
        int i = std::max(0, std::min((int)wp, (int)c->items.size()));
        HdItem hi;
        if (it->mask & HDI_WIDTH) hi.cxy = std::max(0, it->cxy);
        if (it->mask & HDI_FORMAT) hi.fmt = it->fmt;
        // LPSTR_TEXTCALLBACK is a marker value and not an address, so it has to be ruled out
        // before the text is read.
        if ((it->mask & HDI_TEXT) && it->pszText && it->pszText != LPSTR_TEXTCALLBACK) hi.text = it->pszText;
        if (it->mask & HDI_IMAGE) hi.image = it->iImage;
        if (it->mask & HDI_LPARAM) hi.data = it->lParam;
        c->items.insert(c->items.begin() + i, hi);
        inval();
        return i;
    }
    case HDM_DELETEITEM:
        if (wp >= c->items.size()) return FALSE;
        c->items.erase(c->items.begin() + (int)wp);
        inval();
        return TRUE;
    case HDM_GETITEM: case HDM_SETITEM: {
        auto* it = reinterpret_cast<HDITEM*>(lp);
        // wp is unsigned, so an index of -1 arrives as a huge value and fails this same test.
        if (!it || wp >= c->items.size()) return FALSE;
        HdItem& hi = c->items[wp];
        if (msg == HDM_GETITEM) {
            if (it->mask & HDI_WIDTH) it->cxy = hi.cxy;
            if (it->mask & HDI_FORMAT) it->fmt = hi.fmt;
            if (it->mask & HDI_IMAGE) it->iImage = hi.image;
            if (it->mask & HDI_LPARAM) it->lParam = hi.data;
            // Items are shown in the order they are stored, so an item's order is its index.
            if (it->mask & HDI_ORDER) it->iOrder = (int)wp;
            if ((it->mask & HDI_TEXT) && it->pszText && it->cchTextMax > 0) {
                // Leaves room for the terminator: a buffer of 5 receives "Stat" from "Status". A
                // null buffer or a size of 0 is skipped by the test above.
                size_t n = std::min<size_t>(hi.text.size(), (size_t)it->cchTextMax - 1);
                wmemcpy(it->pszText, hi.text.data(), n);
                it->pszText[n] = 0;
            }
            return TRUE;
        }
        // Asked before any field is written, so a refusal leaves the item exactly as it was and
        // makes the message return FALSE.
        if (hdNotify(h, HDN_ITEMCHANGING, (int)wp, 0, it)) return FALSE;
        if (it->mask & HDI_WIDTH) hi.cxy = std::max(0, it->cxy);
        if (it->mask & HDI_FORMAT) hi.fmt = it->fmt;
        if (it->mask & HDI_IMAGE) hi.image = it->iImage;
        if (it->mask & HDI_LPARAM) hi.data = it->lParam;
        if ((it->mask & HDI_TEXT) && it->pszText && it->pszText != LPSTR_TEXTCALLBACK) hi.text = it->pszText;
        hdNotify(h, HDN_ITEMCHANGED, (int)wp, 0, it);
        inval();
        return TRUE;
    }
    case HDM_GETITEMRECT:
        if (wp >= c->items.size() || !lp) return FALSE;
        *reinterpret_cast<RECT*>(lp) = hdItemRect(h, c, (int)wp);
        return TRUE;
    // Only the handle is stored, and the previous one goes back to the caller. Nothing here
    // destroys an image list.
    case HDM_SETIMAGELIST: { LRESULT o = (LRESULT)c->il; c->il = (HIMAGELIST)lp; inval(); return o; }
    case HDM_GETIMAGELIST: return (LRESULT)c->il;
    case HDM_HITTEST: {
        auto* ht = reinterpret_cast<HDHITTESTINFO*>(lp);
        if (!ht) return -1;
        ht->iItem = hdHitTest(h, c, ht->pt, &ht->flags);
        return ht->iItem;
    }
    case HDM_LAYOUT: return TRUE;
    case WM_SETCURSOR: {
        // WM_SETCURSOR carries no position, so the pointer is read in screen coordinates and
        // converted before the divider test.
        POINT p;
        GetCursorPos(&p);
        ::ScreenToClient(h, &p);
        UINT f = 0;
        hdHitTest(h, c, p, &f);
        if (f & HHT_ONDIVIDER) { ::SetCursor(LoadCursor(nullptr, IDC_SIZEWE)); return TRUE; }
        return defProc(h, msg, wp, lp);
    }
    case WM_LBUTTONDOWN: {
        // The casts to short keep the sign. Under capture the pointer can be left of the window,
        // and 0xFFFB must be read as -5, not 65531.
        POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
        UINT f = 0;
        int i = hdHitTest(h, c, p, &f);
        if (i < 0) return 0;
        if (f & HHT_ONDIVIDER) {
            // The parent may refuse the drag of this divider.
            if (hdNotify(h, HDN_BEGINTRACK, i)) return 0;
            c->track = i;
            c->trackStartX = p.x;
            c->trackStartW = c->items[i].cxy;
            ::SetCapture(h);
            return 0;
        }
        // Without HDS_BUTTONS a press on an item body does nothing, so no click notification
        // follows either. Dividers can be dragged with or without the style.
        if ((DWORD)GetWindowLongPtr(h, GWL_STYLE) & HDS_BUTTONS) {
            c->pressed = i;
            c->pressedInside = true;
            ::SetCapture(h);
            ::InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
        if (c->track >= 0 && c->track < (int)c->items.size()) {
            // A drag begun at x 98 on a width of 100 gives 130 at x 128, and 0 at x -50, where the
            // sum would be -48.
            int nw = std::max(0, c->trackStartW + (p.x - c->trackStartX));
            if (nw != c->items[c->track].cxy) {
                HDITEM hi{};
                hi.mask = HDI_WIDTH;
                hi.cxy = nw;
                // The new width is offered before it is stored, and a nonzero answer skips this
                // step but not the drag. The HDN_ITEMCHANGED after it is what makes a list view
                // recompute its scrolling during the drag.
                if (!hdNotify(h, HDN_TRACK, c->track, 0, &hi)) {
                    c->items[c->track].cxy = nw;
                    hdNotify(h, HDN_ITEMCHANGED, c->track, 0, &hi);
                    inval();
                }
            }
        } else if (c->pressed >= 0) {
            RECT r = hdItemRect(h, c, c->pressed);
            bool in = PtInRect(&r, p);
            if (in != c->pressedInside) { c->pressedInside = in; ::InvalidateRect(h, nullptr, TRUE); }
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (c->track >= 0) {
            int i = c->track;
            // The drag is ended before capture is released, so that a WM_CAPTURECHANGED caused by
            // the release finds nothing to cancel. The index is kept in a local for the
            // notification.
            c->track = -1;
            if (::GetCapture() == h) ::ReleaseCapture();
            hdNotify(h, HDN_ENDTRACK, i);
        } else if (c->pressed >= 0) {
            int i = c->pressed;
            bool in = c->pressedInside;
            // Cleared before capture is released, for the same reason as track above. The click is
            // sent last, so its handler finds the header idle and may change the items or open a
            // window.
            c->pressed = -1;
            if (::GetCapture() == h) ::ReleaseCapture();
            ::InvalidateRect(h, nullptr, TRUE);
            if (in) hdNotify(h, HDN_ITEMCLICK, i);
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
        UINT f = 0;
        int i = hdHitTest(h, c, p, &f);
        if (i < 0) return 0;
        // A list view that owns this header answers the divider notification by fitting the column
        // to its content.
        if (f & HHT_ONDIVIDER) hdNotify(h, HDN_DIVIDERDBLCLICK, i);
        else hdNotify(h, HDN_ITEMDBLCLICK, i);
        return 0;
    }
    // Losing capture cancels the gesture: no click and no HDN_ENDTRACK are sent. A width already
    // reached by dragging stays.
    case WM_CAPTURECHANGED:
        if (c->track >= 0 || c->pressed >= 0) {
            c->track = -1;
            c->pressed = -1;
            ::InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    // paintHeader fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paintHeader(h, c); return 0;
    default: return defProc(h, msg, wp, lp);
    }
}

// ---- list view ----
struct LvCell {
    std::wstring text;
    int image = -1;
};
// One row of the list. It may hold fewer cells than there are columns, and readers treat the
// missing ones as empty text without an image. It never has fewer than one cell once inserted;
// searching and sorted insertion read cells[0] without a check and depend on that.
struct LvRow {
    std::vector<LvCell> cells;
    LPARAM data = 0;
    // LVIS_ bits. Written only through setState, which sends the change notification and keeps
    // focus, and in single-selection lists the selection, to one row.
    UINT state = 0;
    // Kept for the caller and not used in drawing. LVM_SORTITEMSEX borrows its upper 16 bits while
    // it runs.
    int indent = 0;
};

// State of one list view. Messages change the rows or offsets here and then call updateScroll or
// redrawList, which bring the offsets into range and carry them to the scroll bars and header.
// Column data lives in the header window, so a list without a header has no columns.
struct ListCtl : Control {
    HWND header = nullptr;
    std::vector<LvRow> rows;
    // Handles only, owned by the caller. The small list is the one that is drawn, and it also
    // takes part in the row height.
    HIMAGELIST small = nullptr, normal = nullptr, stateIl = nullptr;
    DWORD ex = 0;
    // CLR_DEFAULT is resolved to the system colour at each use, so a change of the system colours
    // shows at the next paint.
    COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT, textBk = CLR_DEFAULT;
    // Index of the first row shown, counted in rows, whereas left counts pixels.
    int top = 0;
    int left = 0;  // pixels scrolled to the right
    // The fixed end of a Shift selection, or -1. Row insertion and deletion adjust it so that it
    // stays on the same row.
    int selMark = -1;
    // The bars belong to the host widget. QPointer turns null when Qt destroys them, which
    // updateScroll checks before touching them.
    QPointer<QScrollBar> vbar, hbar;
    bool focus = false;

    // A scroll bar of the list that sets one of its offsets; the header moves with the horizontal one.
    static QScrollBar* makeBar(WndData* w, Qt::Orientation o, int ListCtl::*offset) {
        HWND h = w->hwnd;
        auto* bar = new QScrollBar(o, w->host);
        // The bar's own context menu would be a modal loop outside the window layer.
        bar->setContextMenuPolicy(Qt::NoContextMenu);
        bar->hide();
        // The handler captures the window handle and not the control, so a signal that arrives
        // after the window is gone finds no record and stops.
        QObject::connect(bar, &QScrollBar::valueChanged, bar, [h, o, offset](int v) {
            auto ww = wnd(h);
            if (!ww) return;
            auto* c = static_cast<ListCtl*>(ww->ctl.get());
            if (c->*offset == v) return;
            c->*offset = v;
            // Horizontal movement has to move the header too, which layout does. Vertical movement
            // needs only the repaint.
            if (o == Qt::Horizontal) c->layout(ww.get());
            ::InvalidateRect(h, nullptr, TRUE);
        });
        return bar;
    }
    // Both bars must exist before layout runs, because updateScroll gives up if either is missing.
    void attach(WndData* w) override {
        vbar = makeBar(w, Qt::Vertical, &ListCtl::top);
        hbar = makeBar(w, Qt::Horizontal, &ListCtl::left);
        layout(w);
    }
    void layout(WndData* w) override;
};

std::unique_ptr<Control> makeListCtl() { return std::make_unique<ListCtl>(); }

static ListCtl* lctl(HWND h) {
    auto w = wnd(h);
    return w && w->kind == WKind::ListView ? static_cast<ListCtl*>(w->ctl.get()) : nullptr;
}

// Row and header heights both come from this value, so a font change has to be followed by a
// relayout.
static int fontHeight(HWND h) {
    HDC dc = ::GetDC(h);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    ::ReleaseDC(h, dc);
    return tm.tmHeight;
}

// 0 when the style hides the header, otherwise text height plus 8: a 16 pixel font gives 24. Row
// positions, hit tests and the vertical scroll bar all start at this offset, so they must all use
// this function.
static int headerHeight(HWND h) {
    if ((DWORD)GetWindowLongPtr(h, GWL_STYLE) & LVS_NOCOLUMNHEADER) return 0;
    return fontHeight(h) + 8;
}

static int rowHeight(HWND h, ListCtl* c) {
    int fh = fontHeight(h) + 4;
    int icx = 0, icy = 0;
    // Text 16 high gives rows of 20; a 16 pixel icon needs only 17 and changes nothing, while a 32
    // pixel icon raises the row to 33.
    if (c->small && ImageList_GetIconSize(c->small, &icx, &icy)) fh = std::max(fh, icy + 1);
    return fh;
}

static HeaderCtl* headerOf(ListCtl* c) { return c->header ? hctl(c->header) : nullptr; }
static int columnCount(ListCtl* c) { auto* hc = headerOf(c); return hc ? (int)hc->items.size() : 0; }

// Position in the unscrolled content, so callers subtract c->left to get client coordinates. A
// column index equal to the column count gives the total width.
static int columnLeft(ListCtl* c, int col) {
    auto* hc = headerOf(c);
    int x = 0;
    for (int k = 0; hc && k < col && k < (int)hc->items.size(); ++k) x += hc->items[k].cxy;
    return x;
}

constexpr int kScrollBar = 17;

// Which scroll bars the list needs: the columns wider than the list ask for the horizontal one,
// which takes a row's room, which can ask for the vertical one, which takes width.
struct ListScroll {
    int width = 0, height = 0;  // the client area
    int rows = 1;               // rows that fit
    int view = 0;               // the width the columns are seen in
    int total = 0;              // the columns' width
    bool vert = false, horz = false;
};

// Decides the two bars together, as each takes room from the other. Client 300 by 200, header 24,
// rows of 20, columns 290 wide, 9 rows: 290 fits in 300, but 176 / 20 = 8 rows do not hold 9, so
// the vertical bar appears. That leaves 283 for 290, so the horizontal one appears too, and the
// result is 7 rows in a view of 283.
static ListScroll listScroll(HWND h, ListCtl* c) {
    ListScroll ls;
    RECT rc;
    ::GetClientRect(h, &rc);
    ls.width = rc.right;
    ls.height = rc.bottom;
    int rh = std::max(1, rowHeight(h, c));
    int room = (int)rc.bottom - headerHeight(h);
    int n = (int)c->rows.size();
    bool noScroll = (DWORD)GetWindowLongPtr(h, GWL_STYLE) & LVS_NOSCROLL;
    ls.total = columnLeft(c, columnCount(c));
    if (!noScroll) {
        ls.horz = ls.total > ls.width;
        ls.vert = n > std::max(1, (room - (ls.horz ? kScrollBar : 0)) / rh);
        if (ls.vert && !ls.horz && ls.total > ls.width - kScrollBar) {
            ls.horz = true;
            ls.vert = n > std::max(1, (room - kScrollBar) / rh);
        }
    }
    // Never less than 1, even when the window is lower than its header, so paging still moves and
    // callers need no zero check.
    ls.rows = std::max(1, (room - (ls.horz ? kScrollBar : 0)) / rh);
    ls.view = std::max(0, ls.width - (ls.vert ? kScrollBar : 0));
    return ls;
}

static int pageRows(HWND h, ListCtl* c) { return listScroll(h, c).rows; }

// The header is the columns' width and moves left with the list (GUI thread).
static void placeHeader(ListCtl* c, int width, int hh) {
    auto hw = c->header ? wnd(c->header) : nullptr;
    if (!hw) return;
    // The header window itself slides left, and is at least wide enough to reach the right edge of
    // the list. Width 300, offset 50 and columns of 400 give x -50 and width 400; columns of only
    // 200 at offset 0 give width 300.
    QRect g(-c->left, 0, std::max(width + c->left, columnLeft(c, columnCount(c))), hh);
    {
        std::lock_guard<std::recursive_mutex> lk(lock());
        // An unchanged position ends here, which saves a header repaint on each vertical scroll.
        // The widget calls below are made after the lock is released.
        if (hw->geom == g) return;
        hw->geom = g;
    }
    setWidgetGeometry(hw.get());
    QRegion all(QRect(0, 0, g.width(), hh));
    invalidate(hw.get(), &all, true);
}

// The one place that brings top and left into range. Other code may set them too high or negative,
// as the wheel and arrow keys do, provided it calls this afterwards. The bars are then updated on
// the GUI thread.
static void updateScroll(HWND h, ListCtl* c) {
    ListScroll ls = listScroll(h, c);
    int n = (int)c->rows.size();
    int maxTop = std::max(0, n - ls.rows);
    if (c->top > maxTop) c->top = maxTop;
    if (c->top < 0) c->top = 0;
    // Without a horizontal bar the offset falls back to 0, so widening the window or narrowing a
    // column cannot leave the content shifted with no way to scroll back.
    int maxLeft = ls.horz ? std::max(0, ls.total - ls.view) : 0;
    if (c->left > maxLeft) c->left = maxLeft;
    if (c->left < 0) c->left = 0;
    int top = c->top;
    int hh = headerHeight(h);
    // Plain values are captured, and the control is looked up again by handle, because it has to
    // be confirmed on the GUI thread that the window still exists.
    runOnGui([h, ls, maxTop, maxLeft, top, hh] {
        auto* cc = lctl(h);
        if (!cc || !cc->vbar || !cc->hbar) return;
        {
            // Setting range and value would emit valueChanged, whose handler writes the offset
            // and, for the horizontal bar, calls layout and so comes back here. Blocking the
            // signals breaks that loop.
            QSignalBlocker b(cc->vbar);
            // The vertical bar starts under the header and stops above the horizontal one: height
            // 200, header 24 and a horizontal bar leave 159.
            cc->vbar->setGeometry(ls.width - kScrollBar, hh, kScrollBar,
                                  std::max(0, ls.height - hh - (ls.horz ? kScrollBar : 0)));
            cc->vbar->setRange(0, maxTop);
            cc->vbar->setPageStep(ls.rows);
            cc->vbar->setValue(top);
            cc->vbar->setVisible(ls.vert);
        }
        {
            QSignalBlocker b(cc->hbar);
            cc->hbar->setGeometry(0, ls.height - kScrollBar, ls.view, kScrollBar);
            cc->hbar->setRange(0, maxLeft);
            cc->hbar->setPageStep(std::max(1, ls.view));
            cc->hbar->setSingleStep(20);
            cc->hbar->setValue(cc->left);
            cc->hbar->setVisible(ls.horz);
        }
        placeHeader(cc, ls.width, hh);
    });
}

void ListCtl::layout(WndData* w) { updateScroll(w->hwnd, this); }

static void lvNotify(HWND h, UINT code, int item, int sub = 0, UINT newState = 0, UINT oldState = 0, UINT changed = 0,
                     LPARAM data = 0, POINT pt = POINT{0, 0}) {
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.iSubItem = sub;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    nm.ptAction = pt;
    nm.lParam = data;
    notifyParentNM(h, code, &nm.hdr);
}

// Changes only the bits in mask: a focused and selected row with state 0 and mask LVIS_SELECTED
// stays focused. Selecting in a single-selection list, or focusing in any list, first clears that
// bit on the other rows. Those nested calls only clear bits, so they go no deeper.
static void setState(HWND h, ListCtl* c, int i, UINT state, UINT mask) {
    if (i < 0 || i >= (int)c->rows.size()) return;
    DWORD style = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
    if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (style & LVS_SINGLESEL)) {
        for (int k = 0; k < (int)c->rows.size(); ++k)
            if (k != i && (c->rows[k].state & LVIS_SELECTED)) setState(h, c, k, 0, LVIS_SELECTED);
    }
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) {
        for (int k = 0; k < (int)c->rows.size(); ++k)
            if (k != i && (c->rows[k].state & LVIS_FOCUSED)) setState(h, c, k, 0, LVIS_FOCUSED);
    }
    // Clearing the other rows sent notifications, and a handler may have deleted rows, so the
    // index is tested again.
    if (i >= (int)c->rows.size()) return;
    UINT old = c->rows[i].state;
    UINT n = (old & ~mask) | (state & mask);
    // Nothing changed means no repaint and no notification. Callers rely on this when they set the
    // state of all rows in a loop.
    if (n == old) return;
    c->rows[i].state = n;
    ::InvalidateRect(h, nullptr, TRUE);
    // Sent after the new state is stored, so a handler that queries the list sees it.
    lvNotify(h, LVN_ITEMCHANGED, i, 0, n, old, LVIF_STATE, c->rows[i].data);
}

// Scrolls as little as possible: up until the row is first, or down until it is last. With 8 rows
// per page and top 0, row 10 gives top 3, showing rows 3 to 10. An index out of range is ignored.
static void ensureVisible(HWND h, ListCtl* c, int i) {
    if (i < 0 || i >= (int)c->rows.size()) return;
    int page = pageRows(h, c);
    if (i < c->top) c->top = i;
    else if (i >= c->top + page) c->top = i - page + 1;
    updateScroll(h, c);
    ::InvalidateRect(h, nullptr, TRUE);
}

// Row under a client point, or -1 over the header and below the last row. With top 5, header 24
// and rows of 20, y 70 gives 5 + 46 / 20 = 7. The horizontal position is not looked at; columnAt
// covers that.
static int rowAt(HWND h, ListCtl* c, POINT p) {
    int hh = headerHeight(h);
    if (p.y < hh) return -1;
    int i = c->top + (p.y - hh) / std::max(1, rowHeight(h, c));
    return i >= 0 && i < (int)c->rows.size() ? i : -1;
}

// x is in the list's client area.
static int columnAt(ListCtl* c, int x) {
    auto* hc = headerOf(c);
    if (!hc) return 0;
    // Turns the client position into a content position, to match the unscrolled column edges.
    // Zero-width columns can't be hit, and a point right of the last column gives -1.
    x += c->left;
    int left = 0;
    for (int k = 0; k < (int)hc->items.size(); ++k) {
        if (x >= left && x < left + hc->items[k].cxy) return k;
        left += hc->items[k].cxy;
    }
    return -1;
}

// In client coordinates with scrolling applied, so rows above top have negative positions. The
// width is that of all columns, or the client width when there are none.
static RECT rowRect(HWND h, ListCtl* c, int i) {
    RECT rc;
    ::GetClientRect(h, &rc);
    int rh = rowHeight(h, c);
    int y = headerHeight(h) + (i - c->top) * rh;
    int w = std::max<int>(columnLeft(c, columnCount(c)), 0);
    return RECT{-c->left, y, (w ? w : rc.right) - c->left, y + rh};
}

// Draws from the first visible row down to the bottom edge, and each row cell by cell: highlight,
// then image, then text. Grid lines and the focus rectangle come after the cells they cross.
static void paintList(HWND h, ListCtl* c) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT rc;
    ::GetClientRect(h, &rc);
    DWORD style = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
    COLORREF bk = c->bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : c->bk;
    CDC* d = CDC::FromHandle(dc);
    if (c->bk != CLR_NONE) d->FillSolidRect(&rc, bk);
    int hh = headerHeight(h);
    int rh = rowHeight(h, c);
    // At least one column is drawn, so rows in a list without columns still show their first cell
    // across the client width.
    int cols = std::max(1, columnCount(c));
    auto* hc = headerOf(c);
    bool full = c->ex & LVS_EX_FULLROWSELECT;
    // Without focus the selection is hidden unless the style asks for it, and then it is drawn in
    // the button face colour instead of the highlight colour.
    bool showSel = c->focus || (style & LVS_SHOWSELALWAYS);
    SetBkMode(dc, TRANSPARENT);
    for (int i = c->top; i < (int)c->rows.size(); ++i) {
        int y = hh + (i - c->top) * rh;
        if (y >= rc.bottom) break;
        const LvRow& row = c->rows[i];
        bool sel = (row.state & LVIS_SELECTED) && showSel;
        COLORREF selBk = GetSysColor(c->focus ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        COLORREF selText = GetSysColor(c->focus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        int x = -c->left;
        for (int col = 0; col < cols; ++col) {
            int cw = hc && col < (int)hc->items.size() ? hc->items[col].cxy : rc.right;
            RECT cell{x, y, x + cw, y + rh};
            x += cw;
            // Skipped only after x has moved on and the cell is known to be empty, so the later
            // columns keep their places.
            if (cw <= 0) continue;
            const LvCell* cd = col < (int)row.cells.size() ? &row.cells[col] : nullptr;
            RECT tr{cell.left + (col == 0 ? 2 : 6), cell.top, cell.right - 6, cell.bottom};
            int image = cd ? cd->image : -1;
            bool drawImg = image >= 0 && c->small && (col == 0 || (c->ex & LVS_EX_SUBITEMIMAGES));
            int icx = 0, icy = 0;
            if (c->small) ImageList_GetIconSize(c->small, &icx, &icy);
            int imgX = -1;
            // The first column keeps room for an icon whenever there is a small image list, even
            // for a row without an image, so the texts line up. Sub-items give up room only when
            // they have an image.
            if (col == 0 && c->small) {
                if (drawImg) imgX = tr.left;
                tr.left += icx + 2;
            } else if (drawImg) {
                imgX = tr.left - 4;
                tr.left += icx;
            }
            bool hl = sel && (full || col == 0);
            if (hl) {
                RECT s = cell;
                // In the first column the highlight begins 2 pixels before the text, which leaves
                // the icon on the normal background.
                if (col == 0 && !full) s.left = tr.left - 2;
                else if (col == 0 && c->small) s.left = tr.left - 2;
                d->FillSolidRect(&s, selBk);
            }
            // Images go on top of the highlight, so a selected row keeps its sub-item images.
            if (imgX >= 0) ImageList_Draw(c->small, image, dc, imgX, cell.top + (rh - icy) / 2, ILD_TRANSPARENT);
            COLORREF tc = c->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : c->text;
            if (!IsWindowEnabled(h)) tc = GetSysColor(COLOR_GRAYTEXT);
            SetTextColor(dc, hl ? selText : tc);
            UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
            int hf = hc && col < (int)hc->items.size() ? hc->items[col].fmt & HDF_JUSTIFYMASK : 0;
            if (hf == HDF_CENTER) fmt |= DT_CENTER;
            else if (hf == HDF_RIGHT) fmt |= DT_RIGHT;
            if (cd) DrawText(dc, cd->text.c_str(), (int)cd->text.size(), &tr, fmt);
        }
        if (c->ex & LVS_EX_GRIDLINES) {
            d->FillSolidRect(0, y + rh - 1, x, 1, GetSysColor(COLOR_BTNFACE));
        }
        if ((row.state & LVIS_FOCUSED) && c->focus) {
            // After the cell loop x is the right edge of the last column. The rectangle ends there
            // with full-row selection, and otherwise at the edge of the first column, moved by the
            // scroll offset.
            RECT f{-c->left, y, full ? x : (hc && !hc->items.empty() ? hc->items[0].cxy - c->left : x), y + rh};
            DrawFocusRect(dc, &f);
        }
    }
    // Vertical lines run from the header to the bottom edge, also where there are no rows, so they
    // are drawn once after the row loop.
    if (c->ex & LVS_EX_GRIDLINES) {
        int x = -c->left;
        for (int col = 0; hc && col < (int)hc->items.size(); ++col) {
            x += hc->items[col].cxy;
            d->FillSolidRect(x - 1, hh, 1, rc.bottom - hh, GetSysColor(COLOR_BTNFACE));
        }
    }
    EndPaint(h, &ps);
}

// Sorting with a comparison that may not be consistent: a plain merge sort
// never reads outside the rows, whatever the comparison answers.
static void mergeSort(std::vector<LvRow>& v, const std::function<int(const LvRow&, const LvRow&)>& cmp) {
    if (v.size() < 2) return;
    std::vector<LvRow> tmp;
    // Sorts the half-open range from lo to hi. One tmp serves all levels, which works because it
    // is cleared only after both halves are finished and emptied back into v before returning.
    std::function<void(size_t, size_t)> rec = [&](size_t lo, size_t hi) {
        if (hi - lo < 2) return;
        size_t mid = (lo + hi) / 2;
        rec(lo, mid);
        rec(mid, hi);
        tmp.clear();
        size_t a = lo, b = mid;
        while (a < mid && b < hi) {
            // The right half wins only when strictly smaller, so rows that compare equal keep
            // their order. That lets a caller sort by one column and then another.
            if (cmp(v[b], v[a]) < 0) tmp.push_back(std::move(v[b++]));
            else tmp.push_back(std::move(v[a++]));
        }
        while (a < mid) tmp.push_back(std::move(v[a++]));
        while (b < hi) tmp.push_back(std::move(v[b++]));
        for (size_t k = 0; k < tmp.size(); ++k) v[lo + k] = std::move(tmp[k]);
    };
    rec(0, v.size());
}

// Applies a click or a key move to the selection. A plain click selects one row and Ctrl toggles
// it, both moving the anchor; Shift selects from the anchor to the row. LVS_SINGLESEL switches
// both keys off. An index of -1 means empty space.
static void selectClick(HWND h, ListCtl* c, int i, UINT keys) {
    DWORD style = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
    bool multi = !(style & LVS_SINGLESEL);
    bool ctrl = multi && (keys & MK_CONTROL);
    bool shift = multi && (keys & MK_SHIFT);
    if (i < 0) {
        // A click on empty space clears the selection but leaves the focused row and the anchor
        // alone; with Ctrl it changes nothing.
        if (!ctrl) for (int k = 0; k < (int)c->rows.size(); ++k) setState(h, c, k, 0, LVIS_SELECTED);
        return;
    }
    if (shift && c->selMark >= 0) {
        // The anchor stays where it is, so successive Shift clicks pivot around it: with anchor 2,
        // a click on 5 selects 2 to 5, and then one on 0 selects 0 to 2. Rows outside the range
        // are deselected.
        int a = std::min(c->selMark, i), b = std::max(c->selMark, i);
        for (int k = 0; k < (int)c->rows.size(); ++k) setState(h, c, k, (k >= a && k <= b) ? LVIS_SELECTED : 0, LVIS_SELECTED);
    } else if (ctrl) {
        setState(h, c, i, (c->rows[i].state & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        c->selMark = i;
    } else {
        // The other rows are cleared first, so handlers see the deselections before the new
        // selection.
        for (int k = 0; k < (int)c->rows.size(); ++k) if (k != i) setState(h, c, k, 0, LVIS_SELECTED);
        setState(h, c, i, LVIS_SELECTED, LVIS_SELECTED);
        c->selMark = i;
    }
    setState(h, c, i, LVIS_FOCUSED, LVIS_FOCUSED);
}

static void activateNotify(HWND h, UINT code, int item, int sub, POINT pt, UINT keys) {
    NMITEMACTIVATE nm{};
    nm.iItem = item;
    nm.iSubItem = sub;
    nm.ptAction = pt;
    nm.uKeyFlags = keys;
    notifyParentNM(h, code, &nm.hdr);
}

// Always terminates what it writes: a buffer of 4 receives "Hel" from "Hello". A null buffer or a
// size below 1 is left alone.
static void copyText(const std::wstring& s, LPTSTR buf, int n) {
    if (!buf || n <= 0) return;
    size_t c = std::min<size_t>(s.size(), (size_t)n - 1);
    wmemcpy(buf, s.data(), c);
    buf[c] = 0;
}

static bool validRow(ListCtl* c, int i) { return i >= 0 && i < (int)c->rows.size(); }

// For changes that can alter the row count, the row height or the column widths. A plain
// InvalidateRect is enough when only the content of a cell changes.
static void redrawList(HWND h, ListCtl* c) {
    updateScroll(h, c);
    ::InvalidateRect(h, nullptr, TRUE);
}

static void relayout(HWND h) {
    runOnGui([h] { auto w = wnd(h); if (w && w->ctl) w->ctl->layout(w.get()); });
}

// The header is a child of the list, made with it.
static LRESULT lvOnCreate(HWND h, ListCtl* c, WPARAM wp, LPARAM lp) {
    DWORD style = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
    // The default handling runs first, so the list's own window is set up before a child is
    // created in it.
    LRESULT r = defProc(h, WM_CREATE, wp, lp);
    RECT rc;
    ::GetClientRect(h, &rc);
    // The header is created even when the style hides it, only without WS_VISIBLE, because the
    // columns are stored there.
    DWORD hs = WS_CHILD | HDS_BUTTONS | HDS_HORZ | ((style & LVS_NOCOLUMNHEADER) ? 0 : WS_VISIBLE);
    c->header = CreateWindowEx(0, WC_HEADER, nullptr, hs, 0, 0, rc.right, headerHeight(h), h, (HMENU)0, nullptr, nullptr);
    if (auto w = wnd(h)) if (w->font) ::SendMessage(c->header, WM_SETFONT, (WPARAM)w->font, FALSE);
    // Needs c->header to be set already, since this pass is the one that places the header.
    relayout(h);
    return r;
}

// The column becomes a header item, and each row then gets an empty cell at the same index to keep
// texts under their titles: cells A, B with a column inserted at 1 become A, empty, B. Returns the
// header's clamped index, or -1.
static LRESULT lvInsertColumn(HWND h, ListCtl* c, WPARAM wp, LPARAM lp) {
    auto* col = reinterpret_cast<LVCOLUMN*>(lp);
    if (!col || !c->header) return -1;
    HDITEM hi{};
    hi.mask = HDI_FORMAT | HDI_WIDTH;
    int j = col->fmt & LVCFMT_JUSTIFYMASK;
    hi.fmt = HDF_STRING | (j == LVCFMT_RIGHT ? HDF_RIGHT : j == LVCFMT_CENTER ? HDF_CENTER : HDF_LEFT);
    if (col->fmt & LVCFMT_IMAGE) hi.fmt |= HDF_IMAGE;
    if (col->fmt & LVCFMT_BITMAP_ON_RIGHT) hi.fmt |= HDF_BITMAP_ON_RIGHT;
    hi.cxy = (col->mask & LVCF_WIDTH) ? col->cx : 100;
    if ((col->mask & LVCF_TEXT) && col->pszText) { hi.mask |= HDI_TEXT; hi.pszText = col->pszText; }
    if (col->mask & LVCF_IMAGE) { hi.mask |= HDI_IMAGE; hi.iImage = col->iImage; }
    int i = (int)::SendMessage(c->header, HDM_INSERTITEM, wp, (LPARAM)&hi);
    if (i < 0) return -1;
    // The first column inserts no cell: every row already has cell 0, and text set before there
    // were columns belongs to it. Rows too short to reach the index need nothing, as missing cells
    // read as empty.
    if (columnCount(c) > 1)
        for (auto& r : c->rows) if ((int)r.cells.size() > i) r.cells.insert(r.cells.begin() + i, LvCell{});
    redrawList(h, c);
    return i;
}

// LVM_GETCOLUMN and LVM_SETCOLUMN: the column is the header item.
static LRESULT lvColumn(HWND h, ListCtl* c, UINT msg, WPARAM wp, LPARAM lp) {
    auto* col = reinterpret_cast<LVCOLUMN*>(lp);
    auto* hc = headerOf(c);
    if (!col || !hc || wp >= hc->items.size()) return FALSE;
    HdItem& it = hc->items[wp];
    if (msg == LVM_GETCOLUMN) {
        if (col->mask & LVCF_FMT) {
            int j = it.fmt & HDF_JUSTIFYMASK;
            col->fmt = (j == HDF_RIGHT ? LVCFMT_RIGHT : j == HDF_CENTER ? LVCFMT_CENTER : LVCFMT_LEFT) |
                       ((it.fmt & HDF_IMAGE) ? LVCFMT_IMAGE : 0) | ((it.fmt & HDF_BITMAP_ON_RIGHT) ? LVCFMT_BITMAP_ON_RIGHT : 0);
        }
        if (col->mask & LVCF_WIDTH) col->cx = it.cxy;
        if (col->mask & LVCF_TEXT) copyText(it.text, col->pszText, col->cchTextMax);
        // Column index, display order and sub-item number are the same thing in this list.
        if (col->mask & LVCF_SUBITEM) col->iSubItem = (int)wp;
        if (col->mask & LVCF_IMAGE) col->iImage = it.image;
        if (col->mask & LVCF_ORDER) col->iOrder = (int)wp;
        return TRUE;
    }
    HDITEM hi{};
    if (col->mask & LVCF_WIDTH) { hi.mask |= HDI_WIDTH; hi.cxy = col->cx; }
    if ((col->mask & LVCF_TEXT) && col->pszText) { hi.mask |= HDI_TEXT; hi.pszText = col->pszText; }
    if (col->mask & LVCF_IMAGE) { hi.mask |= HDI_IMAGE; hi.iImage = col->iImage; }
    if (col->mask & LVCF_FMT) {
        int j = col->fmt & LVCFMT_JUSTIFYMASK;
        hi.mask |= HDI_FORMAT;
        hi.fmt = HDF_STRING | (j == LVCFMT_RIGHT ? HDF_RIGHT : j == LVCFMT_CENTER ? HDF_CENTER : HDF_LEFT) |
                 ((col->fmt & LVCFMT_IMAGE) ? HDF_IMAGE : 0) | ((col->fmt & LVCFMT_BITMAP_ON_RIGHT) ? HDF_BITMAP_ON_RIGHT : 0);
    }
    // Written through a message and not into the item directly, so that the header sends its
    // changing and changed notifications. If the parent refuses, that FALSE is what the caller
    // gets.
    BOOL ok = (BOOL)::SendMessage(c->header, HDM_SETITEM, wp, (LPARAM)&hi);
    redrawList(h, c);
    return ok;
}

static LRESULT lvSetColumnWidth(HWND h, ListCtl* c, WPARAM wp, LPARAM lp) {
    auto* hc = headerOf(c);
    if (!hc || wp >= hc->items.size()) return FALSE;
    // The two automatic modes are negative codes passed in the low word, so the sign has to be
    // kept: 0xFFFE must be read as -2.
    int cx = (short)LOWORD(lp);
    if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
        HDC dc = ::GetDC(h);
        int best = 0;
        for (auto& r : c->rows)
            if (wp < r.cells.size()) {
                SIZE s;
                GetTextExtentPoint32(dc, r.cells[wp].text.c_str(), (int)r.cells[wp].text.size(), &s);
                best = std::max<int>(best, s.cx);
            }
        if (cx == LVSCW_AUTOSIZE_USEHEADER) {
            SIZE s;
            GetTextExtentPoint32(dc, hc->items[wp].text.c_str(), (int)hc->items[wp].text.size(), &s);
            best = std::max<int>(best, s.cx);
            if (wp + 1 == hc->items.size()) {
                RECT rc;
                ::GetClientRect(h, &rc);
                // The last column also stretches to the right edge. With a client width of 300 and
                // the column starting at 220 this gives 68, and the 12 added below make 80, which
                // ends at 300.
                best = std::max<int>(best, rc.right - columnLeft(c, (int)wp) - 12);
            }
        }
        ::ReleaseDC(h, dc);
        // Makes up for the 6 pixel margins that paintList leaves on both sides of sub-item text;
        // without them the longest text would be cut with an ellipsis.
        cx = best + 12;
    }
    HDITEM hi{};
    hi.mask = HDI_WIDTH;
    hi.cxy = cx;
    ::SendMessage(c->header, HDM_SETITEM, wp, (LPARAM)&hi);
    redrawList(h, c);
    return TRUE;
}

static LRESULT lvInsertItem(HWND h, ListCtl* c, LPARAM lp) {
    DWORD style = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
    int n = (int)c->rows.size();
    auto* it = reinterpret_cast<LVITEM*>(lp);
    if (!it || it->iSubItem != 0) return -1;
    LvRow r;
    // One cell for each column, and one even when there are no columns yet, since cells[0] must
    // exist.
    r.cells.resize((size_t)std::max(1, columnCount(c)));
    if ((it->mask & LVIF_TEXT) && it->pszText && it->pszText != LPSTR_TEXTCALLBACK) r.cells[0].text = it->pszText;
    if (it->mask & LVIF_IMAGE) r.cells[0].image = it->iImage;
    if (it->mask & LVIF_PARAM) r.data = it->lParam;
    if (it->mask & LVIF_INDENT) r.indent = it->iIndent;
    UINT st = (it->mask & LVIF_STATE) ? (it->state & it->stateMask) : 0;
    int i = std::max(0, std::min(it->iItem, n));
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        bool desc = style & LVS_SORTDESCENDING;
        // In a sorted list the requested index is ignored. The search ignores case and passes over
        // equal texts, so a new row lands after its equals: "banana" goes between "apple" and
        // "Pear" at index 1.
        i = 0;
        while (i < n) {
            int cmp = wcscasecmp(c->rows[i].cells[0].text.c_str(), r.cells[0].text.c_str());
            if (desc ? cmp < 0 : cmp > 0) break;
            ++i;
        }
    }
    c->rows.insert(c->rows.begin() + i, std::move(r));
    // Keeps the selection anchor on the row it was on before the insertion.
    if (c->selMark >= i) ++c->selMark;
    lvNotify(h, LVN_INSERTITEM, i, 0, 0, 0, 0, c->rows[i].data);
    // The state is applied last, through setState, so that the parent hears of the new row before
    // it hears of its selection. The index is checked again because the insertion handler may have
    // removed the row.
    if (st && validRow(c, i)) setState(h, c, i, st, st | (it->stateMask & (LVIS_SELECTED | LVIS_FOCUSED)));
    redrawList(h, c);
    return i;
}

// LVM_SETITEM and LVM_GETITEM.
static LRESULT lvItem(HWND h, ListCtl* c, UINT msg, LPARAM lp) {
    auto* it = reinterpret_cast<LVITEM*>(lp);
    if (!it || !validRow(c, it->iItem) || it->iSubItem < 0) return FALSE;
    LvRow& r = c->rows[it->iItem];
    // Reading a cell the row doesn't have gives empty text and image -1 without growing the row.
    // Writing grows it: setting sub-item 3 on a row with one cell makes four.
    if ((int)r.cells.size() <= it->iSubItem) {
        if (msg == LVM_GETITEM) {
            if (it->mask & LVIF_TEXT) copyText(L"", it->pszText, it->cchTextMax);
            if (it->mask & LVIF_IMAGE) it->iImage = -1;
            if (it->mask & LVIF_PARAM) it->lParam = r.data;
            if (it->mask & LVIF_STATE) it->state = r.state & it->stateMask;
            return TRUE;
        }
        r.cells.resize((size_t)it->iSubItem + 1);
    }
    LvCell& cell = r.cells[it->iSubItem];
    if (msg == LVM_GETITEM) {
        if (it->mask & LVIF_TEXT) copyText(cell.text, it->pszText, it->cchTextMax);
        if (it->mask & LVIF_IMAGE) it->iImage = cell.image;
        if (it->mask & LVIF_PARAM) it->lParam = r.data;
        if (it->mask & LVIF_STATE) it->state = r.state & it->stateMask;
        if (it->mask & LVIF_INDENT) it->iIndent = r.indent;
        return TRUE;
    }
    if ((it->mask & LVIF_TEXT) && it->pszText && it->pszText != LPSTR_TEXTCALLBACK) cell.text = it->pszText;
    if (it->mask & LVIF_IMAGE) cell.image = it->iImage;
    if (it->mask & LVIF_PARAM) r.data = it->lParam;
    if (it->mask & LVIF_INDENT) r.indent = it->iIndent;
    // Comes after the other writes because it notifies the parent, whose handler may change the
    // rows. From here on r and cell must not be used, as they could refer to moved storage.
    if ((it->mask & LVIF_STATE) && it->iSubItem == 0) setState(h, c, it->iItem, it->state, it->stateMask);
    ::InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

// LVM_SETITEMTEXT and LVM_GETITEMTEXT.
static LRESULT lvItemText(HWND h, ListCtl* c, UINT msg, WPARAM wp, LPARAM lp) {
    auto* it = reinterpret_cast<LVITEM*>(lp);
    if (!it || !validRow(c, (int)wp) || it->iSubItem < 0) return msg == LVM_GETITEMTEXT ? 0 : FALSE;
    LvRow& r = c->rows[wp];
    if (msg == LVM_GETITEMTEXT) {
        const std::wstring& s = it->iSubItem < (int)r.cells.size() ? r.cells[it->iSubItem].text : std::wstring();
        copyText(s, it->pszText, it->cchTextMax);
        // The length is that of the copied, possibly shortened text: "Hello" into a buffer of 4
        // returns 3.
        return it->pszText && it->cchTextMax > 0 ? (LRESULT)wcslen(it->pszText) : 0;
    }
    if ((int)r.cells.size() <= it->iSubItem) r.cells.resize((size_t)it->iSubItem + 1);
    // A null or callback text empties the cell here, whereas LVM_SETITEM leaves the old text in
    // that case.
    r.cells[it->iSubItem].text = it->pszText && it->pszText != LPSTR_TEXTCALLBACK ? it->pszText : L"";
    ::InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

static LRESULT lvDeleteItem(HWND h, ListCtl* c, WPARAM wp) {
    int i = (int)wp;
    if (!validRow(c, i)) return FALSE;
    // Sent while the row is still in place, with its data value, so the parent can free what the
    // value refers to. The handler may itself change the rows, hence the second check.
    lvNotify(h, LVN_DELETEITEM, i, 0, 0, 0, 0, c->rows[i].data);
    if (!validRow(c, i)) return FALSE;
    c->rows.erase(c->rows.begin() + i);
    // Deleting the anchor row clears the anchor, and deleting a row above it moves it up by one:
    // anchor 5 becomes 4 when row 2 goes.
    if (c->selMark == i) c->selMark = -1;
    else if (c->selMark > i) --c->selMark;
    redrawList(h, c);
    return TRUE;
}

static LRESULT lvDeleteAllItems(HWND h, ListCtl* c) {
    NMLISTVIEW nm{};
    nm.iItem = -1;
    // A nonzero answer tells the list not to report each row. Otherwise every row is announced
    // before any is removed, so the indexes in the notifications are still valid.
    bool quiet = notifyParentNM(h, LVN_DELETEALLITEMS, &nm.hdr) != 0;
    if (!quiet)
        for (int i = 0; i < (int)c->rows.size(); ++i) lvNotify(h, LVN_DELETEITEM, i, 0, 0, 0, 0, c->rows[i].data);
    c->rows.clear();
    c->top = 0;
    c->selMark = -1;
    redrawList(h, c);
    return TRUE;
}

static LRESULT lvSetItemState(HWND h, ListCtl* c, WPARAM wp, LPARAM lp) {
    auto* it = reinterpret_cast<LVITEM*>(lp);
    if (!it) return FALSE;
    int i = (int)(INT_PTR)wp;
    // Index -1 applies the change to all rows, and each row that really changes sends its own
    // notification.
    if (i == -1) {
        for (int k = 0; k < (int)c->rows.size(); ++k) setState(h, c, k, it->state, it->stateMask);
        return TRUE;
    }
    if (!validRow(c, i)) return FALSE;
    setState(h, c, i, it->state, it->stateMask);
    return TRUE;
}

// The search begins after wp, so -1 starts at the first row and passing each result back walks the
// matches: with rows 1 and 4 selected the answers are 1, 4 and -1. LVNI_ABOVE and LVNI_BELOW just
// give the neighbouring row, without looking at its state.
static LRESULT lvNextItem(ListCtl* c, WPARAM wp, LPARAM lp) {
    int n = (int)c->rows.size();
    int start = (int)(INT_PTR)wp;
    UINT f = LOWORD(lp);
    if (f & LVNI_ABOVE) return validRow(c, start - 1) ? start - 1 : -1;
    if (f & LVNI_BELOW) return validRow(c, start + 1) ? start + 1 : -1;
    // A row must have all the wanted bits. With no bits asked for, the next row matches whatever
    // its state.
    UINT want = (f & LVNI_SELECTED ? LVIS_SELECTED : 0) | (f & LVNI_FOCUSED ? LVIS_FOCUSED : 0);
    for (int i = start + 1; i < n; ++i)
        if ((c->rows[i].state & want) == want) return i;
    return -1;
}

static LRESULT lvSelectedCount(ListCtl* c) {
    int k = 0;
    for (auto& r : c->rows) if (r.state & LVIS_SELECTED) ++k;
    return k;
}

// LVM_SORTITEMS compares item data, LVM_SORTITEMSEX positions.
static LRESULT lvSortItems(HWND h, ListCtl* c, UINT msg, WPARAM wp, LPARAM lp) {
    int n = (int)c->rows.size();
    auto fn = reinterpret_cast<PFNLVCOMPARE>(lp);
    if (!fn) return FALSE;
    LPARAM sortData = (LPARAM)wp;
    int focused = -1;
    for (int i = 0; i < n; ++i) if (c->rows[i].state & LVIS_FOCUSED) focused = i;
    (void)focused;
    if (msg == LVM_SORTITEMS) {
        mergeSort(c->rows, [&](const LvRow& a, const LvRow& b) { return fn(a.data, b.data, sortData); });
    } else {
        // Positions before the sort stand for the rows.
        std::vector<std::pair<int, LvRow>> tagged;
        for (int i = 0; i < n; ++i) tagged.emplace_back(i, std::move(c->rows[i]));
        std::vector<LvRow> rows;
        std::vector<int> pos;
        for (auto& t : tagged) { pos.push_back(t.first); rows.push_back(std::move(t.second)); }
        // The old position rides in the upper 16 bits of the indent so that it moves with its row:
        // position 3 with indent 1 is 0x30001, which gives 3 when shifted and 1 when masked. The
        // loop after the sort removes it again.
        for (int i = 0; i < n; ++i) rows[i].indent = (rows[i].indent & 0xFFFF) | (pos[i] << 16);
        mergeSort(rows, [&](const LvRow& a, const LvRow& b) { return fn(a.indent >> 16, b.indent >> 16, sortData); });
        for (auto& r : rows) r.indent &= 0xFFFF;
        c->rows = std::move(rows);
    }
    ::InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

static LRESULT lvFindItem(ListCtl* c, WPARAM wp, LPARAM lp) {
    int n = (int)c->rows.size();
    auto* fi = reinterpret_cast<LVFINDINFO*>(lp);
    if (!fi) return -1;
    int start = (int)(INT_PTR)wp;
    for (int k = 0; k < n; ++k) {
        // Starts after wp and, with LVFI_WRAP, goes round so that the starting row comes last: 5
        // rows from index 3 are tried as 4, 0, 1, 2, 3. Without the flag only row 4 is tried.
        int i = start + 1 + k;
        if (i >= n) {
            if (!(fi->flags & LVFI_WRAP)) break;
            i -= n;
        }
        const LvRow& r = c->rows[i];
        // A search by data value takes precedence over text. Text searches look at the first cell
        // only and ignore case.
        if (fi->flags & LVFI_PARAM) {
            if (r.data == fi->lParam) return i;
        } else if ((fi->flags & (LVFI_STRING | LVFI_PARTIAL)) && fi->psz) {
            const std::wstring& t = r.cells[0].text;
            size_t len = wcslen(fi->psz);
            if (fi->flags & LVFI_PARTIAL) {
                if (t.size() >= len && wcsncasecmp(t.c_str(), fi->psz, len) == 0) return i;
            } else if (wcscasecmp(t.c_str(), fi->psz) == 0) {
                return i;
            }
        }
    }
    return -1;
}

// LVM_HITTEST and LVM_SUBITEMHITTEST.
static LRESULT lvHitTest(HWND h, ListCtl* c, UINT msg, LPARAM lp) {
    int n = (int)c->rows.size();
    auto* ht = reinterpret_cast<LVHITTESTINFO*>(lp);
    if (!ht) return -1;
    int i = rowAt(h, c, ht->pt);
    ht->iItem = i;
    ht->iSubItem = 0;
    if (i < 0) {
        ht->flags = ht->pt.y < headerHeight(h) ? LVHT_ABOVE : LVHT_NOWHERE;
        if (i < 0 && ht->pt.y >= headerHeight(h)) ht->flags = n ? LVHT_NOWHERE | (ht->pt.y > rowRect(h, c, n - 1).bottom ? LVHT_BELOW : 0) : LVHT_NOWHERE;
        return -1;
    }
    int col = columnAt(c, ht->pt.x);
    if (col < 0) { ht->flags = LVHT_NOWHERE; ht->iItem = msg == LVM_SUBITEMHITTEST ? -1 : i; return msg == LVM_SUBITEMHITTEST ? -1 : -1; }
    ht->iSubItem = col;
    int icx = 0, icy = 0;
    if (c->small) ImageList_GetIconSize(c->small, &icx, &icy);
    // The icon test uses the unscrolled position, because paintList places the icon 2 pixels from
    // the start of the content. With 16 pixel icons, positions below 18 are the icon.
    ht->flags = (col == 0 && c->small && ht->pt.x + c->left < 2 + icx) ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
    return i;
}

static LRESULT lvItemRect(HWND h, ListCtl* c, WPARAM wp, LPARAM lp) {
    RECT* r = reinterpret_cast<RECT*>(lp);
    if (!r || !validRow(c, (int)wp)) return FALSE;
    // The caller passes the wanted part in r->left, so it has to be read before the rectangle is
    // overwritten. With 16 pixel icons and a first column of 120, unscrolled, the icon is 2 to 18
    // and the label 18 to 120.
    int code = r->left;
    RECT row = rowRect(h, c, (int)wp);
    auto* hc = headerOf(c);
    int first = hc && !hc->items.empty() ? hc->items[0].cxy : row.right;
    int icx = 0, icy = 0;
    if (c->small) ImageList_GetIconSize(c->small, &icx, &icy);
    if (code == LVIR_ICON) *r = RECT{row.left + 2, row.top, row.left + 2 + icx, row.bottom};
    else if (code == LVIR_LABEL) *r = RECT{row.left + 2 + icx, row.top, row.left + first, row.bottom};
    else if (code == LVIR_SELECTBOUNDS && !(c->ex & LVS_EX_FULLROWSELECT)) *r = RECT{row.left, row.top, row.left + first, row.bottom};
    else *r = row;
    return TRUE;
}

static LRESULT lvSubItemRect(HWND h, ListCtl* c, WPARAM wp, LPARAM lp) {
    RECT* r = reinterpret_cast<RECT*>(lp);
    if (!r || !validRow(c, (int)wp)) return FALSE;
    // The sub-item number comes in through r->top and the wanted part through r->left. Sub-item 0
    // with LVIR_BOUNDS means the whole row; other requests give the single cell.
    int sub = r->top;
    RECT row = rowRect(h, c, (int)wp);
    auto* hc = headerOf(c);
    if (!hc || sub < 0 || sub >= (int)hc->items.size()) return FALSE;
    int x = columnLeft(c, sub) - c->left;
    *r = sub == 0 && r->left == LVIR_BOUNDS ? row : RECT{x, row.top, x + hc->items[sub].cxy, row.bottom};
    return TRUE;
}

// The header's notifications: column clicks become the list's own.
static LRESULT lvHeaderNotify(HWND h, ListCtl* c, WPARAM wp, LPARAM lp) {
    NMHDR* hd = reinterpret_cast<NMHDR*>(lp);
    if (!hd || hd->hwndFrom != c->header) return defProc(h, WM_NOTIFY, wp, lp);
    NMHEADER* nh = reinterpret_cast<NMHEADER*>(lp);
    HWND parent = ::GetParent(h);
    switch (hd->code) {
    case HDN_ITEMCLICK: {
        lvNotify(h, LVN_COLUMNCLICK, -1, nh->iItem);
        return 0;
    }
    case HDN_DIVIDERDBLCLICK: {
        LRESULT r = parent ? ::SendMessage(parent, WM_NOTIFY, wp, lp) : 0;
        // The parent is asked first. The column is fitted to its content and title only when the
        // parent returns 0.
        if (!r) ::SendMessage(h, LVM_SETCOLUMNWIDTH, nh->iItem, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
        return r;
    }
    case HDN_ITEMCHANGED:
        // The columns' total width may have changed, so scrolling is brought up to date before the
        // parent hears of it.
        redrawList(h, c);
        return parent ? ::SendMessage(parent, WM_NOTIFY, wp, lp) : 0;
    default:
        return parent ? ::SendMessage(parent, WM_NOTIFY, wp, lp) : 0;
    }
}

// WM_LBUTTONDOWN, WM_LBUTTONDBLCLK and WM_RBUTTONDOWN.
static LRESULT lvMouseDown(HWND h, ListCtl* c, UINT msg, WPARAM wp, LPARAM lp) {
    ::SetFocus(h);
    POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
    int i = rowAt(h, c, p);
    int col = i >= 0 ? std::max(0, columnAt(c, p.x)) : -1;
    // Without full-row selection only the first column counts as the row. A click on any other
    // column is treated like one on empty space, but the notification still names the column.
    bool onItem = i >= 0 && (columnAt(c, p.x) >= 0) && ((c->ex & LVS_EX_FULLROWSELECT) || columnAt(c, p.x) == 0);
    if (!onItem) i = -1;
    if (msg == WM_RBUTTONDOWN) {
        // A right click on a row that is already selected keeps a multiple selection and only
        // moves the focus, so a context menu can act on all selected rows. An unselected row
        // becomes the only selected one.
        if (i >= 0 && !(c->rows[i].state & LVIS_SELECTED)) selectClick(h, c, i, 0);
        else if (i >= 0) setState(h, c, i, LVIS_FOCUSED, LVIS_FOCUSED);
        activateNotify(h, NM_RCLICK, i, col, p, (UINT)wp);
        return 0;
    }
    selectClick(h, c, i, (UINT)wp);
    if (i >= 0) ensureVisible(h, c, i);
    // Sent after the selection has changed, so the handler can read the new selection from the
    // list.
    activateNotify(h, msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK, i, col, p, (UINT)wp);
    return 0;
}

static LRESULT lvKeyDown(HWND h, ListCtl* c, WPARAM wp) {
    NMLVKEYDOWN kd{};
    kd.wVKey = (WORD)wp;
    notifyParentNM(h, LVN_KEYDOWN, &kd.hdr);
    // The key handler may have destroyed the window or replaced its control, so c must not be used
    // before this check.
    if (!IsWindow(h) || c != lctl(h)) return 0;
    if (wp == VK_LEFT || wp == VK_RIGHT) {
        // The offset may leave its range here; redrawList clamps it. The step is the same as the
        // horizontal bar's single step.
        c->left += wp == VK_LEFT ? -20 : 20;
        redrawList(h, c);
        return 0;
    }
    int n = (int)c->rows.size();
    if (!n) return 0;
    int cur = -1;
    for (int i = 0; i < n; ++i) if (c->rows[i].state & LVIS_FOCUSED) cur = i;
    int next = cur;
    // Page moves go by the number of rows that fit and stop at the ends. With 10 rows, 4 per page
    // and focus on 8, page up goes to 4 and page down to 9.
    int page = pageRows(h, c);
    switch (wp) {
    case VK_UP: next = cur <= 0 ? 0 : cur - 1; break;
    case VK_DOWN: next = cur < 0 ? 0 : std::min(n - 1, cur + 1); break;
    case VK_HOME: next = 0; break;
    case VK_END: next = n - 1; break;
    case VK_PRIOR: next = std::max(0, cur - page); break;
    case VK_NEXT: next = std::min(n - 1, cur + page); break;
    case VK_SPACE: if (cur >= 0) selectClick(h, c, cur, GetKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0); return 0;
    default: return 0;
    }
    UINT keys = (GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0);
    // Ctrl moves just the focus and keeps the selection, so that Ctrl with Space can then toggle
    // single rows. With Shift alone the move extends the range from the anchor.
    if (GetKeyState(VK_CONTROL) < 0) {
        setState(h, c, next, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        selectClick(h, c, next, keys);
    }
    ensureVisible(h, c, next);
    return 0;
}

// Entry point of the list view. Long messages go to the lv functions above, short ones are handled
// in place. A window whose control is not a ListCtl falls through to the default handling.
LRESULT CALLBACK listProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ListCtl* c = lctl(h);
    if (!c) return defProc(h, msg, wp, lp);
    switch (msg) {
    case WM_CREATE: return lvOnCreate(h, c, wp, lp);
    case WM_SIZE: relayout(h); return defProc(h, msg, wp, lp);
    case WM_SETFONT: {
        LRESULT r = defProc(h, msg, wp, lp);
        // The header draws its own text, so it must get the same font as the list. The relayout
        // then takes up the new row and header heights.
        if (c->header) ::SendMessage(c->header, WM_SETFONT, wp, lp);
        relayout(h);
        return r;
    }
    // ---- columns ----
    case LVM_INSERTCOLUMN: return lvInsertColumn(h, c, wp, lp);
    case LVM_DELETECOLUMN:
        // The header is asked first, and if it has no such column the rows stay untouched.
        if (!c->header || !::SendMessage(c->header, HDM_DELETEITEM, wp, 0)) return FALSE;
        // A row's only cell is kept when column 0 goes, because other code reads cells[0]
        // unchecked.
        for (auto& r : c->rows) if (wp < r.cells.size() && (wp > 0 || r.cells.size() > 1)) r.cells.erase(r.cells.begin() + (int)wp);
        redrawList(h, c);
        return TRUE;
    case LVM_GETCOLUMN: case LVM_SETCOLUMN: return lvColumn(h, c, msg, wp, lp);
    case LVM_GETCOLUMNWIDTH: {
        auto* hc = headerOf(c);
        return hc && wp < hc->items.size() ? hc->items[wp].cxy : 0;
    }
    case LVM_SETCOLUMNWIDTH: return lvSetColumnWidth(h, c, wp, lp);
    case LVM_GETHEADER: return (LRESULT)c->header;
    // ---- items ----
    case LVM_GETITEMCOUNT: return (LRESULT)c->rows.size();
    // Reserves storage only, the number of rows stays as it was.
    case LVM_SETITEMCOUNT: c->rows.reserve((size_t)wp); return TRUE;
    case LVM_INSERTITEM: return lvInsertItem(h, c, lp);
    case LVM_SETITEM: case LVM_GETITEM: return lvItem(h, c, msg, lp);
    case LVM_SETITEMTEXT: case LVM_GETITEMTEXT: return lvItemText(h, c, msg, wp, lp);
    case LVM_DELETEITEM: return lvDeleteItem(h, c, wp);
    case LVM_DELETEALLITEMS: return lvDeleteAllItems(h, c);
    case LVM_SETITEMSTATE: return lvSetItemState(h, c, wp, lp);
    case LVM_GETITEMSTATE: return validRow(c, (int)wp) ? (LRESULT)(c->rows[wp].state & (UINT)lp) : 0;
    case LVM_GETNEXTITEM: return lvNextItem(c, wp, lp);
    case LVM_GETSELECTEDCOUNT: return lvSelectedCount(c);
    case LVM_GETSELECTIONMARK: return c->selMark;
    case LVM_SETSELECTIONMARK: { int o = c->selMark; c->selMark = (int)lp; return o; }
    case LVM_SORTITEMS: case LVM_SORTITEMSEX: return lvSortItems(h, c, msg, wp, lp);
    case LVM_FINDITEM: return lvFindItem(c, wp, lp);
    case LVM_ENSUREVISIBLE: ensureVisible(h, c, (int)wp); return TRUE;
    case LVM_SCROLL: {
        // The vertical distance is in pixels and is cut to whole rows: 45 with rows of 20 scrolls
        // by 2. The horizontal distance is used as pixels.
        int dy = (int)lp / std::max(1, rowHeight(h, c));
        c->top += dy;
        c->left += (int)wp;
        redrawList(h, c);
        return TRUE;
    }
    case LVM_GETTOPINDEX: return c->top;
    case LVM_GETCOUNTPERPAGE: return pageRows(h, c);
    case LVM_REDRAWITEMS: case LVM_UPDATE: ::InvalidateRect(h, nullptr, TRUE); return TRUE;
    case LVM_SETIMAGELIST: {
        HIMAGELIST* slot = wp == LVSIL_SMALL ? &c->small : wp == LVSIL_STATE ? &c->stateIl : &c->normal;
        LRESULT o = (LRESULT)*slot;
        *slot = (HIMAGELIST)lp;
        // A new small image list can change the row height, and with it the number of rows per
        // page, so scrolling is recomputed.
        redrawList(h, c);
        return o;
    }
    case LVM_GETIMAGELIST: return (LRESULT)(wp == LVSIL_SMALL ? c->small : wp == LVSIL_STATE ? c->stateIl : c->normal);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD o = c->ex;
        // A mask of 0 means all bits, so lp replaces the whole style. Otherwise bits outside the
        // mask keep their values.
        DWORD mask = wp ? (DWORD)wp : 0xFFFFFFFF;
        c->ex = (c->ex & ~mask) | ((DWORD)lp & mask);
        ::InvalidateRect(h, nullptr, TRUE);
        return o;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return c->ex;
    case LVM_SETBKCOLOR: c->bk = (COLORREF)lp; ::InvalidateRect(h, nullptr, TRUE); return TRUE;
    case LVM_GETBKCOLOR: return c->bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : c->bk;
    case LVM_SETTEXTCOLOR: c->text = (COLORREF)lp; ::InvalidateRect(h, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTCOLOR: return c->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : c->text;
    case LVM_SETTEXTBKCOLOR: c->textBk = (COLORREF)lp; return TRUE;
    case LVM_GETTEXTBKCOLOR: return c->textBk;
    case LVM_HITTEST: case LVM_SUBITEMHITTEST: return lvHitTest(h, c, msg, lp);
    case LVM_GETITEMRECT: return lvItemRect(h, c, wp, lp);
    case LVM_GETSUBITEMRECT: return lvSubItemRect(h, c, wp, lp);
    // ---- header notifications ----
    case WM_NOTIFY: return lvHeaderNotify(h, c, wp, lp);
    // ---- input ----
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        // paintList chooses the selection colours and draws the focus rectangle by this flag,
        // hence the repaint on both focus messages.
        c->focus = true;
        ::InvalidateRect(h, nullptr, TRUE);
        notifyParentNM(h, NM_SETFOCUS, nullptr);
        return 0;
    case WM_KILLFOCUS:
        c->focus = false;
        ::InvalidateRect(h, nullptr, TRUE);
        notifyParentNM(h, NM_KILLFOCUS, nullptr);
        return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: return lvMouseDown(h, c, msg, wp, lp);
    case WM_MOUSEWHEEL: {
        short delta = (short)HIWORD(wp);
        // One wheel notch is 120 and moves three rows. Away from the user is positive and moves
        // towards the start: 120 lowers top by 3, and -240 raises it by 6.
        c->top -= (delta / 120) * 3;
        redrawList(h, c);
        return 0;
    }
    case WM_KEYDOWN: return lvKeyDown(h, c, wp);
    case WM_CHAR: return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paintList(h, c); return 0;
    default: return defProc(h, msg, wp, lp);
    }
}

}  // namespace uiimpl

// ---- class-library wrappers ----
int CListCtrl::InsertColumn(int i, LPCTSTR heading, int fmt, int width, int subItem) {
    LVCOLUMN c{};
    c.mask = LVCF_FMT | LVCF_TEXT;
    c.fmt = fmt;
    c.pszText = const_cast<LPTSTR>(heading);
    // A negative width or sub-item leaves the field out of the mask, and the list then uses its
    // default width of 100.
    if (width >= 0) { c.mask |= LVCF_WIDTH; c.cx = width; }
    if (subItem >= 0) { c.mask |= LVCF_SUBITEM; c.iSubItem = subItem; }
    return InsertColumn(i, &c);
}
CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
    HWND h = (HWND)SendMessage(LVM_GETHEADER);
    if (!h) return nullptr;
    return static_cast<CHeaderCtrl*>(CWnd::FromHandle(h));
}
int CListCtrl::InsertItem(int i, LPCTSTR text) { return InsertItem(LVIF_TEXT, i, text, 0, 0, 0, 0); }
int CListCtrl::InsertItem(int i, LPCTSTR text, int image) { return InsertItem(LVIF_TEXT | LVIF_IMAGE, i, text, 0, 0, image, 0); }
// The mask decides which arguments count, so the shorter overloads can pass 0 for the rest. The
// const_cast only satisfies the structure's type, as the list copies the text and does not write
// to it.
int CListCtrl::InsertItem(UINT mask, int i, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM data) {
    LVITEM it{};
    it.mask = mask;
    it.iItem = i;
    it.pszText = const_cast<LPTSTR>(text);
    it.state = state;
    it.stateMask = stateMask;
    it.iImage = image;
    it.lParam = data;
    return InsertItem(&it);
}
BOOL CListCtrl::SetItem(int i, int sub, UINT mask, LPCTSTR text, int image, UINT state, UINT stateMask, LPARAM data) {
    LVITEM it{};
    it.mask = mask;
    it.iItem = i;
    it.iSubItem = sub;
    it.pszText = const_cast<LPTSTR>(text);
    it.iImage = image;
    it.state = state;
    it.stateMask = stateMask;
    it.lParam = data;
    return SetItem(&it);
}
CString CListCtrl::GetItemText(int i, int sub) const {
    // Room for 2048 characters and the terminator; longer text comes back cut. The buffer is then
    // shrunk to the length reported, so no trailing nulls reach the CString.
    std::wstring buf(2049, L'\0');
    int n = GetItemText(i, sub, buf.data(), 2049);
    buf.resize((size_t)std::max(0, n));
    return CString(buf);
}
int CListCtrl::GetItemText(int i, int sub, LPTSTR buf, int n) const {
    LVITEM it{};
    it.iSubItem = sub;
    it.pszText = buf;
    it.cchTextMax = n;
    return (int)SendMessage(LVM_GETITEMTEXT, i, (LPARAM)&it);
}
BOOL CListCtrl::SetItemText(int i, int sub, LPCTSTR text) {
    LVITEM it{};
    it.iSubItem = sub;
    it.pszText = const_cast<LPTSTR>(text);
    return (BOOL)SendMessage(LVM_SETITEMTEXT, i, (LPARAM)&it);
}
// Returns 0 for a row that doesn't exist as well as for a stored value of 0, so callers can't tell
// the two apart.
DWORD_PTR CListCtrl::GetItemData(int i) const {
    LVITEM it{};
    it.mask = LVIF_PARAM;
    it.iItem = i;
    return GetItem(&it) ? (DWORD_PTR)it.lParam : 0;
}
// Only LVIF_PARAM is in the mask, so text, image and state of the row are untouched by the zeros.
BOOL CListCtrl::SetItemData(int i, DWORD_PTR data) { return SetItem(i, 0, LVIF_PARAM, nullptr, 0, 0, 0, (LPARAM)data); }
// The index is passed through unchanged, so -1 changes the state of all rows.
BOOL CListCtrl::SetItemState(int i, UINT state, UINT mask) {
    LVITEM it{};
    it.state = state;
    it.stateMask = mask;
    return (BOOL)SendMessage(LVM_SETITEMSTATE, i, (LPARAM)&it);
}
int CListCtrl::HitTest(CPoint p, UINT* flags) const {
    LVHITTESTINFO ht{};
    ht.pt = p;
    int i = HitTest(&ht);
    if (flags) *flags = ht.flags;
    return i;
}
BOOL CListCtrl::GetItemRect(int i, LPRECT r, UINT code) const {
    if (!r) return FALSE;
    // The rectangle doubles as input: the list reads the wanted part from left before filling it
    // in.
    r->left = (LONG)code;
    return (BOOL)SendMessage(LVM_GETITEMRECT, i, (LPARAM)r);
}
BOOL CListCtrl::GetSubItemRect(int i, int sub, int area, CRect& r) const {
    r.top = sub;
    r.left = area;
    return (BOOL)SendMessage(LVM_GETSUBITEMRECT, i, (LPARAM)(RECT*)&r);
}
CImageList* CListCtrl::SetImageList(CImageList* il, int type) {
    // A null argument removes the list in that slot. The result wraps the handle that was set
    // before.
    return CImageList::FromHandle((HIMAGELIST)SendMessage(LVM_SETIMAGELIST, type, (LPARAM)(il ? il->m_hImageList : nullptr)));
}
CImageList* CListCtrl::GetImageList(int type) const { return CImageList::FromHandle((HIMAGELIST)SendMessage(LVM_GETIMAGELIST, type)); }
CImageList* CHeaderCtrl::SetImageList(CImageList* il) {
    return CImageList::FromHandle((HIMAGELIST)SendMessage(HDM_SETIMAGELIST, 0, (LPARAM)(il ? il->m_hImageList : nullptr)));
}
CImageList* CHeaderCtrl::GetImageList() const { return CImageList::FromHandle((HIMAGELIST)SendMessage(HDM_GETIMAGELIST)); }
// Draws nothing by default; a derived class overrides it to draw items that have HDF_OWNERDRAW.
void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT) {}
// Turns a draw request for the header into a call of the virtual DrawItem and reports it as
// handled, so the parent doesn't process it too. Other messages go to the base class.
BOOL CHeaderCtrl::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* res) {
    if (msg == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
        if (res) *res = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(msg, wp, lp, res);
}
