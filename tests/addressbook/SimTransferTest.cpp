// The SIM phonebook transfers through the page, over the virtual modem: the copy-or-move
// chooser, the field question, what each SIM entry becomes on the PC, what a move leaves on
// the card, the PC contacts written to the SIM, and the lists given back on every path.
#include "TransferFixture.h"

#include "ResMgr/ResFormat.h"
#include "ResMgr/ResMgr.h"
#include "addressbook/AddressbookSelField.h"
#include "addressbook/PbEntryCodec.h"
#include "addressbook/SelSIMOutModelDlg.h"
#include "addressbook/SimTransfer.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"

#include <cstring>

namespace abtest {
namespace {

using Sel = CAddressbookSelField;
using Mode = CSelSIMOutModelDlg;

// The chooser's answer, then the field question answered once for all entries.
void ChooseModeAndField(pickers::Script& script, bool move, int fieldButton, const std::string& png = "")
{
    // Both handlers capture by value, because they run later, while the test pumps messages, when
    // this function and its parameters are gone.
    script.On(Mode::IDC_MODE_COPY, [=](HWND dlg) {
        if (!png.empty()) {
            EXPECT_TRUE(uit::SaveWindowPng(dlg, png.c_str()));
        }
        // Copy needs no tick: the tests that copy rely on the chooser opening with Copy already
        // selected.
        if (move)
            pickers::Tick(dlg, Mode::IDC_MODE_MOVE);
        pickers::Press(dlg, IDOK);
    });
    script.On(Sel::IDC_FIELD_MOBILE, [=](HWND dlg) {
        pickers::Tick(dlg, fieldButton);
        // With this ticked one answer serves the whole transfer, so a single scripted answer is
        // enough however many entries follow.
        pickers::Tick(dlg, Sel::IDC_FIELD_APPLY_ALL);
        pickers::Press(dlg, IDOK);
    });
}

CString Summary(LPCTSTR id, std::initializer_list<CResArg> args)
{
    // Builds the expected box text from the same resource the page uses, so a test compares the
    // whole text and the numbers in args are checked with it.
    CString format;
    CResMgr::Instance()->GetString(format, id);
    return ResFormat(format, args);
}

// Mobile and home are kept apart so that a test can tell which field the field question sent the
// number to.
struct Row {
    CString name, mobile, home;
};

std::vector<Row> Contacts()
{
    std::vector<Row> rows;
    for (const CAddressRecord& r : AddressbookTest::AllContacts())
        rows.push_back({r.GetName(), r.GetNumberMobile(), r.GetNumberHome()});
    return rows;
}

class SimEntryTest : public AddressbookTest {};

CString NumberOf(const SPbItemType& p)
{
    return CString(p.szNumber);
}

TEST_F(SimEntryTest, EachEntryBecomesTheContactItCanBe)
{
    const CString defaultName = [] {
        CString s;
        return CResMgr::Instance()->GetString(s, QVIDS_ADDR_DEFAULT_NAME);
    }();
    // Two bytes more than the 64 the name field holds. GsmEntry copies 64 of them but leaves the
    // length at 66, so the name is known to be cut.
    std::string longGsm(66, 'x');
    SPbItemType above = Ucs2Entry(u"Li", "555");
    above.dwNameLen = 4000;   // more than the record holds
    SPbItemType odd = Ucs2Entry(u"Lu", "556");
    // The bytes are 00 4C 00 75. A length of 3 leaves one whole unit, 00 4C, and half of the next,
    // so only "L" is expected.
    odd.dwNameLen = 3;
    SPbItemType unterminated = GsmEntry("Noend", "");
    // Fills the field to its last byte and leaves no terminating zero, so a decoder that looked
    // for one without a bound would run past the field.
    std::memset(unterminated.szNumber, '1', sizeof unterminated.szNumber);
    // keep is TRUE where the PC contact lacks something the SIM entry has, which is what makes a
    // move leave the entry on the card. Blanks and parentheses may go ("44 (55)" becomes 4455),
    // but a hyphen costs the whole number: "12-3" gives an empty mobile, not 123. The claimed
    // length of 4000 does not set keep, since "Li" ends well inside the field, whereas the 66-byte
    // name does. An undecodable name falls back to the default name.
    const struct {
        const char* what;
        SPbItemType item;
        CString name, mobile;
        BOOL keep;
    } cases[] = {
        {"GSM name ending in a lone escape", GsmEntry("Anna\x1B", "111"), L"Anna", L"111", FALSE},
        {"GSM extension character", GsmEntry("Ann\x1B\x65", "112"), L"Ann\u20AC", L"112", FALSE},
        {"empty name", GsmEntry("", "222"), defaultName, L"222", FALSE},
        {"UCS-2 name", Ucs2Entry(u"\u5F20\u4E09", "333"), L"\u5F20\u4E09", L"333", FALSE},
        {"number with a blank", GsmEntry("Bob", "44 (55)"), L"Bob", L"4455", FALSE},
        {"number with a hyphen", GsmEntry("Carl", "12-3"), L"Carl", L"", TRUE},
        {"66-byte GSM name", GsmEntry(longGsm, "777"), CString(std::wstring(64, L'x')), L"777", TRUE},
        {"length above the record", above, L"Li", L"555", FALSE},
        {"odd UCS-2 length", odd, L"L", L"556", FALSE},
        {"number field without its end", unterminated, L"Noend", L"", TRUE},
        {"code outside the alphabet", GsmEntry("\x80", "1"), defaultName, L"1", FALSE},
    };
    for (const auto& c : cases) {
        // Two steps, as in a transfer: the raw entry is decoded first, then put into a contact
        // record. Field 0 is the mobile number, which is why the mobile is compared below.
        const SSimContact entry = SimEntryToContact(c.item);
        CAddressRecord record;
        BOOL keep = FALSE;
        FillSimContact(entry, 0, &record, &keep);
        EXPECT_EQ(CString(record.GetName()), c.name) << c.what;
        EXPECT_EQ(CString(record.GetNumberMobile()), c.mobile) << c.what;
        EXPECT_EQ(keep, c.keep) << c.what;
    }
}

TEST_F(SimEntryTest, TheNameWrittenToTheSimStaysInsideTheFieldAndReadsBackAsWritten)
{
    // max is the limit the device reports and bytes the encoded length expected. The euro sign
    // takes two bytes in the GSM alphabet, an escape and a code: 13 letters plus euro make 15, and
    // cutting at 14 would leave a lone escape, so 13 remain. "Ann" with blank and euro makes 4 + 2
    // = 6. A claimed 255 is held to the 64-byte field, or 32 UCS-2 characters. The last name ends
    // in a surrogate pair, which is dropped whole, leaving 2 characters in 4 bytes.
    const struct {
        const char* what;
        CString name;
        DWORD max;
        BYTE coding;
        DWORD bytes;
        CString readBack;
        BOOL truncated;
    } cases[] = {
        {"20 Latin letters, maximum 14", L"Abcdefghijklmnopqrst", 14, PB_CODING_GSM, 14, L"Abcdefghijklmn", TRUE},
        {"10 Chinese characters, maximum 14", L"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341", 14,
         PB_CODING_UCS2, 12, L"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D", TRUE},
        {"an escape cut from its character", L"Abcdefghijklm\u20AC", 14, PB_CODING_GSM, 13, L"Abcdefghijklm", TRUE},
        {"the device claims 255 bytes", CString(std::wstring(40, L'\u4E00')), 255, PB_CODING_UCS2, 64,
         CString(std::wstring(32, L'\u4E00')), TRUE},
        {"fits", L"Ann \u20AC", 14, PB_CODING_GSM, 6, L"Ann \u20AC", FALSE},
        {"a character of two units is not split", L"\u4E00\u4E00\U0001F600", 8, PB_CODING_UCS2, 4, L"\u4E00\u4E00",
         TRUE},
    };
    for (const auto& c : cases) {
        SPbItemType item{};
        BOOL truncated = FALSE;
        PbEncodeName(c.name, c.max, &item, &truncated);
        EXPECT_EQ(item.byCoding, c.coding) << c.what;
        const DWORD len = item.dwNameLen;
        EXPECT_EQ(len, c.bytes) << c.what;
        EXPECT_LE(len, PB_NAME_BYTES) << c.what;
        EXPECT_EQ(truncated, c.truncated) << c.what;
        // Decoding the encoded item shows that the cut fell between characters: a cut name must
        // still be readable and give exactly the shortened text.
        CString back;
        EXPECT_TRUE(PbDecodeName(item, back)) << c.what;
        EXPECT_EQ(back, c.readBack) << c.what;
    }
    SPbItemType item{};
    // 32 digits are the longest number accepted. One more is refused outright rather than
    // shortened, because a number with digits missing would be a different number, and the field
    // stays empty.
    EXPECT_FALSE(PbEncodeNumber(CString(std::wstring(33, L'1')), &item));
    EXPECT_EQ(item.szNumber[0], 0);
    EXPECT_TRUE(PbEncodeNumber(CString(std::wstring(32, L'1')), &item));
    EXPECT_EQ(std::strlen(item.szNumber), 32u);
}

TEST_F(SimEntryTest, RawBytesOfAnotherSizeAreRefused)
{
    SPbEntryText text;
    // The buffer must be as long as the record: one byte less is refused even though the pointer
    // is good, and so is a null pointer with the right size.
    const SPbItemType item = GsmEntry("Anna", "123");
    EXPECT_TRUE(PbDecodeEntry(reinterpret_cast<const BYTE*>(&item), sizeof item, &text));
    EXPECT_EQ(text.name, CString(L"Anna"));
    EXPECT_EQ(text.number, CString(L"123"));
    EXPECT_FALSE(PbDecodeEntry(reinterpret_cast<const BYTE*>(&item), sizeof item - 1, &text));
    EXPECT_FALSE(PbDecodeEntry(nullptr, sizeof item, &text));
}

TEST_F(TransferTest, CopyFromTheSimAsksOnceWithApplyToAllAndKeepsTheCard)
{
    StartModem({GsmEntry("Anna\x1B", "111"), GsmEntry("", "222"), Ucs2Entry(u"\u5F20\u4E09", "333"),
                GsmEntry("Bob", "44 55")});
    pickers::Script script;
    script.Unexpected(Sel::IDC_FIELD_MOBILE);
    ChooseModeAndField(script, false, Sel::IDC_FIELD_HOME, PicturePath("sim-mode-chooser.png"));
    // The first number counts the entries taken to the PC, the second those not taken.
    uit::ExpectMessageBox(IDOK, Summary(QVIDS_ADDR_SUCCESS_INFO, {4, 0}));
    RunTransfer(WM_ADDR_SIM_TO_PC);
    EXPECT_TRUE(script.Done());
    const std::vector<Row> rows = Contacts();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, CString(L"Anna"));
    EXPECT_EQ(rows[0].home, CString(L"111"));
    EXPECT_EQ(rows[1].name, Res(QVIDS_ADDR_DEFAULT_NAME));
    EXPECT_EQ(rows[2].name, CString(L"\u5F20\u4E09"));
    EXPECT_EQ(rows[3].home, CString(L"4455"));
    // The number went to the chosen home field only, so the mobile must be empty in all four
    // contacts.
    for (const Row& r : rows)
        EXPECT_TRUE(r.mobile.IsEmpty());
    EXPECT_EQ(List().GetItemCount(), 4);
    EXPECT_EQ(SimEntries().size(), 4u) << "a copy leaves the card as it was";
    EXPECT_TRUE(m_page->IsWindowEnabled());
}

TEST_F(TransferTest, MoveDeletesOnlyTheEntriesThePcHoldsWhole)
{
    // Anna and Bob arrive whole, since Bob loses just a blank. Carl's number cannot be taken
    // because of its hyphen, and the last name is cut to 64 characters.
    StartModem({GsmEntry("Anna", "111"), GsmEntry("Bob", "44 55"), GsmEntry("Carl", "12-3"),
                GsmEntry(std::string(66, 'x'), "777")});
    pickers::Script script;
    ChooseModeAndField(script, true, Sel::IDC_FIELD_MOBILE);
    // All four count as taken although two of them stay on the card: the summary counts contacts
    // made, not entries deleted.
    uit::ExpectMessageBox(IDOK, Summary(QVIDS_ADDR_SUCCESS_INFO, {4, 0}));
    RunTransfer(WM_ADDR_SIM_TO_PC);
    EXPECT_EQ(Contacts().size(), 4u);
    const std::vector<SPbItemType> left = SimEntries();
    ASSERT_EQ(left.size(), 2u) << "the entries the PC does not hold whole stay on the card";
    EXPECT_EQ(NumberOf(left[0]), CString(L"12-3"));
    EXPECT_EQ(NumberOf(left[1]), CString(L"777"));
}

TEST_F(TransferTest, CancelInTheFieldQuestionEndsWithTheSummary)
{
    StartModem({GsmEntry("Anna", "111"), GsmEntry("Bob", "222")});
    pickers::Script script;
    script.On(Mode::IDC_MODE_COPY, [](HWND dlg) {
        pickers::Tick(dlg, Mode::IDC_MODE_MOVE);
        pickers::Press(dlg, IDOK);
    });
    // Anna's question is confirmed without "apply to all", so it comes again for Bob and takes the
    // second answer, the cancel. That gives one taken and one not.
    script.On(Sel::IDC_FIELD_MOBILE, [](HWND dlg) { pickers::Press(dlg, IDOK); });
    script.On(Sel::IDC_FIELD_MOBILE, [](HWND dlg) { pickers::Press(dlg, IDCANCEL); });
    uit::ExpectMessageBox(IDOK, Summary(QVIDS_ADDR_SUCCESS_INFO, {1, 1}));
    RunTransfer(WM_ADDR_SIM_TO_PC);
    EXPECT_TRUE(script.Done());
    ASSERT_EQ(Contacts().size(), 1u);
    EXPECT_EQ(SimEntries().size(), 1u) << "the entry not taken stays on the card";
}

TEST_F(TransferTest, CancelInTheModeChooserStartsNothing)
{
    StartModem({GsmEntry("Anna", "111")});
    pickers::Script script;
    script.On(Mode::IDC_MODE_COPY, [](HWND dlg) { pickers::Press(dlg, IDCANCEL); });
    // Posted directly because no transfer is expected to start. The chooser must have been
    // answered before the check; the short pump after it gives a wrongly started transfer time to
    // show itself.
    m_page->PostMessage(WM_ADDR_SIM_TO_PC, 0, 0);
    uit::PumpUntil([&] { return script.Done(); });
    uit::Pump(50);
    EXPECT_FALSE(TransferRunning());
    EXPECT_EQ(Contacts().size(), 0u);
}

TEST_F(TransferTest, AFullContactBookStopsAtTheFirstEntry)
{
    StartModem({GsmEntry("Anna", "111"), GsmEntry("Bob", "222"), GsmEntry("Carl", "333")});
    {
        // Taking IDs without storing records is enough to fill the book, which is why Contacts()
        // is still empty at the end. The block releases the database lock before the transfer
        // runs.
        CDBLockGuard guard(g_DBAPI);
        for (int i = 0; i < 1000; ++i)
            ASSERT_GT(g_DBAPI.AllocAddressID(), 0);
    }
    pickers::Script script;
    ChooseModeAndField(script, true, Sel::IDC_FIELD_MOBILE);
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_DB_FULL));
    // The first refusal ends the transfer: all three entries count as not taken, the "full" box
    // comes once, and nothing is deleted although a move was chosen.
    uit::ExpectMessageBox(IDOK, Summary(QVIDS_ADDR_SUCCESS_INFO, {0, 3}));
    RunTransfer(WM_ADDR_SIM_TO_PC);
    EXPECT_EQ(Contacts().size(), 0u);
    EXPECT_EQ(SimEntries().size(), 3u);
}

