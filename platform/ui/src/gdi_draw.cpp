// Drawing on DCs: filling, lines, shapes, pixels, blits and icons.
#include "gdi_impl.h"

#include <algorithm>

namespace uiimpl {

static QPen qpen(DcObj* d) {
    auto* p = static_cast<PenObj*>(d->st.pen.get());
    // Callers test for Qt::NoPen to take their own path, so a missing pen and a null pen must both
    // end up here.
    if (!p || p->style == PS_NULL) return QPen(Qt::NoPen);
    QPen pen(qc(p->dcPen ? d->st.dcPen : p->color));
    // Qt treats width 0 as a cosmetic pen that ignores scaling; raising it to 1 makes thin pens
    // follow the DC's mapping like wider ones.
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
        // The clamp keeps an out-of-range hatch inside the six-entry table: 9 uses the last
        // pattern.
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

int FillRect(HDC h, const RECT* r, HBRUSH br) {
    auto d = dc(h);
    if (!d || !r) return 0;
    // A brush may be given as a system colour index + 1, as window classes do.
    std::shared_ptr<BrushObj> b;
    // Values this small cannot be object addresses, so they are taken as indices: 6 selects the
    // brush for system colour 5.
    if ((uintptr_t)br > 0 && (uintptr_t)br <= 32) b = brush(GetSysColorBrush((int)(uintptr_t)br - 1));
    else b = brush(br);
    if (!b) return 0;
    // A null brush counts as success without opening a painter, so no lock is taken and no change
    // is reported.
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
    // The frame is four fills one pixel thick, all inside the rectangle. QRect's bottom() and
    // right() name the last pixel covered, so for 0..10 the far edges lie at 9.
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
    // XOR with white flips every colour bit, so inverting the same area twice restores it.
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
    // Sets every second pixel with XOR, so drawing the same focus rectangle again erases it.
    for (int x = q.left(); x <= q.right(); x += 2) { p->fillRect(x, q.top(), 1, 1, Qt::white); p->fillRect(x, q.bottom(), 1, 1, Qt::white); }
    // Starts two below the top and stops before the bottom, because a corner pixel already flipped
    // by the horizontal loop would be flipped back.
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
    // The outer ring is drawn first and rc shrinks by one pixel, so the inner ring lands just
    // inside it. Raised edges put the lighter colour on the top and left, sunken ones on the
    // bottom and right. rc is a copy, so the caller's rectangle stays as it was.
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
        // With no outline to fill the last row and column, a 10 x 10 rectangle paints only 9 x 9
        // pixels.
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

// A polygon is filled with the brush and framed with the pen; a polyline only drawn with the pen.
static BOOL polyShape(HDC h, const POINT* pts, int n, bool filled) {
    auto d = dc(h);
    if (!d || !pts || n < 2) return FALSE;
    QPolygon poly;
    for (int i = 0; i < n; ++i) poly << QPoint(pts[i].x, pts[i].y);
    DcPainter p(d.get());
    if (!p.ok()) return FALSE;
    p->setPen(qpen(d.get()));
    if (filled) {
        p->setBrush(curBrush(d.get()));
        // drawPolygon joins the last point to the first by itself, so callers need not repeat it;
        // drawPolyline leaves the line open.
        p->drawPolygon(poly);
    } else {
        p->drawPolyline(poly);
    }
    p.touched(poly.boundingRect());
    return TRUE;
}
BOOL Polygon(HDC h, const POINT* pts, int n) { return polyShape(h, pts, n, true); }
BOOL Polyline(HDC h, const POINT* pts, int n) { return polyShape(h, pts, n, false); }

BOOL MoveToEx(HDC h, int x, int y, LPPOINT old) {
    auto d = dc(h);
    if (!d) return FALSE;
    if (old) *old = POINT{d->st.pos.x(), d->st.pos.y()};
    // Stored in logical units in the DC state, so SaveDC and RestoreDC cover it. Nothing is drawn
    // until LineTo starts from it.
    d->st.pos = QPoint(x, y);
    return TRUE;
}

BOOL LineTo(HDC h, int x, int y) {
    auto d = dc(h);
    if (!d) return FALSE;
    QPoint a = d->st.pos, b(x, y);
    // The position moves before anything can return early, so a chain of LineTo calls stays
    // connected even with a null pen.
    d->st.pos = b;
    QPen pen = qpen(d.get());
    if (pen.style() == Qt::NoPen) return TRUE;
    DcPainter p(d.get());
    if (!p.ok()) return FALSE;
    applyRop2(d.get(), *p);
    // Thin straight lines are filled as a one-pixel strip to control which end is left out. From x
    // = 2 to 6 it covers 2 to 5; from 6 back to 2 the start shifts by one and it covers 3 to 6.
    // Equal points cover nothing.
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
        // Sloped and wide lines spill past their end points, so the reported area grows by the pen
        // width on every side. normalized() is needed because b may lie left of or above a.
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
    // No DcPainter is opened for a read, so the surface lock is taken by hand and released when lk
    // goes out of scope.
    if (d->type == DcObj::Window && d->surface) lk = std::unique_lock<std::mutex>(d->surface->mu);
    QImage* t = d->target();
    if (!t) return CLR_INVALID;
    // The point is mapped to device pixels and checked against the image bounds only; the clip
    // plays no part in reading.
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
    // The region's rectangles are used as logical coordinates here, so the painter's transform
    // applies to them, unlike a clip region.
    for (const QRect& q : r->rgn) p->fillRect(q, qbrush(d.get(), b.get()));
    p.touched(r->rgn.boundingRect());
    return TRUE;
}

BOOL FrameRgn(HDC h, HRGN rgn, HBRUSH br, int w, int hh) {
    auto r = region(rgn);
    if (!r) return FALSE;
    // A pixel is inner only if the pixels w to its left and right and hh above and below are also
    // in the region. For 0..10 with w = 2 the inner part is 2..8, which leaves strips 0..2 and
    // 8..10 as the frame.
    QRegion inner = r->rgn.translated(w, 0) & r->rgn.translated(-w, 0) & r->rgn.translated(0, hh) & r->rgn.translated(0, -hh);
    HRGN frame = newRegion(r->rgn - inner);
    BOOL ok = FillRgn(h, frame, br);
    // The temporary region sits in the handle table and would stay there without this.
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
    // A negative size extends left or up from the start: x = 10 with w = -4 covers pixels 6 to 9.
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
    // The lock lasts only while the pixels are copied. The caller gets an independent image and
    // holds no source lock when it opens the destination painter.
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
    // These operations read no source, so they are handled before src is looked up and src may be
    // null.
    if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY || rop == DSTINVERT) return PatBlt(dst, x, y, w, h, rop);
    auto s = dc(src);
    if (!s) return FALSE;
    if (w == 0 || h == 0) return TRUE;
    // Must come before the DcPainter below: source and destination may share a surface whose mutex
    // is not recursive. Copying first also lets overlapping areas scroll correctly, since no pixel
    // is read after being overwritten.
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
    // Source mode would also write the source's alpha into the destination; converting to RGB32
    // makes the copy opaque.
    if (part.hasAlphaChannel() && rop == SRCCOPY) part = part.convertToFormat(QImage::Format_RGB32);
    // Only StretchBlt scales. BitBlt places the pixels one to one at the top left corner of the
    // target.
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
    // A format with alpha is needed because key pixels are about to be made transparent.
    QImage part = grabSource(s.get(), QRect(sx, sy, sw, sh)).convertToFormat(QImage::Format_ARGB32);
    if (part.isNull()) return FALSE;
    // Fast scaling only repeats or drops pixels. Smooth scaling would blend the key colour into
    // its neighbours, and those mixed pixels would no longer match the key and would show as a
    // fringe.
    if (part.size() != QSize(w, h)) part = part.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QRgb k = qRgb(GetRValue(key), GetGValue(key), GetBValue(key)) & 0xFFFFFF;
    for (int yy = 0; yy < part.height(); ++yy) {
        QRgb* row = reinterpret_cast<QRgb*>(part.scanLine(yy));
        // Pixels whose colour equals the key become 0, fully transparent, so the SourceOver draw
        // below leaves the destination visible there.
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
    // A zero width or height keeps the icon's natural size, which is what DrawIcon passes. Smooth
    // scaling suits icons because transparency comes from alpha, not from an exact key colour.
    if (cx > 0 && cy > 0 && img.size() != QSize(cx, cy)) img = img.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    DcPainter p(d.get());
    if (!p.ok()) return FALSE;
    p->drawImage(QPoint(x, y), img);
    p.touched(QRect(QPoint(x, y), img.size()));
    return TRUE;
}
BOOL DrawIcon(HDC h, int x, int y, HICON ic) { return DrawIconEx(h, x, y, ic, 0, 0, 0, nullptr, DI_NORMAL); }
