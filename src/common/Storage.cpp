/*
 * Holds the forwarding services in three parallel vectors, where one index names the same service
 * in each. AddCFItem fills them, the getters return an empty string for an index out of range, and
 * ConvertPlusNumber searches the registration codes.
 */
#include "common/Storage.h"

CStorage* CStorage::Instance() {
    static CStorage instance;
    return &instance;
}

CStorage::CStorage() : m_nCount(0) {}

CStorage::~CStorage() = default;

int CStorage::AddCFItem(const CString& type, const CString& regCode, const CString& deregCode) {
    if (type.IsEmpty() || (regCode.IsEmpty() && deregCode.IsEmpty())) return -1;
    // All three vectors must grow together with m_nCount, the bound InRange checks.
    m_deregCodes.push_back(deregCode);
    m_regCodes.push_back(regCode);
    m_types.push_back(type);
    ++m_nCount;
    return 0;
}

CString CStorage::GetCFType(int index) const { return InRange(index) ? m_types[index] : CString(); }

CString CStorage::GetRegCode(int index) const { return InRange(index) ? m_regCodes[index] : CString(); }

CString CStorage::GetDeregCode(int index) const { return InRange(index) ? m_deregCodes[index] : CString(); }

void CStorage::ConvertPlusNumber(CString& out, const CString& dialled) const {
    int plus = dialled.Find(L'+');
    if (plus < 0) {
        out = dialled;
        return;
    }
    CString prefix = dialled.Left(plus);
    for (int i = 0; i < m_nCount; ++i) {
        const CString& code = m_regCodes[i];
        int dollar = code.Find(L'$');
        if (code.IsEmpty() || dollar < 0) continue;
        // With code "**21*$#", dialling "**21*+4412#" matches the prefix "**21*" and gives
        // "**21*004412#".
        if (code.Left(dollar) == prefix) {
            out = prefix + CString(L"00") + dialled.Mid(plus + 1);
            return;
        }
    }
    out = dialled;
}
