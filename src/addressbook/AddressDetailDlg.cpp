/*
 * Shows one contact in six edit fields and stores it as a new or a changed one. The owner fills
 * the form with SetRecord or SetNewRecord, and m_bNewRecord decides in SaveRecord between insert
 * and update. Saving checks the texts, copies them into a CAddressRecord and writes it under the
 * database lock. A save and a cancel both end by sending WM_ADRLISTSHOW to the parent, with
 * m_bCommitted set beforehand. The form is a child window, so OnOK and OnCancel do not call the
 * base class, which would end the dialog.
 */
#include "addressbook/AddressDetailDlg.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

constexpr UINT kPromptBox = MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND;
constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_SETFOREGROUND;
constexpr DWORD kLineEdit = ES_AUTOHSCROLL | WS_TABSTOP;

// Fields and labels get their real places in OnInitDialog, so their rectangles here are dummies.
// The order counts: Tab walks the controls as listed, fields first and buttons last, and the label
// ids run from IDC_LABEL_NAME in the order of kRows.
const DLGITEMTEMPLATEEX kDetailItems[] = {
    {CAddressDetailDlg::IDC_DETAIL_NAME, DLGK_EDIT, kLineEdit, 0, {0, 0, 10, 10}, L""},
    {CAddressDetailDlg::IDC_DETAIL_MOBILE, DLGK_EDIT, kLineEdit, 0, {0, 0, 10, 10}, L""},
    {CAddressDetailDlg::IDC_DETAIL_HOME, DLGK_EDIT, kLineEdit, 0, {0, 0, 10, 10}, L""},
    {CAddressDetailDlg::IDC_DETAIL_OFFICE, DLGK_EDIT, kLineEdit, 0, {0, 0, 10, 10}, L""},
    {CAddressDetailDlg::IDC_DETAIL_EMAIL, DLGK_EDIT, kLineEdit, 0, {0, 0, 10, 10}, L""},
    {CAddressDetailDlg::IDC_DETAIL_OTHER, DLGK_EDIT,
     ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP, 0, {0, 0, 10, 10}, L""},
    {CAddressDetailDlg::IDC_LABEL_NAME, DLGK_STATIC, SS_RIGHT, 0, {0, 0, 10, 10}, L"Name:"},
    {CAddressDetailDlg::IDC_LABEL_NAME + 1, DLGK_STATIC, SS_RIGHT, 0, {0, 0, 10, 10}, L"Mobile:"},
    {CAddressDetailDlg::IDC_LABEL_NAME + 2, DLGK_STATIC, SS_RIGHT, 0, {0, 0, 10, 10}, L"Home:"},
    {CAddressDetailDlg::IDC_LABEL_NAME + 3, DLGK_STATIC, SS_RIGHT, 0, {0, 0, 10, 10}, L"Office:"},
    {CAddressDetailDlg::IDC_LABEL_NAME + 4, DLGK_STATIC, SS_RIGHT, 0, {0, 0, 10, 10}, L"E-mail:"},
    {CAddressDetailDlg::IDC_LABEL_NAME + 5, DLGK_STATIC, SS_RIGHT, 0, {0, 0, 10, 10}, L"Notes:"},
    {CAddressDetailDlg::IDC_DETAIL_SAVE, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {0, 0, 74, 22}, L"Save"},
    {CAddressDetailDlg::IDC_DETAIL_CANCEL, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {0, 0, 74, 22}, L"Cancel"},
};
const DLGTEMPLATEEX kDetailDlg = {CAddressDetailDlg::IDD, WS_CHILD | DS_CONTROL, 0,
                                  {0, 0, 564, 411}, L"", L"Arial", 9, FALSE, kDetailItems, std::size(kDetailItems)};
UI_REGISTER_DIALOG(kDetailDlg);

