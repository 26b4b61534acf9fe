/*
 * Forwards to the target's Add and answers FALSE for a null target.
 */
#include "database/DataAddProxy.h"

BOOL CDataAddProxy::Execute(IDataOp* pTarget, IDataOp* pData) { return pTarget ? pTarget->Add(pData) : FALSE; }
