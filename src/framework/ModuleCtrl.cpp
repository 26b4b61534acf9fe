#include "framework/ModuleCtrl.h"

#include "common/SysInfo.h"
#include "util/IniFile.h"

CModuleCtrl* CModuleCtrl::Instance() {
    static CModuleCtrl instance(CSysInfo::GetAppDir() + _T("SysConfig.dat"));
    return &instance;
}

CModuleCtrl::CModuleCtrl(LPCTSTR configPath) : m_pModules(new DWORD(kAllModules)) {
    CIniFile ini(configPath);
    *m_pModules = ModuleSetFromValue(ini.GetInt(_T("ModuleCtrl"), _T("LoadedModule"), kAllModules));
}

CModuleCtrl::~CModuleCtrl() { delete m_pModules; }

DWORD CModuleCtrl::ModuleSetFromValue(int value) {
    // Negative values count as out of range too: as a bit set they could clear every module.
    if (value <= 0 || value > kAllModules) return kAllModules;
    return static_cast<DWORD>(value);
}

BOOL CModuleCtrl::IsModuleLoaded(UINT index) const {
    if (index >= 32) return FALSE;
    return (*m_pModules >> index) & 1u ? TRUE : FALSE;
}
