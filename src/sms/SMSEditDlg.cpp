// The composer pane: its controls, the counter, drafts, the number list and
// the checks before a run. The send engine is in SMSEditSend.cpp.
#include "sms/SMSEditDlg.h"

#include "ResMgr/ResID.h"
#include "addressbook/AddressPopUpDlg.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "common/CommonFunc.h"
#include "common/NetCardStatus.h"
#include "framework/Messages.h"
#include "sms/SMSEditCommon.h"
#include "sms/SmsContentCodeConversion.h"
#include "util/WriteLog.h"

#include <iterator>
#include <memory>

namespace {

// The button positions appear again as points in OnInitDialog, so a button has to be moved in both
// places. The places of the two edit fields are replaced there altogether.
const DLGITEMTEMPLATEEX kEditItems[] = {
    {CSMSEditDlg::IDC_EDIT_NUMBERS, DLGK_EDIT, ES_AUTOHSCROLL | WS_TABSTOP, 0, {77, 5, 381, 19}, L""},
    {CSMSEditDlg::IDC_EDIT_CONTENT, DLGK_EDIT,
     ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP, 0, {1, 31, 457, 318}, L""},
    {CSMSEditDlg::IDC_BTN_CONTACTS, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {1, 6, 72, 20}, L""},
    {CSMSEditDlg::IDC_BTN_SEND, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {193, 362, 90, 24}, L""},
    {CSMSEditDlg::IDC_BTN_SAVE, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {289, 362, 90, 24}, L""},
    {CSMSEditDlg::IDC_BTN_CLEAR, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {386, 362, 90, 24}, L""},
};
const DLGTEMPLATEEX kEditDlg = {CSMSEditDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 480, 390}, L"", L"Arial", 9,
                                FALSE, kEditItems, std::size(kEditItems)};
UI_REGISTER_DIALOG(kEditDlg);

using smsedit::kPromptType;

// A macro, so that the file and line in the log are those of the caller. The ## drops the comma
// when no numbers are given.
#define EditLog(level, text, ...) smsedit::Log(level, text, __FILE__, __LINE__, ##__VA_ARGS__)

}  // namespace

// A page switch and the pop-up's OK share one handler, since an open contact picker has to go in
// both cases.
BEGIN_MESSAGE_MAP(CSMSEditDlg, CSMSPane)
    ON_BN_CLICKED(IDC_BTN_SEND, OnBtnSend)
    ON_BN_CLICKED(IDC_BTN_SAVE, OnBtnSave)
    ON_BN_CLICKED(IDC_BTN_CLEAR, OnBtnClear)
    ON_BN_CLICKED(IDC_BTN_CONTACTS, OnBtnContacts)
    ON_EN_CHANGE(IDC_EDIT_CONTENT, OnContentChange)
    ON_MESSAGE(WM_SENDSMS, OnSendSMS)
    ON_MESSAGE(WM_SMS_STORE_RESULT, OnStoreResult)
    ON_MESSAGE(WM_BEFORESWITCH, OnClosePicker)
    ON_MESSAGE(WM_NOTIFIER_OK, OnClosePicker)
    ON_MESSAGE(WM_NETCARDDISABLE, OnNetCardDisable)
    ON_MESSAGE(WM_SMS_SEND_CANCEL, OnSendCancel)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CSMSEditDlg::CSMSEditDlg(CWnd* pParent) : CSMSPane(IDD, pParent), m_dlgProgress(nullptr) {}

CSMSEditDlg::~CSMSEditDlg() = default;

// Both texts move together in either direction. UpdateData(FALSE) therefore overwrites both
// fields, and whoever changes one member must first have the other up to date, or typed text is
// lost.
void CSMSEditDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BTN_SAVE, m_btnSave);
    DDX_Control(pDX, IDC_BTN_SEND, m_btnSend);
    DDX_Control(pDX, IDC_BTN_CLEAR, m_btnClear);
    DDX_Control(pDX, IDC_BTN_CONTACTS, m_btnContacts);
    DDX_Control(pDX, IDC_EDIT_NUMBERS, m_editNumbers);
    DDX_Control(pDX, IDC_EDIT_CONTENT, m_editContent);
    DDX_Text(pDX, IDC_EDIT_NUMBERS, m_strNumbers);
    DDX_Text(pDX, IDC_EDIT_CONTENT, m_strContent);
}

