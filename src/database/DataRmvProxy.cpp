/*
 * Forwards to the target's Remove and answers FALSE for a null target.
 */
#include "database/DataRmvProxy.h"

BOOL CDataRmvProxy::Execute(IDataOp* pTarget, IDataOp* pData) { return pTarget ? pTarget->Remove(pData) : FALSE; }
