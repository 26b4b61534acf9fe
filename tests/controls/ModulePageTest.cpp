// The base of the module pages: the relay of device events with their data, packet ownership,
// observer registration, the close question and the frame.
#include "ControlsTestSupport.h"

#include "ResMgr/ResMgr.h"
#include "call/CallDlg.h"
#include "controls/ModulePage.h"
#include "framework/Messages.h"
#include "framework/ModuleCtrl.h"
#include "framework/QVMsg.h"

#include <malloc.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

namespace {

namespace uit = ui::testing;

// The page id is used twice, in the template and in Create, and the title id must match the item
// in kPageItems because the page's constructor receives it.
constexpr UINT kPageIdd = 29901;
constexpr int kTitleId = 29902;
constexpr uint32_t kSmallEvent = 61001;
constexpr uint32_t kBigEvent = 61002;
constexpr uint32_t kBareEvent = 61003;
// Large enough that a few hundred lost packets stand out clearly from the normal movement of the
// heap in the tests that measure it.
constexpr uint32_t kBigSize = 16 * 1024;

const DLGITEMTEMPLATEEX kPageItems[] = {
    {kTitleId, DLGK_STATIC, SS_LEFT | SS_CENTERIMAGE, 0, {12, 0, 300, 30}, L"Title"},
};
const DLGTEMPLATEEX kPageDlg = {kPageIdd, WS_CHILD | DS_CONTROL, 0, {0, 0, 400, 200}, L"", L"Arial", 9, FALSE,
                                kPageItems, std::size(kPageItems)};
UI_REGISTER_DIALOG(kPageDlg);

// Each row pairs an event id with the number of bytes to copy from the callback's pointer. A size
// of 0 means the event carries no data, so a null pointer is accepted for it.
const CModulePage::DeviceEvent kEvents[] = {
    {kSmallEvent, 4},
    {kBigEvent, kBigSize},
    {kBareEvent, 0},
};
// The relay has to be global because the library's callback has no context argument. It outlives
// the pages: creating a page attaches its window, destroying the page detaches it.
CModulePage::CDeviceRelay g_relay(kEvents, 0);

void Callback(uint32_t id, void* data)
{
    g_relay.Relay(id, data);
}

// The library's two calls, as the loader's pointers would hold them.
struct FakeLibrary {
    // The counters and the last pointer are static because the library calls are plain functions
    // without an object. They survive from test to test, so SetUp resets the counters and the
    // answer.
    static inline int registered = 0;
    static inline int unregistered = 0;
    static inline BOOL8 answer = 1;
    static inline void* lastObserver = nullptr;
    // The attempt is counted before the answer is chosen, so a refused registration still raises
    // the counter. Any kind other than a function observer is refused whatever the answer is set
    // to.
    static BOOL8 Register(void* observer, uint32_t kind)
    {
        ++registered;
        lastObserver = observer;
        return kind == RZ_OBSERVER_FUNCTION ? answer : 0;
    }
    static BOOL8 UnRegister(void* observer, uint32_t)
    {
        ++unregistered;
        lastObserver = observer;
        return 1;
    }
};
// The observer record below holds the addresses of these two variables and not their values, so a
// test can set them to null and the page finds the calls missing on its next attempt.
PFN_SMSRegisterObserver g_pfnRegister = &FakeLibrary::Register;
PFN_SMSUnRegisterObserver g_pfnUnRegister = &FakeLibrary::UnRegister;

const CModulePage::Observer kObserver = {MODULE_SMS, 0, &g_pfnRegister, &g_pfnUnRegister, &Callback, &g_relay,
                                         L"TEST"};

// The bytes are copied into a vector because the packet they come from is freed once the page has
// handled it. The thread id shows where the handler ran.
struct Event {
    DWORD id;
    std::vector<BYTE> data;
    DWORD thread;
};

// The page under test. The public fields set what the overridden hooks answer, and the counters
// and vectors record which hooks the base class called, in what order and with what argument.
class TestPage : public CModulePage {
public:
    explicit TestPage(CWnd* parent) : CModulePage(kPageIdd, parent, RGB(250, 240, 200), kTitleId, &kObserver) {}

