// Contacts files through the page: the file dialogs, the export's bytes, the import's rules,
// the boxes of failures and the round trip.
#include "AddressbookFixture.h"

#include "ResMgr/ResMgr.h"
#include "addressbook/ExteriorFile.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace abtest {
namespace {

// Runs whole transfers through the page's own messages, with the answers to the file dialogs
// queued beforehand, and compares files and stored contacts.
class CsvTransferTest : public AddressbookTest {
protected:
    void SetUp() override
    {
        AddressbookTest::SetUp();
        CExteriorFile::SetContactPause(0);
        m_file = s_dir / "contacts.csv";
        // The folder is shared by the suite, so a file left by an earlier test could be mistaken
        // for this test's result, for example where a cancelled export must leave none.
        fs::remove(m_file);
    }
    // Posts the command and waits for the transfer to finish. The progress pointer is also null
    // before the message is handled, so the first pump lets the transfer start; without it the
    // wait could end at once. The page must be enabled again afterwards.
    void Run(UINT msg)
    {
        m_page->PostMessage(msg, 0, 0);
        uit::Pump(30);
        EXPECT_TRUE(uit::PumpUntil([&] { return m_page->GetTransferProgress() == nullptr; }, 20000));
        uit::Pump(30);
        EXPECT_TRUE(m_page->IsWindowEnabled());
    }
    void Export()
    {
        // The answer has to be queued before the command runs, because the file dialog comes up
        // while the page handles it.
        uit::ChooseNextFile(CString::FromUtf8(m_file.string()));
        Run(WM_ADDR_EXPORT_CSV);
    }
    void Import(const fs::path& file)
    {
        uit::ChooseNextFile(CString::FromUtf8(file.string()));
        Run(WM_ADDR_IMPORT_CSV);
    }
    void Write(const std::string& bytes)
    {
        // Binary mode keeps CR LF and the UTF-16 bytes as given. The temporary stream closes at
        // the end of the statement, so the file is complete before an import opens it.
        std::ofstream(m_file, std::ios::binary) << bytes;
    }
    std::string Read() const
    {
        std::ifstream in(m_file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Empty()
    {
        CDBLockGuard guard(g_DBAPI);
        CAddressRecord r;
        WORD err = 0;
        // Asking from id 0 each time returns the first contact still stored, so each deletion
        // moves the loop on. Deleting the row and giving its id back are two separate steps.
        while (g_DBAPI.GetNextAddress(0, &r, &err)) {
            g_DBAPI.DelAddress(r, &err);
            g_DBAPI.FreeAddressID(r.GetID(), &err);
        }
    }
    fs::path m_file;
};

TEST_F(CsvTransferTest, TheExportWritesTheHeaderAndEveryContactQuoted)
{
    Store(L"Smith", L"123");
    Store(L"Say \"Cheese", L"", L"", L"", L"");
    OpenPage();
    Export();
    // Contacts follow in id order. Cells are quoted even when empty, and the quote inside the name
    // is doubled.
    const std::string want =
        "\"Name\",\"Mobile\",\"Home\",\"Office\",\"E-mail\"\r\n"
        "\"Smith\",\"123\",\"\",\"\",\"\"\r\n"
        "\"Say \"\"Cheese\",\"\",\"\",\"\",\"\"\r\n";
    EXPECT_EQ(Read(), want);
    EXPECT_EQ(uit::MessageBoxes().size(), 0u);
}

TEST_F(CsvTransferTest, TheProgramsOwnFileComesBackWithNothingChanged)
{
    Store(L"Smith, John", L"+4912345", L"5550202", L"#31#", L"john@example.org");
    Store(L"Say \"Cheese\"");
    Store(L"Two\r\nLines", L"1");
    Store(L"=HYPERLINK(\"http://x\")", L"2");
    Store(L"-minus", L"3");
    Store(L"\u5F20\u4E09", L"4");
    OpenPage();
    const std::vector<CAddressRecord> before = AllContacts();
    Export();
    // The guard puts an apostrophe between the opening quote and the equals sign, so this pair of
    // characters must not occur in the file.
    EXPECT_EQ(Read().find("\"=HYPERLINK"), std::string::npos) << "a formula cell is not live in the file";
    Empty();
    // Opening the page again after the rows are gone makes its list start empty, so the final row
    // count can come only from the import.
    OpenPage();
    Import(m_file);
    const std::vector<CAddressRecord> after = AllContacts();
    ASSERT_EQ(after.size(), before.size());
    // Both vectors are in id order, so comparing by index also demands that the import stores the
    // contacts in the order of the file.
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(CString(after[i].GetName()), CString(before[i].GetName()));
        EXPECT_EQ(CString(after[i].GetNumberMobile()), CString(before[i].GetNumberMobile()));
        EXPECT_EQ(CString(after[i].GetNumberHome()), CString(before[i].GetNumberHome()));
        EXPECT_EQ(CString(after[i].GetNumberOffice()), CString(before[i].GetNumberOffice()));
        EXPECT_EQ(CString(after[i].GetEmail()), CString(before[i].GetEmail()));
    }
    EXPECT_EQ(List().GetItemCount(), static_cast<int>(before.size()));
}

TEST_F(CsvTransferTest, AFullDiskIsReportedAsAFailure)
{
    // On Linux this device can be opened, but writes to it fail for lack of space. That tests an
    // error during writing, unlike the next test, where the file can't be created.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    Store(L"Smith", L"123");
    OpenPage();
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_ERROR_FILE));
    uit::ChooseNextFile(L"/dev/full");
    Run(WM_ADDR_EXPORT_CSV);
    const auto boxes = uit::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, Res(QVIDS_CALL_WARN_CAPTION));
    // The mask separates the icon from the button bits that share the type value.
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
}

