// The composer's send engine: coding and cutting the text, one submission at
// a time with its result, retries, filing each part, cancel, the end of a
// run and its summary.
#include "sms/SMSEditDlg.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "common/CfgInfo.h"
#include "common/DeviceCall.h"
#include "common/NetCardStatus.h"
#include "database/AddressRecord.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"
#include "sms/SMSEditCommon.h"
#include "sms/SmsContentCodeConversion.h"
#include "util/WriteLog.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr BYTE kCodingUcs2 = 1;
constexpr BYTE kCoding8Bit = 3;
// Capacity of one part in bytes. ASCII text takes one byte a character, so 160 characters fit; the
// other coding takes two bytes a UTF-16 unit, so 140 bytes hold 70 units.
constexpr int kBytes8Bit = 160;
constexpr int kBytesUcs2 = 140;
// Results below this value count as sent. From it upwards the part failed, and the low 16 bits
// carry the cause code: 0x10061 is a failure with cause 97.
constexpr DWORD kResultFailed = 0x10000;
using smsedit::kPromptType;
using smsedit::NowText;
using smsedit::Prompt;

#define SendLog(level, text, ...) smsedit::Log(level, text, __FILE__, __LINE__, ##__VA_ARGS__)

BOOL ResendSelectively()
{
    return CCfgInfo::Instance()->GetResendSMSSelectively() != 0 ? TRUE : FALSE;
}

struct CauseRow {
    WORD cause;
    LPCTSTR textId;
};

// Searched from the top by GetCauseTextId. A code without a row is legal: the lookup gives null
// and GetSendFailReason falls back to the unknown-error text.
const CauseRow kCauses[] = {
    {0, QVIDS_PROMPT_SMS_INVALID_ADDR},    {1, QVIDS_PROMPT_SMS_UNKOWN_ADDR},     {2, QVIDS_PROMPT_SMS_NETWORK_ERROR},
    {3, QVIDS_PROMPT_SMS_NETWORK_ERROR},   {4, QVIDS_PROMPT_SMS_NETWORK_ERROR},   {5, QVIDS_PROMPT_SMS_NETWORK_ERROR},
    {6, QVIDS_PROMPT_SMS_NETWORK_ERROR},   {31, QVIDS_PROMPT_SMS_NETWORK_ERROR},  {32, QVIDS_PROMPT_SMS_TERMINAL_ERROR},
    {33, QVIDS_PROMPT_SMS_TERMINAL_ERROR}, {34, QVIDS_PROMPT_SMS_TERMINAL_ERROR}, {35, QVIDS_PROMPT_SMS_TERMINAL_ERROR},
    {36, QVIDS_PROMPT_SMS_TERMINAL_ERROR}, {37, QVIDS_PROMPT_SMS_TERMINAL_ERROR}, {38, QVIDS_PROMPT_SMS_TERMINAL_ERROR},
    {39, QVIDS_PROMPT_SMS_TERMINAL_ERROR}, {40, QVIDS_PROMPT_SMS_TERMINAL_ERROR}, {47, QVIDS_PROMPT_SMS_TERMINAL_ERROR},
    {48, QVIDS_PROMPT_SMS_TERMINAL_ERROR}, {63, QVIDS_PROMPT_SMS_TERMINAL_ERROR}, {64, QVIDS_PROMPT_SMS_AIRITF_ERROR},
    {65, QVIDS_PROMPT_SMS_AIRITF_ERROR},   {66, QVIDS_PROMPT_SMS_AIRITF_ERROR},   {67, QVIDS_PROMPT_SMS_AIRITF_ERROR},
    {95, QVIDS_PROMPT_SMS_AIRITF_ERROR},   {96, QVIDS_PROMPT_SMS_COMMON_ERROR},   {97, QVIDS_PROMPT_SMS_DENIED},
    {98, QVIDS_PROMPT_SMS_INVALID_ADDR},   {99, QVIDS_PROMPT_SMS_COMMON_ERROR},   {100, QVIDS_PROMPT_SMS_NOTSUPPORT},
    {101, QVIDS_PROMPT_SMS_COMMON_ERROR},  {102, QVIDS_PROMPT_SMS_COMMON_ERROR},  {103, QVIDS_PROMPT_SMS_COMMON_ERROR},
    {104, QVIDS_PROMPT_SMS_COMMON_ERROR},  {105, QVIDS_PROMPT_SMS_COMMON_ERROR},  {106, QVIDS_PROMPT_SMS_COMMON_ERROR},
    {107, QVIDS_PROMPT_SMS_COMMON_ERROR},  {108, QVIDS_PROMPT_SMS_COMMON_ERROR},
};
static_assert(std::size(kCauses) == 38, "one row per cause code");

}  // namespace

