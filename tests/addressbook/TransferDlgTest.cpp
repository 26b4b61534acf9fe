// The transfer progress window and the field chooser, driven from a worker thread as the
// transfers drive them.
#include "AddressbookFixture.h"

#include "../pickers/PickersFixture.h"

#include "ResMgr/ResMgr.h"
#include "addressbook/AddrProgressDlg.h"
#include "addressbook/AddressbookSelField.h"
#include "framework/Messages.h"

#include <atomic>
#include <thread>

namespace abtest {
namespace {

using Sel = CAddressbookSelField;

// Holds the progress window on the test's own thread, which plays the user-interface thread, and
// runs the transfer's side of the calls on a second one.
class TransferDlgTest : public AddressbookTest {
protected:
    void Open(bool cancellable = false)
    {
        m_dlg = std::make_unique<CAddrProgressDlg>();
        if (cancellable)
            m_dlg->EnableCancel();
        ASSERT_TRUE(m_dlg->CreateModeless(nullptr));
        uit::Pump();
    }
    HWND Dlg() const { return m_dlg->GetSafeHwnd(); }
    CString Shown(int id) const
    {
        CString s;
        m_dlg->GetDlgItem(id)->GetWindowText(s);
        return s;
    }
    // Runs body on a worker thread while the user-interface thread serves it.
    void OnWorker(const std::function<void()>& body)
    {
        // The calls made by body may wait for an answer from the window's thread. This thread
        // therefore has to pump messages until done is set; joining first would leave both threads
        // waiting for each other.
        std::atomic<bool> done{false};
        std::thread worker([&] {
            body();
            done = true;
        });
        EXPECT_TRUE(uit::PumpUntil([&] { return done.load(); }, 20000));
        worker.join();
        // Delivers what the worker posted without waiting for it, so that the window shows it
        // before the test looks.
        uit::Pump();
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, because a test may have made the
        // page its parent.
        m_dlg.reset();
        AddressbookTest::TearDown();
    }
    std::unique_ptr<CAddrProgressDlg> m_dlg;
};

TEST_F(TransferDlgTest, OpensWithTheWaitTextAndTakesItsOperationText)
{
    Open();
    EXPECT_EQ(Shown(CAddrProgressDlg::IDC_ADDR_PROGRESS_TEXT), Res(QVIDS_ADRBK_PROGRESS));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(Dlg(), IDCANCEL)));
    m_dlg->SetTextId(QVIDS_ADDR_PROC_ADDRTOFILE);
    m_dlg->SetTitle(L"Contacts");
    EXPECT_EQ(Shown(CAddrProgressDlg::IDC_ADDR_PROGRESS_TEXT), Res(QVIDS_ADDR_PROC_ADDRTOFILE));
    CString title;
    m_dlg->GetWindowText(title);
    EXPECT_EQ(title, CString(L"Contacts"));
    // Enter and Esc leave a window without Cancel open.
    ::SendMessage(Dlg(), WM_COMMAND, IDOK, 0);
    ::SendMessage(Dlg(), WM_COMMAND, IDCANCEL, 0);
    // SendMessage returns only after the window has handled the command, so no pumping is needed
    // before these checks.
    EXPECT_TRUE(::IsWindow(Dlg()));
    EXPECT_FALSE(m_dlg->IsCancelled());
}

TEST_F(TransferDlgTest, AWorkerMovesTheBarAndTheTextWithoutWaiting)
{
    Open();
    OnWorker([&] {
        EXPECT_TRUE(CAddrProgressDlg::PostCount(Dlg(), 1, 3));
        EXPECT_TRUE(CAddrProgressDlg::PostTextId(Dlg(), QVIDS_ADDR_PROC_FILETOADDR));
    });
    // 1 of 3 is 33.3 percent, rounded down. The position kept by the window and that of the bar
    // itself must agree.
    EXPECT_EQ(m_dlg->GetPos(), 33);
    EXPECT_EQ(m_dlg->m_progress.GetPos(), 33);
    EXPECT_EQ(Shown(CAddrProgressDlg::IDC_ADDR_PROGRESS_TEXT), Res(QVIDS_ADDR_PROC_FILETOADDR));
    ASSERT_TRUE(uit::SaveWindowPng(Dlg(), PicturePath("transfer-progress.png").c_str()));
}

