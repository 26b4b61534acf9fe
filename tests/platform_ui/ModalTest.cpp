// Modal loops keep serving messages that other threads send.
#include <atomic>
#include <thread>

#include "UiTestSupport.h"

using namespace ui::testing;

namespace {
const DLGITEMTEMPLATEEX kItems[] = {
    {IDOK, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {10, 50, 60, 14}, L"OK"},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {80, 50, 60, 14}, L"Cancel"},
};
// Each dialog class in these tests is built on template 9001. It lacks WS_VISIBLE, so a dialog
// starts hidden.
const DLGTEMPLATEEX kDlg = {9001, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER, 0, {0, 0, 160, 80},
                            L"Modal", nullptr, 8, TRUE, kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

// The worker's send blocks until the modal loop has run OnWorker on the dialog's thread. Only then
// does the worker post the OK click that ends DoModal, so a loop that ignored sends would never
// finish.
class WorkerDlg : public CDialog {
public:
    WorkerDlg() : CDialog(9001) {}
    std::thread worker;
    std::atomic<LRESULT> answer{0};
    DWORD handledOn = 0;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The handle is copied before the thread starts, so the worker does not read m_hWnd while
        // the dialog may be closing.
        HWND h = m_hWnd;
        worker = std::thread([this, h] {
            answer = ::SendMessage(h, WM_USER + 2, 5, 0);
            ::PostMessage(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        return TRUE;
    }
    afx_msg LRESULT OnWorker(WPARAM wp, LPARAM) {
        handledOn = GetCurrentThreadId();
        // The worker sends 5, so its answer is 37 + 5 = 42.
        return 37 + (LRESULT)wp;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(WorkerDlg, CDialog)
    ON_MESSAGE(WM_USER + 2, OnWorker)
END_MESSAGE_MAP()
}  // namespace

class ModalTest : public UiTest {};

TEST_F(ModalTest, DoModalServesASendFromAWorker) {
    WorkerDlg dlg;
    INT_PTR r = dlg.DoModal();
    // The join must come before dlg goes out of scope, because destroying a std::thread that is
    // still joinable ends the process.
    dlg.worker.join();
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(dlg.answer.load(), 42);
    EXPECT_EQ(dlg.handledOn, GetCurrentThreadId());
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(ModalTest, OwnerIsDisabledWhileTheDialogRuns) {
    HWND owner = MakeWindow();
    struct D : CDialog {
        HWND owner = nullptr;
        BOOL ownerEnabled = TRUE;
        D(CWnd* p) : CDialog(9001, p) {}
        BOOL OnInitDialog() override {
            ownerEnabled = ::IsWindowEnabled(owner);
            // The click is posted, not sent, so it is handled once the modal loop runs and DoModal
            // has its normal way out.
            PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return TRUE;
        }
    } dlg(CWnd::FromHandle(owner));
    // The handle must be set before DoModal, because OnInitDialog reads it.
    dlg.owner = owner;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(dlg.ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(ModalTest, QuitMessageEndsTheModalLoop) {
    struct D : CDialog {
        D() : CDialog(9001) {}
        BOOL OnInitDialog() override {
            PostQuitMessage(3);
            return TRUE;
        }
    } dlg;
    // A quit ends the loop with -1, which can't be mistaken for a button's ID.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

namespace {
// The dialog is still hidden while it initialises; its first tab stop must take
// the focus all the same, or Enter and Esc reach nothing.
class FocusDlg : public CDialog {
public:
    FocusDlg() : CDialog(9001) {}
    HWND focused = nullptr, first = nullptr;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        ::PostMessage(m_hWnd, WM_USER + 3, 0, 0);
        // TRUE leaves the choice of focus to the dialog, which sets it after this method returns.
        // The check is therefore posted and made later, in OnCheck.
        return TRUE;
    }
    afx_msg LRESULT OnCheck(WPARAM, LPARAM) {
        // The focus is read before EndDialog, since closing moves it elsewhere.
        focused = ::GetFocus();
        first = GetDlgItem(IDOK)->m_hWnd;
        EndDialog(IDCANCEL);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(FocusDlg, CDialog)
    ON_MESSAGE(WM_USER + 3, OnCheck)
END_MESSAGE_MAP()
}  // namespace

TEST_F(ModalTest, FirstTabStopHasTheFocusWhenTheDialogOpens) {
    FocusDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Without this check two null handles would compare equal and the test would pass for nothing.
    ASSERT_NE(dlg.first, nullptr);
    EXPECT_EQ(dlg.focused, dlg.first);
}
