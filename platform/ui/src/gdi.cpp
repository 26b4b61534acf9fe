// GDI handles over QImage and QPainter: the handle table, fonts, stock objects, DCs, rectangles, regions.
#include "gdi_impl.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainterPath>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace uiimpl {

// DcPainter's destructor calls this with the window and the device rectangle it changed, after the
// surface lock is released. While it is null the drawing still reaches the surface and the
// notification is skipped.
void (*g_surfaceChanged)(HWND, const QRect&) = nullptr;

// A null pointer gives a null QString. A negative n means the text is null-terminated and gets
// measured; with n of 0 or more no terminator is needed.
QString qs(LPCTSTR s, int n) {
    if (!s) return QString();
    if (n < 0) n = (int)wcslen(s);
    return QString::fromWCharArray(s, n);
}

CString ws(const QString& s) {
    std::wstring w = s.toStdWString();
    return CString(w);
}

// ---- handle table ----
namespace {
// Guards the table in objs(). stockObj takes it while holding its own mutex, so code that already
// holds g_objMu must not call stockObj, or two threads could wait for each other.
std::mutex g_objMu;
std::unordered_map<const void*, std::shared_ptr<Obj>>& objs() {
    // Allocated once and never freed, so handle lookups still work while other static objects are
    // being destroyed at program exit.
    static auto* m = new std::unordered_map<const void*, std::shared_ptr<Obj>>();
    return *m;
}
}  // namespace

// The handle is the object's own address, so it stays unique while the table's reference keeps the
// object alive. GetCurrentObject and SelectObject depend on this when they hand out raw pointers
// as handles.
HGDIOBJ addObj(std::shared_ptr<Obj> o) {
    std::lock_guard<std::mutex> g(g_objMu);
    // The address must be read before the move, which leaves o empty.
    void* h = o.get();
    objs()[h] = std::move(o);
    return h;
}

// The caller gets a shared reference, so the object stays alive while in use even if another
// thread removes the handle. An unknown handle gives null and is never dereferenced.
std::shared_ptr<Obj> getObj(const void* h) {
    if (!h) return nullptr;
    std::lock_guard<std::mutex> g(g_objMu);
    auto it = objs().find(h);
    return it == objs().end() ? nullptr : it->second;
}

void dropWrapper(const void* h);
void dropDcWrapper(const void* h);

// Stock objects are refused because the whole process shares them. An object still selected into a
// DC loses its handle here but lives on through the reference the DC holds.
bool removeObj(const void* h) {
    std::shared_ptr<Obj> keep;   // destroyed outside the lock
    {
        std::lock_guard<std::mutex> g(g_objMu);
        auto it = objs().find(h);
        if (it == objs().end() || it->second->stock) return false;
        keep = std::move(it->second);
        objs().erase(it);
    }
    // keep still owns the object, so its kind can be read after the entry is gone. g_objMu is
    // already released, so the wrapper functions may use the handle table without deadlock.
    if (keep->kind == Kind::Dc) dropDcWrapper(h);
    else dropWrapper(h);
    return true;
}

HBITMAP newBitmap(const QImage& img, int bpp) {
    auto b = std::make_shared<BitmapObj>();
    // QImage shares its pixels until one side writes, so this copies no pixel data. The bit depth
    // is only recorded beside the image and does not change its format.
    b->img = img;
    b->bitsPixel = bpp;
    return static_cast<HBITMAP>(addObj(b));
}

HICON newIcon(const QImage& img) {
    auto i = std::make_shared<IconObj>();
    i->img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return static_cast<HICON>(addObj(i));
}

HRGN newRegion(const QRegion& r) {
    auto o = std::make_shared<RegionObj>();
    o->rgn = r;
    return static_cast<HRGN>(addObj(o));
}

