// The call page's dial pad, keyboard and tones on the line, the volume row and Mute, against
// the virtual modem.
#include "CallFixture.h"

#include "call/CallBmpVolume.h"
#include "call/CallDlg.h"
#include "framework/Messages.h"
#include "netapi/ApiLoader.h"

#include <memory>

namespace calltest {
namespace {

namespace uit = ui::testing;
using D = CCallDlg;

// A Clr press measured on a clock the test sets.
class ClockedCallDlg : public CCallDlg {
public:
    using CCallDlg::CCallDlg;
    DWORD now = 1000;

protected:
    // The page reads its pad time here, so a press lasts exactly as long as the test moves now
    // between mouse down and mouse up.
    DWORD GetPadTicks() const override { return now; }
};

// Adds the steps the pad tests share. Volumes are read and set through the device API and not
// through the page, so a test can compare the two.
class PadTest : public OpenPageTest<ClockedCallDlg> {
protected:
    CString Field() const
    {
        TCHAR buf[128] = {};
        ::GetWindowText(Item(D::IDC_CALL_NUMBER), buf, 127);
        return CCallTransEdit::StripBreaks(buf);
    }
    // Brings the page into a connected call: type, dial, let the modem's time run on, have the far
    // end answer. The focus then leaves the number field, so keys pressed later count as tones. A
    // failed ASSERT returns only from here and not from the calling test.
    void Talk()
    {
        uit::Type(Item(D::IDC_CALL_NUMBER), L"5550100");
        Click(D::IDC_CALL_DIAL);
        Advance(300);
        ASSERT_EQ(Command("call answer"), "OK");
        Settle();
        ASSERT_EQ(page->GetCallStatus(), D::Call_Status_Talking);
        ::SetFocus(Item(D::IDC_CALL_DIAL));
    }
    static BYTE Volume(BYTE kind, BYTE* max = nullptr)
    {
        BYTE v = 0, m = 0;
        uint32_t err = 0;
        EXPECT_TRUE(ApiSRVGetDeviceVolume(kind, &v, &m, &err));
        if (max != nullptr)
            *max = m;
        return v;
    }
    static void SetVolume(BYTE kind, BYTE v)
    {
        BYTE m = 0;
        uint32_t err = 0;
        ASSERT_TRUE(ApiSRVSetDeviceVolume(kind, v, &m, &err));
    }
};

TEST(VolumeSlider, PixelsOfTheLevel)
{
    // Maximum 5 over 220 columns: level 5 leaves only the last column inactive, level 0 all.
    EXPECT_EQ(CCallBmpVolume::PixelOfPos(5, 0, 5, 220), 219);
    EXPECT_EQ(CCallBmpVolume::PixelOfPos(0, 0, 5, 220), 0);
    // Level 3 of 5 over the last column index 219 is 3 * 219 / 5 = 131.4, cut to 131.
    EXPECT_EQ(CCallBmpVolume::PixelOfPos(3, 0, 5, 220), 131);
    EXPECT_EQ(CCallBmpVolume::PosOfPixel(219, 0, 5, 220), 5);
    EXPECT_EQ(CCallBmpVolume::PosOfPixel(0, 0, 5, 220), 0);
    // A device maximum of 0: no width to share, nothing divides by it.
    EXPECT_EQ(CCallBmpVolume::PixelOfPos(0, 0, 0, 220), 0);
    EXPECT_EQ(CCallBmpVolume::PosOfPixel(100, 0, 0, 220), 0);
}

TEST_F(PadTest, VolumeButtonsStepTheDeviceVolumeWithinItsRange)
{
    BYTE max = 0;
    Volume(RZ_VOLUME_EARPIECE, &max);
    // The steps below are written for a range of 0 to 5, so a device with another maximum stops
    // the test here.
    ASSERT_EQ(max, 5);
    // At both ends the press must leave the level as it is: 0 does not wrap round on the way down,
    // and 5 is not passed on the way up.
    const struct {
        BYTE start;
        int button;
        BYTE after;
    } cases[] = {
        {0, D::IDC_VOLUME_DOWN, 0}, {0, D::IDC_VOLUME_UP, 1}, {3, D::IDC_VOLUME_UP, 4},
        {3, D::IDC_VOLUME_DOWN, 2}, {5, D::IDC_VOLUME_UP, 5}, {5, D::IDC_VOLUME_DOWN, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.start) << " " << c.button);
        // The level is set at the device, so the expected result shows that a button steps from
        // the device's present level and not from where the last case left the slider.
        SetVolume(RZ_VOLUME_EARPIECE, c.start);
        Click(c.button);
        EXPECT_EQ(Volume(RZ_VOLUME_EARPIECE), c.after);
        EXPECT_EQ(page->GetVolumeSlider().GetPos(), c.after);
        EXPECT_EQ(page->GetVolumeSlider().GetRangeMax(), 5);
    }
    // Without a usable card the buttons do nothing.
    page->SendMessage(WM_NETCARDINSERT);
    // The last case ended at 4, so reading 4 again proves that this press was ignored.
    Click(D::IDC_VOLUME_UP);
    EXPECT_EQ(Volume(RZ_VOLUME_EARPIECE), 4);
}

TEST_F(PadTest, DraggingTheSliderSetsTheDeviceVolume)
{
    SetVolume(RZ_VOLUME_EARPIECE, 1);
    page->SendMessage(WM_NETCARDENABLE);
    const HWND slider = Item(D::IDC_VOLUME_SLIDER);
    // The press is near level 1 and the drag ends on the last column, which stands for the maximum
    // of 5 on a slider 220 wide.
    uit::MouseDown(slider, POINT{40, 9});
    uit::MouseMove(slider, POINT{219, 9});
    uit::MouseUp(slider, POINT{219, 9});
    uit::Pump(20);
    EXPECT_EQ(Volume(RZ_VOLUME_EARPIECE), 5);
    EXPECT_EQ(page->GetVolumeSlider().GetPos(), 5);
    // A plain click also sets the level: on a width of 220, column 90 is 90 * 5 / 219, about 2.05,
    // and so level 2.
    uit::MouseDown(slider, POINT{90, 9});
    uit::MouseUp(slider, POINT{90, 9});
    uit::Pump(20);
    EXPECT_EQ(Volume(RZ_VOLUME_EARPIECE), 2);
    EXPECT_EQ(page->GetVolumeSlider().GetPos(), 2);
}

TEST_F(PadTest, MuteWorksOnlyInACallAndEndsWithIt)
{
    // The microphone has to start at its maximum, otherwise the later return to 5 would prove
    // nothing. Without a call the Mute button must change neither the flag nor the device.
    ASSERT_EQ(Volume(RZ_VOLUME_MIC), 5);
    Click(D::IDC_CALL_MUTE);
    EXPECT_FALSE(page->IsMicMuted());
    EXPECT_EQ(Volume(RZ_VOLUME_MIC), 5);
    EXPECT_TRUE(uit::SaveWindowPng(page->GetSafeHwnd(), PicturePath("pad_unmuted.png").c_str()));
    Talk();
    Click(D::IDC_CALL_MUTE);
    EXPECT_TRUE(page->IsMicMuted());
    EXPECT_EQ(Volume(RZ_VOLUME_MIC), 0);
    EXPECT_TRUE(uit::SaveWindowPng(page->GetSafeHwnd(), PicturePath("pad_muted.png").c_str()));
    Click(D::IDC_CALL_MUTE);
    EXPECT_FALSE(page->IsMicMuted());
    EXPECT_EQ(Volume(RZ_VOLUME_MIC), 5) << "unmute restores the reported maximum";
    // Muted once more so that the hang-up finds the microphone off. The page has to restore it, or
    // the next call would start silent.
    Click(D::IDC_CALL_MUTE);
    ASSERT_EQ(Command("call hangup"), "OK");
    Settle();
    EXPECT_FALSE(page->IsMicMuted());
    EXPECT_EQ(Volume(RZ_VOLUME_MIC), 5) << "the end of the call turns the microphone on again";
}

TEST_F(PadTest, AMicrophoneAtZeroShowsMutedOnCardEnable)
{
    // The page takes its mute state from the device when the card is enabled: level 0 shows as
    // muted, and any level above it, here 3, as not muted.
    SetVolume(RZ_VOLUME_MIC, 0);
    page->SendMessage(WM_NETCARDENABLE);
    EXPECT_TRUE(page->IsMicMuted());
    SetVolume(RZ_VOLUME_MIC, 3);
    page->SendMessage(WM_NETCARDENABLE);
    EXPECT_FALSE(page->IsMicMuted());
}

TEST_F(PadTest, KeysTypeOnReleaseAndTheStarKeyTellsOneClickFromTwo)
{
    Click(D::IDC_KEY_1);
    Click(D::IDC_KEY_HASH);
    EXPECT_EQ(Field(), CString(L"1#"));
    // One click: nothing until the star key's timer runs out.
    const HWND star = Item(D::IDC_KEY_STAR);
    // The star key cannot know at the first release whether a second click will follow, so it must
    // hold its character back. The timer message is then sent by hand, which spares the wait.
    uit::Click(star);
    uit::Pump(10);
    EXPECT_EQ(Field(), CString(L"1#"));
    ::SendMessage(star, WM_TIMER, CCallBmpClickButton::TIMER_CLICK, 0);
    uit::Pump(10);
    EXPECT_EQ(Field(), CString(L"1#*"));
    // A double click within the time: "+" and no "*".
    CRect rc;
    ::GetClientRect(star, &rc);
    uit::DoubleClick(star, POINT{rc.right / 2, rc.bottom / 2});
    // Pumping on gives a click timer left over from the first click the chance to fire, which
    // would show up as an extra "*".
    uit::Pump(400);
    EXPECT_EQ(Field(), CString(L"1#*+"));
    EXPECT_EQ(page->GetCallStatus(), D::Call_Status_Typing);
    EXPECT_TRUE(uit::SaveWindowPng(page->GetSafeHwnd(), PicturePath("pad_typing.png").c_str()));
}

TEST_F(PadTest, AHeldKeySendsOneToneAndAutoRepeatAddsNothing)
{
    Talk();
    // Talk() may have used the counters already, so the test compares differences from this point.
    const uint32_t ex = Calls("CMDtmfDialEx");
    const uint32_t burst = Calls("CMDtmfDial");
    uit::KeyDown('5');
    // The flag marks the key-down as an auto-repeat. Such repeats must not start a new tone, so
    // the count stays at one until the release.
    uit::KeyDown('5', true);
    uit::KeyDown('5', true);
    uit::Pump(10);
    EXPECT_EQ(Calls("CMDtmfDialEx"), ex + 1) << "the tone starts at the press";
    uit::KeyUp('5');
    uit::Pump(10);
    EXPECT_EQ(Calls("CMDtmfDialEx"), ex + 2) << "and stops at the release";
    EXPECT_EQ(Calls("CMDtmfDial"), burst);
    EXPECT_EQ(DtmfLog(), "5");
    EXPECT_EQ(page->GetDtmfNumber(), CString(L"5"));
}

TEST_F(PadTest, WhenTheContinuousToneIsRefusedTheDigitGoesAsABurst)
{
    Talk();
    // The modem is made to refuse the continuous tone. The digit must then go out once through
    // CMDtmfDial, and both the modem's log and the page's number must hold a single 9.
    ASSERT_EQ(Command("fail CMDtmfDialEx 2"), "OK");
    const uint32_t burst = Calls("CMDtmfDial");
    uit::KeyDown('9');
    uit::KeyUp('9');
    uit::Pump(20);
    EXPECT_EQ(Calls("CMDtmfDial"), burst + 1);
    EXPECT_EQ(DtmfLog(), "9") << "sent once";
    EXPECT_EQ(page->GetDtmfNumber(), CString(L"9"));
}

TEST_F(PadTest, ADoubleClickOnADigitSendsItOnce)
{
    Talk();
    const HWND key = Item(D::IDC_KEY_7);
    CRect rc;
    ::GetClientRect(key, &rc);
    // A double click presses the button twice in quick succession, yet the line and the screen may
    // get only one digit.
    uit::DoubleClick(key, POINT{rc.right / 2, rc.bottom / 2});
    uit::Pump(20);
    EXPECT_EQ(DtmfLog(), "7");
    EXPECT_EQ(page->GetDtmfNumber(), CString(L"7"));
}

TEST_F(PadTest, AKeyHeldWhileTheCallEndsLeavesTheKeyboardWorking)
{
    Talk();
    uit::KeyDown('5');
    uit::Pump(10);
    // While a key is down the page is not ready for another one. If the end of the call did not
    // reset this, the keyboard would stay dead in the next call.
    EXPECT_FALSE(page->IsKeyReady());
    ASSERT_EQ(Command("call hangup"), "OK");
    Settle();
    EXPECT_TRUE(page->IsKeyReady()) << "the end of the call lets the held key go";
    // The late release arrives with no call left and must do no harm to the one that follows.
    uit::KeyUp('5');
    Talk();
    const uint32_t ex = Calls("CMDtmfDialEx");
    uit::KeyDown('8');
    uit::KeyUp('8');
    uit::Pump(10);
    // One call for the start of the tone and one for its stop. The number shown is "8" alone, so
    // the 5 from the first call is gone.
    EXPECT_EQ(Calls("CMDtmfDialEx"), ex + 2);
    EXPECT_EQ(page->GetDtmfNumber(), CString(L"8"));
    // A key-up that never came (the focus went elsewhere): the next press starts afresh.
    uit::KeyDown('1');
    uit::Pump(10);
    uit::KeyDown('2');
    uit::KeyUp('2');
    uit::Pump(10);
    // Only the last digit is compared, because the number already holds the tones sent earlier in
    // this call.
    EXPECT_EQ(page->GetDtmfNumber().Right(1), CString(L"2"));
    EXPECT_TRUE(page->IsKeyReady());
}

TEST_F(PadTest, TheThirtyThirdToneDropsTheFirstDigitFromTheScreen)
{
    Talk();
    for (int i = 0; i < 33; ++i) {
        // The keys are 1, 1, 2, 3 and so on, as both i = 0 and i = 1 give a 1. Once the first
        // digit is dropped the screen starts with "123"; had it stayed, it would start with "112".
        uit::PressKey(i == 0 ? '1' : '0' + (i % 10));
        uit::Pump();
    }
    uit::Pump(20);
    const CString shown = page->GetDtmfNumber();
    EXPECT_EQ(shown.GetLength(), 32);
    EXPECT_EQ(shown.Left(3), CString(L"123"));
    // Only the screen is limited to 32 digits. The line has received all 33.
    EXPECT_EQ(DtmfLog().size(), 33u);
}

TEST_F(PadTest, ClrClearsTheWholeNumberFromSixHundredMilliseconds)
{
    // The limit belongs to the long press: 599 ms takes away just the last character, 600 ms
    // empties the field.
    const struct {
        DWORD held;
        LPCTSTR left;
    } cases[] = {{599, L"12"}, {600, L""}};
    const HWND clr = Item(D::IDC_CALL_CLR);
    CRect rc;
    ::GetClientRect(clr, &rc);
    const POINT mid{rc.right / 2, rc.bottom / 2};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        uit::Type(Item(D::IDC_CALL_NUMBER), L"123");
        page->now = 1000;
        uit::MouseDown(clr, mid);
        page->now = 1000 + c.held;
        uit::MouseUp(clr, mid);
        uit::Pump(20);
        EXPECT_EQ(Field(), CString(c.left));
        // The short press leaves "12" behind, which would otherwise stand before the number typed
        // by the next case.
        Click(D::IDC_CALL_CUT);
    }
    EXPECT_EQ(page->GetCallStatus(), D::Call_Status_Idle);
}

