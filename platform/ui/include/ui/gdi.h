// Drawing: device contexts on windows and in memory, bitmaps, fonts, pens,
// brushes, regions, icons and image lists.
#pragma once

#include <win/types.h>
#include <win/cstring.h>

#include "geometry.h"

// ---- records ----
#define LF_FACESIZE 32
// lfFaceName is a fixed buffer of LF_FACESIZE characters including the terminator, so a face name
// can have at most 31. A longer name has to be cut before it is copied in.
struct LOGFONTW {
    LONG lfHeight;        // < 0: character height in pixels, > 0: cell height
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    wchar_t lfFaceName[LF_FACESIZE];
};
typedef LOGFONTW LOGFONT;
typedef LOGFONTW* LPLOGFONT;

// tmHeight is tmAscent plus tmDescent and already contains tmInternalLeading; tmExternalLeading
// lies outside it and has to be added for the distance between lines. With ascent 12, descent 3
// and external leading 1, a line is 15 high and the next one starts 16 below.
struct TEXTMETRICW {
    LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading;
    LONG tmAveCharWidth, tmMaxCharWidth, tmWeight, tmOverhang;
    LONG tmDigitizedAspectX, tmDigitizedAspectY;
    wchar_t tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar;
    BYTE tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily, tmCharSet;
};
typedef TEXTMETRICW TEXTMETRIC;
typedef TEXTMETRICW* LPTEXTMETRIC;

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // The distance in bytes from one row to the next. Step through rows with this and not with
    // width times pixel size, because rows may be padded.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
typedef BITMAP* LPBITMAP;

#pragma pack(push, 1)
// Packed so that the struct matches the 14 bytes at the start of a BMP file: 2 + 4 + 2 + 2 + 4.
// With default alignment bfSize would move from offset 2 to offset 4, and headers read or written
// as one block would be wrong.
struct BITMAPFILEHEADER { WORD bfType; DWORD bfSize; WORD bfReserved1; WORD bfReserved2; DWORD bfOffBits; };
#pragma pack(pop)
// biSize holds the size of this header and has to be set before the struct is passed on. DIB rows
// are padded to a multiple of 4 bytes: a 24-bit row of 5 pixels has 15 bytes of colour and takes
// 16.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;        // < 0: top-down rows
    WORD biPlanes;
    WORD biBitCount;      // 24 or 32 here
    DWORD biCompression;  // BI_RGB
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
// Blue comes first here, while a COLORREF keeps red in its lowest byte. Convert channel by
// channel; a cast between the two swaps red and blue.
struct RGBQUAD { BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved; };
// bmiColors is declared with one entry but stands for a colour table of variable length. Bitmaps
// of 24 or 32 bits with BI_RGB need no table, so the plain struct is enough for them.
struct BITMAPINFO { BITMAPINFOHEADER bmiHeader; RGBQUAD bmiColors[1]; };
typedef BITMAPINFO* LPBITMAPINFO;
#define BI_RGB 0
#define DIB_RGB_COLORS 0

struct LOGBRUSH { UINT lbStyle; COLORREF lbColor; ULONG_PTR lbHatch; };
// The width is a POINT, but just its x counts: CPen::CreatePenIndirect passes lopnWidth.x and
// ignores y.
struct LOGPEN { UINT lopnStyle; POINT lopnWidth; COLORREF lopnColor; };

// fIcon is TRUE for an icon and FALSE for a cursor; the hotspot matters for cursors. By the Win32
// contract the two bitmaps filled in by GetIconInfo belong to the caller, who deletes them with
// DeleteObject.
struct ICONINFO { BOOL fIcon; DWORD xHotspot; DWORD yHotspot; HBITMAP hbmMask; HBITMAP hbmColor; };

struct RGNDATA;   // not provided

// ---- DrawText ----
#define DT_TOP 0x00000000
// DT_TOP and DT_LEFT are zero: they are what applies when no other alignment bit is set, so a test
// such as (format & DT_LEFT) is false whatever the format.
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// DT_VCENTER and DT_BOTTOM take effect together with DT_SINGLELINE. To centre wrapped text
// vertically, measure it with DT_CALCRECT first and move the rectangle.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
// Measures without drawing: the rectangle is changed to fit the text. This is one reason why
// DrawText takes a non-const rectangle; pass a copy if the original is still needed.
#define DT_CALCRECT 0x00000400
// Without this flag an & is taken as a mnemonic mark: it vanishes and the next character is
// underlined, and && shows one &. Set it for file names and user text.
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_HIDEPREFIX 0x00100000