BOOL CSMSEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    m_editContent.SetLimitText(kMaxContent);
    m_editNumbers.SetLimitText(kMaxNumberList);
    m_editContent.SetGsmLenCheck(FALSE);
    m_editNumbers.SetGsmLenCheck(FALSE);
    // The semicolon has to be allowed, because SplitNumbers cuts the list at it.
    m_editNumbers.SetValidChars(TRUE, L"+*#;");
    const POINT contacts{1, 6}, clear{386, 362}, send{193, 362}, save{289, 362};
    m_btnContacts.SetSkin(QVIDB_BTN_ADDRESS, &contacts, QVIDS_BUTTON_CONTACTS);
    m_btnClear.SetSkin(QVIDB_BTN_CANCEL, &clear, QVIDS_BUTTON_CLEAR);
    m_btnSend.SetSkin(QVIDB_BTN_SEND, &send, QVIDS_BUTTON_SEND);
    m_btnSave.SetSkin(QVIDB_BTN_SAVE, &save, QVIDS_BUTTON_SAVE);
    // The field gets the pane's content area less one pixel on every side; the number field below
    // is placed the same way.
    CRect rc = m_rcContent;
    rc.DeflateRect(1, 1);
    m_editContent.MoveWindow(&rc);
    rc = m_rcNumbers;
    rc.DeflateRect(1, 1);
    m_editNumbers.MoveWindow(&rc);
    return TRUE;
}

void CSMSEditDlg::OnDestroy()
{
    // The timer belongs to the window, so it is stopped while the window still exists. The
    // progress window is destroyed only if it was ever created.
    StopResultTimer();
    if (m_dlgProgress.GetSafeHwnd() != nullptr)
        m_dlgProgress.DestroyWindow();
    CDialog::OnDestroy();
}

// ------------------------------------------------------------------ the page's calls

void CSMSEditDlg::SetContent(const CString& strContent)
{
    // The member is set first, pushed to the control, and read back by Recount. Recount also marks
    // the text unsaved, so a caller that loads stored text has to set m_bSaved afterwards.
    m_strContent = strContent;
    UpdateData(FALSE);
    Recount();
}

void CSMSEditDlg::SetNumbers(const CString& strNumbers)
{
    // Does not recount or touch the saved mark; both follow the content alone.
    m_strNumbers = strNumbers;
    UpdateData(FALSE);
}

CString CSMSEditDlg::GetContent()
{
    UpdateData(TRUE);
    return m_strContent;
}

void CSMSEditDlg::OpenDraft(const CSMSRecord& draft, const CString& strNumbers, const CString& strContent)
{
    // The record is kept for its id, which a later save or send needs to remove the old draft.
    m_recDraft = draft;
    SetNumbers(strNumbers);
    SetContent(strContent);
    // 'B' marks the pane as holding a stored draft: SaveDraft then replaces it, and a send run
    // notes its id. 'N' means there is no such draft.
    m_chSourceBox = 'B';
    // As opened, the text is what the store holds.
    m_bSaved = TRUE;
}

CString CSMSEditDlg::GetEditTitle() const
{
    // Room left in the last part, in bytes. Code type 'U' takes two bytes a character: with 140
    // bytes per part and 20 used, 120 bytes remain, which is 60 characters.
    int left = m_nBytesPerPart - m_nChunkLen;
    if (m_wCodeType == L'U')
        left /= 2;
    // Before anything was counted both values are zero, and the title shows 160. Otherwise the
    // room in the part is capped by what the whole text may still grow.
    if (left == 0 && m_nPartCount == 0)
        left = 160;
    else
        left = std::min(left, kMaxContent - m_strContent.GetLength());
    CString fmt;
    CString out;
    // One part or none shows only the characters left; from two parts on the part count is shown
    // as well.
    if (m_nPartCount < 2) {
        fmt = CResMgr::Text(QVIDS_SHORT_SMS_EDIT_TITLE);
        out.Format(fmt, left);
    } else {
        fmt = CResMgr::Text(QVIDS_SMS_EDIT_TITLE);
        out.Format(fmt, m_nPartCount, left);
    }
    return out;
}

