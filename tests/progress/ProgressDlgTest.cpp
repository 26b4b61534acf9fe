// The progress window: bar, text, the optional cancel button.
#include "ProgressTestSupport.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMgr.h"
#include "controls/ProgressDlg.h"
#include "controls/ProgressThread.h"
#include "framework/Messages.h"

namespace {

// The owner window is a fixture member and the dialogs are locals of the test bodies, so the
// parent outlives each dialog created on it.
class ProgressDlgTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_parent.Make()); }
    static CString Text(CProgressDlg& dlg) {
        CString s;
        dlg.GetDlgItemText(CProgressDlg::IDC_PROGRESS_TEXT, s);
        return s;
    }
    static int Pos(CProgressDlg& dlg) {
        return static_cast<int>(dlg.SendDlgItemMessage(CProgressDlg::IDC_PROGRESS_BAR, PBM_GETPOS));
    }
    static CRect WindowRect(HWND h) {
        CRect r;
        ::GetWindowRect(h, &r);
        return r;
    }
    OwnerWnd m_parent;
};

TEST_F(ProgressDlgTest, WithoutCancelTheButtonIsHiddenAndTheWindowShorterByItsHeight) {
    CProgressDlg cancellable;
    // EnableCancel comes before Create, as the window gets its height and its button when it is
    // made.
    cancellable.EnableCancel();
    ASSERT_TRUE(cancellable.Create(L"Reading", &m_parent));
    CProgressDlg plain;
    ASSERT_TRUE(plain.Create(L"Reading", &m_parent));

    const CRect full = WindowRect(cancellable.GetSafeHwnd());
    const CRect shorter = WindowRect(plain.GetSafeHwnd());
    const CRect button = WindowRect(::GetDlgItem(cancellable.GetSafeHwnd(), CProgressDlg::IDC_PROGRESS_CANCEL));
    EXPECT_EQ(shorter.Width(), full.Width());
    // Both windows have the same text and parent, so the button's own height is the one difference
    // allowed between them.
    EXPECT_EQ(shorter.Height(), full.Height() - button.Height());
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(plain.GetSafeHwnd(), CProgressDlg::IDC_PROGRESS_CANCEL)));
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(cancellable.GetSafeHwnd(), CProgressDlg::IDC_PROGRESS_CANCEL)));
    EXPECT_TRUE(plain.IsWindowVisible());
    EXPECT_EQ(Text(plain), CString(L"Reading"));
}

TEST_F(ProgressDlgTest, EnterAndEscLeaveTheWindowOpen) {
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create(L"Working", nullptr));
    // IDOK and IDCANCEL are the commands a dialog gets for Enter and Esc, and a plain dialog would
    // close on either. Pumping afterwards lets a close that was only posted take effect before the
    // window is checked.
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
    ui::testing::Pump();
    EXPECT_TRUE(::IsWindow(dlg.GetSafeHwnd()));
}

TEST_F(ProgressDlgTest, BarFollowsMessagesAndCalls) {
    CProgressDlg dlg;
    dlg.SetProgress(40, L"ignored");   // no window yet: nothing happens
    ASSERT_TRUE(dlg.Create(L"Working", nullptr));
    EXPECT_EQ(dlg.SendMessage(WM_PROGRESS_POS, 33, 0), 1);
    EXPECT_EQ(Pos(dlg), 33);
    // The lower bound travels in wParam and the upper one in lParam. The range has to grow to 200
    // first, because the positions 150 and 160 used next lie beyond 100.
    EXPECT_EQ(dlg.SendMessage(WM_PROGRESS_RANGE, 0, 200), 1);
    dlg.SetProgress(150, CString());
    EXPECT_EQ(Pos(dlg), 150);
    EXPECT_EQ(Text(dlg), CString(L"Working"));   // an empty text keeps the old one
    dlg.SetProgress(160, L"Almost");
    EXPECT_EQ(Text(dlg), CString(L"Almost"));
    // The offset is relative to the current position: 160 - 10 = 150, and the text is left alone.
    dlg.OffsetPos(-10);
    EXPECT_EQ(Pos(dlg), 150);
    dlg.SetRange(0, 100);
    dlg.SetProgress(100, CString());
    EXPECT_EQ(Pos(dlg), 100);
}

TEST_F(ProgressDlgTest, CancelTellsTheParentThenShowsTheCancelText) {
    CProgressDlg dlg;
    dlg.EnableCancel();
    // The text is handed over before the window exists and is kept until the button is pressed;
    // until then the window shows the text given to Create.
    dlg.SetCancelText(L"Stopping...");
    ASSERT_TRUE(dlg.Create(L"Importing", &m_parent));
    HWND button = ::GetDlgItem(dlg.GetSafeHwnd(), CProgressDlg::IDC_PROGRESS_CANCEL);
    ui::testing::Click(button);
    ui::testing::Pump();
    // Exactly one notice reaches the parent. The button is disabled afterwards, so a second click
    // cannot ask again.
    EXPECT_EQ(m_parent.Got(WM_SMS_SEND_CANCEL).size(), 1u);
    EXPECT_EQ(Text(dlg), CString(L"Stopping..."));
    EXPECT_FALSE(::IsWindowEnabled(button));
}

TEST_F(ProgressDlgTest, ButtonAndCaptionHaveTextsEvenWithoutOwnEntries) {
    CProgressDlg dlg;
    dlg.EnableCancel();
    ASSERT_TRUE(dlg.Create(L"Working", nullptr));
    CString cancel, expected, caption;
    dlg.GetDlgItemText(CProgressDlg::IDC_PROGRESS_CANCEL, cancel);
    CResMgr::Instance()->GetString(expected, QVIDS_BUTTON_CANCEL);
    // Without this check the comparison below would also pass with two empty strings.
    EXPECT_FALSE(expected.IsEmpty());
    EXPECT_EQ(cancel, expected);
    dlg.GetWindowText(caption);
    EXPECT_FALSE(caption.IsEmpty());
}

TEST_F(ProgressDlgTest, JobErrorIsShownOnTheOwnersThread) {
    CString text;
    CResMgr::Instance()->GetString(text, QVIDS_READ_SMS_ERRO);
    // The answer is prepared before the call, since ShowJobError opens the box and returns only
    // once it is answered.
    ui::testing::ExpectMessageBox(IDOK);
    // The caption id goes in wParam and the text id in lParam, both as pointers cast to integers,
    // which is the layout a WM_PROGRESS_ERROR message carries. The box must show the looked-up
    // text, not the id.
    EXPECT_EQ(CProgressThread::ShowJobError(m_parent.GetSafeHwnd(), reinterpret_cast<WPARAM>(QVIDS_CAPTION_ERROR),
                                            reinterpret_cast<LPARAM>(QVIDS_READ_SMS_ERRO)),
              1);
    auto boxes = ui::testing::MessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, text);
    EXPECT_TRUE(boxes.back().type & MB_ICONERROR);
}

}  // namespace
