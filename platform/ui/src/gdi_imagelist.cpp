// Image lists.
#include "gdi_impl.h"

using namespace uiimpl;

// Keeps image lists as vectors of equal-sized premultiplied pictures and paints single entries
// onto DCs. Bitmaps are cut into cells by addStrip and icons are scaled to the cell size; either
// way callers get back an index into the vector. Each call that takes a list handle resolves it
// through imagelist() first, so a handle of another kind ends in a failure value. The cell size is
// fixed at creation, and everything stored or drawn later relies on it being positive.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
    if (cx <= 0 || cy <= 0) return nullptr;
    auto l = std::make_shared<ImageListObj>();
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    return static_cast<HIMAGELIST>(addObj(l));
}
// The kind check comes first so that a bitmap or font handle passed here is not removed by
// mistake. DeleteObject refuses image lists, so they are freed here.
BOOL ImageList_Destroy(HIMAGELIST h) { return imagelist(h) && removeObj(h); }

static int addStrip(ImageListObj* l, const QImage& src, const QImage* mask, std::optional<QRgb> key) {
    if (src.isNull()) return -1;
    int first = (int)l->images.size();
    // Partial cells at the right are dropped: 70 pixels at cx 16 give 4 cells. A strip narrower
    // than one cell still gives one, which QImage::copy pads with zero pixels.
    int n = std::max(1, src.width() / l->cx);
    for (int i = 0; i < n; ++i) {
        QImage img = src.copy(i * l->cx, 0, l->cx, l->cy).convertToFormat(QImage::Format_ARGB32);
        // A mask from ImageList_Add comes without a key, so it takes effect only on lists created
        // with ILC_MASK.
        if ((l->flags & ILC_MASK) || key) {
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    bool clear = false;
                    // White in the mask means transparent. The mask is addressed in strip
                    // coordinates (cell 2, x 3 at cx 16 reads column 35) and clamped, so a smaller
                    // mask repeats its last column and row.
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
    // COLORREF and QRgb store red and blue in opposite order, so the key is rebuilt channel by
    // channel.
    return addStrip(l.get(), b->img, nullptr, qRgb(GetRValue(key), GetGValue(key), GetBValue(key)));
}

int ImageList_ReplaceIcon(HIMAGELIST h, int i, HICON ic) {
    auto l = imagelist(h);
    auto o = icon(ic);
    if (!l || !o) return -1;
    QImage img = o->img.scaled(l->cx, l->cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A negative index appends. An index equal to the count is refused, not treated as an append.
    if (i < 0) { l->images.push_back(img); return (int)l->images.size() - 1; }
    if (i >= (int)l->images.size()) return -1;
    l->images[i] = img;
    return i;
}

BOOL ImageList_Remove(HIMAGELIST h, int i) {
    auto l = imagelist(h);
    if (!l) return FALSE;
    // A negative index empties the list. Removing one entry shifts the later ones down, so indexes
    // held above i change.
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
    // The selected look is a highlight wash over the whole cell, painted after the image.
    // ILD_BLEND50 wins if both flags are set.
    if (style & (ILD_BLEND50 | ILD_BLEND25)) {
        p->setOpacity(style & ILD_BLEND50 ? 0.5 : 0.25);
        p->fillRect(q, qc(GetSysColor(COLOR_HIGHLIGHT)));
    }
    p.touched(q);
    return TRUE;
}
