// How the folder lists store, move and delete messages: the limit of 1000 a
// folder with the eviction of the oldest, the trash with its own limit,
// restoring, and the data-set owner through which every change reaches the
// database. A row is shown only once the database has taken its change.
#include "sms/SMSList.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMessageBox.h"
#include "common/CommonFunc.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "database/DataSetMgr.h"
#include "framework/Messages.h"
#include "util/WriteLog.h"

#include <exception>
#include <memory>

namespace {

void StoreLog(WORD level, LPCTSTR text, long n1 = 0, long n2 = 0)
{
    WriteLog(LOG_MOD_GENERAL, level, CString(text), __FILE__, __LINE__, n1, n2);
}

// Callers test ids with this instead of comparing with one error value: 0 and anything above
// SMS_ID_MAX fail alike, so a failed lookup is never used as a message id.
BOOL IsUsableID(long lID)
{
    return lID >= 1 && lID <= SMS_ID_MAX;
}

// The folders with a limit of their own (the trash has one too).
BOOL IsLimitedFolder(TCHAR chBox)
{
    return chBox == DB_BOX_INBOX || chBox == DB_BOX_OUTBOX || chBox == DB_BOX_DRAFT || chBox == DB_BOX_REPORT;
}

// A record that names a message by its id (and part 0).
BOOL MakeKey(CSMSRecord& record, long lID)
{
    return record.SetSMSID(lID) && record.SetSMSNum(0);
}

}  // namespace

// ------------------------------------------------------------------ facade calls

int CSMSList::FolderCount(TCHAR chBox)
{
    try {
        CDBLockGuard guard(g_DBAPI);
        switch (chBox) {
        case DB_BOX_INBOX: return g_DBAPI.GetInboxCount();
        case DB_BOX_OUTBOX: return g_DBAPI.GetOutboxCount();
        case DB_BOX_DRAFT: return g_DBAPI.GetDraftCount();
        case DB_BOX_REPORT: return g_DBAPI.GetReportCount();
        case BOX_TRASH: return g_DBAPI.GetTrashCount();
        default: return -1;
        }
    } catch (const CDaoException&) {
        StoreLog(LOG_ERROR, L"CSMSList: a folder count failed", chBox);
        return -1;
    }
}

long CSMSList::OldestID(TCHAR chBox)
{
    try {
        CDBLockGuard guard(g_DBAPI);
        switch (chBox) {
        case DB_BOX_INBOX: return g_DBAPI.GetFirstTimeInboxSMSID();
        case DB_BOX_OUTBOX: return g_DBAPI.GetFirstTimeOutboxSMSID();
        case DB_BOX_DRAFT: return g_DBAPI.GetFirstTimeDraftSMSID();
        case DB_BOX_REPORT: return g_DBAPI.GetFirstTimeReportSMSID();
        case BOX_TRASH: return g_DBAPI.GetFirstTimeTrashSMSID();
        default: return DB_INVALID_ID;
        }
    } catch (const CDaoException&) {
        StoreLog(LOG_ERROR, L"CSMSList: the oldest message of a folder could not be found", chBox);
        return DB_INVALID_ID;
    }
}

// The result is 0 when the database throws. StoreNew does not test for it but relies on the record
// accepting or refusing the id.
long CSMSList::AllocID()
{
    try {
        CDBLockGuard guard(g_DBAPI);
        return g_DBAPI.AllocSMSID();
    } catch (const CDaoException&) {
        StoreLog(LOG_ERROR, L"CSMSList: no SMS id could be taken");
        return 0;
    }
}

BOOL CSMSList::FreeID(long lSMSID)
{
    try {
        CDBLockGuard guard(g_DBAPI);
        WORD wErr = 0;
        if (g_DBAPI.FreeSMSID(lSMSID, &wErr))
            return TRUE;
        StoreLog(LOG_ERROR, L"CSMSList: an SMS id could not be given back", lSMSID, wErr);
    } catch (const CDaoException&) {
        StoreLog(LOG_ERROR, L"CSMSList: an SMS id could not be given back", lSMSID);
    }
    return FALSE;
}

