/*
 * Wraps the device library's message calls so that callers get a plain BOOL while logging and
 * error boxes happen here. Most CSmsApi methods describe their call in a StoreCall and run it
 * through SMS_STORE_CALL, which picks the box for a failure; the public add, read and delete
 * methods reach it through Save, Read and Delete. QuerySmsSimStatus calls its export directly and
 * chooses its own boxes. GetSmsList and GetSmsTag stand outside the class and report every failure
 * past their null check with one shared box.
 */
#include "sms/SmsApi.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMessageBox.h"
#include "common/DeviceCall.h"
#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

#include <ui/shell.h>

namespace {

void SmsLog(WORD level, const CString& text, long n1 = 0, long n2 = 0, long n3 = 0) {
    WriteLog(LOG_MOD_SMS, level, text, __FILE__, __LINE__, n1, n2, n3);
}

// GetActiveWindow sees only windows of the calling thread; on a worker thread it returns NULL and
// the box would have no owner.
void ShowStoreError() {
    ResMessageBox(::GetActiveWindow(), QVIDS_ADRBK_ERROR_SIM, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
}

constexpr UINT kError = MB_ICONERROR;
constexpr UINT kPrompt = MB_ICONINFORMATION;

}  // namespace

CSmsApi g_SmsApi;

CSmsApi::~CSmsApi() = default;

void CSmsApi::ShowBox(const Box& box) const
{
    ResMessageBox(m_hOwner, box.text, box.caption, MB_OK | box.icon);
}

// Yields the BOOL result of a lambda called on the spot, so it can stand in an if or a return. It
// is a macro because fn is both pasted into the export's name and turned into text for the log. It
// captures this for ShowBox, so it works only inside CSmsApi members, and err must be a variable
// of the caller, which receives the error code. A missing export returns FALSE with a log entry
// but no box. On a failure the full text wins when the store is full and the call has one;
// otherwise failText is shown, and with both null the failure is only logged.
#define SMS_STORE_CALL(call, fn, err, ...)                                              \
    [&]() -> BOOL {                                                                       \
        if (!Api##fn) {                                                                   \
            devicecall::LogMissing(LOG_MOD_SMS, #fn, __FILE__, __LINE__);                 \
            return FALSE;                                                                 \
        }                                                                                 \
        SmsLog(LOG_TRACE, CString::FromUtf8(std::string(call.name) + " is called"));      \
        const BOOL ok = DEVICE_CALL(LOG_MOD_SMS, fn, err, __VA_ARGS__);                   \
        if (!ok) {                                                                        \
            SmsLog(LOG_WARN, CString::FromUtf8(std::string(call.name) + " failed"),       \
                   static_cast<long>(err));                                               \
            if (call.fullText && err == RZ_ERR_SMS_STORE_FULL)                            \
                ShowBox({call.fullText, QVIDS_CAPTION_PROMPT, kPrompt});                  \
            else if (call.failText)                                                       \
                ShowBox({call.failText, QVIDS_CAPTION_ERROR, kError});                    \
        }                                                                                 \
        return ok;                                                                        \
    }()

BOOL CSmsApi::QuerySmsSimStatus(BOOL bPrompt)
{
    if (!ApiSMSGetWMSStatus) {
        devicecall::LogMissing(LOG_MOD_SMS, "SMSGetWMSStatus", __FILE__, __LINE__);
        return FALSE;
    }
    SmsLog(LOG_TRACE, L"QuerySmsSimStatus is called");
    uint32_t ready = 0;
    // This export takes no error argument, so it does not fit the macro. Its return value says
    // whether the query worked, and ready says whether the store is usable; the two are judged
    // separately.
    if (ApiSMSGetWMSStatus(&ready) == 0) {
        SmsLog(LOG_ERROR, L"QuerySmsSimStatus: the status call failed");
        ShowBox({QVIDS_SMS_SEND_UNKNOW_ERRO, QVIDS_CAPTION_ERROR, kError});
        return FALSE;
    }
    SmsLog(LOG_INFO, L"QuerySmsSimStatus end", static_cast<long>(ready));
    if (ready == 0) {
        if (bPrompt)
            ShowBox({QVIDS_SIM_CARD_NOT_READY, QVIDS_CAPTION_PROMPT, kPrompt});
        return FALSE;
    }
    return TRUE;
}

BOOL CSmsApi::QuerySmsNvStatus(BOOL bPrompt)
{
    // The two null texts are what keep a failed query from showing a box. Only the not-ready
    // answer below can show one.
    const StoreCall call{"QuerySmsNvStatus", nullptr, nullptr};
    uint32_t err = 0;
    BYTE ready = 0;
    if (!SMS_STORE_CALL(call, SMSGetWMSStatusEx, err, RZ_STORE_NV, &ready))
        return FALSE;
    SmsLog(LOG_INFO, L"QuerySmsNvStatus end", ready);
    if (ready == 0) {
        if (bPrompt)
            ShowBox({QVIDS_NV_NOT_READY, QVIDS_CAPTION_ERROR, kError});
        return FALSE;
    }
    return TRUE;
}

// Shared by both stores, which differ in the store byte and the texts. After a success *pdwIndex
// and the message are read for the log, so neither pointer may be null.
BOOL CSmsApi::Save(const StoreCall& call, BYTE store, const SSmsMsgType* pMsg, uint32_t* pdwIndex)
{
    uint32_t err = 0;
    if (!SMS_STORE_CALL(call, SMSSaveMsgEx, err, store, pMsg, pdwIndex))
        return FALSE;
    SmsLog(LOG_INFO, CString::FromUtf8(std::string(call.name) + " end"), static_cast<long>(*pdwIndex),
           pMsg->byPriority, pMsg->byPrivacy);
    return TRUE;
}

// No store is passed to the library, only the index. The SIM and NV callers differ just in log
// name and error text, so the index itself has to lead to the right message. pMsg is read for the
// log after a success and must not be null.
BOOL CSmsApi::Read(const StoreCall& call, uint32_t dwIndex, SSmsMsgType* pMsg)
{
    uint32_t err = 0;
    if (!SMS_STORE_CALL(call, SMSReadMsgEx, err, dwIndex, pMsg))
        return FALSE;
    SmsLog(LOG_INFO, CString::FromUtf8(std::string(call.name) + " end"), static_cast<long>(dwIndex),
           pMsg->byPriority, pMsg->byPrivacy);
    return TRUE;
}

// As with Read, the index alone selects the message; the caller's choice of SIM or NV affects only
// the log and the box.
BOOL CSmsApi::Delete(const StoreCall& call, uint32_t dwIndex)
{
    uint32_t err = 0;
    return SMS_STORE_CALL(call, SMSDeleteMsg, err, dwIndex);
}

BOOL CSmsApi::AddSmsToSIM(const SSmsMsgType* pMsg, uint32_t* pdwIndex)
{
    // With both texts set, a full SIM brings up the information prompt, and any other error the
    // insert failure box. The read and delete calls pass no full text, so every error there shows
    // the one failure box.
    return Save({"AddSmsToSIM", QVIDS_SMS_ERRO_INSERT_SIM, QVIDS_PROMPT_SIM_SMS_FULL}, RZ_STORE_SIM, pMsg, pdwIndex);
}

BOOL CSmsApi::AddSmsToNV(const SSmsMsgType* pMsg, uint32_t* pdwIndex)
{
    return Save({"AddSmsToNV", QVIDS_SMS_ERRO_INSERT_NV, QVIDS_PROMPT_NV_SMS_FULL}, RZ_STORE_NV, pMsg, pdwIndex);
}

BOOL CSmsApi::ReadSmsFromSIM(uint32_t dwIndex, SSmsMsgType* pMsg)
{
    return Read({"ReadSmsFromSIM", QVIDS_READ_SIM_ERROR, nullptr}, dwIndex, pMsg);
}

BOOL CSmsApi::ReadSmsFromNV(uint32_t dwIndex, SSmsMsgType* pMsg)
{
    return Read({"ReadSmsFromNV", QVIDS_READ_NV_ERROR, nullptr}, dwIndex, pMsg);
}

BOOL CSmsApi::DeleteSmsFromSIM(uint32_t dwIndex)
{
    return Delete({"DeleteSmsFromSIM", QVIDS_SIM_MEM_DELET_ERROR, nullptr}, dwIndex);
}

BOOL CSmsApi::DeleteSmsFromNV(uint32_t dwIndex)
{
    return Delete({"DeleteSmsFromNV", QVIDS_NV_MEM_DELET_ERROR, nullptr}, dwIndex);
}

BOOL CSmsApi::GetSmsListFromSIM(SSmsListType* pList)
{
    const StoreCall call{"GetSmsListFromSIM", QVIDS_READ_SIM_ERROR, nullptr};
    uint32_t err = 0;
    return SMS_STORE_CALL(call, SMSGetSimMsgList, err, pList);
}

BOOL CSmsApi::GetSmsListFromNV(SSmsListType* pList)
{
    const StoreCall call{"GetSmsListFromNV", QVIDS_ADRBK_ERROR_SIM, nullptr};
    uint32_t err = 0;
    return SMS_STORE_CALL(call, SMSGetNvMsgList, err, pList);
}

BOOL CSmsApi::ReleaseSmsList(SSmsListType* pList)
{
    // A failed release has no text to show and is only logged; the caller still gets FALSE.
    const StoreCall call{"ReleaseSmsList", nullptr, nullptr};
    uint32_t err = 0;
    return SMS_STORE_CALL(call, SMSReleaseMsgList, err, pList);
}

BOOL GetSmsList(BYTE byMemory, SSmsListType* pList) {
    if (!pList) return FALSE;
    // A library without the call counts as a failed call.
    if (!ApiSMSGetMsgList) {
        SmsLog(LOG_ERROR, L"SMSGetMsgList() is missing");
        ShowStoreError();
        return FALSE;
    }
    SmsLog(LOG_TRACE, L"call SMSGetMsgList()...", byMemory);
    uint32_t err = 0;
    // The error code is logged whether or not the call worked. Success is exactly 1: any other
    // value in the 8-bit result counts as a failure and shows the box.
    const BOOL8 ok = ApiSMSGetMsgList(byMemory, pList, &err);
    SmsLog(LOG_INFO, L"call SMSGetMsgList() end...", byMemory, static_cast<long>(err));
    if (ok != 1) {
        ShowStoreError();
        return FALSE;
    }
    return TRUE;
}

// Follows the same steps as GetSmsList: a null pointer is refused silently, while a missing export
// or a failed call shows the store error box.
BOOL GetSmsTag(DWORD dwIndex, BYTE* pbyTag) {
    if (!pbyTag) return FALSE;
    if (!ApiSMSGetTag) {
        SmsLog(LOG_ERROR, L"SMSGetTag() is missing");
        ShowStoreError();
        return FALSE;
    }
    SmsLog(LOG_TRACE, L"call ApiSMSGetTag()...", static_cast<long>(dwIndex));
    uint32_t err = 0;
    const BOOL8 ok = ApiSMSGetTag(dwIndex, pbyTag, &err);
    SmsLog(LOG_INFO, L"call ApiSMSGetTag() end...", static_cast<long>(dwIndex), *pbyTag, static_cast<long>(err));
    if (ok != 1) {
        ShowStoreError();
        return FALSE;
    }
    return TRUE;
}
