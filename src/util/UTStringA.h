// Owning holder of a text converted from the program's wide text to the ANSI code page.
#pragma once

#include <win/win.h>

class CUTStringA {
public:
    CUTStringA();
    explicit CUTStringA(const wchar_t* text);
    CUTStringA(const CUTStringA& other);
    CUTStringA& operator=(const CUTStringA& other);
    CUTStringA& operator=(const wchar_t* text);
    virtual ~CUTStringA();

    void Free();

    const char* GetBuffer() const { return m_buffer != nullptr ? m_buffer : ""; }
    operator const char*() const { return GetBuffer(); }

private:
    void Convert(const wchar_t* text);
    void Copy(const char* text);

    char* m_buffer;
};