// ---- background modes, raster operations, text alignment ----
#define TRANSPARENT 1
#define OPAQUE 2
// The third byte of a raster operation is its truth table, with pattern F0, source CC and
// destination AA. So SRCCOPY has CC, SRCPAINT has CC | AA = EE, SRCAND has CC & AA = 88, and
// SRCINVERT has CC ^ AA = 66.
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define NOTSRCCOPY 0x00330008
#define DSTINVERT 0x00550009
#define PATCOPY 0x00F00021
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
// The R2_ codes are for SetROP2 and affect pens and filled shapes. They are numbered separately
// from the blit codes above, and the two sets can't be exchanged.
#define R2_COPYPEN 13
#define R2_NOT 6
// Drawing the same line twice in this mode restores the old pixels, which suits rubber bands and
// drag outlines.
#define R2_XORPEN 7
#define TA_LEFT 0
#define TA_RIGHT 2
// The alignments are values in a field, not independent bits: TA_CENTER (6) contains TA_RIGHT (2),
// and TA_BASELINE (24) contains TA_BOTTOM (8). Mask and compare, as in (align & TA_CENTER) ==
// TA_RIGHT.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// ---- pens, brushes, stock objects ----
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
// These are brush styles for LOGBRUSH. Button styles such as BS_DEFPUSHBUTTON share the prefix but
// have nothing to do with them.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
// Brushes, pens, fonts and the palette share one row of indexes for GetStockObject, so the index
// alone decides which type of handle comes back.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
// Selecting this brush lets Rectangle, Ellipse and similar calls draw an outline and leave the
// inside as it was; NULL_PEN does the reverse.
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
// The colours of DC_BRUSH and DC_PEN belong to the device context and are set with SetDCBrushColor
// and SetDCPenColor, which saves creating an object for each colour.
#define DC_BRUSH 18
#define DC_PEN 19

// ---- fonts ----
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
// The default is 1, not 0: a LOGFONT that was merely zeroed asks for ANSI_CHARSET. Set lfCharSet
// explicitly when the text may go beyond it.
#define DEFAULT_CHARSET 1
#define GB2312_CHARSET 134
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
// The pitch fills the low bits of lfPitchAndFamily and the FF_ family the high four, so they are
// combined with |: FIXED_PITCH | FF_MODERN is 0x31.
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

// ---- regions ----
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#define RGN_ERROR 0
// A macro, so any later use of the word ERROR as an identifier in a source that includes this
// header is replaced by 0.
#define ERROR 0
// An empty result is nonzero and thus not a failure. Compare the result of the region and clipping
// calls with NULLREGION to detect emptiness and with RGN_ERROR to detect an error.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
// Fill rules for polygons that cross themselves. For a five-pointed star drawn in one stroke,
// ALTERNATE leaves the centre empty and WINDING fills it.
#define ALTERNATE 1
#define WINDING 2

// ---- mapping modes ----
#define MM_TEXT 1
// One logical unit is one pixel and y grows downwards. In the fixed metric, English and twips
// modes y grows upwards.
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
// The two modes whose scale comes from the window and viewport extents. In MM_ISOTROPIC set the
// window extent before the viewport extent, since the viewport is adjusted to keep both axes at
// the same scale.
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

// ---- device capabilities ----
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define LOGPIXELSX 88
#define LOGPIXELSY 90

// ---- system colours ----
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHILIGHT 20
#define COLOR_3DHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26

// ---- images ----
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x0000
#define LR_MONOCHROME 0x0001
// Makes LoadImage take its name argument as a file path; CBitmap::LoadBitmapFile depends on it.
#define LR_LOADFROMFILE 0x0010
#define LR_LOADTRANSPARENT 0x0020
#define LR_DEFAULTSIZE 0x0040
#define LR_CREATEDIBSECTION 0x2000
#define LR_SHARED 0x8000
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define CLR_INVALID 0xFFFFFFFF
// CLR_NONE has the same value as CLR_INVALID, so the call decides the meaning: no background
// colour for an image list, or failure when returned by GetPixel. CLR_DEFAULT also has a nonzero
// top byte and therefore can't equal an ordinary RGB colour.
#define CLR_NONE 0xFFFFFFFF
#define CLR_DEFAULT 0xFF000000

// ---- 3-D edges ----
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
// Each edge is an outer line combined with an inner one. Mixing a sunken with a raised line gives
// the groove of EDGE_ETCHED or the ridge of EDGE_BUMP.
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)

// ---- plain drawing routines (handles) ----
HGDIOBJ GetStockObject(int i);
// Select an object out of its device context before deleting it. The usual order is: keep what
// SelectObject returned, draw, select that back, delete.
BOOL DeleteObject(HGDIOBJ h);
// cb is the size of the buffer at out, and the buffer type has to fit the kind of handle, for
// example a LOGFONT for a font. A result of 0 means failure.
int GetObject(HGDIOBJ h, int cb, LPVOID out);   // BITMAP, LOGFONT, LOGPEN, LOGBRUSH
DWORD GetObjectType(HGDIOBJ h);
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10
COLORREF GetSysColor(int index);
// By the Win32 contract this brush belongs to the system and is not deleted by the caller.
// CBrush::CreateSysColorBrush makes a brush of its own instead.
HBRUSH GetSysColorBrush(int index);

