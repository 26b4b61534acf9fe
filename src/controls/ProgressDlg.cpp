/*
 * Shows a job's progress in a modeless window built from an in-memory dialog template. Callers
 * drive it directly through SetRange, SetProgress and OffsetPos, or by the messages
 * WM_PROGRESS_POS and WM_PROGRESS_RANGE, which suit a worker thread that holds only the window
 * handle. The text line lives in m_strText and reaches the screen through UpdateData(FALSE).
 * Pressing cancel only tells the parent; the window stays open until it is destroyed.
 */
#include "controls/ProgressDlg.h"

#include "ResMgr/ResMgr.h"
#include "framework/Messages.h"

#include <iterator>

namespace {

// Pixels. The cancel button sits in the bottom strip that a window without
// cancel leaves out.
constexpr int kCancelHeight = 24;
// The button runs from y 62 to 86, below the bar, which ends at 52.
const DLGITEMTEMPLATEEX kProgressItems[] = {
    {CProgressDlg::IDC_PROGRESS_TEXT, DLGK_STATIC, SS_LEFT, 0, {12, 10, 296, 20}, L""},
    {CProgressDlg::IDC_PROGRESS_BAR, DLGK_PROGRESS, WS_BORDER, 0, {12, 36, 296, 16}, nullptr},
    {CProgressDlg::IDC_PROGRESS_CANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {120, 62, 80, kCancelHeight},
     L"Cancel"},
};
const DLGTEMPLATEEX kProgressDlg = {CProgressDlg::IDD, WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, {0, 0, 320, 96},
                                    L"", L"Arial", 9, FALSE, kProgressItems, std::size(kProgressItems)};
UI_REGISTER_DIALOG(kProgressDlg);

}  // namespace

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
    ON_MESSAGE(WM_PROGRESS_POS, OnProgressPos)
    ON_MESSAGE(WM_PROGRESS_RANGE, OnProgressRange)
    ON_BN_CLICKED(IDC_PROGRESS_CANCEL, OnCancelButton)
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg(CWnd* pParent) : CDialog(IDD, pParent), m_pParent(pParent) {}

CProgressDlg::~CProgressDlg() {
    // Destroyed here, while the button and bar members attached to its child windows still exist.
    if (GetSafeHwnd()) DestroyWindow();
}

// The flag is read only in OnInitDialog, so a call after Create changes nothing.
void CProgressDlg::EnableCancel() { m_bCancellable = TRUE; }

void CProgressDlg::SetCancelText(const CString& strText) { m_strCancelText = strText; }

BOOL CProgressDlg::Create(const CString& strText, CWnd* pParent) {
    m_pParent = pParent;
    if (!CDialog::Create(IDD, pParent)) return FALSE;
    // OnInitDialog has already run inside CDialog::Create, so the new text needs its own
    // UpdateData to appear.
    m_strText = strText;
    UpdateData(FALSE);
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CProgressDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS_CANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_PROGRESS_BAR, m_ctlProgress);
    DDX_Text(pDX, IDC_PROGRESS_TEXT, m_strText);
}

BOOL CProgressDlg::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches m_btnCancel and m_ctlProgress; the steps
    // below need both.
    CDialog::OnInitDialog();
    CResMgr* res = CResMgr::Instance();
    res->SetDlgTexts(this, IDD);
    // Texts the resource file does not give for this window fall back to the common ones.
    CString text;
    GetWindowText(text);
    if (text.IsEmpty()) SetWindowText(res->GetString(text, QVIDS_PRODUCT_NAME));
    m_btnCancel.GetWindowText(text);
    if (text.IsEmpty()) m_btnCancel.SetWindowText(res->GetString(text, QVIDS_BUTTON_CANCEL));
    m_ctlProgress.SetRange(0, 100);
    if (!m_bCancellable) {
        CRect rcButton;
        m_btnCancel.GetWindowRect(&rcButton);
        CRect rcWnd;
        GetWindowRect(&rcWnd);
        // The width and position stay; only the height shrinks, by the button's 24 pixels.
        SetWindowPos(nullptr, 0, 0, rcWnd.Width(), rcWnd.Height() - rcButton.Height(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_btnCancel.ShowWindow(SW_HIDE);
    }
    return TRUE;
}

// Enter and Esc leave the window open.
void CProgressDlg::OnOK() {}
void CProgressDlg::OnCancel() {}

void CProgressDlg::SetRange(int nLower, int nUpper) {
    if (!GetSafeHwnd()) return;
    // The casts keep 16 bits: an upper bound of 40000 would arrive as -25536.
    m_ctlProgress.SetRange(static_cast<short>(nLower), static_cast<short>(nUpper));
}

void CProgressDlg::SetProgress(int nPos, const CString& strText) {
    if (!GetSafeHwnd()) return;
    if (!strText.IsEmpty()) m_strText = strText;
    m_ctlProgress.SetPos(nPos);
    UpdateData(FALSE);
}

void CProgressDlg::OffsetPos(int nDelta) {
    if (!GetSafeHwnd()) return;
    m_ctlProgress.OffsetPos(nDelta);
    UpdateData(FALSE);
}

// Moves the bar alone; the text line stays as it is.
LRESULT CProgressDlg::OnProgressPos(WPARAM wParam, LPARAM) {
    m_ctlProgress.SetPos(static_cast<int>(wParam));
    return 1;
}

LRESULT CProgressDlg::OnProgressRange(WPARAM wParam, LPARAM lParam) {
    m_ctlProgress.SetRange(static_cast<short>(wParam), static_cast<short>(lParam));
    return 1;
}

void CProgressDlg::OnCancelButton() {
    // Sent: the parent has acted on it when this returns.
    if (m_pParent && m_pParent->GetSafeHwnd()) m_pParent->SendMessage(WM_SMS_SEND_CANCEL, 0, 0);
    // With no cancel text set, this clears the line. The disabled button keeps the request from
    // being sent again.
    m_strText = m_strCancelText;
    m_btnCancel.EnableWindow(FALSE);
    UpdateData(FALSE);
}