// Runs after every change of the content, typed or set by code. The parts must be counted before
// the page is told, because the title is built from those counts and SendMessage reaches the page
// at once.
void CSMSEditDlg::Recount()
{
    m_bSaved = FALSE;
    // Without a window there are no controls to read, and the members are counted as they are.
    if (GetSafeHwnd() != nullptr)
        UpdateData(TRUE);
    SplitContent();
    CWnd* page = GetParent();
    if (page != nullptr)
        page->SendMessage(WM_LIST_COUNT_CHANGED, 0, 0);
}

void CSMSEditDlg::OnContentChange()
{
    Recount();
}

// Empties the pane without asking. The text counts as unsaved afterwards, but MayReplaceContent
// asks nothing about an empty one.
void CSMSEditDlg::OnBtnClear()
{
    m_strNumbers.Empty();
    m_strContent.Empty();
    UpdateData(FALSE);
    Recount();
    // The link to an opened draft is cut, so a later save or send leaves that draft in the store.
    m_chSourceBox = 'N';
    if (IsWindowVisible())
        m_editNumbers.SetFocus();
}

void CSMSEditDlg::FocusNumbers()
{
    if (m_editNumbers.GetSafeHwnd() != nullptr)
        m_editNumbers.SetFocus();
}

void CSMSEditDlg::ShowNumbersEnd()
{
    // An empty selection behind the last character puts the caret there. The length comes from the
    // member, so it must match the control.
    const int len = m_strNumbers.GetLength();
    m_editNumbers.SetSel(len, len);
}

// TRUE means the pane may be overwritten: nothing is unsaved, the user gave the text up, or it was
// stored. Cancel, or a save that failed, keeps the text.
BOOL CSMSEditDlg::MayReplaceContent()
{
    UpdateData(TRUE);
    if (m_bSaved || m_strContent.IsEmpty())
        return TRUE;
    // Unsaved text is not thrown away without asking.
    const int answer = ResMessageBox(m_hWnd, QVIDS_SMS_ASK_SAVE, QVIDS_CAPTION_PROMPT,
                                     MB_YESNOCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND);
    if (answer == IDCANCEL)
        return FALSE;
    // Waits for the store to confirm; a draft that is merely queued would not justify overwriting
    // the text.
    return answer == IDNO || SaveDraftNow();
}

void CSMSEditDlg::ReplaceContent(const CString& strNumbers, const CString& strContent)
{
    // A draft store still under way empties the pane when it is confirmed;
    // the new text must stay.
    m_bAwaitStore = FALSE;
    SetContent(strContent);
    SetNumbers(strNumbers);
    // The new text has nothing to do with a draft opened before, so that draft must not be
    // replaced or deleted on its behalf.
    m_chSourceBox = 'N';
    UpdateData(FALSE);
}

// Takes over the heap text and frees it on every way out. The pane then holds these numbers and an
// empty content.
LRESULT CSMSEditDlg::OnSendSMS(WPARAM wParam, LPARAM)
{
    std::unique_ptr<CString> text(reinterpret_cast<CString*>(wParam));
    if (!text)
        return 0;
    // A run keeps its numbers and text to the end.
    if (m_wSendState != L'F' || !MayReplaceContent())
        return 0;
    ReplaceContent(*text, CString());
    ShowNumbersEnd();
    FocusNumbers();
    return 0;
}

namespace {

// The picker tells the composer its window while it runs, so that a page switch can close it.
class CComposerPicker : public CAddressPopUpDlg {
public:
    // The slot is a reference to the composer's m_hPicker, so the composer has to outlive the
    // picker.
    CComposerPicker(CWnd* parent, HWND& slot) : CAddressPopUpDlg(parent), m_slot(slot) {}

protected:
    BOOL OnInitDialog() override
    {
        const BOOL result = CAddressPopUpDlg::OnInitDialog();
        // Set from inside the dialog because DoModal returns only after it has closed, too late
        // for a page switch to reach it.
        m_slot = m_hWnd;
        return result;
    }

private:
    HWND& m_slot;
};

}  // namespace

BOOL CSMSEditDlg::RunContactPicker(CString& strChosen)
{
    CComposerPicker picker(this, m_hPicker);
    picker.SetCallMode(FALSE);
    const INT_PTR result = picker.DoModal();
    // Cleared as soon as the picker is gone, so that OnClosePicker does not post to a handle that
    // may by then belong to another window.
    m_hPicker = nullptr;
    if (result == IDCANCEL)
        return FALSE;
    strChosen = picker.GetNumbers();
    return TRUE;
}

