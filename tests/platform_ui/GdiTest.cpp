// Drawing: colour-key blits, regions from bitmaps, DIB reads, text.
#include <cstdio>
#include <fstream>

#include "UiTestSupport.h"

namespace {
// Test images use this colour only for pixels that are meant to be cut out or left undrawn.
const COLORREF KEY = RGB(255, 0, 255);

// A memory DC holding a w x h bitmap whose pixels come from fn(x, y).
struct MemBitmap {
    CDC dc;
    CBitmap bmp;
    // The bitmap that was in the DC before, kept so that bmp can be taken out again.
    CBitmap* old = nullptr;
    // The pixels are set through the DC, so the bitmap has to be selected before the loop starts.
    template <class F> MemBitmap(int w, int h, F fn) {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, w, h);
        old = dc.SelectObject(&bmp);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) dc.SetPixel(x, y, fn(x, y));
    }
    ~MemBitmap() {
        // GDI does not delete a bitmap that is still selected in a DC. The old one goes back
        // first, then the DC is deleted, and bmp is freed afterwards by its own destructor.
        dc.SelectObject(old);
        dc.DeleteDC();
    }
};
}  // namespace

class GdiTest : public UiTest {};

TEST_F(GdiTest, TransparentBltLeavesKeyPixelsAlone) {
    // A checkerboard: where x + y is odd the pixel is the key. The other pixels differ by column
    // and row, so a shifted copy would show a wrong colour.
    MemBitmap src(4, 2, [](int x, int y) { return (x + y) % 2 ? KEY : RGB(10 * x, 20, 30 + y); });
    MemBitmap dst(8, 4, [](int, int) { return RGB(0, 0, 255); });
    // The copy lands at (1, 1), so target (3, 1) shows source (2, 0), which is RGB(20, 20, 30),
    // and target (1, 2) meets the key pixel at source (0, 1).
    ASSERT_TRUE(dst.dc.TransparentBlt(1, 1, 4, 2, &src.dc, 0, 0, 4, 2, KEY));
    EXPECT_EQ(dst.dc.GetPixel(1, 1), RGB(0, 20, 30));      // copied
    EXPECT_EQ(dst.dc.GetPixel(2, 1), RGB(0, 0, 255));      // key: the old pixel stays
    EXPECT_EQ(dst.dc.GetPixel(3, 1), RGB(20, 20, 30));
    EXPECT_EQ(dst.dc.GetPixel(1, 2), RGB(0, 0, 255));
    EXPECT_EQ(dst.dc.GetPixel(0, 0), RGB(0, 0, 255));      // outside untouched
    // Stretched twice as wide, each source pixel covers two.
    MemBitmap dst2(8, 2, [](int, int) { return RGB(0, 255, 0); });
    ASSERT_TRUE(dst2.dc.TransparentBlt(0, 0, 8, 2, &src.dc, 0, 0, 4, 2, KEY));
    EXPECT_EQ(dst2.dc.GetPixel(0, 0), RGB(0, 20, 30));
    EXPECT_EQ(dst2.dc.GetPixel(1, 0), RGB(0, 20, 30));
    // Target columns 2 and 3 both come from source column 1, a key pixel in row 0, so the green
    // background stays.
    EXPECT_EQ(dst2.dc.GetPixel(2, 0), RGB(0, 255, 0));
    EXPECT_EQ(dst2.dc.GetPixel(3, 0), RGB(0, 255, 0));
}

TEST_F(GdiTest, BitBltCopiesFromASourceOffset) {
    // Three frames side by side, as the skinned buttons use them.
    MemBitmap strip(6, 2, [](int x, int) { return x < 2 ? RGB(255, 0, 0) : x < 4 ? RGB(0, 255, 0) : RGB(0, 0, 255); });
    MemBitmap dst(2, 2, [](int, int) { return RGB(0, 0, 0); });
    // Source x = 2 selects columns 2 and 3, the green frame. Ignoring the offset would give red.
    ASSERT_TRUE(dst.dc.BitBlt(0, 0, 2, 2, &strip.dc, 2, 0, SRCCOPY));
    EXPECT_EQ(dst.dc.GetPixel(0, 0), RGB(0, 255, 0));
    EXPECT_EQ(dst.dc.GetPixel(1, 1), RGB(0, 255, 0));
}

