#include "callrecord/CallRecordDlg.h"

#include "controls/PageFrame.h"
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

BEGIN_MESSAGE_MAP(CCallRecordDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
    ON_MESSAGE(WM_NONETCARD, OnCardState)
    ON_MESSAGE(WM_NETCARDINSERT, OnCardState)
    ON_MESSAGE(WM_NETCARDENABLE, OnCardState)
    ON_MESSAGE(WM_NETCARDDISABLE, OnCardState)
    ON_MESSAGE(WM_NOSIMCARD, OnCardState)
    ON_MESSAGE(WM_LOCKSIMCARD, OnCardState)
    ON_MESSAGE(WM_SIMCARDOK, OnCardState)
    ON_MESSAGE(WM_NETNOTLOGON, OnCardState)
    ON_MESSAGE(WM_NETLOGON, OnCardState)
    ON_MESSAGE(WM_CALLRECORD_ADD, OnCallRecordAdd)
    ON_MESSAGE(WM_CONTACT_CHANGED, OnContactChanged)
    ON_MESSAGE(WM_BEFORESWITCH, OnBeforeSwitch)
    ON_MESSAGE(WM_MODULE_ACTIVATE, OnModuleActivate)
END_MESSAGE_MAP()

CCallRecordDlg::CCallRecordDlg(CWnd* pMainWnd) : CDialog(IDD, pMainWnd), m_pMainWnd(pMainWnd)
{
    m_brush.CreateSolidBrush(kPageBack);
}

CCallRecordDlg::~CCallRecordDlg() = default;

BOOL CCallRecordDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    // The facade tells this window when a contact's name changes under a logged call.
    if (!m_bAttached) {
        g_DBAPI.AttachCallWnd(m_hWnd);
        m_bAttached = TRUE;
    }
    return TRUE;
}

void CCallRecordDlg::OnPaint()
{
    pageframe::Paint(this, kPageBack);
}

HBRUSH CCallRecordDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    return pageframe::CtlColor(pDC, pWnd, nCtlColor, IDC_CALLREC_TITLE, m_brush);
}

LRESULT CCallRecordDlg::OnCardState(WPARAM, LPARAM)
{
    m_uLastCardMsg = GetCurrentMessage() ? GetCurrentMessage()->message : 0;
    return 0;
}

LRESULT CCallRecordDlg::OnCallRecordAdd(WPARAM, LPARAM)
{
    ++m_nRecordAdd;
    return 0;
}

LRESULT CCallRecordDlg::OnContactChanged(WPARAM, LPARAM)
{
    // No row to rename until the lists arrive; the facade's lock is held, so nothing here
    // calls back into it.
    return 0;
}

LRESULT CCallRecordDlg::OnBeforeSwitch(WPARAM, LPARAM)
{
    return 0;
}

LRESULT CCallRecordDlg::OnModuleActivate(WPARAM, LPARAM)
{
    ++m_nActivate;
    if (IsWindowVisible())
        SetFocus();
    return 0;
}