    std::vector<Event> events;
    // Null means there is nothing to refuse, or below nothing unsaved to ask about. Otherwise the
    // value is the id of the text that the base class puts in its message box.
    LPCTSTR refusal = nullptr;
    LPCTSTR question = nullptr;
    BOOL keepResult = TRUE;
    int kept = 0, dropped = 0;
    // One entry for each call of OnCloseRefused, so both the number of calls and the argument can
    // be compared. FALSE stands for a plain refusal, TRUE for an unsaved change that stays open.
    std::vector<BOOL> refused;
    std::vector<UINT> cardStates;

protected:
    void OnDeviceEvent(DWORD id, const BYTE* data, DWORD len) override
    {
        // An event without data comes with a length of 0, which makes the range empty and leaves
        // an empty vector.
        events.push_back({id, std::vector<BYTE>(data, data + len), ::GetCurrentThreadId()});
    }
    LPCTSTR GetCloseRefusal() const override { return refusal; }
    LPCTSTR GetUnsavedQuestion() const override { return question; }
    BOOL KeepUnsaved() override
    {
        ++kept;
        return keepResult;
    }
    void DropUnsaved() override { ++dropped; }
    void OnCloseRefused(BOOL unsaved) override { refused.push_back(unsaved); }
    void OnCardStateChanged(UINT message) override { cardStates.push_back(message); }
};

CString Text(LPCTSTR id)
{
    return CResMgr::Text(id);
}

// Bytes in live heap blocks, as the C library counts them. Blocks of 16 KB lie below its default
// threshold for separate mappings, so the packets show up in this figure.
size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

class ModulePageTest : public ControlsTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the page is created as a child of its host window.
        ControlsTest::SetUp();
        FakeLibrary::registered = FakeLibrary::unregistered = 0;
        FakeLibrary::answer = 1;
        ASSERT_TRUE(m_page.Create(kPageIdd, &m_host));
        m_page.ShowWindow(SW_SHOW);
        uit::Pump();
    }
    void TearDown() override
    {
        // Some tests destroy the page themselves, so the handle is checked first. The page goes
        // before the base fixture is taken down, as it is a child of the host.
        if (m_page.GetSafeHwnd() != nullptr)
            m_page.DestroyWindow();
        ControlsTest::TearDown();
    }

    TestPage m_page{&m_host};
};

TEST_F(ModulePageTest, RelayDeliversIdAndACopyOfTheDataOnThePagesThread)
{
    EXPECT_EQ(g_relay.GetTarget(), m_page.GetSafeHwnd());
    std::vector<BYTE> big(kBigSize);
    // The pattern repeats only after 256 bytes, for example byte 37 is 259 cut to 3, so a copy
    // that is shifted or cut short does not compare equal.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<BYTE>(i * 7);
    const std::vector<BYTE> bigSent = big;
    uint32_t small = 0x11223344;
    std::atomic<int> posted{0};
    // The relay is called from a second thread, as a library would do it. The source buffers are
    // overwritten and the thread is joined before this thread pumps a message, so the page can see
    // the right values only if the relay made its own copy.
    std::thread library([&] {
        posted += g_relay.Relay(kSmallEvent, &small) ? 1 : 0;
        posted += g_relay.Relay(kBigEvent, big.data()) ? 1 : 0;
        posted += g_relay.Relay(kBareEvent, nullptr) ? 1 : 0;
        // The library reuses its buffers once the callback returns.
        small = 0;
        std::fill(big.begin(), big.end(), BYTE{0});
    });
    library.join();
    EXPECT_EQ(posted.load(), 3);
    // The handler runs in here, while this thread pumps its messages. Nothing was delivered during
    // the join.
    ASSERT_TRUE(uit::PumpUntil([&] { return m_page.events.size() == 3; }));

    const DWORD uiThread = ::GetCurrentThreadId();
    EXPECT_EQ(m_page.events[0].id, kSmallEvent);
    // The size is asserted so that the memcpy below cannot read past the end of the vector.
    ASSERT_EQ(m_page.events[0].data.size(), 4u);
    uint32_t got = 0;
    std::memcpy(&got, m_page.events[0].data.data(), 4);
    EXPECT_EQ(got, 0x11223344u);
    EXPECT_EQ(m_page.events[1].id, kBigEvent);
    EXPECT_EQ(m_page.events[1].data, bigSent);
    EXPECT_EQ(m_page.events[2].id, kBareEvent);
    EXPECT_TRUE(m_page.events[2].data.empty());
    for (const Event& e : m_page.events)
        EXPECT_EQ(e.thread, uiThread);
}

