// GDI handles and drawing over QImage and QPainter.
#include "gdi_impl.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainterPath>
#include <QScreen>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace uiimpl {

void (*g_surfaceChanged)(HWND, const QRect&) = nullptr;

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
std::mutex g_objMu;
std::unordered_map<const void*, std::shared_ptr<Obj>>& objs() {
    static auto* m = new std::unordered_map<const void*, std::shared_ptr<Obj>>();
    return *m;
}
}  // namespace

HGDIOBJ addObj(std::shared_ptr<Obj> o) {
    std::lock_guard<std::mutex> g(g_objMu);
    void* h = o.get();
    objs()[h] = std::move(o);
    return h;
}

std::shared_ptr<Obj> getObj(const void* h) {
    if (!h) return nullptr;
    std::lock_guard<std::mutex> g(g_objMu);
    auto it = objs().find(h);
    return it == objs().end() ? nullptr : it->second;
}

void dropWrapper(const void* h);
void dropDcWrapper(const void* h);

static bool removeObj(const void* h) {
    std::shared_ptr<Obj> keep;   // destroyed outside the lock
    {
        std::lock_guard<std::mutex> g(g_objMu);
        auto it = objs().find(h);
        if (it == objs().end() || it->second->stock) return false;
        keep = std::move(it->second);
        objs().erase(it);
    }
    if (keep->kind == Kind::Dc) dropDcWrapper(h);
    else dropWrapper(h);
    return true;
}

HBITMAP newBitmap(const QImage& img, int bpp) {
    auto b = std::make_shared<BitmapObj>();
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
    if (!face.isEmpty() && QFontDatabase::hasFamily(face)) return face;
    QString l = face.trimmed().toLower();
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
    wchar_t face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf.lfFaceName, sizeof(lf.lfFaceName));
    QFont f(substituteFace(QString::fromWCharArray(face)));
    f.setStyleStrategy(QFont::PreferDefault);
    int h = lf.lfHeight;
    if (h < 0) {
        f.setPixelSize(-h);
    } else if (h > 0) {
        // A positive height is the cell height: scale the em so ascent + descent fits it.
        f.setPixelSize(h);
        QFontMetrics fm(f);
        int cell = std::max(1, fm.ascent() + fm.descent());
        int px = std::max(1, (h * h + cell / 2) / cell);
        f.setPixelSize(px);
    } else {
        f.setPixelSize(12);
    }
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
    if (d->st.font) return static_cast<FontObj*>(d->st.font.get())->font;
    return font(defaultGuiFont())->font;
}

// ---- stock objects ----
std::shared_ptr<Obj> stockObj(int i) {
    static std::mutex mu;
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
    case DC_BRUSH: { auto b = solid(RGB(255, 255, 255)); b->dcBrush = true; o = b; break; }
    case DC_PEN: { auto p = pen(0); p->dcPen = true; o = p; break; }
    case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case SYSTEM_FIXED_FONT: o = fnt(-13, 400, L"Courier New"); break;
    case SYSTEM_FONT: o = fnt(-13, 700, L"System"); break;
    case ANSI_VAR_FONT: case DEVICE_DEFAULT_FONT: case DEFAULT_GUI_FONT: o = fnt(-11, 400, L"MS Shell Dlg"); break;
    default: return nullptr;
    }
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
    if (type == Window) return surface ? &surface->img : nullptr;
    if (type == Screen) return &screenImg;
    if (!st.bitmap) return nullptr;
    return &static_cast<BitmapObj*>(st.bitmap.get())->img;
}

QTransform DcObj::xform() const {
    QTransform t;
    t.translate(st.vpOrg.x(), st.vpOrg.y());
    if (st.mapMode == MM_ANISOTROPIC || st.mapMode == MM_ISOTROPIC) {
        double sx = st.winExt.width() ? double(st.vpExt.width()) / st.winExt.width() : 1.0;
        double sy = st.winExt.height() ? double(st.vpExt.height()) / st.winExt.height() : 1.0;
        if (st.mapMode == MM_ISOTROPIC) {
            double m = std::min(std::abs(sx), std::abs(sy));
            sx = sx < 0 ? -m : m;
            sy = sy < 0 ? -m : m;
        }
        t.scale(sx, sy);
    }
    t.translate(-st.winOrg.x(), -st.winOrg.y());
    return t;
}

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
    d->inPaint = inPaint;
    d->st.font = getObj(defaultGuiFont());
    d->st.pen = stockObj(BLACK_PEN);
    d->st.brush = stockObj(WHITE_BRUSH);
    return static_cast<HDC>(addObj(d));
}

DcPainter::DcPainter(DcObj* dd, bool useXform) : d(dd) {
    if (d->type == DcObj::Window && d->surface) lock = std::unique_lock<std::mutex>(d->surface->mu);
    QImage* t = d->target();
    if (!t || t->isNull()) return;
    if (!p.begin(t)) return;
    m_ok = true;
    p.setClipRegion(d->effectiveClip());
    if (useXform) p.setTransform(d->xform());
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

void DcPainter::touched(const QRect& logical) {
    dirty |= p.transform().mapRect(logical);
}

DcPainter::~DcPainter() {
    if (m_ok) p.end();
    if (lock.owns_lock()) lock.unlock();
    if (m_ok && d->type == DcObj::Window && !d->inPaint && d->surface && !dirty.isEmpty() && g_surfaceChanged)
        g_surfaceChanged(d->surface->hwnd, dirty.adjusted(-1, -1, 1, 1));
}

// ---- drawing helpers ----
static QPen qpen(DcObj* d) {
    auto* p = static_cast<PenObj*>(d->st.pen.get());
    if (!p || p->style == PS_NULL) return QPen(Qt::NoPen);
    QPen pen(qc(p->dcPen ? d->st.dcPen : p->color));
    pen.setWidth(std::max(1, p->width));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    switch (p->style) {
    case PS_DASH: pen.setStyle(Qt::DashLine); break;
    case PS_DOT: pen.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
    default: break;
    }
    return pen;
}

static QBrush qbrush(DcObj* d, BrushObj* b) {
    if (!b || b->style == BS_NULL) return QBrush(Qt::NoBrush);
    QColor c = qc(b->dcBrush ? d->st.dcBrush : b->color);
    if (b->style == BS_HATCHED) {
        static const Qt::BrushStyle hs[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern, Qt::BDiagPattern,
                                            Qt::CrossPattern, Qt::DiagCrossPattern};
        return QBrush(c, hs[std::clamp(b->hatch, 0, 5)]);
    }
    return QBrush(c);
}

static QBrush curBrush(DcObj* d) { return qbrush(d, static_cast<BrushObj*>(d->st.brush.get())); }

static void applyRop2(DcObj* d, QPainter& p) {
    if (d->st.rop2 == R2_XORPEN || d->st.rop2 == R2_NOT) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
}

}  // namespace uiimpl

using namespace uiimpl;

// ---- rectangles ----
BOOL SetRect(LPRECT r, int l, int t, int rt, int b) { if (!r) return FALSE; *r = RECT{l, t, rt, b}; return TRUE; }
BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT d, const RECT* s) { if (!d || !s) return FALSE; *d = *s; return TRUE; }
BOOL IsRectEmpty(const RECT* r) { return !r || r->left >= r->right || r->top >= r->bottom; }
BOOL PtInRect(const RECT* r, POINT p) { return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom; }
BOOL OffsetRect(LPRECT r, int dx, int dy) { if (!r) return FALSE; r->left += dx; r->right += dx; r->top += dy; r->bottom += dy; return TRUE; }
BOOL InflateRect(LPRECT r, int dx, int dy) { if (!r) return FALSE; r->left -= dx; r->right += dx; r->top -= dy; r->bottom += dy; return TRUE; }
BOOL IntersectRect(LPRECT d, const RECT* a, const RECT* b) {
    if (!d || !a || !b) return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
    if (r.left >= r.right || r.top >= r.bottom) { *d = RECT{0, 0, 0, 0}; return FALSE; }
    *d = r;
    return TRUE;
}
BOOL UnionRect(LPRECT d, const RECT* a, const RECT* b) {
    if (!d || !a || !b) return FALSE;
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) { *d = RECT{0, 0, 0, 0}; return FALSE; }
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

