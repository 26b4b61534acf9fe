#include "callrecord/CallRecordDlg.h"

#include "controls/PageFrame.h"
#include "database/CallRecord.h"
#include "ResMgr/ResMgr.h"
#include "database/DBAPI.h"
#include "framework/Messages.h"

#include <iterator>

namespace {

constexpr COLORREF kPageBack = RGB(255, 255, 255);
constexpr int kBandHeight = pageframe::kBandHeight;

const DLGITEMTEMPLATEEX kCallRecItems[] = {
    {CCallRecordDlg::IDC_CALLREC_TITLE, DLGK_STATIC, SS_LEFT | SS_CENTERIMAGE, 0, {12, 0, 400, kBandHeight},
     L"Call log"},
    {CCallRecordDlg::IDC_CALLREC_HINT, DLGK_STATIC, SS_LEFT, 0, {12, 44, 540, 20}, L""},
};
const DLGTEMPLATEEX kCallRecDlg = {CCallRecordDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 564, 411}, L"", L"Arial", 9,
                                   FALSE, kCallRecItems, std::size(kCallRecItems)};
UI_REGISTER_DIALOG(kCallRecDlg);

}  // namespace

BEGIN_MESSAGE_MAP(CCallRecordDlg, CModulePage)
    ON_MESSAGE(WM_CALLRECORD_ADD, OnCallRecordAdd)
    ON_MESSAGE(WM_CONTACT_CHANGED, OnContactChanged)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CCallRecordDlg::CCallRecordDlg(CWnd* pMainWnd) : CModulePage(IDD, pMainWnd, kPageBack, IDC_CALLREC_TITLE) {}

CCallRecordDlg::~CCallRecordDlg() = default;

BOOL CCallRecordDlg::OnInitDialog()
{
    CModulePage::OnInitDialog();
    // The facade tells this window when a contact's name changes under a logged call.
    if (!m_bAttached) {
        g_DBAPI.AttachCallWnd(m_hWnd);
        m_bAttached = TRUE;
    }
    return TRUE;
}

LRESULT CCallRecordDlg::OnCallRecordAdd(WPARAM wParam, LPARAM)
{
    // The record is this window's; no row takes it until the lists arrive.
    delete reinterpret_cast<CCallRecord*>(wParam);
    ++m_nRecordAdd;
    return 0;
}

// Records still on their way here are this window's too: a destroyed window never gets them.
void CCallRecordDlg::OnDestroy()
{
    MSG msg;
    while (::PeekMessage(&msg, m_hWnd, WM_CALLRECORD_ADD, WM_CALLRECORD_ADD, PM_REMOVE))
        delete reinterpret_cast<CCallRecord*>(msg.wParam);
    CModulePage::OnDestroy();
}

LRESULT CCallRecordDlg::OnContactChanged(WPARAM, LPARAM)
{
    // No row to rename until the lists arrive; the facade's lock is held, so nothing here
    // calls back into it.
    return 0;
}
