/*
 * Checks PIN and PUK text for length and digits, and overwrites the buffers of codes that are no
 * longer needed. PinMaxLength supplies the upper limit that a caller hands to IsValidPin.
 */
#include "set/PinCode.h"

#include "common/IniData.h"

#include <algorithm>

namespace pincode {

int PinMaxLength()
{
    CIniData sys;
    int length = 0;
    // The tests stop at the first that fails, so length is compared only after it was read. A
    // configured 6 is returned; 3 or 9 gives 8.
    if (!sys.Init(_T("SysConfig.dat")) || !sys.GetPINMaxLen(length) || length < kPinMinLen || length > kPinMaxLen)
        return kPinMaxLen;
    return length;
}

// Empty text passes, so a caller that needs a code must test the length too, as IsValidPin and
// IsValidPuk do.
BOOL IsDigits(const CString& code)
{
    for (int i = 0; i < code.GetLength(); ++i)
        if (code[i] < L'0' || code[i] > L'9')
            return FALSE;
    return TRUE;
}

BOOL IsValidPin(const CString& code, int maxLen)
{
    const int n = code.GetLength();
    return n >= kPinMinLen && n <= maxLen && IsDigits(code) ? TRUE : FALSE;
}

BOOL IsValidPuk(const CString& code)
{
    return code.GetLength() == kPukLen && IsDigits(code) ? TRUE : FALSE;
}

void Wipe(CString& code)
{
    std::wstring& s = code.str();
    // Through a volatile pointer the writes must be carried out; plain writes just before clear()
    // could be optimized away.
    volatile wchar_t* p = s.data();
    for (size_t i = 0; i < s.size(); ++i)
        p[i] = L'\0';
    s.clear();
}

}  // namespace pincode

CPinCodeA::CPinCodeA(const CString& code)
{
    // Only digits get this far; they are the same in every code page.
    m_text = nkdm::WideToCodePage(CP_ACP, code.str());
}

CPinCodeA::~CPinCodeA()
{
    // Overwritten through volatile for the same reason as in Wipe.
    volatile char* p = m_text.data();
    for (size_t i = 0; i < m_text.size(); ++i)
        p[i] = '\0';
    m_text.clear();
}
