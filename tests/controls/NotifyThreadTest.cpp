// The notifier thread: ready when Start returns, driven by its thread messages,
// its pop-up reporting to the owner and the notify window, and a bounded Stop.
#include "ControlsTestSupport.h"

#include "ResMgr/ResMgr.h"
#include "call/NotifyThread.h"
#include "framework/Messages.h"

namespace {

using ui::testing::Pump;
using ui::testing::PumpUntil;

// These tests use the real thread and real timers, so they pump messages until a report arrives,
// within a time limit, instead of moving a clock.
class NotifyThreadTest : public ControlsTest {
protected:
    void TearDown() override
    {
        // The thread must end before the host goes, since its pop-up is owned by the host and
        // posts to it. Stopping a thread that was already stopped, or never started, does no harm.
        m_thread.Stop();
        ControlsTest::TearDown();
    }
    void Start(int mode)
    {
        ASSERT_TRUE(m_thread.Start(m_host.GetSafeHwnd(), mode));
        m_thread.SetNotifyWnd(m_host.GetSafeHwnd());
    }
    // The record lives on the heap because the thread reads it after this function has returned. A
    // successful post hands it to the thread, which frees it; after a failed one it still belongs
    // to the caller.
    BOOL PostShow(LPCTSTR title, LPCTSTR line1, DWORD stay, LPCTSTR line2 = nullptr)
    {
        auto* info = new SNotifyShowInfo;
        info->strTitle = title;
        info->strLine1 = line1;
        info->strLine2 = line2;
        info->dwAppear = 20;
        info->dwStay = stay;
        info->dwDisappear = 20;
        if (m_thread.PostThreadMessage(WM_CALL_NOTIFY_SHOW, reinterpret_cast<WPARAM>(info), 0))
            return TRUE;
        delete info;
        return FALSE;
    }
    // Reads the other thread's member directly. The window exists as soon as Start has returned.
    HWND Popup() { return m_thread.m_wndNotifier.GetSafeHwnd(); }

    CNotifyThread m_thread;
};

TEST_F(NotifyThreadTest, StartReturnsWithThePopUpReadyAndHidden)
{
    Start(CNotifyThread::kModeMessage);
    EXPECT_TRUE(m_thread.IsRunning());
    ASSERT_TRUE(::IsWindow(Popup()));
    EXPECT_FALSE(::IsWindowVisible(Popup()));
    EXPECT_EQ(m_thread.m_wndNotifier.GetOwnerWnd(), m_host.GetSafeHwnd());
    EXPECT_EQ(m_thread.m_wndNotifier.GetSize(), CSize(200, 136)) << "the shipped message skin";
    EXPECT_FALSE(m_thread.m_wndNotifier.IsStayShown());
}

TEST_F(NotifyThreadTest, MessageModeSlidesOutByItselfAndTellsTheMainWindow)
{
    Start(CNotifyThread::kModeMessage);
    ASSERT_TRUE(PostShow(L"New message", L"from 12345", 100));
    // Five reports make a full cycle, from the slide-in to the end of the slide-out. The host gets
    // them only while this thread pumps.
    EXPECT_TRUE(PumpUntil([&] { return m_host.Params(WM_NOTIFIER_SHOWN).size() >= 5; }, 8000));
    EXPECT_EQ(m_host.Params(WM_NOTIFIER_SHOWN), (std::vector<WPARAM>{1, 0, 1, 1, 0}));
    EXPECT_EQ(m_host.Count(WM_NOTIFIER_CLOSED), 1);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindowVisible(Popup()); }));
}

TEST_F(NotifyThreadTest, CallModeStaysUntilHidden)
{
    Start(CNotifyThread::kModeCall);
    EXPECT_TRUE(m_thread.m_wndNotifier.IsStayShown());
    ASSERT_TRUE(PostShow(L"Incoming call", L"Anna", 50));
    ASSERT_TRUE(PumpUntil([&] { return m_host.Params(WM_NOTIFIER_SHOWN) == std::vector<WPARAM>{1, 0}; }, 8000));
    // Several times the stay of 50 ms, so a pop-up that closed by itself would have reported it by
    // now.
    Pump(300);
    EXPECT_EQ(m_host.Count(WM_NOTIFIER_CLOSED), 0);
    EXPECT_TRUE(::IsWindowVisible(Popup()));

    m_thread.PostThreadMessage(WM_CALL_NOTIFY_HIDE, FALSE, 0);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindowVisible(Popup()); }));
    Pump(100);
    // Hiding sends reports of its own, so the number is taken after they have arrived and serves
    // as the baseline for the second hide.
    const size_t after = m_host.Params(WM_NOTIFIER_SHOWN).size();
    // Hiding what is hidden does nothing.
    m_thread.PostThreadMessage(WM_CALL_NOTIFY_HIDE, TRUE, 0);
    Pump(100);
    EXPECT_EQ(m_host.Params(WM_NOTIFIER_SHOWN).size(), after);
}

