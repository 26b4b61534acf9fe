// The toolbar: where the page buttons go for each set of switched-on modules, and that its
// buttons pass their commands to the main window while keeping one page highlighted.
#include "ResMgr/ResMgr.h"
#include "common/SysInfo.h"
#include "mainfram/ButtonToolbar.h"

#include <gtest/gtest.h>
#include <ui/testing.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
namespace uit = ui::testing;

namespace {

// One row of the table: which modules are switched on, and the left edge expected for each button.
// Both arrays share the module index, where 1 is SMS and 3 the call log. An expected x of -1 marks
// a module that gets no place.
struct PositionCase {
    BOOL loaded[4];
    int x[4];
};

class PageButtonPositionTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PageButtonPositionTest, VisibleButtonsSitSideBySideInModuleOrder)
{
    const PositionCase c = GetParam();
    int x[4];
    // x starts uninitialised, so the call has to fill all four entries, writing -1 for the modules
    // that are off.
    CButtonToolbar::PageButtonPositions(c.loaded, x);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(x[m], c.x[m]) << "module " << m;
}

// Places start at 209 and are 95 apart: 209, 304, 399, 494. A switched-off module leaves no gap,
// so the call log moves from 494 to 209 when it is alone.
INSTANTIATE_TEST_SUITE_P(Modules, PageButtonPositionTest,
                         ::testing::Values(PositionCase{{TRUE, TRUE, TRUE, TRUE}, {209, 304, 399, 494}},
                                           // calls and contacts off: SMS at 209, call log at 304
                                           PositionCase{{FALSE, TRUE, FALSE, TRUE}, {-1, 209, -1, 304}},
                                           PositionCase{{FALSE, FALSE, FALSE, TRUE}, {-1, -1, -1, 209}},
                                           PositionCase{{TRUE, FALSE, FALSE, FALSE}, {209, -1, -1, -1}}));

// The toolbar's parent, counting the commands it is posted.
class CommandSink : public CWnd {
public:
    std::vector<UINT> commands;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // The command is noted before the base class handles it. The low word is the command ID;
        // the high word carries the notification code and is dropped.
        if (msg == WM_COMMAND)
            commands.push_back(LOWORD(wParam));
        return CWnd::WindowProc(msg, wParam, lParam);
    }
};

TEST(ButtonToolbarTest, ButtonsPassCommandsAndHighlightOnce)
{
    uit::Install();
    const char* bin = std::getenv("NKDM_BIN_DIR");
    // Stops here when the variable is unset, because a path can't be built from a null pointer.
    ASSERT_NE(bin, nullptr);
    CSysInfo::SetAppDir(CString::FromUtf8(fs::path(bin).string()));
    ASSERT_EQ(CResMgr::Instance()->Init(), CResMgr::kInitOk);

    CommandSink sink;
    ASSERT_TRUE(sink.CreateEx(0, AfxRegisterWndClass(0), _T("toolbar parent"), WS_POPUP | WS_VISIBLE, 0, 0, 782, 80,
                              nullptr, nullptr));
    CButtonToolbar toolbar(&sink);
    ASSERT_TRUE(toolbar.Create(CButtonToolbar::IDD, &sink));
    toolbar.ShowWindow(SW_SHOW);

    CRect r;
    toolbar.GetWindowRect(&r);
    EXPECT_EQ(r.Width(), 782);   // the background's size
    EXPECT_EQ(r.Height(), 80);
    EXPECT_GE(toolbar.GetLogoCount(), 1u);

    CRadioButtonEx* sms = toolbar.GetButton(CButtonToolbar::ID_PAGE_SMS);
    ASSERT_NE(sms, nullptr);
    uit::Click(sms->GetSafeHwnd());
    // The second click lands on a page already highlighted: it must send its command again and
    // leave the button checked, not toggle it off.
    uit::Click(sms->GetSafeHwnd());
    // The commands are posted, so the queue has to run before the sink's list is compared.
    uit::Pump(50);
    EXPECT_EQ(toolbar.GetHighlighted(), static_cast<int>(CButtonToolbar::HIGHLIGHT_SMS));
    EXPECT_EQ(sms->m_bChecked, 1);
    const std::vector<UINT> twice = {CButtonToolbar::ID_PAGE_SMS, CButtonToolbar::ID_PAGE_SMS};
    EXPECT_EQ(sink.commands, twice);

    toolbar.SelectCall();
    EXPECT_EQ(sms->m_bChecked, 0);
    EXPECT_EQ(toolbar.GetButton(CButtonToolbar::ID_PAGE_CALL)->m_bChecked, 1);
    toolbar.UnselectAll();
    EXPECT_EQ(toolbar.GetHighlighted(), static_cast<int>(CButtonToolbar::HIGHLIGHT_NONE));

    // A disabled connect button sends nothing.
    toolbar.EnableConnect(FALSE);
    EXPECT_FALSE(toolbar.IsConnectEnabled());
    // Drops the two SMS commands, so that an empty list speaks for the connect button alone.
    sink.commands.clear();
    uit::Click(toolbar.GetButton(CButtonToolbar::ID_CONNECT)->GetSafeHwnd());
    // Gives a command sent by mistake time to arrive before the list is found empty.
    uit::Pump(20);
    EXPECT_TRUE(sink.commands.empty());
    toolbar.EnableConnect(TRUE);
    uit::Click(toolbar.GetButton(CButtonToolbar::ID_CONNECT)->GetSafeHwnd());
    uit::Pump(20);
    EXPECT_EQ(sink.commands, std::vector<UINT>{CButtonToolbar::ID_CONNECT});

    // The child window goes first, while its parent still exists.
    toolbar.DestroyWindow();
    sink.DestroyWindow();
}

}  // namespace
