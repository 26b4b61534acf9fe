// Operation DATA_OP_GET: reads through the target's Get.
#pragma once

#include "database/IDataOpProxy.h"

class CDataGetProxy : public IDataOpProxy {
public:
    CDataGetProxy() : IDataOpProxy(DATA_OP_GET) {}
    BOOL Execute(IDataOp* pTarget, IDataOp* pData) override;
};

extern CDataGetProxy g_DataGetProxy;