// ---- objects ----
HGDIOBJ GetStockObject(int i) { auto o = stockObj(i); return o ? o.get() : nullptr; }

BOOL DeleteObject(HGDIOBJ h) {
    auto o = getObj(h);
    if (!o || o->kind == Kind::Dc || o->kind == Kind::ImageList) return FALSE;
    return removeObj(h) ? TRUE : FALSE;
}

DWORD GetObjectType(HGDIOBJ h) {
    auto o = getObj(h);
    if (!o) return 0;
    switch (o->kind) {
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Font: return OBJ_FONT;
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Region: return OBJ_REGION;
    case Kind::Dc: return static_cast<DcObj*>(o.get())->type == DcObj::Memory ? OBJ_MEMDC : OBJ_DC;
    default: return 0;
    }
}

int GetObject(HGDIOBJ h, int cb, LPVOID out) {
    auto o = getObj(h);
    if (!o) return 0;
    switch (o->kind) {
    case Kind::Bitmap: {
        auto* b = static_cast<BitmapObj*>(o.get());
        if (!out) return sizeof(BITMAP);
        if (cb < (int)sizeof(BITMAP)) return 0;
        BITMAP bm{};
        bm.bmWidth = b->img.width();
        bm.bmHeight = b->img.height();
        bm.bmPlanes = 1;
        bm.bmBitsPixel = (WORD)b->bitsPixel;
        bm.bmWidthBytes = ((bm.bmWidth * bm.bmBitsPixel + 15) / 16) * 2;
        *static_cast<BITMAP*>(out) = bm;
        return sizeof(BITMAP);
    }
    case Kind::Font:
        if (!out) return sizeof(LOGFONT);
        if (cb < (int)sizeof(LOGFONT)) return 0;
        *static_cast<LOGFONT*>(out) = static_cast<FontObj*>(o.get())->lf;
        return sizeof(LOGFONT);
    case Kind::Pen: {
        if (!out) return sizeof(LOGPEN);
        if (cb < (int)sizeof(LOGPEN)) return 0;
        auto* p = static_cast<PenObj*>(o.get());
        *static_cast<LOGPEN*>(out) = LOGPEN{(UINT)p->style, POINT{p->width, 0}, p->color};
        return sizeof(LOGPEN);
    }
    case Kind::Brush: {
        if (!out) return sizeof(LOGBRUSH);
        if (cb < (int)sizeof(LOGBRUSH)) return 0;
        auto* b = static_cast<BrushObj*>(o.get());
        *static_cast<LOGBRUSH*>(out) = LOGBRUSH{(UINT)b->style, b->color, (ULONG_PTR)b->hatch};
        return sizeof(LOGBRUSH);
    }
    default: return 0;
    }
}

COLORREF GetSysColor(int i) {
    switch (i) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: case COLOR_BTNTEXT: case COLOR_MENUTEXT: case COLOR_CAPTIONTEXT: case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_BTNFACE: case COLOR_MENU: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    case COLOR_3DLIGHT: return RGB(227, 227, 227);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    case COLOR_DESKTOP: return RGB(0, 0, 0);
    case COLOR_ACTIVECAPTION: return RGB(153, 180, 209);
    case COLOR_INACTIVECAPTION: return RGB(191, 205, 219);
    case COLOR_APPWORKSPACE: return RGB(171, 171, 171);
    case COLOR_WINDOWFRAME: case COLOR_ACTIVEBORDER: case COLOR_INACTIVEBORDER: return RGB(100, 100, 100);
    case COLOR_HOTLIGHT: return RGB(0, 102, 204);
    default: return RGB(240, 240, 240);
    }
}

HBRUSH GetSysColorBrush(int i) {
    static std::mutex mu;
    static std::unordered_map<int, HBRUSH> cache;
    std::lock_guard<std::mutex> g(mu);
    auto it = cache.find(i);
    if (it != cache.end()) return it->second;
    auto b = std::make_shared<BrushObj>();
    b->color = GetSysColor(i);
    b->stock = true;
    HBRUSH h = static_cast<HBRUSH>(addObj(b));
    cache[i] = h;
    return h;
}

HBRUSH CreateSolidBrush(COLORREF c) {
    auto b = std::make_shared<BrushObj>();
    b->color = c & 0xFFFFFF;
    return static_cast<HBRUSH>(addObj(b));
}
HBRUSH CreateHatchBrush(int style, COLORREF c) {
    auto b = std::make_shared<BrushObj>();
    b->style = BS_HATCHED;
    b->hatch = style;
    b->color = c;
    return static_cast<HBRUSH>(addObj(b));
}
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) return nullptr;
    auto b = std::make_shared<BrushObj>();
    b->style = (int)lb->lbStyle;
    b->color = lb->lbColor;
    b->hatch = (int)lb->lbHatch;
    return static_cast<HBRUSH>(addObj(b));
}
HPEN CreatePen(int style, int width, COLORREF c) {
    auto p = std::make_shared<PenObj>();
    p->style = style & 0xF;
    p->width = width;
    p->color = c & 0xFFFFFF;
    return static_cast<HPEN>(addObj(p));
}
HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return nullptr;
    auto f = std::make_shared<FontObj>();
    f->lf = *lf;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    f->font = fontFromLogFont(f->lf);
    return static_cast<HFONT>(addObj(f));
}
HFONT CreateFont(int h, int w, int esc, int orient, int weight, DWORD italic, DWORD underline, DWORD strike,
                 DWORD charset, DWORD outPrec, DWORD clipPrec, DWORD quality, DWORD pitch, LPCTSTR face) {
    LOGFONT lf{};
    lf.lfHeight = h;
    lf.lfWidth = w;
    lf.lfEscapement = esc;
    lf.lfOrientation = orient;
    lf.lfWeight = weight;
    lf.lfItalic = (BYTE)italic;
    lf.lfUnderline = (BYTE)underline;
    lf.lfStrikeOut = (BYTE)strike;
    lf.lfCharSet = (BYTE)charset;
    lf.lfOutPrecision = (BYTE)outPrec;
    lf.lfClipPrecision = (BYTE)clipPrec;
    lf.lfQuality = (BYTE)quality;
    lf.lfPitchAndFamily = (BYTE)pitch;
    if (face) wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

HBITMAP CreateCompatibleBitmap(HDC, int cx, int cy) {
    if (cx <= 0 || cy <= 0 || cx > 16384 || cy > 16384) return nullptr;
    QImage img(cx, cy, QImage::Format_RGB32);
    img.fill(Qt::black);
    return newBitmap(img);
}

HBITMAP CreateBitmap(int cx, int cy, UINT, UINT bpp, const void* bits) {
    if (cx <= 0 || cy <= 0 || cx > 16384 || cy > 16384) return nullptr;
    QImage img(cx, cy, QImage::Format_RGB32);
    img.fill(Qt::black);
    if (bits && bpp == 32) {
        for (int y = 0; y < cy; ++y) std::memcpy(img.scanLine(y), (const char*)bits + (size_t)y * cx * 4, (size_t)cx * 4);
    } else if (bits && bpp == 1) {
        int stride = ((cx + 15) / 16) * 2;
        for (int y = 0; y < cy; ++y) {
            const BYTE* row = (const BYTE*)bits + (size_t)y * stride;
            QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < cx; ++x) out[x] = (row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFF : 0xFF000000;
        }
    }
    return newBitmap(img, bpp == 1 ? 1 : 32);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* bmi, UINT, void** bits, HANDLE, DWORD) {
    // The pixels live in the layer; callers write through SetDIBits.
    if (bits) *bits = nullptr;
    if (!bmi) return nullptr;
    int h = std::abs(bmi->bmiHeader.biHeight);
    return CreateCompatibleBitmap(nullptr, bmi->bmiHeader.biWidth, h);
}

static int dibStride(int w, int bpp) { return ((w * bpp + 31) / 32) * 4; }

int GetDIBits(HDC, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT) {
    auto b = bitmap(hbm);
    if (!b || !bmi) return 0;
    BITMAPINFOHEADER& hd = bmi->bmiHeader;
    int w = b->img.width(), h = b->img.height();
    if (!bits) {
        // Fill in the header only.
        if (hd.biBitCount == 0) {
            hd.biWidth = w;
            hd.biHeight = h;
            hd.biPlanes = 1;
            hd.biBitCount = 32;
            hd.biCompression = BI_RGB;
            hd.biSizeImage = dibStride(w, 32) * h;
        }
        return h;
    }
    int bpp = hd.biBitCount;
    if (bpp != 24 && bpp != 32) return 0;
    bool topDown = hd.biHeight < 0;
    int stride = dibStride(w, bpp);
    QImage src = b->img.convertToFormat(QImage::Format_RGB32);
    int done = 0;
    for (UINT i = 0; i < lines; ++i) {
        int dibRow = (int)(start + i);   // row index in the DIB's own order
        if (dibRow >= h) break;
        int imgRow = topDown ? dibRow : h - 1 - dibRow;
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(imgRow));
        BYTE* out = (BYTE*)bits + (size_t)i * stride;
        for (int x = 0; x < w; ++x) {
            QRgb c = in[x];
            if (bpp == 24) {
                out[x * 3] = (BYTE)qBlue(c);
                out[x * 3 + 1] = (BYTE)qGreen(c);
                out[x * 3 + 2] = (BYTE)qRed(c);
            } else {
                out[x * 4] = (BYTE)qBlue(c);
                out[x * 4 + 1] = (BYTE)qGreen(c);
                out[x * 4 + 2] = (BYTE)qRed(c);
                out[x * 4 + 3] = 0;
            }
        }
        if (bpp == 24) std::memset(out + w * 3, 0, stride - w * 3);
        ++done;
    }
    return done;
}

