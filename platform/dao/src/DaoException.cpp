/*
 * Builds the exception that carries the layer's errors and turns it into text for callers. The
 * details live in m_info, and m_pErrorInfo either points at that member of the same object or is
 * null when there are none, so copying has to set the pointer anew.
 */
#include <dao/DaoException.h>

#include <cwchar>

#include "Convert.h"

namespace dao::detail {

// Does not return, and callers rely on that: they use pointers and indexes right after a check
// that raises.
void Raise(long code, const std::wstring& message) { throw CDaoException(code, CString(message)); }

}  // namespace dao::detail

CDaoException::CDaoException() : m_what("database engine error without error information") {}

CDaoException::CDaoException(long errorCode, const CString& description) {
    m_info.m_lErrorCode = errorCode;
    m_info.m_strSource = L"DAO";
    m_info.m_strDescription = description;
    m_pErrorInfo = &m_info;
    m_what = "database engine error " + std::to_string(errorCode) + ": " +
             dao::detail::ToUtf8(dao::detail::W(description));
}

CDaoException::CDaoException(const CDaoException& o) : std::exception(o), m_info(o.m_info), m_what(o.m_what) {
    // Copying the pointer itself would leave it aimed at the other object's m_info, which may be
    // destroyed first, as when an exception is caught by value.
    m_pErrorInfo = o.m_pErrorInfo ? &m_info : nullptr;
}

CDaoException& CDaoException::operator=(const CDaoException& o) {
    if (this != &o) {
        m_info = o.m_info;
        m_what = o.m_what;
        m_pErrorInfo = o.m_pErrorInfo ? &m_info : nullptr;
    }
    return *this;
}

BOOL CDaoException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext) *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0) return FALSE;
    CString msg = m_pErrorInfo ? m_pErrorInfo->m_strDescription : CString(L"No error information.");
    size_t n = static_cast<size_t>(msg.GetLength());
    // Room is kept for the terminator: with nMaxError 5, an eight-character message is cut to 4
    // characters plus the null. The zero test above must come first, as nMaxError - 1 would wrap
    // around.
    if (n > nMaxError - 1) n = nMaxError - 1;
    std::wmemcpy(lpszError, static_cast<LPCTSTR>(msg), n);
    lpszError[n] = L'\0';
    return TRUE;
}