void CSMSEditDlg::OnBtnContacts()
{
    // Fetches numbers typed by hand, which would otherwise be overwritten when the chosen ones are
    // added.
    UpdateData(TRUE);
    CString chosen;
    if (RunContactPicker(chosen) && !chosen.IsEmpty()) {
        // A separator is added only where one is missing: "111" and "222" give "111;222", and so
        // do "111;" and "222".
        if (!m_strNumbers.IsEmpty() && m_strNumbers[m_strNumbers.GetLength() - 1] != L';')
            m_strNumbers += L";";
        m_strNumbers += chosen;
        UpdateData(FALSE);
        ShowNumbersEnd();
    }
    FocusNumbers();
}

LRESULT CSMSEditDlg::OnClosePicker(WPARAM, LPARAM)
{
    // Posted as the picker's own cancel command, so it closes as if the user had cancelled and
    // RunContactPicker returns FALSE with the numbers unchanged.
    if (m_hPicker != nullptr && ::IsWindow(m_hPicker))
        ::PostMessage(m_hPicker, WM_COMMAND, IDCANCEL, 0);
    return 0;
}

// Without the card a run cannot go on, so it is ended here; when nothing is being sent there is
// nothing to do.
LRESULT CSMSEditDlg::OnNetCardDisable(WPARAM, LPARAM)
{
    if (m_wSendState != L'F')
        EndSend();
    return 0;
}

// ------------------------------------------------------------------ numbers

int CSMSEditDlg::SplitNumbers()
{
    // The result is the number of receivers placed in m_szNumbers; 0 means the list cannot be
    // used.
    if (m_strNumbers.IsEmpty()) {
        ResMessageBox(m_hWnd, QVIDS_ERRO_NO_NUMBER, QVIDS_CAPTION_PROMPT, kPromptType);
        return 0;
    }
    CString list = m_strNumbers;
    // Outer semicolons are cut and exactly one is put at the end, so that Find succeeds for every
    // piece. ";111;;222" becomes "111;;222;", the empty piece in the middle is skipped, and the
    // count is 2.
    list.Trim(L';');
    list += L";";
    int count = 0;
    int start = 0;
    while (start < list.GetLength()) {
        const int end = list.Find(L';', start);
        const int len = end - start;
        // One number that is too long refuses the whole list. The limit also keeps the copy below
        // within its slot.
        if (len > kMaxNumberLen) {
            ResMessageBox(m_hWnd, QVIDS_ERRO_NUMBER, QVIDS_CAPTION_PROMPT, kPromptType);
            return 0;
        }
        if (len > 0) {
            // Numbers beyond the limit are counted but not kept, so that the refusal below can
            // name the full count.
            if (count < kMaxNumbers) {
                const CString piece = list.Mid(start, len);
                // The whole slot is cleared, so a shorter number leaves no digits of an earlier
                // one behind it.
                std::fill(std::begin(m_szNumbers[count]), std::end(m_szNumbers[count]), L'\0');
                for (int i = 0; i < len; ++i)
                    m_szNumbers[count][i] = piece[i];
            }
            ++count;
        }
        start = end + 1;
    }
    if (count > kMaxNumbers) {
        CString fmt = CResMgr::Text(QVIDS_ERRO_MUCH_NUMBERS) + L"( %d )";
        CString text;
        text.Format(fmt, count);
        smsedit::Prompt(m_hWnd, text);
        return 0;
    }
    return count;
}

// ------------------------------------------------------------------ sending

void CSMSEditDlg::SetSendingFlag(BOOL bSending)
{
    CNetCardStatus& store = CNetCardStatus::Instance();
    // Set before the main window is told, since the menu refresh is sent and handled before this
    // method returns.
    store.SetSMSSending(bSending);
    const HWND main = store.GetMainWnd();
    if (main != nullptr && ::IsWindow(main))
        ::SendMessage(main, WM_MENU_REFRESH, 0, 0);
}

void CSMSEditDlg::OnBtnSend()
{
    // Raised before the checks and lowered again if no run is under way afterwards. During a run
    // it stays up, and the page refuses to open the composer for other texts.
    SetSendingFlag(TRUE);
    SendCurrentMessage();
    if (m_wSendState == L'F')
        SetSendingFlag(FALSE);
}

