// Class-library wrappers of GDI handles (CGdiObject, CDC, CImageList and kin).
#include "gdi_impl.h"

#include <unordered_map>

using namespace uiimpl;

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    HGDIOBJ h = m_hObject;
    // The member is cleared before the global call because that call can end in dropWrapper, which
    // deletes a temporary wrapper; writing to the member afterwards would touch freed memory.
    m_hObject = nullptr;
    return ::DeleteObject(h);   // may delete this object when it is a handle's wrapper
}

namespace {
// Temporary wrappers for handles, one per handle; dropped when the handle is deleted.
std::mutex g_wrapMu;
// The map is allocated once and not freed, so it stays usable during static destruction at exit.
// Callers hold g_wrapMu while they use it.
std::unordered_map<const void*, CGdiObject*>& wrappers() {
    static auto* m = new std::unordered_map<const void*, CGdiObject*>();
    return *m;
}
// A handle keeps the same wrapper until dropWrapper removes it, so repeated lookups give equal
// pointers. The downcast is unchecked: a handle has to be requested through the same class that
// first wrapped it.
template <class T> T* tempWrapper(const void* h) {
    if (!h) return nullptr;
    std::lock_guard<std::mutex> g(g_wrapMu);
    CGdiObject*& w = wrappers()[h];
    if (!w) w = new T();
    // Written on every lookup, so a wrapper whose member was cleared in the meantime is bound to
    // its handle again.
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
// The entry is taken out under the lock, but the delete waits until the lock is released. g_wrapMu
// is not recursive, so a destructor that came back to the map would otherwise deadlock.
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

// The size is in tenths of a point and travels in lfHeight to CreatePointFontIndirect, which
// converts it: 120 (12 points) becomes 120 * 96 / 720 = 16, stored as -16. The zeroed structure
// keeps a truncated face name terminated.
BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR face, CDC*) {
    LOGFONT lf{};
    lf.lfHeight = nPointSize;
    if (face) wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreatePointFontIndirect(&lf);
}

// Works on a copy, so the caller's LOGFONT keeps its value in tenths of a point. A negative
// lfHeight asks GDI for character height instead of cell height, and abs makes either input sign
// end up negative. The device context plays no part.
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

// The size comes from the bitmap's own pixel width and height, not from a separately stored
// dimension.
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
    // Both handles are cleared first, for the same reason as in CGdiObject::DeleteObject:
    // dropDcWrapper may delete this object.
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

// Returns a wrapper of the previously selected object so that the caller can select it back later.
// Null means either that p was null, and nothing was selected, or that there was no previous
// object to report.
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
// The caller gives only an index, so the class of the returned wrapper is chosen by the kind of
// the object that was replaced. For kinds other than pen, brush and font the result is null
// although the selection took place.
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
// The bottom and right edges are drawn last at full length, so they own the shared corners. For a
// 10 by 5 box at 0,0 the top covers x 0 to 8, the left y 0 to 3, the right column is x = 9 and the
// bottom row y = 4.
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
    // Clearing after the call works here because the wrappers made by FromHandle are not deleted
    // with their image list.
    m_hImageList = nullptr;
    return ok;
}
CImageList* CImageList::FromHandle(HIMAGELIST h) {
    if (!h) return nullptr;
    static std::mutex mu;
    // One wrapper per handle for the life of the process; kept reachable on purpose.
    static auto& map = *new std::unordered_map<const void*, CImageList*>;
    std::lock_guard<std::mutex> g(mu);
    CImageList*& w = map[h];
    if (!w) w = new CImageList();
    w->m_hImageList = h;
    return w;
}
