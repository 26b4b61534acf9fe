// Reading the contacts stored on the PC, for the lists that show them all.
#pragma once

#include "database/AddressRecord.h"

#include <functional>

class CListCtrl;

// Passes every stored contact to `each`, under the database lock. FALSE when one cannot be
// read (those before it were passed on). The caller reports that once this has returned:
// a box waits for the user, and the lock must not wait with it.
BOOL ReadPcContacts(const std::function<void(CAddressRecord&)>& each);

// A row at `at` with name, mobile, home and office (columns 0 to 3), carrying the contact's
// id; its index.
int InsertPcContactRow(CListCtrl& list, int at, const CAddressRecord& r);

// Such a row for every stored contact. FALSE as ReadPcContacts.
BOOL LoadPcContactRows(CListCtrl& list);
