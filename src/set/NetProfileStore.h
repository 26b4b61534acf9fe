// Reading and writing one connection profile in a profile store ("DataCardInfo.ini" or
// "SysConfig.dat"), and the rules a profile name must meet.
#pragma once

#include "common/DSDialProfile.h"

#include <win/win.h>

// One profile as the connection-profile dialog shows it.
struct NetProfile {
    CString strNumber;
    CString strUser;
    CString strPassword;       // in the clear; scrambled only inside the store
    int nAuthMode = 0;         // 0 CHAP, 1 PAP
    int nIpMode = 0;           // 0 assigned by the network, 1 the fixed address
    DWORD dwIP = 0;
    int nDnsMode = 0;          // 0 assigned by the network, 1 the addresses below
    BOOL bDns1 = FALSE;        // the primary address is given
    DWORD dwDns1 = 0;
    BOOL bDns2 = FALSE;
    DWORD dwDns2 = 0;
    int nWinsMode = 0;
    BOOL bWins1 = FALSE;
    DWORD dwWins1 = 0;
    BOOL bWins2 = FALSE;
    DWORD dwWins2 = 0;

    // Overwrites the password before the text is released.
    void WipePassword();
};

class CNetProfileStore {
public:
    static constexpr int kMaxNameLength = 249;
    static constexpr int kMaxNumberLength = 128;
    static constexpr int kMaxUserLength = 256;
    static constexpr int kMaxPasswordLength = 256;
    // The authentication protocol of a profile that names none: the dial-up takes PAP then,
    // so the dialog shows (and saves) what is really dialled.
    static constexpr int kMissingAuthMode = 1;

    enum NameCheck {
        NAME_OK = 0,
        NAME_EMPTY,
        NAME_BAD_CHARACTER,   // one of \ / [ ] or a control character
        NAME_RESERVED,        // a section of the files that is not a profile
    };

    // Cuts the blanks at both ends off name and checks what can be checked without the
    // profile list: empty, bad characters, reserved names.
    static NameCheck CheckName(CString& name, const CDSDialProfile& user, const CDSDialProfile& preset);
    // The settings sections of both files and the store's own "Profiles" (any letter case),
    // and every section of either file that is not a profile there.
    static BOOL IsReservedName(LPCTSTR name, const CDSDialProfile& user, const CDSDialProfile& preset);

    // FALSE when the store holds no profile of that name (the fields are then reset).
    static BOOL Read(const CDSDialProfile& store, LPCTSTR name, NetProfile& out);
    // Writes the keys in the store's order; FALSE when a write failed.
    static BOOL Write(CDSDialProfile& store, LPCTSTR name, const NetProfile& profile);
    // Writes the profile under newName, and only when that stands removes oldName; the
    // store's "Default" follows a renamed default profile. FALSE leaves oldName as it was.
    static BOOL Rename(CDSDialProfile& store, LPCTSTR oldName, LPCTSTR newName, const NetProfile& profile);

    // An address as stored: its 32 bits as a signed decimal.
    static CString AddressText(DWORD address);
};
