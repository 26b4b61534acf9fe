// The call page's device lists and the rules built on them: emergency-call-only mode, the MIN
// lock, the activation numbers and the customer-service numbers.
#include "call/CallDlg.h"

#include "call/CallEvent.h"
#include "call/CallPageText.h"
#include "common/DeviceCall.h"
#include "common/IniData.h"
#include "framework/Messages.h"
#include "netapi/ApiLoader.h"

#include <algorithm>
#include <iterator>

using callpage::CallLog;

namespace {

// The one code that may be entered in activation mode; IsMinLockNumber compares against it.
constexpr const wchar_t* kMinLockCode = L"*228";
// Dialable in emergency mode whatever the device's list says.
const CString kAlwaysEmergency[] = {L"112", L"911"};

}  // namespace

// Without exact, the test is whether a list entry begins with the number typed so far: "9" and
// "91" match "911", "9112" does not. An empty number matches nothing.
BOOL CCallDlg::MatchNumberInList(int count, const CString& number, const CString* list, BOOL exact)
{
    if (number.IsEmpty() || count <= 0 || list == nullptr)
        return FALSE;
    // The cap keeps the loop within the emergency array even if the count passed in is too large.
    count = std::min(count, static_cast<int>(kMaxEmergencyNumbers));
    for (int i = 0; i < count; ++i) {
        if (exact ? number == list[i] : (!list[i].IsEmpty() && list[i].Left(number.GetLength()) == number))
            return TRUE;
    }
    return FALSE;
}

BOOL CCallDlg::IsEmergencyListMatch(const CString& number, BOOL exact) const
{
    return MatchNumberInList(m_nEmergencyCount, number, m_strEmergencyNumbers, exact) ||
           MatchNumberInList(static_cast<int>(std::size(kAlwaysEmergency)), number, kAlwaysEmergency, exact);
}

// For the complete number, hence the exact match. Outside emergency mode, or when the device's
// list could not be had, every number passes.
BOOL CCallDlg::IsEmergencyNumberAllowed(const CString& number) const
{
    return !m_bEmergencyMode || m_bEmergencyListFailed || IsEmergencyListMatch(number, TRUE);
}

// For a number still being typed: it passes as long as it can grow into an emergency number.
// Otherwise the whole entry is cleared, not just the last character.
BOOL CCallDlg::CheckEmergencyPrefix(const CString& number)
{
    if (IsEmergencyListMatch(number, FALSE))
        return TRUE;
    RejectEntry();
    return FALSE;
}

BOOL CCallDlg::IsThreeWayAllowed() const
{
    return !(m_bEmergencyMode && m_enCallStatus == Call_Status_Talking);
}

BOOL CCallDlg::IsMinActivateMode() const
{
    return m_dwMinLock == RZ_MINLOCK_ACTIVATE;
}

// Without exact, "*2" passes as a beginning of "*228" and "*3" fails. An empty text passes, and
// "*2281" fails because Left(5) still yields the four-character code.
BOOL CCallDlg::IsMinLockNumber(const CString& number, BOOL exact)
{
    const CString code(kMinLockCode);
    return exact ? number == code : code.Left(number.GetLength()) == number;
}

void CCallDlg::RejectEntry()
{
    m_strCallNumber.Empty();
    // Typing alone falls back to idle; a call in progress keeps its status when an entry is
    // refused.
    if (m_enCallStatus == Call_Status_Typing)
        m_enCallStatus = Call_Status_Idle;
    UpdateLcdDefault(TRUE);
}

// TRUE means the entry has already been cleared, so the caller has nothing left to undo. The
// activation rule comes first and applies whether or not emergency mode is on.
BOOL CCallDlg::RejectsTypedNumber(const CString& text)
{
    if (IsMinActivateMode() && !IsMinLockNumber(text, FALSE)) {
        RejectEntry();
        return TRUE;
    }
    // An empty text is let through here because the list match fails on it and would reject a
    // field the user has just emptied.
    if (m_bEmergencyMode && !m_bEmergencyListFailed && !text.IsEmpty())
        return !CheckEmergencyPrefix(text);
    return FALSE;
}

int CCallDlg::EmergencyNumbersFrom(const SEmergencyNumType* list, uint32_t count,
                                   CString (&out)[kMaxEmergencyNumbers])
{
    // Blank entries are skipped and the rest move up, so the first kept slots are filled without
    // gaps. Since kept can reach RZ_EMERGENCY_MAX, out needs at least that many slots. The unused
    // slots are emptied so that no number of an earlier read remains.
    int kept = 0;
    // The device's count never reaches past its list; entries end within their field.
    count = list != nullptr ? std::min<uint32_t>(count, RZ_EMERGENCY_MAX) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const CString number = CallDeviceText(list[i].szNumber, sizeof list[i].szNumber);
        if (!number.IsEmpty())
            out[kept++] = number;
    }
    for (int i = kept; i < kMaxEmergencyNumbers; ++i)
        out[i].Empty();
    return kept;
}

void CCallDlg::ReadEmergencyNumbers()
{
    SEmergencyNumType list[RZ_EMERGENCY_MAX] = {};
    uint32_t count = 0, err = 0;
    if (!DEVICE_CALL(LOG_MOD_CALL, CMGetEmergencyCallList, err, &count, list)) {
        CallLog(LOG_WARN, L"reading the emergency numbers failed", static_cast<long>(err));
        // The earlier numbers and count stay in place, but with this flag set
        // IsEmergencyNumberAllowed no longer consults them.
        m_bEmergencyListFailed = TRUE;
        return;
    }
    const int kept = EmergencyNumbersFrom(list, count, m_strEmergencyNumbers);
    m_nEmergencyCount = kept;
    // An empty list would lock every emergency call out: it counts as a failed read.
    m_bEmergencyListFailed = kept == 0;
    if (kept == 0)
        CallLog(LOG_WARN, L"the device reports no emergency numbers: every number stays dialable");
}