// The key is written into out before the read, so out is changed even when the result is FALSE.
// For a message of several parts only the first part comes back; callers that need the displayed
// text take it from the list row.
BOOL CSMSList::ReadPart0(long lSMSID, CSMSRecord& out)
{
    if (!MakeKey(out, lSMSID))
        return FALSE;
    try {
        CDBLockGuard guard(g_DBAPI);
        return g_DBAPI.GetSMSByID(&out);
    } catch (const CDaoException&) {
        StoreLog(LOG_ERROR, L"CSMSList: a message could not be read", lSMSID);
        return FALSE;
    }
}

BOOL CSMSList::DataAdded(CSMSRecord& record)
{
    return CDataSetMgr::Instance()->NotifyDataAdded(&record);
}

BOOL CSMSList::DataModified(CSMSRecord& record)
{
    return CDataSetMgr::Instance()->NotifyDataModified(&record);
}

BOOL CSMSList::DataRemoved(CSMSRecord& record)
{
    return CDataSetMgr::Instance()->NotifyDataRemoved(&record);
}

// Carries out one queued change under the database lock: wParam is the record and lParam the kind
// of operation. Both kinds of exception end here as FALSE, so none leaves the message handler.
// Unlike OnSMSSave, this handler does not delete the record it is given.
LRESULT CSMSList::OnDataSetChange(WPARAM wParam, LPARAM lParam)
{
    auto* pRecord = reinterpret_cast<IDataOp*>(wParam);
    if (pRecord == nullptr)
        return FALSE;
    try {
        CDBLockGuard guard(g_DBAPI);
        return CDataSetMgr::DoDataOp(pRecord, static_cast<UINT>(lParam)) ? TRUE : FALSE;
    } catch (const CDaoException& e) {
        TCHAR text[512] = {};
        e.GetErrorMessage(text, 512);
        WriteLog(LOG_MOD_GENERAL, LOG_ERROR, CString(L"CSMSList: the database refused a change: ") + text, __FILE__,
                 __LINE__, static_cast<long>(lParam));
        return FALSE;
    } catch (const std::exception&) {
        StoreLog(LOG_ERROR, L"CSMSList: the database ran out of room for a change", static_cast<long>(lParam));
        return FALSE;
    }
}

// ------------------------------------------------------------------ storing

LRESULT CSMSList::OnSMSSave(WPARAM wParam, LPARAM lParam)
{
    // The message hands over ownership of the record, so it is deleted on return whether or not it
    // was stored. SaveRecord therefore copies what it wants to keep.
    std::unique_ptr<CSMSRecord> record(reinterpret_cast<CSMSRecord*>(wParam));
    if (!record)
        return -1;
    return SaveRecord(record.get(), static_cast<long>(lParam));
}

// Returns the message id, or -1 if nothing was stored. For a draft, lMode is the number of parts:
// a draft of 3 arrives as three calls with parts 0, 1 and 2, all with lMode 3. The first goes to
// SaveDraftStart and the others to SaveDraftPart. A negative lMode makes MakeRoom ask the user to
// clear a full folder instead of evicting.
long CSMSList::SaveRecord(CSMSRecord* pRecord, long lMode)
{
    if (pRecord == nullptr)
        return -1;
    CSMSRecord& record = *pRecord;
    const long part = record.GetSMSNum();
    if (record.GetBox() == DB_BOX_DRAFT && lMode >= 2) {
        if (part == 0)
            return SaveDraftStart(record, lMode);
        return SaveDraftPart(record, lMode);
    }
    // Everything else is one whole message.
    if (part != 0) {
        StoreLog(LOG_ERROR, L"CSMSList::SaveRecord -> a single message must be part 0", part, lMode);
        return -1;
    }
    const long id = StoreNew(record, lMode);
    if (id < 0) {
        // Only drafts with an lMode of 1 or more report their outcome to the page. Other messages
        // report it through the return value alone.
        if (record.GetBox() == DB_BOX_DRAFT && lMode >= 1)
            PostStoreResult(0);
        return -1;
    }
    if (record.GetBox() == DB_BOX_DRAFT && lMode >= 1)
        PostStoreResult(1);
    ShowGathered(&record, 1);
    PostUnreadChanged();
    return id;
}

