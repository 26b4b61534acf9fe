#include "sms/SmsApi.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMessageBox.h"
#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

#include <ui/shell.h>

namespace {

void SmsLog(WORD level, LPCTSTR text, long n1 = 0, long n2 = 0, long n3 = 0) {
    WriteLog(LOG_MOD_SMS, level, CString(text), __FILE__, __LINE__, n1, n2, n3);
}

void ShowStoreError() {
    ResMessageBox(::GetActiveWindow(), QVIDS_ADRBK_ERROR_SIM, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
}

}  // namespace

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
    const BOOL8 ok = ApiSMSGetMsgList(byMemory, pList, &err);
    SmsLog(LOG_INFO, L"call SMSGetMsgList() end...", byMemory, static_cast<long>(err));
    if (ok != 1) {
        ShowStoreError();
        return FALSE;
    }
    return TRUE;
}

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
