/*
 * Keeps wide text in a heap buffer of its own, either converted from the ANSI code page or copied
 * from wide text. Construction from narrow text goes through Convert, while assignment takes wide
 * text and goes through Copy. Both set m_buffer without freeing the old one, which is why the
 * assignments hold it in old until the copy is made.
 */
#include "util/UTStringW.h"

#include <cwchar>

CUTStringW::CUTStringW() : m_buffer(nullptr) { Copy(L""); }

CUTStringW::CUTStringW(const char* text) : m_buffer(nullptr) { Convert(text); }

CUTStringW::CUTStringW(const CUTStringW& other) : m_buffer(nullptr) { Copy(other.GetBuffer()); }

CUTStringW& CUTStringW::operator=(const CUTStringW& other)
{
    if (this != &other) {
        wchar_t* old = m_buffer;
        m_buffer = nullptr;
        Copy(other.GetBuffer());
        delete[] old;
    }
    return *this;
}

CUTStringW& CUTStringW::operator=(const wchar_t* text)
{
    // Copy first: the text may live in our own buffer.
    wchar_t* old = m_buffer;
    m_buffer = nullptr;
    Copy(text != nullptr ? text : L"");
    delete[] old;
    return *this;
}

CUTStringW::~CUTStringW() { Free(); }

void CUTStringW::Free()
{
    delete[] m_buffer;
    m_buffer = nullptr;
}

void CUTStringW::Copy(const wchar_t* text)
{
    // The text must not be NULL; callers pass an empty text instead.
    const size_t n = std::wcslen(text);
    m_buffer = new wchar_t[n + 1];
    std::wmemcpy(m_buffer, text, n + 1);
}

void CUTStringW::Convert(const char* text)
{
    if (text == nullptr) {
        Copy(L"");
        return;
    }
    // Asks for the size in units, NUL included; 0 means failure and leaves an empty text.
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, static_cast<LPWSTR>(nullptr), 0);
    if (size <= 0) {
        Copy(L"");
        return;
    }
    m_buffer = new wchar_t[size];
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, m_buffer, size) <= 0)
        m_buffer[0] = L'\0';
    m_buffer[size - 1] = L'\0';
}
