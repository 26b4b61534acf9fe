// A record that knows how to apply each data operation; the argument is the
// data of the operation.
#pragma once

#include <win/win.h>

class IDataOp {
public:
    virtual ~IDataOp() = default;
    virtual BOOL Add(IDataOp* pData) = 0;
    virtual BOOL Modify(IDataOp* pData) = 0;
    virtual BOOL Remove(IDataOp* pData) = 0;
    virtual BOOL Get(IDataOp* pData) = 0;
};
