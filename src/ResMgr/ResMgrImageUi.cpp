// Pictures of the resource manager through the window layer's drawing objects.
#include "ResMgr/ResMgr.h"

#include "util/WriteLog.h"

#include <ui/gdi.h>

HANDLE CResMgr::LoadImageFromFile(const CString& path, UINT imageType)
{
    return LoadImage(nullptr, path, imageType, 0, 0, LR_LOADFROMFILE);
}

void CResMgr::FreeImage(HANDLE handle, UINT imageType)
{
    if (handle == nullptr)
        return;
    if (imageType == IMAGE_ICON)
        DestroyIcon(static_cast<HICON>(handle));
    else
        DeleteObject(static_cast<HGDIOBJ>(handle));
}

BOOL CResMgr::GetBitmap(LPCTSTR id, CBitmap& bitmap)
{
    // The caller's earlier handle is let go, not deleted: it may be one of ours.
    if (bitmap.GetSafeHandle() != nullptr)
        bitmap.Detach();
    const auto it = id != nullptr ? m_images.find(id) : m_images.end();
    if (it == m_images.end() || it->second.type != IMAGE_BITMAP) {
        CString msg = CString(_T("No bitmap loaded for ")) + (id != nullptr ? id : _T("(null)"));
        WriteLog(0, 4, &msg, __FILE__, __LINE__);
        return FALSE;
    }
    // Attached, not copied: the handle stays the manager's, and the caller detaches it.
    bitmap.Attach(it->second.handle);
    return TRUE;
}
