#include "AddressbookFixture.h"

#include "ResMgr/ResMgr.h"
#include "common/SysInfo.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"

#include "ProgramFolder.h"

#include <iterator>

namespace abtest {

fs::path AddressbookTest::s_dir;
bool AddressbookTest::s_ready = false;

namespace {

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
    uit::Install();
    uit::SetFailureHandler([](const std::string& text) { ADD_FAILURE() << "unexpected box: " << text; });
    s_dir = fs::temp_directory_path() / ("nkdm-contacts-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(s_dir);
    // The device library is copied (the transfers load it); its settings and state are not.
    nkdm_test::LayOutProgramFolder(s_dir, [](const std::string& name) {
        return name == "nKDM" || name == "nKDM.mdb" ? nkdm_test::Take::Leave : nkdm_test::TakeAllButModemFiles(name);
    });
    CSysInfo::SetAppDir(CString::FromUtf8(s_dir.string() + "/"));
    s_ready = CResMgr::Instance()->Init() == CResMgr::kInitOk;
}

void AddressbookTest::TearDownTestSuite()
{
    std::error_code ec;
    fs::remove_all(s_dir, ec);
}

void AddressbookTest::SetUp()
{
    ASSERT_TRUE(s_ready) << "the program folder's texts must load";
    std::error_code ec;
    fs::remove(s_dir / "nKDM.mdb", ec);
    g_DBAPI.m_strPath = CString::FromUtf8((s_dir / "nKDM.mdb").string());
    WORD err = 0;
    ASSERT_TRUE(g_DBAPI.InitDB(&err)) << "error letter " << static_cast<char>(err);
    uit::ClearMessageBoxes();
}

void AddressbookTest::TearDown()
{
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
    if (m_page && m_page->GetSafeHwnd())
        m_page->DestroyWindow();
    m_page.reset();
    if (m_host && m_host->GetSafeHwnd())
        m_host->DestroyWindow();
    m_host.reset();
    uit::Pump();
}

std::vector<CAddressRecord> AddressbookTest::AllContacts()
{
    std::vector<CAddressRecord> out;
    CDBLockGuard guard(g_DBAPI);
    CAddressRecord r;
    WORD err = 0;
    long last = 0;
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
    m_host = std::make_unique<CHostWnd>();
    ASSERT_TRUE(m_host->Create(CHostWnd::IDD, nullptr));
    m_host->ShowWindow(SW_SHOW);
    m_page = std::make_unique<CAddressbookDlg>(m_host.get());
    ASSERT_TRUE(m_page->Create(CAddressbookDlg::IDD, m_host.get()));
    m_page->SetWindowPos(nullptr, 3, 3, 564, 411, SWP_NOZORDER);
    m_page->ShowWindow(SW_SHOW);
    uit::Pump();
}

CString AddressbookTest::Res(LPCTSTR id)
{
    CString s;
    return CResMgr::Instance()->GetString(s, id);
}

std::string AddressbookTest::PicturePath(const char* name)
{
    fs::path dir = fs::current_path() / "addressbook-pictures";
    fs::create_directories(dir);
    return (dir / name).string();
}

void AddressbookTest::Select(std::initializer_list<int> rows)
{
    for (int i = 0; i < List().GetItemCount(); ++i)
        List().SetItemState(i, 0, LVIS_SELECTED);
    for (int r : rows)
        List().SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
}

int AddressbookTest::RowOf(LPCTSTR name)
{
    for (int i = 0; i < List().GetItemCount(); ++i)
        if (List().GetItemText(i, 0) == name)
            return i;
    return -1;
}

}  // namespace abtest
