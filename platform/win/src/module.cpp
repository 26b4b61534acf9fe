// Libraries from the program folder, and the program's paths.
#include <win/module.h>
#include <win/system.h>

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

#include "internal.h"

namespace {

// Works out the program's folder, builds paths and names from it, and wraps dlopen, dlsym and
// dlinfo as Windows-style module calls that report through SetLastError. A library name passes
// through ResolveLibrary, which maps it to a file directly in that folder or refuses it, before
// LoadLibraryA opens it. GetProgramDirUtf8 takes the folder from the SetProgramDir override first,
// then the environment, then the executable's location. The override is shared between threads and
// is read and written under the mutex from DirMx.
std::mutex& DirMx() { static auto* m = new std::mutex; return *m; }
std::string& DirOverride() { static auto* s = new std::string; return *s; }

std::string ExePath() {
    char buf[PATH_MAX];
    // readlink writes no terminating NUL, so one byte is held back for the one added below.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    buf[n] = 0;
    return buf;
}

std::string DirOf(const std::string& p) {
    size_t k = p.rfind('/');
    if (k == std::string::npos) return ".";
    return k == 0 ? "/" : p.substr(0, k);
}

std::string BaseOf(const std::string& p) {
    size_t k = p.rfind('/');
    return k == std::string::npos ? p : p.substr(k + 1);
}

std::string RealDir(const std::string& d) {
    char buf[PATH_MAX];
    if (realpath(d.c_str(), buf)) return buf;
    return d;
}

bool EndsWithNoCase(const std::string& s, const char* suffix) {
    size_t n = strlen(suffix);
    if (s.size() < n) return false;
    return strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// The file a library name stands for, or "" when it is refused.
std::string ResolveLibrary(const std::string& name) {
    std::string dir = GetProgramDirUtf8();
    if (name.empty()) return "";
    std::string file;
    if (name.find('/') == std::string::npos && name.find('\\') == std::string::npos) {
        std::string base = name;
        // "codec", "codec.dll" and "codec.DLL" become "codec.so"; a name already ending in .so
        // keeps its spelling.
        if (EndsWithNoCase(base, ".dll")) base = base.substr(0, base.size() - 4) + ".so";
        else if (!EndsWithNoCase(base, ".so")) base += ".so";
        file = dir + "/" + base;
    } else {
        if (name[0] != '/') return "";   // relative paths with folders are not looked up
        file = name;
        if (EndsWithNoCase(file, ".dll")) file = file.substr(0, file.size() - 4) + ".so";
    }
    // The file itself must lie directly in the program folder (links resolved).
    char buf[PATH_MAX];
    // realpath also fails for a missing file, so that case is refused here too and LoadLibraryA
    // reports it as access denied.
    if (!realpath(file.c_str(), buf)) return "";
    std::string real = buf;
    // Both sides are resolved, so a program folder reached through a link still matches, while a
    // link inside it to a file elsewhere does not.
    if (DirOf(real) != RealDir(dir)) return "";
    return real;
}

}  // namespace

std::string GetProgramDirUtf8() {
    {
        std::lock_guard<std::mutex> lk(DirMx());
        if (!DirOverride().empty()) return DirOverride();
    }
    // An empty variable counts as unset. Trailing slashes go, but the size test keeps a lone "/".
    if (const char* e = getenv("NKDM_BIN_DIR"); e && *e) {
        std::string d = e;
        while (d.size() > 1 && d.back() == '/') d.pop_back();
        return d;
    }
    return DirOf(ExePath());
}

CString GetProgramDir() { return CString::FromUtf8(GetProgramDirUtf8()); }

// Null or an empty string clears the override, so the next lookup falls back to the environment or
// the executable.
void SetProgramDir(LPCTSTR dir) {
    std::string d = dir ? CString(dir).Utf8() : std::string();
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    std::lock_guard<std::mutex> lk(DirMx());
    DirOverride() = d;
}

CString GetProgramFilePath(LPCTSTR name) {
    CString r = GetProgramDir();
    r += L'/';
    r += name;
    return r;
}

CString GetExecutableName() { return CString::FromUtf8(BaseOf(ExePath())); }

HMODULE LoadLibraryA(LPCSTR name) {
    if (!name) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
    std::string path = ResolveLibrary(name);
    if (path.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // A full path: the dynamic loader searches nothing.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW binds symbols during dlopen, so an unresolved function fails here instead of at its
    // first call.
    if (!h) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<HMODULE>(h);
}

HMODULE LoadLibrary(LPCTSTR name) {
    if (!name) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
    return LoadLibraryA(CString(name).Utf8().c_str());
}

BOOL FreeLibrary(HMODULE h) {
    if (!h) { SetLastError(ERROR_INVALID_HANDLE); return FALSE; }
    return dlclose(h) == 0 ? TRUE : FALSE;
}

FARPROC GetProcAddress(HMODULE h, LPCSTR name) {
    if (!h || !name) { SetLastError(ERROR_INVALID_HANDLE); return nullptr; }
    dlerror();
    void* p = dlsym(h, name);
    if (!p) { SetLastError(ERROR_PROC_NOT_FOUND); return nullptr; }
    return reinterpret_cast<FARPROC>(p);
}

DWORD GetModuleFileName(HMODULE h, LPTSTR buf, DWORD size) {
    if (!buf || size == 0) { SetLastError(ERROR_INSUFFICIENT_BUFFER); return 0; }
    std::string path;
    // The main program is reported as lying in the program folder, so an override or the
    // environment variable changes this path, while the file name still comes from the executable.
    if (!h || h == GetModuleHandle(nullptr)) {
        path = GetProgramDirUtf8() + "/" + BaseOf(ExePath());
    } else {
        struct link_map* lm = nullptr;
        if (dlinfo(h, RTLD_DI_LINKMAP, &lm) != 0 || !lm || !lm->l_name) {
            SetLastError(ERROR_INVALID_HANDLE);
            buf[0] = 0;
            return 0;
        }
        path = lm->l_name;
    }
    std::wstring w = CString::FromUtf8(path).str();
    // The text and its NUL must fit: for 10 characters, size 10 cuts to 9 and returns 10, while
    // size 11 returns 10 with ERROR_SUCCESS.
    if (w.size() >= size) {
        std::copy(w.begin(), w.begin() + (size - 1), buf);
        buf[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(w.begin(), w.end(), buf);
    buf[w.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(w.size());
}

HMODULE GetModuleHandle(LPCTSTR name) {
    if (name) { SetLastError(ERROR_MOD_NOT_FOUND); return nullptr; }
    // dlopen(nullptr) gives the main program's handle; the static keeps one for the whole process,
    // and GetModuleFileName compares against it.
    static void* self = dlopen(nullptr, RTLD_NOW);
    return static_cast<HMODULE>(self);
}

std::string nkdm::FindOnPath(const char* name) {
    const char* path = getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string dir = all.substr(start, end - start);
        // An empty entry, as in "/bin::/usr/bin", is skipped.
        if (!dir.empty()) {
            std::string full = dir + "/" + name;
            if (access(full.c_str(), X_OK) == 0) return full;
        }
        start = end + 1;
    }
    return {};
}
