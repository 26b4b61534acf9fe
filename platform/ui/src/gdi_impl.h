// Drawing objects behind the GDI handles. Private to the layer.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <ui/gdi.h>

namespace uiimpl {

inline QColor qc(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF cr(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }
inline QRect qr(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }
inline RECT wr(const QRect& r) { return RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
QString qs(LPCTSTR s, int n = -1);
CString ws(const QString& s);

enum class Kind { Bitmap, Font, Pen, Brush, Region, Icon, ImageList, Dc };

struct Obj {
    explicit Obj(Kind k) : kind(k) {}
    virtual ~Obj() = default;
    Kind kind;
    bool stock = false;
};

struct BitmapObj : Obj {
    BitmapObj() : Obj(Kind::Bitmap) {}
    QImage img;          // RGB32 (colour) or ARGB32_Premultiplied (from icons)
    int bitsPixel = 32;  // what GetObject reports
};

struct FontObj : Obj {
    FontObj() : Obj(Kind::Font) {}
    LOGFONTW lf{};
    QFont font;
};

struct PenObj : Obj {
    PenObj() : Obj(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool dcPen = false;
};

struct BrushObj : Obj {
    BrushObj() : Obj(Kind::Brush) {}
    int style = BS_SOLID;
    int hatch = 0;
    COLORREF color = 0;
    bool dcBrush = false;
};

struct RegionObj : Obj {
    RegionObj() : Obj(Kind::Region) {}
    QRegion rgn;
};

struct IconObj : Obj {
    IconObj() : Obj(Kind::Icon) {}
    QImage img;   // ARGB32_Premultiplied
    int hotX = 0, hotY = 0;
    bool cursor = false;
    int shape = -1;   // a standard cursor's Qt shape, -1 for a picture
};

struct ImageListObj : Obj {
    ImageListObj() : Obj(Kind::ImageList) {}
    int cx = 16, cy = 16;
    UINT flags = 0;
    COLORREF bk = CLR_NONE;
    std::vector<QImage> images;   // ARGB32_Premultiplied, cx by cy
};

// The pixels of a window's client area. Drawing goes here from any thread;
// the widget copies it to the screen.
struct Surface {
    std::mutex mu;
    QImage img;
    HWND hwnd = nullptr;
};

struct DcState {
    std::shared_ptr<Obj> pen, brush, font, bitmap;
    COLORREF text = 0, bk = RGB(255, 255, 255);
    COLORREF dcBrush = RGB(255, 255, 255), dcPen = 0;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT align = 0;
    int mapMode = MM_TEXT;
    QPoint winOrg, vpOrg;
    QSize winExt{1, 1}, vpExt{1, 1};
    std::optional<QRegion> clip;   // device coordinates
    QPoint pos;
};

struct DcObj : Obj {
    DcObj() : Obj(Kind::Dc) {}
    enum Type { Memory, Window, Screen } type = Memory;
    std::shared_ptr<Surface> surface;   // window DCs
    QRegion paintRgn;                   // window DCs: where drawing may go (device)
    bool inPaint = false;
    DcState st;
    std::vector<DcState> saved;
    QImage screenImg;                   // the screen DC's pixels (never shown)

    QImage* target();
    QTransform xform() const;
    QRegion effectiveClip() const;
};

// ---- handles ----
HGDIOBJ addObj(std::shared_ptr<Obj> o);
std::shared_ptr<Obj> getObj(const void* h);
template <class T> std::shared_ptr<T> get(const void* h, Kind k) {
    auto o = getObj(h);
    if (!o || o->kind != k) return nullptr;
    return std::static_pointer_cast<T>(o);
}
inline std::shared_ptr<DcObj> dc(HDC h) { return get<DcObj>(h, Kind::Dc); }
inline std::shared_ptr<BitmapObj> bitmap(HGDIOBJ h) { return get<BitmapObj>(h, Kind::Bitmap); }
inline std::shared_ptr<RegionObj> region(HGDIOBJ h) { return get<RegionObj>(h, Kind::Region); }
inline std::shared_ptr<IconObj> icon(const void* h) { return get<IconObj>(h, Kind::Icon); }
inline std::shared_ptr<BrushObj> brush(HGDIOBJ h) { return get<BrushObj>(h, Kind::Brush); }
inline std::shared_ptr<FontObj> font(HGDIOBJ h) { return get<FontObj>(h, Kind::Font); }
inline std::shared_ptr<ImageListObj> imagelist(const void* h) { return get<ImageListObj>(h, Kind::ImageList); }

// Deletes a handle's object; false for stock objects and unknown handles.
bool removeObj(const void* h);
// NULLREGION, SIMPLEREGION or COMPLEXREGION.
int rgnKind(const QRegion& r);

HBITMAP newBitmap(const QImage& img, int bpp = 32);
HICON newIcon(const QImage& img);
HRGN newRegion(const QRegion& r);

// Window DCs: made by the window layer.
HDC newWindowDc(std::shared_ptr<Surface> s, const QRegion& allowed, bool inPaint);
// Called after drawing on a window DC, so the widget shows the change.
extern void (*g_surfaceChanged)(HWND hwnd, const QRect& devRect);

// Painting on a DC with its transform, clip and lock.
class DcPainter {
public:
    explicit DcPainter(DcObj* d, bool useXform = true);
    ~DcPainter();
    QPainter* operator->() { return &p; }
    QPainter& operator*() { return p; }
    bool ok() const { return m_ok; }
    void touched(const QRect& logical);   // logical rectangle that changed
private:
    DcObj* d;
    std::unique_lock<std::mutex> lock;
    QPainter p;
    bool m_ok = false;
    QRect dirty;
};

QFont fontFromLogFont(const LOGFONTW& lf);
QString substituteFace(const QString& face);
QFont dcFont(DcObj* d);
std::shared_ptr<Obj> stockObj(int i);

// The layer's default GUI font (the dialog font).
HFONT defaultGuiFont();

// DrawText on a painter-less measurement or real painting.
int drawTextImpl(DcObj* d, const QString& text, RECT* r, UINT fmt);

}  // namespace uiimpl
