// Operation DATA_OP_RMV: removes through the target's Remove.
#pragma once

#include "database/IDataOpProxy.h"

class CDataRmvProxy : public IDataOpProxy {
public:
    CDataRmvProxy() : IDataOpProxy(DATA_OP_RMV) {}
    BOOL Execute(IDataOp* pTarget, IDataOp* pData) override;
};

extern CDataRmvProxy g_DataRmvProxy;
