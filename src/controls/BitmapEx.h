// A bitmap object that borrows its handle (from the resource manager's cache or
// from its owner) and never deletes it.
#pragma once

#include <ui/gdi.h>

class CBitmapEx : public CBitmap {
public:
    CBitmapEx() = default;
    // Lets the handle go before the base class would delete it.
    ~CBitmapEx() override;

    // Takes the handle without copying it; a handle held before is let go, not deleted.
    BOOL Attach(HGDIOBJ handle);
    // Lets the handle go without deleting it.
    void Release();
};