TEST_F(ModulePageTest, RelayDropsWhatThePageDoesNotTake)
{
    uint32_t value = 5;
    EXPECT_FALSE(g_relay.Relay(60999, &value));        // not in the table
    EXPECT_FALSE(g_relay.Relay(kSmallEvent, nullptr));  // data expected, none came
    const HWND page = m_page.GetSafeHwnd();
    // Detach clears the target only when it is given the attached window, so a page that goes late
    // cannot cut off another one that has attached since.
    g_relay.Detach(reinterpret_cast<HWND>(0x1));        // not the attached window: no effect
    EXPECT_EQ(g_relay.GetTarget(), page);
    m_page.DestroyWindow();
    EXPECT_EQ(g_relay.GetTarget(), nullptr);
    EXPECT_FALSE(g_relay.Relay(kSmallEvent, &value));   // no page any more
    // A packet posted in spite of the refusals would arrive during this pump, before the check
    // that there were no events.
    uit::Pump(20);
    EXPECT_TRUE(m_page.events.empty());
}

TEST_F(ModulePageTest, ThePageFreesEveryPacketAlsoWhenItTakesNothingFromIt)
{
    std::vector<BYTE> big(kBigSize, 0x5A);
    // Messages left from creating the page are handled now, so that their allocations do not fall
    // between the two measurements.
    uit::Pump();
    const size_t before = HeapInUse();
    constexpr int kPackets = 400;   // 6.4 MB if they stayed
    // Nothing is pumped inside the loop, so 400 packets of 16384 bytes, 6553600 bytes together,
    // wait in the queue at once.
    for (int i = 0; i < kPackets; ++i)
        ASSERT_TRUE(g_relay.Relay(kBigEvent, big.data()));
    ASSERT_TRUE(uit::PumpUntil([&] { return m_page.events.size() == kPackets; }, 5000));
    // The recorded events are copies of the same size as the packets and would hide the result.
    // Clearing frees their bytes, and shrinking gives back the array that held them.
    m_page.events.clear();
    m_page.events.shrink_to_fit();
    const size_t after = HeapInUse();
    // The margin of 1 MB allows for other allocations and is still far below the 6.4 MB that kept
    // packets would take.
    EXPECT_LT(after, before + 1024 * 1024) << "packets were not freed";
}

TEST_F(ModulePageTest, PacketsStillQueuedWhenThePageGoesAreFreed)
{
    std::vector<BYTE> big(kBigSize, 0x7E);
    uit::Pump();
    const size_t before = HeapInUse();
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(g_relay.Relay(kBigEvent, big.data()));
    // Messages queued for a destroyed window are no longer dispatched, so the handler that
    // normally frees a packet does not run for these. They have to be freed as part of the
    // teardown.
    m_page.DestroyWindow();
    uit::Pump(20);
    EXPECT_TRUE(m_page.events.empty());
    EXPECT_LT(HeapInUse(), before + 1024 * 1024) << "queued packets leaked with the page";
}