HBRUSH CreateSolidBrush(COLORREF c);
HBRUSH CreateHatchBrush(int style, COLORREF c);
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
HPEN CreatePen(int style, int width, COLORREF c);
HFONT CreateFontIndirect(const LOGFONT* lf);
HFONT CreateFont(int h, int w, int esc, int orient, int weight, DWORD italic, DWORD underline, DWORD strike,
                 DWORD charset, DWORD outPrec, DWORD clipPrec, DWORD quality, DWORD pitch, LPCTSTR face);
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
HBITMAP CreateBitmap(int cx, int cy, UINT planes, UINT bitsPerPixel, const void* bits);
// Returns the address of the pixels through bits. Without a section handle that memory belongs to
// the bitmap, so the pointer is invalid once the bitmap is deleted.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section, DWORD offset);
// bmi goes in as well as out: its header states the wanted format, and the buffer at bits has to
// hold the requested lines with their padding.
int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT usage);
int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage);
LONG GetBitmapBits(HBITMAP hbm, LONG cb, LPVOID bits);     // 32-bit BGRA rows, top-down
HANDLE LoadImage(HINSTANCE inst, LPCTSTR name, UINT type, int cx, int cy, UINT flags);
HICON CopyIcon(HICON h);
// Icons have their own release call and don't go through DeleteObject.
BOOL DestroyIcon(HICON h);
BOOL GetIconInfo(HICON h, ICONINFO* info);
HICON CreateIconIndirect(ICONINFO* info);

// Right and bottom are exclusive: (0, 0, 10, 10) covers the pixels 0 to 9 on both axes.
HRGN CreateRectRgn(int l, int t, int r, int b);
HRGN CreateRectRgnIndirect(const RECT* r);
HRGN CreateEllipticRgn(int l, int t, int r, int b);
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h);
HRGN CreatePolygonRgn(const POINT* pts, int n, int mode);
// dst has to be an existing region; its contents are replaced. It may be the same handle as a or
// b. RGN_COPY uses a and ignores b.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN h, int dx, int dy);
BOOL PtInRegion(HRGN h, int x, int y);
BOOL RectInRegion(HRGN h, const RECT* r);
BOOL EqualRgn(HRGN a, HRGN b);
int GetRgnBox(HRGN h, LPRECT r);
BOOL SetRectRgn(HRGN h, int l, int t, int r, int b);
// The shape of a bitmap: every pixel except those of the key colour.
HRGN CreateRgnFromBitmap(HBITMAP hbm, COLORREF key);

HDC CreateCompatibleDC(HDC hdc);           // NULL: compatible with the screen
// For contexts made with CreateCompatibleDC. Those from GetDC or GetWindowDC go back through
// ReleaseDC with the same window handle.
BOOL DeleteDC(HDC hdc);
HDC GetDC(HWND hwnd);                      // NULL: the whole screen
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
// Returns the object that was selected before; keep it and select it back before the new one is
// deleted.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// The region is in device units and is copied, so the caller still owns h and may delete it
// afterwards. NULL removes the clip region.
int SelectClipRgn(HDC hdc, HRGN h);
int IntersectClipRect(HDC hdc, int l, int t, int r, int b);
int ExcludeClipRect(HDC hdc, int l, int t, int r, int b);
int GetClipBox(HDC hdc, LPRECT r);
// Returns a level to pass to RestoreDC, which brings back selected objects, colours, mapping and
// clipping together. A negative level counts back from the latest, so -1 undoes the last save.
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved);
int GetDeviceCaps(HDC hdc, int index);

COLORREF SetTextColor(HDC hdc, COLORREF c);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF c);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int mode);
UINT SetTextAlign(HDC hdc, UINT align);
COLORREF SetDCBrushColor(HDC hdc, COLORREF c);
COLORREF SetDCPenColor(HDC hdc, COLORREF c);

// A point is mapped as (logical - window origin) * viewport extent / window extent + viewport
// origin. With window origin 10, extents 100 and 200 and viewport origin 5, logical 60 becomes 50
// * 2 + 5 = 105.
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetWindowOrgEx(HDC hdc, LPPOINT p);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT p);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old);
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old);
BOOL GetWindowExtEx(HDC hdc, LPSIZE s);
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old);
BOOL GetViewportExtEx(HDC hdc, LPSIZE s);
BOOL LPtoDP(HDC hdc, LPPOINT pts, int n);
BOOL DPtoLP(HDC hdc, LPPOINT pts, int n);