// ------------------------------------------------------------------ coding and cutting

int CSMSEditDlg::SplitContent()
{
    CSmsContentCodeConversion converter(m_strContent);
    // Both buffers are declared outside the branches because data points into one of them until
    // the cutting loop ends.
    std::string ansi;
    std::u16string utf16;
    const BYTE* data = nullptr;
    if (converter.IsAsciiText()) {
        m_byCoding = kCoding8Bit;
        m_nBytesPerPart = kBytes8Bit;
        const char* text = converter.GetAnsiText();
        ansi = text != nullptr ? text : "";
        data = reinterpret_cast<const BYTE*>(ansi.data());
        m_nTotalBytes = static_cast<int>(ansi.size());
        m_wCodeType = L'A';
    } else {
        m_byCoding = kCodingUcs2;
        m_nBytesPerPart = kBytesUcs2;
        // The text's own units are wider than UTF-16; a character beyond
        // the first plane becomes a surrogate pair here.
        utf16 = nkdm::WideToUtf16(std::wstring_view(static_cast<LPCTSTR>(m_strContent),
                                                    static_cast<size_t>(m_strContent.GetLength())));
        data = reinterpret_cast<const BYTE*>(utf16.data());
        m_nTotalBytes = static_cast<int>(utf16.size() * 2);
        m_wCodeType = L'U';
    }
    // Clears what an earlier, longer text left behind, so records past the new part count are
    // empty.
    for (SSmsSendType& rec : m_sendRecords)
        std::memset(&rec, 0, sizeof rec);
    int parts = 0;
    int left = m_nTotalBytes;
    m_nChunkLen = 0;
    // The test comes last, so an empty text still yields one part of length 0 and the count is at
    // least 1.
    do {
        // m_sendRecords has room for kMaxParts entries; stopping here keeps the loop from writing
        // past it.
        if (parts == kMaxParts) {
            SendLog(LOG_ERROR, L"CSMSEditDlg::SplitContent -> the text needs more parts than a message has", parts,
                    left);
            break;
        }
        // The pair check below applies only when another part follows. If the 70th unit of a full
        // part is a high surrogate, the chunk drops from 140 to 138 bytes and the pair opens the
        // next part.
        int chunk = std::min(m_nBytesPerPart, left);
        // A surrogate pair stays in one part.
        if (m_byCoding == kCodingUcs2 && chunk < left && chunk >= 2) {
            char16_t last = 0;
            std::memcpy(&last, data + chunk - 2, 2);
            if (last >= 0xD800 && last <= 0xDBFF)
                chunk -= 2;
        }
        SSmsSendType& rec = m_sendRecords[parts];
        std::memcpy(rec.abyData, data, static_cast<size_t>(chunk));
        rec.dwDataLen = static_cast<uint32_t>(chunk);
        rec.byCoding = m_byCoding;
        data += chunk;
        left -= chunk;
        // After the loop this holds the length of the last part, 40 in the 200 character case.
        m_nChunkLen = chunk;
        ++parts;
    } while (left > 0);
    m_nPartCount = parts;
    return parts;
}