TEST_F(GdiTest, RegionFromTheKeyColourMatchesThePixelByPixelCut) {
    // The key covers the left column, the bottom row and one pixel inside. The hole at (3, 2)
    // makes sure the region is more than a bounding rectangle.
    MemBitmap skin(6, 5, [](int x, int y) { return (x == 0 || y == 4 || (x == 3 && y == 2)) ? KEY : RGB(1, 2, 3); });
    CRgn fast;
    ASSERT_TRUE(fast.CreateFromBitmap(skin.bmp, KEY));
    // The program's own way: the full rectangle, then every key pixel xor-ed away.
    CRgn slow, px;
    slow.CreateRectRgn(0, 0, 6, 5);
    // SetRectRgn and CombineRgn work on an existing region, so px is created empty first.
    px.CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            if (skin.dc.GetPixel(x, y) == KEY) {
                px.SetRectRgn(x, y, x + 1, y + 1);
                // Xor removes a pixel only because it is still inside slow and each pixel is
                // visited once. A second pass over the same pixel would put it back.
                slow.CombineRgn(&slow, &px, RGN_XOR);
            }
    EXPECT_TRUE(fast.EqualRgn(&slow));
    EXPECT_FALSE(fast.PtInRegion(0, 0));
    EXPECT_FALSE(fast.PtInRegion(3, 2));
    EXPECT_FALSE(fast.PtInRegion(5, 4));
    EXPECT_TRUE(fast.PtInRegion(1, 0));
    EXPECT_TRUE(fast.PtInRegion(5, 3));
    CRect box;
    fast.GetRgnBox(&box);
    // Right and bottom are exclusive: the kept pixels run from x = 1 to 5 and y = 0 to 3, giving
    // the box (1, 0, 6, 4).
    EXPECT_TRUE(box == CRect(1, 0, 6, 4)) << box.left << "," << box.top << "," << box.right << "," << box.bottom;
}

TEST_F(GdiTest, WindowRegionCutsTheShownWindow) {
    HWND h = MakeWindow(40, 30);
    // Without this pump a pending first paint could cover the red drawn below.
    ui::testing::Pump();   // the first paint is done
    HDC dc = GetDC(h);
    RECT all{0, 0, 40, 30};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    DeleteObject(red);
    ReleaseDC(h, dc);
    // The system owns the region after this call, so it is not deleted here. FALSE asks for no
    // redraw, which would wipe the red.
    SetWindowRgn(h, CreateEllipticRgn(0, 0, 40, 30), FALSE);
    ui::testing::Pump();
    EXPECT_EQ(ui::testing::WindowPixel(h, 20, 15), RGB(255, 0, 0));
    EXPECT_EQ(ui::testing::WindowPixel(h, 0, 0), RGB(0, 0, 0));   // cut away: nothing there
}

