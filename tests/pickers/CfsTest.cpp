// The call-forwarding dialog: the number limit of a code, the buttons and note, the types,
// the contact picker's number, and the code it hands to the main window.
#include "PickersFixture.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMgr.h"
#include "common/Storage.h"
#include "framework/Messages.h"
#include "set/CFSDlg.h"

#include <memory>

namespace pickers {
namespace {

namespace uit = ui::testing;
using C = CCFSDlg;

// The main window as the dialog sees it: the codes it was asked to dial.
class CodeTaker : public CWnd {
public:
    // A real window is needed because the dialed code arrives as a window message, which only
    // reaches WindowProc once a handle exists. SetUp calls this before a test hands the window to
    // a dialog.
    BOOL Make() { return CreateEx(0, nullptr, L"main", WS_POPUP, 0, 0, 10, 10, nullptr, 0); }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        // The message passes ownership of a heap CString in wp, and the unique_ptr frees it when
        // this block ends. A null pointer is recorded as an empty string, so the size of codes
        // still counts every such message. The value of lp is kept in names at the same index.
        if (msg == WM_ORIGINATECALL) {
            std::unique_ptr<CString> code(reinterpret_cast<CString*>(wp));
            codes.push_back(code ? *code : CString());
            names.push_back(lp);
            return 0;
        }
        return CWnd::WindowProc(msg, wp, lp);
    }
    std::vector<CString> codes;
    std::vector<LPARAM> names;
};

// Hands the dialog a picked number instead of running the picker.
class PickedCfsDlg : public CCFSDlg {
public:
    CString picked;
    int asked = 0;

protected:
    BOOL ChooseContact(CString& number) override
    {
        // The override returns TRUE for any picked text, so refusing a number that is too long is
        // left to the dialog itself. The count shows how often the Contacts button really led
        // here.
        ++asked;
        number = picked;
        return TRUE;
    }
};

class CfsTest : public PickersTest {
protected:
    void SetUp() override
    {
        PickersTest::SetUp();
        // The operator's table is filled once a run, as at start-up.
        CStorage* storage = CStorage::Instance();
        // The storage is one shared instance that outlives each test, so without this check the
        // second test would add three more rows and fail the count below.
        if (storage->GetCount() == 0) {
            // The order matters because ChooseType selects by index. Row 0 has both codes, row 1
            // only a deregistration code and row 2 only a registration code.
            storage->AddCFItem(L"Always", L"*21*$#", L"##21#");
            storage->AddCFItem(L"Cancel all", L"", L"##002#");
            storage->AddCFItem(L"When busy", L"*67*$#", L"");
        }
        ASSERT_EQ(storage->GetCount(), 3);
        ASSERT_TRUE(m_main.Make());
    }
    void TearDown() override
    {
        m_main.DestroyWindow();
        PickersTest::TearDown();
    }
    // Asks the edit control itself for its limit, so the tests see what the dialog really set and
    // not just what NumberLimit returns.
    static UINT Limit(HWND d) { return static_cast<UINT>(::SendDlgItemMessage(d, C::IDC_CFS_NUMBER, EM_GETLIMITTEXT, 0, 0)); }
    static void Type(HWND d, LPCTSTR text) { uit::Type(::GetDlgItem(d, C::IDC_CFS_NUMBER), text); }
    static void ChooseType(HWND d, int index) { uit::SelectComboItem(::GetDlgItem(d, C::IDC_CFS_TYPE), index); }
    static CString Note(HWND d) { return Text(d, C::IDC_CFS_NOTE); }

    CodeTaker m_main;
};

TEST(CfsCode, NumberLimitKeepsTheFinishedCodeWithinThirtyTwo)
{
    // The limit is 32 less the fixed characters, divided by the number of $ signs and rounded
    // down. "*21*$#" has 5 fixed characters, which leaves 27; "*21*$*$#" has 6, and 26 / 2 is 13;
    // "$$$" gives 32 / 3, so 10. A code without $ gets the full 32. The last row has 34 fixed
    // characters, so no room is left and the limit is 0.
    const struct {
        LPCTSTR code;
        int limit;
    } cases[] = {
        {L"*21*$#", 27}, {L"$", 32}, {L"", 32}, {L"##002#", 32}, {L"*21*$*$#", 13}, {L"$$$", 10},
        {L"*12345678901234567890123456789012$#", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.code).Utf8());
        const int limit = CCFSDlg::NumberLimit(c.code);
        EXPECT_EQ(limit, c.limit);
        // Builds the longest code that the limit allows, such as 5 + 27 = 32 characters for the
        // first row. A limit of 0 is left out because the fixed part alone is already over 32.
        if (limit > 0 && CString(c.code).Find(L'$') >= 0) {
            EXPECT_LE(CCFSDlg::BuildCode(c.code, CString(L'9', limit)).GetLength(), 32);
        }
    }
    EXPECT_EQ(CCFSDlg::BuildCode(L"*21*$#", L"5550100"), CString(L"*21*5550100#"));
    // Every $ takes the whole number, which is why the limit is divided by their count.
    EXPECT_EQ(CCFSDlg::BuildCode(L"*21*$*$#", L"12"), CString(L"*21*12*12#"));
}

