/*
 * Decodes message bytes into a string once, in the constructor, and afterwards only reads that
 * string. Empty or null input, an unknown scheme and a failed GSM conversion all leave the text
 * empty.
 */
#include "sms/SmsContentCodeConversion.h"

#include "util/TextConvert.h"
#include "util/UTStringA.h"
#include "util/WriteLog.h"

#include <cstring>
#include <new>
#include <string>

CSmsContentCodeConversion::CSmsContentCodeConversion(const CString& strText) : m_strText(strText) {}

CSmsContentCodeConversion::CSmsContentCodeConversion(const BYTE* pData, int nLength, int nScheme) {
    if (pData == nullptr || nLength <= 0) return;
    const size_t length = static_cast<size_t>(nLength);
    switch (nScheme) {
        case 0: {
            // Room for one character per byte and a terminator.
            m_pWork = new WCHAR[length + 1]();
            DWORD produced = 0;
            // Both sizes are in bytes: 3 input bytes get a buffer of 4 units, passed as 8, and 6
            // bytes produced make 3 characters.
            if (GsmToUcs(pData, static_cast<DWORD>(length), m_pWork, static_cast<DWORD>(2 * (length + 1)), &produced))
                m_strText = CString(m_pWork, static_cast<int>(produced / 2));
            delete[] m_pWork;
            m_pWork = nullptr;
            break;
        }
        case 1: {
            // An odd last byte is dropped: 5 bytes give 2 units. Copying avoids reading pData as
            // 16-bit units, which it may not be aligned for.
            const size_t units = length / 2;
            std::u16string text(units, u'\0');
            std::memcpy(text.data(), pData, units * 2);
            m_strText = CString(text.c_str(), static_cast<int>(units));
            break;
        }
        case 3: {
            // The text ends at the first zero byte, or at length when there is none.
            std::string bytes(reinterpret_cast<const char*>(pData), strnlen(reinterpret_cast<const char*>(pData), length));
            m_strText = CString(bytes.c_str());
            break;
        }
        default:
            WriteLog(LOG_MOD_SMS, LOG_ERROR, CString(L"CSmsContentCodeConversion: unknown coding scheme"), __FILE__,
                     __LINE__, nScheme);
            break;
    }
}

CSmsContentCodeConversion::~CSmsContentCodeConversion() {
    delete[] m_pAnsiText;
    delete[] m_pWork;
}

BOOL CSmsContentCodeConversion::IsAsciiText() const {
    for (char16_t unit : m_strText.Utf16())
        if (unit > 127) return FALSE;
    return TRUE;
}

// The cached buffer stays valid until the object is destroyed, so callers must neither free it nor
// keep it longer.
const char* CSmsContentCodeConversion::GetAnsiText() {
    if (m_pAnsiText == nullptr) {
        std::string ansi;
        if (IsAsciiText()) ansi = CUTStringA(m_strText).GetBuffer();
        m_pAnsiText = new char[ansi.size() + 1];
        std::memcpy(m_pAnsiText, ansi.c_str(), ansi.size() + 1);
    }
    return m_pAnsiText;
}
