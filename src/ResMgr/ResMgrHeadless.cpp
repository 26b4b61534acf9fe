// Builds without the window layer: no picture is loaded, every other service works.
#include "ResMgr/ResMgr.h"

HANDLE CResMgr::LoadImageFromFile(const CString&, UINT) { return nullptr; }

void CResMgr::FreeImage(HANDLE, UINT) {}
