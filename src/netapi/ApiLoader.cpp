#include "netapi/ApiLoader.h"

#include <cstring>

#include "util/WriteLog.h"

#define NKDM_API_DEFINE_(name, params) PFN_##name Api##name = nullptr;
HOSTAPI_EXPORTS(NKDM_API_DEFINE_, NKDM_API_DEFINE_)
#undef NKDM_API_DEFINE_

namespace {

struct ApiSlot {
    const char* name;
    void (*set)(FARPROC proc);  // stores proc, typed, in the export's pointer
    bool optional;
};

#define NKDM_API_SLOT_(name, optional) \
    {#name, [](FARPROC proc) { Api##name = reinterpret_cast<PFN_##name>(proc); }, optional},
#define NKDM_API_REQUIRED_(name, params) NKDM_API_SLOT_(name, false)
#define NKDM_API_OPTIONAL_(name, params) NKDM_API_SLOT_(name, true)
const ApiSlot kSlots[] = {HOSTAPI_EXPORTS(NKDM_API_REQUIRED_, NKDM_API_OPTIONAL_)};
#undef NKDM_API_REQUIRED_
#undef NKDM_API_OPTIONAL_
#undef NKDM_API_SLOT_

static_assert(sizeof(kSlots) / sizeof(kSlots[0]) == 104, "one pointer per export");

void Log(WORD level, const wchar_t* text, long first = 0) {
    CString message(text);
    WriteLog(LOG_MOD_GENERAL, level, &message, __FILE__, __LINE__, first);
}

// How the logging tells the library that a viewer came or went.
void NotifyLibraryDebugView(BOOL open) {
    PFN_DebugViewOpen fn = ApiDebugViewOpen;
    if (fn != nullptr) fn(open ? 1 : 0);
}

void ClearTable() {
    for (const ApiSlot& slot : kSlots) slot.set(nullptr);
}

}  // namespace

CApiLoader::CApiLoader() : m_hModule(nullptr) {}

CApiLoader::~CApiLoader() { m_hModule = nullptr; }

bool CApiLoader::IsOptionalExport(const char* name) {
    for (const ApiSlot& slot : kSlots)
        if (std::strcmp(slot.name, name) == 0) return slot.optional;
    return false;
}

BOOL CApiLoader::LoadDll() {
    if (m_hModule == nullptr) {
        // The platform loads only the program folder's file, by its full
        // path: a library planted elsewhere on a search path is never run.
        m_hModule = LoadLibrary(_T("HostAPI.dll"));
        if (m_hModule == nullptr) {
            Log(LOG_ERROR, L"Load API DLL FAILED!", static_cast<long>(GetLastError()));
            return FALSE;
        }
    }
    return GetApiFunctions();
}

BOOL CApiLoader::GetApiFunctions() {
    if (m_hModule == nullptr) return FALSE;
    bool complete = true;
    for (const ApiSlot& slot : kSlots) {
        FARPROC proc = GetProcAddress(m_hModule, slot.name);
        slot.set(proc);
        if (proc == nullptr && !slot.optional) complete = false;
    }
    if (!complete) {
        Log(LOG_ERROR, L"Some of Api's functions are NULL!");
        return FALSE;
    }
    SetDebugViewNotify(&NotifyLibraryDebugView);
    return TRUE;
}

BOOL CApiLoader::LoadApi() {
    uint32_t err = 0;
    if (ApiRZAPILoad != nullptr && ApiRZAPILoad(&err)) {
        Log(LOG_TRACE, L"Load API successfully!", static_cast<long>(err));
        return TRUE;
    }
    Log(LOG_ERROR, L"Load API FAILED!", static_cast<long>(err));
    return FALSE;
}

BOOL CApiLoader::FreeDll() {
    if (m_hModule == nullptr) return TRUE;
    // Nothing may call into the library once its code is gone: the logging
    // forgets it first, and the table is emptied with the unload.
    SetDebugViewNotify(nullptr);
    if (!FreeLibrary(m_hModule)) {
        SetDebugViewNotify(&NotifyLibraryDebugView);
        Log(LOG_ERROR, L"Free Dll FAILED!");
        return FALSE;
    }
    ClearTable();
    Log(LOG_FUNC, L"Free Dll SUCCEED!");
    m_hModule = nullptr;
    return TRUE;
}