int SetDIBits(HDC, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT) {
    auto b = bitmap(hbm);
    if (!b || !bmi || !bits) return 0;
    const BITMAPINFOHEADER& hd = bmi->bmiHeader;
    int bpp = hd.biBitCount;
    if (bpp != 24 && bpp != 32) return 0;
    int w = std::min<int>(hd.biWidth, b->img.width()), h = b->img.height();
    bool topDown = hd.biHeight < 0;
    int stride = dibStride(hd.biWidth, bpp);
    if (b->img.format() != QImage::Format_RGB32) b->img = b->img.convertToFormat(QImage::Format_RGB32);
    int done = 0;
    for (UINT i = 0; i < lines; ++i) {
        int dibRow = (int)(start + i);
        if (dibRow >= h) break;
        int imgRow = topDown ? dibRow : h - 1 - dibRow;
        QRgb* out = reinterpret_cast<QRgb*>(b->img.scanLine(imgRow));
        const BYTE* in = (const BYTE*)bits + (size_t)i * stride;
        for (int x = 0; x < w; ++x) {
            int o = x * (bpp / 8);
            out[x] = qRgb(in[o + 2], in[o + 1], in[o]);
        }
        ++done;
    }
    return done;
}

LONG GetBitmapBits(HBITMAP hbm, LONG cb, LPVOID bits) {
    auto b = bitmap(hbm);
    if (!b || !bits || cb <= 0) return 0;
    QImage src = b->img.convertToFormat(QImage::Format_RGB32);
    LONG need = (LONG)src.width() * src.height() * 4;
    LONG n = std::min(cb, need);
    LONG off = 0;
    for (int y = 0; y < src.height() && off < n; ++y) {
        LONG row = std::min<LONG>(src.width() * 4, n - off);
        std::memcpy((char*)bits + off, src.constScanLine(y), row);
        off += row;
    }
    return n;
}

HANDLE LoadImage(HINSTANCE, LPCTSTR name, UINT type, int cx, int cy, UINT flags) {
    if (!name || !(flags & LR_LOADFROMFILE)) return nullptr;
    QString path = qs(name);
    QImageReader rd(path);
    rd.setDecideFormatFromContent(true);
    if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
        // Pick the entry nearest the size asked for (or the largest).
        QImage best;
        int want = cx > 0 ? cx : 32;
        do {
            QImage im = rd.read();
            if (im.isNull()) break;
            if (best.isNull() || std::abs(im.width() - want) < std::abs(best.width() - want)) best = im;
        } while (rd.jumpToNextImage());
        if (best.isNull()) return nullptr;
        if (cx > 0 && cy > 0 && (best.width() != cx || best.height() != cy))
            best = best.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        HICON h = newIcon(best);
        if (type == IMAGE_CURSOR) icon(h)->cursor = true;
        return h;
    }
    if (type != IMAGE_BITMAP) return nullptr;
    QImage im = rd.read();
    if (im.isNull()) return nullptr;
    int depth = im.depth() >= 24 ? 24 : im.depth();
    im = im.convertToFormat(QImage::Format_RGB32);
    if (cx > 0 && cy > 0 && (im.width() != cx || im.height() != cy)) im = im.scaled(cx, cy);
    return newBitmap(im, depth < 8 ? 8 : depth);
}

HICON CopyIcon(HICON h) {
    auto i = icon(h);
    if (!i) return nullptr;
    auto n = std::make_shared<IconObj>(*i);
    n->stock = false;
    return static_cast<HICON>(addObj(n));
}
BOOL DestroyIcon(HICON h) { auto i = icon(h); if (!i || i->stock) return FALSE; return removeObj(h) ? TRUE : FALSE; }
BOOL GetIconInfo(HICON h, ICONINFO* info) {
    auto i = icon(h);
    if (!i || !info) return FALSE;
    info->fIcon = !i->cursor;
    info->xHotspot = i->hotX;
    info->yHotspot = i->hotY;
    QImage mask(i->img.size(), QImage::Format_RGB32);
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            mask.setPixel(x, y, qAlpha(i->img.pixel(x, y)) ? 0xFF000000 : 0xFFFFFFFF);
    info->hbmMask = newBitmap(mask, 1);
    QImage col(i->img.size(), QImage::Format_RGB32);
    col.fill(Qt::black);
    {
        QPainter p(&col);
        p.drawImage(0, 0, i->img);
    }
    info->hbmColor = newBitmap(col);
    return TRUE;
}
HICON CreateIconIndirect(ICONINFO* info) {
    if (!info) return nullptr;
    auto c = bitmap(info->hbmColor);
    auto m = bitmap(info->hbmMask);
    if (!c) return nullptr;
    QImage img = c->img.convertToFormat(QImage::Format_ARGB32);
    if (m) {
        for (int y = 0; y < img.height() && y < m->img.height(); ++y)
            for (int x = 0; x < img.width() && x < m->img.width(); ++x)
                if (qRed(m->img.pixel(x, y)) > 127) img.setPixel(x, y, 0);
    }
    HICON h = newIcon(img);
    auto i = icon(h);
    i->cursor = !info->fIcon;
    i->hotX = (int)info->xHotspot;
    i->hotY = (int)info->yHotspot;
    return h;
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
    path.addRoundedRect(QRectF(l, t, r - l, b - t), w / 2.0, h / 2.0);
    return newRegion(QRegion(path.toFillPolygon().toPolygon()));
}
HRGN CreatePolygonRgn(const POINT* pts, int n, int mode) {
    if (!pts || n < 3) return nullptr;
    QPolygon poly;
    for (int i = 0; i < n; ++i) poly << QPoint(pts[i].x, pts[i].y);
    return newRegion(QRegion(poly, mode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}
static int rgnKind(const QRegion& r) { return r.isEmpty() ? NULLREGION : (r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION); }
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
    auto d = region(dst);
    auto ra = region(a);
    if (!d || !ra) return RGN_ERROR;
    if (mode == RGN_COPY) { d->rgn = ra->rgn; return rgnKind(d->rgn); }
    auto rb = region(b);
    if (!rb) return RGN_ERROR;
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
    QRgb k = qRgb(GetRValue(key), GetGValue(key), GetBValue(key)) & 0xFFFFFF;
    QRegion out;
    std::vector<QRect> rects;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int x = 0;
        while (x < img.width()) {
            while (x < img.width() && (row[x] & 0xFFFFFF) == k) ++x;
            int s = x;
            while (x < img.width() && (row[x] & 0xFFFFFF) != k) ++x;
            if (x > s) rects.emplace_back(s, y, x - s, 1);
        }
    }
    out.setRects(rects.data(), (int)rects.size());
    return newRegion(out);
}