// Turns a stored part back into text for the failure box and the filed record. It relies on
// m_sendRecords keeping the byte order SplitContent wrote; an index out of range, such as -1
// before any submission, gives an empty string.
CString CSMSEditDlg::PartText(int nPart) const
{
    if (nPart < 0 || nPart >= kMaxParts)
        return CString();
    const SSmsSendType& rec = m_sendRecords[nPart];
    CSmsContentCodeConversion converter(rec.abyData, static_cast<int>(rec.dwDataLen), rec.byCoding);
    return converter.GetText();
}

// ------------------------------------------------------------------ a run

CString CSMSEditDlg::OrdinalSuffix(int n)
{
    // Numbers whose tens digit is 1 take "th" whatever their last digit: 11, 12 and 113 stop here,
    // while 21 goes on to "st".
    if ((n / 10) % 10 == 1)
        return L"th";
    switch (n % 10) {
    case 1:
        return L"st";
    case 2:
        return L"nd";
    case 3:
        return L"rd";
    default:
        return L"th";
    }
}

CString CSMSEditDlg::GetStatusText() const
{
    // Names the part about to be submitted, hence one more than those already handed over.
    const int n = m_nProcessed + 1;
    const CString fmt = CResMgr::Text(QVIDS_SMS_SENDSTATUS);
    CString out;
    // The English format takes an extra argument, the ordinal suffix, between the position and the
    // total. The arguments must match the resource text of the language in use.
    if (CResMgr::Text(QVIDS_LANGUAGE) == L"English")
        out.Format(fmt, n, static_cast<LPCTSTR>(OrdinalSuffix(n)), m_nTotal);
    else
        out.Format(fmt, n, m_nTotal);
    return out;
}

// Prepares a run: splits numbers and text, resets the counters and opens the progress window. It
// submits nothing itself; SendOneMessage does that from the indexes set to zero here. FALSE means
// there is no recipient, since the part count is never 0.
BOOL CSMSEditDlg::HandlePreSendMsg()
{
    m_nNumberCount = SplitNumbers();
    m_nPartCount = SplitContent();
    // Counts submissions, not recipients: 2 numbers with a text of 3 parts make 6.
    m_nTotal = m_nNumberCount * m_nPartCount;
    m_nSentOK = 0;
    m_nProcessed = 0;
    m_nPartIndex = 0;
    m_nNumberIndex = 0;
    m_nFailed = 0;
    m_nTries = 0;
    m_bPending = FALSE;
    m_progressSteps.clear();
    if (m_nTotal == 0) {
        FocusNumbers();
        return FALSE;
    }
    m_arrWrongNumbers.clear();
    // A window left from an earlier run must go before Create is called again on the same object.
    if (m_dlgProgress.GetSafeHwnd() != nullptr)
        m_dlgProgress.DestroyWindow();
    m_dlgProgress.EnableCancel();
    m_dlgProgress.SetCancelText(CResMgr::Text(QVIDS_SMS_CANCEL_SENDING));
    if (m_dlgProgress.Create(GetStatusText(), this)) {
        m_dlgProgress.CenterWindow(this);
        m_dlgProgress.UpdateWindow();
    }
    return TRUE;
}

void CSMSEditDlg::SetProgress()
{
    // With a total of 3 the steps are 33, 66 and 100. A resend repeats its position, because
    // OnSendResult has taken m_nProcessed back by one.
    const int pos = std::min(100, (m_nProcessed + 1) * 100 / std::max(1, m_nTotal));
    m_nLastProgress = pos;
    m_progressSteps.push_back(pos);
    if (m_dlgProgress.GetSafeHwnd() != nullptr)
        m_dlgProgress.SetProgress(pos, GetStatusText());
}

