// An object started after construction and stopped before destruction.
#pragma once

class ILazyInitObject
{
public:
    virtual ~ILazyInitObject() = default;
    virtual int LazyInit() = 0;
    virtual void LazyUninit() = 0;
};