TEST_F(PadTest, EnterDialsAndBackspaceClears)
{
    // No focus change is needed afterwards, since the keys pressed next go to the field that was
    // typed into.
    uit::Type(Item(D::IDC_CALL_NUMBER), L"55501009");
    uit::PressKey(VK_BACK);
    uit::Pump(10);
    EXPECT_EQ(Field(), CString(L"5550100"));
    uit::PressKey(VK_RETURN);
    uit::Pump(20);
    EXPECT_EQ(page->GetCallStatus(), D::Call_Status_Dialout);
}

TEST_F(PadTest, WhileTheCardAsksForActivationOnlyTheActivationCodeCanBeTyped)
{
    page->SendMessage(WM_MINLOCK_STATUS, RZ_MINLOCK_ACTIVATE);
    // "*2" is the beginning of the code *228 and may stay. "*25" can no longer become it, so the 5
    // clears the whole field and the page goes idle.
    uit::Type(Item(D::IDC_CALL_NUMBER), L"*2");
    uit::Pump(10);
    EXPECT_EQ(Field(), CString(L"*2"));
    EXPECT_EQ(page->GetCallStatus(), D::Call_Status_Typing);
    uit::TypeKeys(L"5");
    uit::Pump(10);
    EXPECT_EQ(Field(), CString());
    EXPECT_EQ(page->GetCallStatus(), D::Call_Status_Idle);
    uit::Type(Item(D::IDC_CALL_NUMBER), L"*228");
    uit::Pump(10);
    EXPECT_EQ(Field(), CString(L"*228"));
    // Any digit may follow again once the status is no longer the activation one, so the 5 is now
    // added behind the code.
    page->SendMessage(WM_MINLOCK_STATUS, 1);
    uit::TypeKeys(L"5");
    uit::Pump(10);
    EXPECT_EQ(Field(), CString(L"*2285"));
}

