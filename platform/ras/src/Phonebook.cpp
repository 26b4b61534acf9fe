/*
 * Turns the texts of a phonebook section into an entry's fields and checks the names such a
 * section may have. The reader gets each value through a function and so knows nothing of the
 * file. Missing or malformed values turn into zeros or empty texts instead of errors.
 */
#include "Phonebook.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace ras {

namespace {

// Base 0 takes the prefix into account: 0x00000010 gives 16, 010 gives 8, and an empty text gives
// 0.
DWORD Number(const CString& text) { return static_cast<DWORD>(std::wcstoul(text.GetString(), nullptr, 0)); }

}  // namespace

void CopyText(TCHAR* dst, size_t units, const CString& s) {
    // units must be at least 1; with 0 the subtraction would wrap round and lift the limit.
    size_t n = std::min(static_cast<size_t>(s.GetLength()), units - 1);
    std::wmemcpy(dst, s.GetString(), n);
    dst[n] = 0;
}

RASIPADDR ParseIpAddress(const CString& text) {
    // Four decimal parts of 0..255; a part out of range is no address at all,
    // not another one. Leading blanks and anything after the fourth part are
    // passed over, as the file's readers always did.
    const wchar_t* p = text.GetString();
    while (*p == L' ' || *p == L'\t') ++p;
    unsigned v[4] = {};
    for (int i = 0; i < 4; ++i) {
        // The dot is checked and passed in one step, so 1.2.3 fails here at the end of the text.
        if (i > 0 && *p++ != L'.') return RASIPADDR{};
        if (*p < L'0' || *p > L'9') return RASIPADDR{};
        for (; *p >= L'0' && *p <= L'9'; ++p) {
            v[i] = v[i] * 10 + static_cast<unsigned>(*p - L'0');
            if (v[i] > 255) return RASIPADDR{};
        }
    }
    return RASIPADDR{static_cast<BYTE>(v[0]), static_cast<BYTE>(v[1]), static_cast<BYTE>(v[2]), static_cast<BYTE>(v[3])};
}

bool IsValidEntryName(const CString& n) {
    if (n.IsEmpty() || n.GetLength() > RAS_MaxEntryName || n[0] == '.') return false;
    // Trimmed as a copy: blanks around a name are allowed, only a name of nothing else is not.
    CString trimmed(n);
    if (trimmed.Trim().IsEmpty()) return false;
    for (int i = 0; i < n.GetLength(); ++i)
        if (n[i] < 0x20 || std::wcschr(L"\\/:*?\"<>|[]", n[i]) != nullptr) return false;
    return true;
}

// The keys must match those RasSetEntryProperties writes; a key renamed on one side alone would
// read back as 0 or empty without an error.
void ReadPhonebookEntry(const EntryValue& value, RASENTRY* e) {
    auto num = [&](LPCTSTR key) { return Number(value(key)); };
    e->dwfOptions = num(_T("Options"));
    e->dwfOptions2 = num(_T("Options2"));
    e->dwCountryID = num(_T("CountryID"));
    e->dwCountryCode = num(_T("CountryCode"));
    CopyText(e->szAreaCode, RAS_MaxAreaCode + 1, value(_T("AreaCode")));
    CopyText(e->szLocalPhoneNumber, RAS_MaxPhoneNumber + 1, value(_T("PhoneNumber")));
    e->ipaddr = ParseIpAddress(value(_T("IpAddress")));
    e->ipaddrDns = ParseIpAddress(value(_T("IpDnsAddress")));
    e->ipaddrDnsAlt = ParseIpAddress(value(_T("IpDns2Address")));
    e->ipaddrWins = ParseIpAddress(value(_T("IpWinsAddress")));
    e->ipaddrWinsAlt = ParseIpAddress(value(_T("IpWins2Address")));
    e->dwFrameSize = num(_T("FrameSize"));
    e->dwfNetProtocols = num(_T("NetProtocols"));
    e->dwFramingProtocol = num(_T("Framing"));
    CopyText(e->szScript, MAX_PATH, value(_T("Script")));
    CopyText(e->szAutodialDll, MAX_PATH, value(_T("AutodialDll")));
    CopyText(e->szAutodialFunc, MAX_PATH, value(_T("AutodialFunc")));
    CopyText(e->szDeviceType, RAS_MaxDeviceType + 1, value(_T("DeviceType")));
    CopyText(e->szDeviceName, RAS_MaxDeviceName + 1, value(_T("Device")));
    CopyText(e->szCallbackNumber, RAS_MaxCallbackNumber + 1, value(_T("CallbackNumber")));
    e->dwType = num(_T("Type"));
    e->dwEncryptionType = num(_T("Encryption"));
}

}  // namespace ras