// ---- DCs ----
HDC CreateCompatibleDC(HDC) {
    auto d = std::make_shared<DcObj>();
    d->type = DcObj::Memory;
    // A fresh memory DC holds a 1x1 monochrome bitmap, as on the original.
    auto b = std::make_shared<BitmapObj>();
    b->img = QImage(1, 1, QImage::Format_RGB32);
    b->img.fill(Qt::black);
    b->bitsPixel = 1;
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
        if (d->type != DcObj::Memory) return nullptr;
        slot = &d->st.bitmap;
        break;
    case Kind::Region: {
        d->st.clip = static_cast<RegionObj*>(obj.get())->rgn;
        return reinterpret_cast<HGDIOBJ>((intptr_t)rgnKind(*d->st.clip));
    }
    default: return nullptr;
    }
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
    if (!r) { d->st.clip.reset(); return SIMPLEREGION; }
    auto rg = region(r);
    if (!rg) return RGN_ERROR;
    d->st.clip = rg->rgn;
    return rgnKind(rg->rgn);
}

int IntersectClipRect(HDC h, int l, int t, int r, int b) {
    auto d = dc(h);
    if (!d) return RGN_ERROR;
    QRect dev = d->xform().mapRect(QRect(l, t, r - l, b - t));
    QRegion base = d->st.clip ? *d->st.clip : d->effectiveClip();
    d->st.clip = base & QRegion(dev);
    return rgnKind(*d->st.clip);
}

int ExcludeClipRect(HDC h, int l, int t, int r, int b) {
    auto d = dc(h);
    if (!d) return RGN_ERROR;
    QRect dev = d->xform().mapRect(QRect(l, t, r - l, b - t));
    QRegion base = d->st.clip ? *d->st.clip : d->effectiveClip();
    d->st.clip = base - QRegion(dev);
    return rgnKind(*d->st.clip);
}

int GetClipBox(HDC h, LPRECT r) {
    auto d = dc(h);
    if (!d || !r) return RGN_ERROR;
    QRegion c = d->effectiveClip();
    QRect b = d->xform().inverted().mapRect(c.boundingRect());
    *r = c.isEmpty() ? RECT{0, 0, 0, 0} : wr(b);
    return rgnKind(c);
}

int SaveDC(HDC h) {
    auto d = dc(h);
    if (!d) return 0;
    d->saved.push_back(d->st);
    return (int)d->saved.size();
}

BOOL RestoreDC(HDC h, int n) {
    auto d = dc(h);
    if (!d || d->saved.empty()) return FALSE;
    int idx = n < 0 ? (int)d->saved.size() + n : n - 1;
    if (idx < 0 || idx >= (int)d->saved.size()) return FALSE;
    d->st = d->saved[idx];
    d->saved.resize(idx);
    return TRUE;
}

int GetDeviceCaps(HDC, int i) {
    QScreen* s = QGuiApplication::primaryScreen();
    QSize sz = s ? s->size() : QSize(1024, 768);
    switch (i) {
    case HORZRES: return sz.width();
    case VERTRES: return sz.height();
    case BITSPIXEL: return s ? std::max(s->depth(), 24) == 24 ? 32 : s->depth() : 32;
    case PLANES: return 1;
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case HORZSIZE: return sz.width() * 254 / 960;
    case VERTSIZE: return sz.height() * 254 / 960;
    case NUMCOLORS: return -1;
    default: return 0;
    }
}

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
    for (int i = 0; i < n; ++i) { QPoint p = t.map(QPoint(pts[i].x, pts[i].y)); pts[i] = POINT{p.x(), p.y()}; }
    return TRUE;
}
BOOL DPtoLP(HDC h, LPPOINT pts, int n) {
    auto d = dc(h); if (!d || !pts) return FALSE;
    QTransform t = d->xform().inverted();
    for (int i = 0; i < n; ++i) { QPoint p = t.map(QPoint(pts[i].x, pts[i].y)); pts[i] = POINT{p.x(), p.y()}; }
    return TRUE;
}

// ---- filling and lines ----
int FillRect(HDC h, const RECT* r, HBRUSH br) {
    auto d = dc(h);
    if (!d || !r) return 0;
    // A brush may be given as a system colour index + 1, as window classes do.
    std::shared_ptr<BrushObj> b;
    if ((uintptr_t)br > 0 && (uintptr_t)br <= 32) b = brush(GetSysColorBrush((int)(uintptr_t)br - 1));
    else b = brush(br);
    if (!b) return 0;
    if (b->style == BS_NULL) return 1;
    DcPainter p(d.get());
    if (!p.ok()) return 0;
    QRect q = qr(*r);
    p->fillRect(q, qbrush(d.get(), b.get()));
    p.touched(q);
    return 1;
}

int FrameRect(HDC h, const RECT* r, HBRUSH br) {
    auto d = dc(h);
    auto b = brush(br);
    if (!d || !r || !b) return 0;
    if (b->style == BS_NULL) return 1;
    DcPainter p(d.get());
    if (!p.ok()) return 0;
    QRect q = qr(*r);
    if (q.isEmpty()) return 1;
    QBrush qb = qbrush(d.get(), b.get());
    p->fillRect(QRect(q.left(), q.top(), q.width(), 1), qb);
    p->fillRect(QRect(q.left(), q.bottom(), q.width(), 1), qb);
    p->fillRect(QRect(q.left(), q.top(), 1, q.height()), qb);
    p->fillRect(QRect(q.right(), q.top(), 1, q.height()), qb);
    p.touched(q);
    return 1;
}

BOOL InvertRect(HDC h, const RECT* r) {
    auto d = dc(h);
    if (!d || !r) return FALSE;
    DcPainter p(d.get());
    if (!p.ok()) return FALSE;
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p->fillRect(qr(*r), Qt::white);
    p.touched(qr(*r));
    return TRUE;
}

BOOL DrawFocusRect(HDC h, const RECT* r) {
    auto d = dc(h);
    if (!d || !r) return FALSE;
    DcPainter p(d.get());
    if (!p.ok()) return FALSE;
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QRect q = qr(*r);
    for (int x = q.left(); x <= q.right(); x += 2) { p->fillRect(x, q.top(), 1, 1, Qt::white); p->fillRect(x, q.bottom(), 1, 1, Qt::white); }
    for (int y = q.top() + 2; y < q.bottom(); y += 2) { p->fillRect(q.left(), y, 1, 1, Qt::white); p->fillRect(q.right(), y, 1, 1, Qt::white); }
    p.touched(q);
    return TRUE;
}

BOOL DrawEdge(HDC h, LPRECT r, UINT edge, UINT flags) {
    if (!r) return FALSE;
    CDC* pdc = CDC::FromHandle(h);
    if (!pdc) return FALSE;
    COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
    COLORREF lt = GetSysColor(COLOR_3DLIGHT), dk = GetSysColor(COLOR_3DDKSHADOW);
    CRect rc(*r);
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
        bool raised = edge & BDR_RAISEDOUTER;
        pdc->Draw3dRect(rc, raised ? lt : sh, raised ? dk : hi);
        rc.DeflateRect(1, 1);
    }
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
        bool raised = edge & BDR_RAISEDINNER;
        pdc->Draw3dRect(rc, raised ? hi : dk, raised ? sh : lt);
        rc.DeflateRect(1, 1);
    }
    (void)flags;
    return TRUE;
}

