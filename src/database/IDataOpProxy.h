// One data operation by number: a proxy applies its operation to any target.
// A proxy registers itself with CDataOpMgr under its number when it is built.
#pragma once

#include "database/IDataOp.h"

// Operation numbers; a change kind is the number of the operation that applies it.
constexpr UINT DATA_OP_ADD = 0;
constexpr UINT DATA_OP_MOD = 1;
constexpr UINT DATA_OP_RMV = 2;
constexpr UINT DATA_OP_GET = 3;

class IDataOpProxy {
public:
    explicit IDataOpProxy(UINT nOpID);
    virtual ~IDataOpProxy();
    IDataOpProxy(const IDataOpProxy&) = delete;
    IDataOpProxy& operator=(const IDataOpProxy&) = delete;

    virtual BOOL Execute(IDataOp* pTarget, IDataOp* pData) = 0;

    UINT m_nOpID;
};