TEST_F(GdiTest, BmpFileLoadsAndReadsBackTopDown) {
    // A 2 x 2, 24-bit bitmap file: rows bottom-up, 4-byte aligned.
    unsigned char file[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,
                            0, 0, 0, 0, 16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            // bottom row: blue, green
                            255, 0, 0, 0, 255, 0, 0, 0,
                            // top row: red, white
                            0, 0, 255, 255, 255, 255, 0, 0};
    const char* path = "ui_test_2x2.bmp";
    {
        // The block closes the stream, so the whole file is on disk before LoadImage opens it. The
        // narrow path and the wide literal in that call must name the same file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file), sizeof file);
    }
    HBITMAP b = (HBITMAP)LoadImage(nullptr, L"ui_test_2x2.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_NE(b, nullptr);
    BITMAP bm{};
    GetObject(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmHeight, 2);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 2;
    bi.bmiHeader.biHeight = -2;   // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    // Two 3-byte pixels take 6 bytes, padded to 8 for each row, so two rows need 16 bytes.
    unsigned char bits[16] = {};
    HDC dc = GetDC(nullptr);
    // The result is the number of rows copied. The bitmap must not be selected in a DC during this
    // call, and here it is not.
    EXPECT_EQ(GetDIBits(dc, b, 0, 2, bits, &bi, DIB_RGB_COLORS), 2);
    ReleaseDC(nullptr, dc);
    // Each pixel is stored blue, green, red. The top row, red and white, comes first here although
    // the file stores it last, and the padding bytes stay zero.
    const unsigned char want[16] = {0, 0, 255, 255, 255, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bits[i], want[i]) << "byte " << i;
    DeleteObject(b);
    std::remove(path);
}

TEST_F(GdiTest, DrawTextFlags) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 200, 40);
    CBitmap* old = dc.SelectObject(&bmp);
    CFont f;
    LOGFONT lf{};
    lf.lfHeight = 14;
    lf.lfWeight = FW_BOLD;
    wcscpy(lf.lfFaceName, L"Microsoft Sans Serif");   // not installed here: a sans face stands in
    ASSERT_TRUE(f.CreateFontIndirect(&lf));
    CFont* oldFont = dc.SelectObject(&f);
    CString text = L"Hello world";
    CSize ext = dc.GetTextExtent(text);
    // Only a lower bound, because the exact width depends on the font that is found.
    EXPECT_GT(ext.cx, 30);
    CRect calc(0, 0, 0, 0);
    // DT_CALCRECT draws nothing: it sets the rectangle to the size of the text and returns the
    // height.
    int h = dc.DrawText(text, &calc, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(calc.Width(), ext.cx);
    EXPECT_EQ(h, calc.Height());
    // Word break stacks the words when the box is narrow.
    CRect narrow(0, 0, ext.cx / 2, 0);
    // Half the text's width cannot hold both words, so the line breaks at the space and the
    // rectangle grows downwards.
    dc.DrawText(text, &narrow, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GE(narrow.Height(), 2 * calc.Height());
    // The end ellipsis keeps the text inside its box; transparent mode keeps the background.
    dc.FillSolidRect(0, 0, 200, 40, RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    CRect box(0, 0, 40, 20);
    dc.DrawText(text, &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    bool inkInside = false, inkOutside = false;
    // The scan covers the full bitmap width, not just the 40-pixel box, so that text running out
    // on the right is found.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            if (dc.GetPixel(x, y) != RGB(255, 255, 255)) (x < 40 ? inkInside : inkOutside) = true;
    EXPECT_TRUE(inkInside);
    EXPECT_FALSE(inkOutside);
    // Font and bitmap leave the DC before their destructors run at the end of the test.
    dc.SelectObject(oldFont);
    dc.SelectObject(old);
}

TEST_F(GdiTest, ImageListCutsImagesFromAStripWithAKeyColour) {
    // Two 11 x 11 images side by side: red and green squares on the key colour.
    MemBitmap strip(22, 11, [](int x, int y) {
        // The remainder by 11 gives the column within one image, so both get the same square from
        // 3 to 7, and x < 11 alone chooses the colour.
        bool inside = (x % 11) >= 3 && (x % 11) < 8 && y >= 3 && y < 8;
        return inside ? (x < 11 ? RGB(255, 0, 0) : RGB(0, 255, 0)) : KEY;
    });
    strip.dc.SelectObject(strip.old);   // a bitmap goes into the list unselected
    CImageList il;
    ASSERT_TRUE(il.Create(11, 11, ILC_COLOR24 | ILC_MASK, 2, 1));
    // Add returns the index of the first new image. The strip is 22 wide and an image 11, so one
    // call adds two.
    EXPECT_EQ(il.Add(&strip.bmp, KEY), 0);
    EXPECT_EQ(il.GetImageCount(), 2);
    MemBitmap dst(11, 11, [](int, int) { return RGB(0, 0, 255); });
    ASSERT_TRUE(il.Draw(&dst.dc, 1, CPoint(0, 0), ILD_NORMAL));
    EXPECT_EQ(dst.dc.GetPixel(5, 5), RGB(0, 255, 0));
    // This corner is key colour in the strip, so the mask leaves the blue background visible.
    EXPECT_EQ(dst.dc.GetPixel(0, 0), RGB(0, 0, 255));
    int cx = 0, cy = 0;
    ImageList_GetIconSize(il, &cx, &cy);
    EXPECT_EQ(cx, 11);
    // The bitmap goes back into the DC so that the MemBitmap destructor finds the state it
    // expects.
    strip.old = strip.dc.SelectObject(&strip.bmp);
}

TEST_F(GdiTest, IconFileLoadsAndDraws) {
    const char* path = "ui_test_icon.ico";
    {
        // Written by hand: one 2 x 2, 32-bit image (all opaque orange) and its AND mask.
        unsigned char ico[] = {0, 0, 1, 0, 1, 0,
                               2, 2, 0, 0, 1, 0, 32, 0, 0x40, 0, 0, 0, 22, 0, 0, 0,
                               40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0, 128, 255, 255, 0, 128, 255, 255, 0, 128, 255, 255, 0, 128, 255, 255,
                               0, 0, 0, 0, 0, 0, 0, 0};
        // The stream closes at the end of the block, before the icon is loaded from the same path.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(ico), sizeof ico);
    }
    HICON ic = (HICON)LoadImage(nullptr, L"ui_test_icon.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE);
    ASSERT_NE(ic, nullptr);
    MemBitmap dst(4, 4, [](int, int) { return RGB(0, 0, 0); });
    ASSERT_TRUE(dst.dc.DrawIcon(1, 1, ic));
    // The icon's first pixel lands on the drawing position (1, 1), while (0, 0) lies outside it
    // and stays black.
    EXPECT_EQ(dst.dc.GetPixel(1, 1), RGB(255, 128, 0));
    EXPECT_EQ(dst.dc.GetPixel(0, 0), RGB(0, 0, 0));
    // The icon was loaded without LR_SHARED, so the test has to destroy it.
    DestroyIcon(ic);
    std::remove(path);
}
