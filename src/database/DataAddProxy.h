// Operation DATA_OP_ADD: adds through the target's Add.
#pragma once

#include "database/IDataOpProxy.h"

class CDataAddProxy : public IDataOpProxy {
public:
    CDataAddProxy() : IDataOpProxy(DATA_OP_ADD) {}
    BOOL Execute(IDataOp* pTarget, IDataOp* pData) override;
};

extern CDataAddProxy g_DataAddProxy;
