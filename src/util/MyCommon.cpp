/*
 * Tells whether wide text can be converted to the ANSI code page without loss.
 */
#include "util/MyCommon.h"

#include "util/TextConvert.h"

CMyCommon::CMyCommon() = default;

CMyCommon::~CMyCommon() = default;

BOOL CMyCommon::IsAnsiConvertible(const wchar_t* text)
{
    if (text == nullptr)
        return FALSE;
    BOOL usedDefault = FALSE;
    // Only measures; usedDefault turns TRUE when some character has no ANSI form.
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, &usedDefault);
    return size > 0 && !usedDefault;
}

BOOL CMyCommon::IsUnicodeText(const wchar_t* text) const
{
    return text != nullptr && IsUcs2Text(text) && !IsAnsiConvertible(text);
}