static BOOL shape(HDC h, const QRect& q, int kind, int rw = 0, int rh = 0) {
    auto d = dc(h);
    if (!d) return FALSE;
    DcPainter p(d.get());
    if (!p.ok()) return FALSE;
    QPen pen = qpen(d.get());
    QBrush b = curBrush(d.get());
    applyRop2(d.get(), *p);
    // The original fills the inside and draws the frame inside the rectangle.
    QRect inner = q.adjusted(0, 0, -1, -1);
    p->setPen(pen);
    p->setBrush(b);
    if (kind == 0) {
        if (pen.style() == Qt::NoPen) p->fillRect(q.adjusted(0, 0, -1, -1), b);
        else p->drawRect(inner);
    } else if (kind == 1) {
        p->setRenderHint(QPainter::Antialiasing, false);
        p->drawEllipse(inner);
    } else {
        p->drawRoundedRect(inner, rw / 2.0, rh / 2.0);
    }
    p.touched(q);
    return TRUE;
}
BOOL Rectangle(HDC h, int l, int t, int r, int b) { return shape(h, QRect(l, t, r - l, b - t), 0); }
BOOL Ellipse(HDC h, int l, int t, int r, int b) { return shape(h, QRect(l, t, r - l, b - t), 1); }
BOOL RoundRect(HDC h, int l, int t, int r, int b, int w, int hh) { return shape(h, QRect(l, t, r - l, b - t), 2, w, hh); }

BOOL Polygon(HDC h, const POINT* pts, int n) {
    auto d = dc(h);
    if (!d || !pts || n < 2) return FALSE;
    QPolygon poly;
    for (int i = 0; i < n; ++i) poly << QPoint(pts[i].x, pts[i].y);
    DcPainter p(d.get());
    if (!p.ok()) return FALSE;
    p->setPen(qpen(d.get()));
    p->setBrush(curBrush(d.get()));
    p->drawPolygon(poly);
    p.touched(poly.boundingRect());
    return TRUE;
}

BOOL Polyline(HDC h, const POINT* pts, int n) {
    auto d = dc(h);
    if (!d || !pts || n < 2) return FALSE;
    QPolygon poly;
    for (int i = 0; i < n; ++i) poly << QPoint(pts[i].x, pts[i].y);
    DcPainter p(d.get());
    if (!p.ok()) return FALSE;
    p->setPen(qpen(d.get()));
    p->drawPolyline(poly);
    p.touched(poly.boundingRect());
    return TRUE;
}

BOOL MoveToEx(HDC h, int x, int y, LPPOINT old) {
    auto d = dc(h);
    if (!d) return FALSE;
    if (old) *old = POINT{d->st.pos.x(), d->st.pos.y()};
    d->st.pos = QPoint(x, y);
    return TRUE;
}

BOOL LineTo(HDC h, int x, int y) {
    auto d = dc(h);
    if (!d) return FALSE;
    QPoint a = d->st.pos, b(x, y);
    d->st.pos = b;
    QPen pen = qpen(d.get());
    if (pen.style() == Qt::NoPen) return TRUE;
    DcPainter p(d.get());
    if (!p.ok()) return FALSE;
    applyRop2(d.get(), *p);
    if (pen.width() <= 1 && (a.x() == b.x() || a.y() == b.y())) {
        // The end point is not drawn.
        QRect q = a.x() == b.x() ? QRect(a.x(), std::min(a.y(), b.y()) + (b.y() < a.y() ? 1 : 0), 1, std::abs(b.y() - a.y()))
                                 : QRect(std::min(a.x(), b.x()) + (b.x() < a.x() ? 1 : 0), a.y(), std::abs(b.x() - a.x()), 1);
        if (pen.style() == Qt::SolidLine) p->fillRect(q, pen.color());
        else { p->setPen(pen); p->drawLine(a, b); }
        p.touched(q);
    } else {
        p->setPen(pen);
        p->drawLine(a, b);
        p.touched(QRect(a, b).normalized().adjusted(-pen.width(), -pen.width(), pen.width(), pen.width()));
    }
    return TRUE;
}

COLORREF SetPixel(HDC h, int x, int y, COLORREF c) {
    auto d = dc(h);
    if (!d) return CLR_INVALID;
    DcPainter p(d.get());
    if (!p.ok()) return CLR_INVALID;
    p->fillRect(QRect(x, y, 1, 1), qc(c));
    p.touched(QRect(x, y, 1, 1));
    return c & 0xFFFFFF;
}

COLORREF GetPixel(HDC h, int x, int y) {
    auto d = dc(h);
    if (!d) return CLR_INVALID;
    std::unique_lock<std::mutex> lk;
    if (d->type == DcObj::Window && d->surface) lk = std::unique_lock<std::mutex>(d->surface->mu);
    QImage* t = d->target();
    if (!t) return CLR_INVALID;
    QPoint dev = d->xform().map(QPoint(x, y));
    if (!t->rect().contains(dev)) return CLR_INVALID;
    return cr(t->pixel(dev));
}

BOOL FillRgn(HDC h, HRGN rgn, HBRUSH br) {
    auto d = dc(h);
    auto r = region(rgn);
    auto b = brush(br);
    if (!d || !r || !b) return FALSE;
    DcPainter p(d.get());
    if (!p.ok()) return FALSE;
    for (const QRect& q : r->rgn) p->fillRect(q, qbrush(d.get(), b.get()));
    p.touched(r->rgn.boundingRect());
    return TRUE;
}

BOOL FrameRgn(HDC h, HRGN rgn, HBRUSH br, int w, int hh) {
    auto r = region(rgn);
    if (!r) return FALSE;
    QRegion inner = r->rgn.translated(w, 0) & r->rgn.translated(-w, 0) & r->rgn.translated(0, hh) & r->rgn.translated(0, -hh);
    HRGN frame = newRegion(r->rgn - inner);
    BOOL ok = FillRgn(h, frame, br);
    DeleteObject(frame);
    return ok;
}

BOOL PaintRgn(HDC h, HRGN rgn) {
    auto d = dc(h);
    if (!d) return FALSE;
    return FillRgn(h, rgn, reinterpret_cast<HBRUSH>(d->st.brush.get()));
}

BOOL PatBlt(HDC h, int x, int y, int w, int hh, DWORD rop) {
    auto d = dc(h);
    if (!d) return FALSE;
    DcPainter p(d.get());
    if (!p.ok()) return FALSE;
    QRect q = QRect(x, y, w, hh).normalized();
    switch (rop) {
    case BLACKNESS: p->fillRect(q, Qt::black); break;
    case WHITENESS: p->fillRect(q, Qt::white); break;
    case DSTINVERT: p->setCompositionMode(QPainter::RasterOp_SourceXorDestination); p->fillRect(q, Qt::white); break;
    default: p->fillRect(q, curBrush(d.get())); break;
    }
    p.touched(q);
    return TRUE;
}

