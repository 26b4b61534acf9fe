// The call page's records: the record of the call, its extra legs, and how they are stored
// with the limit of records per type.
#include "call/CallDlg.h"

#include "call/CallPageText.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"

#include <algorithm>
#include <climits>

using callpage::CallLog;

namespace {

// A type outside the three cases counts as 0 records, so FirstRecordIfFull sees it as below a
// positive limit and no stored record has to go for it.
int CountOfType(TCHAR type)
{
    switch (type) {
    case DB_CALL_ANSWERED: return g_DBAPI.GetAnswerCallCount();
    case DB_CALL_DIALLED: return g_DBAPI.GetSendCallCount();
    case DB_CALL_MISSED: return g_DBAPI.GetUnAnswerCallCount();
    default: return 0;
    }
}

// Must cover the same types as CountOfType: a type counted there but missing here would come back
// as DB_INVALID_ID once its limit is reached.
long OldestOfType(TCHAR type)
{
    switch (type) {
    case DB_CALL_ANSWERED: return g_DBAPI.GetFirstTimeAnswerCallID();
    case DB_CALL_DIALLED: return g_DBAPI.GetFirstTimeSendCallID();
    case DB_CALL_MISSED: return g_DBAPI.GetFirstTimeUnAnswerCallID();
    default: return DB_INVALID_ID;
    }
}

BOOL IsUsableId(long id)
{
    return id >= 1 && id <= CALL_ID_MAX;
}

// The stored record with the id; the caller holds the lock.
BOOL ReadStoredCall(long id, CCallRecord& out)
{
    // The walk starts again from the first record on each call. The loop has no step of its own,
    // so it relies on GetCall to move the cursor on; a failed read ends the search as "not found".
    g_DBAPI.MoveFirstCall(FALSE);
    while (!g_DBAPI.IsCallEOF()) {
        CCallRecord r;
        WORD err = 0;
        if (!g_DBAPI.GetCall(&r, &err))
            return FALSE;
        if (r.GetID() == id) {
            out = r;
            return TRUE;
        }
    }
    return FALSE;
}

// Deletes by id alone: the record passed to DelCall carries nothing but its id. An id that SetID
// refuses returns FALSE without touching the database.
BOOL DeleteStoredCall(long id)
{
    CCallRecord r;
    if (!r.SetID(static_cast<int>(id)))
        return FALSE;
    WORD err = 0;
    if (!g_DBAPI.DelCall(r, &err)) {
        CallLog(LOG_ERROR, L"deleting the oldest call record failed", id, static_cast<long>(err));
        return FALSE;
    }
    return TRUE;
}

}  // namespace

void CCallDlg::SetClock(const CCallClock* clock)
{
    // Null selects the system clock, so the code that calls Clock() needs no null check of its
    // own.
    m_callDb.SetClock(clock != nullptr ? clock : &CCallClock::System());
}

int CCallDlg::GetElapsedSeconds(ULONGLONG startTicks) const
{
    const ULONGLONG now = m_callDb.Clock().GetTicks();
    // The ticks are unsigned, so a start later than now would wrap to a huge length; it counts as
    // 0 instead.
    if (now <= startTicks)
        return 0;
    // Part seconds are dropped: from 10000 to 12500 ticks is 2 seconds. The cap keeps the cast to
    // int from overflowing.
    return static_cast<int>(std::min<ULONGLONG>((now - startTicks) / 1000, INT_MAX));
}

void CCallDlg::InitCallRecord(CCallRecord& record, TCHAR type, TCHAR isNew)
{
    InitCallRecordFor(record, m_strCallName, m_strCallNumber, type, isNew);
}

void CCallDlg::InitCallRecordFor(CCallRecord& record, const CString& name, const CString& number, TCHAR type,
                                 TCHAR isNew)
{
    // The reset matters because an empty name or number is skipped below and would otherwise leave
    // the previous call's text. One clock reading fills both time fields, so they agree. A refused
    // field is logged and the rest is still filled in.
    record = CCallRecord();
    SYSTEMTIME now;
    m_callDb.Clock().GetLocalTime(&now);
    record.SetSysTime(&now);
    if (!record.SetTime(CCallDb::TimeText(now)))
        CallLog(LOG_ERROR, L"call record: time refused");
    if (!name.IsEmpty() && !record.SetName(name))
        CallLog(LOG_ERROR, L"call record: name refused");
    if (!number.IsEmpty() && !record.SetNumber(number))
        CallLog(LOG_ERROR, L"call record: number refused");
    if (!record.SetCallType(type))
        CallLog(LOG_ERROR, L"call record: type refused");
    if (!record.SetNew(isNew))
        CallLog(LOG_ERROR, L"call record: new flag refused");
}

