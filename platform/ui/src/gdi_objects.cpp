// GDI objects: creating and reading pens, brushes, fonts, bitmaps and icons.
#include "gdi_impl.h"

#include <QImageReader>

#include <algorithm>
#include <cstring>

using namespace uiimpl;

// Creates, reads and deletes the objects behind GDI handles. The creating calls fill a shared
// object and register it for a handle, and the reading calls look that handle up again and check
// its kind before touching any field. Pixels pass between caller buffers and a bitmap's QImage,
// with row order and padding worked out for each layout. Icons are built from, and split back
// into, a colour bitmap and a mask in which white means transparent. Objects marked as stock are
// shared, so the deleting calls leave them alone.
HGDIOBJ GetStockObject(int i) { auto o = stockObj(i); return o ? o.get() : nullptr; }

BOOL DeleteObject(HGDIOBJ h) {
    auto o = getObj(h);
    // DCs and image lists are refused here; an image list goes through ImageList_Destroy instead.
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
    // Window and screen DCs both report OBJ_DC. Icons and image lists have no type of their own
    // here and fall to 0.
    case Kind::Dc: return static_cast<DcObj*>(o.get())->type == DcObj::Memory ? OBJ_MEMDC : OBJ_DC;
    default: return 0;
    }
}

// A null buffer asks for the size needed. A buffer that is too small returns 0 and is left
// unwritten, so callers can rely on getting a whole structure or nothing.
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
        // Rows are rounded up to 16 bits, using the reported depth and not the QImage's own
        // storage: 17 pixels at 1 bit give (17 + 15) / 16 = 2 words, so 4 bytes.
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
        // LOGPEN carries the width in the x of a POINT; y is unused and set to 0.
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
    // An unknown index gets the same grey as COLOR_BTNFACE, so callers get a usable colour for any
    // index.
    default: return RGB(240, 240, 240);
    }
}

// Makes one brush per index and returns the same handle on later calls. The mutex covers both
// lookup and insertion, so two threads asking at once cannot create two brushes for one index.
HBRUSH GetSysColorBrush(int i) {
    static std::mutex mu;
    static std::unordered_map<int, HBRUSH> cache;
    std::lock_guard<std::mutex> g(mu);
    auto it = cache.find(i);
    if (it != cache.end()) return it->second;
    auto b = std::make_shared<BrushObj>();
    b->color = GetSysColor(i);
    // Callers share the cached handle. The stock mark makes DeleteObject fail on it, which keeps
    // the cache from holding a dead handle.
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
    // Only the low four bits, which hold the line style, are kept; cap, join and pen type bits are
    // dropped.
    p->style = style & 0xF;
    p->width = width;
    p->color = c & 0xFFFFFF;
    return static_cast<HPEN>(addObj(p));
}
HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return nullptr;
    auto f = std::make_shared<FontObj>();
    f->lf = *lf;
    // The caller's name may fill the whole array, so the last character is forced to zero before
    // fontFromLogFont reads it. The LOGFONT is kept beside the QFont because GetObject and
    // GetTextFace answer from it.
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
    // The structure was zeroed and one character is held back, so the name stays terminated even
    // when it is cut. A null face leaves it empty.
    if (face) wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

HBITMAP CreateCompatibleBitmap(HDC, int cx, int cy) {
    if (cx <= 0 || cy <= 0 || cx > 16384 || cy > 16384) return nullptr;
    QImage img(cx, cy, QImage::Format_RGB32);
    // A new QImage has undefined contents, so it is filled before anyone can read it.
    img.fill(Qt::black);
    return newBitmap(img);
}

HBITMAP CreateBitmap(int cx, int cy, UINT, UINT bpp, const void* bits) {
    if (cx <= 0 || cy <= 0 || cx > 16384 || cy > 16384) return nullptr;
    QImage img(cx, cy, QImage::Format_RGB32);
    img.fill(Qt::black);
    if (bits && bpp == 32) {
        // The source rows are packed at cx * 4 bytes. Copying row by row leaves the QImage's own
        // row addresses to scanLine.
        for (int y = 0; y < cy; ++y) std::memcpy(img.scanLine(y), (const char*)bits + (size_t)y * cx * 4, (size_t)cx * 4);
    } else if (bits && bpp == 1) {
        // Rows here are padded to 16 bits, unlike the 32 bits of dibStride: 10 pixels take 2
        // bytes, 17 take 4.
        int stride = ((cx + 15) / 16) * 2;
        for (int y = 0; y < cy; ++y) {
            const BYTE* row = (const BYTE*)bits + (size_t)y * stride;
            QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(y));
            // The leftmost pixel is the highest bit, and a set bit is white. Pixel 10 is tested in
            // byte 1 with 0x80 >> 2 = 0x20.
            for (int x = 0; x < cx; ++x) out[x] = (row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFF : 0xFF000000;
        }
    }
    return newBitmap(img, bpp == 1 ? 1 : 32);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* bmi, UINT, void** bits, HANDLE, DWORD) {
    // The pixels live in the layer; callers write through SetDIBits.
    if (bits) *bits = nullptr;
    if (!bmi) return nullptr;
    // The sign of biHeight only tells the row order, so -20 still makes a bitmap 20 rows high.
    int h = std::abs(bmi->bmiHeader.biHeight);
    return CreateCompatibleBitmap(nullptr, bmi->bmiHeader.biWidth, h);
}