namespace {
// Copies a rectangle of the source DC's pixels (device coordinates) out under its lock.
QImage grabSource(DcObj* s, const QRect& logical) {
    std::unique_lock<std::mutex> lk;
    if (s->type == DcObj::Window && s->surface) lk = std::unique_lock<std::mutex>(s->surface->mu);
    QImage* t = s->target();
    if (!t) return QImage();
    QRect dev = s->xform().mapRect(logical);
    return t->copy(dev);   // outside parts come back black, as the original reads them
}

BOOL blit(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop, bool stretch) {
    auto d = dc(dst);
    if (!d) return FALSE;
    if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY || rop == DSTINVERT) return PatBlt(dst, x, y, w, h, rop);
    auto s = dc(src);
    if (!s) return FALSE;
    if (w == 0 || h == 0) return TRUE;
    QImage part = grabSource(s.get(), QRect(sx, sy, sw, sh).normalized());
    if (part.isNull()) return FALSE;
    if (sw < 0 || (stretch && w < 0)) part = part.mirrored(true, false);
    if (sh < 0 || (stretch && h < 0)) part = part.mirrored(false, true);
    DcPainter p(d.get());
    if (!p.ok()) return FALSE;
    QRect target = QRect(x, y, w, h).normalized();
    switch (rop) {
    case SRCCOPY: p->setCompositionMode(QPainter::CompositionMode_Source); break;
    case SRCAND: p->setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case SRCPAINT: p->setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case SRCINVERT: p->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case NOTSRCCOPY: p->setCompositionMode(QPainter::RasterOp_NotSource); break;
    default: p->setCompositionMode(QPainter::CompositionMode_Source); break;
    }
    if (part.hasAlphaChannel() && rop == SRCCOPY) part = part.convertToFormat(QImage::Format_RGB32);
    if (stretch && (part.size() != target.size())) p->drawImage(target, part);
    else p->drawImage(target.topLeft(), part);
    p.touched(target);
    return TRUE;
}
}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
    return blit(dst, x, y, w, h, src, sx, sy, w, h, rop, false);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
    return blit(dst, x, y, w, h, src, sx, sy, sw, sh, rop, true);
}

BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, UINT key) {
    auto d = dc(dst);
    auto s = dc(src);
    if (!d || !s || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return FALSE;
    QImage part = grabSource(s.get(), QRect(sx, sy, sw, sh)).convertToFormat(QImage::Format_ARGB32);
    if (part.isNull()) return FALSE;
    if (part.size() != QSize(w, h)) part = part.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QRgb k = qRgb(GetRValue(key), GetGValue(key), GetBValue(key)) & 0xFFFFFF;
    for (int yy = 0; yy < part.height(); ++yy) {
        QRgb* row = reinterpret_cast<QRgb*>(part.scanLine(yy));
        for (int xx = 0; xx < part.width(); ++xx)
            if ((row[xx] & 0xFFFFFF) == k) row[xx] = 0;
    }
    DcPainter p(d.get());
    if (!p.ok()) return FALSE;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(QPoint(x, y), part);
    p.touched(QRect(x, y, w, h));
    return TRUE;
}

BOOL DrawIconEx(HDC h, int x, int y, HICON ic, int cx, int cy, UINT, HBRUSH, UINT) {
    auto d = dc(h);
    auto i = icon(ic);
    if (!d || !i) return FALSE;
    QImage img = i->img;
    if (cx > 0 && cy > 0 && img.size() != QSize(cx, cy)) img = img.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    DcPainter p(d.get());
    if (!p.ok()) return FALSE;
    p->drawImage(QPoint(x, y), img);
    p.touched(QRect(QPoint(x, y), img.size()));
    return TRUE;
}
BOOL DrawIcon(HDC h, int x, int y, HICON ic) { return DrawIconEx(h, x, y, ic, 0, 0, 0, nullptr, DI_NORMAL); }

// ---- text ----
namespace uiimpl {

static QString stripPrefix(const QString& s, int* underlineAt) {
    QString out;
    out.reserve(s.size());
    if (underlineAt) *underlineAt = -1;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&')) {
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('&')) { out += QLatin1Char('&'); ++i; continue; }
            if (i + 1 < s.size() && underlineAt && *underlineAt < 0) *underlineAt = out.size();
            continue;
        }
        out += s[i];
    }
    return out;
}

static QStringList wrapLine(const QString& line, const QFontMetrics& fm, int width) {
    QStringList out;
    if (line.isEmpty()) { out << QString(); return out; }
    int start = 0;
    while (start < line.size()) {
        // Take as many words as fit; a word longer than the line is broken.
        int lastBreak = -1;
        int i = start;
        int fitEnd = start;
        while (i < line.size()) {
            int next = i + 1;
            if (fm.horizontalAdvance(line.mid(start, next - start)) > width && i > start) break;
            if (line[i].isSpace()) lastBreak = i;
            fitEnd = next;
            i = next;
        }
        if (fitEnd >= line.size()) { out << line.mid(start); break; }
        int cut = lastBreak >= start ? lastBreak : fitEnd;
        if (cut <= start) cut = start + 1;
        out << line.mid(start, cut - start).trimmed();
        start = cut;
        while (start < line.size() && line[start] == QLatin1Char(' ')) ++start;
    }
    return out;
}

int drawTextImpl(DcObj* d, const QString& textIn, RECT* r, UINT fmt) {
    QFont f = dcFont(d);
    QFontMetrics fm(f);
    int underlineAt = -1;
    QString text = (fmt & DT_NOPREFIX) ? textIn : stripPrefix(textIn, &underlineAt);
    if (fmt & DT_EXPANDTABS) text.replace(QLatin1Char('\t'), QString(8, QLatin1Char(' ')));
    QRect box = qr(*r);
    int lineH = fm.height() + ((fmt & DT_EXTERNALLEADING) ? fm.leading() : 0);
    QStringList lines;
    if (fmt & DT_SINGLELINE) {
        QString t = text;
        t.remove(QLatin1Char('\r'));
        t.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << t;
    } else {
        QString t = text;
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString& l : t.split(QLatin1Char('\n'))) {
            if (fmt & DT_WORDBREAK) lines << wrapLine(l, fm, std::max(1, box.width()));
            else lines << l;
        }
    }
    if (fmt & DT_CALCRECT) {
        int w = 0;
        for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
        int h = lineH * (int)lines.size();
        if (!(fmt & DT_WORDBREAK) || w > box.width()) r->right = r->left + w;
        else if (fmt & DT_WORDBREAK) r->right = r->left + std::max(w, 0);
        r->bottom = r->top + h;
        return h;
    }
    int total = lineH * (int)lines.size();
    int y = box.top();
    if (fmt & DT_SINGLELINE) {
        if (fmt & DT_VCENTER) y = box.top() + (box.height() - lineH) / 2;
        else if (fmt & DT_BOTTOM) y = box.bottom() + 1 - lineH;
    }
    // Lines that do not fit are cut; the last one shown gets the ellipsis.
    int maxLines = (int)lines.size();
    if (!(fmt & DT_SINGLELINE) && !(fmt & DT_NOCLIP) && (fmt & DT_END_ELLIPSIS) && box.height() > 0) {
        int fit = std::max(1, box.height() / lineH);
        if (fit < maxLines) {
            QString rest = lines.mid(fit - 1).join(QLatin1Char(' '));
            lines = lines.mid(0, fit - 1);
            lines << rest;
            maxLines = fit;
        }
    }
    DcPainter p(d);
    if (!p.ok()) return total;
    p->setFont(f);
    if (!(fmt & DT_NOCLIP)) p->setClipRect(box, Qt::IntersectClip);
    for (int i = 0; i < maxLines; ++i) {
        QString l = lines[i];
        if ((fmt & DT_END_ELLIPSIS) && fm.horizontalAdvance(l) > box.width()) l = fm.elidedText(l, Qt::ElideRight, box.width());
        int w = fm.horizontalAdvance(l);
        int x = box.left();
        if (fmt & DT_CENTER) x = box.left() + (box.width() - w) / 2;
        else if (fmt & DT_RIGHT) x = box.right() + 1 - w;
        QRect lineRect(x, y, w, lineH);
        if (d->st.bkMode == OPAQUE) p->fillRect(lineRect, qc(d->st.bk));
        p->setPen(qc(d->st.text));
        p->drawText(QPoint(x, y + fm.ascent()), l);
        if (i == 0 && underlineAt >= 0 && underlineAt < l.size()) {
            int ux = x + fm.horizontalAdvance(l.left(underlineAt));
            int uw = fm.horizontalAdvance(l.mid(underlineAt, 1));
            p->fillRect(QRect(ux, y + fm.ascent() + 1, uw, 1), qc(d->st.text));
        }
        p.touched(lineRect);
        y += lineH;
    }
    if (fmt & DT_SINGLELINE) {
        if (fmt & DT_VCENTER) return box.top() + (box.height() - lineH) / 2 + lineH - box.top();
        if (fmt & DT_BOTTOM) return box.height();
    }
    return total;
}

}  // namespace uiimpl

