/*
 * Forwards to the target's Get and answers FALSE for a null target.
 */
#include "database/DataGetProxy.h"

BOOL CDataGetProxy::Execute(IDataOp* pTarget, IDataOp* pData) { return pTarget ? pTarget->Get(pData) : FALSE; }
