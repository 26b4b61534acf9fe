// Loads the device library, binds its exports into the function table and
// starts it; unloads it at shutdown.
#pragma once

#include <win/win.h>

#include "HostAPI.h"

// The function table: Api<export> for each of the 104 exports, NULL until
// bound and again after the library is unloaded. Every optional pointer is
// tested before use; the required ones are all set once LoadDll succeeded.
#define NKDM_API_POINTER_(name, params) extern PFN_##name Api##name;
HOSTAPI_EXPORTS(NKDM_API_POINTER_, NKDM_API_POINTER_)
#undef NKDM_API_POINTER_

class CApiLoader {
public:
    CApiLoader();
    // Does not unload: the shutdown sequence calls FreeDll itself.
    ~CApiLoader();
    CApiLoader(const CApiLoader&) = delete;
    CApiLoader& operator=(const CApiLoader&) = delete;

    // Loads "HostAPI.dll" (HostAPI.so of the program folder, by full path)
    // and binds the table. FALSE: the library is missing or lacks a
    // required export.
    BOOL LoadDll();
    // Binds every pointer; TRUE when all required ones are set.
    BOOL GetApiFunctions();
    // Starts the library (RZAPILoad); observers may already be registered.
    BOOL LoadApi();
    // Unloads the library and clears the table. TRUE also when nothing is
    // loaded; on failure the handle and the table stay.
    BOOL FreeDll();

    HMODULE GetModule() const { return m_hModule; }

    // The ten exports a library may lack.
    static bool IsOptionalExport(const char* name);

private:
    HMODULE m_hModule;
};