TEST_F(TransferTest, AnEntryThatCannotBeReadIsSkipped)
{
    StartModem({GsmEntry("Anna", "111"), GsmEntry("Bob", "222")});
    // Three attempts of the first read fail; the retries of the second succeed.
    ASSERT_TRUE(FailNext("PBReadItem", 3, 10000));
    pickers::Script script;
    ChooseModeAndField(script, false, Sel::IDC_FIELD_MOBILE);
    // Anna's read uses up the three failures and she counts as not taken; the transfer goes on to
    // Bob instead of ending.
    uit::ExpectMessageBox(IDOK, Summary(QVIDS_ADDR_SUCCESS_INFO, {1, 1}));
    RunTransfer(WM_ADDR_SIM_TO_PC);
    ASSERT_EQ(Contacts().size(), 1u);
    EXPECT_EQ(Contacts()[0].name, CString(L"Bob"));
}

TEST_F(TransferTest, AListThatCannotBeHadEndsWithTheSimError)
{
    StartModem({GsmEntry("Anna", "111")});
    // Set after StartModem, which opens the page, so that nothing done while opening can use up
    // the one failure. Unlike a single entry, a missing list ends the transfer.
    ASSERT_TRUE(FailNext("PBGetItemList", 1, 10000));
    pickers::Script script;
    script.On(Mode::IDC_MODE_COPY, [](HWND dlg) { pickers::Press(dlg, IDOK); });
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_ERROR_SIM));
    RunTransfer(WM_ADDR_SIM_TO_PC);
    EXPECT_EQ(Contacts().size(), 0u);
}

