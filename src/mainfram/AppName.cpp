/*
 * Asks the application object for the name first and falls back to the executable's path, cut to
 * the part between last slash and last dot.
 */
#include "mainfram/AppName.h"

#include <ui/app.h>

void (*g_pfnAppHelp)() = nullptr;

CString AppExeName()
{
    if (CWinApp* app = AfxGetApp()) {
        if (app->m_pszExeName != nullptr && *app->m_pszExeName != 0)
            return app->m_pszExeName;
    }
    TCHAR path[MAX_PATH + 1] = {};
    if (GetModuleFileName(nullptr, path, MAX_PATH) == 0)
        return _T("nKDM");
    CString name(path);
    const int slash = name.ReverseFind(_T('/'));
    if (slash >= 0)
        name = name.Mid(slash + 1);
    const int dot = name.ReverseFind(_T('.'));
    if (dot > 0)
        name = name.Left(dot);
    return name;
}
