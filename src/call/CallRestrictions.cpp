// The call page's device lists and the rules built on them: activation numbers.
#include "call/CallDlg.h"

#include "call/CallPageText.h"
#include "common/DeviceCall.h"
#include "netapi/ApiLoader.h"

#include <algorithm>

using callpage::CallLog;

std::vector<CString> CCallDlg::OtaspNumbersFrom(const SOtaspNumType* list, uint32_t count)
{
    std::vector<CString> out;
    if (list == nullptr)
        return out;
    // The device's count and lengths never reach past the list it filled.
    count = std::min<uint32_t>(count, RZ_OTASP_MAX);
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t length = std::min<std::size_t>(list[i].byLength, sizeof list[i].achNumber);
        const CString number = CCallApi::DeviceText(list[i].achNumber, length);
        // An empty entry would be the beginning of every number.
        if (!number.IsEmpty())
            out.push_back(number);
    }
    return out;
}

BOOL CCallDlg::IsOtaspNumber(const std::vector<CString>& list, const CString& number)
{
    for (const CString& entry : list) {
        if (!entry.IsEmpty() && number.Left(entry.GetLength()) == entry)
            return TRUE;
    }
    return FALSE;
}

void CCallDlg::ReadOtaspNumbers()
{
    SOtaspNumType list[RZ_OTASP_MAX] = {};
    uint32_t count = 0, err = 0;
    if (!DEVICE_CALL(LOG_MOD_CALL, PBGetOTASPNum, err, list, static_cast<uint32_t>(RZ_OTASP_MAX), &count)) {
        CallLog(LOG_WARN, L"reading the activation numbers failed", static_cast<long>(err));
        return;
    }
    const std::vector<CString> numbers = OtaspNumbersFrom(list, count);
    m_lstOtaspNumbers.insert(m_lstOtaspNumbers.end(), numbers.begin(), numbers.end());
}