TEST_F(TransferTest, AnEmptySimIsRefusedBeforeTheChooser)
{
    StartModem();
    // No chooser is scripted here: this box is the only answer the command should give.
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_SIM_PB_NONE));
    m_page->PostMessage(WM_ADDR_SIM_TO_PC, 0, 0);
    uit::Pump(50);
    EXPECT_FALSE(TransferRunning());
}

TEST_F(TransferTest, PcToSimWritesEveryNumberUnderTheNameTheSimAllows)
{
    StartModem({}, "PbNameMax = 14\n");
    Store(L"Abcdefghijklmnopqrst", L"5550101");
    Store(L"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341", L"5550102");
    Store(L"Three", L"5550103", L"5550203", L"5550303");
    // StartModem opened the page before the contacts were stored. Opening it again fills the list,
    // so that Select finds the rows.
    OpenPage();
    Select({0, 1, 2});
    // The numbers are contacts, phone numbers and entries written: 1 + 1 + 3 = 5 numbers from 3
    // contacts. The truncation notice comes in front, in the same box, because two names do not
    // fit in 14 bytes.
    uit::ExpectMessageBox(IDOK, Res(QVIDS_PROMPT_NAMETRUNC) + Summary(QVIDS_ADDR_SIMOUT_INFO, {3, 5, 5}));
    RunTransfer(WM_ADDR_PC_TO_SIM);
    const std::vector<SPbItemType> sim = SimEntries();
    ASSERT_EQ(sim.size(), 5u);
    int latin = 0, chinese = 0, three = 0;
    // Entries are told apart by their decoded name, so the check does not depend on the order in
    // which they were written.
    for (const SPbItemType& p : sim) {
        CString name;
        ASSERT_TRUE(PbDecodeName(p, name));
        const DWORD len = p.dwNameLen;
        if (name == L"Abcdefghijklmn") {
            ++latin;
            EXPECT_EQ(p.byCoding, PB_CODING_GSM);
            EXPECT_EQ(len, 14u);
        } else if (name == L"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D") {
            ++chinese;
            EXPECT_EQ(p.byCoding, PB_CODING_UCS2);
            EXPECT_EQ(len, 12u);
        } else if (name == L"Three") {
            ++three;
        }
    }
    EXPECT_EQ(latin, 1);
    EXPECT_EQ(chinese, 1);
    // A SIM entry holds one number, so a contact with three becomes three entries under the same
    // name.
    EXPECT_EQ(three, 3);
}