// Bytes per DIB row, rounded up to 32 bits. Five pixels at 24 bits are 120 bits, and (120 + 31) /
// 32 * 4 gives 16 bytes: 15 of colour and 1 of padding.
static int dibStride(int w, int bpp) { return ((w * bpp + 31) / 32) * 4; }

int GetDIBits(HDC, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT) {
    auto b = bitmap(hbm);
    if (!b || !bmi) return 0;
    BITMAPINFOHEADER& hd = bmi->bmiHeader;
    int w = b->img.width(), h = b->img.height();
    // Without a buffer this is a query. The header is filled only if biBitCount is 0, and the
    // bitmap's height is returned either way.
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
    // A negative height asks for rows from the top down; a positive one means the DIB's row 0 is
    // the bottom of the picture.
    bool topDown = hd.biHeight < 0;
    int stride = dibStride(w, bpp);
    // Works on a converted copy, so each pixel can be read as a QRgb and the bitmap keeps its own
    // format.
    QImage src = b->img.convertToFormat(QImage::Format_RGB32);
    int done = 0;
    for (UINT i = 0; i < lines; ++i) {
        int dibRow = (int)(start + i);   // row index in the DIB's own order
        if (dibRow >= h) break;
        // For a bitmap 10 rows high, bottom-up row 0 is image row 9 and row 9 is image row 0.
        int imgRow = topDown ? dibRow : h - 1 - dibRow;
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(imgRow));
        // Indexed by i and not by dibRow: the buffer holds just the requested lines, starting with
        // the line at start.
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
        // Clears the padding so no stale caller bytes remain at the row's end. At 32 bits a row
        // has no padding.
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
    // The stride follows the header's width, because the caller's buffer is laid out by it, even
    // when the bitmap is narrower and fewer pixels are taken from each row.
    int stride = dibStride(hd.biWidth, bpp);
    // The loop writes scan lines as opaque QRgb values, so a bitmap in another format, such as one
    // that came from an icon, must be converted first.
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
            // DIB pixels are stored blue, green, red. The fourth byte of a 32-bit pixel is ignored
            // and qRgb sets full alpha.
            out[x] = qRgb(in[o + 2], in[o + 1], in[o]);
        }
        ++done;
    }
    return done;
}

// Copies rows from the top at 4 bytes per pixel and may stop inside a row. A 10 by 4 bitmap needs
// 160 bytes; with cb 100 it copies 40, 40 and 20, and returns 100.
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
    // The file's content decides the format, so a wrong or missing extension does not matter.
    rd.setDecideFormatFromContent(true);
    if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
        // Pick the entry nearest the size asked for (or the largest).
        QImage best;
        // With no width given, the target is 32. Among entries 16, 24 and 48 wide the distances
        // are 16, 8 and 16, so 24 is taken; on a tie the earlier entry stays.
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
    // The depth must be read before the conversion, after which it would be 32 for every file.
    // 32-bit files report 24, and depths below 8 are raised to 8 when the bitmap is made.
    int depth = im.depth() >= 24 ? 24 : im.depth();
    im = im.convertToFormat(QImage::Format_RGB32);
    if (cx > 0 && cy > 0 && (im.width() != cx || im.height() != cy)) im = im.scaled(cx, cy);
    return newBitmap(im, depth < 8 ? 8 : depth);
}

HICON CopyIcon(HICON h) {
    auto i = icon(h);
    if (!i) return nullptr;
    auto n = std::make_shared<IconObj>(*i);
    // The copy takes over hotspot, cursor flag and shape, but must not inherit the stock mark, or
    // DestroyIcon would refuse it.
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
    // Any alpha above 0 counts as opaque, so soft edges become black in the mask; only fully
    // transparent pixels turn white.
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            mask.setPixel(x, y, qAlpha(i->img.pixel(x, y)) ? 0xFF000000 : 0xFFFFFFFF);
    // Both bitmaps are newly made on each call and belong to the caller, who has to delete them.
    info->hbmMask = newBitmap(mask, 1);
    QImage col(i->img.size(), QImage::Format_RGB32);
    col.fill(Qt::black);
    {
        // The inner block ends the painter before col is passed on, since a QImage should not be
        // shared while it is being painted. Painting over black turns partial alpha into darker
        // colours.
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
    // RGB32 pixels become fully opaque here, so transparency then comes from the mask. The format
    // is not premultiplied, so clearing a pixel is a plain write of 0.
    QImage img = c->img.convertToFormat(QImage::Format_ARGB32);
    if (m) {
        // The loops stop at the smaller of the two sizes; pixels the mask does not reach keep
        // their alpha. White clears, matching the masks GetIconInfo makes.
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
