/*
 * Converts wide text to the ANSI code page and owns the result in a heap buffer. Constructors and
 * assignments fill the buffer through Copy for narrow text or Convert for wide text. Both
 * overwrite m_buffer without freeing it, so the caller must release or save the old one first.
 */
#include "util/UTStringA.h"

#include <cstring>

CUTStringA::CUTStringA() : m_buffer(nullptr) { Copy(""); }

CUTStringA::CUTStringA(const wchar_t* text) : m_buffer(nullptr) { Convert(text); }

CUTStringA::CUTStringA(const CUTStringA& other) : m_buffer(nullptr) { Copy(other.GetBuffer()); }

CUTStringA& CUTStringA::operator=(const CUTStringA& other)
{
    if (this != &other) {
        char* old = m_buffer;
        m_buffer = nullptr;
        Copy(other.GetBuffer());
        delete[] old;
    }
    return *this;
}

CUTStringA& CUTStringA::operator=(const wchar_t* text)
{
    Free();
    Convert(text);
    return *this;
}

CUTStringA::~CUTStringA() { Free(); }

void CUTStringA::Free()
{
    delete[] m_buffer;
    // GetBuffer then answers an empty text, and another Free does no harm.
    m_buffer = nullptr;
}

void CUTStringA::Copy(const char* text)
{
    const size_t n = std::strlen(text);
    m_buffer = new char[n + 1];
    std::memcpy(m_buffer, text, n + 1);
}

void CUTStringA::Convert(const wchar_t* text)
{
    if (text == nullptr) {
        Copy("");
        return;
    }
    // The length -1 makes size include the NUL.
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        Copy("");
        return;
    }
    m_buffer = new char[size];
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, m_buffer, size, nullptr, nullptr) <= 0)
        m_buffer[0] = '\0';
    m_buffer[size - 1] = '\0';
}