// Frame rows of the six fields, top and bottom below the header's half: name, mobile, home,
// office, e-mail, other (the order of m_rcFields).
struct FieldRow {
    int id;
    int top, bottom;
    int limit;
};
// A row's index is also its index in m_rcFields and the offset of its label id, so rows cannot be
// moved without the labels. The one-line fields are 21 high and start 39 apart: 7, 46, 85 and so
// on.
const FieldRow kRows[] = {
    {CAddressDetailDlg::IDC_DETAIL_NAME, 7, 28, ADDRESS_NAME_MAX},
    {CAddressDetailDlg::IDC_DETAIL_MOBILE, 46, 67, ADDRESS_NUMBER_MAX},
    {CAddressDetailDlg::IDC_DETAIL_HOME, 85, 106, ADDRESS_NUMBER_MAX},
    {CAddressDetailDlg::IDC_DETAIL_OFFICE, 124, 145, ADDRESS_NUMBER_MAX},
    {CAddressDetailDlg::IDC_DETAIL_EMAIL, 163, 184, ADDRESS_EMAIL_MAX},
    {CAddressDetailDlg::IDC_DETAIL_OTHER, 202, 356, ADDRESS_OTHER_MAX},
};

void Log(WORD level, LPCTSTR text, int line)
{
    WriteLog(LOG_MOD_CONTACTS, level, CString(text), __FILE__, line);
}

}  // namespace

// Trims a copy, since Trim changes the string it is called on and the caller's text must keep its
// blanks.
BOOL IsBlankText(const CString& text)
{
    CString t(text);
    return t.Trim().IsEmpty();
}

BEGIN_MESSAGE_MAP(CAddressDetailDlg, CDialog)
    ON_BN_CLICKED(IDC_DETAIL_CANCEL, OnBtnCancel)
    ON_BN_CLICKED(IDC_DETAIL_SAVE, OnBtnSave)
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
    ON_WM_CREATE()
    ON_EN_CHANGE(IDC_DETAIL_MOBILE, OnFieldChange)
    ON_EN_CHANGE(IDC_DETAIL_OFFICE, OnFieldChange)
    ON_EN_CHANGE(IDC_DETAIL_EMAIL, OnFieldChange)
    ON_EN_CHANGE(IDC_DETAIL_HOME, OnFieldChange)
    ON_EN_CHANGE(IDC_DETAIL_NAME, OnFieldChange)
    ON_EN_CHANGE(IDC_DETAIL_OTHER, OnFieldChange)
END_MESSAGE_MAP()

CAddressDetailDlg::CAddressDetailDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CAddressDetailDlg::~CAddressDetailDlg()
{
    m_bmpLeftBk.Release();
    m_bmpHead.Release();
}

CEditEx& CAddressDetailDlg::Field(int id)
{
    switch (id) {
    case IDC_DETAIL_NAME: return m_editName;
    case IDC_DETAIL_MOBILE: return m_editMobile;
    case IDC_DETAIL_HOME: return m_editHome;
    case IDC_DETAIL_OFFICE: return m_editOffice;
    case IDC_DETAIL_EMAIL: return m_editEmail;
    default: return m_editOther;
    }
}

// Runs out of CDialog::OnInitDialog, so the member controls must not be used before that call.
void CAddressDetailDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DETAIL_SAVE, m_btnSave);
    DDX_Control(pDX, IDC_DETAIL_CANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_DETAIL_OTHER, m_editOther);
    DDX_Control(pDX, IDC_DETAIL_NAME, m_editName);
    DDX_Control(pDX, IDC_DETAIL_HOME, m_editHome);
    DDX_Control(pDX, IDC_DETAIL_EMAIL, m_editEmail);
    DDX_Control(pDX, IDC_DETAIL_OFFICE, m_editOffice);
    DDX_Control(pDX, IDC_DETAIL_MOBILE, m_editMobile);
}

