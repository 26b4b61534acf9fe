/*
 * Gives each contacts test a program folder shared by its suite, a database opened afresh, and a
 * host dialog that records what the page asks of it. Suite setup has to run first, because it
 * fills the static folder path and ready flag that each test's setup reads. A test then typically
 * stores contacts, opens the page over them and drives its list, while the host's message handlers
 * append to the vectors and counter the test reads back. Teardown closes the page before the
 * database it works on.
 */
#include "AddressbookFixture.h"

#include "ResMgr/ResMgr.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"

#include "HostedPage.h"
#include "ListRows.h"
#include "OffscreenUi.h"
#include "TestDatabase.h"
#include "TestProgram.h"

#include <iterator>
#include <memory>

namespace abtest {

fs::path AddressbookTest::s_dir;
bool AddressbookTest::s_ready = false;

namespace {

std::unique_ptr<nkdm_test::TestProgram> g_program;

const DLGITEMTEMPLATEEX kHostItems[] = {
    {1, DLGK_STATIC, SS_LEFT, 0, {0, 0, 0, 0}, L"", 0, nullptr, TRUE},
};
const DLGTEMPLATEEX kHostDlg = {CHostWnd::IDD, WS_POPUP | WS_CAPTION, 0, {0, 0, 570, 420}, L"Contacts test",
                                L"Arial", 9, FALSE, kHostItems, std::size(kHostItems)};
UI_REGISTER_DIALOG(kHostDlg);

}  // namespace

BEGIN_MESSAGE_MAP(CHostWnd, CDialog)
    ON_MESSAGE(WM_ORIGINATECALL, OnOriginateCall)
    ON_MESSAGE(WM_SENDSMS, OnSendSms)
    ON_MESSAGE(WM_QUERY_STATUS_RECT, OnQueryStatusRect)
    ON_MESSAGE(WM_PUMP_TIMERS, OnPumpTimers)
END_MESSAGE_MAP()

LRESULT CHostWnd::OnOriginateCall(WPARAM wParam, LPARAM lParam)
{
    // Both parameters carry heap-allocated strings whose ownership passes to this handler, so the
    // unique_ptrs free them on return. A null pointer is recorded as an empty string.
    std::unique_ptr<CString> number(reinterpret_cast<CString*>(wParam));
    std::unique_ptr<CString> name(reinterpret_cast<CString*>(lParam));
    calls.emplace_back(number ? *number : CString(), name ? *name : CString());
    return 0;
}

LRESULT CHostWnd::OnSendSms(WPARAM wParam, LPARAM)
{
    std::unique_ptr<CString> numbers(reinterpret_cast<CString*>(wParam));
    messages.push_back(numbers ? *numbers : CString());
    return 0;
}

LRESULT CHostWnd::OnQueryStatusRect(WPARAM, LPARAM lParam)
{
    // The answer travels back as a nested WM_STATUS_RECT to the window whose handle came in
    // lParam. SendMessage returns only once that is handled, so the address of this local copy
    // stays valid long enough.
    RECT r = statusRect;
    ::SendMessage(reinterpret_cast<HWND>(lParam), WM_STATUS_RECT, 0, reinterpret_cast<LPARAM>(&r));
    return 1;
}

LRESULT CHostWnd::OnPumpTimers(WPARAM, LPARAM)
{
    ++pumpTimers;
    if (onPumpTimers)
        onPumpTimers();
    return 0;
}

void AddressbookTest::SetUpTestSuite()
{
    nkdm_test::InstallOffscreenUi();
    // The device library is copied (the transfers load it); its settings and state are not.
    g_program = std::make_unique<nkdm_test::TestProgram>("contacts", [](const std::string& name) {
        return name == "nKDM" || name == "nKDM.mdb" ? nkdm_test::Take::Leave : nkdm_test::TakeAllButModemFiles(name);
    });
    s_dir = g_program->Dir();
    s_ready = g_program->Ready();
}

void AddressbookTest::TearDownTestSuite()
{
    g_program.reset();
}

void AddressbookTest::SetUp()
{
    ASSERT_TRUE(s_ready) << "the program folder's texts must load";
    ASSERT_TRUE(nkdm_test::OpenFreshDatabase(s_dir / "nKDM.mdb"));
    uit::ClearMessageBoxes();
}

void AddressbookTest::TearDown()
{
    // Tests that call ExpectMessageBox rely on this check: a box that was announced but not shown
    // fails the test here, even if the test itself doesn't look at the boxes.
    EXPECT_EQ(uit::PendingMessageBoxes(), 0) << "announced boxes that never came";
    ClosePage();
    g_DBAPI.CloseDB();
}

int AddressbookTest::Store(LPCTSTR name, LPCTSTR mobile, LPCTSTR home, LPCTSTR office, LPCTSTR email)
{
    CDBLockGuard guard(g_DBAPI);
    CAddressRecord r;
    const long id = g_DBAPI.AllocAddressID();
    EXPECT_TRUE(id > 0 && id <= 1000) << id;
    r.SetID(static_cast<int>(id));
    r.SetName(name);
    r.SetNumberMobile(mobile);
    r.SetNumberHome(home);
    r.SetNumberOffice(office);
    r.SetEmail(email);
    WORD err = 0;
    EXPECT_TRUE(g_DBAPI.InsertAddress(r, &err)) << static_cast<char>(err);
    return static_cast<int>(id);
}

void AddressbookTest::ClosePage()
{
    nkdm_test::CloseHostedPage(m_host, m_page);
}

std::vector<CAddressRecord> AddressbookTest::AllContacts()
{
    std::vector<CAddressRecord> out;
    CDBLockGuard guard(g_DBAPI);
    CAddressRecord r;
    WORD err = 0;
    long last = 0;
    // Each call fetches the contact after the id in last, so starting at 0 finds the lowest one.
    // With ids 1 and 3 stored, the calls pass 0, 1 and 3, and the last one ends the loop.
    while (g_DBAPI.GetNextAddress(last, &r, &err)) {
        out.push_back(r);
        last = r.GetID();
    }
    return out;
}

int AddressbookTest::ContactCount()
{
    CDBLockGuard guard(g_DBAPI);
    return g_DBAPI.GetAddressCount();
}

void AddressbookTest::OpenPage()
{
    nkdm_test::OpenHostedPage(m_host, m_page);
}

CString AddressbookTest::Res(LPCTSTR id)
{
    return CResMgr::Text(id);
}

std::string AddressbookTest::PicturePath(const char* name)
{
    return nkdm_test::PicturePath("addressbook", name);
}

void AddressbookTest::Select(std::initializer_list<int> rows)
{
    nkdm_test::SelectOnly(List(), rows);
}

int AddressbookTest::RowOf(LPCTSTR name)
{
    return nkdm_test::RowOfText(List(), name);
}

}  // namespace abtest