int FillRect(HDC hdc, const RECT* r, HBRUSH br);
int FrameRect(HDC hdc, const RECT* r, HBRUSH br);
BOOL InvertRect(HDC hdc, const RECT* r);
// Drawn by XOR, so a second call with the same rectangle removes it. Calls have to be paired, or
// the focus mark is left behind or missing.
BOOL DrawFocusRect(HDC hdc, const RECT* r);
BOOL DrawEdge(HDC hdc, LPRECT r, UINT edge, UINT flags);
BOOL Rectangle(HDC hdc, int l, int t, int r, int b);
BOOL Ellipse(HDC hdc, int l, int t, int r, int b);
BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int w, int h);
BOOL Polygon(HDC hdc, const POINT* pts, int n);
BOOL Polyline(HDC hdc, const POINT* pts, int n);
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old);
// The end point itself is not drawn: from (0, 0) to (10, 0) the pixels 0 to 9 are set. The current
// position still moves to the end point.
BOOL LineTo(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF c);
COLORREF GetPixel(HDC hdc, int x, int y);
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH br);
BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH br, int w, int h);
BOOL PaintRgn(HDC hdc, HRGN rgn);
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, UINT key);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags);

// n is the number of characters, or -1 for text that ends with a null.
int DrawText(HDC hdc, LPCTSTR text, int n, LPRECT r, UINT format);
BOOL TextOut(HDC hdc, int x, int y, LPCTSTR text, int n);
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* r, LPCTSTR text, UINT n, const INT* dx);
BOOL GetTextExtentPoint32(HDC hdc, LPCTSTR text, int n, LPSIZE size);
// fit receives how many characters fit into maxExtent, and dx the running width after each
// character, so dx needs room for n entries.
BOOL GetTextExtentExPoint(HDC hdc, LPCTSTR text, int n, int maxExtent, LPINT fit, LPINT dx, LPSIZE size);
BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm);
int GetTextFace(HDC hdc, int n, LPTSTR face);

// ---- class-library objects ----
class CDC;

