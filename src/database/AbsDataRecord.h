// A data record of a data set: it applies the data operations to itself and
// clones itself for the observers of its data set.
#pragma once

#include "database/IDataOp.h"

class CAbsDataRecord : public IDataOp {
public:
    explicit CAbsDataRecord(int nDataSetID);
    CAbsDataRecord(const CAbsDataRecord& other);
    CAbsDataRecord& operator=(const CAbsDataRecord& other);
    ~CAbsDataRecord() override;

    // A new heap copy, owned by the caller.
    virtual CAbsDataRecord* Clone() const = 0;

    int m_nDataSetID;
};
