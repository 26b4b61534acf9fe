// The Options dialog on the offscreen window layer: its pages and tabs, what OK and Cancel
// store, the checks of the sound paths, a failed save, the sound previews and the device's
// earphone ring.
#include "OptionsFixture.h"

#include "ResMgr/ResMgr.h"
#include "common/HostStatus.h"
#include "framework/ModuleCtrl.h"
#include "netapi/ApiLoader.h"
#include "set/TabSetDlg.h"

#include <fstream>

namespace opttest {
namespace {

using ui::testing::Click;

// Stands in for the dialog's module lookup, so a test chooses which pages exist. The flags are
// plain members to be set before RunModal, as the page set is already fixed when the body runs.
// Modules other than these two count as enabled.
class ProbeTabSetDlg : public CTabSetDlg {
public:
    bool callOn = true;
    bool smsOn = true;

protected:
    BOOL IsModuleEnabled(UINT module) const override {
        if (module == MODULE_CALL) return callOn;
        if (module == MODULE_SMS) return smsOn;
        return TRUE;
    }
};

// The helpers drive the dialog as a user would, through window messages and clicks, and then read
// the state back from the controls.
class OptionsDlgTest : public OptionsTest {
protected:
    static HWND Tab(HWND dlg) { return ::GetDlgItem(dlg, CTabSetDlg::IDC_TAB); }
    // Asks the tab control for the item's rectangle and clicks its middle, so the test does not
    // depend on tab widths: an item from x 60 to 120 is clicked at x 90. The pump afterwards lets
    // the page switch finish before the caller looks at it.
    static void ClickTab(HWND dlg, int index) {
        RECT r{};
        ::SendMessage(Tab(dlg), TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
        ui::testing::ClickAt(Tab(dlg), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        ui::testing::Pump(20);
    }
    // Takes the page and not the dialog, because GetDlgItem finds direct children only and these
    // controls belong to the page window.
    static void ClickIn(CWnd& page, int id) {
        Click(::GetDlgItem(page.GetSafeHwnd(), id));
        ui::testing::Pump(10);
    }
    // Replaces the whole text at once, without keystrokes. The converted string is a temporary; it
    // lives until the end of the statement, and SendMessage returns only after the control has
    // handled the text.
    static void SetText(CWnd& page, int id, const std::string& text) {
        ::SendMessage(::GetDlgItem(page.GetSafeHwnd(), id), WM_SETTEXT, 0,
                      reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(CString::FromUtf8(text))));
    }
    static bool Checked(CWnd& page, int id) { return ::IsDlgButtonChecked(page.GetSafeHwnd(), id) == BST_CHECKED; }
    // IsWindowEnabled looks at the control's own state, so it can also be asked while the page is
    // hidden behind another tab.
    static bool Enabled(CWnd& page, int id) { return ::IsWindowEnabled(::GetDlgItem(page.GetSafeHwnd(), id)) != FALSE; }
    // "DataCardInfo.ini" without the alert and standby keys, as on a first run.
    void FirstRunCardInfo() { WriteFile("DataCardInfo.ini", "[MainSet]\nAutoRun=0\nStartRunMin=0\nAutoChkSMS=1\n"); }
};

// Walks the four tabs in order and saves a picture of each. The names array follows the tab order,
// so a new page needs its name at the same position.
TEST_F(OptionsDlgTest, PicturesOfEachPage) {
    StartModem();
    ProbeTabSetDlg dlg;
    const char* names[] = {"options-1-startup.png", "options-2-call-alert.png", "options-3-message-alert.png",
                           "options-4-standby.png"};
    // RunModal returns only when the body has ended the dialog, so each body finishes with a click
    // on OK or Cancel.
    const INT_PTR r = RunModal(dlg, [&](HWND h) {
        ASSERT_EQ(dlg.GetPages().size(), 4u);
        EXPECT_EQ(Utf8(CString(ItemText(h, 0).c_str())), "");
        for (int i = 0; i < 4; ++i) {
            ClickTab(h, i);
            EXPECT_EQ(dlg.GetCurrentPage(), dlg.GetPages()[static_cast<size_t>(i)]);
            // All four pages are checked for every tab, so a page left visible under the new one
            // is caught: at tab 2 only page 2 may be visible.
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(::IsWindowVisible(dlg.GetPages()[static_cast<size_t>(j)]->GetSafeHwnd()) != FALSE, i == j);
            EXPECT_TRUE(ui::testing::SaveWindowPng(h, PicturePath(names[i]).c_str()));
        }
        Click(::GetDlgItem(h, IDCANCEL));
    });
    EXPECT_EQ(r, IDCANCEL);
}

// Every control of every page is the window a click on it reaches, and Tab walks from
// the tab strip into the page shown and on to OK and Cancel.
TEST_F(OptionsDlgTest, EveryPageControlTakesClicksAndTheFocusByTab) {
    StartModem();
    ProbeTabSetDlg dlg;
    RunModal(dlg, [&](HWND h) {
        ASSERT_EQ(dlg.GetPages().size(), 4u);
        for (int i = 0; i < 4; ++i) {
            ClickTab(h, i);
            HWND page = dlg.GetPages()[static_cast<size_t>(i)]->GetSafeHwnd();
            int controls = 0;
            // Goes through the page's direct children. A control made of several windows is tested
            // once, by its outer window.
            for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
                // Labels and group boxes let the mouse through; the rest must take it.
                if (!::IsWindowVisible(c) || (::SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) continue;
                RECT r{};
                ::GetClientRect(c, &r);
                // Probes the middle of the client area, for example (40, 10) in a control of 80 by
                // 20. The hit may also be a window inside the control; anything else means that
                // another window covers it.
                HWND hit = ui::testing::WindowAt(c, POINT{r.right / 2, r.bottom / 2});
                EXPECT_TRUE(hit == c || ::IsChild(c, hit)) << "page " << i << ", control " << ::GetDlgCtrlID(c) << " reaches " << ::GetDlgCtrlID(hit);
                ++controls;
            }
            // Without this count, a page with no visible control would pass the loop above
            // untested.
            EXPECT_GT(controls, 0);
            // From the tab strip, Tab enters the page's first control that takes the focus.
            ::SetFocus(Tab(h));
            ui::testing::PressKey(VK_TAB);
            HWND f = ::GetFocus();
            EXPECT_TRUE(::IsChild(page, f)) << "page " << i << ": the focus went to " << ::GetDlgCtrlID(f);
            // Shift+Tab comes back to the tab strip.
            ui::testing::PressKey(VK_TAB, false, true);
            EXPECT_EQ(::GetFocus(), Tab(h)) << "page " << i;
        }
        Click(::GetDlgItem(h, IDCANCEL));
    });
}

// A check box on a page changes by a click on it and by the space bar once Tab reached it.
TEST_F(OptionsDlgTest, APageCheckChangesByClickAndByKeyboard) {
    StartModem();
    ProbeTabSetDlg dlg;
    RunModal(dlg, [&](HWND h) {
        CWnd& page = dlg.GetRunPage();
        // The starting state is remembered instead of assumed, so the test holds for either stored
        // value. A box that starts checked is clear after the click and checked again after the
        // space bar.
        const bool was = Checked(page, CTabRunSetDlg::IDC_AUTOCHKSMS);
        ClickIn(page, CTabRunSetDlg::IDC_AUTOCHKSMS);
        EXPECT_NE(Checked(page, CTabRunSetDlg::IDC_AUTOCHKSMS), was);
        ::SetFocus(::GetDlgItem(page.GetSafeHwnd(), CTabRunSetDlg::IDC_AUTOCHKSMS));
        ui::testing::PressKey(VK_SPACE);
        ui::testing::Pump(10);
        EXPECT_EQ(Checked(page, CTabRunSetDlg::IDC_AUTOCHKSMS), was);
        Click(::GetDlgItem(h, IDCANCEL));
    });
}

// Opening the dialog already writes the missing alert and standby defaults, so Cancel cannot take
// them back. What the user changed on a page is stored only on OK.
TEST_F(OptionsDlgTest, FirstOpeningWritesTheAlertDefaultsEvenWhenCancelled) {
    FirstRunCardInfo();
    ProbeTabSetDlg dlg;
    RunModal(dlg, [&](HWND h) {
        // Gives Cancel something to drop: the box is now on, while the file must still say 0 at
        // the end.
        ClickIn(dlg.GetRunPage(), CTabRunSetDlg::IDC_STARTMIN);
        Click(::GetDlgItem(h, IDCANCEL));
    });
    // The default sounds are stored as full paths in the program folder, hence the closing slash
    // for the file names appended below.
    const std::string dir = Dir().string() + "/";
    EXPECT_EQ(CardInfo("MainSet", "CallHaveWnd"), "1");
    EXPECT_EQ(CardInfo("MainSet", "CallVoicePath"), dir + "callvoice.wav");
    EXPECT_EQ(CardInfo("MainSet", "SMSHaveWnd"), "1");
    EXPECT_EQ(CardInfo("MainSet", "SMSHaveVoice"), "1");
    EXPECT_EQ(CardInfo("MainSet", "SMSVoicePath"), dir + "SMSvoice.wav");
    EXPECT_EQ(CardInfo("PowerManage", "Allow"), "1");
    // Cancel stored nothing the user changed.
    EXPECT_EQ(CardInfo("MainSet", "StartRunMin"), "0");
}

// Each click flips a check box, so the expected values rest on the state at opening: AutoRun and
// StartRunMin off, AutoChkSMS and the alert boxes on. A change of these in the shipped file turns
// the expectations round.
TEST_F(OptionsDlgTest, OkStoresEveryPageAndTheAutostartEntry) {
    StartModem();
    // The file has to exist, or OK would refuse the path. Its content does not matter for that
    // check, so four bytes are enough.
    std::ofstream(Dir() / "ring.wav") << "RIFF";
    ProbeTabSetDlg dlg;
    const INT_PTR r = RunModal(dlg, [&](HWND h) {
        ClickIn(dlg.GetRunPage(), CTabRunSetDlg::IDC_AUTORUN);
        ClickIn(dlg.GetRunPage(), CTabRunSetDlg::IDC_STARTMIN);
        ClickIn(dlg.GetRunPage(), CTabRunSetDlg::IDC_AUTOCHKSMS);
        ClickTab(h, 1);
        ClickIn(dlg.GetCallPage(), CTabPromptsDlg::IDC_HAVEWND);
        SetText(dlg.GetCallPage(), CTabPromptsDlg::IDC_PATH, (Dir() / "ring.wav").string());
        ClickTab(h, 2);
        // Turning the sound off greys the path and the play button at once, before anything is
        // stored.
        ClickIn(dlg.GetSmsPage(), CTabSmsPromptDlg::IDC_HAVEVOICE);
        EXPECT_FALSE(Enabled(dlg.GetSmsPage(), CTabSmsPromptDlg::IDC_PATH));
        EXPECT_FALSE(Enabled(dlg.GetSmsPage(), CTabSmsPromptDlg::IDC_PLAY));
        ClickTab(h, 3);
        // The radio button for preventing standby is stored as Allow=0, the reverse of its label.
        ClickIn(dlg.GetStandbyPage(), CTabStandbyDlg::IDC_PREVENT);
        Click(::GetDlgItem(h, IDOK));
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(CardInfo("MainSet", "AutoRun"), "1");
    EXPECT_EQ(CardInfo("MainSet", "StartRunMin"), "1");
    EXPECT_EQ(CardInfo("MainSet", "AutoChkSMS"), "0");
    EXPECT_EQ(CardInfo("MainSet", "CallHaveWnd"), "0");
    EXPECT_EQ(CardInfo("MainSet", "CallVoicePath"), (Dir() / "ring.wav").string());
    EXPECT_EQ(CardInfo("MainSet", "SMSHaveVoice"), "0");
    EXPECT_EQ(CardInfo("PowerManage", "Allow"), "0");
    // The running program takes over the new standby setting too, not only the file.
    EXPECT_EQ(CHostStatus::Instance()->GetAllowStandby(), 0u);
    // The file value alone would not start the program at login, so the autostart entry is checked
    // beside AutoRun.
    EXPECT_TRUE(fs::exists(AutostartFile()));

    // Opened again: the stored values show, and Default then OK takes everything back.
    ProbeTabSetDlg again;
    // A second dialog object has nothing left over from the first, so the states seen here come
    // from what OK stored.
    RunModal(again, [&](HWND h) {
        EXPECT_TRUE(Checked(again.GetRunPage(), CTabRunSetDlg::IDC_AUTORUN));
        EXPECT_FALSE(Checked(again.GetSmsPage(), CTabSmsPromptDlg::IDC_HAVEVOICE));
        EXPECT_TRUE(Checked(again.GetStandbyPage(), CTabStandbyDlg::IDC_PREVENT));
        ClickIn(again.GetRunPage(), CTabRunSetDlg::IDC_DEFAULT);
        ClickTab(h, 1);
        ClickIn(again.GetCallPage(), CTabPromptsDlg::IDC_DEFAULT);
        ClickTab(h, 2);
        ClickIn(again.GetSmsPage(), CTabSmsPromptDlg::IDC_DEFAULT);
        // Default turns the sound back on, and with it the path field that the first round had
        // greyed.
        EXPECT_TRUE(Enabled(again.GetSmsPage(), CTabSmsPromptDlg::IDC_PATH));
        ClickTab(h, 3);
        ClickIn(again.GetStandbyPage(), CTabStandbyDlg::IDC_DEFAULT);
        Click(::GetDlgItem(h, IDOK));
    });
    EXPECT_EQ(CardInfo("MainSet", "AutoRun"), "0");
    EXPECT_EQ(CardInfo("MainSet", "AutoChkSMS"), "1");
    EXPECT_EQ(CardInfo("MainSet", "CallHaveWnd"), "1");
    EXPECT_EQ(CardInfo("MainSet", "CallVoicePath"), Dir().string() + "/callvoice.wav");
    EXPECT_EQ(CardInfo("MainSet", "SMSHaveVoice"), "1");
    EXPECT_EQ(CardInfo("PowerManage", "Allow"), "1");
    EXPECT_EQ(CHostStatus::Instance()->GetAllowStandby(), 1u);
    // Storing AutoRun=0 has to remove the entry made by the first OK as well.
    EXPECT_FALSE(fs::exists(AutostartFile()));
}

// OK checks the path, warns, moves to the page concerned and puts the focus in its path field,
// leaving the dialog open for a correction.
TEST_F(OptionsDlgTest, AMissingSoundFileKeepsTheDialogOpenOnItsPage) {
    // With the call page missing, the message page is the second tab.
    struct Case {
        bool callOn;
        bool onCallPage;
        // Index in the tab strip, counted over the pages present. With the call page, the message
        // page is tab 2, after start-up and call; without it, tab 1.
        int expectedTab;
    };
    // The combination of call module off and path on the call page is left out, because that page
    // has no tab then.
    for (const Case c : {Case{true, true, 1}, Case{true, false, 2}, Case{false, false, 1}}) {
        SCOPED_TRACE(std::to_string(c.callOn) + " " + std::to_string(c.onCallPage));
        ProbeTabSetDlg dlg;
        dlg.callOn = c.callOn;
        const std::string missing = (Dir() / "gone.wav").string();
        bool stayed = false;
        const INT_PTR r = RunModal(dlg, [&](HWND h) {
            EXPECT_EQ(dlg.GetPages().size(), c.callOn ? 4u : 3u);
            // Both pages are handled through their common base class. The casts give the two
            // branches of the conditional one type, which it needs to form a reference.
            CAlertPageDlg& page = c.onCallPage ? static_cast<CAlertPageDlg&>(dlg.GetCallPage())
                                               : static_cast<CAlertPageDlg&>(dlg.GetSmsPage());
            SetText(page, page.GetPathId(), missing);
            // The answer is announced before the click, since the message box opens while the
            // click is being handled and would otherwise find no scripted reply.
            ui::testing::ExpectMessageBox(IDOK, CString::FromUtf8(missing + "\r\n") + Res(QVIDS_FILE_IS_INEXISTENT));
            Click(::GetDlgItem(h, IDOK));
            ui::testing::Pump(20);
            // Recorded inside the body, because the window is gone once RunModal has returned.
            stayed = ::IsWindow(h) && ::IsWindowVisible(h);
            EXPECT_EQ(::SendMessage(Tab(h), TCM_GETCURSEL, 0, 0), c.expectedTab);
            EXPECT_EQ(dlg.GetCurrentPage(), &page);
            EXPECT_EQ(::GetFocus(), ::GetDlgItem(page.GetSafeHwnd(), page.GetPathId()));
            // The bad path is still in the field, so the dialog is left by Cancel, which does not
            // check it.
            Click(::GetDlgItem(h, IDCANCEL));
        });
        EXPECT_TRUE(stayed);
        EXPECT_EQ(r, IDCANCEL);
        // SetUp clears the recorded boxes once for the whole test and not for each case, so the
        // last one is the box of this case.
        const auto boxes = ui::testing::MessageBoxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().caption, Res(QVIDS_CALL_WARN_CAPTION));
        // The mask cuts the button bits off the type, so only the icon is compared.
        EXPECT_EQ(boxes.back().type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    }
}

// Switching a module off hides its page but must not lose its settings. The call page object still
// exists and writes back what it read, and its missing sound file does not stop OK, as the user
// could not reach the field to correct it.
TEST_F(OptionsDlgTest, WithTheCallModuleOffItsKeysAreStillWrittenAndItsPathUntested) {
    // The call values differ from the defaults, which are 1 and callvoice.wav, so a page that
    // wrote defaults instead of the stored values would show up here.
    WriteFile("DataCardInfo.ini", "[MainSet]\nCallHaveWnd=0\nCallVoicePath=" + (Dir() / "gone.wav").string() +
                                      "\nSMSHaveWnd=1\nSMSHaveVoice=1\nSMSVoicePath=\n[PowerManage]\nAllow=1\n");
    ProbeTabSetDlg dlg;
    dlg.callOn = false;
    const INT_PTR r = RunModal(dlg, [&](HWND h) {
        EXPECT_EQ(dlg.GetPages().size(), 3u);
        EXPECT_FALSE(::IsWindowVisible(dlg.GetCallPage().GetSafeHwnd()));
        // An empty path passes.
        SetText(dlg.GetSmsPage(), CTabSmsPromptDlg::IDC_PATH, "");
        Click(::GetDlgItem(h, IDOK));
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(CardInfo("MainSet", "CallHaveWnd"), "0");
    EXPECT_EQ(CardInfo("MainSet", "CallVoicePath"), (Dir() / "gone.wav").string());
    // The empty value comes from the cleared field. Reading the empty key at opening had already
    // replaced it with the default SMSvoice.wav.
    EXPECT_EQ(CardInfo("MainSet", "SMSVoicePath"), "");
}

// The dialog opens on a good file, and the file is spoiled only afterwards, so it is the save that
// fails and not the reading.
TEST_F(OptionsDlgTest, AFailedSaveTellsTheUserAndKeepsTheDialogOpen) {
    ProbeTabSetDlg dlg;
    bool stayed = false;
    const INT_PTR r = RunModal(dlg, [&](HWND h) {
        // The file cannot be written any more: a folder took its place.
        fs::remove(Dir() / "DataCardInfo.ini");
        // A folder of the same name cannot be opened for writing, which makes the save fail
        // whatever rights the test runs with.
        fs::create_directory(Dir() / "DataCardInfo.ini");
        ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_OPTIONS_SAVE_FAILED));
        Click(::GetDlgItem(h, IDOK));
        ui::testing::Pump(20);
        stayed = ::IsWindow(h) && ::IsWindowVisible(h);
        Click(::GetDlgItem(h, IDCANCEL));
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(r, IDCANCEL);
    const auto boxes = ui::testing::MessageBoxes();
    // One box for the whole save, however many pages and keys it covers.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(boxes[0].text.IsEmpty());
    fs::remove(Dir() / "DataCardInfo.ini");
}

// Goes through the ways a preview can end: played out, failed, stopped by the button and stopped
// by leaving the tab, and then a file that cannot be started. The recording backend keeps every
// playback in order, so later checks count on the earlier ones.
TEST_F(OptionsDlgTest, PreviewsReachTheSoundPlayerAndStop) {
    ProbeTabSetDlg dlg;
    RunModal(dlg, [&](HWND h) {
        ClickTab(h, 1);
        CTabPromptsDlg& call = dlg.GetCallPage();
        ClickIn(call, CTabPromptsDlg::IDC_PLAY);
        // This is a copy of the list as it stands now and has to be fetched again after further
        // playbacks.
        auto passes = m_sound->Passes();
        ASSERT_EQ(passes.size(), 1u);
        EXPECT_EQ(passes[0].path, (Dir() / "callvoice.wav").string());
        EXPECT_TRUE(call.IsPreviewPlaying());
        // While a sound plays, the same button carries the stop text; its label and
        // IsPreviewPlaying have to change together.
        EXPECT_EQ(ItemText(call.GetSafeHwnd(), CTabPromptsDlg::IDC_PLAY), Utf8(Res(QVIDS_RUNSET_STOPLISTEN)));

        // Played to its end: the button offers Play again.
        ASSERT_TRUE(m_sound->Finish(true));
        // The message loop runs while the test waits, so the page can learn of the end and put its
        // button back.
        ASSERT_TRUE(ui::testing::PumpUntil([&] { return !call.IsPreviewPlaying(); }));
        EXPECT_EQ(ItemText(call.GetSafeHwnd(), CTabPromptsDlg::IDC_PLAY), Utf8(Res(QVIDS_RUNSET_LISTEN)));

        // A preview whose output failed ends too.
        ClickIn(call, CTabPromptsDlg::IDC_PLAY);
        ASSERT_TRUE(m_sound->Finish(false));
        ASSERT_TRUE(ui::testing::PumpUntil([&] { return !call.IsPreviewPlaying(); }));
        EXPECT_EQ(ItemText(call.GetSafeHwnd(), CTabPromptsDlg::IDC_PLAY), Utf8(Res(QVIDS_RUNSET_LISTEN)));

        // Play twice stops it.
        ClickIn(call, CTabPromptsDlg::IDC_PLAY);
        ClickIn(call, CTabPromptsDlg::IDC_PLAY);
        EXPECT_FALSE(call.IsPreviewPlaying());
        // Checked at the backend as well, since the page could reset its button and leave the
        // sound running.
        EXPECT_EQ(m_sound->RunningCount(), 0u);

        // Leaving the tab stops the message page's preview.
        ClickTab(h, 2);
        CTabSmsPromptDlg& sms = dlg.GetSmsPage();
        ClickIn(sms, CTabSmsPromptDlg::IDC_PLAY);
        passes = m_sound->Passes();
        // Four playbacks so far: the one that finished, the one that failed, the one stopped by
        // the second click, and this one at index 3. The stopping click starts none.
        ASSERT_EQ(passes.size(), 4u);
        EXPECT_EQ(passes[3].path, (Dir() / "SMSvoice.wav").string());
        ClickTab(h, 3);
        EXPECT_FALSE(sms.IsPreviewPlaying());
        // The flag shows that the playback was stopped from outside and did not merely run out.
        EXPECT_TRUE(m_sound->Passes()[3].stopped);

        // A file that cannot be played is reported.
        ClickTab(h, 1);
        SetText(call, CTabPromptsDlg::IDC_PATH, (Dir() / "gone.wav").string());
        // Play reports the missing file itself, with a text of its own, before OK has checked any
        // path.
        ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_RUNSET_FILEERROR));
        ClickIn(call, CTabPromptsDlg::IDC_PLAY);
        EXPECT_FALSE(call.IsPreviewPlaying());
        Click(::GetDlgItem(h, IDCANCEL));
    });
    const auto boxes = ui::testing::MessageBoxes();
    // A single box for the whole run: the preview whose output failed earlier ended without a
    // message.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, Res(QVIDS_CAPTION_ERROR));
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
}

// The preview has to end with the dialog window, not with the dialog object.
TEST_F(OptionsDlgTest, ClosingWhilePlayingClosesTheDevice) {
    ProbeTabSetDlg dlg;
    RunModal(dlg, [&](HWND h) {
        ClickTab(h, 2);
        ClickIn(dlg.GetSmsPage(), CTabSmsPromptDlg::IDC_PLAY);
        // Makes sure a sound really is running, or the final check would prove nothing.
        EXPECT_EQ(m_sound->RunningCount(), 1u);
        Click(::GetDlgItem(h, IDCANCEL));
    });
    // dlg is still alive here, so it was the closing that stopped the sound and not the
    // destructor.
    EXPECT_EQ(m_sound->RunningCount(), 0u);
}

// The check box stands for a volume on the device: the level 2 set here shows as checked, and
// clearing the box and pressing OK sets the level to 0.
TEST_F(OptionsDlgTest, TheEarphoneRingIsTheDevicesAlertVolume) {
    StartModem("[Volume]\nAlert = 2\n");
    ProbeTabSetDlg dlg;
    RunModal(dlg, [&](HWND h) {
        CTabPromptsDlg& call = dlg.GetCallPage();
        EXPECT_TRUE(Enabled(call, CTabPromptsDlg::IDC_EARPHONE));
        EXPECT_TRUE(Checked(call, CTabPromptsDlg::IDC_EARPHONE));
        ClickTab(h, 1);
        ClickIn(call, CTabPromptsDlg::IDC_EARPHONE);
        Click(::GetDlgItem(h, IDOK));
    });
    // Starts at 9 so that a query which leaves the variable alone cannot pass for the expected 0.
    unsigned char volume = 9, maximum = 0;
    uint32_t err = 0;
    // Asks the device itself, because the setting is kept there and not in the file.
    ASSERT_EQ(ApiSRVGetDeviceVolume(0, &volume, &maximum, &err), 1);
    EXPECT_EQ(volume, 0);

    // A device that refuses the change says so, and the dialog stays open.
    Command("fail SRVSetDeviceVolume 1");
    ProbeTabSetDlg second;
    bool stayed = false;
    RunModal(second, [&](HWND h) {
        ClickTab(h, 1);
        // The first dialog left the level at 0, so this click turns the ring on and gives OK a
        // change to send, which the device then refuses.
        ClickIn(second.GetCallPage(), CTabPromptsDlg::IDC_EARPHONE);
        ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ERROR_SETEQUIPRING_FAILED));
        Click(::GetDlgItem(h, IDOK));
        ui::testing::Pump(20);
        stayed = ::IsWindow(h) && ::IsWindowVisible(h);
        Click(::GetDlgItem(h, IDCANCEL));
    });
    EXPECT_TRUE(stayed);
}

TEST_F(OptionsDlgTest, WithoutAnAnsweringDeviceTheEarphoneCheckIsGreyAndUntouched) {
    // The library is loaded but no modem runs: the volume query fails.
    ProbeTabSetDlg dlg;
    RunModal(dlg, [&](HWND h) {
        EXPECT_FALSE(Enabled(dlg.GetCallPage(), CTabPromptsDlg::IDC_EARPHONE));
        EXPECT_FALSE(dlg.GetCallPage().IsEarphoneKnown());
        // With the level unknown there is nothing to send, so OK closes the dialog without an
        // error about the ring.
        Click(::GetDlgItem(h, IDOK));
    });
    EXPECT_TRUE(ui::testing::MessageBoxes().empty());
}

// The start-up page for a user who may not change the machine-wide start.
class UserRunSetDlg : public CTabRunSetDlg {
protected:
    // Fixes the answer, so the result does not depend on the account that runs the tests.
    BOOL IsAdministrator() const override { return FALSE; }
};

// The page runs without the Options dialog, in a plain host window, so that the derived class can
// be used. The test does the dialog's part itself: it hands over the profile, creates the page and
// asks it to save.
TEST_F(OptionsDlgTest, ANonAdministratorCanChangeOnlyTheUnreadCheck) {
    WriteFile("DataCardInfo.ini", "[MainSet]\nAutoRun=0\nStartRunMin=0\nAutoChkSMS=1\n");
    // Declared before the page and so destroyed after it, because the page keeps the pointer for
    // its later save.
    CDSDialProfile profile;
    ASSERT_TRUE(profile.Init(_T("DataCardInfo.ini")));
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), _T("host"), WS_POPUP | WS_VISIBLE, CRect(0, 0, 380, 230),
                              nullptr, 0));
    UserRunSetDlg page;
    page.SetProfile(&profile);
    ASSERT_TRUE(page.Create(CTabRunSetDlg::IDD, &host));
    page.ShowWindow(SW_SHOW);
    ui::testing::Pump(20);
    EXPECT_FALSE(Enabled(page, CTabRunSetDlg::IDC_AUTORUN));
    EXPECT_FALSE(Enabled(page, CTabRunSetDlg::IDC_STARTMIN));
    EXPECT_FALSE(Enabled(page, CTabRunSetDlg::IDC_DEFAULT));
    EXPECT_TRUE(Enabled(page, CTabRunSetDlg::IDC_AUTOCHKSMS));
    ::CheckDlgButton(page.GetSafeHwnd(), CTabRunSetDlg::IDC_AUTORUN, BST_CHECKED);
    // The start-up box above was checked by message, which works on a greyed control where a click
    // does not. The save must therefore leave AutoRun alone by its own rule and not only because
    // the box is grey.
    ClickIn(page, CTabRunSetDlg::IDC_AUTOCHKSMS);
    EXPECT_EQ(page.SetDataToFile(), CTabPageDlg::SAVE_OK);
    EXPECT_EQ(CardInfo("MainSet", "AutoRun"), "0");
    EXPECT_EQ(CardInfo("MainSet", "AutoChkSMS"), "0");
    EXPECT_FALSE(fs::exists(AutostartFile()));
    // The page goes first, while its parent window still exists.
    page.DestroyWindow();
    host.DestroyWindow();
}

}  // namespace
}  // namespace opttest