long CSMSList::StoreNew(CSMSRecord& record, long lMode)
{
    // Room is made before an id is taken, so a refused store uses up no id. Later parts of a draft
    // do not come through here; they share the id and the room of part 0.
    if (!MakeRoom(record.GetBox(), lMode))
        return -1;
    const long id = AllocID();
    if (!record.SetSMSID(id)) {
        StoreLog(LOG_ERROR, L"CSMSList::SaveRecord -> no SMS id", id);
        return -1;
    }
    if (!DataAdded(record)) {
        StoreLog(LOG_ERROR, L"CSMSList::SaveRecord -> the database did not store the message", id);
        // Nothing is stored under the new id, so it is given back. Messages already evicted by
        // MakeRoom stay evicted.
        FreeID(id);
        return -1;
    }
    return id;
}

// Begins a draft of several parts. The state is idle when m_lDraftSMSID is 0 and bFailed is not
// set, collecting when the id is set, and dropping when bFailed is set. Part 0 puts it into
// collecting, or into dropping if the start fails.
long CSMSList::SaveDraftStart(CSMSRecord& record, long lMode)
{
    if (m_lDraftSMSID != 0 && !m_draft.bFailed) {
        // The parts of an earlier draft never all came; what it stored is
        // not shown and goes, so its id is free again.
        StoreLog(LOG_WARN, L"CSMSList::SaveRecord -> an unfinished draft is dropped", m_lDraftSMSID, m_draft.nGot);
        CSMSRecord key;
        if (!MakeKey(key, m_lDraftSMSID) || !DataRemoved(key))
            StoreLog(LOG_ERROR, L"CSMSList::SaveRecord -> the unfinished draft stays stored", m_lDraftSMSID);
    }
    m_draft = SDraftStore{};
    m_lDraftSMSID = 0;
    // The number of parts must be set before any call of FailDraft, which uses it to work out
    // whether more parts are still to come.
    m_draft.nParts = lMode;
    // Checked before anything is stored, since the parts are kept in an array that SaveDraftPart
    // indexes by part number.
    if (lMode > kMaxParts) {
        StoreLog(LOG_ERROR, L"CSMSList::SaveRecord -> a draft has more parts than a message holds", lMode);
        FailDraft(0);
        return -1;
    }
    const long id = StoreNew(record, lMode);
    if (id < 0) {
        FailDraft(0);
        return -1;
    }
    // Set only after the store succeeded. If StoreNew fails, the id is still 0 and FailDraft has
    // no stored part to remove.
    m_lDraftSMSID = id;
    m_draft.parts[0] = record;
    m_draft.nGot = 1;
    PostUnreadChanged();
    return id;
}