int DrawText(HDC h, LPCTSTR text, int n, LPRECT r, UINT fmt) {
    auto d = dc(h);
    if (!d || !r) return 0;
    return drawTextImpl(d.get(), qs(text, n), r, fmt);
}

BOOL ExtTextOut(HDC h, int x, int y, UINT opt, const RECT* r, LPCTSTR text, UINT n, const INT*) {
    auto d = dc(h);
    if (!d) return FALSE;
    QString s = qs(text, text ? (int)n : 0);
    QFont f = dcFont(d.get());
    QFontMetrics fm(f);
    DcPainter p(d.get());
    if (!p.ok()) return FALSE;
    if (r && (opt & ETO_OPAQUE)) { p->fillRect(qr(*r), qc(d->st.bk)); p.touched(qr(*r)); }
    if (r && (opt & ETO_CLIPPED)) p->setClipRect(qr(*r), Qt::IntersectClip);
    int w = fm.horizontalAdvance(s);
    int px = x, py = y;
    UINT ha = d->st.align & 6, va = d->st.align & 24;
    if (ha == TA_RIGHT) px -= w;
    else if (ha == TA_CENTER) px -= w / 2;
    int base = va == TA_BASELINE ? py : (va == TA_BOTTOM ? py - fm.descent() : py + fm.ascent());
    QRect box(px, base - fm.ascent(), w, fm.height());
    if (d->st.bkMode == OPAQUE && !(r && (opt & ETO_OPAQUE))) p->fillRect(box, qc(d->st.bk));
    p->setFont(f);
    p->setPen(qc(d->st.text));
    p->drawText(QPoint(px, base), s);
    p.touched(box);
    return TRUE;
}

BOOL TextOut(HDC h, int x, int y, LPCTSTR text, int n) { return ExtTextOut(h, x, y, 0, nullptr, text, (UINT)std::max(n, 0), nullptr); }

BOOL GetTextExtentPoint32(HDC h, LPCTSTR text, int n, LPSIZE size) {
    auto d = dc(h);
    if (!d || !size) return FALSE;
    QFontMetrics fm(dcFont(d.get()));
    size->cx = fm.horizontalAdvance(qs(text, std::max(n, 0)));
    size->cy = fm.height();
    return TRUE;
}

BOOL GetTextExtentExPoint(HDC h, LPCTSTR text, int n, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
    auto d = dc(h);
    if (!d) return FALSE;
    QFontMetrics fm(dcFont(d.get()));
    QString s = qs(text, std::max(n, 0));
    int count = 0;
    for (int i = 1; i <= s.size(); ++i) {
        int w = fm.horizontalAdvance(s.left(i));
        if (dx) dx[i - 1] = w;
        if (w <= maxExtent) count = i;
    }
    if (fit) *fit = count;
    if (size) { size->cx = fm.horizontalAdvance(s); size->cy = fm.height(); }
    return TRUE;
}

BOOL GetTextMetrics(HDC h, LPTEXTMETRIC tm) {
    auto d = dc(h);
    if (!d || !tm) return FALSE;
    QFont f = dcFont(d.get());
    QFontMetrics fm(f);
    *tm = TEXTMETRIC{};
    tm->tmHeight = fm.height();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmInternalLeading = std::max(0, fm.height() - f.pixelSize());
    tm->tmExternalLeading = std::max(0, fm.leading());
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmWeight = f.weight();
    tm->tmItalic = f.italic();
    tm->tmUnderlined = f.underline();
    tm->tmFirstChar = 32;
    tm->tmLastChar = 0xFFFF;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    return TRUE;
}

int GetTextFace(HDC h, int n, LPTSTR face) {
    auto d = dc(h);
    if (!d) return 0;
    LOGFONT lf = d->st.font ? static_cast<FontObj*>(d->st.font.get())->lf : LOGFONT{};
    int len = (int)wcsnlen(lf.lfFaceName, LF_FACESIZE);
    if (face && n > 0) {
        int c = std::min(len, n - 1);
        wmemcpy(face, lf.lfFaceName, c);
        face[c] = 0;
    }
    return len;
}

// ---- image lists ----
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
    if (cx <= 0 || cy <= 0) return nullptr;
    auto l = std::make_shared<ImageListObj>();
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    return static_cast<HIMAGELIST>(addObj(l));
}
BOOL ImageList_Destroy(HIMAGELIST h) { return imagelist(h) && removeObj(h); }

static int addStrip(ImageListObj* l, const QImage& src, const QImage* mask, std::optional<QRgb> key) {
    if (src.isNull()) return -1;
    int first = (int)l->images.size();
    int n = std::max(1, src.width() / l->cx);
    for (int i = 0; i < n; ++i) {
        QImage img = src.copy(i * l->cx, 0, l->cx, l->cy).convertToFormat(QImage::Format_ARGB32);
        if ((l->flags & ILC_MASK) || key) {
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    bool clear = false;
                    if (mask && !mask->isNull()) clear = qRed(mask->pixel(std::min(i * l->cx + x, mask->width() - 1), std::min(y, mask->height() - 1))) > 127;
                    else if (key) clear = (img.pixel(x, y) & 0xFFFFFF) == (*key & 0xFFFFFF);
                    if (clear) img.setPixel(x, y, 0);
                }
        }
        l->images.push_back(img.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return first;
}

int ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP mask) {
    auto l = imagelist(h);
    auto b = bitmap(image);
    if (!l || !b) return -1;
    auto m = bitmap(mask);
    QImage mi = m ? m->img : QImage();
    return addStrip(l.get(), b->img, m ? &mi : nullptr, std::nullopt);
}

int ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF key) {
    auto l = imagelist(h);
    auto b = bitmap(image);
    if (!l || !b) return -1;
    return addStrip(l.get(), b->img, nullptr, qRgb(GetRValue(key), GetGValue(key), GetBValue(key)));
}

int ImageList_ReplaceIcon(HIMAGELIST h, int i, HICON ic) {
    auto l = imagelist(h);
    auto o = icon(ic);
    if (!l || !o) return -1;
    QImage img = o->img.scaled(l->cx, l->cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (i < 0) { l->images.push_back(img); return (int)l->images.size() - 1; }
    if (i >= (int)l->images.size()) return -1;
    l->images[i] = img;
    return i;
}

BOOL ImageList_Remove(HIMAGELIST h, int i) {
    auto l = imagelist(h);
    if (!l) return FALSE;
    if (i < 0) { l->images.clear(); return TRUE; }
    if (i >= (int)l->images.size()) return FALSE;
    l->images.erase(l->images.begin() + i);
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST h) { auto l = imagelist(h); return l ? (int)l->images.size() : 0; }
BOOL ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
    auto l = imagelist(h);
    if (!l) return FALSE;
    if (cx) *cx = l->cx;
    if (cy) *cy = l->cy;
    return TRUE;
}
COLORREF ImageList_SetBkColor(HIMAGELIST h, COLORREF c) { auto l = imagelist(h); if (!l) return CLR_NONE; COLORREF o = l->bk; l->bk = c; return o; }
HICON ImageList_GetIcon(HIMAGELIST h, int i, UINT) {
    auto l = imagelist(h);
    if (!l || i < 0 || i >= (int)l->images.size()) return nullptr;
    return newIcon(l->images[i]);
}