// Runs before OnInitDialog, which needs the bitmap sizes measured here to place the fields.
// Returning -1 makes the creation of the window fail, so no form appears without its brushes and
// bitmaps.
int CAddressDetailDlg::OnCreate(LPCREATESTRUCT cs)
{
    if (CDialog::OnCreate(cs) == -1)
        return -1;
    if (!m_brushBk.CreateSolidBrush(RGB(255, 255, 255)) || !m_brushFrame.CreateSolidBrush(RGB(134, 134, 131)))
        return -1;
    CResMgr* res = CResMgr::Instance();
    if (!res->GetBitmap(QVIDB_ADDRBOOK_LEFT_BK, m_bmpLeftBk) || !res->GetBitmap(QVIDB_ADDRBOOK_DETAIL_HEAD, m_bmpHead))
        return -1;
    BITMAP bm{};
    m_bmpLeftBk.GetBitmap(&bm);
    m_nLeftWidth = bm.bmWidth;
    m_nLeftHeight = bm.bmHeight;
    m_bmpHead.GetBitmap(&bm);
    m_nHeadWidth = bm.bmWidth;
    m_nHeadHeight = bm.bmHeight;
    // The header bitmap holds two pictures, one above the other, and OnPaint shows one of them.
    // Half its height is also the top offset of the fields: a bitmap 60 high gives 30.
    m_nHeadHalf = bm.bmHeight / 2;
    return 0;
}

BOOL CAddressDetailDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    const int left = m_nLeftWidth + 2;
    const int h = m_nHeadHalf;
    const CPoint save(390, h + 362), cancel(487, h + 362);
    m_btnSave.SetSkin(QVIDB_ADDR_DETAIL_SAVE, &save, QVIDS_BUTTON_SAVE);
    m_btnCancel.SetSkin(QVIDB_ADDR_DETAIL_CANCEL, &cancel, QVIDS_BUTTON_CANCEL);
    for (size_t i = 0; i < std::size(kRows); ++i) {
        // With h = 30 the name frame runs from 37 to 58 and its edit, one pixel smaller on each
        // side, from 38 to 57. OnPaint draws the frame into that free pixel.
        m_rcFields[i].SetRect(left, h + kRows[i].top, left + 458, h + kRows[i].bottom);
        CRect inner(m_rcFields[i]);
        inner.DeflateRect(1, 1);
        CEditEx& edit = Field(kRows[i].id);
        edit.MoveWindow(&inner);
        edit.SetLimitText(kRows[i].limit);
        // The field's label on the left strip, level with the field's text.
        if (CWnd* label = GetDlgItem(IDC_LABEL_NAME + static_cast<int>(i)))
            label->MoveWindow(4, h + kRows[i].top + 3, m_nLeftWidth - 10, 18);
    }
    for (CEditEx* e : {&m_editName, &m_editEmail, &m_editOther})
        e->SetGsmLenCheck(FALSE);
    for (CEditEx* e : {&m_editMobile, &m_editHome, &m_editOffice})
        e->SetValidChars(TRUE, L"+*#");
    return TRUE;
}

void CAddressDetailDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillRect(&client, &m_brushBk);
    for (const CRect& r : m_rcFields)
        dc.FrameRect(&r, &m_brushFrame);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(&m_bmpLeftBk);
    dc.BitBlt(0, 0, m_nLeftWidth, m_nLeftHeight, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(&m_bmpHead);
    // Upper picture for a new contact, lower one for an existing contact; a change of m_bNewRecord
    // therefore needs an Invalidate.
    dc.BitBlt(m_nLeftWidth + 2, 0, m_nHeadWidth, m_nHeadHalf, &mem, 0, m_bNewRecord ? 0 : m_nHeadHalf, SRCCOPY);
    // Takes m_bmpHead out of the memory DC before that DC goes: a bitmap can be selected into one
    // DC at a time and cannot be deleted while selected.
    mem.SelectObject(old);
}

HBRUSH CAddressDetailDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

// Runs for typing and also when SetWindowText fills a one-line field, which is why SetRecord sets
// m_bUnchanged after the texts.
void CAddressDetailDlg::OnFieldChange()
{
    m_bUnchanged = FALSE;
}