long CSMSList::SaveDraftPart(CSMSRecord& record, long lMode)
{
    const long part = record.GetSMSNum();
    // A part belongs to the current draft only if it names the same number of parts and a part 0
    // came before it. A stray part is refused without touching the draft being collected.
    if (lMode != m_draft.nParts || (m_lDraftSMSID == 0 && !m_draft.bFailed)) {
        StoreLog(LOG_ERROR, L"CSMSList::SaveRecord -> a draft part without its first part", part, lMode);
        return -1;
    }
    if (m_draft.bFailed) {
        StoreLog(LOG_WARN, L"CSMSList::SaveRecord -> a part of a failed draft is dropped", part, lMode);
        // The last part ends the dropping. With 3 parts and a failure at part 0, part 1 is dropped
        // and the state stays; part 2 is dropped and the state becomes idle.
        if (part >= m_draft.nParts - 1)
            m_draft = SDraftStore{};
        return -1;
    }
    // nGot is also the number of the next part expected, so a repeated or skipped part fails the
    // whole draft. This order keeps the index into parts below nParts, which SaveDraftStart has
    // limited to kMaxParts.
    if (part != m_draft.nGot) {
        StoreLog(LOG_ERROR, L"CSMSList::SaveRecord -> a draft part out of order", part, m_draft.nGot);
        FailDraft(part);
        return -1;
    }
    // Kept in a local because the member is cleared when the draft is complete, before the id is
    // returned.
    const long id = m_lDraftSMSID;
    record.SetSMSID(id);
    if (!DataAdded(record)) {
        StoreLog(LOG_ERROR, L"CSMSList::SaveRecord -> the database did not store a draft part", id, part);
        FailDraft(part);
        return -1;
    }
    m_draft.parts[part] = record;
    ++m_draft.nGot;
    if (m_draft.nGot == m_draft.nParts) {
        PostStoreResult(1);
        // The parts are copied out because the state is reset before the rows are inserted;
        // reading them from m_draft afterwards would show empty records.
        const SDraftStore done = m_draft;
        m_draft = SDraftStore{};
        m_lDraftSMSID = 0;
        ShowGathered(done.parts, static_cast<int>(done.nParts));
    }
    PostUnreadChanged();
    return id;
}

// Ends the current draft with a single failure result for the page; the parts dropped later post
// none. lPart is the part at which it failed and decides whether the state becomes idle or
// dropping.
void CSMSList::FailDraft(long lPart)
{
    PostStoreResult(0);
    if (m_lDraftSMSID != 0) {
        // Removing the stored parts gives the id back; while any part stays,
        // so does the id.
        CSMSRecord key;
        if (!MakeKey(key, m_lDraftSMSID) || !key.SetDel(L'Y') || !DataRemoved(key))
            StoreLog(LOG_ERROR, L"CSMSList::SaveRecord -> the parts of a failed draft stay stored", m_lDraftSMSID);
    }
    m_lDraftSMSID = 0;
    m_nPartCount = 0;
    const long parts = m_draft.nParts;
    m_draft = SDraftStore{};
    // Parts still to come are dropped as they arrive.
    if (lPart < parts - 1) {
        m_draft.nParts = parts;
        m_draft.bFailed = TRUE;
    }
}

// InsertGatheredParts works on the member array, so the parts are copied there first. The count
// goes back to 0 afterwards so that the next message starts with no parts gathered. Call it only
// after the database has stored every part.
void CSMSList::ShowGathered(const CSMSRecord* pParts, int nCount)
{
    for (int i = 0; i < nCount && i < kMaxParts; ++i)
        m_PartRecords[i] = pParts[i];
    m_nPartCount = nCount;
    InsertGatheredParts(m_nPartCount);
    m_nPartCount = 0;
}

void CSMSList::PostStoreResult(WPARAM wResult)
{
    // The result is posted, not sent, so the page handles it from its message queue and cannot
    // hold up the storing. Without a page window the result is dropped.
    if (HWND page = PageWnd())
        ::PostMessage(page, WM_SMS_STORE_RESULT, wResult, 0);
}

// ------------------------------------------------------------------ capacity

