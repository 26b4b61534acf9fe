// The registry of data-operation proxies by operation number.
#pragma once

#include "database/IDataOpProxy.h"

#include <map>

class CDataOpMgr {
public:
    static CDataOpMgr* Instance();
    virtual ~CDataOpMgr();

    // A later proxy with the same number replaces the earlier one.
    void Register(UINT nOpID, IDataOpProxy* pProxy);
    // 0 when no proxy has the number, else the proxy's result.
    BOOL DoOp(UINT nOpID, IDataOp* pTarget, IDataOp* pData);

private:
    CDataOpMgr() = default;
    std::map<UINT, IDataOpProxy*> m_mapProxies;
};
