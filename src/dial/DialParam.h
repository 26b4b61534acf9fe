// The parameters of one dial, read from the default connection profile.
#pragma once

#include <win/win.h>

class CDialParam {
public:
    CDialParam() = default;
    virtual ~CDialParam() = default;
    CDialParam(const CDialParam&) = default;
    CDialParam& operator=(const CDialParam&) = default;

    CString m_strProfileName;
    CString m_strApn;
    DWORD m_dwIP = 0;
    DWORD m_dwIPDyn = 0;
    CString m_strNumber;
    CString m_strUser;
    CString m_strPassword;
    DWORD m_dwAuth = 0;     // 0 CHAP, 1 PAP
    DWORD m_dwDNSDyn = 0;   // high half 1: primary given; low half 1: secondary given
    DWORD m_dwDNS1 = 0;
    DWORD m_dwDNS2 = 0;
    DWORD m_dwWINSDyn = 0;
    DWORD m_dwWINS1 = 0;
    DWORD m_dwWINS2 = 0;
    CString m_strEntryName;
};
