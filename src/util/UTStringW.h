// Owning holder of a wide text converted from the ANSI code page.
#pragma once

#include <win/win.h>

class CUTStringW {
public:
    CUTStringW();
    explicit CUTStringW(const char* text);
    CUTStringW(const CUTStringW& other);
    CUTStringW& operator=(const CUTStringW& other);
    CUTStringW& operator=(const wchar_t* text);
    virtual ~CUTStringW();

    void Free();

    const wchar_t* GetBuffer() const { return m_buffer != nullptr ? m_buffer : L""; }
    operator const wchar_t*() const { return GetBuffer(); }

private:
    void Convert(const char* text);
    void Copy(const wchar_t* text);

    wchar_t* m_buffer;
};
