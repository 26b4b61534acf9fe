// Device contexts: selection, clipping, saved states, attributes and mapping.
#include "gdi_impl.h"

#include <QGuiApplication>
#include <QScreen>

using namespace uiimpl;

// ---- DCs ----
HDC CreateCompatibleDC(HDC) {
    auto d = std::make_shared<DcObj>();
    d->type = DcObj::Memory;
    // A fresh memory DC holds a 1x1 monochrome bitmap, as on the original.
    auto b = std::make_shared<BitmapObj>();
    b->img = QImage(1, 1, QImage::Format_RGB32);
    b->img.fill(Qt::black);
    b->bitsPixel = 1;
    // This bitmap has no table entry yet; only the DC holds it. SelectObject registers it when
    // another bitmap replaces it, so the returned handle can be selected again later.
    d->st.bitmap = b;
    d->st.font = getObj(defaultGuiFont());
    d->st.pen = stockObj(BLACK_PEN);
    d->st.brush = stockObj(WHITE_BRUSH);
    return static_cast<HDC>(addObj(d));
}

BOOL DeleteDC(HDC h) {
    auto d = dc(h);
    if (!d) return FALSE;
    return removeObj(h);
}

HGDIOBJ SelectObject(HDC h, HGDIOBJ o) {
    auto d = dc(h);
    auto obj = getObj(o);
    if (!d || !obj) return nullptr;
    std::shared_ptr<Obj>* slot = nullptr;
    switch (obj->kind) {
    case Kind::Pen: slot = &d->st.pen; break;
    case Kind::Brush: slot = &d->st.brush; break;
    case Kind::Font: slot = &d->st.font; break;
    case Kind::Bitmap:
        // target() reads the bitmap slot only for memory DCs, so other DC types refuse bitmaps.
        if (d->type != DcObj::Memory) return nullptr;
        slot = &d->st.bitmap;
        break;
    case Kind::Region: {
        // The region is copied, so changing or deleting it later does not affect the DC. The value
        // returned is the region kind cast to a handle, not an object that may be selected or
        // deleted.
        d->st.clip = static_cast<RegionObj*>(obj.get())->rgn;
        return reinterpret_cast<HGDIOBJ>((intptr_t)rgnKind(*d->st.clip));
    }
    default: return nullptr;
    }
    // Keeps the replaced object alive after the slot is overwritten, since the slot may have held
    // its last reference.
    std::shared_ptr<Obj> old = *slot;
    *slot = obj;
    if (!old) return nullptr;
    // The previous object is handed back by handle; a deleted one comes back
    // into the table so that selecting it again and deleting it works.
    if (!getObj(old.get())) addObj(old);
    return old.get();
}

HGDIOBJ GetCurrentObject(HDC h, UINT type) {
    auto d = dc(h);
    if (!d) return nullptr;
    switch (type) {
    case OBJ_PEN: return d->st.pen.get();
    case OBJ_BRUSH: return d->st.brush.get();
    case OBJ_FONT: return d->st.font.get();
    case OBJ_BITMAP: return d->st.bitmap.get();
    default: return nullptr;
    }
}

int SelectClipRgn(HDC h, HRGN r) {
    auto d = dc(h);
    if (!d) return RGN_ERROR;
    // Removing the clip does not open up the whole surface: effectiveClip still applies the paint
    // region or the image bounds.
    if (!r) { d->st.clip.reset(); return SIMPLEREGION; }
    auto rg = region(r);
    if (!rg) return RGN_ERROR;
    d->st.clip = rg->rgn;
    return rgnKind(rg->rgn);
}

int IntersectClipRect(HDC h, int l, int t, int r, int b) {
    auto d = dc(h);
    if (!d) return RGN_ERROR;
    // The rectangle arrives in logical units but the clip is kept in device pixels, so it is
    // mapped first. A later change of mapping therefore does not move the clip.
    QRect dev = d->xform().mapRect(QRect(l, t, r - l, b - t));
    QRegion base = d->st.clip ? *d->st.clip : d->effectiveClip();
    d->st.clip = base & QRegion(dev);
    return rgnKind(*d->st.clip);
}

