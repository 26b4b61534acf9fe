// Which of the four page modules this build of the program carries.
#pragma once

#include <win/win.h>

// Module ids; 4 means "no module".
enum : UINT {
    MODULE_CALL = 0,
    MODULE_SMS = 1,
    MODULE_ADDRESSBOOK = 2,
    MODULE_CALLRECORD = 3,
    MODULE_COUNT = 4,
    MODULE_NONE = MODULE_COUNT,
};

class CModuleCtrl {
public:
    // Every module: two to the power of the module count, less one.
    static constexpr int kAllModules = (1 << MODULE_COUNT) - 1;

    // The switches of "SysConfig.dat" beside the executable, read on first use.
    static CModuleCtrl* Instance();

    // Reads [ModuleCtrl] "LoadedModule" of the given file.
    explicit CModuleCtrl(LPCTSTR configPath);
    CModuleCtrl(const CModuleCtrl&) = delete;
    CModuleCtrl& operator=(const CModuleCtrl&) = delete;
    virtual ~CModuleCtrl();

    BOOL IsModuleLoaded(UINT index) const;
    static BOOL IsValidModuleId(UINT id) { return id < MODULE_COUNT; }

    // The set as it was taken from the file.
    DWORD GetModuleSet() const { return *m_pModules; }

    // The set a configured value stands for: a value outside 1 to 15 selects every module,
    // so a build never ends up without pages.
    static DWORD ModuleSetFromValue(int value);

private:
    DWORD* m_pModules;
};