TEST_F(CfsTest, RegisterDialsTheCodeWithTheNumber)
{
    CCFSDlg dlg;
    dlg.SetMainWnd(&m_main);
    Script script;
    // The body runs from the script's timer while DoModal is pumping messages, so the steps must
    // be queued before DoModal is called.
    script.On(C::IDC_CFS_NUMBER, [this](HWND d) {
        EXPECT_EQ(Limit(d), 27u);
        EXPECT_FALSE(Enabled(d, C::IDC_CFS_REGISTER));
        EXPECT_TRUE(Enabled(d, C::IDC_CFS_DEREGISTER));
        EXPECT_EQ(Note(d), Res(QVIDS_CFS_TO_REGISTER));
        // Typing 30 digits into a field limited to 27 drops the last three. The buttons and the
        // note then swap, because a number is now present.
        Type(d, L"123456789012345678901234567890");
        EXPECT_EQ(Text(d, C::IDC_CFS_NUMBER), CString(L"123456789012345678901234567"));
        EXPECT_TRUE(Enabled(d, C::IDC_CFS_REGISTER));
        EXPECT_FALSE(Enabled(d, C::IDC_CFS_DEREGISTER));
        EXPECT_EQ(Note(d), Res(QVIDS_CFS_TO_DE_REGISTER));
        EXPECT_TRUE(SavePng(d, "cfs_register"));
        Press(d, C::IDC_CFS_REGISTER);
    });
    // Dialing also ends the dialog with IDCANCEL, so the return value does not tell whether a code
    // was sent; the message to the main window does.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.Done());
    // Pumping before the check lets a code that was posted, and not sent directly, reach the main
    // window.
    uit::Pump();
    ASSERT_EQ(m_main.codes.size(), 1u);
    EXPECT_EQ(m_main.codes[0], CString(L"*21*123456789012345678901234567#"));
    EXPECT_EQ(m_main.names[0], 0);
}

TEST_F(CfsTest, ATypeWithOnlyADeregistrationCodeOffersOnlyDeregister)
{
    CCFSDlg dlg;
    dlg.SetMainWnd(&m_main);
    Script script;
    script.On(C::IDC_CFS_NUMBER, [this](HWND d) {
        ChooseType(d, 1);
        // Row 1 has an empty registration code, so there is nothing a number could be put into.
        for (int id : {C::IDC_CFS_REGISTER, C::IDC_CFS_NUMBER, C::IDC_CFS_CONTACTS})
            EXPECT_FALSE(Enabled(d, id)) << id;
        EXPECT_TRUE(Enabled(d, C::IDC_CFS_DEREGISTER));
        EXPECT_EQ(Note(d), Res(QVIDS_CFS_DE_REGISTER));
        EXPECT_TRUE(SavePng(d, "cfs_deregister_only"));
        Press(d, C::IDC_CFS_DEREGISTER);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    uit::Pump();
    ASSERT_EQ(m_main.codes.size(), 1u);
    EXPECT_EQ(m_main.codes[0], CString(L"##002#"));
}

TEST_F(CfsTest, ChangingTheTypeEmptiesTheNumberAndEnterWithoutACodeDoesNothing)
{
    CCFSDlg dlg;
    dlg.SetMainWnd(&m_main);
    Script script;
    script.On(C::IDC_CFS_NUMBER, [](HWND d) {
        Type(d, L"5550100");
        ChooseType(d, 0);   // the same type: the number stays
        EXPECT_EQ(Text(d, C::IDC_CFS_NUMBER), CString(L"5550100"));
        // Row 2 takes a number but has no deregistration code, so with the field emptied neither
        // button has a code to dial.
        ChooseType(d, 2);
        EXPECT_EQ(Text(d, C::IDC_CFS_NUMBER), CString());
        EXPECT_FALSE(Enabled(d, C::IDC_CFS_DEREGISTER)) << "no de-registration code";
        EXPECT_FALSE(Enabled(d, C::IDC_CFS_REGISTER)) << "no number";
        ::SetFocus(::GetDlgItem(d, C::IDC_CFS_NUMBER));
        uit::PressKey(VK_RETURN);
        // The pump gives the key press time to take effect; otherwise the window would still exist
        // simply because Enter had not been handled yet.
        uit::Pump(20);
        EXPECT_TRUE(::IsWindow(d)) << "Enter with nothing to dial keeps the dialog";
        Type(d, L"5550100");
        EXPECT_EQ(Note(d), Res(QVIDS_CFS_REGISTER));
        // The focus is still in the number field, and this time Enter has the code "*67*5550100#"
        // to dial.
        uit::PressKey(VK_RETURN);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    uit::Pump();
    ASSERT_EQ(m_main.codes.size(), 1u);
    EXPECT_EQ(m_main.codes[0], CString(L"*67*5550100#"));
}

TEST_F(CfsTest, APickedNumberOverTheLimitIsRefused)
{
    PickedCfsDlg dlg;
    dlg.SetMainWnd(&m_main);
    dlg.picked = L"1234567890123456789012345678";   // 28 digits, one more than "*21*$#" takes
    CString expected;
    expected.Format(Res(QVIDS_CFS_TELE_LIMIT), 27);
    Script script;
    script.On(C::IDC_CFS_NUMBER, [&](HWND d) {
        Type(d, L"55");
        // The box has to be announced before the click that raises it. Its text must name the
        // limit of 27 that belongs to row 0.
        uit::ExpectMessageBox(IDOK, expected);
        uit::Click(::GetDlgItem(d, C::IDC_CFS_CONTACTS));
        uit::Pump(20);
        EXPECT_EQ(Text(d, C::IDC_CFS_NUMBER), CString(L"55")) << "the field keeps its text";
        // The dialog is captured by reference, so this changes what the next click on Contacts
        // hands over. A number within the limit replaces the old text and is not added to it.
        dlg.picked = L"555123";
        uit::Click(::GetDlgItem(d, C::IDC_CFS_CONTACTS));
        uit::Pump(20);
        EXPECT_EQ(Text(d, C::IDC_CFS_NUMBER), CString(L"555123"));
        Press(d, C::IDC_CFS_CANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.asked, 2);
    EXPECT_TRUE(m_main.codes.empty());
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
}

}  // namespace
}  // namespace pickers
