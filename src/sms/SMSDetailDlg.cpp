/*
 * Shows one stored message in a child pane and turns its buttons into requests to other windows.
 * UpdataReview fills the name, time and content from m_record, which must hold the message before
 * that call and before a button is pressed; the ShowInboxButtons family then picks the buttons.
 * The handlers post to the page, which is the parent, or to the main window, which is the page's
 * parent. Texts and records travel as heap copies that belong to the receiver once the post
 * succeeds and are freed here when it fails.
 */
#include "sms/SMSDetailDlg.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "common/CommonFunc.h"
#include "controls/BtnPosMgr.h"
#include "database/DBDefine.h"
#include "framework/Messages.h"
#include "framework/ModuleCtrl.h"
#include "sms/SmsText.h"
#include "util/WriteLog.h"

#include <iterator>
#include <memory>

namespace {

// All six buttons share one place in the template, since OnInitDialog lays them out with
// CBtnPosMgr. The texts are empty because they are set at run time.
const DLGITEMTEMPLATEEX kDetailItems[] = {
    {CSMSDetailDlg::IDC_DETAIL_TIME, DLGK_STATIC, SS_LEFT, 0, {5, 11, 454, 21}, L""},
    {CSMSDetailDlg::IDC_DETAIL_NAME, DLGK_STATIC, SS_LEFT, 0, {5, 43, 454, 21}, L""},
    {CSMSDetailDlg::IDC_DETAIL_CONTENT, DLGK_EDIT,
     ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL | WS_TABSTOP, 0, {1, 66, 457, 286}, L""},
    {CSMSDetailDlg::IDC_BTN_REPLY, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {0, 362, 90, 24}, L""},
    {CSMSDetailDlg::IDC_BTN_SEND, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {0, 362, 90, 24}, L""},
    {CSMSDetailDlg::IDC_BTN_FORWARD, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {0, 362, 90, 24}, L""},
    {CSMSDetailDlg::IDC_BTN_CALL, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {0, 362, 90, 24}, L""},
    {CSMSDetailDlg::IDC_BTN_GET_NUMBER, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {0, 362, 90, 24}, L""},
    {CSMSDetailDlg::IDC_BTN_DELETE, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {0, 362, 90, 24}, L""},
};
const DLGTEMPLATEEX kDetailDlg = {CSMSDetailDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 480, 390}, L"", L"Arial", 9,
                                  FALSE, kDetailItems, std::size(kDetailItems)};
UI_REGISTER_DIALOG(kDetailDlg);

constexpr int kLabelFont = 16;
constexpr UINT kPromptType = MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND;

void DetailLog(WORD level, LPCTSTR text, long n1 = 0)
{
    WriteLog(LOG_MOD_SMS, level, CString(text), __FILE__, __LINE__, n1);
}

using smstext::ShownName;

}  // namespace

BEGIN_MESSAGE_MAP(CSMSDetailDlg, CSMSPane)
    ON_BN_CLICKED(IDC_BTN_REPLY, OnBtnReply)
    ON_BN_CLICKED(IDC_BTN_SEND, OnBtnSend)
    ON_BN_CLICKED(IDC_BTN_FORWARD, OnBtnForward)
    ON_BN_CLICKED(IDC_BTN_CALL, OnBtnCall)
    ON_BN_CLICKED(IDC_BTN_GET_NUMBER, OnBtnGetNumber)
    ON_BN_CLICKED(IDC_BTN_DELETE, OnBtnDelete)
END_MESSAGE_MAP()

CSMSDetailDlg::CSMSDetailDlg(CWnd* pParent) : CSMSPane(IDD, pParent) {}

CSMSDetailDlg::~CSMSDetailDlg() = default;

void CSMSDetailDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BTN_FORWARD, m_btnForward);
    DDX_Control(pDX, IDC_BTN_CALL, m_btnCall);
    DDX_Control(pDX, IDC_BTN_GET_NUMBER, m_btnGetNumber);
    DDX_Control(pDX, IDC_BTN_DELETE, m_btnDelete);
    DDX_Control(pDX, IDC_BTN_REPLY, m_btnReply);
    DDX_Control(pDX, IDC_BTN_SEND, m_btnSend);
    DDX_Control(pDX, IDC_DETAIL_NAME, m_stName);
    DDX_Control(pDX, IDC_DETAIL_CONTENT, m_editContent);
    DDX_Control(pDX, IDC_DETAIL_TIME, m_stTime);
    DDX_Text(pDX, IDC_DETAIL_NAME, m_strName);
    DDX_Text(pDX, IDC_DETAIL_TIME, m_strTime);
    DDX_Text(pDX, IDC_DETAIL_CONTENT, m_strContent);
}

BOOL CSMSDetailDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    for (CStaticEx* label : {&m_stName, &m_stTime}) {
        label->SetTransparent(TRUE);
        label->SetFontSize(kLabelFont);
    }
    // Only the captions, for a pane that shows no message yet; UpdataReview replaces them.
    m_strName = CResMgr::Text(QVIDS_SMS_DETAIL_NAMEFROM);
    m_strTime = CResMgr::Text(QVIDS_DETAIL_TIME);
    m_strContent.Empty();
    m_btnReply.SetSkin(QVIDB_BTN_SEND_BACK, nullptr, QVIDS_BUTTON_REPLY);
    m_btnSend.SetSkin(QVIDB_BTN_SEND_SMS, nullptr, QVIDS_BUTTON_SEND_SMS);
    m_btnForward.SetSkin(QVIDB_BTN_SEND_OTHER, nullptr, QVIDS_BUTTON_FORWARD);
    m_btnCall.SetSkin(QVIDB_BTN_CALL, nullptr, QVIDS_BUTTON_CALL);
    m_btnDelete.SetSkin(QVIDB_BTN_DEL, nullptr, QVIDS_BUTTON_DELETE);
    m_btnGetNumber.SetSkin(QVIDB_BTN_NUMBER, nullptr, QVIDS_BUTTON_GET_NUM);

    CModuleCtrl* modules = CModuleCtrl::Instance();
    // Call and Get Number depend on the module that serves them. ShowButtons later uses
    // ShowIfVisible for both, so that this choice still holds when a box asks for the button.
    m_btnCall.SetVisible(modules->IsModuleLoaded(MODULE_CALL));
    m_btnGetNumber.SetVisible(modules->IsModuleLoaded(MODULE_ADDRESSBOOK));
    // Two rows from the right; Reply and Send share the leftmost place.
    const CPoint anchor(386, 362);
    CBmpBtnEx* const last[] = {&m_btnReply, &m_btnSend};
    // Each pass places the same four buttons again and then a different fifth one. Reply and Send
    // may overlap because UpdataReview shows just one of them.
    for (CBmpBtnEx* end : last) {
        CBtnPosMgr row;
        row.SetAnchor(&anchor);
        row.SetSpace(96);
        for (CBmpBtnEx* b : {&m_btnDelete, &m_btnGetNumber, &m_btnCall, &m_btnForward, end})
            row.AddBtn(b);
        row.Layout();
    }
    CRect rc = m_rcContent;
    // Works on a copy, so m_rcContent keeps its size while the edit field leaves a margin of one
    // pixel on each side.
    rc.DeflateRect(1, 1);
    m_editContent.MoveWindow(&rc);
    m_stTime.MoveWindow(&m_rcTime);
    m_stName.MoveWindow(&m_rcName);
    UpdateData(FALSE);
    return TRUE;
}

// ------------------------------------------------------------------ filling the pane

CString CSMSDetailDlg::FitNameLine(const CString& line)
{
    CString shown;
    CRect rect;
    m_stName.GetClientRect(&rect);
    CClientDC dc(&m_stName);
    // A new DC starts with the system font, so the label's own font must be selected for the
    // measured width to match the drawn text. The old font goes back before the DC is released.
    CFont* old = dc.SelectObject(m_stName.GetFont());
    const BOOL fitted = FitTextWithEllipsis(dc.GetSafeHdc(), line, &rect, shown);
    dc.SelectObject(old);
    if (!fitted) {
        DetailLog(LOG_WARN, L"CSMSDetailDlg -> the name line could not be measured", m_record.GetSMSID());
        // An empty line is shown rather than whatever the failed call left in the string.
        shown.Empty();
    }
    return shown;
}

