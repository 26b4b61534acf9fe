// Remote access: phonebook entries in the program's own phonebook files,
// dialling with a state callback, hang-up, status, enumeration, error texts
// and connection notifications.
//
// A dial runs on a thread of this layer and calls the callback there. The
// line itself is a backend's (RasBackend.h): the built-in one dials a modem
// through its serial port with AT commands.
#pragma once

#include <win/win.h>

#define RAS_MaxEntryName 256
#define RAS_MaxPhoneNumber 128
#define RAS_MaxCallbackNumber 128
#define RAS_MaxDeviceType 16
#define RAS_MaxDeviceName 128
#define RAS_MaxAreaCode 10
#define UNLEN 256
#define PWLEN 256
#define DNLEN 15

struct RASCONN_OBJECT;
typedef RASCONN_OBJECT* HRASCONN;

struct RASIPADDR {
    BYTE a, b, c, d;
};

// Entry options
#define RASEO_UseCountryAndAreaCodes 0x00000001
#define RASEO_SpecificIpAddr 0x00000002
#define RASEO_SpecificNameServers 0x00000004
#define RASEO_RemoteDefaultGateway 0x00000010
#define RASEO_ModemLights 0x00000100
#define RASEO_RequirePAP 0x00040000
#define RASEO_PreviewPhoneNumber 0x00200000
#define RASEO_RequireCHAP 0x08000000
#define RASEO2_DontNegotiateMultilink 0x00000004
#define RASEO2_DisableNbtOverIP 0x00000040

#define RASNP_Ip 0x00000004
#define RASFP_Ppp 0x00000001
#define RASDT_Modem _T("modem")
#define RASET_Phone 1
#define ET_None 0
#define ET_Require 1
#define ET_RequireMax 2
#define ET_Optional 3

struct RASENTRY {
    DWORD dwSize;
    DWORD dwfOptions;
    DWORD dwCountryID;
    DWORD dwCountryCode;
    TCHAR szAreaCode[RAS_MaxAreaCode + 1];
    TCHAR szLocalPhoneNumber[RAS_MaxPhoneNumber + 1];
    DWORD dwAlternateOffset;
    RASIPADDR ipaddr;
    RASIPADDR ipaddrDns;
    RASIPADDR ipaddrDnsAlt;
    RASIPADDR ipaddrWins;
    RASIPADDR ipaddrWinsAlt;
    DWORD dwFrameSize;
    DWORD dwfNetProtocols;
    DWORD dwFramingProtocol;
    TCHAR szScript[MAX_PATH];
    TCHAR szAutodialDll[MAX_PATH];
    TCHAR szAutodialFunc[MAX_PATH];
    TCHAR szDeviceType[RAS_MaxDeviceType + 1];
    TCHAR szDeviceName[RAS_MaxDeviceName + 1];
    TCHAR szCallbackNumber[RAS_MaxCallbackNumber + 1];
    DWORD dwType;
    DWORD dwEncryptionType;
    DWORD dwfOptions2;
};

struct RASDIALPARAMS {
    DWORD dwSize;
    TCHAR szEntryName[RAS_MaxEntryName + 1];
    TCHAR szPhoneNumber[RAS_MaxPhoneNumber + 1];
    TCHAR szCallbackNumber[RAS_MaxCallbackNumber + 1];
    TCHAR szUserName[UNLEN + 1];
    TCHAR szPassword[PWLEN + 1];
    TCHAR szDomain[DNLEN + 1];
    DWORD dwSubEntry;
    ULONG_PTR dwCallbackId;
};

struct RASCONN {
    DWORD dwSize;
    HRASCONN hrasconn;
    TCHAR szEntryName[RAS_MaxEntryName + 1];
    TCHAR szDeviceType[RAS_MaxDeviceType + 1];
    TCHAR szDeviceName[RAS_MaxDeviceName + 1];
    TCHAR szPhonebook[MAX_PATH];
    DWORD dwSubEntry;
};

enum RASCONNSTATE : DWORD {
    RASCS_OpenPort = 0,
    RASCS_PortOpened,
    RASCS_ConnectDevice,
    RASCS_DeviceConnected,
    RASCS_AllDevicesConnected,
    RASCS_Authenticate,
    RASCS_AuthNotify,
    RASCS_AuthRetry,
    RASCS_AuthCallback,
    RASCS_AuthChangePassword,
    RASCS_AuthProject,
    RASCS_AuthLinkSpeed,
    RASCS_AuthAck,
    RASCS_ReAuthenticate,
    RASCS_Authenticated,
    RASCS_PrepareForCallback,
    RASCS_WaitForModemReset,
    RASCS_WaitForCallback,
    RASCS_Interactive = 0x1000,
    RASCS_RetryAuthentication,
    RASCS_CallbackSetByCaller,
    RASCS_PasswordExpired,
    RASCS_Connected = 0x2000,
    RASCS_Disconnected,
};

struct RASCONNSTATUS {
    DWORD dwSize;
    RASCONNSTATE rasconnstate;
    DWORD dwError;
    TCHAR szDeviceType[RAS_MaxDeviceType + 1];
    TCHAR szDeviceName[RAS_MaxDeviceName + 1];
};

// Notifier type 0: called on the dial's thread for every state.
typedef void (*RASDIALFUNC)(UINT unMsg, RASCONNSTATE rasconnstate, DWORD dwError);
#define WM_RASDIALEVENT 0xCCCD