// ---- fonts ----
QString substituteFace(const QString& face) {
    static const char* const sans[] = {"microsoft sans serif", "ms sans serif", "ms shell dlg", "ms shell dlg 2",
                                       "arial", "tahoma", "verdana", "segoe ui", "system", "simsun", "nsimsun",
                                       "simhei", "microsoft yahei", "宋体", "新宋体", "黑体", "微软雅黑", ""};
    static const char* const serif[] = {"times new roman", "times", "georgia"};
    static const char* const mono[] = {"courier new", "courier", "fixedsys", "lucida console", "consolas",
                                       "terminal"};
    // An installed family wins; the tables below matter only for faces the system lacks.
    if (!face.isEmpty() && QFontDatabase::hasFamily(face)) return face;
    QString l = face.trimmed().toLower();
    // Returns the first installed candidate or an empty string. When none is installed the caller
    // falls through, so "Courier New" on a system without these monospace fonts ends up with a
    // sans family.
    auto pick = [](std::initializer_list<const char*> names) -> QString {
        for (const char* n : names)
            if (QFontDatabase::hasFamily(QString::fromUtf8(n))) return QString::fromUtf8(n);
        return QString();
    };
    for (const char* m : mono)
        if (l == QString::fromUtf8(m)) {
            QString f = pick({"DejaVu Sans Mono", "Liberation Mono", "Noto Mono", "Monospace"});
            if (!f.isEmpty()) return f;
        }
    for (const char* s : serif)
        if (l == QString::fromUtf8(s)) {
            QString f = pick({"DejaVu Serif", "Liberation Serif", "Noto Serif", "Serif"});
            if (!f.isEmpty()) return f;
        }
    (void)sans;
    QString f = pick({"DejaVu Sans", "Liberation Sans", "Noto Sans", "Sans Serif"});
    if (!f.isEmpty()) return f;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont fontFromLogFont(const LOGFONTW& lf) {
    // The extra zeroed element terminates the name even when lfFaceName uses all LF_FACESIZE
    // characters.
    wchar_t face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf.lfFaceName, sizeof(lf.lfFaceName));
    QFont f(substituteFace(QString::fromWCharArray(face)));
    f.setStyleStrategy(QFont::PreferDefault);
    int h = lf.lfHeight;
    if (h < 0) {
        // A negative height is already the em height, so -13 becomes 13 pixels with no measuring.
        f.setPixelSize(-h);
    } else if (h > 0) {
        // A positive height is the cell height: scale the em so ascent + descent fits it.
        f.setPixelSize(h);
        QFontMetrics fm(f);
        int cell = std::max(1, fm.ascent() + fm.descent());
        // Scales h by h / cell, rounded to nearest. With h = 16 and a measured cell of 19, (256 +
        // 9) / 19 gives 13 pixels. The lower bound of 1 matters because Qt rejects a pixel size of
        // 0.
        int px = std::max(1, (h * h + cell / 2) / cell);
        f.setPixelSize(px);
    } else {
        f.setPixelSize(12);
    }
    // Weight 0 means no preference and becomes normal, 400. The value can be cast directly because
    // Qt's weight enum uses the same scale, with 700 as bold.
    int w = lf.lfWeight == 0 ? 400 : std::clamp<int>(lf.lfWeight, 100, 900);
    f.setWeight(static_cast<QFont::Weight>(w));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    f.setKerning(false);
    return f;
}

HFONT defaultGuiFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

QFont dcFont(DcObj* d) {
    // The unchecked cast relies on SelectObject putting only Kind::Font objects in this slot. A DC
    // without a font falls back to the default GUI font.
    if (d->st.font) return static_cast<FontObj*>(d->st.font.get())->font;
    return font(defaultGuiFont())->font;
}