// Holds one drawing handle and owns it: destroying the wrapper deletes the handle. Copying is
// disabled because two wrappers would then delete the same one. Derived classes add creation calls
// that end in Attach, plus a typed conversion to their handle.
class CGdiObject {
public:
    HGDIOBJ m_hObject = nullptr;
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    virtual ~CGdiObject() { DeleteObject(); }
    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // A null h is refused and the present object stays. The Create calls of derived classes make
    // the new handle first and pass it here, so a failed creation leaves the old object in place.
    // h must not be the handle already held, because that one is deleted before h is stored.
    BOOL Attach(HGDIOBJ h) { if (!h) return FALSE; DeleteObject(); m_hObject = h; return TRUE; }
    // Hands ownership to the caller and leaves the wrapper empty, so its destructor no longer
    // deletes the handle.
    HGDIOBJ Detach() { HGDIOBJ h = m_hObject; m_hObject = nullptr; return h; }
    BOOL DeleteObject();
    // The stock handle is attached like one that was created, so the wrapper treats it as owned
    // from here on.
    BOOL CreateStockObject(int i) { return Attach(::GetStockObject(i)); }
    int GetObject(int cb, LPVOID out) const { return ::GetObject(m_hObject, cb, out); }
    // Does nothing and reports success.
    BOOL UnrealizeObject() { return TRUE; }
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // A constructor can't report failure; if creation fails m_hObject stays null, which
    // GetSafeHandle shows.
    CPen(int style, int width, COLORREF c) { CreatePen(style, width, c); }
    BOOL CreatePen(int style, int width, COLORREF c) { return Attach(::CreatePen(style, width, c)); }
    BOOL CreatePenIndirect(LOGPEN* lp) { return CreatePen(lp->lopnStyle, lp->lopnWidth.x, lp->lopnColor); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    static CPen* FromHandle(HPEN h);
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    // Explicit, so that a plain colour value isn't silently turned into a temporary brush where a
    // brush is expected.
    explicit CBrush(COLORREF c) { CreateSolidBrush(c); }
    CBrush(int hatch, COLORREF c) { CreateHatchBrush(hatch, c); }
    BOOL CreateSolidBrush(COLORREF c) { return Attach(::CreateSolidBrush(c)); }
    BOOL CreateHatchBrush(int hatch, COLORREF c) { return Attach(::CreateHatchBrush(hatch, c)); }
    BOOL CreateBrushIndirect(const LOGBRUSH* lb) { return Attach(::CreateBrushIndirect(lb)); }
    // Takes the colour as it is now. If the system colours change later, the brush keeps the old
    // one until it is created again.
    BOOL CreateSysColorBrush(int index) { return Attach(::CreateSolidBrush(::GetSysColor(index))); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    static CBrush* FromHandle(HBRUSH h);
};

class CFont : public CGdiObject {
public:
    // The size is taken from lf as given; CreatePointFont below is the call for sizes in points.
    // For example 9 points, passed as 90, is 90 * 96 / 720 = 12 pixels.
    BOOL CreateFontIndirect(const LOGFONT* lf) { return Attach(::CreateFontIndirect(lf)); }
    // Point size in tenths of a point; the height is for the screen's 96 pixels per inch.
    BOOL CreatePointFont(int nPointSize, LPCTSTR face, CDC* pDC = nullptr);
    BOOL CreatePointFontIndirect(const LOGFONT* lf, CDC* pDC = nullptr);
    BOOL CreateFont(int h, int w, int esc, int orient, int weight, BYTE italic, BYTE underline, BYTE strike,
                    BYTE charset, BYTE outPrec, BYTE clipPrec, BYTE quality, BYTE pitch, LPCTSTR face) {
        return Attach(::CreateFont(h, w, esc, orient, weight, italic, underline, strike, charset, outPrec, clipPrec,
                                   quality, pitch, face));
    }
    // Returns 0 on failure, in which case lf shouldn't be relied on.
    int GetLogFont(LOGFONT* lf) { return ::GetObject(m_hObject, sizeof(LOGFONT), lf); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    static CFont* FromHandle(HFONT h);
};

class CBitmap : public CGdiObject {
public:
    BOOL CreateCompatibleBitmap(CDC* pDC, int cx, int cy);
    BOOL CreateBitmap(int cx, int cy, UINT planes, UINT bpp, const void* bits) {
        return Attach(::CreateBitmap(cx, cy, planes, bpp, bits));
    }
    // Loads a BMP file (the layer's stand-in for bitmaps from the program's own folder).
    BOOL LoadBitmapFile(LPCTSTR path) { return Attach(::LoadImage(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)); }
    int GetBitmap(BITMAP* bm) const { return ::GetObject(m_hObject, sizeof(BITMAP), bm); }
    CSize GetBitmapDimension() const;
    // Rows hold 4 bytes per pixel, so the whole image needs width * 4 * height bytes: 8000 for 100
    // by 20.
    DWORD GetBitmapBits(DWORD cb, LPVOID bits) const { return (DWORD)::GetBitmapBits(static_cast<HBITMAP>(m_hObject), cb, bits); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    static CBitmap* FromHandle(HBITMAP h);
};

class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(LPCRECT r) { return Attach(::CreateRectRgnIndirect(r)); }
    BOOL CreateEllipticRgn(int l, int t, int r, int b) { return Attach(::CreateEllipticRgn(l, t, r, b)); }
    BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) { return Attach(::CreateRoundRectRgn(l, t, r, b, w, h)); }
    BOOL CreatePolygonRgn(const POINT* p, int n, int mode) { return Attach(::CreatePolygonRgn(p, n, mode)); }
    BOOL CreateFromBitmap(HBITMAP hbm, COLORREF key) { return Attach(::CreateRgnFromBitmap(hbm, key)); }
    // Writes into the region this object already holds and doesn't create one, so first call
    // something like CreateRectRgn(0, 0, 0, 0). a and b may be null pointers, which are passed on
    // as null handles; b can be left out for RGN_COPY.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode) {
        return ::CombineRgn(static_cast<HRGN>(m_hObject), a ? (HRGN)a->m_hObject : nullptr,
                            b ? (HRGN)b->m_hObject : nullptr, mode);
    }
    // Copies the shape, not the handle, so both objects keep their own region. As with CombineRgn,
    // this object has to hold a region already.
    int CopyRgn(const CRgn* src) { return CombineRgn(src, nullptr, RGN_COPY); }
    int OffsetRgn(int dx, int dy) { return ::OffsetRgn((HRGN)m_hObject, dx, dy); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y); }
    BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
    BOOL RectInRegion(LPCRECT r) const { return ::RectInRegion((HRGN)m_hObject, r); }
    int GetRgnBox(LPRECT r) const { return ::GetRgnBox((HRGN)m_hObject, r); }
    BOOL EqualRgn(const CRgn* o) const { return ::EqualRgn((HRGN)m_hObject, (HRGN)o->m_hObject); }
    // Reshapes the existing region and keeps its handle, whereas CreateRectRgn replaces the
    // handle.
    void SetRectRgn(int l, int t, int r, int b) { ::SetRectRgn((HRGN)m_hObject, l, t, r, b); }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
    static CRgn* FromHandle(HRGN h);
};

class CWnd;

// Wraps a device context; most calls pass straight to the plain routine of the same name with
// m_hDC. Where null wrapper pointers are accepted they become null handles. Copying is disabled so
// that two wrappers don't hold the same context.
class CDC {
public:
    HDC m_hDC = nullptr;
    // Set and cleared together with m_hDC by Attach and Detach. The inline calls below use m_hDC
    // for queries as well as for drawing.
    HDC m_hAttribDC = nullptr;

    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    static CDC* FromHandle(HDC h);   // a temporary wrapper, valid while the handle lives
    // Unlike CGdiObject::Attach, this stores a null h too and doesn't release the context held
    // before. Detach or delete that one first, or its handle is lost.
    BOOL Attach(HDC h) { m_hDC = m_hAttribDC = h; return h != nullptr; }
    HDC Detach() { HDC h = m_hDC; m_hDC = m_hAttribDC = nullptr; return h; }