TEST_F(TransferTest, ASimFullAtTheThirdNumberWritesNoMore)
{
    StartModem({}, "PbCapacity = 2\n");
    Store(L"Three", L"5550103", L"5550203", L"5550303");
    Store(L"Two", L"5550104");
    OpenPage();
    Select({0, 1});
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_ERROR_SIM_FULL));
    // Two contacts with 3 + 1 = 4 numbers, of which 2 fit. After the third is refused, the number
    // of the second contact is not written either, and the "full" box appears once.
    uit::ExpectMessageBox(IDOK, Summary(QVIDS_ADDR_SIMOUT_INFO, {2, 4, 2}));
    RunTransfer(WM_ADDR_PC_TO_SIM);
    EXPECT_EQ(SimEntries().size(), 2u);
}

TEST_F(TransferTest, ContactsGoToTheSimAndComeBackUnchanged)
{
    StartModem({}, "PbNameMax = 30\n");
    // Euro and braces each take an escape and a code, so this name needs 4 + 2 + 2 + 1 + 2 = 11
    // bytes, within the limit of 30. Plus and hash signs must survive both ways too.
    Store(L"Ann \u20AC{x}", L"+4912345");
    Store(L"\u5F20\u4E09", L"#31#");
    OpenPage();
    Select({0, 1});
    uit::ExpectMessageBox(IDOK, Summary(QVIDS_ADDR_SIMOUT_INFO, {2, 2, 2}));
    RunTransfer(WM_ADDR_PC_TO_SIM);
    // The PC book emptied, then everything moved back.
    {
        CDBLockGuard guard(g_DBAPI);
        WORD err = 0;
        for (int id : {1, 2}) {
            CAddressRecord r;
            r.SetID(id);
            // Deleting the record and freeing its ID are separate calls, and both are made so that
            // the book is as empty as before the contacts were stored.
            ASSERT_TRUE(g_DBAPI.DelAddress(r, &err));
            g_DBAPI.FreeAddressID(id, &err);
        }
    }
    OpenPage();
    pickers::Script script;
    ChooseModeAndField(script, true, Sel::IDC_FIELD_MOBILE);
    uit::ExpectMessageBox(IDOK, Summary(QVIDS_ADDR_SUCCESS_INFO, {2, 0}));
    RunTransfer(WM_ADDR_SIM_TO_PC);
    const std::vector<Row> rows = Contacts();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, CString(L"Ann \u20AC{x}"));
    EXPECT_EQ(rows[0].mobile, CString(L"+4912345"));
    EXPECT_EQ(rows[1].name, CString(L"\u5F20\u4E09"));
    EXPECT_EQ(rows[1].mobile, CString(L"#31#"));
    // Nothing was lost on the way back, so the move may delete both entries.
    EXPECT_TRUE(SimEntries().empty());
}

}  // namespace
}  // namespace abtest