// Submits the next part and returns without waiting; OnSendResult calls it again when the result
// arrives. All parts go to one number before the next number starts. TRUE means a part is now
// pending or the run was ended here; FALSE means nothing is pending and the caller has to call
// EndSend.
BOOL CSMSEditDlg::SendOneMessage()
{
    for (;;) {
        // The move to the next number waits until this call. Until then m_nNumberIndex and
        // m_nPartIndex - 1 still name the part last submitted, which StoreSentPart and
        // GetSendFailText depend on.
        if (m_nPartIndex == m_nPartCount) {
            m_nPartIndex = 0;
            ++m_nNumberIndex;
        }
        if (m_nNumberIndex >= m_nNumberCount) {
            EndSend();
            return TRUE;
        }
        if (m_szNumbers[m_nNumberIndex][0] == L'\0') {
            ++m_nNumberIndex;
            m_nPartIndex = 0;
            continue;
        }
        // Work on a copy: the number and the byte swap below must not reach m_sendRecords, which
        // serves the other recipients, resends and PartText.
        SSmsSendType copy = m_sendRecords[m_nPartIndex];
        SetProgress();
        const std::string number =
            nkdm::WideToCodePage(::GetACP(), std::wstring_view(m_szNumbers[m_nNumberIndex]));
        // Zeroing first and copying at most size - 1 bytes keeps the number terminated even when
        // it is cut.
        std::memset(copy.szNumber, 0, sizeof copy.szNumber);
        std::memcpy(copy.szNumber, number.data(), std::min(number.size(), sizeof copy.szNumber - 1));
        // The device gets the two-byte units with their bytes swapped, so 'A' stored as 41 00 goes
        // out as 00 41. The two zero bytes lie after the text and are not part of the swap.
        if (copy.byCoding == kCodingUcs2) {
            const uint32_t dataLen = copy.dwDataLen;  // packed: std::min takes references
            const uint32_t len = std::min<uint32_t>(dataLen, sizeof copy.abyData - 2);
            copy.abyData[len] = 0;
            copy.abyData[len + 1] = 0;
            for (uint32_t i = 0; i + 1 < len; i += 2)
                std::swap(copy.abyData[i], copy.abyData[i + 1]);
        }
        uint32_t err = 0;
        // The counters advance only when the device accepts the part. Acceptance is not delivery:
        // m_bPending stays set until a result, the timer or EndSend settles it.
        if (DEVICE_CALL(LOG_MOD_SMS, SMSSendMsg, err, &copy)) {
            ++m_nTries;
            ++m_nProcessed;
            ++m_nPartIndex;
            m_bPending = TRUE;
            StartResultTimer();
            return TRUE;
        }
        SendLog(LOG_ERROR, L"CSMSEditDlg::SendOneMessage -> refused", static_cast<long>(err), m_nNumberIndex);
        // These two codes reject the number, not the run. With 3 parts a refusal at the first adds
        // 3 to m_nProcessed, and one at the second adds 2, as the first was already counted. The
        // index is kept for the summary, and the run goes on with the next number if there is one.
        if (err == 10202 || err == 10204) {
            m_arrWrongNumbers.push_back(static_cast<DWORD>(m_nNumberIndex));
            // Only the parts of this number not yet handed over are skipped.
            m_nProcessed += m_nPartCount - m_nPartIndex;
            m_nPartIndex = 0;
            ++m_nNumberIndex;
            if (m_nNumberIndex < m_nNumberCount)
                continue;
            return FALSE;
        }
        // Any other refusal stops the whole run after one box; the remaining numbers are not
        // tried.
        LPCTSTR text = QVIDS_SMS_SEND_UNKNOW_ERRO;
        if (err == 10003)
            text = QVIDS_SMS_SEND_TIME_OUT;
        else if (err == 10005)
            text = QVIDS_SMS_SEND_NO_CARD;
        else if (err == 10503)
            text = QVIDS_SMS_SEND_WRONG_SMS_CENTER_NUMBER;
        ResMessageBox(m_hWnd, text, QVIDS_CAPTION_PROMPT, kPromptType);
        return FALSE;
    }
}