TEST_F(TransferDlgTest, CountsGiveThePercentageWithinItsBounds)
{
    // A total of zero gives 0 instead of a division by zero, and a count above the total stops at
    // 100. In the last case done times 100 does not fit in 32 bits, so the product needs a wider
    // type; the result is just below 100 and rounds down to 99.
    const struct {
        UINT done, total;
        int percent;
    } cases[] = {{0, 0, 0}, {5, 0, 0}, {0, 7, 0}, {1, 3, 33}, {2, 3, 66}, {3, 3, 100}, {9, 3, 100},
                 {4000000000u, 4000000001u, 99}};
    for (const auto& c : cases)
        EXPECT_EQ(CAddrProgressDlg::PercentOf(c.done, c.total), c.percent) << c.done << "/" << c.total;
    Open();
    m_dlg->SetPos(250);
    EXPECT_EQ(m_dlg->GetPos(), 100);
    m_dlg->SetPos(-4);
    EXPECT_EQ(m_dlg->GetPos(), 0);
}

TEST_F(TransferDlgTest, CancelSetsTheTokenOnceAndTellsTheOwner)
{
    OpenPage();
    m_dlg = std::make_unique<CAddrProgressDlg>();
    // Cancel, its text and the window to be told are all set before the window is created.
    m_dlg->EnableCancel();
    m_dlg->SetCancelText(L"Stopping...");
    m_dlg->SetCancelNotify(m_host->GetSafeHwnd(), WM_SMS_SEND_CANCEL);
    ASSERT_TRUE(m_dlg->CreateModeless(m_page.get()));
    uit::Pump();
    // The copy shares the flag with the window instead of pointing into it, so a worker that holds
    // one can still read it after the window is destroyed.
    const CAddrProgressDlg::CancelToken token = m_dlg->GetCancelToken();
    const HWND cancel = ::GetDlgItem(Dlg(), IDCANCEL);
    ASSERT_TRUE(::IsWindowVisible(cancel));
    ASSERT_TRUE(uit::SaveWindowPng(Dlg(), PicturePath("transfer-progress-cancel.png").c_str()));
    uit::Click(cancel);
    uit::Pump();
    EXPECT_TRUE(token->load());
    EXPECT_TRUE(m_dlg->IsCancelled());
    // The button is disabled by the first click, so the user cannot cancel a second time while the
    // work is stopping.
    EXPECT_FALSE(::IsWindowEnabled(cancel));
    EXPECT_EQ(Shown(CAddrProgressDlg::IDC_ADDR_PROGRESS_TEXT), CString(L"Stopping..."));
    m_dlg.reset();
    EXPECT_TRUE(token->load()) << "the token outlives the window";
}

TEST_F(TransferDlgTest, AWorkersBoxIsShownByTheWindowsThread)
{
    Open();
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_ERROR_SIM));
    int answer = 0;
    // The worker waits inside ShowBoxId until the box is answered, and OnWorker joins it before
    // returning, so answer can be read without a lock.
    OnWorker([&] { answer = CAddrProgressDlg::ShowBoxId(Dlg(), QVIDS_ADRBK_ERROR_SIM, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR); });
    EXPECT_EQ(answer, IDOK);
    const auto boxes = uit::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, Res(QVIDS_CAPTION_ERROR));
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    // A window that is gone answers nothing and shows nothing.
    const HWND gone = Dlg();
    m_dlg.reset();
    OnWorker([&] { answer = CAddrProgressDlg::ShowBoxId(gone, QVIDS_ADRBK_ERROR_SIM, QVIDS_CAPTION_ERROR, MB_OK); });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(uit::MessageBoxes().size(), 1u);
}

