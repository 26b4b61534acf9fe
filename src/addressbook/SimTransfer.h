// The two workers that copy contacts between the PC contact book and the SIM phonebook.
// Each takes a heap job made by the contacts page on the user-interface thread and frees it.
// They reach windows only by messages: contacts go to the page as WM_ADDR_ADD_RECORD, boxes
// and the field question are shown by the progress window's thread, and the end is
// WM_TRANSFER_DONE to the page (wParam 1: re-sort the list), which enables the page again.
#pragma once

#include "database/AddressRecord.h"

#include <HostAPI.h>
#include <win/win.h>

#include <vector>

struct SSimTransferJob {
    HWND hPage = nullptr;
    HWND hProgress = nullptr;
    BOOL bMove = FALSE;                     // SIM to PC: delete each entry once the PC has it
    std::vector<CAddressRecord> records;    // PC to SIM: the selected contacts in list order
};

DWORD WINAPI SimToPcThread(LPVOID job);
DWORD WINAPI PcToSimThread(LPVOID job);

// The SIM entry's name and number as a PC contact, the number in the field chosen (0 mobile,
// 1 home, 2 office). keepOnSim is set when the contact does not hold all of the entry (a
// number the contact cannot take, or a name cut to the contact's limit), so a move keeps
// the entry. Shared by the storage manager.
struct SSimContact {
    CString name;
    CString number;     // as the SIM has it
    BOOL keepOnSim = FALSE;
};
SSimContact SimEntryToContact(const SPbItemType& item);
void FillSimContact(const SSimContact& entry, UINT field, CAddressRecord* record, BOOL* keepOnSim);

// A device entry list, given back on every path once it was handed out.
class CPbEntryList {
public:
    CPbEntryList() = default;
    CPbEntryList(const CPbEntryList&) = delete;
    CPbEntryList& operator=(const CPbEntryList&) = delete;
    ~CPbEntryList();
    BOOL GetSim(uint32_t* err);                 // the SIM book
    BOOL GetStore(BYTE store, uint32_t* err);   // one store (FALSE without the optional call)
    // FALSE (logged) when the device refused to take it back.
    BOOL Release();
    uint32_t Count() const { return m_list.dwCount; }
    const uint32_t* Indices() const { return m_list.pdwIndex; }

private:
    SPbItemListType m_list{};
    BOOL m_out = FALSE;
};