void CSMSEditDlg::FocusProgress()
{
    // Its Cancel button is the control the user needs while a run goes.
    if (m_dlgProgress.GetSafeHwnd() != nullptr && m_dlgProgress.m_btnCancel.GetSafeHwnd() != nullptr)
        m_dlgProgress.m_btnCancel.SetFocus();
}

void CSMSEditDlg::StartResultTimer()
{
    // Setting a timer with the same id replaces the running one, so each submission gets the full
    // 30 seconds.
    if (GetSafeHwnd() != nullptr)
        SetTimer(kSendTimer, kSendTimeoutMs, nullptr);
}

void CSMSEditDlg::StopResultTimer()
{
    if (GetSafeHwnd() != nullptr)
        KillTimer(kSendTimer);
}

// ------------------------------------------------------------------ results

BOOL CSMSEditDlg::IsResendAllowed(WORD wCause)
{
    if (!ResendSelectively())
        return TRUE;
    return wCause == 0 || wCause == 97 || wCause == 98 || wCause == 100 ? FALSE : TRUE;
}

LPCTSTR CSMSEditDlg::GetCauseTextId(WORD wCause)
{
    for (const CauseRow& row : kCauses)
        if (row.cause == wCause)
            return row.textId;
    return nullptr;
}

CString CSMSEditDlg::GetSendFailReason(DWORD dwResult) const
{
    const LPCTSTR id = GetCauseTextId(static_cast<WORD>(dwResult & 0xFFFF));
    CString reason = id != nullptr ? CResMgr::Text(id) : CString();
    if (reason.IsEmpty())
        reason = CResMgr::Text(QVIDS_PROMPT_SMS_UNKOWN_ERROR);
    if (!ResendSelectively())
        reason = CResMgr::Text(QVIDS_PROMPT_SMS_REASON) + reason;
    return reason;
}

CString CSMSEditDlg::GetSendFailText(DWORD dwResult) const
{
    // m_nNumberIndex can run up to the number count, which may equal kMaxNumbers, so it is held
    // inside the array.
    const int number = std::min(m_nNumberIndex, kMaxNumbers - 1);
    return CResMgr::Text(QVIDS_SMS_SEND_NUMBER) + m_szNumbers[number] + L"\n" + CResMgr::Text(QVIDS_SMS_SEND_CONTENT) +
           PartText(m_nPartIndex - 1) + L"\n" + GetSendFailReason(dwResult);
}

// Valid only after SendOneMessage has moved past the part and before the index is stepped back or
// the next part goes out, because it files m_nPartIndex - 1.
void CSMSEditDlg::StoreSentPart(BOOL bSent)
{
    const int numberIndex = std::min(m_nNumberIndex, kMaxNumbers - 1);
    const CString number(m_szNumbers[numberIndex]);
    CSMSRecord rec;
    CAddressRecord address;
    {
        CDBLockGuard guard(g_DBAPI);
        if (g_DBAPI.FindAddress(number, &address) == 1)
            rec.SetName(address.GetName());
    }
    CNetCardStatus& store = CNetCardStatus::Instance();
    // A part that did not go is kept as a draft to its number, so that it
    // can be told from the sent ones and sent again.
    const BOOL ok = rec.SetBox(bSent ? L'S' : L'B') && rec.SetCodeType(m_wCodeType) && rec.SetDel(L'N') &&
                    rec.SetLock(L'N') && rec.SetNumber(number) && rec.SetRead(L'Y') && rec.SetSMSNum(0) &&
                    rec.SetTime(NowText()) && rec.SetPriority(store.GetSMSPriority()) &&
                    rec.SetPrivacy(store.GetSMSPrivacy()) && rec.SetMsgType(0) &&
                    rec.SetContent(static_cast<LPCTSTR>(PartText(m_nPartIndex - 1)));
    if (!ok)
        SendLog(LOG_ERROR, L"CSMSEditDlg::StoreSentPart -> a field was refused", m_nPartIndex - 1, numberIndex);
    CWnd* page = GetParent();
    if (page == nullptr)
        return;
    // The message is handled after this method has returned, so the record must live on the heap.
    // Once posted, it belongs to the receiver.
    auto* copy = new CSMSRecord(rec);
    if (!page->PostMessage(bSent ? WM_SMS_SENT : WM_SMS_SAVE, reinterpret_cast<WPARAM>(copy), 0))
        delete copy;   // a post that failed leaves the record to its sender
}