// ---- stock objects ----
std::shared_ptr<Obj> stockObj(int i) {
    static std::mutex mu;
    // Each entry is built on first request and then kept, so asking for the same index again
    // returns the same handle. mu stops two threads from building it twice.
    static std::shared_ptr<Obj> tab[20];
    std::lock_guard<std::mutex> g(mu);
    if (i < 0 || i >= 20) return nullptr;
    if (tab[i]) return tab[i];
    std::shared_ptr<Obj> o;
    auto solid = [](COLORREF c, int style = BS_SOLID) {
        auto b = std::make_shared<BrushObj>();
        b->color = c;
        b->style = style;
        return b;
    };
    auto pen = [](COLORREF c, int style = PS_SOLID) {
        auto p = std::make_shared<PenObj>();
        p->color = c;
        p->style = style;
        return p;
    };
    auto fnt = [](int h, int weight, const wchar_t* face) {
        auto f = std::make_shared<FontObj>();
        f->lf.lfHeight = h;
        f->lf.lfWeight = weight;
        wcsncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
        // This runs while mu is held and mu is not recursive, so fontFromLogFont must never ask
        // for a stock object.
        f->font = fontFromLogFont(f->lf);
        return f;
    };
    switch (i) {
    case WHITE_BRUSH: o = solid(RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: o = solid(RGB(192, 192, 192)); break;
    case GRAY_BRUSH: o = solid(RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: o = solid(RGB(64, 64, 64)); break;
    case BLACK_BRUSH: o = solid(0); break;
    case NULL_BRUSH: o = solid(0, BS_NULL); break;
    case WHITE_PEN: o = pen(RGB(255, 255, 255)); break;
    case BLACK_PEN: o = pen(0); break;
    case NULL_PEN: o = pen(0, PS_NULL); break;
    // The flag makes qbrush use the colour stored in the DC instead of the white set here. That
    // way one shared object can paint differently in each DC; DC_PEN works the same way through
    // qpen.
    case DC_BRUSH: { auto b = solid(RGB(255, 255, 255)); b->dcBrush = true; o = b; break; }
    case DC_PEN: { auto p = pen(0); p->dcPen = true; o = p; break; }
    case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case SYSTEM_FIXED_FONT: o = fnt(-13, 400, L"Courier New"); break;
    case SYSTEM_FONT: o = fnt(-13, 700, L"System"); break;
    case ANSI_VAR_FONT: case DEVICE_DEFAULT_FONT: case DEFAULT_GUI_FONT: o = fnt(-11, 400, L"MS Shell Dlg"); break;
    default: return nullptr;
    }
    // Must be set before the object enters the table, otherwise removeObj could delete it in
    // between.
    o->stock = true;
    {
        std::lock_guard<std::mutex> g2(g_objMu);
        objs()[o.get()] = o;
    }
    tab[i] = o;
    return o;
}

// ---- DC ----
QImage* DcObj::target() {
    // Null means there is nothing to draw on. The pointer is borrowed, and for a window DC it may
    // be used only under surface->mu, as DcPainter, GetPixel and grabSource do.
    if (type == Window) return surface ? &surface->img : nullptr;
    if (type == Screen) return &screenImg;
    if (!st.bitmap) return nullptr;
    return &static_cast<BitmapObj*>(st.bitmap.get())->img;
}

QTransform DcObj::xform() const {
    QTransform t;
    // Each QTransform call applies before the earlier ones, so a point first loses the window
    // origin, is then scaled, and last gains the viewport origin. With window origin 10, extents
    // 100 to 200 and viewport origin 5, x = 30 becomes 20, 40, then 45.
    t.translate(st.vpOrg.x(), st.vpOrg.y());
    if (st.mapMode == MM_ANISOTROPIC || st.mapMode == MM_ISOTROPIC) {
        // A zero window extent would divide by zero, so that axis keeps scale 1.
        double sx = st.winExt.width() ? double(st.vpExt.width()) / st.winExt.width() : 1.0;
        double sy = st.winExt.height() ? double(st.vpExt.height()) / st.winExt.height() : 1.0;
        if (st.mapMode == MM_ISOTROPIC) {
            // Both axes take the smaller magnitude but keep their own sign: 2 and -3 become 2 and
            // -2.
            double m = std::min(std::abs(sx), std::abs(sy));
            sx = sx < 0 ? -m : m;
            sy = sy < 0 ? -m : m;
        }
        t.scale(sx, sy);
    }
    t.translate(-st.winOrg.x(), -st.winOrg.y());
    return t;
}

// The result is in device pixels. The selected clip can only narrow the base area, which is the
// paint region for a window DC and the image bounds otherwise.
QRegion DcObj::effectiveClip() const {
    QRegion r;
    if (type == Window) {
        r = paintRgn;
    } else {
        QImage* t = const_cast<DcObj*>(this)->target();
        r = t ? QRegion(t->rect()) : QRegion();
    }
    if (st.clip) r &= *st.clip;
    return r;
}

HDC newWindowDc(std::shared_ptr<Surface> s, const QRegion& allowed, bool inPaint) {
    auto d = std::make_shared<DcObj>();
    d->type = DcObj::Window;
    d->surface = std::move(s);
    d->paintRgn = allowed;
    // Set for paint DCs, it stops DcPainter from reporting changes through g_surfaceChanged.
    d->inPaint = inPaint;
    d->st.font = getObj(defaultGuiFont());
    d->st.pen = stockObj(BLACK_PEN);
    d->st.brush = stockObj(WHITE_BRUSH);
    return static_cast<HDC>(addObj(d));
}

DcPainter::DcPainter(DcObj* dd, bool useXform) : d(dd) {
    // Held until the destructor, so painters on one surface run one at a time. The mutex is not
    // recursive: a thread must not open a second painter, or call GetPixel, on the same surface
    // while this one lives.
    if (d->type == DcObj::Window && d->surface) lock = std::unique_lock<std::mutex>(d->surface->mu);
    QImage* t = d->target();
    if (!t || t->isNull()) return;
    if (!p.begin(t)) return;
    m_ok = true;
    // Set before the transform because effectiveClip is in device pixels; afterwards Qt would map
    // the clip through the transform as well.
    p.setClipRegion(d->effectiveClip());
    if (useXform) p.setTransform(d->xform());
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

void DcPainter::touched(const QRect& logical) {
    // Grows one device rectangle around everything drawn. It uses the painter's own transform, so
    // it also fits painters opened without the DC mapping.
    dirty |= p.transform().mapRect(logical);
}

DcPainter::~DcPainter() {
    // Painting must end before the lock goes, and the callback runs after the unlock so that it
    // can lock the surface itself.
    if (m_ok) p.end();
    if (lock.owns_lock()) lock.unlock();
    if (m_ok && d->type == DcObj::Window && !d->inPaint && d->surface && !dirty.isEmpty() && g_surfaceChanged)
        g_surfaceChanged(d->surface->hwnd, dirty.adjusted(-1, -1, 1, 1));
}


}  // namespace uiimpl

using namespace uiimpl;

// ---- rectangles ----
BOOL SetRect(LPRECT r, int l, int t, int rt, int b) { if (!r) return FALSE; *r = RECT{l, t, rt, b}; return TRUE; }
BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT d, const RECT* s) { if (!d || !s) return FALSE; *d = *s; return TRUE; }
BOOL IsRectEmpty(const RECT* r) { return !r || r->left >= r->right || r->top >= r->bottom; }
// Right and bottom are exclusive: a rectangle from 0 to 10 contains 9 but not 10.
BOOL PtInRect(const RECT* r, POINT p) { return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom; }
BOOL OffsetRect(LPRECT r, int dx, int dy) { if (!r) return FALSE; r->left += dx; r->right += dx; r->top += dy; r->bottom += dy; return TRUE; }
BOOL InflateRect(LPRECT r, int dx, int dy) { if (!r) return FALSE; r->left -= dx; r->right += dx; r->top -= dy; r->bottom += dy; return TRUE; }
BOOL IntersectRect(LPRECT d, const RECT* a, const RECT* b) {
    if (!d || !a || !b) return FALSE;
    // Built in a local so that d may be the same rectangle as a or b. Rectangles that only touch,
    // one ending at 10 where the other starts, count as not intersecting.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
    if (r.left >= r.right || r.top >= r.bottom) { *d = RECT{0, 0, 0, 0}; return FALSE; }
    *d = r;
    return TRUE;
}
BOOL UnionRect(LPRECT d, const RECT* a, const RECT* b) {
    if (!d || !a || !b) return FALSE;
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) { *d = RECT{0, 0, 0, 0}; return FALSE; }
    // An empty side is ignored so its coordinates cannot stretch the result: an all-zero rectangle
    // joined with 50..60 gives 50..60, not 0..60.
    if (ea) { *d = *b; return TRUE; }
    if (eb) { *d = *a; return TRUE; }
    *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
    return TRUE;
}
BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
int MulDiv(int n, int num, int den) {
    if (den == 0) return -1;
    long long v = (long long)n * num;
    // Half the divisor is added in the direction of v's sign, which rounds halves away from zero:
    // 7 / 2 becomes (7 + 1) / 2 = 4, and -7 / 2 becomes -4. The product is 64-bit, so it cannot
    // overflow before the division.
    long long h = (den < 0 ? -den : den) / 2;
    long long r = (v >= 0) == (den > 0) ? (v + (v >= 0 ? h : -h)) / den : (v + (v >= 0 ? h : -h)) / den;
    return (int)r;
}

