/*
 * Drives modal dialogs from a timer, so that a test can call DoModal and still act inside it. A
 * test queues steps on a Script before it opens a dialog; every 20 ms the script looks at the
 * active window and runs the next step once that window contains the step's marker control. The
 * step bodies use the helpers here to click, read and save what is shown. PickersTest surrounds
 * this with a fresh database in a scratch folder for each test, and Book fills it before the
 * dialog reads it.
 */
#include "PickersFixture.h"

#include "ResMgr/ResMgr.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"

#include "ListRows.h"
#include "OffscreenUi.h"
#include "ScratchFolder.h"
#include "TestDatabase.h"
#include "TestProgram.h"

#include <sys/stat.h>

#include <filesystem>

namespace pickers {

namespace {

// A timer callback without a window gets no pointer of its own, so the running script is found
// here. The latest Script constructed is the one that is served.
Script* g_script = nullptr;
// Ticks of 20 ms before a script that has not finished cancels what is open.
constexpr int kGiveUpTicks = 1500;

HWND Item(HWND dlg, int id)
{
    return ::GetDlgItem(dlg, id);
}

CListCtrl* List(HWND dlg, int id)
{
    return static_cast<CListCtrl*>(CWnd::FromHandle(Item(dlg, id)));
}

POINT Middle(HWND wnd)
{
    RECT r{};
    ::GetClientRect(wnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

// A field that the record rejects fails the test here and not later as an odd row in a dialog.
CAddressRecord Record(int id, const Contact& c)
{
    CAddressRecord r;
    EXPECT_TRUE(r.SetID(id));
    EXPECT_TRUE(r.SetName(c.name));
    EXPECT_TRUE(r.SetNumberMobile(c.mobile));
    EXPECT_TRUE(r.SetNumberHome(c.home));
    EXPECT_TRUE(r.SetNumberOffice(c.office));
    return r;
}

// The timer belongs to the thread and not to a window, so any message loop on it serves the
// script, including that of a nested dialog.
Script::Script()
{
    g_script = this;
    m_timer = ::SetTimer(nullptr, 0, 20, &Script::Tick);
}

// The timer stops before the pointer is cleared. Steps that are left over mean that an expected
// dialog did not come, and they fail the test.
Script::~Script()
{
    ::KillTimer(nullptr, m_timer);
    g_script = nullptr;
    EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " step(s) of the script did not run";
}

// Steps run strictly in the order they were added. With sameDialog the step may run in the window
// that the last step used; otherwise a different active window is required.
Script& Script::On(int marker, Body body, bool sameDialog)
{
    m_steps.push_back(Step{marker, std::move(body), sameDialog});
    return *this;
}

Script& Script::Unexpected(int marker)
{
    m_unexpected.push_back(marker);
    return *this;
}

void CALLBACK Script::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    // A tick that arrives while Run is still checking the windows is dropped, so Run does not
    // enter itself in the middle of a decision.
    if (g_script != nullptr && !g_script->m_busy)
        g_script->Run();
}

void Script::Run()
{
    m_busy = true;
    ++m_ticks;
    const HWND active = ::GetActiveWindow();
    // After a step the script rests for 3 ticks, about 60 ms, so that a posted click can take
    // effect before the windows are looked at again.
    if (m_wait > 0) {
        --m_wait;
    } else if (m_ticks > kGiveUpTicks) {
        // The limit of 1500 ticks is about 30 seconds. From then on a cancel is posted on every
        // tenth tick, so nested dialogs are closed one after another and DoModal can return.
        if (active != nullptr && m_ticks % 10 == 0) {
            ADD_FAILURE() << "the script did not finish; cancelling the open dialog";
            ::PostMessage(active, WM_COMMAND, IDCANCEL, 0);
        }
    } else if (active != nullptr && ::IsWindowVisible(active)) {
        // Only the first step is looked at. A window that does not match it may simply be on its
        // way, so the step stays in the queue.
        if (!m_steps.empty() && Item(active, m_steps.front().marker) != nullptr &&
            (m_steps.front().same || active != m_last)) {
            // The step is taken out of the queue before its body runs. The body may start a
            // message loop in which Run takes the next step, and that must not be this one again.
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            m_last = active;
            ++m_acted;
            m_wait = 3;
            // A body may open a nested modal dialog; the script must go on serving it.
            m_busy = false;
            step.body(active);
            // Leaves without touching m_busy, which was already cleared before the body.
            return;
        } else if (active != m_last) {
            for (int marker : m_unexpected) {
                if (Item(active, marker) == nullptr)
                    continue;
                ADD_FAILURE() << "a dialog with control " << marker << " came that the script does not expect";
                // Remembering the window keeps the next ticks from reporting the same dialog again
                // while the posted cancel is on its way.
                m_last = active;
                ::PostMessage(active, WM_COMMAND, IDCANCEL, 0);
                break;
            }
        }
    }
    m_busy = false;
}

// Checks first that a user could click the button: it exists, is enabled and is not covered at its
// middle. The click is only posted, so the step body returns before the dialog acts on it or
// closes.
void Press(HWND dlg, int id)
{
    const HWND button = Item(dlg, id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    ASSERT_TRUE(::IsWindowEnabled(button)) << "button " << id << " is disabled";
    ASSERT_EQ(ui::testing::WindowAt(button, Middle(button)), button) << "button " << id << " cannot be clicked";
    ui::testing::PostClick(button, Middle(button));
}

// Unlike Press, this clicks directly and does not post, so a step can read the new state with
// Checked on the next line.
void Tick(HWND dlg, int id)
{
    const HWND box = Item(dlg, id);
    ASSERT_NE(box, nullptr) << "no check box " << id;
    ui::testing::Click(box);
}

bool Checked(HWND dlg, int id)
{
    return ::SendMessage(Item(dlg, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool Enabled(HWND dlg, int id)
{
    return ::IsWindowEnabled(Item(dlg, id)) != FALSE;
}

CString Text(HWND dlg, int id)
{
    CString s;
    CWnd::FromHandle(Item(dlg, id))->GetWindowText(s);
    return s;
}

void ClickRow(HWND dlg, int listId, int row)
{
    CListCtrl* list = List(dlg, listId);
    CRect r;
    ASSERT_TRUE(list->GetItemRect(row, &r, LVIR_LABEL)) << "no row " << row;
    // The point is 4 pixels inside the left edge of the label and halfway down the row, so it hits
    // the row even if the text is short.
    ui::testing::ClickAt(list->GetSafeHwnd(), POINT{r.left + 4, (r.top + r.bottom) / 2});
}

void DoubleClickRow(HWND dlg, int listId, int row)
{
    CListCtrl* list = List(dlg, listId);
    CRect r;
    ASSERT_TRUE(list->GetItemRect(row, &r, LVIR_LABEL)) << "no row " << row;
    // The double click closes the dialog on its second press; the release that follows finds
    // no window, as on a desktop, and is not a failure.
    ui::testing::SetFailureHandler([](const std::string& text) {
        // Only this one message is let through; any other failure to click still fails the test.
        if (text != "the window to click is not shown")
            ADD_FAILURE() << "unexpected: " << text;
    });
    ui::testing::DoubleClick(list->GetSafeHwnd(), POINT{r.left + 4, (r.top + r.bottom) / 2});
    nkdm_test::FailUnexpectedBoxes();
}

void SelectRows(HWND dlg, int listId, const std::vector<int>& rows)
{
    nkdm_test::SelectOnly(*List(dlg, listId), rows);
}

int RowOf(HWND dlg, int listId, const wchar_t* name)
{
    return nkdm_test::RowOfText(*List(dlg, listId), name);
}

std::vector<CString> ColumnTexts(HWND dlg, int listId, int column)
{
    return nkdm_test::ColumnTexts(*List(dlg, listId), column);
}

// The folder is made in the working directory, and the result is ignored because it usually exists
// already. The name "chooser" gives "png/pickers-chooser.png".
std::string PngPath(const char* name)
{
    ::mkdir("png", 0755);
    return std::string("png/pickers-") + name + ".png";
}

bool SavePng(HWND dlg, const char* name)
{
    // Pumping first lets pending paint messages run, so the picture shows the state after the last
    // action.
    ui::testing::Pump(50);
    return ui::testing::SaveWindowPng(dlg, PngPath(name).c_str());
}

void PickersTest::SetUpTestSuite()
{
    nkdm_test::InstallOffscreenUi();
    ASSERT_TRUE(nkdm_test::UseBuildProgramFolder()) << "the program folder's resources must load";
}

// A derived fixture must call this first. The announced boxes are cleared so that none from an
// earlier test can count for this one.
void PickersTest::SetUp()
{
    m_dir = nkdm_test::MakeScratchFolder("pickers");
    ASSERT_FALSE(m_dir.empty());
    ASSERT_TRUE(nkdm_test::OpenFreshDatabase(m_dir + "/nKDM.mdb"));
    ui::testing::ClearMessageBoxes();
}

// Messages still in the queue are handled while the database is open. The database is closed
// before its folder is removed, and the error code form keeps a failed removal from throwing.
void PickersTest::TearDown()
{
    ui::testing::Pump();
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0) << "a box was announced but not shown";
    g_DBAPI.CloseDB();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

// Ids are given from 1 in the order of the list, which tests rely on when they address a contact
// by id. The lock is held for the inserts only and released before the database is reopened.
void PickersTest::Book(const std::vector<Contact>& contacts)
{
    {
        CDBLockGuard guard(g_DBAPI);
        int id = 1;
        for (const Contact& c : contacts) {
            WORD err = 0;
            ASSERT_TRUE(g_DBAPI.InsertAddress(Record(id++, c), &err)) << static_cast<char>(err);
        }
    }
    ASSERT_TRUE(nkdm_test::ReopenDatabase());
}

CString PickersTest::Res(LPCTSTR id)
{
    return CResMgr::Text(id);
}

}  // namespace pickers