TEST_F(NotifyThreadTest, StayCommandKeepsAMessagePopUp)
{
    Start(CNotifyThread::kModeMessage);
    // Posted before the show request to the same queue, so the thread applies it first and this
    // pop-up already comes up without a stay time.
    m_thread.PostThreadMessage(WM_CALL_NOTIFY_ALWAY, TRUE, 0);
    ASSERT_TRUE(PostShow(L"New message", L"x", 30));
    ASSERT_TRUE(PumpUntil([&] { return m_host.Params(WM_NOTIFIER_SHOWN).size() >= 2; }, 8000));
    Pump(300);
    EXPECT_EQ(m_host.Count(WM_NOTIFIER_CLOSED), 0);
}

TEST_F(NotifyThreadTest, LongLineIsCutAndTheTitleIsNot)
{
    Start(CNotifyThread::kModeCall);
    const CString title(L"Incoming call from a caller whose title is long");
    const CString name(L"Bartholomew Fitzgerald-Montgomery of the Ninth Street Choir");
    ASSERT_TRUE(PostShow(title, name, 6000));
    ASSERT_TRUE(PumpUntil([&] { return m_host.Params(WM_NOTIFIER_SHOWN).size() >= 2; }, 8000));
    const CString text = m_thread.m_wndNotifier.GetText();
    // The text is the title, a line break of two characters and the first line, so the line begins
    // two characters after the title.
    ASSERT_EQ(text.Left(title.GetLength() + 2), title + L"\r\n");
    const CString line = text.Mid(title.GetLength() + 2);
    EXPECT_EQ(line.Right(3), CString(L"..."));
    EXPECT_LT(line.GetLength(), name.GetLength());
    // Without its three dots the cut line must be the beginning of the name, so characters are
    // dropped only at the end.
    EXPECT_EQ(name.Left(line.GetLength() - 3), line.Left(line.GetLength() - 3));
}

TEST_F(NotifyThreadTest, TheSecondLineStartsALineOfItsOwn)
{
    Start(CNotifyThread::kModeMessage);
    ASSERT_TRUE(PostShow(L"New message", L"+4912345", 6000, L"Priority: Normal"));
    ASSERT_TRUE(PumpUntil([&] { return m_host.Params(WM_NOTIFIER_SHOWN).size() >= 2; }, 8000));
    EXPECT_EQ(m_thread.m_wndNotifier.GetText(), CString(L"New message\r\n+4912345\r\nPriority: Normal"));
}

TEST_F(NotifyThreadTest, FittingKeepsWhatFitsAndGivesUpWhenNothingWould)
{
    CClientDC dc(&m_host);
    // The text acts as a marker: if it is still there after a failed call, the output was not
    // touched.
    CString out = L"unchanged";
    ASSERT_TRUE(CNotifyThread::FitWithEllipsis(&dc, L"Anna", 140, out));
    EXPECT_EQ(out, CString(L"Anna"));
    const CString longText(L"A rather long text that does not fit into the width at all");
    ASSERT_TRUE(CNotifyThread::FitWithEllipsis(&dc, longText, 140, out));
    EXPECT_EQ(out.Right(3), CString(L"..."));
    EXPECT_LT(dc.GetTextExtent(out).cx, 140);
    out = L"unchanged";
    // A width of 3 pixels leaves no room even for the dots, so the function returns FALSE instead
    // of a useless text.
    EXPECT_FALSE(CNotifyThread::FitWithEllipsis(&dc, longText, 3, out));
    EXPECT_EQ(out, CString(L"unchanged"));
}

TEST_F(NotifyThreadTest, ButtonsOfThePopUpReportToTheOwner)
{
    Start(CNotifyThread::kModeCall);
    ASSERT_TRUE(PostShow(L"Incoming call", L"Anna", 6000));
    ASSERT_TRUE(PumpUntil([&] { return m_host.Params(WM_NOTIFIER_SHOWN).size() >= 2; }, 8000));
    ui::testing::Click(m_thread.m_wndNotifier.GetAcceptBtn().GetSafeHwnd());
    // The button belongs to the other thread and its report comes back through the host's queue,
    // so the test waits for it before the next click.
    EXPECT_TRUE(PumpUntil([&] { return m_host.Count(WM_NOTIFIER_OK) == 1; }));
    ui::testing::Click(m_thread.m_wndNotifier.GetDismissBtn().GetSafeHwnd());
    EXPECT_TRUE(PumpUntil([&] { return m_host.Count(WM_NOTIFIER_CANCEL) == 1; }));
}