LRESULT CCallDlg::OnEmergencyOn(WPARAM, LPARAM)
{
    m_bEmergencyMode = TRUE;
    if (CWnd* label = GetDlgItem(IDC_CALL_EMERGENCY)) {
        label->SetWindowText(CResMgr::Text(QVIDS_EMERGENCYCALL_MODE));
        label->ShowWindow(SW_SHOW);
    }
    // The list is read again at each switch-on, so the failure flag reflects the latest read.
    ReadEmergencyNumbers();
    return 0;
}

LRESULT CCallDlg::OnEmergencyOff(WPARAM, LPARAM)
{
    m_bEmergencyMode = FALSE;
    if (CWnd* label = GetDlgItem(IDC_CALL_EMERGENCY))
        label->ShowWindow(SW_HIDE);
    return 0;
}

// The statuses without a lock clear the message but leave emergency mode as it stands; an unknown
// status keeps the previous message too. SendMessage returns after its handler has run, so the
// mode change is done before the message area is marked for repainting.
LRESULT CCallDlg::OnMinLockStatus(WPARAM wParam, LPARAM)
{
    m_bMinLockKnown = TRUE;
    m_dwMinLock = static_cast<DWORD>(wParam);
    switch (m_dwMinLock) {
    case 0:
    case RZ_MINLOCK_NORMAL:
    case 5: m_strMinLockMessage.Empty(); break;
    case RZ_MINLOCK_OUT_OF_RANGE:
        SendMessage(WM_EMERGENCY_MODE_ON, 0, 0);
        m_strMinLockMessage = CResMgr::Text(QVIDS_MIN_OUT_OF_RANGE);
        break;
    case RZ_MINLOCK_LOCKED:
        m_strMinLockMessage = CResMgr::Text(QVIDS_MIN_CARD_LOCKED);
        SendMessage(WM_EMERGENCY_MODE_ON, 0, 0);
        break;
    case RZ_MINLOCK_ACTIVATE:
        m_strMinLockMessage = CResMgr::Text(QVIDS_MIN_ACTIVATE_CARD);
        SendMessage(WM_EMERGENCY_MODE_OFF, 0, 0);
        break;
    default: break;
    }
    m_strLcdMessage = m_strMinLockMessage;
    InvalidateRect(&m_rcLcdMessage, FALSE);
    return 0;
}

void CCallDlg::LoadServiceNumbers()
{
    m_nServiceCount = 0;
    if (callpage::CSysConfig().GetServiceNumbers(m_strServiceNumbers, kMaxServiceNumbers, m_nServiceCount))
        CallLog(LOG_TRACE, L"Get the Customer Service Call list", m_nServiceCount);
    else
        CallLog(LOG_TRACE, L"Cannot get the customer service call list");
    // IsServiceNumber uses this count as its loop bound, so it must stay within the array whatever
    // the file says.
    m_nServiceCount = std::clamp(m_nServiceCount, 0, static_cast<int>(kMaxServiceNumbers));
}

BOOL CCallDlg::IsServiceNumber(const CString& number) const
{
    // An empty number would otherwise equal any empty slot in the list.
    if (number.IsEmpty())
        return FALSE;
    for (int i = 0; i < m_nServiceCount; ++i) {
        if (number == m_strServiceNumbers[i])
            return TRUE;
    }
    return FALSE;
}

std::vector<CString> CCallDlg::OtaspNumbersFrom(const SOtaspNumType* list, uint32_t count)
{
    std::vector<CString> out;
    if (list == nullptr)
        return out;
    // The device's count and lengths never reach past the list it filled.
    count = std::min<uint32_t>(count, RZ_OTASP_MAX);
    for (uint32_t i = 0; i < count; ++i) {
        // byLength comes from the device and is capped at the size of the field, so the conversion
        // cannot read into the next entry.
        const std::size_t length = std::min<std::size_t>(list[i].byLength, sizeof list[i].achNumber);
        const CString number = CallDeviceText(list[i].achNumber, length);
        // An empty entry would be the beginning of every number.
        if (!number.IsEmpty())
            out.push_back(number);
    }
    return out;
}

// The reverse of the prefix test in MatchNumberInList: here the number must begin with the entry.
// With an entry "*228", "*2281" matches, while "*22" does not, as it is shorter than the entry.
BOOL CCallDlg::IsOtaspNumber(const std::vector<CString>& list, const CString& number)
{
    for (const CString& entry : list) {
        if (!entry.IsEmpty() && number.Left(entry.GetLength()) == entry)
            return TRUE;
    }
    return FALSE;
}

void CCallDlg::ReadOtaspNumbers()
{
    SOtaspNumType list[RZ_OTASP_MAX] = {};
    uint32_t count = 0, err = 0;
    if (!DEVICE_CALL(LOG_MOD_CALL, PBGetOTASPNum, err, list, static_cast<uint32_t>(RZ_OTASP_MAX), &count)) {
        CallLog(LOG_WARN, L"reading the activation numbers failed", static_cast<long>(err));
        return;
    }
    const std::vector<CString> numbers = OtaspNumbersFrom(list, count);
    // The numbers are added after those already in the list; a failed read leaves the list as it
    // was.
    m_lstOtaspNumbers.insert(m_lstOtaspNumbers.end(), numbers.begin(), numbers.end());
}
