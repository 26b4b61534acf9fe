// The library's C exports: argument checks, the per-export bookkeeping,
// then the modem behind IModemBackend.
#include <cstring>
#include <string>
#include <vector>

#include "HostAPI.h"
#include "Library.h"

using hostapi::IModemBackend;
using hostapi::Library;

namespace {

// HOSTAPI_EXPORTS applies one of its two macros to the entries of the export list. Both expand to
// +1 here, so the sum 0 +1 +1 ... is the number of entries, worked out at compile time.
#define COUNT_ONE_(name, params) +1
constexpr int kExports = 0 HOSTAPI_EXPORTS(COUNT_ONE_, COUNT_ONE_);
// Adding or removing an entry in the list stops the build until this number is changed with it.
static_assert(kExports == 104, "the device library has 104 exports");

// Returns 0 so that callers can write "return Fail(...)". The error pointer is optional; without
// it the code is dropped and the caller learns just that the call failed.
BOOL8 Fail(uint32_t* err, uint32_t code) {
    if (err) *err = code;
    return 0;
}

// Turns a backend code, where 0 means success, into the exports' 1 or 0. On success *err is not
// written, so a caller must look at the return value first and not at an old error code.
BOOL8 Done(uint32_t* err, uint32_t code) { return code == 0 ? 1 : Fail(err, code); }

// Every export but the observer calls starts with this: count, injected
// failure, loaded check; binds `modem`.
#define ENTER(name)                                                    \
    Library& lib = Library::Get();                                     \
    if (uint32_t injected_ = lib.Enter(#name)) return Fail(pdwErr, injected_); \
    std::shared_ptr<IModemBackend> modem = lib.Modem();                \
    if (!modem) return Fail(pdwErr, RZ_ERR_NOT_LOADED)

// Comes after ENTER: an injected failure or an unloaded modem is reported before a null argument,
// and the call is counted in any case. It needs a variable named pdwErr in scope. The loop returns
// from the export itself, so the lines after NEED may use the pointers without a check.
#define NEED(...)                                                      \
    do {                                                               \
        const void* ptrs_[] = {__VA_ARGS__};                           \
        for (const void* p_ : ptrs_)                                   \
            if (p_ == nullptr) return Fail(pdwErr, RZ_ERR_INVALID_PARAM); \
    } while (0)

// Counts 16-bit units up to the zero, which is not included. A surrogate pair counts as two. The
// text must not be null; the exports check that with NEED.
size_t Len16(const char16_t* s) {
    size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

// Big-endian UCS-2 text, as the ...W calls take it, into record bytes.
bool Ucs2Bytes(const char16_t* text, uint8_t* out, size_t max, uint32_t* len) {
    // Five units need 10 bytes. The bytes are copied as they lie in memory without a swap, so the
    // caller's text must already be big-endian. No terminator is stored, so a text may fill the
    // field to its last byte and the length alone marks its end.
    size_t n = Len16(text);
    if (n * 2 > max) return false;
    std::memcpy(out, text, n * 2);
    *len = static_cast<uint32_t>(n * 2);
    return true;
}

// Builds the record for the save and modify calls from plain strings. False means that the number
// or the text does not fit; the record may then be partly filled and the callers drop it with
// RZ_ERR_INVALID_PARAM. The flag wide must match the real type behind text, because the pointer is
// cast by it.
bool BuildSms(const char* number, const void* text, bool wide, SSmsMsgType& m) {
    std::memset(&m, 0, sizeof m);
    // The number keeps its terminating zero, hence >=. The text below is stored with a length and
    // may use the whole field, hence > there.
    if (std::strlen(number) >= sizeof m.szNumber) return false;
    std::strcpy(m.szNumber, number);
    m.byStatus = 1;
    m.byDirection = 0;
    if (wide) {
        m.byCoding = 1;
        return Ucs2Bytes(static_cast<const char16_t*>(text), m.abyData, sizeof m.abyData, &m.dwDataLen);
    }
    size_t n = std::strlen(static_cast<const char*>(text));
    if (n > sizeof m.abyData) return false;
    m.byCoding = 3;
    std::memcpy(m.abyData, text, n);
    m.dwDataLen = static_cast<uint32_t>(n);
    return true;
}

// The counterpart of BuildSms for the send record, which gets no status or direction here. The
// rules are the same: coding 1 for wide text, coding 3 for narrow text, nothing cut short, and
// false when something does not fit.
bool BuildSend(const char* number, const void* text, bool wide, SSmsSendType& s) {
    std::memset(&s, 0, sizeof s);
    if (std::strlen(number) >= sizeof s.szNumber) return false;
    std::strcpy(s.szNumber, number);
    if (wide) {
        s.byCoding = 1;
        return Ucs2Bytes(static_cast<const char16_t*>(text), s.abyData, sizeof s.abyData, &s.dwDataLen);
    }
    size_t n = std::strlen(static_cast<const char*>(text));
    if (n > sizeof s.abyData) return false;
    s.byCoding = 3;
    std::memcpy(s.abyData, text, n);
    s.dwDataLen = static_cast<uint32_t>(n);
    return true;
}

// Same scheme for a phone book record, but here the name is the text that may be wide and a narrow
// name gets coding 0 instead of 3. The number is a narrow string in both cases.
bool BuildPb(const void* name, bool wide, const char* number, SPbItemType& p) {
    std::memset(&p, 0, sizeof p);
    if (std::strlen(number) >= sizeof p.szNumber) return false;
    std::strcpy(p.szNumber, number);
    if (wide) {
        p.byCoding = 1;
        return Ucs2Bytes(static_cast<const char16_t*>(name), p.abyName, sizeof p.abyName, &p.dwNameLen);
    }
    size_t n = std::strlen(static_cast<const char*>(name));
    if (n > sizeof p.abyName) return false;
    p.byCoding = 0;
    std::memcpy(p.abyName, name, n);
    p.dwNameLen = static_cast<uint32_t>(n);
    return true;
}

// Gives the caller an index array that belongs to the library until it comes back through
// TakeBack. It works for both the SMS and the phone book list types, as both have dwCount and
// pdwIndex. An empty result also asks NewList for an array and is a success with a count of 0.
template <class List>
BOOL8 HandOut(Library& lib, std::vector<uint32_t>& indexes, List* list) {
    uint32_t* array = lib.NewList(indexes.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!indexes.empty()) std::memcpy(array, indexes.data(), indexes.size() * sizeof(uint32_t));
    list->dwCount = static_cast<uint32_t>(indexes.size());
    list->pdwIndex = array;
    return 1;
}

// ReleaseList decides whether the pointer is one that was handed out. The caller's structure is
// cleared after it agreed, so a refused release leaves count and pointer as they were and can be
// tried again.
template <class List>
BOOL8 TakeBack(List* list, uint32_t* pdwErr) {
    if (list == nullptr || !Library::Get().ReleaseList(list->pdwIndex)) return Fail(pdwErr, RZ_ERR_INVALID_PARAM);
    list->dwCount = 0;
    list->pdwIndex = nullptr;
    return 1;
}

// Observer calls skip ENTER: they are not counted, take no injected failure and work before the
// modem is loaded. A refusal is a plain 0 without an error code.
BOOL8 Observe(uint32_t group, bool add, void* observer, uint32_t kind) {
    Library& lib = Library::Get();
    return add ? lib.Bus().Register(group, observer, kind) : lib.Bus().Unregister(group, observer, kind);
}

// Cuts the text to what fits and terminates it: "12345" into a size of 4 gives "123" and a zero. A
// null target or a size of 0 is ignored, which makes the text outputs of the VM calls optional.
void CopyOut(char* dst, uint32_t size, const std::string& text) {
    if (dst == nullptr || size == 0) return;
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
}

}  // namespace

extern "C" {

// ----------------------------------------------------------------- library
BOOL8 RZAPILoad(uint32_t* pdwErr) {
    Library& lib = Library::Get();
    // Written out instead of ENTER, whose loaded check would refuse the very call that loads the
    // modem. An injected failure returns before Load is tried.
    if (uint32_t e = lib.Enter("RZAPILoad")) return Fail(pdwErr, e);
    return Done(pdwErr, lib.Load());
}

BOOL8 RZAPIGetVersion(SRZVersionType* pVersion) {
    // Counted, but without a loaded check, so the version can be asked for before RZAPILoad. There
    // is no error pointer; a null pVersion gives a plain 0.
    Library::Get().Enter("RZAPIGetVersion");
    if (pVersion == nullptr) return 0;
    std::memset(pVersion, 0, sizeof *pVersion);
    pVersion->dwMajor = 1;
    pVersion->dwMinor = 0;
    pVersion->dwBuild = 4;
    std::strcpy(pVersion->szVersion, "1.0.4 virtual");
    return 1;
}

BOOL8 DebugViewOpen(uint32_t dwOpen) {
    Library& lib = Library::Get();
    lib.Enter("DebugViewOpen");
    lib.SetDebugView(dwOpen != 0);
    return 1;
}

// --------------------------------------------------------------------- DEV
BOOL8 DEVGetDevStatus(uint32_t* pdwStatus, uint32_t* pdwErr) {
    // The pattern of most exports: ENTER declares lib and modem and may return early, NEED refuses
    // null outputs, and Done turns the backend's code into the result. The local shared_ptr keeps
    // the backend alive until the export returns, even if another thread shuts the library down
    // meanwhile.
    ENTER(DEVGetDevStatus);
    NEED(pdwStatus);
    return Done(pdwErr, modem->GetDevStatus(pdwStatus));
}
BOOL8 DEVGetModemCommPort(uint32_t* pdwPort, uint32_t* pdwErr) {
    ENTER(DEVGetModemCommPort);
    NEED(pdwPort);
    // The flag picks the port: false for the modem port here, true for the diagnostic port in the
    // next export.
    return Done(pdwErr, modem->GetCommPort(false, pdwPort));
}
BOOL8 DEVGetDiagCommPort(uint32_t* pdwPort, uint32_t* pdwErr) {
    ENTER(DEVGetDiagCommPort);
    NEED(pdwPort);
    return Done(pdwErr, modem->GetCommPort(true, pdwPort));
}
BOOL8 DEVRegisterObserver(void* o, uint32_t k) { return Observe(RZ_GROUP_DEV, true, o, k); }
BOOL8 DEVUnRegisterObserver(void* o, uint32_t k) { return Observe(RZ_GROUP_DEV, false, o, k); }
BOOL8 DEVPowerManagement(uint32_t dwMode, uint32_t* pdwErr) {
    ENTER(DEVPowerManagement);
    // The mode goes on unchecked; which values are valid is the backend's decision, and its code
    // comes back through Done.
    return Done(pdwErr, modem->PowerManagement(dwMode));
}

// --------------------------------------------------------------------- SRV
#define SRV_GET_U32(name, method)                           \
    BOOL8 name(uint32_t* pdwValue, uint32_t* pdwErr) {      \
        ENTER(name);                                        \
        NEED(pdwValue);                                     \
        return Done(pdwErr, modem->method(pdwValue));       \
    }
// A line here defines a complete export. The name reaches ENTER already expanded, so the call is
// counted and failed under the export's own name, such as "SRVGetMSStatus", not under the macro's
// parameter.
SRV_GET_U32(SRVGetMSStatus, GetMsStatus)
SRV_GET_U32(SRVGetSimStatus, GetSimStatus)
SRV_GET_U32(SRVGetSrvStatus, GetSrvStatus)
SRV_GET_U32(SRVGetSystemMode, GetSystemMode)
SRV_GET_U32(SRVGetManualRegState, GetManualRegState)
SRV_GET_U32(SRVGetESN, GetEsn)
SRV_GET_U32(SRVGetMINLockStatus, GetMinLock)

BOOL8 SRVGetCurRSSI(SRssiType* pRssi, uint32_t* pdwErr) {
    ENTER(SRVGetCurRSSI);
    NEED(pRssi);
    return Done(pdwErr, modem->GetRssi(pRssi));
}
BOOL8 SRVGetHomePLMN(SPlmnType* pPlmn, uint32_t* pdwErr) {
    ENTER(SRVGetHomePLMN);
    NEED(pPlmn);
    return Done(pdwErr, modem->GetHomePlmn(pPlmn));
}
BOOL8 SRVGetPLMNList(SPlmnType* pList, uint32_t dwCapacity, uint32_t* pdwCount, uint32_t* pdwErr) {
    ENTER(SRVGetPLMNList);
    // The list pointer is required even with a capacity of 0, so a caller cannot pass null just to
    // ask for the count.
    NEED(pList, pdwCount);
    return Done(pdwErr, modem->GetPlmnList(pList, dwCapacity, pdwCount));
}
BOOL8 SRVSelectCurPlmn(SPlmnType plmn, uint32_t* pdwErr) {
    ENTER(SRVSelectCurPlmn);
    return Done(pdwErr, modem->SelectPlmn(plmn));
}
BOOL8 SRVGetNetConfiguration(SNetConfigType* pConfig, uint32_t* pdwErr) {
    ENTER(SRVGetNetConfiguration);
    NEED(pConfig);
    return Done(pdwErr, modem->GetNetConfig(pConfig));
}
BOOL8 SRVSetNetConfiguration(const SNetConfigType* pConfig, uint32_t* pdwErr) {
    ENTER(SRVSetNetConfiguration);
    NEED(pConfig);
    return Done(pdwErr, modem->SetNetConfig(*pConfig));
}
BOOL8 SRVGetPinStatus(uint32_t* pdwStatus, uint32_t* pdwErr) {
    ENTER(SRVGetPinStatus);
    NEED(pdwStatus);
    // The backend has one PIN query with four outputs. This older form wants the status alone, so
    // the others go into locals, and the status is widened from a byte to 32 bits.
    unsigned char status = 0, flag = 0, puk = 0, left = 0;
    uint32_t e = modem->GetPinStatusEx(&status, &flag, &puk, &left);
    // The caller's variable is written on success only; after a failure it keeps its former value.
    if (e == 0) *pdwStatus = status;
    return Done(pdwErr, e);
}
// The first parameter has no name because it is not used: any value gives the same result. The
// same holds for the verify, change, enable, disable and unblock calls below.
BOOL8 SRVGetPinStatusEx(uint32_t, unsigned char* pbyStatus, unsigned char* pbyFlag, unsigned char* pbyPukLeft,
                        unsigned char* pbyAttempts, uint32_t* pdwErr) {
    ENTER(SRVGetPinStatusEx);
    NEED(pbyStatus, pbyFlag, pbyPukLeft, pbyAttempts);
    return Done(pdwErr, modem->GetPinStatusEx(pbyStatus, pbyFlag, pbyPukLeft, pbyAttempts));
}
BOOL8 SRVVerifyPin(uint32_t, const char* pszPin, unsigned char* pbyStatus, uint32_t* pdwErr) {
    ENTER(SRVVerifyPin);
    NEED(pszPin, pbyStatus);
    return Done(pdwErr, modem->VerifyPin(pszPin, pbyStatus));
}
BOOL8 SRVChangePin(uint32_t, const char* pszOldPin, const char* pszNewPin, uint32_t* pdwErr) {
    ENTER(SRVChangePin);
    NEED(pszOldPin, pszNewPin);
    return Done(pdwErr, modem->ChangePin(pszOldPin, pszNewPin));
}
BOOL8 SRVEnablePin(uint32_t, const char* pszPin, uint32_t* pdwErr) {
    ENTER(SRVEnablePin);
    NEED(pszPin);
    // Enabling and disabling are one backend method with a flag, and both need the PIN.
    return Done(pdwErr, modem->SetPinEnabled(pszPin, true));
}
BOOL8 SRVDisablePin(uint32_t, const char* pszPin, uint32_t* pdwErr) {
    ENTER(SRVDisablePin);
    NEED(pszPin);
    return Done(pdwErr, modem->SetPinEnabled(pszPin, false));
}
BOOL8 SRVUnblockPin(uint32_t, const char* pszPuk, const char* pszNewPin, unsigned char* pbyStatus,
                    uint32_t* pdwErr) {
    ENTER(SRVUnblockPin);
    NEED(pszPuk, pszNewPin, pbyStatus);
    return Done(pdwErr, modem->UnblockPin(pszPuk, pszNewPin, pbyStatus));
}
BOOL8 SRVSkipVerifyPin(uint32_t* pdwErr) {
    ENTER(SRVSkipVerifyPin);
    return Done(pdwErr, modem->SkipVerifyPin());
}
BOOL8 SRVGetFirmwareVersion(SFirmwareType* pFirmware, uint32_t* pdwErr) {
    ENTER(SRVGetFirmwareVersion);
    NEED(pFirmware);
    return Done(pdwErr, modem->GetFirmware(pFirmware));
}
BOOL8 SRVGetImsiInfo(SImsiType* pImsi, uint32_t* pdwErr) {
    ENTER(SRVGetImsiInfo);
    NEED(pImsi);
    return Done(pdwErr, modem->GetImsi(pImsi));
}
BOOL8 SRVSetOffline(uint32_t* pdwErr) {
    ENTER(SRVSetOffline);
    return Done(pdwErr, modem->SetOffline());
}
BOOL8 SRVGetDeviceVolume(unsigned char byKind, unsigned char* pbyVolume, unsigned char* pbyMax, uint32_t* pdwErr) {
    ENTER(SRVGetDeviceVolume);
    NEED(pbyVolume, pbyMax);
    return Done(pdwErr, modem->GetVolume(byKind, pbyVolume, pbyMax));
}
BOOL8 SRVSetDeviceVolume(unsigned char byKind, unsigned char byVolume, unsigned char* pbyMax, uint32_t* pdwErr) {
    ENTER(SRVSetDeviceVolume);
    // There is no NEED here, unlike in the get call: pbyMax goes on to the backend just as the
    // caller gave it.
    return Done(pdwErr, modem->SetVolume(byKind, byVolume, pbyMax));
}
BOOL8 SRVSwitchMsMode(uint32_t dwMode, uint32_t dwParam, uint32_t* pdwErr) {
    ENTER(SRVSwitchMsMode);
    return Done(pdwErr, modem->SwitchMsMode(dwMode, dwParam));
}
BOOL8 SRVResetMs(uint32_t* pdwErr) {
    ENTER(SRVResetMs);
    return Done(pdwErr, modem->ResetMs());
}
BOOL8 SRVClearLogEventMask(uint32_t* pdwErr) {
    ENTER(SRVClearLogEventMask);
    return Done(pdwErr, modem->ClearLogEventMask());
}
BOOL8 SRVRegisterObserver(void* o, uint32_t k) { return Observe(RZ_GROUP_SRV, true, o, k); }
BOOL8 SRVUnRegisterObserver(void* o, uint32_t k) { return Observe(RZ_GROUP_SRV, false, o, k); }

// --------------------------------------------------------------------- SMS
BOOL8 SMSSendMsg(const SSmsSendType* pMsg, uint32_t* pdwErr) {
    ENTER(SMSSendMsg);
    NEED(pMsg);
    return Done(pdwErr, modem->SendSms(*pMsg));
}
BOOL8 SMSSendMsgA(const char* pszNumber, const char* pszText, uint32_t* pdwErr) {
    ENTER(SMSSendMsgA);
    NEED(pszNumber, pszText);
    SSmsSendType s;
    // A number or text that does not fit is refused here and never reaches the modem, so no part
    // of an overlong message is sent.
    if (!BuildSend(pszNumber, pszText, false, s)) return Fail(pdwErr, RZ_ERR_INVALID_PARAM);
    return Done(pdwErr, modem->SendSms(s));
}
BOOL8 SMSSendMsgW(const char* pszNumber, const char16_t* pszText, uint32_t* pdwErr) {
    ENTER(SMSSendMsgW);
    NEED(pszNumber, pszText);
    SSmsSendType s;
    // True selects the wide path of BuildSend, which expects big-endian units and allows half as
    // many of them as the field has bytes.
    if (!BuildSend(pszNumber, pszText, true, s)) return Fail(pdwErr, RZ_ERR_INVALID_PARAM);
    return Done(pdwErr, modem->SendSms(s));
}
BOOL8 SMSReadMsgEx(uint32_t dwIndex, SSmsMsgType* pMsg, uint32_t* pdwErr) {
    ENTER(SMSReadMsgEx);
    NEED(pMsg);
    return Done(pdwErr, modem->ReadSms(dwIndex, pMsg));
}
BOOL8 SMSDeleteMsg(uint32_t dwIndex, uint32_t* pdwErr) {
    ENTER(SMSDeleteMsg);
    return Done(pdwErr, modem->DeleteSms(dwIndex));
}
BOOL8 SMSMarkReaded(uint32_t dwIndex, uint32_t* pdwErr) {
    ENTER(SMSMarkReaded);
    return Done(pdwErr, modem->MarkSmsRead(dwIndex));
}
BOOL8 SMSGetTag(uint32_t dwIndex, unsigned char* pbyTag, uint32_t* pdwErr) {
    ENTER(SMSGetTag);
    NEED(pbyTag);
    // There is no separate backend call for the tag: the whole message is read by the same method
    // as in SMSReadMsgEx, and one byte of it is given out.
    SSmsMsgType m;
    uint32_t e = modem->ReadSms(dwIndex, &m);
    if (e == 0) *pbyTag = m.byStatus;
    return Done(pdwErr, e);
}
BOOL8 SMSSaveMsgEx(unsigned char byStore, const SSmsMsgType* pMsg, uint32_t* pdwIndex, uint32_t* pdwErr) {
    ENTER(SMSSaveMsgEx);
    NEED(pMsg, pdwIndex);
    return Done(pdwErr, modem->SaveSms(byStore, *pMsg, pdwIndex));
}

// Makes a save export for one store and one text type. Char and wide have to agree, char with
// false and char16_t with true: BuildSms gets an untyped pointer and casts it by the flag, so the
// compiler would not notice a mismatch.
#define SMS_SAVE_TEXT(name, store, Char, wide)                                                   \
    BOOL8 name(const char* pszNumber, const Char* pszText, uint32_t* pdwIndex, uint32_t* pdwErr) { \
        ENTER(name);                                                                             \
        NEED(pszNumber, pszText, pdwIndex);                                                      \
        SSmsMsgType m;                                                                           \
        if (!BuildSms(pszNumber, pszText, wide, m)) return Fail(pdwErr, RZ_ERR_INVALID_PARAM);   \
        return Done(pdwErr, modem->SaveSms(store, m, pdwIndex));                                 \
    }
// The store is fixed by the export's name here, while SMSSaveMsgEx takes it from the caller.
SMS_SAVE_TEXT(SMSSaveMsgToSimA, RZ_STORE_SIM, char, false)
SMS_SAVE_TEXT(SMSSaveMsgToSimW, RZ_STORE_SIM, char16_t, true)
SMS_SAVE_TEXT(SMSSaveMsgToNvA, RZ_STORE_NV, char, false)
SMS_SAVE_TEXT(SMSSaveMsgToNvW, RZ_STORE_NV, char16_t, true)

#define SMS_MODIFY_TEXT(name, Char, wide)                                                          \
    BOOL8 name(uint32_t dwIndex, const char* pszNumber, const Char* pszText, uint32_t* pdwErr) {  \
        ENTER(name);                                                                              \
        NEED(pszNumber, pszText);                                                                 \
        SSmsMsgType m;                                                                            \
        if (!BuildSms(pszNumber, pszText, wide, m)) return Fail(pdwErr, RZ_ERR_INVALID_PARAM);    \
        if (dwIndex > 10000) return Fail(pdwErr, RZ_ERR_SMS_NOT_FOUND); /* SIM indexes only */    \
        return Done(pdwErr, modem->ModifySms(dwIndex, m));                                        \
    }
SMS_MODIFY_TEXT(SMSModifyMsgToSimA, char, false)
SMS_MODIFY_TEXT(SMSModifyMsgToSimW, char16_t, true)

static BOOL8 SmsList(Library& lib, IModemBackend& modem, unsigned char store, SSmsListType* pList, uint32_t* pdwErr) {
    // Shared by the three list exports. An error returns before HandOut, so pList stays untouched
    // and there is nothing to release. After a success the caller owes a call of
    // SMSReleaseMsgList, even for an empty list.
    std::vector<uint32_t> indexes;
    if (uint32_t e = modem.GetSmsList(store, indexes)) return Fail(pdwErr, e);
    return HandOut(lib, indexes, pList);
}
BOOL8 SMSGetSimMsgList(SSmsListType* pList, uint32_t* pdwErr) {
    ENTER(SMSGetSimMsgList);
    NEED(pList);
    // lib and modem are not declared in sight: ENTER defines both in the export's scope.
    return SmsList(lib, *modem, RZ_STORE_SIM, pList, pdwErr);
}
BOOL8 SMSGetNvMsgList(SSmsListType* pList, uint32_t* pdwErr) {
    ENTER(SMSGetNvMsgList);
    NEED(pList);
    return SmsList(lib, *modem, RZ_STORE_NV, pList, pdwErr);
}
BOOL8 SMSGetMsgList(unsigned char byStore, SSmsListType* pList, uint32_t* pdwErr) {
    ENTER(SMSGetMsgList);
    NEED(pList);
    return SmsList(lib, *modem, byStore, pList, pdwErr);
}
// Does not use ENTER, so a list can still be given back when no modem is loaded.
BOOL8 SMSReleaseMsgList(SSmsListType* pList, uint32_t* pdwErr) {
    // A scripted failure keeps the list out, as a refused release would.
    if (uint32_t injected = Library::Get().Enter("SMSReleaseMsgList")) return Fail(pdwErr, injected);
    return TakeBack(pList, pdwErr);
}
// The second parameter is unused and therefore has no name.
BOOL8 SMSGetMemInfo(unsigned char byStore, uint32_t, uint32_t* pdwTotal, uint32_t* pdwUsed, uint32_t* pdwErr) {
    ENTER(SMSGetMemInfo);
    NEED(pdwTotal, pdwUsed);
    return Done(pdwErr, modem->GetSmsMemInfo(byStore, pdwTotal, pdwUsed));
}
BOOL8 SMSGetWMSStatus(uint32_t* pdwReady) {
    // ENTER and NEED need a pdwErr, but this export has no such parameter. A null local satisfies
    // them, and Fail then drops the code.
    uint32_t* pdwErr = nullptr;
    ENTER(SMSGetWMSStatus);
    NEED(pdwReady);
    bool ready = false;
    // Not being ready is a success with the value 0; a return of 0 means that the question itself
    // failed. Without a store parameter it is asked for the SIM.
    if (modem->GetSmsReady(RZ_STORE_SIM, &ready) != 0) return 0;
    *pdwReady = ready ? 1 : 0;
    return 1;
}
BOOL8 SMSGetWMSStatusEx(unsigned char byStore, unsigned char* pbyReady, uint32_t* pdwErr) {
    ENTER(SMSGetWMSStatusEx);
    NEED(pbyReady);
    // The backend answers with a bool and the caller has a byte, so a local is in between and is
    // copied on success.
    bool ready = false;
    uint32_t e = modem->GetSmsReady(byStore, &ready);
    if (e == 0) *pbyReady = ready ? 1 : 0;
    return Done(pdwErr, e);
}
BOOL8 SMSGetWMSCapability(unsigned char byStore, uint32_t* pdwCapacity, uint32_t* pdwErr) {
    ENTER(SMSGetWMSCapability);
    NEED(pdwCapacity);
    // The capacity is the total from the memory query; the used count is needed for the call and
    // then thrown away.
    uint32_t used = 0;
    return Done(pdwErr, modem->GetSmsMemInfo(byStore, pdwCapacity, &used));
}
BOOL8 SMSGetWMSBear(uint32_t* pdwBearer, uint32_t* pdwErr) {
    ENTER(SMSGetWMSBear);
    NEED(pdwBearer);
    return Done(pdwErr, modem->GetSmsBearer(pdwBearer));
}
BOOL8 SMSSetWMSBear(uint32_t dwBearer, uint32_t* pdwErr) {
    ENTER(SMSSetWMSBear);
    return Done(pdwErr, modem->SetSmsBearer(dwBearer));
}
BOOL8 SMSGetWMSConfigurationEx(SSmsConfigType* pConfig, uint32_t* pdwErr) {
    ENTER(SMSGetWMSConfigurationEx);
    NEED(pConfig);
    return Done(pdwErr, modem->GetSmsConfig(pConfig));
}
BOOL8 SMSSetWMSConfigurationEx(const SSmsConfigType* pConfig, uint32_t* pdwErr) {
    ENTER(SMSSetWMSConfigurationEx);
    NEED(pConfig);
    return Done(pdwErr, modem->SetSmsConfig(*pConfig));
}
BOOL8 SMSRegisterObserver(void* o, uint32_t k) { return Observe(RZ_GROUP_SMS, true, o, k); }
BOOL8 SMSUnRegisterObserver(void* o, uint32_t k) { return Observe(RZ_GROUP_SMS, false, o, k); }

// ---------------------------------------------------------------------- PB
static BOOL8 PbList(Library& lib, IModemBackend& modem, unsigned char store, SPbItemListType* pList,
                    uint32_t* pdwErr) {
    // The phone book twin of SmsList. HandOut is a template, so the other list type gets the same
    // treatment, and an error again leaves pList untouched.
    std::vector<uint32_t> indexes;
    if (uint32_t e = modem.GetPbList(store, indexes)) return Fail(pdwErr, e);
    return HandOut(lib, indexes, pList);
}
BOOL8 PBGetItemList(SPbItemListType* pList, uint32_t* pdwErr) {
    ENTER(PBGetItemList);
    NEED(pList);
    // No store parameter means the SIM; PBGetMemItemList is the form with a free choice.
    return PbList(lib, *modem, RZ_STORE_SIM, pList, pdwErr);
}
BOOL8 PBGetMemItemList(unsigned char byStore, SPbItemListType* pList, uint32_t* pdwErr) {
    ENTER(PBGetMemItemList);
    NEED(pList);
    return PbList(lib, *modem, byStore, pList, pdwErr);
}
BOOL8 PBReleaseItemList(SPbItemListType* pList, uint32_t* pdwErr) {
    Library::Get().Enter("PBReleaseItemList");
    // NewList and ReleaseList serve both list types, so this shares its bookkeeping with the SMS
    // release and needs no loaded modem either.
    return TakeBack(pList, pdwErr);
}
BOOL8 PBReadItem(uint32_t dwIndex, SPbItemType* pItem, uint32_t* pdwErr) {
    ENTER(PBReadItem);
    NEED(pItem);
    return Done(pdwErr, modem->ReadPb(dwIndex, pItem));
}
BOOL8 PBInsertItem(unsigned char byStore, uint32_t* pdwIndex, const SPbItemType* pItem, uint32_t* pdwErr) {
    ENTER(PBInsertItem);
    NEED(pdwIndex, pItem);
    return Done(pdwErr, modem->InsertPb(byStore, *pItem, pdwIndex));
}

// Inserts into the SIM phone book. The name comes before the number, the reverse of the SMS text
// calls; both are narrow strings in the A form, so swapping them would still compile.
#define PB_INSERT_TEXT(name, Char, wide)                                                               \
    BOOL8 name(const Char* pszName, const char* pszNumber, uint32_t* pdwIndex, uint32_t* pdwErr) {     \
        ENTER(name);                                                                                   \
        NEED(pszName, pszNumber, pdwIndex);                                                            \
        SPbItemType p;                                                                                 \
        if (!BuildPb(pszName, wide, pszNumber, p)) return Fail(pdwErr, RZ_ERR_INVALID_PARAM);          \
        return Done(pdwErr, modem->InsertPb(RZ_STORE_SIM, p, pdwIndex));                               \
    }
// A stands for a char name and W for a char16_t name. The two further exports below add a store
// parameter.
PB_INSERT_TEXT(PBInsertItemA, char, false)
PB_INSERT_TEXT(PBInsertItemW, char16_t, true)

#define PB_INSERT_MEM_TEXT(name, Char, wide)                                                              \
    BOOL8 name(unsigned char byStore, const Char* pszName, const char* pszNumber, uint32_t* pdwIndex,     \
               uint32_t* pdwErr) {                                                                        \
        ENTER(name);                                                                                      \
        NEED(pszName, pszNumber, pdwIndex);                                                               \
        SPbItemType p;                                                                                    \
        if (!BuildPb(pszName, wide, pszNumber, p)) return Fail(pdwErr, RZ_ERR_INVALID_PARAM);             \
        return Done(pdwErr, modem->InsertPb(byStore, p, pdwIndex));                                       \
    }
PB_INSERT_MEM_TEXT(PBInsertMemItemA, char, false)
PB_INSERT_MEM_TEXT(PBInsertMemItemW, char16_t, true)

BOOL8 PBModifyItem(uint32_t dwIndex, const SPbItemType* pItem, uint32_t* pdwErr) {
    ENTER(PBModifyItem);
    NEED(pItem);
    return Done(pdwErr, modem->ModifyPb(dwIndex, *pItem));
}

// BuildPb starts from a zeroed record, so the backend gets a complete new entry with just number,
// coding and name set. Nothing of the old entry is read or merged here.
#define PB_MODIFY_TEXT(name, Char, wide)                                                              \
    BOOL8 name(uint32_t dwIndex, const Char* pszName, const char* pszNumber, uint32_t* pdwErr) {      \
        ENTER(name);                                                                                  \
        NEED(pszName, pszNumber);                                                                     \
        SPbItemType p;                                                                                \
        if (!BuildPb(pszName, wide, pszNumber, p)) return Fail(pdwErr, RZ_ERR_INVALID_PARAM);         \
        return Done(pdwErr, modem->ModifyPb(dwIndex, p));                                             \
    }
PB_MODIFY_TEXT(PBModifyItemA, char, false)
PB_MODIFY_TEXT(PBModifyItemW, char16_t, true)

BOOL8 PBDeleteItem(uint32_t dwIndex, uint32_t* pdwErr) {
    ENTER(PBDeleteItem);
    return Done(pdwErr, modem->DeletePb(dwIndex));
}
BOOL8 PBGetAbility(uint32_t* pdwCapacity, uint32_t* pdwUsed, uint32_t* pdwNameMax, uint32_t* pdwErr) {
    ENTER(PBGetAbility);
    NEED(pdwCapacity, pdwUsed, pdwNameMax);
    // The same query as in PBGetMemAbility, with the store fixed to the SIM.
    return Done(pdwErr, modem->GetPbAbility(RZ_STORE_SIM, pdwCapacity, pdwUsed, pdwNameMax));
}
BOOL8 PBGetMemAbility(unsigned char byStore, uint32_t* pdwTotal, uint32_t* pdwUsed, uint32_t* pdwNameMax,
                      uint32_t* pdwErr) {
    ENTER(PBGetMemAbility);
    NEED(pdwTotal, pdwUsed, pdwNameMax);
    return Done(pdwErr, modem->GetPbAbility(byStore, pdwTotal, pdwUsed, pdwNameMax));
}
BOOL8 PBGetPBMStatus(uint32_t* pdwReady) {
    // As in SMSGetWMSStatus, a null local stands in for the missing error parameter so that the
    // macros compile.
    uint32_t* pdwErr = nullptr;
    ENTER(PBGetPBMStatus);
    NEED(pdwReady);
    bool ready = false;
    if (modem->GetPbReady(RZ_STORE_SIM, &ready) != 0) return 0;
    *pdwReady = ready ? 1 : 0;
    return 1;
}
BOOL8 PBGetPBMStatusEx(unsigned char byStore, unsigned char* pbyReady, uint32_t* pdwErr) {
    ENTER(PBGetPBMStatusEx);
    NEED(pbyReady);
    bool ready = false;
    uint32_t e = modem->GetPbReady(byStore, &ready);
    if (e == 0) *pbyReady = ready ? 1 : 0;
    return Done(pdwErr, e);
}
BOOL8 PBGetOTASPNum(SOtaspNumType* pList, uint32_t dwCapacity, uint32_t* pdwCount, uint32_t* pdwErr) {
    ENTER(PBGetOTASPNum);
    NEED(pList, pdwCount);
    return Done(pdwErr, modem->GetOtasp(pList, dwCapacity, pdwCount));
}
BOOL8 PBRegisterObserver(void* o, uint32_t k) { return Observe(RZ_GROUP_PB, true, o, k); }
BOOL8 PBUnRegisterObserver(void* o, uint32_t k) { return Observe(RZ_GROUP_PB, false, o, k); }

// ---------------------------------------------------------------------- CM
BOOL8 CMDialOut(const char* pszNumber, uint32_t* phCall, uint32_t* pdwErr) {
    ENTER(CMDialOut);
    NEED(pszNumber, phCall);
    return Done(pdwErr, modem->Dial(pszNumber, phCall));
}
BOOL8 CMAnswer(uint32_t hCall, uint32_t* pdwErr) {
    ENTER(CMAnswer);
    return Done(pdwErr, modem->Answer(hCall));
}
BOOL8 CMEndCall(uint32_t hCall, uint32_t* pdwErr) {
    ENTER(CMEndCall);
    return Done(pdwErr, modem->EndCall(hCall));
}
BOOL8 CMSendFlashKey(uint32_t hCall, const char* pszNumber, uint32_t* pdwErr) {
    ENTER(CMSendFlashKey);
    // The number is optional: a null pointer becomes an empty string, so the backend does not have
    // to deal with null.
    return Done(pdwErr, modem->Flash(hCall, pszNumber ? pszNumber : ""));
}
BOOL8 CMDtmfDial(char chDigit, uint32_t hCall, uint32_t* pdwErr) {
    ENTER(CMDtmfDial);
    // The export takes the digit first, the backend the call handle first. The last argument is 0
    // for this plain form; the Ex form below passes 1 or 2.
    return Done(pdwErr, modem->Dtmf(hCall, chDigit, 0));
}
BOOL8 CMDtmfDialEx(uint32_t, uint32_t dwMode, char chDigit, uint32_t hCall, uint32_t* pdwErr) {
    ENTER(CMDtmfDialEx);
    // Two modes exist, and they are shifted by one for the backend so that 0 stays reserved for
    // CMDtmfDial: mode 0 becomes 1 and mode 1 becomes 2. Anything above is refused here, before
    // the backend is asked.
    if (dwMode > 1) return Fail(pdwErr, RZ_ERR_INVALID_PARAM);
    return Done(pdwErr, modem->Dtmf(hCall, chDigit, dwMode == 0 ? 1 : 2));
}
BOOL8 CMGetCallInfo(uint32_t hCall, uint32_t* pdwStatus, uint32_t* pdwErr) {
    ENTER(CMGetCallInfo);
    NEED(pdwStatus);
    // The full record is fetched and its Status alone given out; CMGetCallInfoEx returns all of
    // it.
    SCallInfoType info;
    uint32_t e = modem->GetCallInfo(hCall, &info);
    if (e == 0) *pdwStatus = info.Status;
    return Done(pdwErr, e);
}
BOOL8 CMGetCallInfoEx(uint32_t hCall, SCallInfoType* pInfo, uint32_t* pdwErr) {
    ENTER(CMGetCallInfoEx);
    NEED(pInfo);
    return Done(pdwErr, modem->GetCallInfo(hCall, pInfo));
}
BOOL8 CMGetEmergencyCallList(uint32_t* pdwCount, SEmergencyNumType* pList, uint32_t* pdwErr) {
    ENTER(CMGetEmergencyCallList);
    NEED(pdwCount, pList);
    return Done(pdwErr, modem->GetEmergencyList(pdwCount, pList));
}
BOOL8 CMRegisterObserver(void* o, uint32_t k) { return Observe(RZ_GROUP_CM, true, o, k); }
BOOL8 CMUnRegisterObserver(void* o, uint32_t k) { return Observe(RZ_GROUP_CM, false, o, k); }

// ---------------------------------------------------------------------- DS
BOOL8 DSGetDSState(uint32_t* pdwState, uint32_t* pdwErr) {
    ENTER(DSGetDSState);
    NEED(pdwState);
    return Done(pdwErr, modem->GetDsState(pdwState));
}
BOOL8 DSGetDataCounter(SDsDataCounterType* pCounter, uint32_t* pdwErr) {
    ENTER(DSGetDataCounter);
    NEED(pCounter);
    return Done(pdwErr, modem->GetDataCounter(pCounter));
}
BOOL8 DSClearDataCounter(uint32_t* pdwErr) {
    ENTER(DSClearDataCounter);
    return Done(pdwErr, modem->ClearDataCounter());
}
BOOL8 DSRegisterObserver(void* o, uint32_t k) { return Observe(RZ_GROUP_DS, true, o, k); }
BOOL8 DSUnRegisterObserver(void* o, uint32_t k) { return Observe(RZ_GROUP_DS, false, o, k); }

// ----------------------------------------------------------------- control
BOOL8 VMCommand(const char* pszCommand, char* pszReply, uint32_t dwReplySize) {
    // The VM calls from here on do not go through Enter, so they are neither counted nor failed on
    // request. This one returns 0 for a null command without running anything.
    if (pszCommand == nullptr) return 0;
    std::string reply = Library::Get().Execute(pszCommand);
    CopyOut(pszReply, dwReplySize, reply);
    // The result is judged by the full reply, not by the copy, so a short or missing reply buffer
    // does not change it. A reply that begins with "OK" counts as success.
    return reply.rfind("OK", 0) == 0 ? 1 : 0;
}
BOOL8 VMSetFiles(const char* pszSettings, const char* pszState) {
    return Library::Get().SetFiles(pszSettings, pszState) ? 1 : 0;
}
BOOL8 VMShutdown(void) {
    Library::Get().Shutdown();
    return 1;
}
BOOL8 VMSetTimeScale(uint32_t dwPermille) {
    // 1000 is real time, 500 half speed, 2500 gives 2.5 and 0 stops the clock. Dividing by 1000.0
    // keeps the fraction, which an integer division would lose.
    Library::Get().GetClock().SetScale(dwPermille / 1000.0);
    return 1;
}
BOOL8 VMAdvanceTime(uint32_t dwMilliseconds) {
    // Blocks until the tasks due on the way have run. When called from a task on the clock thread
    // it moves the time and returns at once, and on a clock that is not running it does nothing.
    Library::Get().GetClock().Advance(dwMilliseconds);
    return 1;
}
BOOL8 VMWaitIdle(uint32_t dwTimeoutMs) {
    Library& lib = Library::Get();
    // Measured in real time, because the virtual clock may stand still and would then never reach
    // a deadline. A timeout of 0 returns 0 without looking, even when all is idle.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwTimeoutMs);
    int calm = 0;  // idle twice in a row: a delivered event may queue a task
    while (std::chrono::steady_clock::now() < deadline) {
        // Tasks that are due later do not count as work, so this can succeed with timers still
        // pending. One busy round sets the count back to 0.
        calm = (lib.GetClock().Idle() && lib.Bus().Idle()) ? calm + 1 : 0;
        if (calm >= 2) return 1;
        // The pause comes between the two idle looks, so the timeout must leave room for at least
        // this sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}
BOOL8 VMFailNext(const char* pszExport, uint32_t dwCount, uint32_t dwErr) {
    if (pszExport == nullptr) return 0;
    Library::Get().FailNext(pszExport, dwCount, dwErr);
    return 1;
}
// Lets the typed VM calls below use the text commands: they build a line, and Execute does the
// work just as for VMCommand. The out pointer is for commands whose reply carries a number.
static BOOL8 Run(const std::string& command, uint32_t* out = nullptr) {
    std::string reply = Library::Get().Execute(command);
    if (reply.rfind("OK", 0) != 0) return 0;
    // "OK 7" has four characters, and from position 3 on it reads "7", so *out becomes 7. A bare
    // "OK" leaves *out as it was, which is why callers set it to 0 first. What follows "OK " must
    // be a number when out is given.
    if (out && reply.size() > 3) *out = static_cast<uint32_t>(std::stoul(reply.substr(3)));
    return 1;
}
BOOL8 VMStoreFail(unsigned char byStore, uint32_t dwCount, uint32_t dwErr) {
    // Any store other than the SIM is taken as "nv". Two failures with code 5 on the SIM give
    // "store sim fail 2 5".
    return Run(std::string("store ") + (byStore == RZ_STORE_SIM ? "sim" : "nv") + " fail " + std::to_string(dwCount) +
               " " + std::to_string(dwErr));
}
BOOL8 VMSetBusy(uint32_t dwCount) { return Run("busy " + std::to_string(dwCount)); }
BOOL8 VMIncomingSms(unsigned char byStore, const char* pszNumber, const char* pszUtf8Text, uint32_t* pdwIndex) {
    // The words of the command are split at blanks, so a blank in the number would push its rest
    // into the text. The text itself comes last and may contain blanks.
    if (pszNumber == nullptr || pszUtf8Text == nullptr || std::strchr(pszNumber, ' ')) return 0;
    uint32_t index = 0;
    BOOL8 ok = Run(std::string("sms in ") + (byStore == RZ_STORE_SIM ? "sim " : "nv ") + pszNumber + " " + pszUtf8Text,
                   &index);
    // The index is optional and is written after a success only.
    if (ok && pdwIndex) *pdwIndex = index;
    return ok;
}
BOOL8 VMIncomingCall(const char* pszNumber, unsigned char byPresentation, uint32_t* phCall) {
    if (pszNumber == nullptr || std::strchr(pszNumber, ' ')) return 0;
    // 1 and 2 add a word to the command; any other value adds nothing and the call comes in with
    // its number shown.
    const char* pres = byPresentation == 1 ? " withheld" : byPresentation == 2 ? " unavailable" : "";
    uint32_t h = 0;
    // An empty number is sent as "-" to keep its place in the line: with presentation 1 the
    // command is "call in - withheld". Without it the next word would be taken for the number.
    BOOL8 ok = Run(std::string("call in ") + (*pszNumber ? pszNumber : "-") + pres, &h);
    if (ok && phCall) *phCall = h;
    return ok;
}
BOOL8 VMRemoteAnswer(uint32_t hCall) { return Run("call answer " + std::to_string(hCall)); }
BOOL8 VMRemoteHangUp(uint32_t hCall) { return Run("call hangup " + std::to_string(hCall)); }
// std::to_string turns the byte into digits, so level 5 gives "signal 5"; appending the byte
// itself would add a control character.
BOOL8 VMSetSignal(unsigned char byLevel) { return Run("signal " + std::to_string(byLevel)); }
// The argument says whether the signal is lost, so nonzero takes it away and 0 brings it back, the
// reverse of the "present" and "enabled" calls below.
BOOL8 VMSignalLoss(unsigned char byLost) { return Run(byLost ? "signal lost" : "signal back"); }
BOOL8 VMSetDevicePresent(unsigned char byPresent) { return Run(byPresent ? "device insert" : "device remove"); }
BOOL8 VMSetSimPresent(unsigned char byPresent) { return Run(byPresent ? "sim insert" : "sim remove"); }
BOOL8 VMSetDataLink(unsigned char byUp) {
    auto modem = Library::Get().Modem();
    // Goes straight to the backend and not through a text command. The null test comes first, so
    // without a modem the result is 0 and SetDataLink is not called.
    return modem && modem->SetDataLink(byUp != 0) == 0 ? 1 : 0;
}
BOOL8 VMSetDeviceEnabled(unsigned char byEnabled) {
    return Run(byEnabled ? "device enable" : "device disable");
}
BOOL8 VMGetDeviceInfo(char* pszFriendlyName, uint32_t dwNameSize, char* pszHardwareIds, uint32_t dwIdsSize,
                      unsigned char* pbyPresent, unsigned char* pbyEnabled, uint32_t* pdwPort) {
    // Without a loaded modem nothing is written. With one, the outputs below are optional and a
    // null pointer skips just that value.
    if (!Library::Get().Modem()) return 0;
    Library::DeviceInfo info = Library::Get().GetDeviceInfo();
    std::string ids;
    // A line end follows every id, the last one included: the ids A and B become "A\nB\n". A
    // buffer that is too small cuts the list by bytes, perhaps within an id.
    for (const std::string& id : info.hardwareIds) ids += id + "\n";
    if (pszFriendlyName) CopyOut(pszFriendlyName, dwNameSize, info.friendlyName);
    if (pszHardwareIds) CopyOut(pszHardwareIds, dwIdsSize, ids);
    if (pbyPresent) *pbyPresent = info.present ? 1 : 0;
    if (pbyEnabled) *pbyEnabled = info.enabled ? 1 : 0;
    if (pdwPort) *pdwPort = info.port;
    return 1;
}
BOOL8 VMGetModemPortPath(char* pszPath, uint32_t dwSize) {
    if (pszPath == nullptr || dwSize == 0) return 0;
    Library::DeviceInfo info = Library::Get().GetDeviceInfo();
    // Copied before the test, so without a port the caller gets an empty string along with the
    // result 0 and not old buffer contents.
    CopyOut(pszPath, dwSize, info.portPath);
    return info.portPath.empty() ? 0 : 1;
}
BOOL8 VMInjectEvent(uint32_t dwGroup, uint32_t dwEventId, const unsigned char* pData, uint32_t dwLength) {
    // Post does not check the group, and the delivery thread uses it as an array index, so a value
    // out of range has to be stopped here. A null pointer is accepted with a length of 0, which
    // makes an event without data.
    if (dwGroup > RZ_GROUP_DS || (pData == nullptr && dwLength > 0)) return 0;
    // Reaches the observers past the modem, so no modem state changes and none has to be loaded.
    // Post copies the bytes; pData may be freed after the return.
    Library::Get().Bus().Post(dwGroup, dwEventId, pData, dwLength);
    return 1;
}
BOOL8 VMGetCallCount(const char* pszExport, uint32_t* pdwCount) {
    if (pszExport == nullptr || pdwCount == nullptr) return 0;
    *pdwCount = Library::Get().CallCount(pszExport);
    return 1;
}
BOOL8 VMGetOpenLists(uint32_t* pdwCount) {
    if (pdwCount == nullptr) return 0;
    *pdwCount = Library::Get().OpenLists();
    return 1;
}
BOOL8 VMGetControlSocket(char* pszPath, uint32_t dwSize) {
    std::string path = Library::Get().SocketPath();
    // A null buffer is allowed here: the return value alone then tells whether there is a socket.
    CopyOut(pszPath, dwSize, path);
    return path.empty() ? 0 : 1;
}
BOOL8 VMGetDtmfLog(char* pszDigits, uint32_t dwSize) {
    auto modem = Library::Get().Modem();
    if (!modem) return 0;
    // An empty log is a success with an empty string; 0 means that no modem is loaded.
    CopyOut(pszDigits, dwSize, modem->DtmfLog());
    return 1;
}

}  // extern "C"