// The leg holds a copy of m_callRecord, so later changes to one do not reach the other.
// bCallItself lets SaveCallLegs drop this leg, as the call is stored from m_callRecord.
void CCallDlg::AppendFirstLeg()
{
    SCallLeg leg;
    leg.record = m_callRecord;
    leg.startTicks = m_callDb.Clock().GetTicks();
    leg.bCallItself = TRUE;
    m_lstCallLegs.push_back(leg);
}

// Flash legs are recorded as dialled calls and kept in a list of their own. When the lookup leaves
// the name empty, the record simply goes without one.
void CCallDlg::AppendFlashLeg(const CString& number)
{
    SCallLeg leg;
    CString name;
    m_callDb.GetNameFromDb(number, name);
    InitCallRecordFor(leg.record, name, number, DB_CALL_DIALLED, L'N');
    leg.startTicks = m_callDb.Clock().GetTicks();
    m_lstFlashLegs.push_back(leg);
}

// Sets the type of the newest leg and picks the leg to display. An answered leg is shown itself;
// after a missed one the search goes back to the nearest answered or dialled leg. With dialled,
// missed and a third leg now missed, i = 2 looks at the missed one and i = 1 finds the dialled
// one. When none is found the display stays as it is.
void CCallDlg::MarkLastLeg(BOOL answered)
{
    if (m_lstCallLegs.empty())
        return;
    CCallRecord& last = m_lstCallLegs.back().record;
    last.SetCallType(answered ? DB_CALL_ANSWERED : DB_CALL_MISSED);
    const CCallRecord* shown = answered ? &last : nullptr;
    for (size_t i = m_lstCallLegs.size() - 1; shown == nullptr && i > 0; --i) {
        const CCallRecord& leg = m_lstCallLegs[i - 1].record;
        if (leg.GetCallType() == DB_CALL_ANSWERED || leg.GetCallType() == DB_CALL_DIALLED)
            shown = &leg;
    }
    if (shown != nullptr)
        ShowLegTalking(*shown);
}

void CCallDlg::ShowLegTalking(const CCallRecord& leg)
{
    CString name = leg.GetName();
    TCHAR line[CALL_NAME_MAX * 2] = {};
    // The shown name has to be read before the display is rewritten below. The size passed is one
    // short of the zeroed buffer, so the text stays terminated.
    GetDlgItemText(IDC_CALL_NAME, line, static_cast<int>(std::size(line)) - 1);
    // The name the user sees for that very number stays.
    if (GetNumberFieldText() == leg.GetNumber() && name != line)
        name = line;
    SetLcdNumber(leg.GetNumber());
    ShowName(name);
    ShowStatus(QVIDS_CALL_TALKING);
    if (CWnd* field = GetDlgItem(IDC_CALL_NUMBER)) {
        field->SetFocus();
        field->EnableWindow(FALSE);
    }
}

// Nothing is stored while the status is still Call_Status_Dialout, nor for a number that begins
// with an activation number.
BOOL CCallDlg::NeedSaveRecord() const
{
    return m_enCallStatus != Call_Status_Dialout && !IsOtaspNumber(m_lstOtaspNumbers, m_callRecord.GetNumber());
}

// With allSteps FALSE the first failure stops the sequence; with TRUE the later steps still run,
// and "&& ok" keeps an earlier failure in the result. A call that need not be saved counts as
// success and leaves both leg lists untouched.
BOOL CCallDlg::StoreCallAndLegs(BOOL allSteps)
{
    if (!NeedSaveRecord())
        return TRUE;
    BOOL ok = InsertCallRecord(m_callRecord);
    if (ok || allSteps)
        ok = SaveCallLegs() && ok;
    if (ok || allSteps)
        ok = SaveFlashLegs() && ok;
    return ok;
}