    // A null pDC means compatible with the screen. A new memory context has just a one-pixel
    // bitmap, so select a bitmap of the needed size before drawing.
    BOOL CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr)); }
    BOOL DeleteDC();
    BOOL IsPrinting() const { return FALSE; }
    CWnd* GetWindow() const;
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int n) { return ::RestoreDC(m_hDC, n); }
    int GetDeviceCaps(int i) const { return ::GetDeviceCaps(m_hDC, i); }

    // ---- objects ----
    CPen* SelectObject(CPen* p);
    // The typed overloads return the earlier object as a wrapper for selecting back. A bare
    // nullptr doesn't compile, since it fits several overloads equally well.
    CBrush* SelectObject(CBrush* p);
    CFont* SelectObject(CFont* p);
    CBitmap* SelectObject(CBitmap* p);
    // A region becomes the clip region. The result is its complexity (NULLREGION and so on), not
    // the earlier region, so use SaveDC and RestoreDC to get the old clipping back.
    int SelectObject(CRgn* p) { return ::SelectClipRgn(m_hDC, p ? (HRGN)p->m_hObject : nullptr); }
    HGDIOBJ SelectObject(HGDIOBJ h) { return ::SelectObject(m_hDC, h); }
    CGdiObject* SelectStockObject(int i);
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;

    // ---- attributes ----
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int m) { return ::SetBkMode(m_hDC, m); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    int SetROP2(int m) { return ::SetROP2(m_hDC, m); }
    UINT SetTextAlign(UINT a) { return ::SetTextAlign(m_hDC, a); }

    // ---- coordinates ----
    int SetMapMode(int m) { return ::SetMapMode(m_hDC, m); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    // The setters in this group return the earlier value, so the caller can keep it and set it
    // back after drawing.
    CPoint SetWindowOrg(int x, int y) { CPoint o; ::SetWindowOrgEx(m_hDC, x, y, &o); return o; }
    CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
    CPoint GetWindowOrg() const { CPoint o; ::GetWindowOrgEx(m_hDC, &o); return o; }
    CPoint SetViewportOrg(int x, int y) { CPoint o; ::SetViewportOrgEx(m_hDC, x, y, &o); return o; }
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint GetViewportOrg() const { CPoint o; ::GetViewportOrgEx(m_hDC, &o); return o; }
    // Relative to the present origin: with x at 5 and dx 10 the new x is 15, and 5 is returned.
    CPoint OffsetViewportOrg(int dx, int dy) { CPoint o; ::OffsetViewportOrgEx(m_hDC, dx, dy, &o); return o; }
    CSize SetWindowExt(int x, int y) { CSize o; ::SetWindowExtEx(m_hDC, x, y, &o); return o; }
    CSize SetWindowExt(SIZE s) { return SetWindowExt(s.cx, s.cy); }
    CSize GetWindowExt() const { CSize o; ::GetWindowExtEx(m_hDC, &o); return o; }
    CSize SetViewportExt(int x, int y) { CSize o; ::SetViewportExtEx(m_hDC, x, y, &o); return o; }
    CSize SetViewportExt(SIZE s) { return SetViewportExt(s.cx, s.cy); }
    CSize GetViewportExt() const { CSize o; ::GetViewportExtEx(m_hDC, &o); return o; }
    void LPtoDP(LPPOINT p, int n = 1) const { ::LPtoDP(m_hDC, p, n); }
    // A RECT is laid out as two points, left/top and right/bottom, so it is converted as an array
    // of 2. In a mode where y grows upwards, top can come out greater than bottom; normalise
    // before testing it.
    void LPtoDP(LPRECT r) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(r), 2); }
    void DPtoLP(LPPOINT p, int n = 1) const { ::DPtoLP(m_hDC, p, n); }
    void DPtoLP(LPRECT r) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(r), 2); }

    // ---- clipping ----
    int GetClipBox(LPRECT r) const { return ::GetClipBox(m_hDC, r); }
    int SelectClipRgn(CRgn* p) { return ::SelectClipRgn(m_hDC, p ? (HRGN)p->m_hObject : nullptr); }
    // Can just shrink the clip area. To widen it again, restore a saved state or select another
    // clip region.
    int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
    int IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
    int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
    int ExcludeClipRect(LPCRECT r) { return ExcludeClipRect(r->left, r->top, r->right, r->bottom); }

    // ---- drawing ----
    void FillRect(LPCRECT r, CBrush* br) { ::FillRect(m_hDC, r, br ? (HBRUSH)br->m_hObject : nullptr); }
    void FillSolidRect(LPCRECT r, COLORREF c);
    // Takes a width and height, whereas Rectangle and Ellipse take the right and bottom edges.
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
    void FrameRect(LPCRECT r, CBrush* br) { ::FrameRect(m_hDC, r, br ? (HBRUSH)br->m_hObject : nullptr); }
    void InvertRect(LPCRECT r) { ::InvertRect(m_hDC, r); }
    void DrawFocusRect(LPCRECT r) { ::DrawFocusRect(m_hDC, r); }
    BOOL DrawEdge(LPRECT r, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, r, edge, flags); }
    void Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
    // p is not a position: x and y are the width and height of the ellipse that rounds the
    // corners.
    BOOL RoundRect(LPCRECT r, POINT p) { return ::RoundRect(m_hDC, r->left, r->top, r->right, r->bottom, p.x, p.y); }
    BOOL Polygon(const POINT* p, int n) { return ::Polygon(m_hDC, p, n); }
    BOOL Polyline(const POINT* p, int n) { return ::Polyline(m_hDC, p, n); }
    CPoint MoveTo(int x, int y) { CPoint o; ::MoveToEx(m_hDC, x, y, &o); return o; }
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF SetPixel(POINT p, COLORREF c) { return SetPixel(p.x, p.y, c); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }
    // Both pointers are dereferenced without a test and must not be null, unlike the brush of
    // FillRect.
    BOOL FillRgn(CRgn* r, CBrush* b) { return ::FillRgn(m_hDC, (HRGN)r->m_hObject, (HBRUSH)b->m_hObject); }
    BOOL FrameRgn(CRgn* r, CBrush* b, int w, int h) { return ::FrameRgn(m_hDC, (HRGN)r->m_hObject, (HBRUSH)b->m_hObject, w, h); }
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
    // src may be null for operations that read no source, such as BLACKNESS, PATCOPY or DSTINVERT.
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
        return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
        return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
    }
    // Source pixels of the colour key are skipped and leave the destination as it was.
    BOOL TransparentBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, UINT key) {
        return ::TransparentBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, key);
    }
    BOOL DrawIcon(int x, int y, HICON h) { return ::DrawIcon(m_hDC, x, y, h); }
    BOOL DrawIcon(POINT p, HICON h) { return ::DrawIcon(m_hDC, p.x, p.y, h); }

    // ---- text ----
    int DrawText(LPCTSTR s, int n, LPRECT r, UINT fmt) { return ::DrawText(m_hDC, s, n, r, fmt); }
    int DrawText(const CString& s, LPRECT r, UINT fmt) { return ::DrawText(m_hDC, s, s.GetLength(), r, fmt); }
    BOOL TextOut(int x, int y, LPCTSTR s, int n) { return ::TextOut(m_hDC, x, y, s, n); }
    BOOL TextOut(int x, int y, const CString& s) { return ::TextOut(m_hDC, x, y, s, s.GetLength()); }
    // dx gives the advance of each character and needs one entry per character; null uses the
    // font's own spacing.
    BOOL ExtTextOut(int x, int y, UINT opt, LPCRECT r, const CString& s, LPINT dx) {
        return ::ExtTextOut(m_hDC, x, y, opt, r, s, s.GetLength(), dx);
    }
    // Measures with the font selected at the moment, so select the font first. Line breaks are not
    // handled; use DrawText with DT_CALCRECT for several lines.
    CSize GetTextExtent(LPCTSTR s, int n) const { CSize sz; ::GetTextExtentPoint32(m_hDC, s, n, &sz); return sz; }
    CSize GetTextExtent(const CString& s) const { return GetTextExtent(s, s.GetLength()); }
    CSize GetOutputTextExtent(const CString& s) const { return GetTextExtent(s); }
    BOOL GetTextExtentExPoint(LPCTSTR s, int n, int maxExt, LPINT fit, LPINT dx, LPSIZE sz) const {
        return ::GetTextExtentExPoint(m_hDC, s, n, maxExt, fit, dx, sz);
    }
    BOOL GetTextMetrics(LPTEXTMETRIC tm) const { return ::GetTextMetrics(m_hDC, tm); }
};