void CSMSEditDlg::SendCurrentMessage()
{
    CNetCardStatus& store = CNetCardStatus::Instance();
    // The checks go from the card to its message store to the network, and only the first that
    // fails is shown. A usable SIM needs the SIM store ready, a device-bound one the device's own
    // store.
    LPCTSTR refusal = nullptr;
    if (store.GetCardState() != CNetCardStatus::CARD_AVAILABLE)
        refusal = QVIDS_ERRO_NO_NET_CARD;
    else if (!((store.GetSimState() == CNetCardStatus::SIM_USABLE && store.IsSimSMSReady()) ||
               (store.GetSimState() == CNetCardStatus::SIM_DEVICE_BOUND && store.IsNVSMSReady())))
        refusal = QVIDS_SMS_MODULE_DISABLE;
    else if (store.GetSrvStatus() != RZ_SYS_SRV_STATUS_SRV)
        refusal = QVIDS_ERRO_NO_LONGON;
    if (refusal != nullptr) {
        ResMessageBox(m_hWnd, refusal, QVIDS_CAPTION_PROMPT, kPromptType);
        FocusNumbers();
        return;
    }
    UpdateData(TRUE);
    if (m_wSendState == L'S') {
        ResMessageBox(m_hWnd, QVIDS_ERRO_SENDING, QVIDS_CAPTION_PROMPT, kPromptType);
        return;
    }
    try {
        // The opened draft goes only once a part of this run was sent.
        m_lSendDraftID = m_chSourceBox == 'B' ? m_recDraft.GetSMSID() : 0;
        // The draft's id is already noted for the run, so the pane gives up its link here; it is
        // restored below if the run does not begin.
        m_chSourceBox = 'N';
        // Starts from 'A' again, so that 'U' from an earlier text does not carry over to this one.
        m_wCodeType = L'A';
        if (!HandlePreSendMsg()) {
            // Nothing went: the pane still shows the opened draft.
            if (m_lSendDraftID != 0)
                m_chSourceBox = 'B';
            m_lSendDraftID = 0;
            FocusNumbers();
            return;
        }
        // Set before the first part goes out, so that everything called from there sees a run in
        // progress.
        m_wSendState = L'S';
        if (!SendOneMessage()) {
            EndSend();
            FocusNumbers();
            return;
        }
        // The run can already be over after the first call, for instance when no number is left.
        // The controls are then not locked.
        if (m_wSendState == L'F' || m_nNumberIndex == m_nNumberCount) {
            FocusNumbers();
            return;
        }
        // From here the run continues outside this method, so its numbers and text are protected
        // from changes by the user.
        LockControls(TRUE);
        const HWND main = CNetCardStatus::Instance().GetMainWnd();
        if (main != nullptr && ::IsWindow(main))
            ::SendMessage(main, WM_HOSTSTATUS_UPDATE, 2, 3);
        UpdateData(FALSE);
        // A text on its way counts as saved, so nobody is asked about storing it.
        m_bSaved = TRUE;
        FocusProgress();
    } catch (...) {
        EditLog(LOG_ERROR, L"CSMSEditDlg::SendCurrentMessage -> the run could not start");
        ResMessageBox(m_hWnd, QVIDS_SMS_SENDING_FAILED, QVIDS_CAPTION_PROMPT, kPromptType);
        FocusNumbers();
    }
}

// Buttons are disabled, while the two fields become read-only and can still be scrolled and
// selected. The window checks allow a call when the controls do not exist.
void CSMSEditDlg::LockControls(BOOL bLock)
{
    for (CWnd* btn : {static_cast<CWnd*>(&m_btnContacts), static_cast<CWnd*>(&m_btnSend),
                      static_cast<CWnd*>(&m_btnSave), static_cast<CWnd*>(&m_btnClear)})
        if (btn->GetSafeHwnd() != nullptr)
            btn->EnableWindow(!bLock);
    if (m_editNumbers.GetSafeHwnd() != nullptr)
        m_editNumbers.SetReadOnly(bLock);
    if (m_editContent.GetSafeHwnd() != nullptr)
        m_editContent.SetReadOnly(bLock);
}

// ------------------------------------------------------------------ drafts

void CSMSEditDlg::OnBtnSave()
{
    SaveDraft();
}

