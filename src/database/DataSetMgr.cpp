/*
 * Routes a record change to the window that owns its data set and then to the windows observing
 * it. The NotifyData methods go through Notify, which waits for the owner and calls
 * PostToObservers only after a nonzero answer. Owners and observers share one lock, and an owner
 * must be set before a change can succeed. DoDataOp is a separate path that runs a registered
 * operation without telling a window.
 */
#include "database/DataSetMgr.h"

#include "database/DataOpMgr.h"
#include "database/DBDefine.h"
#include "framework/IQSyncObject.h"
#include "framework/Messages.h"
#include "util/WriteLog.h"

namespace {

// The messages of each data set; only the short messages (0) have any.
struct SDataSetMessages {
    UINT nChange;
    UINT nNotify;
};
const SDataSetMessages kMessages[] = {
    {WM_DATASET_CHANGE, WM_DATASET_NOTIFY},
};

const SDataSetMessages* MessagesOf(int nDataSetID) {
    // With one row in kMessages only id 0 passes; -1 and 1 both give nullptr, which makes Notify
    // return FALSE.
    if (nDataSetID < 0 || static_cast<size_t>(nDataSetID) >= sizeof kMessages / sizeof kMessages[0]) return nullptr;
    return &kMessages[nDataSetID];
}

}  // namespace

CDataSetMgr* CDataSetMgr::Instance() {
    static CDataSetMgr instance;
    return &instance;
}

CDataSetMgr::~CDataSetMgr() { Reset(); }

void CDataSetMgr::Reset() {
    CIQSyncObject guard(m_lock);
    // The list holds raw pointers it owns, so each entry is deleted before the list is cleared.
    for (SDCOENTRY* p : m_lstObservers) delete p;
    m_lstObservers.clear();
    m_mapOwners.clear();
}

void CDataSetMgr::SetDataSetOwner(HWND hOwner, UINT nDataSetID) {
    CIQSyncObject guard(m_lock);
    m_mapOwners[nDataSetID] = hOwner;
}

HWND CDataSetMgr::GetDataSetOwner(UINT nDataSetID) {
    CIQSyncObject guard(m_lock);
    auto it = m_mapOwners.find(nDataSetID);
    return it == m_mapOwners.end() ? nullptr : it->second;
}

void CDataSetMgr::AddObserver(HWND hWnd, UINT nDataSetID, UINT nReserved) {
    CIQSyncObject guard(m_lock);
    m_lstObservers.push_back(new SDCOENTRY{hWnd, nDataSetID, nReserved});
}

void CDataSetMgr::RemoveObserver(HWND hWnd, UINT nDataSetID) {
    CIQSyncObject guard(m_lock);
    for (auto it = m_lstObservers.begin(); it != m_lstObservers.end();) {
        if ((*it)->hWnd == hWnd && (*it)->nDataSetID == nDataSetID) {
            delete *it;
            it = m_lstObservers.erase(it);
        } else {
            ++it;
        }
    }
}

BOOL CDataSetMgr::NotifyDataAdded(IDataOp* pRecord) { return Notify(pRecord, DATA_OP_ADD); }

BOOL CDataSetMgr::NotifyDataModified(IDataOp* pRecord) { return Notify(pRecord, DATA_OP_MOD); }

BOOL CDataSetMgr::NotifyDataRemoved(IDataOp* pRecord) { return Notify(pRecord, DATA_OP_RMV); }

BOOL CDataSetMgr::Notify(IDataOp* pRecord, UINT nKind) {
    auto* pData = dynamic_cast<CAbsDataRecord*>(pRecord);
    if (pData == nullptr) return FALSE;
    const SDataSetMessages* pMsgs = MessagesOf(pData->m_nDataSetID);
    // GetDataSetOwner gives up the lock on return, so Notify does not hold it while SendMessage
    // waits for the owner.
    HWND hOwner = GetDataSetOwner(static_cast<UINT>(pData->m_nDataSetID));
    if (pMsgs == nullptr || hOwner == nullptr) return FALSE;
    // The owner gets the IDataOp pointer itself, which stays the caller's. Observers get a
    // CAbsDataRecord pointer in wParam, so each handler must cast back to the matching type.
    const LRESULT lApplied =
        ::SendMessage(hOwner, pMsgs->nChange, reinterpret_cast<WPARAM>(pRecord), static_cast<LPARAM>(nKind));
    // An owner that did not apply the change has nothing to tell, and the
    // caller must hear that it failed.
    if (lApplied == 0) return FALSE;
    PostToObservers(pMsgs->nNotify, pData, nKind);
    return TRUE;
}

void CDataSetMgr::PostToObservers(UINT nMessage, CAbsDataRecord* pRecord, UINT nKind) {
    if (pRecord == nullptr) return;
    CIQSyncObject guard(m_lock);
    for (SDCOENTRY* p : m_lstObservers) {
        if (p->nDataSetID != static_cast<UINT>(pRecord->m_nDataSetID)) continue;
        // Posting returns before the window handles the message, when the caller's record may be
        // gone, so each observer needs its own copy.
        CAbsDataRecord* pClone = pRecord->Clone();
        if (pClone == nullptr) continue;
        if (!::PostMessage(p->hWnd, nMessage, reinterpret_cast<WPARAM>(pClone), static_cast<LPARAM>(nKind))) {
            // Not delivered: the clone is still ours.
            WriteLog(DB_LOG_MODULE, LOG_WARN, CString(L"data-set notice not posted, observer gone"), __FILE__, __LINE__);
            delete pClone;
        }
    }
}

BOOL CDataSetMgr::DoDataOp(IDataOp* pRecord, UINT nOpID) {
    return CDataOpMgr::Instance()->DoOp(nOpID, pRecord, pRecord);
}