BOOL CCallDlg::SaveCallLegs()
{
    // The call's own leg is stored as the call itself.
    if (!m_lstCallLegs.empty() && m_lstCallLegs.front().bCallItself)
        m_lstCallLegs.erase(m_lstCallLegs.begin());
    return SaveLegs(m_lstCallLegs);
}

BOOL CCallDlg::SaveFlashLegs()
{
    return SaveLegs(m_lstFlashLegs);
}

// A leg's length runs from its start to this moment, not to when the leg itself ended. The list is
// emptied on failure too: legs stored before the failure stay stored, and the remaining ones are
// dropped.
BOOL CCallDlg::SaveLegs(std::vector<SCallLeg>& legs)
{
    for (SCallLeg& leg : legs) {
        leg.record.SetTimeLength(GetElapsedSeconds(leg.startTicks));
        if (!InsertCallRecord(leg.record)) {
            legs.clear();
            return FALSE;
        }
    }
    legs.clear();
    return TRUE;
}

// Three results: 0 when the type still has room, the id of its oldest record when it is full, and
// -1 when it is full but that id is not usable.
long CCallDlg::FirstRecordIfFull(TCHAR type)
{
    if (CountOfType(type) < kMaxRecordsPerType)
        return 0;
    const long oldest = OldestOfType(type);
    return IsUsableId(oldest) ? oldest : -1;
}

// Takes the result of FirstRecordIfFull as it is: 0 passes through, and -1 stays -1 without a
// delete.
long CCallDlg::DeleteFirstRecordIsFull(long firstId)
{
    if (firstId == 0)
        return 0;
    return firstId > 0 && DeleteStoredCall(firstId) ? firstId : -1;
}

BOOL CCallDlg::InsertCallRecord(CCallRecord& record)
{
    long deleted = 0;
    try {
        // The guard covers picking, inserting and deleting as one step, and ReadStoredCall depends
        // on it. It is released at the end of the try block, before the main window is told.
        CDBLockGuard lock(g_DBAPI);
        // Picked before the new record is stored, so it can never be the one that goes.
        const long first = FirstRecordIfFull(record.GetCallType());
        // A negative result is logged but does not stop the store; the deletions below ask for
        // first > 0.
        if (first < 0)
            CallLog(LOG_ERROR, L"the call log is full and its oldest record cannot be found");
        long id = g_DBAPI.AllocCallID();
        CCallRecord removed;
        BOOL madeRoom = FALSE;
        if (id == 0 && first > 0) {
            // Every id is in use: the oldest record of the type gives its id up first and
            // comes back when the new record is refused.
            if (!ReadStoredCall(first, removed) || DeleteFirstRecordIsFull(first) != first)
                return FALSE;
            madeRoom = TRUE;
            deleted = first;
            id = g_DBAPI.AllocCallID();
        }
        if (!record.SetID(static_cast<int>(id)))
            CallLog(LOG_ERROR, L"no free call record id", id);
        WORD err = 0;
        if (!g_DBAPI.InsertCall(record, &err)) {
            CallLog(LOG_ERROR, L"storing the call record failed", static_cast<long>(err));
            if (madeRoom) {
                // The id is allocated anew, so the restored record may come back under a different
                // id than it had.
                const long back = g_DBAPI.AllocCallID();
                WORD restoreErr = 0;
                if (!removed.SetID(static_cast<int>(back)) || !g_DBAPI.InsertCall(removed, &restoreErr))
                    CallLog(LOG_ERROR, L"the oldest call record could not be put back", first,
                        static_cast<long>(restoreErr));
            }
            return FALSE;
        }
        if (!madeRoom && first > 0) {
            deleted = DeleteFirstRecordIsFull(first);
            // The type holds one record more than its limit until the next store.
            if (deleted < 0)
                deleted = 0;
        }
    } catch (const CDaoException&) {
        CallLog(LOG_ERROR, L"storing the call record failed");
        return FALSE;
    }
    // The message carries a heap copy because the caller's record may soon be gone: SaveLegs
    // clears its list. This method neither keeps nor frees that copy. deleted is the id of the
    // record that made room, or 0.
    SendToMain(WM_CALLRECORD_ADD, reinterpret_cast<WPARAM>(new CCallRecord(record)), deleted);
    return TRUE;
}