// Called for every sent part, but the id is zeroed after the first, so the opened draft is deleted
// once. If no part goes, the draft stays.
void CSMSEditDlg::DeleteOpenedDraftOnce()
{
    if (m_lSendDraftID == 0)
        return;
    CWnd* page = GetParent();
    if (page != nullptr)
        page->PostMessage(WM_SMS_DELETE_DRAFT, static_cast<WPARAM>(m_lSendDraftID), 0);
    m_lSendDraftID = 0;
}

void CSMSEditDlg::PartSent()
{
    m_bPending = FALSE;
    ++m_nSentOK;
    StoreSentPart(TRUE);
    DeleteOpenedDraftOnce();
}

void CSMSEditDlg::GiveUpPart()
{
    m_bPending = FALSE;
    ++m_nFailed;
    StoreSentPart(FALSE);
}

// Settles the pending part and moves the run on: success goes to the next part, failure leads to a
// resend, a question or the end. In state 'C', after a cancel, the result is still filed but
// nothing more is submitted.
void CSMSEditDlg::OnSendResult(DWORD dwResult)
{
    // A result with no part waiting for it belongs to nothing of this run.
    if (m_wSendState == L'F' || !m_bPending) {
        SendLog(LOG_WARN, L"CSMSEditDlg::OnSendResult -> no part waits; ignored", static_cast<long>(dwResult));
        return;
    }
    StopResultTimer();
    const BOOL sent = dwResult < kResultFailed ? TRUE : FALSE;
    if (m_wSendState == L'C') {
        if (m_dlgProgress.GetSafeHwnd() != nullptr)
            m_dlgProgress.SendMessage(WM_COMMAND, IDOK, 0);
        if (sent)
            PartSent();
        else
            GiveUpPart();
        EndSend();
        return;
    }
    // Cleared before any box opens, so a cancel arriving while the box is up ends the run at once
    // instead of waiting for a result already received.
    m_bPending = FALSE;
    if (sent) {
        m_nTries = 0;
        PartSent();
    } else {
        const WORD cause = static_cast<WORD>(dwResult & 0xFFFF);
        if (!IsResendAllowed(cause)) {
            GiveUpPart();
            Prompt(m_hWnd, GetSendFailText(dwResult));
            EndSend();
            return;
        }
        // m_nTries counts accepted submissions of this part. The first and second failures step
        // the indexes back and resend silently; the third asks the user. Either answer resets the
        // count, so Yes grants three more tries.
        if (m_nTries < kTriesPerQuestion) {
            --m_nPartIndex;
            --m_nProcessed;
        } else {
            const CString question = GetSendFailText(dwResult) + L"\n" + CResMgr::Text(QVIDS_SMS_SEND_ONCE_MORE);
            const int answer = Prompt(m_hWnd, question, MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND);
            if (answer == IDYES) {
                --m_nPartIndex;
                --m_nProcessed;
            } else {
                GiveUpPart();
            }
            m_nTries = 0;
        }
    }
    // The boxes above let other messages through, so the run may have ended meanwhile. Submitting
    // now would start sending again in an idle pane.
    if (m_wSendState == L'F')
        return;
    if (!SendOneMessage())
        EndSend();
    if (m_wSendState != L'F')
        FocusProgress();
}

