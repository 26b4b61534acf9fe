#include "database/DataOpMgr.h"

#include "database/DataAddProxy.h"
#include "database/DataGetProxy.h"
#include "database/DataModProxy.h"
#include "database/DataRmvProxy.h"

CDataOpMgr* CDataOpMgr::Instance() {
    static CDataOpMgr instance;
    return &instance;
}

CDataOpMgr::~CDataOpMgr() = default;

void CDataOpMgr::Register(UINT nOpID, IDataOpProxy* pProxy) { m_mapProxies[nOpID] = pProxy; }

BOOL CDataOpMgr::DoOp(UINT nOpID, IDataOp* pTarget, IDataOp* pData) {
    auto it = m_mapProxies.find(nOpID);
    if (it == m_mapProxies.end() || it->second == nullptr) return FALSE;
    return it->second->Execute(pTarget, pData);
}

// The four proxies live here, beside the registry that DoOp reads, so that
// every program that uses the registry also links (and so builds and
// registers) them.
CDataAddProxy g_DataAddProxy;
CDataModProxy g_DataModProxy;
CDataRmvProxy g_DataRmvProxy;
CDataGetProxy g_DataGetProxy;
