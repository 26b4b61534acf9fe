/*
 * Gives the control tests their surroundings: the window layer, the loaded resources, and a host
 * window that logs the messages it receives. The layer is installed before the first test,
 * resources load once before a suite of the fixture runs, and a new host is made and destroyed
 * around each test. The host stores messages as they arrive and then handles them normally, so a
 * test pumps messages first and queries the log afterwards. Bitmap helpers build strips of known
 * colours and read single pixels back for comparison.
 */
#include "ControlsTestSupport.h"

#include "ResMgr/ResMgr.h"

#include <sys/stat.h>

namespace {

// Every test of the binary, also those without the fixture, draws through the window layer.
class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ui::testing::Install(); }
};
::testing::Environment* const g_uiEnvironment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

}  // namespace

// A popup window without border or caption has a client area as large as the window, so child
// positions and picture sizes match w and h.
BOOL RecorderWnd::Make(int x, int y, int w, int h)
{
    // Win32 takes a system colour index plus one in place of a brush handle.
    LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW),
                                      reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1)));
    return CreateEx(0, cls, _T("host"), WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr);
}

LRESULT RecorderWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    MSG m{};
    m.hwnd = m_hWnd;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    // WM_NEXTDLGCTL lies below WM_USER and has to be named, or the focus tests could not see it.
    if (msg >= WM_USER || msg == WM_NEXTDLGCTL)
        got.push_back(m);
    if (msg == WM_COMMAND)
        commands.push_back(m);
    return CWnd::WindowProc(msg, wp, lp);
}

std::vector<MSG> RecorderWnd::Got(UINT first, UINT last) const
{
    std::vector<MSG> out;
    for (const MSG& m : got)
        if (m.message >= first && m.message <= last)
            out.push_back(m);
    return out;
}

std::vector<WPARAM> RecorderWnd::Params(UINT message) const
{
    std::vector<WPARAM> out;
    for (const MSG& m : got)
        if (m.message == message)
            out.push_back(m.wParam);
    return out;
}

int RecorderWnd::Count(UINT message) const
{
    int n = 0;
    for (const MSG& m : got)
        n += m.message == message ? 1 : 0;
    return n;
}

void ControlsTest::SetUpTestSuite()
{
    ui::testing::Install();
    // The static runs Init once for the whole program, although this function runs for each suite;
    // the stored result is still checked every time.
    static const UINT init = CResMgr::Instance()->Init();
    ASSERT_EQ(init, CResMgr::kInitOk) << "the program folder's resources must load";
}

void ControlsTest::SetUp()
{
    ASSERT_TRUE(m_host.Make(20, 20, 480, 320));
    ui::testing::Pump();
}

void ControlsTest::TearDown()
{
    // A test may have destroyed the host itself. The pump after it clears leftover messages before
    // the next test.
    if (m_host.GetSafeHwnd() != nullptr)
        m_host.DestroyWindow();
    ui::testing::Pump();
}

std::string ControlsTest::PngPath(const char* name)
{
    ::mkdir("png", 0755);
    return std::string("png/") + name + ".png";
}

// The caller owns the bitmap and must delete it; colours needs at least as many entries as there
// are frames.
HBITMAP ControlsTest::MakeStrip(int frames, int frameWidth, int height, const COLORREF* colours)
{
    HDC screen = ::GetDC(nullptr);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would give a
    // strip without colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, frames * frameWidth, height);
    HDC mem = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    for (int i = 0; i < frames; ++i) {
        HBRUSH brush = ::CreateSolidBrush(colours[i]);
        // The right edge is exclusive: with a width of 20, frame 1 covers 20 to 39.
        RECT r{i * frameWidth, 0, (i + 1) * frameWidth, height};
        ::FillRect(mem, &r, brush);
        ::DeleteObject(brush);
    }
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return bitmap;
}

COLORREF ControlsTest::BitmapPixel(HBITMAP bitmap, int x, int y)
{
    HDC mem = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    const COLORREF c = ::GetPixel(mem, x, y);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    return c;
}
