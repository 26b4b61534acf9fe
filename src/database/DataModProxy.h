// Operation DATA_OP_MOD: modifies through the target's Modify.
#pragma once

#include "database/IDataOpProxy.h"

class CDataModProxy : public IDataOpProxy {
public:
    CDataModProxy() : IDataOpProxy(DATA_OP_MOD) {}
    BOOL Execute(IDataOp* pTarget, IDataOp* pData) override;
};

extern CDataModProxy g_DataModProxy;