// TRUE means only that the parts are queued for the page. Whether they were stored is told later
// by OnStoreResult, and the pane keeps its text until then.
BOOL CSMSEditDlg::SaveDraft()
{
    UpdateData(TRUE);
    if (m_strContent.IsEmpty()) {
        ResMessageBox(m_hWnd, QVIDS_SMS_SAVE_NULL_CONTENT, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
        m_editContent.SetFocus();
        return FALSE;
    }
    // The draft opened in the pane is replaced once the new one is stored.
    const long replace = m_chSourceBox == 'B' ? m_recDraft.GetSMSID() : 0;
    m_wCodeType = L'A';
    // Has to run before the record is filled and before PartText is used, as the code type and the
    // parts come from it.
    const int parts = SplitContent();
    // Taken once, so that all parts of one draft carry the same time.
    const CString time = smsedit::NowText();
    CSMSRecord rec;
    if (!rec.SetBox(L'B') || !rec.SetCodeType(m_wCodeType) || !rec.SetDel(L'N') || !rec.SetRead(L'Y') ||
        !rec.SetLock(L'N') || !rec.SetNumber(m_strNumbers) || !rec.SetTime(time)) {
        EditLog(LOG_ERROR, L"CSMSEditDlg::SaveDraft -> a field was refused");
        FocusNumbers();
        return FALSE;
    }
    // Every part is checked before any is handed over, so that the folder
    // lists never get half a draft from here.
    std::vector<CSMSRecord> records;
    // Parts are numbered from 0, and each is posted with the total. A draft of three goes out as
    // 0, 1 and 2, each with 3, so the receiver can tell when it is complete.
    for (int i = 0; i < parts; ++i) {
        CSMSRecord part = rec;
        if (!part.SetSMSNum(i) || !part.SetContent(static_cast<LPCTSTR>(PartText(i)))) {
            EditLog(LOG_ERROR, L"CSMSEditDlg::SaveDraft -> a part was refused", i);
            FocusNumbers();
            return FALSE;
        }
        records.push_back(part);
    }
    CWnd* page = GetParent();
    if (page == nullptr)
        return FALSE;
    for (const CSMSRecord& part : records)
        page->PostMessage(WM_SMS_SAVE, reinterpret_cast<WPARAM>(new CSMSRecord(part)), parts);
    // Setting this after the posts is early enough: the answer is itself a message and is handled
    // only after this method has returned.
    m_bAwaitStore = TRUE;
    // The old draft is only remembered here. It is deleted once the new one is confirmed, so a
    // failed store leaves it in place.
    m_lReplaceDraftID = replace;
    FocusNumbers();
    return TRUE;
}

// Saves and waits for the answer, for callers that overwrite the text or close the program next.
BOOL CSMSEditDlg::SaveDraftNow()
{
    if (!SaveDraft())
        return FALSE;
    // The parts and the answer travel as posted messages through the page;
    // every hop is already queued, so a few rounds settle them.
    for (int round = 0; round < kStoreRounds && m_bAwaitStore; ++round)
        PumpMessages();
    // No answer counts as not saved, so the caller keeps the text.
    if (m_bAwaitStore) {
        EditLog(LOG_WARN, L"CSMSEditDlg::SaveDraftNow -> the folder lists did not answer");
        return FALSE;
    }
    // The replaced draft's deletion goes the same way.
    PumpMessages();
    // Set by OnStoreResult when the store succeeded; after a reported failure it is still FALSE.
    return m_bSaved;
}

LRESULT CSMSEditDlg::OnStoreResult(WPARAM wParam, LPARAM)
{
    // Only the answer to this pane's own store counts.
    if (!m_bAwaitStore)
        return 0;
    // The text stays in the pane and the old draft in the store, so the user can try again.
    if (wParam == 0) {
        m_bAwaitStore = FALSE;
        m_lReplaceDraftID = 0;
        ResMessageBox(m_hWnd, QVIDS_ERRO_DB, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return 0;
    }
    // Any other value is no final answer, and the pane goes on waiting.
    if (wParam != 1)
        return 0;
    m_bAwaitStore = FALSE;
    if (m_lReplaceDraftID != 0) {
        CWnd* page = GetParent();
        if (page != nullptr)
            page->PostMessage(WM_SMS_DELETE_DRAFT, static_cast<WPARAM>(m_lReplaceDraftID), 0);
    }
    m_lReplaceDraftID = 0;
    m_chSourceBox = 'N';
    SetContent(CString());
    SetNumbers(CString());
    // Has to follow SetContent, whose recount marks even the emptied pane as unsaved.
    m_bSaved = TRUE;
    ShowNumbersEnd();
    return 0;
}
