// The quit confirmation dialog: its answers by button and by key, run modally.
#include "ProfilesTestSupport.h"

#include "mainfram/DlgQuitConfirmation.h"

using namespace proftest;

namespace {

using Q = CDlgQuitConfirmation;

// shutDown is compared only when result is IDOK.
struct Answer {
    INT_PTR result;
    BOOL shutDown;
};

// Opens the dialog modally and acts on it from inside its loop.
Answer RunQuitDialog(const std::function<void(HWND)>& act)
{
    // The step must exist before DoModal, which blocks until the dialog ends. It is declared after
    // dlg and so destroyed first, which keeps the captured reference valid for the timer.
    // GetSafeHwnd stays null until the window is created, and the step waits for that.
    Q dlg;
    ModalStep step([&dlg] { return dlg.GetSafeHwnd(); }, act);
    const INT_PTR result = dlg.DoModal();
    EXPECT_TRUE(step.Ran());
    return {result, dlg.IsShutDown()};
}

std::function<void(HWND)> Press(UINT vk)
{
    // Captures vk by value, since the function outlives this call. The focus must be on a child of
    // the dialog, or the key would not test the dialog's handling.
    return [vk](HWND d) {
        EXPECT_TRUE(::GetFocus() != nullptr && ::IsChild(d, ::GetFocus())) << "focus " << ::GetFocus();
        ui::testing::PressKey(vk);
    };
}

std::function<void(HWND)> ClickOn(int id)
{
    return [id](HWND d) { ui::testing::Click(::GetDlgItem(d, id)); };
}

class QuitDlgTest : public ProfilesTest {};

TEST_F(QuitDlgTest, ButtonsAndKeysGiveTheirAnswers)
{
    struct Case {
        const char* what;
        std::function<void(HWND)> act;
        INT_PTR result;
        BOOL shutDown;
    } const cases[] = {
        {"quit button", ClickOn(Q::IDC_QUIT_APP), IDOK, FALSE},
        {"shut-down button", ClickOn(Q::IDC_QUIT_SHUTDOWN), IDOK, TRUE},
        {"cancel button", ClickOn(IDCANCEL), IDCANCEL, FALSE},
        {"Q", Press('Q'), IDOK, FALSE},
        {"S", Press('S'), IDOK, TRUE},
        {"C", Press('C'), IDCANCEL, FALSE},
        {"Esc", Press(VK_ESCAPE), IDCANCEL, FALSE},
        {"Enter on the first button", Press(VK_RETURN), IDOK, FALSE},
        {"window close", [](HWND d) { ::PostMessage(d, WM_CLOSE, 0, 0); }, IDCANCEL, FALSE},
    };
    // Each case gets a new dialog, so no state carries over from the previous answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = RunQuitDialog(c.act);
        EXPECT_EQ(a.result, c.result);
        if (a.result == IDOK) {
            EXPECT_EQ(a.shutDown, c.shutDown);
        }
    }
}

// The codes overlap: VK_F2 is 0x71, 'q'; VK_F4 is 0x73, 's'; VK_NUMPAD3 is 0x63, 'c'. VK_F1 and
// VK_NUMPAD1 are 0x70 and 0x61, 'p' and 'a', which are not answers.
TEST_F(QuitDlgTest, FunctionAndKeypadKeysMeanNothing)
{
    // Their codes are those of the lower-case q, s and c.
    for (UINT vk : {static_cast<UINT>(VK_F2), static_cast<UINT>(VK_F4), static_cast<UINT>(VK_NUMPAD3),
                    static_cast<UINT>(VK_F1), static_cast<UINT>(VK_NUMPAD1)}) {
        SCOPED_TRACE(vk);
        bool stillOpen = false;
        const Answer a = RunQuitDialog([vk, &stillOpen](HWND d) {
            ui::testing::PressKey(vk);
            ui::testing::Pump(20);
            // Needed besides the result: if VK_F4 acted as S, the dialog would also return IDOK
            // with shutDown set, and only this flag would show it. The S that follows ends the
            // dialog and proves it still takes keys.
            stillOpen = ::IsWindowVisible(d) != FALSE;
            ui::testing::PressKey('S');
        });
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(a.result, IDOK);
        EXPECT_TRUE(a.shutDown);
    }
}

TEST_F(QuitDlgTest, ShowsItsTextsAndIcon)
{
    const Answer a = RunQuitDialog([](HWND d) {
        EXPECT_EQ(ItemText(d, Q::IDC_QUIT_TEXT), Utf8(Text(_T("IDD103_1193"))));
        EXPECT_EQ(ItemText(d, Q::IDC_QUIT_SHUTDOWN), Utf8(Text(_T("IDD103_1195"))));
        EXPECT_NE(::SendMessage(::GetDlgItem(d, Q::IDC_QUIT_ICON), STM_GETICON, 0, 0), 0);
        // Lets pending messages, painting among them, run before the picture is taken. The picture
        // is only saved, not compared.
        ui::testing::Pump(50);
        const std::string path = PictureDir() + "/quit_confirmation.png";
        EXPECT_TRUE(ui::testing::SaveWindowPng(d, path.c_str())) << path;
        ui::testing::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(a.result, IDCANCEL);
}

}  // namespace
