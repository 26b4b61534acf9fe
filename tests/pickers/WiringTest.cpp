// The pages that pick contacts run the picker in their own mode and take what it hands back.
#include "PickersFixture.h"
#include "addressbook/AddressPopUpDlg.h"
#include "addressbook/ContactSelDlg.h"
#include "call/CallDlg.h"
#include "sms/SMSEditDlg.h"

namespace pickers {
namespace {

constexpr int kPickerList = CAddressPopUpDlg::IDC_LIST_CONTACT;
constexpr int kTicks = CContactSelDlg::IDC_APPLY_ALL;

// The using declaration makes the inherited picker call reachable from the test, whatever its
// access is in the dialog class.
struct ComposerProbe : CSMSEditDlg {
    using CSMSEditDlg::RunContactPicker;
};

struct CallPageProbe : CCallDlg {
    using CCallDlg::ChooseContact;
};

using WiringTest = PickersTest;

TEST_F(WiringTest, TheComposerPicksMessageRecipients)
{
    Book({{L"Ann", L"111"}, {L"Ben", L"222"}});
    ComposerProbe composer;
    Script script;
    script.On(kPickerList, [](HWND d) {
        SelectRows(d, kPickerList, {0, 1});
        Press(d, IDOK);
    });
    script.On(kTicks, [](HWND d) {
        Tick(d, CContactSelDlg::IDC_CHECK_MOBILE);
        Tick(d, CContactSelDlg::IDC_APPLY_ALL);
        Press(d, IDOK);
    });
    CString chosen;
    ASSERT_TRUE(composer.RunContactPicker(chosen));
    // Either order is accepted: the test fixes which numbers come back and the semicolon between
    // them, not the sequence.
    EXPECT_TRUE(chosen == L"222;111" || chosen == L"111;222") << chosen.Utf8();

    Script cancel;
    // Cancelling must both return false and leave the caller's string empty, so a page cannot take
    // over half a choice.
    cancel.On(kPickerList, [](HWND d) { Press(d, IDCANCEL); });
    CString none;
    EXPECT_FALSE(composer.RunContactPicker(none));
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(WiringTest, TheCallPagePicksOneNumberAndItsName)
{
    // The second text is the mobile number and the third the home number, so Ann has just 555 at
    // home. With a single number there is nothing to tick, and the script holds no step for the
    // second dialog.
    Book({{L"Ann", L"", L"555"}});
    CallPageProbe page;
    Script script;
    script.On(kPickerList, [](HWND d) {
        ClickRow(d, kPickerList, 0);
        Press(d, IDOK);
    });
    CString number, name;
    ASSERT_TRUE(page.ChooseContact(number, name));
    EXPECT_EQ(number, CString(L"555"));
    EXPECT_EQ(name, CString(L"Ann"));
}

}  // namespace
}  // namespace pickers
