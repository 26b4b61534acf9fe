// Message content between bytes and text, by coding scheme: 0 GSM 7-bit
// default alphabet (one code per byte), 1 UCS-2 in host order, 3 8-bit text in
// the system code page.
#pragma once

#include <win/win.h>

class CSmsContentCodeConversion {
public:
    explicit CSmsContentCodeConversion(const CString& strText);
    // Decodes length bytes; a scheme it does not know leaves the text empty.
    CSmsContentCodeConversion(const BYTE* pData, int nLength, int nScheme);
    virtual ~CSmsContentCodeConversion();
    CSmsContentCodeConversion(const CSmsContentCodeConversion&) = delete;
    CSmsContentCodeConversion& operator=(const CSmsContentCodeConversion&) = delete;

    CString GetText() const { return m_strText; }
    // TRUE when the text is empty or no UTF-16 unit of it is above 127.
    BOOL IsAsciiText() const;
    // The 8-bit form, built on the first call and owned by the object; empty
    // when the text needs UCS-2.
    const char* GetAnsiText();

private:
    CString m_strText;
    char* m_pAnsiText = nullptr;
    WCHAR* m_pWork = nullptr;
};
