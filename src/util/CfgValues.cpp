/*
 * Converts configuration texts into numbers, lists and colours without keeping state. Malformed
 * numbers do not fail: they give 0 or the value of their leading digits.
 */
#include "util/CfgValues.h"

#include <climits>

int ParseCfgInt(LPCTSTR text)
{
    if (text == nullptr)
        return 0;
    const TCHAR* p = text;
    while (*p == _T(' ') || *p == _T('\t'))
        ++p;
    bool negative = false;
    if (*p == _T('+') || *p == _T('-'))
        negative = *p++ == _T('-');
    long long value = 0;
    for (; *p >= _T('0') && *p <= _T('9'); ++p) {
        value = value * 10 + (*p - _T('0'));
        // Clamping in each round keeps the next multiplication from overflowing. The limit is one
        // above INT_MAX so that -2147483648 still fits once negated; a positive value is lowered
        // to INT_MAX afterwards.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

std::vector<CString> SplitServiceNumbers(const CString& text, int max)
{
    std::vector<CString> numbers;
    CString value = text;
    for (int k = 0; k < max; ++k) {
        const int semi = value.Find(_T(';'));
        // "112;;911;08" gives "112", an empty entry and "911"; the unterminated "08" is dropped.
        if (semi < 0 || value.IsEmpty())
            break;
        numbers.push_back(value.Left(semi));
        value = value.Mid(semi + 1);
    }
    return numbers;
}

BOOL IsCfgWebAddress(LPCTSTR address)
{
    if (address == nullptr)
        return FALSE;
    CString a(address);
    a.Trim();
    CString lower = a;
    lower.MakeLower();
    const bool http = lower.Find(_T("http://")) == 0 && a.GetLength() > 7;
    const bool https = lower.Find(_T("https://")) == 0 && a.GetLength() > 8;
    if (!http && !https)
        return FALSE;
    for (int i = 0; i < a.GetLength(); ++i)
        if (a[i] <= _T(' ') || a[i] == 0x7F)
            return FALSE;
    return TRUE;
}

COLORREF CfgColourKey(const CString& red, const CString& green, const CString& blue)
{
    // Red takes the lowest byte: 255, 0, 255 gives 0xFF00FF. Masking wraps values outside a byte,
    // so 256 becomes 0.
    return (static_cast<DWORD>(ParseCfgInt(red)) & 0xFF) | ((static_cast<DWORD>(ParseCfgInt(green)) & 0xFF) << 8) |
           ((static_cast<DWORD>(ParseCfgInt(blue)) & 0xFF) << 16);
}