void CSMSDetailDlg::UpdataReview()
{
    // Only the outbox counts as sent: it gets the "to" caption and Send, while every other box,
    // reports included, gets the "from" caption and Reply.
    const BOOL outbox = m_record.GetBox() == DB_BOX_OUTBOX;
    m_btnSend.ShowWindow(outbox ? SW_SHOW : SW_HIDE);
    m_btnReply.ShowWindow(outbox ? SW_HIDE : SW_SHOW);
    // If ShownName leaves them as they are, the name Ann and the number 555 give the caption
    // followed by ":Ann(555)". FitNameLine then shortens the whole line to the width of the label.
    const CString line = CResMgr::Text(outbox ? QVIDS_SMS_DETAIL_NAMETO : QVIDS_SMS_DETAIL_NAMEFROM) + L":" +
                         ShownName(m_record.GetName()) + L"(" + ShownName(m_record.GetNumber()) + L")";
    m_strName = FitNameLine(line);
    m_strTime = CResMgr::Text(QVIDS_DETAIL_TIME) + m_record.GetDispTime();
    m_strContent = m_record.GetContent();
    m_stName.SetText(m_strName);
    m_stTime.SetText(m_strTime);
    if (!UpdateData(FALSE))
        DetailLog(LOG_WARN, L"CSMSDetailDlg -> the pane could not be filled", m_record.GetSMSID());
    // Brings the keyboard focus into the pane, which PreTranslateMessage requires before it lets
    // Escape hide it.
    SetFocus();
}

// The callers pass bare TRUE and FALSE, so the order call, number, send, reply, forward matters.
// The inbox and outbox sets differ only in Send and Reply. Delete has no flag, as it is shown for
// each set.
void CSMSDetailDlg::ShowButtons(BOOL call, BOOL number, BOOL send, BOOL reply, BOOL forward)
{
    m_btnCall.ShowIfVisible(call ? SW_SHOW : SW_HIDE);
    m_btnGetNumber.ShowIfVisible(number ? SW_SHOW : SW_HIDE);
    m_btnSend.ShowIfVisible(send ? SW_SHOW : SW_HIDE);
    m_btnReply.ShowIfVisible(reply ? SW_SHOW : SW_HIDE);
    m_btnForward.ShowIfVisible(forward ? SW_SHOW : SW_HIDE);
    m_btnDelete.ShowWindow(SW_SHOW);
}

void CSMSDetailDlg::ShowReportButtons()
{
    // Leaves only Delete. UpdataReview shows Reply for a report, so this has to run after it or
    // the button comes back.
    ShowButtons(FALSE, FALSE, FALSE, FALSE, FALSE);
}

void CSMSDetailDlg::ShowInboxButtons()
{
    ShowButtons(TRUE, TRUE, FALSE, TRUE, TRUE);
}

void CSMSDetailDlg::ShowOutboxButtons()
{
    ShowButtons(TRUE, TRUE, TRUE, FALSE, TRUE);
}

// ------------------------------------------------------------------ the buttons

BOOL CSMSDetailDlg::UsableNumber(CString& strNumber)
{
    // Filled even when the result is FALSE, so callers must test the result before using the
    // number. The user has then already been told, and they can simply return.
    strNumber = ShownName(m_record.GetNumber());
    if (!HasInvalidNumberChar(strNumber))
        return TRUE;
    ResMessageBox(m_hWnd, QVIDS_NONSUPPORT_OPERATION_FOR_THIS_SMS, QVIDS_CAPTION_PROMPT, kPromptType);
    return FALSE;
}

