// Engine failures: every DAO operation that fails throws a CDaoException by
// value carrying the engine's error number and message. Catch it by reference.
#pragma once

#include <dao/DaoTypes.h>

#include <exception>
#include <string>

struct CDaoErrorInfo {
    long m_lErrorCode = 0;
    CString m_strSource;
    CString m_strDescription;
};

class CDaoException : public std::exception {
public:
    CDaoException();                                     // no error information
    CDaoException(long errorCode, const CString& description);
    CDaoException(const CDaoException& o);
    CDaoException& operator=(const CDaoException& o);
    ~CDaoException() override = default;

    // Null when the exception carries no error information.
    CDaoErrorInfo* m_pErrorInfo = nullptr;

    short GetErrorCount() const { return m_pErrorInfo ? 1 : 0; }
    // The engine's error number, 0 without error information.
    long GetErrorCode() const { return m_pErrorInfo ? m_pErrorInfo->m_lErrorCode : 0; }
    // Copies the message (cut to nMaxError-1 characters) into the caller's buffer.
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    CDaoErrorInfo m_info;
    std::string m_what;
};