TEST_F(ModulePageTest, AFailedPostLeavesThePacketToTheRelayWhichFreesIt)
{
    std::vector<BYTE> big(kBigSize, 0x33);
    // A window that no longer exists: every post fails.
    CWnd gone;
    // The window is created and destroyed again only to obtain a handle that was valid once and
    // now makes each post fail.
    ASSERT_TRUE(gone.CreateEx(0, WC_STATIC, _T("gone"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    const HWND dead = gone.GetSafeHwnd();
    gone.DestroyWindow();
    g_relay.Attach(dead);
    const size_t before = HeapInUse();
    // A packet changes owner only when its post succeeds. On failure the relay still owns it, must
    // free it and reports FALSE.
    for (int i = 0; i < 400; ++i)
        EXPECT_FALSE(g_relay.Relay(kBigEvent, big.data()));
    EXPECT_LT(HeapInUse(), before + 1024 * 1024) << "a packet that was not posted leaked";
    // The relay is shared by the tests, so it is pointed back at the live page, which detaches
    // itself in TearDown.
    g_relay.Attach(m_page.GetSafeHwnd());
}

TEST_F(ModulePageTest, RegistersItsCallbackOnlyWhileTheLibraryOffersTheCall)
{
    // The page's observer names this module, so the fixture must have it loaded before a
    // registration can be expected to succeed.
    ASSERT_TRUE(CModuleCtrl::Instance()->IsModuleLoaded(MODULE_SMS));
    m_page.RegisterCallBack();
    EXPECT_TRUE(m_page.IsCallBackRegistered());
    EXPECT_EQ(FakeLibrary::registered, 1);
    EXPECT_EQ(FakeLibrary::lastObserver, reinterpret_cast<void*>(&Callback));
    m_page.UnRegisterCallBack();
    EXPECT_FALSE(m_page.IsCallBackRegistered());
    EXPECT_EQ(FakeLibrary::unregistered, 1);

    // A refused registration is not counted as one, and nothing is removed for it.
    FakeLibrary::answer = 0;
    m_page.RegisterCallBack();
    EXPECT_FALSE(m_page.IsCallBackRegistered());
    m_page.UnRegisterCallBack();
    // The count stays at 1 from the first round: after a refusal the page holds no registration,
    // so it has none to remove.
    EXPECT_EQ(FakeLibrary::unregistered, 1);

    // The library lacks the calls.
    g_pfnRegister = nullptr;
    g_pfnUnRegister = nullptr;
    m_page.RegisterCallBack();
    m_page.UnRegisterCallBack();
    EXPECT_FALSE(m_page.IsCallBackRegistered());
    // One accepted and one refused attempt make 2. The attempt with the null pointer never reached
    // the library.
    EXPECT_EQ(FakeLibrary::registered, 2);
    // The pointers are globals and would stay null for the tests that follow.
    g_pfnRegister = &FakeLibrary::Register;
    g_pfnUnRegister = &FakeLibrary::UnRegister;
}

struct CloseCase {
    const char* name;
    bool refuse;
    bool unsaved;
    int answer;        // the question's answer (0: no question expected)
    BOOL keepResult;
    BOOL result;
    int kept, dropped;
    std::vector<BOOL> refused;
};

TEST_F(ModulePageTest, CloseQuestionRefusesFirstThenOffersTheUnsavedChange)
{
    // The busy row has an unsaved change as well, which proves the order: only the refusal is
    // shown, nothing is kept or dropped, and the hook gets FALSE. In the row where keeping fails,
    // KeepUnsaved runs once and returns FALSE, so the close is refused and the hook gets TRUE.
    const CloseCase cases[] = {
        {"nothing", false, false, 0, TRUE, TRUE, 0, 0, {}},
        {"busy", true, true, 0, TRUE, FALSE, 0, 0, {FALSE}},
        {"yes", false, true, IDYES, TRUE, TRUE, 1, 0, {}},
        {"yes, keeping failed", false, true, IDYES, FALSE, FALSE, 1, 0, {TRUE}},
        {"no", false, true, IDNO, TRUE, TRUE, 0, 1, {}},
        {"cancel", false, true, IDCANCEL, TRUE, FALSE, 0, 0, {TRUE}},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_page.refusal = c.refuse ? QVIDS_SMS_OPERATING : nullptr;
        m_page.question = c.unsaved ? QVIDS_SMS_ASK_SAVE : nullptr;
        m_page.keepResult = c.keepResult;
        // One page serves all the rows, so the records of the previous row are cleared before the
        // next.
        m_page.kept = m_page.dropped = 0;
        m_page.refused.clear();
        uit::ClearMessageBoxes();
        if (c.refuse)
            uit::ExpectMessageBox(IDOK, Text(QVIDS_SMS_OPERATING));
        else if (c.answer != 0)
            uit::ExpectMessageBox(c.answer, Text(QVIDS_SMS_ASK_SAVE));
        EXPECT_EQ(m_page.EnableClose(), c.result);
        // An expected box that was never shown would still be pending here.
        EXPECT_EQ(uit::PendingMessageBoxes(), 0);
        EXPECT_EQ(m_page.kept, c.kept);
        EXPECT_EQ(m_page.dropped, c.dropped);
        EXPECT_EQ(m_page.refused, c.refused);
        const auto boxes = uit::MessageBoxes();
        // Asserted because the checks below read the first box. Each row shows at most one, even
        // if it is both busy and unsaved.
        ASSERT_EQ(boxes.size(), (c.refuse || c.answer != 0) ? 1u : 0u);
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0].caption, Text(QVIDS_CAPTION_PROMPT));
            EXPECT_NE(boxes[0].type & MB_SETFOREGROUND, 0u);
            EXPECT_EQ(boxes[0].type & MB_ICONMASK, c.refuse ? UINT(MB_ICONINFORMATION) : UINT(MB_ICONQUESTION));
        }
    }
}