#define RASCN_Connection 0x00000001
#define RASCN_Disconnection 0x00000002

// Error codes
#define PENDING 600
#define ERROR_INVALID_PORT_HANDLE 601
#define ERROR_PORT_ALREADY_OPEN 602
#define ERROR_BUFFER_TOO_SMALL 603
#define ERROR_WRONG_INFO_SPECIFIED 604
#define ERROR_CANNOT_SET_PORT_INFO 605
#define ERROR_PORT_NOT_CONNECTED 606
#define ERROR_DEVICE_DOES_NOT_EXIST 608
#define ERROR_DEVICETYPE_DOES_NOT_EXIST 609
#define ERROR_INVALID_BUFFER 610
#define ERROR_PORT_NOT_FOUND 615
#define ERROR_ASYNC_REQUEST_PENDING 616
#define ERROR_ALREADY_DISCONNECTING 617
#define ERROR_PORT_NOT_OPEN 618
#define ERROR_PORT_DISCONNECTED 619
#define ERROR_CANNOT_OPEN_PHONEBOOK 621
#define ERROR_CANNOT_LOAD_PHONEBOOK 622
#define ERROR_CANNOT_FIND_PHONEBOOK_ENTRY 623
#define ERROR_CANNOT_WRITE_PHONEBOOK 624
#define ERROR_CORRUPT_PHONEBOOK 625
#define ERROR_DISCONNECTION 628
#define ERROR_REMOTE_DISCONNECTION 629
#define ERROR_HARDWARE_FAILURE 630
#define ERROR_USER_DISCONNECTION 631
#define ERROR_INVALID_SIZE 632
#define ERROR_PORT_NOT_AVAILABLE 633
#define ERROR_NO_CONNECTION 668
#define ERROR_BAD_PHONE_NUMBER 665
#define ERROR_PORT_OR_DEVICE 666
#define ERROR_LINE_BUSY 676
#define ERROR_NO_ANSWER 678
#define ERROR_NO_CARRIER 679
#define ERROR_NO_DIALTONE 680
#define ERROR_AUTHENTICATION_FAILURE 691
#define ERROR_FROM_DEVICE 692
#define ERROR_DIAL_ALREADY_IN_PROGRESS 756
#define ERROR_DEVICE_NOT_READY_RAS 797

// Phonebook NULL: the system's default phonebook.
// 0 when the name is a valid new entry name, ERROR_ALREADY_EXISTS when the
// phonebook holds it, ERROR_INVALID_NAME when it cannot be an entry name
// (empty, too long, only blanks, starting with '.', or holding one of
// \ / : * ? " < > | [ ] or a control character).
DWORD RasValidateEntryName(LPCTSTR phonebook, LPCTSTR entryName);
// With an empty or NULL entry name: the default entry. *pcb in, and out the
// size needed (ERROR_BUFFER_TOO_SMALL when the buffer is NULL or smaller).
// ERROR_CANNOT_FIND_PHONEBOOK_ENTRY when the phonebook lacks the entry.
DWORD RasGetEntryProperties(LPCTSTR phonebook, LPCTSTR entryName, RASENTRY* entry, DWORD* pcb, BYTE* devInfo,
                            DWORD* pcbDevInfo);
// Creates the phonebook file and its folder when missing; the entry
// replaces any entry of that name as a whole.
DWORD RasSetEntryProperties(LPCTSTR phonebook, LPCTSTR entryName, const RASENTRY* entry, DWORD cb, BYTE* devInfo,
                            DWORD cbDevInfo);
DWORD RasDeleteEntry(LPCTSTR phonebook, LPCTSTR entryName);

// Asynchronous: 0 with *phConn once the dial thread runs, or an error with
// *phConn NULL. The entry's number is dialled unless params gives one.
DWORD RasDial(void* extensions, LPCTSTR phonebook, const RASDIALPARAMS* params, DWORD notifierType,
              void* notifier, HRASCONN* phConn);
// Returns at once; the line is released on the dial's thread and the handle
// stays valid (RasGetConnectStatus answers) until that is done.
// ERROR_NO_CONNECTION when the link had already ended by itself;
// ERROR_INVALID_HANDLE for an unknown handle.
DWORD RasHangUp(HRASCONN hConn);
// ERROR_INVALID_HANDLE once the handle is gone.
DWORD RasGetConnectStatus(HRASCONN hConn, RASCONNSTATUS* status);
// The connections that stand. ERROR_BUFFER_TOO_SMALL with *pcb the bytes
// needed and *count the number when they do not fit.
DWORD RasEnumConnections(RASCONN* conns, DWORD* pcb, DWORD* count);
// ERROR_INVALID_PARAMETER for a code without a text here.
DWORD RasGetErrorString(UINT code, LPTSTR buffer, DWORD size);
// Signals the event (SetEvent) for each connection that comes up
// (RASCN_Connection) or ends (RASCN_Disconnection); hConn
// INVALID_HANDLE_VALUE for every connection.
DWORD RasConnectionNotification(HRASCONN hConn, HANDLE event, DWORD flags);
// Drops a registration (the event is about to be closed).
DWORD RasRemoveConnectionNotification(HANDLE event);

// The folder below which users' phonebooks live: $XDG_DATA_HOME (else
// ~/.local/share); "" when neither is known.
CString RasGetAppDataFolder();
// The system's default phonebook file.
CString RasGetDefaultPhonebook();