TEST_F(CsvTransferTest, AFolderThatCannotBeWrittenGivesTheFileError)
{
    Store(L"Smith", L"123");
    OpenPage();
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_ERROR_FILE));
    uit::ChooseNextFile(CString::FromUtf8((s_dir / "no-such-folder" / "x.csv").string()));
    Run(WM_ADDR_EXPORT_CSV);
}

TEST_F(CsvTransferTest, AnImportKeepsTheGoodLinesAndCleansTheNumbers)
{
    // The header may follow a blank line. Anna's mobile number loses its brackets and blanks, and
    // her "12-3" is emptied. The line without a name and the blank one are skipped. Bob's mobile
    // cell unquotes to 555 with a quote after it, which isn't kept as a number, and "bob at home"
    // is cut to "bob", which has no @.
    Write("\r\nFull Name,Mobile Phone,Home Phone,E-mail Address\r\n"
          "Anna,(030) 123 45,12-3,anna@example.org\r\n"
          ",555\r\n"
          "\r\n"
          "\"Bob, Jr.\",\"555\"\"\",,bob at home\r\n");
    OpenPage();
    Import(m_file);
    const std::vector<CAddressRecord> all = AllContacts();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(CString(all[0].GetName()), CString(L"Anna"));
    EXPECT_EQ(CString(all[0].GetNumberMobile()), CString(L"03012345"));
    EXPECT_EQ(CString(all[0].GetNumberHome()), CString(L""));
    EXPECT_EQ(CString(all[0].GetEmail()), CString(L"anna@example.org"));
    EXPECT_EQ(CString(all[1].GetName()), CString(L"Bob, Jr."));
    EXPECT_EQ(CString(all[1].GetNumberMobile()), CString(L""));
    EXPECT_EQ(CString(all[1].GetEmail()), CString(L""));
}

