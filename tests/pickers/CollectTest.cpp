// The number collection: one tick dialog per contact, "Apply to all items", the limit of 20
// numbers, contacts without the ticked number, and cancel anywhere.
#include "PickersFixture.h"

#include "ResMgr/ResMgr.h"
#include "addressbook/ContactSelDlg.h"

namespace pickers {
namespace {

using D = CContactSelDlg;

// What the user does in one tick dialog, and what it must show first.
struct Answer {
    // The four flags are the boxes the user ticks. With ok false the dialog is cancelled after the
    // ticks.
    bool mobile = false, home = false, office = false, applyAll = false;
    bool ok = true;
    int applyEnabled = -1;   // -1: not checked
};

// When numbers is nullptr, the test builds the expected list from the mobile and home numbers of
// the contacts. An empty string instead means that the collection must hand back nothing.
struct Case {
    const char* what;
    std::vector<Contact> contacts;
    std::vector<Answer> answers;   // one per dialog that must come
    BOOL result;
    const wchar_t* numbers;
    LPCTSTR box;   // nullptr: none
};

Answer Mobile(bool applyAll = false)
{
    Answer a;
    a.mobile = true;
    a.applyAll = applyAll;
    return a;
}

// Contact i gets the name "C" and i, and numbers made of 100, 200 and 300 followed by i, so
// contact 1 has 1001, 2001 and 3001. All numbers differ, which makes a wrong order or a repeated
// number visible in the result. Without three, the office number is empty.
std::vector<Contact> Many(int n, bool three)
{
    static std::vector<std::wstring> texts;
    texts.reserve(400);
    std::vector<Contact> out;
    for (int i = 0; i < n; ++i) {
        texts.push_back(L"C" + std::to_wstring(i));
        const wchar_t* name = texts.back().c_str();
        texts.push_back(L"100" + std::to_wstring(i));
        const wchar_t* m = texts.back().c_str();
        texts.push_back(L"200" + std::to_wstring(i));
        const wchar_t* h = texts.back().c_str();
        texts.push_back(L"300" + std::to_wstring(i));
        const wchar_t* o = three ? texts.back().c_str() : L"";
        out.push_back(Contact{name, m, h, o});
    }
    return out;
}

// The table is built anew for each test, and GetParam picks the row. The number of answers is also
// the exact number of dialogs that must come.
std::vector<Case> Cases()
{
    Answer mobileHomeAll;
    mobileHomeAll.mobile = mobileHomeAll.home = mobileHomeAll.applyAll = true;
    Answer allThree = mobileHomeAll;
    allThree.office = true;
    Answer cancel;
    cancel.ok = false;
    Answer home;
    home.home = true;
    // This dialog is for Cid, the one contact without a mobile. Dora and Ed come later in the
    // list, but the first "apply to all" covers them, so there is nobody left to apply this choice
    // to.
    home.applyEnabled = 0;
    Answer lone = Mobile();
    lone.applyEnabled = 0;
    Answer first = Mobile(true);
    first.applyEnabled = 1;
    // Pressing OK with nothing ticked is the only way on for a contact without numbers, and it
    // must not spoil the collection as long as another contact gives one.
    Answer nothing;
    nothing.applyEnabled = 0;

    // Ben and Ed have a second number, which must not show up in the result when only the mobile
    // is ticked.
    const std::vector<Contact> five = {
        {L"Ann", L"111"}, {L"Ben", L"222", L"2220"}, {L"Cid", L"333"}, {L"Dora", L"444"}, {L"Ed", L"555", L"", L"5550"}};
    const std::vector<Contact> noMobile = {
        {L"Ann", L"111"}, {L"Ben", L"222"}, {L"Cid", L"", L"333"}, {L"Dora", L"444"}, {L"Ed", L"555"}};
    // The limit is tested on both sides: 10 contacts with 2 numbers make 20 and pass, while 7
    // contacts with 3 make 21 and are refused with a box. A cancel at the second contact also
    // drops the mobile already ticked for the first.
    return {
        {"apply to all takes the others silently", five, {first}, TRUE, L"111;222;333;444;555", nullptr},
        {"a contact without a mobile gets its own dialog", noMobile, {first, home}, TRUE, L"111;222;333;444;555",
         nullptr},
        {"one contact: the dialog comes, apply to all disabled", {{L"Ann", L"111"}}, {lone}, TRUE, L"111", nullptr},
        {"a contact without numbers", {{L"Nil"}, {L"Ann", L"111"}}, {nothing, Mobile()}, TRUE, L"111", nullptr},
        {"20 numbers are accepted", Many(10, false), {mobileHomeAll}, TRUE, nullptr, nullptr},
        {"21 numbers are refused", Many(7, true), {allThree}, FALSE, L"", QVIDS_ERRO_MUCH_NUMBERS},
        {"cancel at the second contact abandons everything", five, {Mobile(), cancel}, FALSE, L"", nullptr},
        {"cancel at the first contact", five, {cancel}, FALSE, L"", nullptr},
        {"nothing ticked", {{L"Ann", L"111"}, {L"Ben", L"222"}}, {Answer{}, Answer{}}, FALSE, L"",
         QVIDS_ADDR_ERROR_NOMOBILE},
    };
}

class CollectTest : public PickersTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(CollectTest, Table)
{
    // The row is copied because the table is a temporary that is gone at the end of this
    // statement; a reference into it would dangle.
    const Case c = Cases()[GetParam()];
    SCOPED_TRACE(c.what);
    std::vector<CAddressRecord> records;
    for (size_t i = 0; i < c.contacts.size(); ++i)
        records.push_back(Record(static_cast<int>(i) + 1, c.contacts[i]));
    if (c.box != nullptr)
        ui::testing::ExpectMessageBox(IDOK, Res(c.box));

