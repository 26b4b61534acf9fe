/*
 * Copies only the data set id; the IDataOp base is default-constructed on copy and left alone by
 * assignment.
 */
#include "database/AbsDataRecord.h"

CAbsDataRecord::CAbsDataRecord(int nDataSetID) : m_nDataSetID(nDataSetID) {}

CAbsDataRecord::CAbsDataRecord(const CAbsDataRecord& other) : IDataOp(), m_nDataSetID(other.m_nDataSetID) {}

CAbsDataRecord& CAbsDataRecord::operator=(const CAbsDataRecord& other) {
    if (this != &other) m_nDataSetID = other.m_nDataSetID;
    return *this;
}

CAbsDataRecord::~CAbsDataRecord() = default;
