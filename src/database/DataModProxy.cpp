/*
 * Forwards to the target's Modify and answers FALSE for a null target.
 */
#include "database/DataModProxy.h"

BOOL CDataModProxy::Execute(IDataOp* pTarget, IDataOp* pData) { return pTarget ? pTarget->Modify(pData) : FALSE; }