int ExcludeClipRect(HDC h, int l, int t, int r, int b) {
    auto d = dc(h);
    if (!d) return RGN_ERROR;
    QRect dev = d->xform().mapRect(QRect(l, t, r - l, b - t));
    // With no clip set there would be nothing to subtract from, so the cut starts from the whole
    // drawable area.
    QRegion base = d->st.clip ? *d->st.clip : d->effectiveClip();
    d->st.clip = base - QRegion(dev);
    return rgnKind(*d->st.clip);
}

int GetClipBox(HDC h, LPRECT r) {
    auto d = dc(h);
    if (!d || !r) return RGN_ERROR;
    QRegion c = d->effectiveClip();
    // The clip is in device pixels and callers expect logical units, hence the inverse mapping.
    QRect b = d->xform().inverted().mapRect(c.boundingRect());
    *r = c.isEmpty() ? RECT{0, 0, 0, 0} : wr(b);
    return rgnKind(c);
}

int SaveDC(HDC h) {
    auto d = dc(h);
    if (!d) return 0;
    // Copies the whole state including its shared references, so pens, fonts and bitmaps saved
    // here stay alive even if their handles are deleted. The level returned starts at 1, which
    // leaves 0 to mean failure.
    d->saved.push_back(d->st);
    return (int)d->saved.size();
}

BOOL RestoreDC(HDC h, int n) {
    auto d = dc(h);
    if (!d || d->saved.empty()) return FALSE;
    // A negative n counts back from the newest level, a positive one is the number SaveDC
    // returned. With three levels saved, -1 gives index 2 and 2 gives index 1; n = 0 gives -1 and
    // is refused.
    int idx = n < 0 ? (int)d->saved.size() + n : n - 1;
    if (idx < 0 || idx >= (int)d->saved.size()) return FALSE;
    d->st = d->saved[idx];
    // Drops the restored level and all newer ones, so going back to index 1 of three leaves one
    // saved. The state must be copied out first because this destroys its entry.
    d->saved.resize(idx);
    return TRUE;
}

int GetDeviceCaps(HDC, int i) {
    QScreen* s = QGuiApplication::primaryScreen();
    QSize sz = s ? s->size() : QSize(1024, 768);
    switch (i) {
    case HORZRES: return sz.width();
    case VERTRES: return sz.height();
    // Depths up to 24 are reported as 32; deeper screens report their own value.
    case BITSPIXEL: return s ? std::max(s->depth(), 24) == 24 ? 32 : s->depth() : 32;
    case PLANES: return 1;
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    // Millimetres at the fixed 96 dots per inch reported above, with 25.4 mm to the inch: 1920
    // pixels give 1920 * 254 / 960 = 508.
    case HORZSIZE: return sz.width() * 254 / 960;
    case VERTSIZE: return sz.height() * 254 / 960;
    case NUMCOLORS: return -1;
    default: return 0;
    }
}

// Builds a setter that returns the previous value and a getter; both give 0 for an unknown DC. It
// only fits attributes that are plain fields of the state, which SaveDC and RestoreDC then carry
// along.
#define DC_ATTR(getter, setter, type, field)                       \
    type setter(HDC h, type v) {                                   \
        auto d = dc(h);                                            \
        if (!d) return (type)0;                                    \
        type o = d->st.field;                                      \
        d->st.field = v;                                           \
        return o;                                                  \
    }                                                              \
    type getter(HDC h) { auto d = dc(h); return d ? d->st.field : (type)0; }
DC_ATTR(GetTextColor, SetTextColor, COLORREF, text)
DC_ATTR(GetBkColor, SetBkColor, COLORREF, bk)
DC_ATTR(GetBkMode, SetBkMode, int, bkMode)
DC_ATTR(GetMapMode, SetMapMode, int, mapMode)
#undef DC_ATTR
int SetROP2(HDC h, int m) { auto d = dc(h); if (!d) return 0; int o = d->st.rop2; d->st.rop2 = m; return o; }
UINT SetTextAlign(HDC h, UINT a) { auto d = dc(h); if (!d) return 0; UINT o = d->st.align; d->st.align = a; return o; }
// Affects drawing only while a brush flagged dcBrush, such as DC_BRUSH, is used. Failure returns
// CLR_INVALID because 0 would be a valid colour, black.
COLORREF SetDCBrushColor(HDC h, COLORREF c) { auto d = dc(h); if (!d) return CLR_INVALID; COLORREF o = d->st.dcBrush; d->st.dcBrush = c; return o; }
COLORREF SetDCPenColor(HDC h, COLORREF c) { auto d = dc(h); if (!d) return CLR_INVALID; COLORREF o = d->st.dcPen; d->st.dcPen = c; return o; }