// The window's device context for one WM_PAINT (BeginPaint/EndPaint).
struct PAINTSTRUCT { HDC hdc; BOOL fErase; RECT rcPaint; BOOL fRestore; BOOL fIncUpdate; BYTE rgbReserved[32]; };
typedef PAINTSTRUCT* LPPAINTSTRUCT;
// Also validates the update region. A WM_PAINT handler that skips it gets the message again and
// again. Each call needs one EndPaint with the same structure.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// To be used inside a WM_PAINT handler, as a local variable whose lifetime spans the drawing.
// Elsewhere use CClientDC, since there may be nothing to paint and output is clipped to the update
// region.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};
protected:
    // EndPaint needs the window handle besides the context, and the CDC base doesn't hold it.
    HWND m_hWnd = nullptr;
};

// For drawing in the client area outside WM_PAINT. What is drawn this way is lost at the next
// repaint unless the paint handler draws it too.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;
protected:
    HWND m_hWnd = nullptr;
};

// Covers the whole window with its caption and borders. The origin is the corner of the window, so
// client coordinates have to be shifted.
class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;
protected:
    HWND m_hWnd = nullptr;
};

// ---- image lists ----
NKDM_DECLARE_HANDLE(HIMAGELIST);
// Can be combined with one colour depth, as in ILC_COLOR32 | ILC_MASK = 0x21. The depths are
// values, not bits: ILC_COLOR24 (0x18) contains both ILC_COLOR16 and ILC_COLOR8, so mask out the
// field and compare.
#define ILC_MASK 0x0001
#define ILC_COLOR 0x0000
#define ILC_COLORDDB 0x00FE
#define ILC_COLOR4 0x0004
#define ILC_COLOR8 0x0008
#define ILC_COLOR16 0x0010
#define ILC_COLOR24 0x0018
#define ILC_COLOR32 0x0020
#define ILD_NORMAL 0x0000
#define ILD_TRANSPARENT 0x0001
#define ILD_MASK 0x0010
#define ILD_BLEND25 0x0002
#define ILD_BLEND50 0x0004
#define ILD_SELECTED ILD_BLEND50
#define ILD_FOCUS ILD_BLEND25

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST h);
// A bitmap may hold several images side by side: with images 16 wide, a strip of 64 adds four.
// Returns the index of the first, or -1 on failure.
int ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP mask);
int ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF key);
int ImageList_ReplaceIcon(HIMAGELIST h, int i, HICON icon);   // -1 appends
#define ImageList_AddIcon(h, icon) ImageList_ReplaceIcon(h, -1, icon)
// Later images move down by one: after removing 2, the former 3 is 2. To remove several, go from
// the highest index to the lowest.
BOOL ImageList_Remove(HIMAGELIST h, int i);                   // -1 removes all
int ImageList_GetImageCount(HIMAGELIST h);
BOOL ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy);
BOOL ImageList_Draw(HIMAGELIST h, int i, HDC hdc, int x, int y, UINT style);
COLORREF ImageList_SetBkColor(HIMAGELIST h, COLORREF c);
HICON ImageList_GetIcon(HIMAGELIST h, int i, UINT flags);