// Leaves m_bNewRecord as it is, and its initial value is TRUE. The caller has to use
// SetNewMode(FALSE) as well, or SaveRecord would insert a second contact instead of updating this
// one.
void CAddressDetailDlg::SetRecord(CAddressRecord* pRecord)
{
    if (pRecord == nullptr) {
        Log(LOG_WARN, L"no record for the form", __LINE__);
        return;
    }
    m_nPID = pRecord->GetID();
    m_editName.SetWindowText(pRecord->GetName());
    m_editMobile.SetWindowText(pRecord->GetNumberMobile());
    m_editHome.SetWindowText(pRecord->GetNumberHome());
    m_editOffice.SetWindowText(pRecord->GetNumberOffice());
    m_editEmail.SetWindowText(pRecord->GetEmail());
    m_editOther.SetWindowText(pRecord->GetOther());
    m_bUnchanged = TRUE;
    Invalidate();
}

// Id 0 marks a contact that is not stored yet; InsertLocked replaces it. A null number counts as
// empty text.
void CAddressDetailDlg::SetNewRecord(LPCTSTR lpszMobile)
{
    m_bNewRecord = TRUE;
    m_nPID = 0;
    m_editOther.SetWindowText(L"");
    m_editName.SetWindowText(L"");
    m_editHome.SetWindowText(L"");
    m_editEmail.SetWindowText(L"");
    m_editOffice.SetWindowText(L"");
    m_editMobile.SetWindowText(lpszMobile != nullptr ? lpszMobile : L"");
    Invalidate();
}

// Counts characters, so a single blank makes the form non-empty, unlike IsBlankText.
BOOL CAddressDetailDlg::IsEmpty() const
{
    for (const CEditEx* e : {&m_editName, &m_editMobile, &m_editOffice, &m_editHome, &m_editEmail, &m_editOther})
        if (e->GetWindowTextLength() > 0)
            return FALSE;
    return TRUE;
}

// The result is FALSE in every case, so a check can end with return Refuse(...). The focus moves
// after the box has closed and puts the user into the field to correct; a null focus leaves it
// alone.
BOOL CAddressDetailDlg::Refuse(LPCTSTR textId, CWnd* focus, BOOL error)
{
    ResMessageBox(m_hWnd, textId, error ? QVIDS_CAPTION_ERROR : QVIDS_CAPTION_PROMPT, error ? kErrorBox : kPromptBox);
    if (focus != nullptr)
        focus->SetFocus();
    return FALSE;
}

// Copies the fields into the caller's record, with m_nPID as its id. When SetEmail refuses, the
// user is told and the record lacks the notes, so the caller must drop it on FALSE.
BOOL CAddressDetailDlg::GetRecord(CAddressRecord* pRecord)
{
    CString text;
    pRecord->SetID(m_nPID);
    m_editName.GetWindowText(text);
    pRecord->SetName(text);
    m_editMobile.GetWindowText(text);
    pRecord->SetNumberMobile(text);
    m_editHome.GetWindowText(text);
    pRecord->SetNumberHome(text);
    m_editOffice.GetWindowText(text);
    pRecord->SetNumberOffice(text);
    m_editEmail.GetWindowText(text);
    if (!pRecord->SetEmail(text))
        return Refuse(QVIDS_ADDR_ERROR_MAIL, &m_editEmail);
    m_editOther.GetWindowText(text);
    pRecord->SetOther(text);
    return TRUE;
}

// The caller must hold the database lock, which keeps the count, the new id and the insert
// together. On FALSE, refusal names the text to show; on TRUE, m_nPID holds the new id. With 999
// contacts the insert goes ahead; with 1000 it is refused before an id is taken.
BOOL CAddressDetailDlg::InsertLocked(CAddressRecord& record, LPCTSTR& refusal)
{
    if (g_DBAPI.GetAddressCount() >= kMaxContacts) {
        refusal = QVIDS_ADRBK_DB_FULL;
        return FALSE;
    }
    const long id = g_DBAPI.AllocAddressID();
    // 0 is shown to the user as a full address book, DB_INVALID_ID as a database error.
    if (id == 0 || id == DB_INVALID_ID) {
        refusal = id == 0 ? QVIDS_ADRBK_DB_FULL : QVIDS_ADRBK_ERROR_DB;
        return FALSE;
    }
    m_nPID = static_cast<int>(id);
    WORD err = 0;
    if (!record.SetID(m_nPID) || !g_DBAPI.InsertAddress(record, &err)) {
        // The id goes back, so a failed save costs the pool nothing.
        WORD freeErr = 0;
        g_DBAPI.FreeAddressID(id, &freeErr);
        m_nPID = 0;
        refusal = QVIDS_ADRBK_ERROR_DB;
        return FALSE;
    }
    return TRUE;
}

