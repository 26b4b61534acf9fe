/*
 * Keeps the values of the Run key as desktop entry files in the autostart folder of the user's
 * configuration. Opening or creating accepts that key alone and hands out a fixed token, which the
 * set, delete and close calls compare with the handle they get. Setting a value takes the program
 * path from the registry data, quotes it for the Exec line, makes the folders and replaces the
 * file whole. Nothing is cached: the folder is worked out from the environment at each use.
 */
#include <shell/runkey.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// The one key there is; its handle is a fixed token.
HKEY RunKeyHandle() {
    // Only the address matters. Opens share it and hold no state of their own, so closing has
    // nothing to free.
    static int token;
    return reinterpret_cast<HKEY>(&token);
}

bool IsRunKey(HKEY root, LPCTSTR subKey) {
    // Both roots lead to the same per-user file, so a value set through one is also replaced or
    // deleted through the other.
    if (root != HKEY_LOCAL_MACHINE && root != HKEY_CURRENT_USER) return false;
    if (subKey == nullptr) return false;
    return CString(subKey).CompareNoCase(_T("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run")) == 0;
}

std::string ConfigDir() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return std::string(home) + "/.config";
    return {};
}

// A value name becomes a file name: nothing that leaves the folder or hides the file.
bool SafeName(const CString& name) {
    // The leading dot rule refuses "." and ".." as well as hidden files.
    if (name.IsEmpty() || name[0] == '.' || name.GetLength() > 200) return false;
    for (int i = 0; i < name.GetLength(); ++i)
        if (name[i] < 0x20 || name[i] == 0x7F || name[i] == '/' || name[i] == '\\') return false;
    return true;
}

// The program's path as an entry's Exec value: quoted, with what the entry format and the
// quoting give a meaning escaped; false for texts that cannot stand there.
bool QuoteExec(const std::string& path, std::string& out) {
    out = "\"";
    for (const char c : path) {
        // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative and refuse
        // them as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
        if (c == '"' || c == '`' || c == '$') out += '\\';
        if (c == '\\') {
            // Two levels of escaping are undone on reading, the entry's string format and then the
            // quoting, so one backslash is written as four.
            out += "\\\\\\\\";
            continue;
        }
        if (c == '%') {
            out += "%%";
            continue;
        }
        out += c;
    }
    out += '"';
    return true;
}

bool MakeFolders(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); ++i) {
        // Stops at each slash and at the end, so "/home/u/.config" tries "/home", "/home/u" and
        // then the whole path. Starting at 1 keeps the root slash from giving an empty part.
        if (i < dir.size() && dir[i] != '/') continue;
        std::string part = dir.substr(0, i);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST also comes back for a plain file of that name, so the last part is checked to be a
    // folder.
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteWhole(const std::string& path, const std::string& text) {
    // The temporary file lies in the same folder, so the rename replaces the entry in one step and
    // a reader finds the old text or the new, never half of one.
    const std::string temp = path + ".tmp";
    // A leftover from an interrupted write would make O_EXCL fail.
    unlink(temp.c_str());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is closed after a failed write
    // too.
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

// The name is not checked here; the calls that write or delete run SafeName first.
CString RegRunValuePath(LPCTSTR name) {
    std::string dir = ConfigDir();
    if (dir.empty() || name == nullptr) return CString();
    return CString::FromUtf8(dir + "/autostart/") + name + _T(".desktop");
}

LONG RegOpenKeyEx(HKEY root, LPCTSTR subKey, DWORD, REGSAM, HKEY* result) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (!IsRunKey(root, subKey) || ConfigDir().empty()) return ERROR_FILE_NOT_FOUND;
    *result = RunKeyHandle();
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY root, LPCTSTR subKey, DWORD, LPTSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                    HKEY* result, LPDWORD disposition) {
    LONG err = RegOpenKeyEx(root, subKey, 0, access, result);
    if (err == ERROR_SUCCESS && disposition != nullptr) *disposition = REG_OPENED_EXISTING_KEY;
    // No other key can be made, so "not found" from the open becomes "access denied" for a create.
    return err == ERROR_FILE_NOT_FOUND ? ERROR_ACCESS_DENIED : err;
}

LONG RegSetValueEx(HKEY key, LPCTSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (key != RunKeyHandle() || name == nullptr || type != REG_SZ || data == nullptr) return ERROR_INVALID_PARAMETER;
    if (!SafeName(name)) return ERROR_INVALID_PARAMETER;
    // The text up to its NUL, never past the given size.
    const auto* text = reinterpret_cast<const TCHAR*>(data);
    // A trailing odd byte is dropped by the division, and a missing NUL is accepted.
    size_t units = size / sizeof(TCHAR), n = 0;
    while (n < units && text[n] != 0) ++n;
    CString value(std::wstring(text, n));
    if (value.GetLength() >= 2 && value[0] == '"' && value[value.GetLength() - 1] == '"')
        value = value.Mid(1, value.GetLength() - 2);
    std::string exec;
    // One surrounding pair of quotes is gone by now. Text such as "a" -x keeps its quotes, since
    // it does not end in one, and is refused here.
    if (value.IsEmpty() || value.Find(_T('"')) >= 0 || !QuoteExec(value.Utf8(), exec)) return ERROR_INVALID_PARAMETER;
    std::string dir = ConfigDir() + "/autostart";
    if (!MakeFolders(dir)) return ERROR_WRITE_FAULT;
    // SafeName has refused control characters, so the name cannot break the line and add keys to
    // the entry.
    std::string entry = "[Desktop Entry]\nType=Application\nName=" + CString(name).Utf8() + "\nExec=" + exec +
                        "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    return WriteWhole(RegRunValuePath(name).Utf8(), entry) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

LONG RegDeleteValue(HKEY key, LPCTSTR name) {
    if (key != RunKeyHandle() || name == nullptr) return ERROR_INVALID_PARAMETER;
    // Such a name can never have been written by RegSetValueEx, so it counts as missing.
    if (!SafeName(name)) return ERROR_FILE_NOT_FOUND;
    std::string path = RegRunValuePath(name).Utf8();
    if (unlink(path.c_str()) == 0) return ERROR_SUCCESS;
    return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
}

LONG RegCloseKey(HKEY key) { return key == RunKeyHandle() ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }
