/*
 * Walks the PC's contact table under the database lock and hands each record to a callback, which
 * LoadPcContactRows uses to fill a list control.
 */
#include "addressbook/PcContacts.h"

#include "database/DBAPI.h"
#include "database/DBLockGuard.h"

#include <ui/ui.h>

BOOL ReadPcContacts(const std::function<void(CAddressRecord&)>& each)
{
    try {
        CDBLockGuard guard(g_DBAPI);
        g_DBAPI.MoveFirstAddress();
        while (!g_DBAPI.IsAddressEOF()) {
            CAddressRecord r;
            WORD err = 0;
            // Nothing else in the loop moves the cursor, so its end depends on GetAddress stepping
            // on.
            if (!g_DBAPI.GetAddress(&r, &err))
                return FALSE;
            each(r);
        }
    } catch (const CDaoException&) {
        return FALSE;
    }
    return TRUE;
}

int InsertPcContactRow(CListCtrl& list, int at, const CAddressRecord& r)
{
    // The returned index is used, since a sorting list may not insert at `at`.
    const int row = list.InsertItem(at, r.GetName());
    list.SetItemData(row, static_cast<DWORD_PTR>(r.GetID()));
    list.SetItemText(row, 1, r.GetNumberMobile());
    list.SetItemText(row, 2, r.GetNumberHome());
    list.SetItemText(row, 3, r.GetNumberOffice());
    return row;
}

BOOL LoadPcContactRows(CListCtrl& list)
{
    return ReadPcContacts([&list](CAddressRecord& r) { InsertPcContactRow(list, 0, r); });
}
