// The call-forwarding services the operator's configuration offers, and the conversion of an
// international "+" inside a forwarding code into "00".
#pragma once

#include <win/win.h>

#include <vector>

class CStorage {
public:
    static CStorage* Instance();

    CStorage();
    CStorage(const CStorage&) = delete;
    CStorage& operator=(const CStorage&) = delete;
    virtual ~CStorage();

    // -1 (nothing added) when the type name is empty or both codes are; else 0.
    int AddCFItem(const CString& type, const CString& regCode, const CString& deregCode);
    int GetCount() const { return m_nCount; }
    CString GetCFType(int index) const;
    CString GetRegCode(int index) const;     // "$" stands for the forwarding number
    CString GetDeregCode(int index) const;

    // A "+" after the service prefix of a registration code becomes "00": out = the result.
    void ConvertPlusNumber(CString& out, const CString& dialled) const;

private:
    bool InRange(int index) const { return index >= 0 && index < m_nCount; }

    int m_nCount;
    std::vector<CString> m_deregCodes;
    std::vector<CString> m_regCodes;
    std::vector<CString> m_types;
};