BOOL ImageList_Draw(HIMAGELIST h, int i, HDC hdc, int x, int y, UINT style) {
    auto l = imagelist(h);
    auto d = dc(hdc);
    if (!l || !d || i < 0 || i >= (int)l->images.size()) return FALSE;
    DcPainter p(d.get());
    if (!p.ok()) return FALSE;
    QRect q(x, y, l->cx, l->cy);
    if (l->bk != CLR_NONE && !(style & ILD_TRANSPARENT)) p->fillRect(q, qc(l->bk));
    p->drawImage(QPoint(x, y), l->images[i]);
    if (style & (ILD_BLEND50 | ILD_BLEND25)) {
        p->setOpacity(style & ILD_BLEND50 ? 0.5 : 0.25);
        p->fillRect(q, qc(GetSysColor(COLOR_HIGHLIGHT)));
    }
    p.touched(q);
    return TRUE;
}

// ---- class-library wrappers ----
BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return ::DeleteObject(h);   // may delete this object when it is a handle's wrapper
}

namespace {
// Temporary wrappers for handles, one per handle; dropped when the handle is deleted.
std::mutex g_wrapMu;
std::unordered_map<const void*, CGdiObject*>& wrappers() {
    static auto* m = new std::unordered_map<const void*, CGdiObject*>();
    return *m;
}
template <class T> T* tempWrapper(const void* h) {
    if (!h) return nullptr;
    std::lock_guard<std::mutex> g(g_wrapMu);
    CGdiObject*& w = wrappers()[h];
    if (!w) w = new T();
    w->m_hObject = const_cast<void*>(h);
    return static_cast<T*>(w);
}
std::mutex g_dcWrapMu;
std::unordered_map<const void*, CDC*>& dcWrappers() {
    static auto* m = new std::unordered_map<const void*, CDC*>();
    return *m;
}
}  // namespace

namespace uiimpl {
void dropWrapper(const void* h) {
    CGdiObject* w = nullptr;
    {
        std::lock_guard<std::mutex> g(g_wrapMu);
        auto it = wrappers().find(h);
        if (it == wrappers().end()) return;
        w = it->second;
        wrappers().erase(it);
    }
    w->m_hObject = nullptr;   // the handle is gone already
    delete w;
}
void dropDcWrapper(const void* h) {
    CDC* w = nullptr;
    {
        std::lock_guard<std::mutex> g(g_dcWrapMu);
        auto it = dcWrappers().find(h);
        if (it == dcWrappers().end()) return;
        w = it->second;
        dcWrappers().erase(it);
    }
    w->m_hDC = w->m_hAttribDC = nullptr;
    delete w;
}
}  // namespace uiimpl

// The wrappers never delete the handle themselves.
CPen* CPen::FromHandle(HPEN h) { return tempWrapper<CPen>(h); }
CBrush* CBrush::FromHandle(HBRUSH h) { return tempWrapper<CBrush>(h); }
CFont* CFont::FromHandle(HFONT h) { return tempWrapper<CFont>(h); }
CBitmap* CBitmap::FromHandle(HBITMAP h) { return tempWrapper<CBitmap>(h); }
CRgn* CRgn::FromHandle(HRGN h) { return tempWrapper<CRgn>(h); }

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR face, CDC*) {
    LOGFONT lf{};
    lf.lfHeight = nPointSize;
    if (face) wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreatePointFontIndirect(&lf);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* plf, CDC*) {
    if (!plf) return FALSE;
    LOGFONT lf = *plf;
    // Tenths of a point at 96 pixels per inch.
    lf.lfHeight = -std::abs(MulDiv(lf.lfHeight, 96, 720));
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int cx, int cy) {
    return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, cx, cy));
}

CSize CBitmap::GetBitmapDimension() const {
    BITMAP bm{};
    if (!GetBitmap(&bm)) return CSize();
    return CSize(bm.bmWidth, bm.bmHeight);
}

CDC::~CDC() {
    // A CDC made by CreateCompatibleDC owns its handle; the window DCs release theirs.
}

BOOL CDC::DeleteDC() {
    if (!m_hDC) return FALSE;
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    return ::DeleteDC(h);
}

CDC* CDC::FromHandle(HDC h) {
    if (!h) return nullptr;
    std::lock_guard<std::mutex> g(g_dcWrapMu);
    CDC*& w = dcWrappers()[h];
    if (!w) w = new CDC();
    w->m_hDC = w->m_hAttribDC = h;
    return w;
}

CPen* CDC::SelectObject(CPen* p) {
    if (!p) return nullptr;
    HGDIOBJ old = ::SelectObject(m_hDC, p->m_hObject);
    return old ? CPen::FromHandle(static_cast<HPEN>(old)) : nullptr;
}
CBrush* CDC::SelectObject(CBrush* p) {
    if (!p) return nullptr;
    HGDIOBJ old = ::SelectObject(m_hDC, p->m_hObject);
    return old ? CBrush::FromHandle(static_cast<HBRUSH>(old)) : nullptr;
}
CFont* CDC::SelectObject(CFont* p) {
    if (!p) return nullptr;
    HGDIOBJ old = ::SelectObject(m_hDC, p->m_hObject);
    return old ? CFont::FromHandle(static_cast<HFONT>(old)) : nullptr;
}
CBitmap* CDC::SelectObject(CBitmap* p) {
    if (!p) return nullptr;
    HGDIOBJ old = ::SelectObject(m_hDC, p->m_hObject);
    return old ? CBitmap::FromHandle(static_cast<HBITMAP>(old)) : nullptr;
}
CGdiObject* CDC::SelectStockObject(int i) {
    HGDIOBJ h = ::GetStockObject(i);
    HGDIOBJ old = ::SelectObject(m_hDC, h);
    if (!old) return nullptr;
    auto o = getObj(old);
    if (!o) return nullptr;
    switch (o->kind) {
    case Kind::Pen: return CPen::FromHandle(static_cast<HPEN>(old));
    case Kind::Brush: return CBrush::FromHandle(static_cast<HBRUSH>(old));
    case Kind::Font: return CFont::FromHandle(static_cast<HFONT>(old));
    default: return nullptr;
    }
}
CFont* CDC::GetCurrentFont() const { return CFont::FromHandle(static_cast<HFONT>(GetCurrentObject(m_hDC, OBJ_FONT))); }
CBitmap* CDC::GetCurrentBitmap() const { return CBitmap::FromHandle(static_cast<HBITMAP>(GetCurrentObject(m_hDC, OBJ_BITMAP))); }
CPen* CDC::GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(GetCurrentObject(m_hDC, OBJ_PEN))); }
CBrush* CDC::GetCurrentBrush() const { return CBrush::FromHandle(static_cast<HBRUSH>(GetCurrentObject(m_hDC, OBJ_BRUSH))); }

void CDC::FillSolidRect(LPCRECT r, COLORREF c) {
    auto d = dc(m_hDC);
    if (!d || !r) return;
    DcPainter p(d.get());
    if (!p.ok()) return;
    p->fillRect(qr(*r), qc(c));
    p.touched(qr(*r));
    d->st.bk = c;   // the original sets the background colour on the way
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) { RECT r{x, y, x + cx, y + cy}; FillSolidRect(&r, c); }
void CDC::Draw3dRect(LPCRECT r, COLORREF tl, COLORREF br) { Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, tl, br); }
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF tl, COLORREF br) {
    FillSolidRect(x, y, cx - 1, 1, tl);
    FillSolidRect(x, y, 1, cy - 1, tl);
    FillSolidRect(x + cx - 1, y, 1, cy, br);
    FillSolidRect(x, y + cy - 1, cx, 1, br);
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
    return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}
BOOL CImageList::DeleteImageList() {
    if (!m_hImageList) return FALSE;
    BOOL ok = ImageList_Destroy(m_hImageList);
    m_hImageList = nullptr;
    return ok;
}
CImageList* CImageList::FromHandle(HIMAGELIST h) {
    if (!h) return nullptr;
    static std::mutex mu;
    static std::unordered_map<const void*, CImageList*> map;
    std::lock_guard<std::mutex> g(mu);
    CImageList*& w = map[h];
    if (!w) w = new CImageList();
    w->m_hImageList = h;
    return w;
}