    // The old text shows that a refusal or a cancel really empties the output and does not just
    // leave it alone.
    CString numbers = L"stale";
    BOOL result = FALSE;
    {
        // The inner block ends the script, and with it its timer, before the results are compared.
        Script script;
        for (const Answer& a : c.answers) {
            // The answer is captured by value, since the body runs later, inside
            // CollectContactNumbers. All steps share one marker, so they are matched to the
            // dialogs purely by order.
            script.On(D::IDC_APPLY_ALL, [a](HWND dlg) {
                // Each dialog opens with nothing ticked; boxes of empty numbers are disabled.
                for (int id : {D::IDC_CHECK_MOBILE, D::IDC_CHECK_HOME, D::IDC_CHECK_OFFICE}) {
                    EXPECT_FALSE(Checked(dlg, id)) << id;
                    // Finds the number field that belongs to a check box by its offset. This needs
                    // both groups of ids to be consecutive and in the same order: mobile, home,
                    // office.
                    const int shown = id - D::IDC_CHECK_MOBILE + D::IDC_MOBILE;
                    EXPECT_EQ(Enabled(dlg, id), !Text(dlg, shown).IsEmpty()) << id;
                }
                if (a.applyEnabled >= 0) {
                    EXPECT_EQ(Enabled(dlg, D::IDC_APPLY_ALL), a.applyEnabled == 1);
                }
                if (a.mobile) Tick(dlg, D::IDC_CHECK_MOBILE);
                if (a.home) Tick(dlg, D::IDC_CHECK_HOME);
                if (a.office) Tick(dlg, D::IDC_CHECK_OFFICE);
                if (a.applyAll) Tick(dlg, D::IDC_APPLY_ALL);
                // Reads the box back after all ticks, so "apply to all" must not have changed the
                // mobile choice.
                EXPECT_EQ(Checked(dlg, D::IDC_CHECK_MOBILE), a.mobile);
                Press(dlg, a.ok ? IDOK : IDCANCEL);
            });
        }
        // Catches a dialog that comes after the answers are used up; it is reported and cancelled,
        // so the test does not hang.
        script.Unexpected(D::IDC_APPLY_ALL);
        result = CollectContactNumbers(nullptr, nullptr, records, numbers);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(result, c.result);
    if (c.numbers != nullptr) {
        EXPECT_EQ(numbers.Utf8(), CString(c.numbers).Utf8());
    } else {
        // Mobile and home of every contact, in list order.
        CString want;
        // For the row with ten contacts this gives "1000;2000;1001;2001" and so on, 20 numbers in
        // all.
        for (const Contact& k : c.contacts) {
            want += want.IsEmpty() ? L"" : L";";
            want += k.mobile;
            want += L";";
            want += k.home;
        }
        EXPECT_EQ(numbers.Utf8(), want.Utf8());
    }
    EXPECT_EQ(ui::testing::MessageBoxes().size(), c.box != nullptr ? 1u : 0u);
}

// The end of the range must equal the number of rows in Cases. A row added without raising it
// would not run, and a larger end would index past the table.
INSTANTIATE_TEST_SUITE_P(Cases, CollectTest, ::testing::Range<size_t>(0, 9));

}  // namespace
}  // namespace pickers