// Takes over both strings, which must come from new; pExtra may be null. The caller must not touch
// them after the call, since the receiver may already have freed them.
void CSMSDetailDlg::PostToMain(UINT message, CString* pText, CString* pExtra)
{
    CWnd* page = GetParent();
    CWnd* main = page != nullptr ? page->GetParent() : nullptr;
    if (main == nullptr || !main->PostMessage(message, reinterpret_cast<WPARAM>(pText),
                                              reinterpret_cast<LPARAM>(pExtra))) {
        DetailLog(LOG_ERROR, L"CSMSDetailDlg -> the request did not reach the main window", static_cast<long>(message));
        // No receiver will ever see the strings, so they are freed here; deleting a null pExtra
        // does nothing.
        delete pText;
        delete pExtra;
    }
}

void CSMSDetailDlg::PostToPage(UINT message, WPARAM wParam)
{
    // Carries only a plain value, so a post that fails leaves nothing to free.
    CWnd* page = GetParent();
    if (page != nullptr)
        page->PostMessage(message, wParam, 0);
}

void CSMSDetailDlg::OnBtnReply()
{
    CString number;
    if (UsableNumber(number))
        PostToMain(WM_SENDSMS, new CString(number));
}

void CSMSDetailDlg::OnBtnSend()
{
    PostToMain(WM_SENDSMS, new CString(ShownName(m_record.GetNumber())));
}

void CSMSDetailDlg::OnBtnForward()
{
    // The whole text: the composer takes up to 1000 characters.
    auto text = std::make_unique<CString>(m_record.GetContent());
    CWnd* page = GetParent();
    // The unique_ptr gives up the text only after the post has succeeded; without a page or after
    // a failed post it frees the text itself.
    if (page != nullptr && page->PostMessage(WM_SMS_FORWARD, reinterpret_cast<WPARAM>(text.get()), 0))
        text.release();
}

void CSMSDetailDlg::OnBtnCall()
{
    CString number;
    if (!UsableNumber(number))
        return;
    const CString name = ShownName(m_record.GetName());
    // A missing name travels as a null pointer, not as an empty string, so the receiver of
    // WM_ORIGINATECALL has to expect an lParam of 0.
    CString* pName = name.IsEmpty() ? nullptr : new CString(name);
    PostToMain(WM_ORIGINATECALL, new CString(number), pName);
}

void CSMSDetailDlg::OnBtnGetNumber()
{
    CString number;
    if (UsableNumber(number))
        PostToMain(WM_FETCHNUMBER, new CString(number));
}

void CSMSDetailDlg::OnBtnDelete()
{
    // Only a report is confirmed here; for the other boxes the request goes to the page without a
    // question from this pane.
    if (m_record.GetBox() == DB_BOX_REPORT &&
        ResMessageBox(m_hWnd, QVIDS_ADRBK_ERROR_CHECK, QVIDS_CAPTION_PROMPT,
                      MB_OKCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND) != IDOK)
        return;
    // Posted before the delete request: messages posted from one thread to the same window arrive
    // in order, so the page is told to hide the pane first.
    PostToPage(WM_SMS_DETAIL_HIDE, static_cast<WPARAM>(m_record.GetBox()));
    // The page handles the request later, when m_record may already hold another message, so it
    // gets a copy of its own.
    auto copy = std::make_unique<CSMSRecord>(m_record);
    CWnd* page = GetParent();
    if (page != nullptr && page->PostMessage(WM_SMS_DETAIL_DELETE, reinterpret_cast<WPARAM>(copy.get()), 0))
        copy.release();
}

BOOL CSMSDetailDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
        const HWND focus = ::GetFocus();
        // Escape counts only while the focus is on the pane or one of its children; elsewhere the
        // key goes on to the base class.
        if (focus == m_hWnd || (focus != nullptr && ::IsChild(m_hWnd, focus))) {
            OnCancel();
            // TRUE marks the key as handled, so it is not dispatched a second time.
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CSMSDetailDlg::OnCancel()
{
    // The base OnCancel is not called, because it would end the dialog, while this pane is a child
    // that the page hides and shows again.
    PostToPage(WM_SMS_DETAIL_HIDE, static_cast<WPARAM>(m_record.GetBox()));
}