BOOL SetWindowOrgEx(HDC h, int x, int y, LPPOINT old) {
    auto d = dc(h); if (!d) return FALSE;
    if (old) *old = POINT{d->st.winOrg.x(), d->st.winOrg.y()};
    d->st.winOrg = QPoint(x, y);
    return TRUE;
}
BOOL GetWindowOrgEx(HDC h, LPPOINT p) { auto d = dc(h); if (!d || !p) return FALSE; *p = POINT{d->st.winOrg.x(), d->st.winOrg.y()}; return TRUE; }
BOOL SetViewportOrgEx(HDC h, int x, int y, LPPOINT old) {
    auto d = dc(h); if (!d) return FALSE;
    if (old) *old = POINT{d->st.vpOrg.x(), d->st.vpOrg.y()};
    d->st.vpOrg = QPoint(x, y);
    return TRUE;
}
BOOL GetViewportOrgEx(HDC h, LPPOINT p) { auto d = dc(h); if (!d || !p) return FALSE; *p = POINT{d->st.vpOrg.x(), d->st.vpOrg.y()}; return TRUE; }
BOOL OffsetViewportOrgEx(HDC h, int dx, int dy, LPPOINT old) {
    auto d = dc(h); if (!d) return FALSE;
    if (old) *old = POINT{d->st.vpOrg.x(), d->st.vpOrg.y()};
    d->st.vpOrg += QPoint(dx, dy);
    return TRUE;
}
BOOL SetWindowExtEx(HDC h, int x, int y, LPSIZE old) {
    auto d = dc(h); if (!d) return FALSE;
    if (old) *old = SIZE{d->st.winExt.width(), d->st.winExt.height()};
    // Extents are stored only in the two scalable modes, so SetMapMode has to come first. In other
    // modes the call still succeeds and reports the current extents.
    if (d->st.mapMode == MM_ANISOTROPIC || d->st.mapMode == MM_ISOTROPIC) d->st.winExt = QSize(x, y);
    return TRUE;
}
BOOL GetWindowExtEx(HDC h, LPSIZE s) { auto d = dc(h); if (!d || !s) return FALSE; *s = SIZE{d->st.winExt.width(), d->st.winExt.height()}; return TRUE; }
BOOL SetViewportExtEx(HDC h, int x, int y, LPSIZE old) {
    auto d = dc(h); if (!d) return FALSE;
    if (old) *old = SIZE{d->st.vpExt.width(), d->st.vpExt.height()};
    if (d->st.mapMode == MM_ANISOTROPIC || d->st.mapMode == MM_ISOTROPIC) d->st.vpExt = QSize(x, y);
    return TRUE;
}
BOOL GetViewportExtEx(HDC h, LPSIZE s) { auto d = dc(h); if (!d || !s) return FALSE; *s = SIZE{d->st.vpExt.width(), d->st.vpExt.height()}; return TRUE; }
BOOL LPtoDP(HDC h, LPPOINT pts, int n) {
    auto d = dc(h); if (!d || !pts) return FALSE;
    QTransform t = d->xform();
    // Points are converted in place and rounded to whole pixels.
    for (int i = 0; i < n; ++i) { QPoint p = t.map(QPoint(pts[i].x, pts[i].y)); pts[i] = POINT{p.x(), p.y()}; }
    return TRUE;
}
BOOL DPtoLP(HDC h, LPPOINT pts, int n) {
    auto d = dc(h); if (!d || !pts) return FALSE;
    // Rounding means a round trip may not return the same point: at scale 0.5, logical 3 maps to
    // 1.5, rounds to 2 and comes back as 4.
    QTransform t = d->xform().inverted();
    for (int i = 0; i < n; ++i) { QPoint p = t.map(QPoint(pts[i].x, pts[i].y)); pts[i] = POINT{p.x(), p.y()}; }
    return TRUE;
}
