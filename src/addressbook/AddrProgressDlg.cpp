/*
 * Shows a modeless progress window that a worker can drive from another thread. The static helpers
 * post or send messages to the window handle, and the handlers turn them into calls of the
 * setters, so the controls are touched by the window's own thread. Position and text updates are
 * posted and don't wait; boxes and the field question are sent, so the caller blocks until the
 * user has answered. Text and position are also kept in members, so they can be set before the
 * window exists. Cancel raises a shared flag and leaves the window open.
 */
#include "addressbook/AddrProgressDlg.h"

#include "ResMgr/ResMgr.h"
#include "addressbook/AddressbookSelField.h"
#include "framework/Messages.h"
#include "util/UTStringA.h"
#include "util/UTStringW.h"

#include <ui/shell.h>

#include <iterator>

namespace {

constexpr int kCancelStrip = 36;   // the bottom strip that a window without Cancel leaves out
const DLGITEMTEMPLATEEX kItems[] = {
    {CAddrProgressDlg::IDC_ADDR_PROGRESS_TEXT, DLGK_STATIC, SS_LEFT | SS_NOPREFIX, 0, {12, 10, 296, 20}, L""},
    {CAddrProgressDlg::IDC_ADDR_PROGRESS, DLGK_PROGRESS, WS_BORDER, 0, {12, 36, 296, 16}, nullptr},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {120, 64, 80, 26}, L"Cancel"},
};
const DLGTEMPLATEEX kDlg = {CAddrProgressDlg::IDD, WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, {0, 0, 320, 62 + kCancelStrip},
                            L"", L"Arial", 9, FALSE, kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

}  // namespace

BEGIN_MESSAGE_MAP(CAddrProgressDlg, CDialog)
    ON_WM_PAINT()
    ON_MESSAGE(WM_PROGRESS_POS, OnProgressPos)
    ON_MESSAGE(WM_ASK_FIELD, OnAskField)
    ON_MESSAGE(WM_SET_PROGRESS_TEXT, OnSetProgressText)
    ON_MESSAGE(WM_ADDR_PROGRESS_TEXT_ID, OnTextId)
    ON_MESSAGE(WM_ADDR_PROGRESS_BOX, OnShowBox)
END_MESSAGE_MAP()

CAddrProgressDlg::CAddrProgressDlg() : CDialog(IDD, nullptr), m_cancel(std::make_shared<std::atomic<bool>>(false)) {}

// The window goes while this object is still whole, since its messages are handled by members of
// the object.
CAddrProgressDlg::~CAddrProgressDlg()
{
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

// OnInitDialog runs inside Create, so m_bCancellable has to be set before this call to decide
// whether the Cancel button is shown.
BOOL CAddrProgressDlg::CreateModeless(CWnd* centreOn)
{
    if (!CDialog::Create(IDD, nullptr))
        return FALSE;
    CenterWindow(centreOn);
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CAddrProgressDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ADDR_PROGRESS, m_progress);
    DDX_Text(pDX, IDC_ADDR_PROGRESS_TEXT, m_strText);
}

