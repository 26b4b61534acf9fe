/*
 * Building a proxy enters its address in the registry, which Instance() creates on first use.
 */
#include "database/IDataOpProxy.h"

#include "database/DataOpMgr.h"

IDataOpProxy::IDataOpProxy(UINT nOpID) : m_nOpID(nOpID) { CDataOpMgr::Instance()->Register(nOpID, this); }

IDataOpProxy::~IDataOpProxy() = default;