BOOL CSMSList::MakeRoom(TCHAR chBox, long lMode)
{
    if (!IsLimitedFolder(chBox))
        return TRUE;
    int count = FolderCount(chBox);
    if (count < 0)
        return FALSE;
    if (count < kFolderLimit)
        return TRUE;
    // Here the user is told that the folder is full, and nothing is evicted on his behalf.
    if (lMode < 0) {
        ResMessageBox(BoxOwner(), QVIDS_ERRO_PC_SMS_FULL, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    while (count >= kFolderLimit) {
        const long id = OldestID(chBox);
        if (!IsUsableID(id)) {
            StoreLog(LOG_ERROR, L"CSMSList::SaveRecord -> the folder is full and nothing in it can go", chBox, count);
            return FALSE;
        }
        // Success is judged by the database count as well as by the result, so the loop ends as
        // soon as a round frees no place. A locked oldest message is not skipped: ListDel refuses
        // it and the store is given up.
        const BOOL moved = EvictOldest(chBox, id);
        const int after = FolderCount(chBox);
        // A step that changes nothing would be taken again for ever.
        if (!moved || after < 0 || after >= count) {
            StoreLog(LOG_ERROR, L"CSMSList::SaveRecord -> the full folder did not get smaller, nothing is stored", id,
                     after);
            return FALSE;
        }
        count = after;
    }
    return TRUE;
}

BOOL CSMSList::EvictOldest(TCHAR chBox, long lSMSID)
{
    CSMSRecord record;
    if (!MakeKey(record, lSMSID) || !record.SetBox(chBox))
        return FALSE;
    if (chBox == DB_BOX_DRAFT) {
        BOOL stored = FALSE;
        // The stored flag is returned rather than the method's own result. That result is also
        // FALSE when the draft was moved in the database but had no row, and the folder has become
        // smaller all the same.
        MoveDraftToTrash(record, &stored);
        return stored;
    }
    // Reports are deleted, the others go to the trash.
    return ListDel(record, FALSE);
}

// Call this before a message is marked as deleted: a trash of 1000 is brought down to 999, and the
// message moved in fills it to 1000 again. Messages removed here are gone from the database and
// cannot be restored.
BOOL CSMSList::MakeTrashRoom()
{
    int count = FolderCount(BOX_TRASH);
    if (count < 0)
        return FALSE;
    while (count >= kFolderLimit) {
        StoreLog(LOG_FUNC, L"CSMSList: the trash is full, its oldest message is deleted", count);
        const long id = OldestID(BOX_TRASH);
        CSMSRecord record;
        if (!IsUsableID(id) || !MakeKey(record, id)) {
            StoreLog(LOG_ERROR, L"CSMSList: the trash is full and nothing in it can go", id);
            return FALSE;
        }
        BOOL stored = FALSE;
        DeleteTrashRecord(record, &stored);
        const int after = FolderCount(BOX_TRASH);
        if (!stored || after < 0 || after >= count) {
            StoreLog(LOG_ERROR, L"CSMSList: the full trash did not get smaller", id, after);
            return FALSE;
        }
        count = after;
    }
    return TRUE;
}

// ------------------------------------------------------------------ moving and deleting

LRESULT CSMSList::OnListDel(WPARAM wParam, LPARAM lParam)
{
    std::unique_ptr<CSMSRecord> given(reinterpret_cast<CSMSRecord*>(wParam));
    if (!given)
        return -1;
    CSMSRecord record(*given);
    given.reset();
    return ListDel(record, lParam != 0) ? 1 : -1;
}

// The lock is tested here and not in RemoveRecord, so a direct call of RemoveRecord bypasses it.
// The result tells whether the database took the change, even if a list row could not be updated.
BOOL CSMSList::ListDel(CSMSRecord& record, BOOL bDelete)
{
    if (IsRecordLocked(record)) {
        ResMessageBox(BoxOwner(), QVIDS_SMS_PROMPT_DELLOCK, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    BOOL stored = FALSE;
    RemoveRecord(record, bDelete, &stored);
    return stored;
}

BOOL CSMSList::IsRecordLocked(CSMSRecord& record)
{
    CSMSRecord stored;
    // The lock is read from the database, not from the caller's record. A message that cannot be
    // read counts as unlocked, and RemoveRecord then deals with the missing entry.
    return ReadPart0(record.GetSMSID(), stored) && stored.GetLock() == L'Y';
}

// Gives two answers: pbStored says whether the database took the change, the return value whether
// the lists followed as well. If the message was moved but its old row was not found, pbStored is
// TRUE and the result FALSE. Code that counts messages should go by pbStored.
BOOL CSMSList::RemoveRecord(CSMSRecord& record, BOOL bDelete, BOOL* pbStored)
{
    if (pbStored != nullptr)
        *pbStored = FALSE;
    const long id = record.GetSMSID();
    if (!IsUsableID(id)) {
        StoreLog(LOG_ERROR, L"CSMSList::RemoveRecord -> no usable id", id);
        return FALSE;
    }
    // The database tells the folder (and whether it is in the trash already).
    CSMSRecord db;
    const BOOL found = ReadPart0(id, db);
    const TCHAR box = found ? db.GetBox() : record.GetBox();
    const BOOL inTrash = found && db.GetDel() == L'Y';

    if (box == DB_BOX_REPORT || bDelete) {
        BOOL stored = FALSE;
        // A message in the trash keeps the box letter of its old folder, so the letter alone would
        // name the wrong list. The deleted flag decides which list loses the row.
        const BOOL deleted = DeleteForGood(id, inTrash ? BOX_TRASH : box, &stored);
        if (pbStored != nullptr)
            *pbStored = stored;
        if (stored)
            PostUnreadChanged();
        return deleted;
    }

    if (!found) {
        StoreLog(LOG_ERROR, L"CSMSList::RemoveRecord -> the message is not in the database", id);
        ResMessageBox(BoxOwner(), QVIDS_WARN_SMS_DEL_FAILED, QVIDS_CAPTION_WARN, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (inTrash) {
        StoreLog(LOG_WARN, L"CSMSList::RemoveRecord -> the message is in the trash already", id);
        return FALSE;
    }
    if (!MakeTrashRoom())
        return FALSE;
    // The read state stays as it is, so that a restore brings it back.
    CSMSRecord mark;
    if (!MakeKey(mark, id) || !mark.SetDel(L'Y') || !DataModified(mark)) {
        StoreLog(LOG_ERROR, L"CSMSList::RemoveRecord -> the database did not move the message", id);
        DbErrorBox();
        return FALSE;
    }
    if (pbStored != nullptr)
        *pbStored = TRUE;
    // The text has to be taken while the folder row still exists. The database record is the
    // second choice, because it holds only part 0 of a longer message.
    CString content = RowContent(box, id);
    if (content.IsEmpty())
        content = db.GetContent();
    // This record was read before the change, so its flag is brought up to date by hand.
    db.SetDel(L'Y');
    // The trash row is added before the folder row goes. If adding it fails, the message stays
    // visible in its old list.
    if (!InsertTrashRow(db, content))
        return FALSE;
    if (!DeleteRow(box, id))
        return FALSE;
    PostUnreadChanged();
    return TRUE;
}

// Moves a draft without the lock test of ListDel. As in RemoveRecord, pbStored can be TRUE while
// the result is FALSE, for example when the draft is stored but has no row.
BOOL CSMSList::MoveDraftToTrash(CSMSRecord& record, BOOL* pbStored)
{
    if (pbStored != nullptr)
        *pbStored = FALSE;
    const long id = record.GetSMSID();
    if (!IsUsableID(id) || !MakeTrashRoom())
        return FALSE;
    CSMSRecord mark;
    if (!MakeKey(mark, id) || !mark.SetDel(L'Y') || !DataModified(mark)) {
        StoreLog(LOG_ERROR, L"CSMSList::MoveDraftToTrash -> the database did not move the draft", id);
        DbErrorBox();
        return FALSE;
    }
    if (pbStored != nullptr)
        *pbStored = TRUE;
    const int row = FindRow(m_listDraft, id);
    if (row < 0) {
        StoreLog(LOG_WARN, L"CSMSList::MoveDraftToTrash -> the draft has no row", id);
        return FALSE;
    }
    const CString content = m_listDraft.GetItemText(row, 2).Left(1001);
    CSMSRecord trash;
    if (!ReadPart0(id, trash)) {
        // What the row shows, its time back in the stored order.
        MakeKey(trash, id);
        trash.SetNumber(m_listDraft.GetItemText(row, 0));
        CString time = m_listDraft.GetItemText(row, 1);
        TCHAR ymd[DB_TIME_TEXT_LEN + 1] = {};
        // In the English display the time column is converted back to the stored form. If the
        // conversion fails, the text is used as the row shows it.
        if (m_bEnglish && ConvertDateToYMD(time, ymd, DB_TIME_TEXT_LEN + 1))
            time = ymd;
        trash.SetTime(time);
    }
    // A record built from the row has neither box nor deleted flag, so both are set for either
    // source. All values have been read from the row by now, and it can be deleted.
    trash.SetBox(DB_BOX_DRAFT);
    trash.SetDel(L'Y');
    DeleteRow(DB_BOX_DRAFT, id);
    return InsertTrashRow(trash, content);
}

// Removes the message from the database first and from the list only if that worked. chList just
// picks the list that loses its row; it has no influence on what the database deletes.
BOOL CSMSList::DeleteForGood(long lSMSID, TCHAR chList, BOOL* pbStored)
{
    if (pbStored != nullptr)
        *pbStored = FALSE;
    CSMSRecord key;
    if (!MakeKey(key, lSMSID) || !DataRemoved(key)) {
        StoreLog(LOG_ERROR, L"CSMSList: the database did not delete the message", lSMSID, chList);
        DbErrorBox();
        return FALSE;
    }
    if (pbStored != nullptr)
        *pbStored = TRUE;
    return DeleteRow(chList, lSMSID);
}

BOOL CSMSList::DeleteTrashRecord(CSMSRecord& record, BOOL* pbStored)
{
    return DeleteForGood(record.GetSMSID(), BOX_TRASH, pbStored);
}

BOOL CSMSList::DeleteReportRecord(CSMSRecord& record, BOOL* pbStored)
{
    // A local flag is used so that the unread count is refreshed even when the caller passes no
    // pbStored or the row could not be deleted.
    BOOL stored = FALSE;
    const BOOL deleted = DeleteForGood(record.GetSMSID(), DB_BOX_REPORT, &stored);
    if (pbStored != nullptr)
        *pbStored = stored;
    if (stored)
        PostUnreadChanged();
    return deleted;
}

// wParam is the id itself, not a record, so there is nothing to free. The answer is 0 in every
// case; a database failure shows only in the log and the error box.
LRESULT CSMSList::OnDeleteDraft(WPARAM wParam, LPARAM)
{
    const long id = static_cast<long>(wParam);
    CSMSRecord key;
    if (!MakeKey(key, id) || !key.SetDel(L'Y')) {
        StoreLog(LOG_ERROR, L"CSMSList::OnDeleteDraft -> no usable id", id);
        return 0;
    }
    if (!DataRemoved(key)) {
        StoreLog(LOG_ERROR, L"CSMSList::OnDeleteDraft -> the database did not delete the draft", id);
        DbErrorBox();
        return 0;
    }
    DeleteRow(DB_BOX_DRAFT, id);
    return 0;
}

// ------------------------------------------------------------------ restoring

long CSMSList::GetEvictID(TCHAR chBox)
{
    if (chBox != DB_BOX_INBOX && chBox != DB_BOX_OUTBOX && chBox != DB_BOX_DRAFT)
        return 0;
    const int count = FolderCount(chBox);
    if (count < 0)
        return DB_INVALID_ID;
    return count >= kFolderLimit ? OldestID(chBox) : 0;
}

BOOL CSMSList::EvictToTrash(long lSMSID, TCHAR chBox)
{
    // No trash limit here: the message being restored leaves the trash in
    // the same step, and making room could delete that very message.
    CSMSRecord mark;
    if (!MakeKey(mark, lSMSID) || !mark.SetDel(L'Y') || !DataModified(mark)) {
        StoreLog(LOG_ERROR, L"CSMSList::EvictToTrash -> the database did not move the message", lSMSID);
        DbErrorBox();
        return FALSE;
    }
    const CString content = RowContent(chBox, lSMSID);
    CSMSRecord trash;
    // Read again after the change, so the record should carry the new deleted flag, and the folder
    // row is still there if the read fails.
    if (!ReadPart0(lSMSID, trash)) {
        StoreLog(LOG_WARN, L"CSMSList::EvictToTrash -> the moved message cannot be read", lSMSID);
        return FALSE;
    }
    InsertTrashRow(trash, content);
    if (!DeleteRow(chBox, lSMSID))
        return FALSE;
    PostUnreadChanged();
    return TRUE;
}

// Puts the message back without checking the folder limit; RestoreTrashRow makes room first. The
// database is changed before the lists, so a refusal leaves the trash row in place.
BOOL CSMSList::RestoreRecord(int nTrashRow)
{
    if (nTrashRow < 0 || nTrashRow >= m_listTrash.GetItemCount())
        return FALSE;
    const long id = static_cast<long>(m_listTrash.GetItemData(nTrashRow));
    CSMSRecord mark;
    if (!MakeKey(mark, id) || !mark.SetDel(L'N') || !DataModified(mark)) {
        StoreLog(LOG_ERROR, L"CSMSList::RestoreRecord -> the database did not restore the message", id);
        DbErrorBox();
        return FALSE;
    }
    const CString content = m_listTrash.GetItemText(nTrashRow, 5).Left(1001);
    CSMSRecord record;
    if (!ReadPart0(id, record)) {
        StoreLog(LOG_WARN, L"CSMSList::RestoreRecord -> the restored message cannot be read", id);
        return FALSE;
    }
    // The read returned only part 0, so the text shown in the trash row replaces it. It was
    // fetched above, before that row is deleted.
    record.SetContent(content);
    InsertRecord(record);
    // The row is looked up by id again instead of using nTrashRow, so the right one goes even if
    // the rows have shifted.
    m_listTrash.DeleteItem(FindRow(m_listTrash, id));
    m_strContent.Empty();
    m_editContent.SetWindowText(m_strContent);
    PostUnreadChanged();
    return TRUE;
}

BOOL CSMSList::RestoreTrashRow(int nTrashRow)
{
    if (nTrashRow < 0 || nTrashRow >= m_listTrash.GetItemCount())
        return FALSE;
    // The id is kept because the evictions below add rows to the trash, after which nTrashRow may
    // point to another message.
    const long id = static_cast<long>(m_listTrash.GetItemData(nTrashRow));
    // The message goes back to the folder of its own box letter.
    CSMSRecord record;
    if (!ReadPart0(id, record)) {
        StoreLog(LOG_ERROR, L"CSMSList::RestoreTrashRow -> the message is not in the database", id);
        ResMessageBox(BoxOwner(), QVIDS_WARN_SMS_DEL_FAILED, QVIDS_CAPTION_WARN, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    const TCHAR box = record.GetBox();
    int count = FolderCount(box);
    for (long evict = GetEvictID(box); evict != 0; evict = GetEvictID(box)) {
        if (!IsUsableID(evict)) {
            StoreLog(LOG_ERROR, L"CSMSList::RestoreTrashRow -> the folder is full and nothing in it can go", id);
            ResMessageBox(BoxOwner(), QVIDS_ERRO_PC_SMS_FULL, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
            return FALSE;
        }
        // The result is not used, because it is also FALSE when only a row could not be updated;
        // the new folder count decides. A full trash may hold 1001 messages for a moment, until
        // the restored one leaves it.
        EvictToTrash(evict, box);
        const int after = FolderCount(box);
        if (after < 0 || after >= count) {
            StoreLog(LOG_ERROR, L"CSMSList::RestoreTrashRow -> the full folder did not get smaller", evict, after);
            return FALSE;
        }
        count = after;
    }
    return RestoreRecord(FindRow(m_listTrash, id));
}
