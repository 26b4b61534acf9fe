// Data sets: each has one owner window that applies a change and any number
// of observer windows that hear about it once the owner has applied it.
// A change is sent to the owner as WM_DATASET_CHANGE (wParam the record,
// lParam the kind); when it answers nonzero, each observer is posted
// WM_DATASET_NOTIFY with a clone of the record of its own, which it deletes.
#pragma once

#include "database/AbsDataRecord.h"
#include "framework/SyncObj.h"

#include <win/win.h>

#include <list>
#include <map>

class CDataSetMgr {
public:
    struct SDCOENTRY {
        HWND hWnd;
        UINT nDataSetID;
        UINT nReserved;
    };

    static CDataSetMgr* Instance();
    virtual ~CDataSetMgr();

    void SetDataSetOwner(HWND hOwner, UINT nDataSetID);
    HWND GetDataSetOwner(UINT nDataSetID);
    // The same window may be added twice (and then hears twice).
    void AddObserver(HWND hWnd, UINT nDataSetID, UINT nReserved);
    // Withdraws every entry of the window for the data set, so nothing is
    // posted to a window that is gone.
    void RemoveObserver(HWND hWnd, UINT nDataSetID);

    // TRUE only when the owner answered that it applied the change.
    BOOL NotifyDataAdded(IDataOp* pRecord);
    BOOL NotifyDataModified(IDataOp* pRecord);
    BOOL NotifyDataRemoved(IDataOp* pRecord);
    BOOL Notify(IDataOp* pRecord, UINT nKind);
    void PostToObservers(UINT nMessage, CAbsDataRecord* pRecord, UINT nKind);

    // The record applies the operation to itself.
    static BOOL DoDataOp(IDataOp* pRecord, UINT nOpID);

    // For the tests: back to no owners and no observers.
    void Reset();

private:
    CDataSetMgr() = default;

    std::map<UINT, HWND> m_mapOwners;
    std::list<SDCOENTRY*> m_lstObservers;
    CSyncObj m_lock;
};