BOOL CRect::IntersectRect(LPCRECT a, LPCRECT b) { RECT r; BOOL ok = ::IntersectRect(&r, a, b); *this = r; return ok; }
BOOL CRect::UnionRect(LPCRECT a, LPCRECT b) { RECT r; BOOL ok = ::UnionRect(&r, a, b); *this = r; return ok; }
BOOL CRect::SubtractRect(LPCRECT a, LPCRECT b) {
    // Only whole bands can be cut away, as the system does.
    CRect r(a), x;
    if (!x.IntersectRect(a, b)) { *this = r; return !r.IsRectEmpty(); }
    // An overlap across the full height trims the left or right side: 0..10 minus 0..4 leaves
    // 4..10. An overlap touching neither side, or only a corner, leaves the rectangle whole. A
    // full overlap makes it empty and the result FALSE.
    if (x.top == r.top && x.bottom == r.bottom) {
        if (x.left == r.left) r.left = x.right;
        else if (x.right == r.right) r.right = x.left;
    } else if (x.left == r.left && x.right == r.right) {
        if (x.top == r.top) r.top = x.bottom;
        else if (x.bottom == r.bottom) r.bottom = x.top;
    }
    *this = r;
    return !r.IsRectEmpty();
}

// ---- regions ----
HRGN CreateRectRgn(int l, int t, int r, int b) {
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    return newRegion(QRegion(l, t, r - l, b - t));
}
HRGN CreateRectRgnIndirect(const RECT* r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr; }
HRGN CreateEllipticRgn(int l, int t, int r, int b) { return newRegion(QRegion(l, t, r - l, b - t, QRegion::Ellipse)); }
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
    QPainterPath path;
    // w and h are the full axes of the corner ellipse while Qt wants radii, hence the halves.
    path.addRoundedRect(QRectF(l, t, r - l, b - t), w / 2.0, h / 2.0);
    return newRegion(QRegion(path.toFillPolygon().toPolygon()));
}
HRGN CreatePolygonRgn(const POINT* pts, int n, int mode) {
    if (!pts || n < 3) return nullptr;
    QPolygon poly;
    for (int i = 0; i < n; ++i) poly << QPoint(pts[i].x, pts[i].y);
    return newRegion(QRegion(poly, mode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}
int uiimpl::rgnKind(const QRegion& r) { return r.isEmpty() ? NULLREGION : (r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION); }
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
    auto d = region(dst);
    auto ra = region(a);
    if (!d || !ra) return RGN_ERROR;
    // Returns before b is looked up, so b may be null for a copy.
    if (mode == RGN_COPY) { d->rgn = ra->rgn; return rgnKind(d->rgn); }
    auto rb = region(b);
    if (!rb) return RGN_ERROR;
    // Working on copies lets dst be the same region as a or b. An unknown mode leaves dst
    // unchanged.
    QRegion x = ra->rgn, y = rb->rgn;
    switch (mode) {
    case RGN_AND: d->rgn = x & y; break;
    case RGN_OR: d->rgn = x | y; break;
    case RGN_XOR: d->rgn = x ^ y; break;
    case RGN_DIFF: d->rgn = x - y; break;
    default: return RGN_ERROR;
    }
    return rgnKind(d->rgn);
}
int OffsetRgn(HRGN h, int dx, int dy) { auto r = region(h); if (!r) return RGN_ERROR; r->rgn.translate(dx, dy); return rgnKind(r->rgn); }
BOOL PtInRegion(HRGN h, int x, int y) { auto r = region(h); return r && r->rgn.contains(QPoint(x, y)); }
BOOL RectInRegion(HRGN h, const RECT* rc) { auto r = region(h); return r && rc && r->rgn.intersects(qr(*rc)); }
BOOL EqualRgn(HRGN a, HRGN b) { auto x = region(a), y = region(b); return x && y && (x->rgn ^ y->rgn).isEmpty(); }
int GetRgnBox(HRGN h, LPRECT rc) {
    auto r = region(h);
    if (!r || !rc) return RGN_ERROR;
    *rc = r->rgn.isEmpty() ? RECT{0, 0, 0, 0} : wr(r->rgn.boundingRect());
    return rgnKind(r->rgn);
}
BOOL SetRectRgn(HRGN h, int l, int t, int r, int b) { auto o = region(h); if (!o) return FALSE; o->rgn = QRegion(l, t, r - l, b - t); return TRUE; }

HRGN CreateRgnFromBitmap(HBITMAP hbm, COLORREF key) {
    auto b = bitmap(hbm);
    if (!b) return nullptr;
    QImage img = b->img.convertToFormat(QImage::Format_RGB32);
    // Alpha is masked off here and on every pixel, so only the colour is compared.
    QRgb k = qRgb(GetRValue(key), GetGValue(key), GetBValue(key)) & 0xFFFFFF;
    QRegion out;
    std::vector<QRect> rects;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int x = 0;
        // Each pass skips a run of key pixels and stores the run of other pixels after it as a
        // rectangle one pixel high. A row K A A K B gives x = 1 with width 2 and x = 4 with width
        // 1; trailing key pixels leave an empty run that is not stored.
        while (x < img.width()) {
            while (x < img.width() && (row[x] & 0xFFFFFF) == k) ++x;
            int s = x;
            while (x < img.width() && (row[x] & 0xFFFFFF) != k) ++x;
            if (x > s) rects.emplace_back(s, y, x - s, 1);
        }
    }
    // setRects needs rectangles that do not overlap or touch sideways, sorted by y and then x. The
    // scan order above provides exactly that, so keep it.
    out.setRects(rects.data(), (int)rects.size());
    return newRegion(out);
}
