// Text on DCs: DrawText, text output, extents and metrics.
#include "gdi_impl.h"

#include <QFontMetrics>

#include <algorithm>

using namespace uiimpl;

namespace uiimpl {

// Lays out, measures and draws text with the DC's current font. DrawText runs through
// drawTextImpl, which strips the & prefixes, splits or wraps the text into lines, and then either
// reports the size or paints line by line. ExtTextOut instead places one run by the DC's text
// alignment, and TextOut forwards to it. Measuring and painting both take their font from dcFont,
// so reported extents match what is drawn. Painting needs a DcPainter that reports ok, and changed
// areas are passed to touched().
static QString stripPrefix(const QString& s, int* underlineAt) {
    QString out;
    out.reserve(s.size());
    if (underlineAt) *underlineAt = -1;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&')) {
            // A doubled & stands for one literal character and marks nothing: "A&&B" becomes
            // "A&B".
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('&')) { out += QLatin1Char('&'); ++i; continue; }
            // The position is counted in the stripped text, since that is what gets measured:
            // "Save &As" gives 5. Only the first mark counts, and an & at the very end is dropped.
            if (i + 1 < s.size() && underlineAt && *underlineAt < 0) *underlineAt = out.size();
            continue;
        }
        out += s[i];
    }
    return out;
}

static QStringList wrapLine(const QString& line, const QFontMetrics& fm, int width) {
    QStringList out;
    // An empty line still yields one entry, so blank lines keep their height.
    if (line.isEmpty()) { out << QString(); return out; }
    int start = 0;
    while (start < line.size()) {
        // Take as many words as fit; a word longer than the line is broken.
        int lastBreak = -1;
        int i = start;
        int fitEnd = start;
        while (i < line.size()) {
            int next = i + 1;
            // The whole piece from start is measured each time, so kerning is included. The first
            // character is accepted whatever its width, or a very narrow box would never advance.
            if (fm.horizontalAdvance(line.mid(start, next - start)) > width && i > start) break;
            if (line[i].isSpace()) lastBreak = i;
            fitEnd = next;
            i = next;
        }
        if (fitEnd >= line.size()) { out << line.mid(start); break; }
        // Cuts at the last space that fit, or inside the word if there was none. If "hello big w"
        // is all that fits of "hello big world", the cut is at 9 and the next line starts at 10,
        // after the space.
        int cut = lastBreak >= start ? lastBreak : fitEnd;
        // A space right at start would give an empty piece and loop forever, so at least one
        // character is consumed.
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
        // Pairs are replaced first; otherwise each "\r\n" would count as two line breaks.
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString& l : t.split(QLatin1Char('\n'))) {
            if (fmt & DT_WORDBREAK) lines << wrapLine(l, fm, std::max(1, box.width()));
            else lines << l;
        }
    }
    // Measuring returns before a DcPainter is made, so nothing is drawn and no surface is locked.
    // Only this branch changes the caller's rectangle: left and top stay, right and bottom are
    // moved to fit the text.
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
        // A 16-pixel line in a box at top 10 and 30 high starts at 10 + (30 - 16) / 2 = 17.
        if (fmt & DT_VCENTER) y = box.top() + (box.height() - lineH) / 2;
        else if (fmt & DT_BOTTOM) y = box.bottom() + 1 - lineH;
    }
    // Lines that do not fit are cut; the last one shown gets the ellipsis.
    int maxLines = (int)lines.size();
    if (!(fmt & DT_SINGLELINE) && !(fmt & DT_NOCLIP) && (fmt & DT_END_ELLIPSIS) && box.height() > 0) {
        // With a height of 50 and lines of 16, three fit. Of five lines the first two stay and the
        // other three are joined into one, which the drawing loop elides if it is too wide. At
        // least one line is always kept.
        int fit = std::max(1, box.height() / lineH);
        if (fit < maxLines) {
            QString rest = lines.mid(fit - 1).join(QLatin1Char(' '));
            lines = lines.mid(0, fit - 1);
            lines << rest;
            maxLines = fit;
        }
    }
    DcPainter p(d);
    // The laid-out height is returned even if painting is impossible.
    if (!p.ok()) return total;
    p->setFont(f);
    // Intersecting keeps the clip the painter already has; replacing it would allow drawing
    // outside it.
    if (!(fmt & DT_NOCLIP)) p->setClipRect(box, Qt::IntersectClip);
    for (int i = 0; i < maxLines; ++i) {
        QString l = lines[i];
        if ((fmt & DT_END_ELLIPSIS) && fm.horizontalAdvance(l) > box.width()) l = fm.elidedText(l, Qt::ElideRight, box.width());
        int w = fm.horizontalAdvance(l);
        int x = box.left();
        if (fmt & DT_CENTER) x = box.left() + (box.width() - w) / 2;
        else if (fmt & DT_RIGHT) x = box.right() + 1 - w;
        QRect lineRect(x, y, w, lineH);
        // Opaque mode fills only behind the text of each line, not the whole box.
        if (d->st.bkMode == OPAQUE) p->fillRect(lineRect, qc(d->st.bk));
        p->setPen(qc(d->st.text));
        // Qt places text by its baseline, so the ascent is added to the line's top.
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
        // The result is the distance from the box's top to the text's bottom: with a height of 30
        // and a line of 16, 7 + 16 = 23.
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
    // Null text is given length 0, since a call may only want the rectangle filled.
    QString s = qs(text, text ? (int)n : 0);
    QFont f = dcFont(d.get());
    QFontMetrics fm(f);
    DcPainter p(d.get());
    if (!p.ok()) return FALSE;
    if (r && (opt & ETO_OPAQUE)) { p->fillRect(qr(*r), qc(d->st.bk)); p.touched(qr(*r)); }
    if (r && (opt & ETO_CLIPPED)) p->setClipRect(qr(*r), Qt::IntersectClip);
    int w = fm.horizontalAdvance(s);
    int px = x, py = y;
    // Each alignment is compared as a whole field, because TA_CENTER also contains the TA_RIGHT
    // bit and TA_BASELINE the TA_BOTTOM bit.
    UINT ha = d->st.align & 6, va = d->st.align & 24;
    if (ha == TA_RIGHT) px -= w;
    else if (ha == TA_CENTER) px -= w / 2;
    // For y 100, ascent 12 and descent 4, the baseline lands at 100 for TA_BASELINE, 96 for
    // TA_BOTTOM and 112 for top alignment.
    int base = va == TA_BASELINE ? py : (va == TA_BOTTOM ? py - fm.descent() : py + fm.ascent());
    QRect box(px, base - fm.ascent(), w, fm.height());
    // Skipped when the caller's rectangle was already filled with the same colour.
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
        // Each prefix is measured from the beginning, so dx holds running widths and must have
        // room for every character, even those past maxExtent. Widths 7, 15 and 22 with a limit of
        // 20 give a fit of 2.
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
    // The part of the line height beyond the font's pixel size: height 16 with size 13 gives 3.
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
    // Reports the name stored in the selected font's LOGFONT, or an empty one if no font is
    // selected.
    LOGFONT lf = d->st.font ? static_cast<FontObj*>(d->st.font.get())->lf : LOGFONT{};
    int len = (int)wcsnlen(lf.lfFaceName, LF_FACESIZE);
    if (face && n > 0) {
        // n includes the terminator. For "Arial" and n 5, "Aria" is written, yet the full length 5
        // is returned.
        int c = std::min(len, n - 1);
        wmemcpy(face, lf.lfFaceName, c);
        face[c] = 0;
    }
    return len;
}