TEST_F(CsvTransferTest, FilesWithoutContactsSayWhy)
{
    OpenPage();
    // The first three files offer no name column and count as the wrong type. In the fourth, lone
    // line feeds don't end lines, so the whole file is one header line with no contact after it.
    // The fifth is a UTF-16 header alone; its length of 14 is given because the text contains NULs
    // that would otherwise end it early.
    const struct {
        std::string bytes;
        LPCTSTR text;
        LPCTSTR caption;
    } cases[] = {
        {"", QVIDS_ADRBK_FILE_TYPE_ERROR, QVIDS_CALL_WARN_CAPTION},
        {"\xFF\xFE", QVIDS_ADRBK_FILE_TYPE_ERROR, QVIDS_CALL_WARN_CAPTION},
        {"Mobile,Home\r\n1,2\r\n", QVIDS_ADRBK_FILE_TYPE_ERROR, QVIDS_CALL_WARN_CAPTION},
        {"Name,Mobile\nAnna,1\n", QVIDS_ADK_INPORT_FILE_NONE, QVIDS_CAPTION_PROMPT},
        {std::string("\xFF\xFEN\0a\0m\0e\0\r\0\n\0", 14), QVIDS_ADK_INPORT_FILE_NONE, QVIDS_CAPTION_PROMPT},
    };
    for (const auto& c : cases) {
        Write(c.bytes);
        // Boxes are cleared for each file, so the count of one below applies to this case alone.
        uit::ClearMessageBoxes();
        uit::ExpectMessageBox(IDOK, Res(c.text));
        Import(m_file);
        const auto boxes = uit::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, Res(c.caption));
    }
    EXPECT_TRUE(AllContacts().empty());
}

TEST_F(CsvTransferTest, AUtf16FileIsReadWhateverTheCharacterSet)
{
    std::u16string text = u"\u59D3\u540D,\u624B\u673A\r\n\u5F20\u4E09,123\r\nLi,456\r\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t u : text) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    Write(bytes);
    OpenPage();
    Import(m_file);
    const std::vector<CAddressRecord> all = AllContacts();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(CString(all[0].GetName()), CString(L"\u5F20\u4E09"));
    EXPECT_EQ(CString(all[0].GetNumberMobile()), CString(L"123"));
}

TEST_F(CsvTransferTest, AFullBookStopsTheImportWithANoticeAndKeepsWhatCameBefore)
{
    {
        CDBLockGuard guard(g_DBAPI);
        // Taking 999 of the 1000 ids without storing rows leaves one free. First gets it, Second
        // finds none and stops the import, and Third isn't reached. The limit therefore rests on
        // the ids, not on the number of stored contacts.
        for (int i = 0; i < 999; ++i)
            ASSERT_GT(g_DBAPI.AllocAddressID(), 0);
    }
    Write("Name,Mobile\r\nFirst,1\r\nSecond,2\r\nThird,3\r\n");
    OpenPage();
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_DB_FULL));
    Import(m_file);
    const std::vector<CAddressRecord> all = AllContacts();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(CString(all[0].GetName()), CString(L"First"));
    EXPECT_EQ(uit::MessageBoxes().at(0).caption, Res(QVIDS_CAPTION_PROMPT));
}

TEST_F(CsvTransferTest, CancelledDialogsAndAnEmptyBookStartNothing)
{
    OpenPage();
    uit::CancelNextFileDialog();
    m_page->PostMessage(WM_ADDR_IMPORT_CSV, 0, 0);
    uit::Pump(30);
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_NOITEM));
    m_page->PostMessage(WM_ADDR_EXPORT_CSV, 0, 0);
    uit::Pump(30);
    Store(L"Smith", L"1");
    // The page loaded an empty book before, so it is opened again to take in the new contact. The
    // export then gets past the empty-book notice and is stopped by the cancelled dialog.
    OpenPage();
    uit::CancelNextFileDialog();
    m_page->PostMessage(WM_ADDR_EXPORT_CSV, 0, 0);
    uit::Pump(30);
    EXPECT_EQ(m_page->GetTransferProgress(), nullptr);
    EXPECT_FALSE(fs::exists(m_file));
}

}  // namespace
}  // namespace abtest