// ------------------------------------------------------------------ cancel and the end

LRESULT CSMSEditDlg::OnSendCancel(WPARAM, LPARAM)
{
    if (m_wSendState != L'S')
        return 0;
    m_wSendState = L'C';
    m_bCancelled = TRUE;
    if (!m_bPending) {
        EndSend();
        return 0;
    }
    StartResultTimer();
    return 0;
}

void CSMSEditDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kSendTimer) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // The timer repeats until killed, and the box below keeps handling messages, so it has to stop
    // first.
    StopResultTimer();
    // GiveUpPart clears m_bPending before the box opens, so a late result is ignored. After a
    // cancel this block is skipped, and EndSend gives up the part without a timeout box.
    if (m_wSendState == L'S' && m_bPending) {
        // The device never answered: the part did not go, and neither will
        // the next one.
        GiveUpPart();
        ResMessageBox(m_hWnd, QVIDS_SMS_SEND_TIME_OUT, QVIDS_CAPTION_PROMPT, kPromptType);
    }
    EndSend();
}

// The common end of a run, reached from results, refusals, cancel and timeout. The state check
// makes a repeated call harmless, so the summary appears once.
void CSMSEditDlg::EndSend()
{
    StopResultTimer();
    if (m_wSendState == L'F')
        return;
    // A part still waiting is not known to have gone.
    if (m_bPending)
        GiveUpPart();
    LockControls(FALSE);
    if (m_dlgProgress.GetSafeHwnd() != nullptr)
        m_dlgProgress.DestroyWindow();
    // The state goes idle before the summary box opens, so results, cancels or a second EndSend
    // arriving while it is shown are turned away.
    m_wSendState = L'F';
    m_chSourceBox = 'N';
    m_lSendDraftID = 0;
    ShowSendSummary();
    // The pane is cleared only after complete success: with a total of 6, both counters must be 6
    // and no cancel may have come. Otherwise text and numbers stay. The test has to precede the
    // reset of m_bCancelled.
    if (m_nProcessed == m_nSentOK && !m_bCancelled && m_nSentOK == m_nTotal)
        OnBtnClear();
    m_bCancelled = FALSE;
    m_nTries = 0;
    const HWND main = CNetCardStatus::Instance().GetMainWnd();
    if (main != nullptr && ::IsWindow(main))
        ::SendMessage(main, WM_HOSTSTATUS_UPDATE, 1, 3);
    SetSendingFlag(FALSE);
}

// Parts skipped for a refused number count as processed but neither as sent nor failed, so the
// figures need not add up; those numbers are listed instead. The list holds indexes into
// m_szNumbers, so it must be built before the numbers change, which is why EndSend calls this
// ahead of OnBtnClear.
void CSMSEditDlg::ShowSendSummary()
{
    CString text = CResMgr::Text(QVIDS_NOTIFY_SEND_OVER) + L"\n" + CResMgr::Text(QVIDS_NOTIFY_SEND_SMS);
    CString n;
    n.Format(L"%d", m_nProcessed);
    text += n + L"\n" + CResMgr::Text(QVIDS_NOTIFY_SEND_SUCCESS);
    n.Format(L"%d", m_nSentOK);
    text += n;
    if (m_nFailed > 0) {
        n.Format(L"%d", m_nFailed);
        text += L"\n" + CResMgr::Text(QVIDS_NOTIFY_SEND_FAILED) + n;
    }
    if (!m_arrWrongNumbers.empty()) {
        text += CResMgr::Text(QVIDS_SMS_SEND_WRONG_NUMBER);
        for (DWORD i : m_arrWrongNumbers)
            if (i < static_cast<DWORD>(kMaxNumbers))
                text += CString(m_szNumbers[i]) + L"\r\n";
    }
    Prompt(m_hWnd, text);
}