TEST_F(TransferDlgTest, TheFieldChooserShowsTheEntryAndCarriesTheChoice)
{
    Open();
    // The start values differ from the expected results: field 0 is mobile and must become 1,
    // home, while again must turn FALSE because "apply to all" means not to ask again.
    UINT field = 0;
    BOOL again = TRUE;
    BOOL ok = FALSE;
    pickers::Script script;
    script.On(Sel::IDC_FIELD_HOME, [&](HWND dlg) {
        EXPECT_EQ(pickers::Text(dlg, Sel::IDC_FIELD_NAME), CString(L"Anna Smith"));
        EXPECT_EQ(pickers::Text(dlg, Sel::IDC_FIELD_NUMBER), CString(L"+4912345"));
        EXPECT_TRUE(pickers::Checked(dlg, Sel::IDC_FIELD_MOBILE));
        EXPECT_TRUE(uit::SaveWindowPng(dlg, PicturePath("field-chooser.png").c_str()));
        pickers::Tick(dlg, Sel::IDC_FIELD_HOME);
        pickers::Tick(dlg, Sel::IDC_FIELD_APPLY_ALL);
        pickers::Press(dlg, IDOK);
    });
    OnWorker([&] { ok = CAddrProgressDlg::AskField(Dlg(), L"Anna Smith", L"+4912345", &field, &again); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(field, 1u);
    EXPECT_FALSE(again);
    EXPECT_TRUE(script.Done());
}

TEST_F(TransferDlgTest, TheFieldChooserPreselectsTheLastChoiceAndCancelWritesNothing)
{
    Open();
    // Field 2 is office, which the chooser must show as ticked. ok starts as TRUE so that the
    // FALSE below can only come from the call.
    UINT field = 2;
    BOOL again = TRUE;
    BOOL ok = TRUE;
    pickers::Script script;
    script.On(Sel::IDC_FIELD_OFFICE, [&](HWND dlg) {
        EXPECT_TRUE(pickers::Checked(dlg, Sel::IDC_FIELD_OFFICE));
        // Changes the selection before cancelling, to show that the choice is written back on OK
        // alone.
        pickers::Tick(dlg, Sel::IDC_FIELD_MOBILE);
        pickers::Press(dlg, IDCANCEL);
    });
    OnWorker([&] { ok = CAddrProgressDlg::AskField(Dlg(), L"Bob", L"123", &field, &again); });
    EXPECT_TRUE(script.Done()) << "the chooser was shown";
    EXPECT_FALSE(ok);
    EXPECT_EQ(field, 2u);
    EXPECT_TRUE(again);
}

TEST_F(TransferDlgTest, ALongNameIsShortenedToTheChoosersWidth)
{
    Open();
    const CString longName(L"Bartholomew Maximilian Featherstonehaugh-Cholmondeley of Lower Wallop");
    UINT field = 0;
    BOOL again = TRUE;
    pickers::Script script;
    script.On(Sel::IDC_FIELD_NAME, [&](HWND dlg) {
        const CString shown = pickers::Text(dlg, Sel::IDC_FIELD_NAME);
        // The name must be shortened by the chooser with a visible ellipsis, not merely clipped by
        // the control, so the window text itself is shorter.
        EXPECT_LT(shown.GetLength(), longName.GetLength());
        EXPECT_EQ(shown.Right(3), CString(L"..."));
        pickers::Press(dlg, IDOK);
    });
    OnWorker([&] { EXPECT_TRUE(CAddrProgressDlg::AskField(Dlg(), longName, L"1", &field, &again)); });
    // OK with nothing ticked returns the preselected mobile field and leaves again TRUE, so the
    // next entry would be asked about.
    EXPECT_EQ(field, 0u);
    EXPECT_TRUE(again);
}

}  // namespace
}  // namespace abtest