BOOL CAddressDetailDlg::SaveRecord()
{
    m_bCommitted = TRUE;
    CString text;
    m_editName.GetWindowText(text);
    if (IsBlankText(text))
        return Refuse(QVIDS_ADRBK_ERROR_NONAME, &m_editName);
    m_editEmail.GetWindowText(text);
    // An empty address is allowed. Here an @ at any place will do; SetEmail inside GetRecord can
    // still refuse the text.
    if (!text.IsEmpty() && text.Find(L'@') < 0)
        return Refuse(QVIDS_ADDR_ERROR_MAIL, &m_editEmail);
    CAddressRecord record;
    if (!GetRecord(&record))
        return FALSE;
    LPCTSTR refusal = nullptr;
    BOOL error = FALSE;
    try {
        // The guard lives inside the try block, so the lock is released before Refuse opens a box
        // or the parent is called. Held that long, it would keep other threads waiting for the
        // user's answer.
        CDBLockGuard guard(g_DBAPI);
        if (m_bNewRecord) {
            if (!InsertLocked(record, refusal))
                error = refusal != QVIDS_ADRBK_DB_FULL;
        } else {
            WORD err = 0;
            if (!g_DBAPI.UpdateAddress(record, &err)) {
                refusal = QVIDS_ADRBK_ERROR_DB;
                error = TRUE;
            }
        }
    } catch (const CDaoException&) {
        Log(LOG_ERROR, L"contact not stored: engine error", __LINE__);
        if (m_bNewRecord)
            m_nPID = 0;
        refusal = QVIDS_ADRBK_ERROR_DB;
        error = TRUE;
    }
    if (refusal != nullptr)
        return Refuse(refusal, nullptr, error);
    // Sent, not posted: the parent handles it while the fields and m_nPID still describe the saved
    // contact.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_ADRLISTSHOW, 0, 0);
    m_bUnchanged = TRUE;
    return TRUE;
}

void CAddressDetailDlg::OnBtnSave()
{
    SaveRecord();
}

void CAddressDetailDlg::OnBtnCancel()
{
    OnCancel();
}

// Handles Enter and Esc without Ctrl while a field has the focus: Esc cancels and Enter saves,
// except in the notes, where the key must reach the edit. TRUE eats the key, so it is not acted on
// a second time. With the focus on Save or Cancel it takes the normal way and Enter can press that
// button.
BOOL CAddressDetailDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE) &&
        (GetKeyState(VK_CONTROL) & 0x8000) == 0) {
        const HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(m_hWnd, focus) && focus != m_btnSave.GetSafeHwnd() &&
            focus != m_btnCancel.GetSafeHwnd()) {
            if (pMsg->wParam == VK_ESCAPE)
                OnCancel();
            else if (focus != m_editOther.GetSafeHwnd())
                OnOK();
            else
                return CDialog::PreTranslateMessage(pMsg);   // a new line in the notes
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CAddressDetailDlg::OnOK()
{
    // Enter in the notes starts a new line there.
    if (GetFocus() == &m_editOther)
        return;
    SaveRecord();
}

// m_bCommitted is cleared before the parent is told, so its handler can tell a cancel from a save.
// The fields keep their texts until they are filled again.
void CAddressDetailDlg::OnCancel()
{
    m_bCommitted = FALSE;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_ADRLISTSHOW, 0, 0);
    m_bUnchanged = TRUE;
}