TEST_F(NotifyThreadTest, CancelButtonTakesANewSkinInItsPlace)
{
    Start(CNotifyThread::kModeCall);
    CBmpButton& dismiss = m_thread.m_wndNotifier.GetDismissBtn();
    CBmpButton& accept = m_thread.m_wndNotifier.GetAcceptBtn();
    CRect before;
    dismiss.GetWindowRect(&before);
    // The accept button is the control: its skin must be the same afterwards, which shows that the
    // message changed just the one button.
    const HBITMAP acceptSkin = accept.GetSkinHandle();
    const HBITMAP oldSkin = dismiss.GetSkinHandle();
    // Only pointers travel in the message, and the thread reads them later. That works because
    // resource names are constants that outlive the call.
    m_thread.PostThreadMessage(WM_CALL_NOTIFY_SETCANCELBTN, reinterpret_cast<WPARAM>(QVIDB_CALL_IGNORE),
                               reinterpret_cast<LPARAM>(QVIDS_BUTTON_IGNORE));
    ASSERT_TRUE(PumpUntil([&] { return dismiss.GetSkinHandle() != oldSkin; }));
    CString caption;
    dismiss.GetWindowText(caption);
    CString ignore;
    CResMgr::Instance()->GetString(ignore, QVIDS_BUTTON_IGNORE);
    EXPECT_EQ(caption, ignore);
    CRect after;
    dismiss.GetWindowRect(&after);
    // Just the corner is compared, as the new skin may have another size.
    EXPECT_EQ(after.TopLeft(), before.TopLeft());
    EXPECT_EQ(accept.GetSkinHandle(), acceptSkin);
}

TEST_F(NotifyThreadTest, StopEndsTheThreadAndCanBeCalledAgain)
{
    Start(CNotifyThread::kModeMessage);
    // The handle is saved now because the check after Stop needs the old value, when the thread's
    // window is gone.
    HWND popup = Popup();
    m_thread.Stop();
    EXPECT_FALSE(m_thread.IsRunning());
    EXPECT_FALSE(::IsWindow(popup));
    m_thread.Stop();
    CNotifyThread never;
    never.Stop();
    EXPECT_FALSE(never.IsRunning());
}

// A notifier thread that can be made to hang on a message of the test's.
class StuckThread : public CNotifyThread {
public:
    static constexpr UINT kHang = WM_USER + 1;
    // A manual reset event stays set once it is signalled, so a wait that begins after the release
    // passes at once.
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The thread is released first, or Stop would run into its time limit. The event is closed
    // last, because the thread may still be waiting on it until Stop has finished.
    ~StuckThread() override
    {
        SetEvent(release);
        Stop();
        CloseHandle(release);
    }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        // Thread messages have no window, so a message with the same number for the pop-up is not
        // caught. TRUE marks the message as handled and keeps it from the base class.
        if (pMsg->hwnd == nullptr && pMsg->message == kHang) {
            WaitForSingleObject(release, INFINITE);
            return TRUE;
        }
        return CNotifyThread::PreTranslateMessage(pMsg);
    }
};

TEST_F(NotifyThreadTest, StopGivesUpOnAHangingThreadAfterItsBound)
{
    StuckThread stuck;
    ASSERT_TRUE(stuck.Start(m_host.GetSafeHwnd(), CNotifyThread::kModeMessage));
    stuck.SetStopWait(200);
    ASSERT_TRUE(stuck.PostThreadMessage(StuckThread::kHang, 0, 0));
    // Gives the thread time to take the message and block, so that Stop meets a thread that is
    // really hanging.
    Pump(20);
    const DWORD start = GetTickCount();
    EXPECT_FALSE(stuck.Stop());
    const DWORD spent = GetTickCount() - start;
    // Less than the 200 that were set, because GetTickCount moves in steps of several milliseconds
    // and the measured time can come out shorter.
    EXPECT_GE(spent, 150U);
    EXPECT_LT(spent, 3000U) << "bounded, not the default wait";
    // A Stop that gives up leaves the thread running and the object usable, so a second Stop can
    // still succeed after the release.
    EXPECT_TRUE(stuck.IsRunning());
    SetEvent(stuck.release);
    EXPECT_TRUE(stuck.Stop());
    EXPECT_FALSE(stuck.IsRunning());
}

TEST_F(NotifyThreadTest, ShowRecordsLeftInTheQueueWhenTheThreadEndsAreFreedThere)
{
    StuckThread stuck;
    ASSERT_TRUE(stuck.Start(m_host.GetSafeHwnd(), CNotifyThread::kModeMessage));
    ASSERT_TRUE(stuck.PostThreadMessage(StuckThread::kHang, 0, 0));
    // The loop ends at the quit with the records still queued behind it; the end frees
    // them (a leak checker names them otherwise) and shows nothing.
    stuck.PostThreadMessage(WM_QUIT, 0, 0);
    // The quit was posted like any other thread message and keeps its place in the queue, so these
    // records arrive behind it. The thread is blocked meanwhile and cannot take one early.
    for (int i = 0; i < 3; ++i) {
        auto* info = new SNotifyShowInfo;
        info->strTitle = L"queued";
        if (!stuck.PostThreadMessage(WM_CALL_NOTIFY_SHOW, reinterpret_cast<WPARAM>(info), 0))
            delete info;
    }
    // The thread now leaves the blocked message, meets the quit next and ends without a call to
    // Stop.
    SetEvent(stuck.release);
    EXPECT_TRUE(PumpUntil([&] { return !stuck.IsRunning(); }));
    EXPECT_EQ(m_host.Count(WM_NOTIFIER_SHOWN), 0);
}

}  // namespace