// Owns an image list in the way CGdiObject owns its handle. It is a separate class because an
// HIMAGELIST isn't a drawing object and is released by ImageList_Destroy.
class CImageList {
public:
    HIMAGELIST m_hImageList = nullptr;
    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    virtual ~CImageList() { DeleteImageList(); }
    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // Unlike CGdiObject::Attach, a null h still deletes the present list and leaves the wrapper
    // empty, with FALSE returned. h must not be the list already held.
    BOOL Attach(HIMAGELIST h) { DeleteImageList(); m_hImageList = h; return h != nullptr; }
    HIMAGELIST Detach() { HIMAGELIST h = m_hImageList; m_hImageList = nullptr; return h; }
    BOOL DeleteImageList();
    int Add(CBitmap* image, CBitmap* mask) {
        return ImageList_Add(m_hImageList, image ? (HBITMAP)*image : nullptr, mask ? (HBITMAP)*mask : nullptr);
    }
    // Makes the mask from the image: pixels of the colour key become transparent, so no separate
    // mask bitmap is needed.
    int Add(CBitmap* image, COLORREF key) { return ImageList_AddMasked(m_hImageList, image ? (HBITMAP)*image : nullptr, key); }
    int Add(HICON icon) { return ImageList_ReplaceIcon(m_hImageList, -1, icon); }
    // An index of -1 appends instead of replacing, so check the result of a search before passing
    // it on.
    int Replace(int i, HICON icon) { return ImageList_ReplaceIcon(m_hImageList, i, icon); }
    // Here -1 empties the whole list; a "not found" index passed on unchecked would remove the
    // lot.
    BOOL Remove(int i) { return ImageList_Remove(m_hImageList, i); }
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    // pDC is dereferenced without a test and must not be null.
    BOOL Draw(CDC* pDC, int i, POINT p, UINT style) { return ImageList_Draw(m_hImageList, i, pDC->m_hDC, p.x, p.y, style); }
    COLORREF SetBkColor(COLORREF c) { return ImageList_SetBkColor(m_hImageList, c); }
    // By the Win32 contract the icon is a new one that the caller releases with DestroyIcon; it
    // doesn't depend on the list afterwards.
    HICON ExtractIcon(int i) { return ImageList_GetIcon(m_hImageList, i, ILD_NORMAL); }
    static CImageList* FromHandle(HIMAGELIST h);
};