TEST_F(PadTest, ShortcutsReachTheVolumeAndTheCallCommands)
{
    SetVolume(RZ_VOLUME_EARPIECE, 2);
    ::SetFocus(Item(D::IDC_CALL_NUMBER));
    uit::PressKey(VK_ADD, true);
    uit::Pump(10);
    EXPECT_EQ(Volume(RZ_VOLUME_EARPIECE), 3);
    // The minus of the main keyboard and that of the number pad must both work, so the level falls
    // by two, from 3 to 1.
    uit::PressKey(VK_OEM_MINUS, true);
    uit::PressKey(VK_SUBTRACT, true);
    uit::Pump(10);
    EXPECT_EQ(Volume(RZ_VOLUME_EARPIECE), 1);
    uit::Type(Item(D::IDC_CALL_NUMBER), L"5550100");
    uit::PressKey('D', true);
    uit::Pump(20);
    EXPECT_EQ(page->GetCallStatus(), D::Call_Status_Dialout);
    // The same shortcut family ends the call: Ctrl+D has dialled, and Ctrl+H has to bring the page
    // back to idle.
    uit::PressKey('H', true);
    uit::Pump(20);
    EXPECT_EQ(page->GetCallStatus(), D::Call_Status_Idle);
}

}  // namespace
}  // namespace calltest