TEST_F(ModulePageTest, NotesCardStatesAndNeverClosesOnEnterOrEsc)
{
    m_page.SendMessage(WM_SIMCARDOK);
    m_page.SendMessage(WM_NETCARDDISABLE);
    EXPECT_EQ(m_page.GetLastCardMsg(), static_cast<UINT>(WM_NETCARDDISABLE));
    EXPECT_EQ(m_page.cardStates, (std::vector<UINT>{WM_SIMCARDOK, WM_NETCARDDISABLE}));
    // These are the commands that the dialog manager sends for Enter and Esc. The page must
    // survive both, since it is embedded in the host and not closed by the keyboard.
    m_page.SendMessage(WM_COMMAND, IDOK);
    m_page.SendMessage(WM_COMMAND, IDCANCEL);
    uit::Pump();
    EXPECT_TRUE(::IsWindow(m_page.GetSafeHwnd()));
    // Compared with the count so far, so the test does not depend on activations during the setup.
    const int before = m_page.GetActivateCount();
    m_page.SendMessage(WM_MODULE_ACTIVATE);
    EXPECT_EQ(m_page.GetActivateCount(), before + 1);
}

TEST_F(ModulePageTest, FrameIsTheBandOverThePagesColour)
{
    uit::Pump();
    EXPECT_TRUE(uit::SaveWindowPng(m_page.GetSafeHwnd(), PngPath("module_page").c_str()));
    // The first point lies in the band at the top, the second well below it, where the colour
    // given to the TestPage constructor must show.
    EXPECT_EQ(uit::WindowPixel(m_page.GetSafeHwnd(), 350, 10), RGB(31, 99, 170));
    EXPECT_EQ(uit::WindowPixel(m_page.GetSafeHwnd(), 350, 150), RGB(250, 240, 200));
}

TEST_F(ModulePageTest, TheCallPageRefusesToCloseDuringACallAndTakesTheFocus)
{
    CCallDlg call(&m_host);
    ASSERT_TRUE(call.Create(CCallDlg::IDD, &m_host));
    call.ShowWindow(SW_SHOW);
    uit::Pump();
    EXPECT_TRUE(uit::SaveWindowPng(call.GetSafeHwnd(), PngPath("call_page_frame").c_str()));
    EXPECT_TRUE(call.EnableClose());
    // A call comes in: the page rings.
    SCallEventIncomType in{};
    in.hCall = 7;
    // Eight bytes are the seven digits and the terminating zero.
    std::memcpy(in.szCallNumber, "5550100", 8);
    // SendMessage returns only after the page has handled the packet, so the call state can be
    // checked at once. The packet belongs to the page from here on, and the test does not free it.
    call.SendMessage(WM_QVMSG, 0,
                     reinterpret_cast<LPARAM>(QVMsg::Create(RZ_CALL_EVENT_INCOM, reinterpret_cast<const BYTE*>(&in),
                                                            sizeof in)));
    ASSERT_TRUE(call.IsCallActive());
    uit::ExpectMessageBox(IDOK, Text(QVIDS_CALL_TALKING_NO_CLOSE));
    EXPECT_FALSE(call.EnableClose());
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    // The focus may be on the page itself or on one of its controls; both count as taken.
    const HWND focus = ::GetFocus();
    EXPECT_TRUE(focus == call.GetSafeHwnd() || ::IsChild(call.GetSafeHwnd(), focus));
    // Losing the card ends the call as far as the page knows.
    call.SendMessage(WM_NONETCARD);
    EXPECT_FALSE(call.IsCallActive());
    call.DestroyWindow();
}

}  // namespace
