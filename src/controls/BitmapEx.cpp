/*
 * Wraps a borrowed bitmap handle, detaching it before CBitmap could delete it.
 */
#include "controls/BitmapEx.h"

CBitmapEx::~CBitmapEx()
{
    Release();
}

BOOL CBitmapEx::Attach(HGDIOBJ handle)
{
    Release();
    return CBitmap::Attach(handle);
}

void CBitmapEx::Release()
{
    Detach();
}