BOOL CAddrProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr* res = CResMgr::Instance();
    // SetDlgTexts writes to every child control, so it must come before the progress text and the
    // Cancel caption are set below.
    res->SetDlgTexts(this, IDD);
    CString text;
    // A text given before the window was created is kept; the default is used only when there is
    // none.
    if (m_strText.IsEmpty())
        res->GetString(m_strText, QVIDS_ADRBK_PROGRESS);
    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (cancel != nullptr) {
        cancel->SetWindowText(res->GetString(text, QVIDS_BUTTON_CANCEL));
        // Without Cancel the button is hidden and also disabled, so the keyboard can't reach it,
        // and the window loses the strip that held it.
        if (!m_bCancellable) {
            cancel->ShowWindow(SW_HIDE);
            cancel->EnableWindow(FALSE);
            CRect rect;
            GetWindowRect(&rect);
            SetWindowPos(nullptr, 0, 0, rect.Width(), rect.Height() - kCancelStrip,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    m_progress.SetRange(0, 100);
    m_progress.SetPos(m_nPos);
    // Copies m_strText into the text control, over what SetDlgTexts wrote there.
    UpdateData(FALSE);
    return TRUE;
}

void CAddrProgressDlg::Refresh()
{
    if (GetSafeHwnd() != nullptr)
        UpdateData(FALSE);
}

// A title set before the window exists is dropped, unlike the text and the position, which
// OnInitDialog picks up from their members.
void CAddrProgressDlg::SetTitle(const CString& text)
{
    if (GetSafeHwnd() != nullptr)
        SetWindowText(text);
}

void CAddrProgressDlg::SetText(const CString& text)
{
    m_strText = text;
    Refresh();
}

void CAddrProgressDlg::SetTextId(LPCTSTR textId)
{
    CString text;
    SetText(CResMgr::Instance()->GetString(text, textId));
}

// Values outside 0 to 100 are clamped, and the position is kept even without a window.
void CAddrProgressDlg::SetPos(int percent)
{
    m_nPos = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    if (GetSafeHwnd() != nullptr)
        m_progress.SetPos(m_nPos);
}

void CAddrProgressDlg::SetCount(UINT done, UINT total)
{
    SetPos(PercentOf(done, total));
}

int CAddrProgressDlg::GetPos() const
{
    return m_nPos;
}

void CAddrProgressDlg::SetCancelNotify(HWND wnd, UINT msg)
{
    m_hCancelNotify = wnd;
    m_nCancelMsg = msg;
}

// A total of 0 gives 0 instead of a division by zero, and a count past the total gives 100. The
// product is taken in 64 bits because 50,000,000 * 100 would overflow a 32-bit UINT. The result is
// rounded down: 2 of 3 gives 66.
int CAddrProgressDlg::PercentOf(UINT done, UINT total)
{
    if (total == 0)
        return 0;
    if (done >= total)
        return 100;
    return static_cast<int>(static_cast<unsigned long long>(done) * 100 / total);
}

// Enter leaves the window open; Esc and the close box too, unless it has a Cancel button.
void CAddrProgressDlg::OnOK() {}

// The exchange returns the flag's earlier value, so only the first Cancel disables the button,
// changes the text and posts the notification. CDialog::OnCancel isn't called, which leaves the
// window up until its owner destroys it.
void CAddrProgressDlg::OnCancel()
{
    if (!m_bCancellable || m_cancel->exchange(true))
        return;
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->EnableWindow(FALSE);
    if (!m_strCancelText.IsEmpty())
        SetText(m_strCancelText);
    if (m_hCancelNotify != nullptr && m_nCancelMsg != 0)
        ::PostMessage(m_hCancelNotify, m_nCancelMsg, 0, 0);
}

void CAddrProgressDlg::OnPaint()
{
    // Constructing the paint DC validates the window's update region; without it WM_PAINT would
    // keep coming.
    CPaintDC dc(this);   // the controls paint themselves
}

LRESULT CAddrProgressDlg::OnProgressPos(WPARAM wParam, LPARAM)
{
    SetPos(static_cast<int>(wParam));
    return 1;
}

// Keeps copies of the name and number for the WM_ASK_FIELD that follows. Both pointers belong to
// the sender, so this message must be sent, not posted. The number arrives as a char string and is
// widened here.
LRESULT CAddrProgressDlg::OnSetProgressText(WPARAM wParam, LPARAM lParam)
{
    m_strName = wParam != 0 ? CString(reinterpret_cast<LPCTSTR>(wParam)) : CString();
    m_strNumber = lParam != 0 ? CString(CUTStringW(reinterpret_cast<const char*>(lParam)).GetBuffer()) : CString();
    return 1;
}

// Asks which of the fields 0 to 2 to use, starting from the caller's choice, or from 0 if that is
// out of range. When the user backs out, it returns 0 and both of the caller's values stay
// unchanged. Choosing to apply the answer to all sets askAgain to FALSE.
LRESULT CAddrProgressDlg::OnAskField(WPARAM wParam, LPARAM lParam)
{
    auto* field = reinterpret_cast<UINT*>(wParam);
    auto* askAgain = reinterpret_cast<BOOL*>(lParam);
    if (field == nullptr || askAgain == nullptr)
        return 0;
    CAddressbookSelField dlg;
    dlg.m_strName = m_strName;
    dlg.m_strNumber = m_strNumber;
    dlg.m_nField = *field <= 2 ? static_cast<int>(*field) : 0;
    if (dlg.DoModal() != IDOK || dlg.m_nField < 0 || dlg.m_nField > 2)
        return 0;
    *field = static_cast<UINT>(dlg.m_nField);
    *askAgain = dlg.m_bApplyAll ? FALSE : TRUE;
    return 1;
}

LRESULT CAddrProgressDlg::OnTextId(WPARAM wParam, LPARAM)
{
    if (wParam == 0)
        return 0;
    SetTextId(reinterpret_cast<LPCTSTR>(wParam));
    return 1;
}

// Runs in the window's thread with the window as owner, and passes the pressed button back as the
// result of the send.
LRESULT CAddrProgressDlg::OnShowBox(WPARAM, LPARAM lParam)
{
    const auto* box = reinterpret_cast<const ResBoxContent*>(lParam);
    if (box == nullptr)
        return 0;
    return ::MessageBox(m_hWnd, box->text, box->caption, box->type | MB_SETFOREGROUND);
}

BOOL CAddrProgressDlg::PostPos(HWND dlg, int percent)
{
    // A negative percent would become a huge WPARAM, so it is raised to 0 first; the upper limit
    // is left to SetPos.
    return ::PostMessage(dlg, WM_PROGRESS_POS, static_cast<WPARAM>(percent < 0 ? 0 : percent), 0);
}

BOOL CAddrProgressDlg::PostCount(HWND dlg, UINT done, UINT total)
{
    return PostPos(dlg, PercentOf(done, total));
}

// Only the pointer is posted and it is read later, so textId must stay valid until the message is
// handled. String constants fit; a local buffer doesn't.
BOOL CAddrProgressDlg::PostTextId(HWND dlg, LPCTSTR textId)
{
    return ::PostMessage(dlg, WM_ADDR_PROGRESS_TEXT_ID, reinterpret_cast<WPARAM>(textId), 0);
}

int CAddrProgressDlg::ShowBox(HWND dlg, const ResBoxContent& box)
{
    // Sent: the content stays the sender's, and the send ends when the window is gone.
    return static_cast<int>(::SendMessage(dlg, WM_ADDR_PROGRESS_BOX, 0, reinterpret_cast<LPARAM>(&box)));
}

// The texts are resolved in the calling thread, before the send. With no arguments, conversions in
// the text stay as written.
int CAddrProgressDlg::ShowBoxId(HWND dlg, LPCTSTR textId, LPCTSTR captionId, UINT type)
{
    return ShowBox(dlg, ResMessageBoxContent(captionId, type, textId, {}));
}

// Sends twice: first the name and number, then the question that shows them. The answer goes into
// locals, so the caller's field and askAgain change only on success. A send to a window that is
// gone returns 0 and ends in FALSE.
BOOL CAddrProgressDlg::AskField(HWND dlg, const CString& name, const CString& number, UINT* field, BOOL* askAgain)
{
    if (field == nullptr || askAgain == nullptr)
        return FALSE;
    const CUTStringA ansi(number);
    if (::SendMessage(dlg, WM_SET_PROGRESS_TEXT, reinterpret_cast<WPARAM>(static_cast<LPCTSTR>(name)),
                      reinterpret_cast<LPARAM>(ansi.GetBuffer())) == 0)
        return FALSE;
    UINT chosen = *field;
    BOOL again = *askAgain;
    if (::SendMessage(dlg, WM_ASK_FIELD, reinterpret_cast<WPARAM>(&chosen), reinterpret_cast<LPARAM>(&again)) == 0)
        return FALSE;
    *field = chosen;
    *askAgain = again;
    return TRUE;
}
