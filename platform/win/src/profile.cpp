// The private-profile (INI) engine.
#include <win/cstring.h>
#include <win/profile.h>
#include <win/profiletext.h>
#include <win/system.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cwctype>
#include <map>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal.h"
#include "profiledoc.h"

using namespace nkdm::internal;

namespace {

using namespace nkdm::profile;

// ---- reading with a cache that follows the disk ----

struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    // ctime moves even when a program sets mtime back, so a rewrite of equal size is still
    // noticed.
    struct timespec mtime{}, ctime{};
    bool operator==(const Identity& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

Identity IdOf(const struct stat& st) {
    Identity i;
    i.dev = st.st_dev;
    i.ino = st.st_ino;
    i.size = st.st_size;
    i.mtime = st.st_mtim;
    i.ctime = st.st_ctim;
    return i;
}

// The Doc is shared and const: a reader's pointer keeps it alive after the entry is replaced or
// the cache is cleared.
struct Cached {
    Identity id;
    std::shared_ptr<const Doc> doc;
};

struct Cache {
    // Guards map. It is not held while a file is read or parsed, so two threads may parse the same
    // file, and the later one's entry stays.
    std::mutex mx;
    std::map<std::string, Cached> map;
};
Cache& TheCache() { static auto* c = new Cache; return *c; }

bool ReadFd(int fd, std::string& out) {
    char buf[65536];
    for (;;) {
        ssize_t r = read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) return true;
        out.append(buf, static_cast<size_t>(r));
    }
}

// The file as it is on disk now; null when it does not exist or cannot be read.
std::shared_ptr<const Doc> Load(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    auto& c = TheCache();
    {
        std::lock_guard<std::mutex> lk(c.mx);
        auto it = c.map.find(path);
        if (it != c.map.end() && it->second.id == IdOf(st)) return it->second.doc;
    }
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::string bytes;
    struct stat fst;
    // The identity comes from the open descriptor, so it belongs to the file these bytes came from
    // even if path is replaced meanwhile.
    bool ok = fstat(fd, &fst) == 0 && ReadFd(fd, bytes);
    close(fd);
    if (!ok) return nullptr;
    auto doc = std::make_shared<const Doc>(Parse(bytes));
    // Only a file whose identity did not change while it was read is cached.
    if (static_cast<off_t>(bytes.size()) == fst.st_size) {
        std::lock_guard<std::mutex> lk(c.mx);
        if (c.map.size() > 64) c.map.clear();
        c.map[path] = Cached{IdOf(fst), doc};
    }
    return doc;
}

// ---- buffers ----

DWORD CopyValue(const std::wstring& v, LPTSTR buf, DWORD n) {
    if (!buf || n == 0) return 0;
    // One place is kept for the NUL, which the result does not count: "hello" with n = 4 gives
    // "hel" and 3.
    size_t k = std::min<size_t>(v.size(), n - 1);
    std::copy(v.begin(), v.begin() + k, buf);
    buf[k] = 0;
    return static_cast<DWORD>(k);
}

// Writes the strings, each with its NUL, then one more NUL. {"ab", "c"} makes 5 characters: n = 6
// takes the list whole and returns 5; n = 5 keeps the first 3, adds two NULs and returns 3.
DWORD CopyList(const std::vector<std::wstring>& items, LPTSTR buf, DWORD n) {
    if (!buf || n == 0) return 0;
    std::wstring all;
    for (auto& s : items) { all += s; all += L'\0'; }
    if (all.size() + 1 <= n) {
        std::copy(all.begin(), all.end(), buf);
        buf[all.size()] = 0;
        if (all.empty()) { if (n > 1) buf[1] = 0; return 0; }
        return static_cast<DWORD>(all.size());
    }
    if (n == 1) { buf[0] = 0; return 0; }
    // Cut: n-2 characters and two NULs.
    std::copy(all.begin(), all.begin() + (n - 2), buf);
    buf[n - 2] = 0;
    buf[n - 1] = 0;
    return n - 2;
}

// ---- writing ----

struct FileLock {
    int fd = -1;
    // Locks a separate file, ".name.lock" beside the target, because WriteAtomically replaces the
    // target by rename and a lock on it would stay with the old inode. The call waits while
    // another holder has the lock.
    explicit FileLock(const std::string& path) {
        size_t k = path.rfind('/');
        std::string dir = k == std::string::npos ? "." : path.substr(0, k);
        std::string name = k == std::string::npos ? path : path.substr(k + 1);
        std::string lp = (k == std::string::npos ? std::string() : dir + "/") + "." + name + ".lock";
        fd = open(lp.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0) while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
    }
    // Closing the descriptor releases the lock; the lock file stays on disk for the next writer.
    ~FileLock() { if (fd >= 0) close(fd); }
};

// New lines take the first ending the file uses. A lone "\r" comes only from a last line without
// "\n" and is widened to "\r\n"; a new file gets "\n".
std::string Eol(const Doc& d) {
    for (auto& l : d.lines)
        if (!l.eol.empty()) return l.eol == "\r" ? "\r\n" : l.eol;
    return "\n";
}

// mode < 0: a new file, created with the process's umask applied.
bool WriteAtomically(const std::string& path, const std::string& bytes, int mode) {
    size_t k = path.rfind('/');
    std::string dir = k == std::string::npos ? "." : path.substr(0, k);
    std::string name = k == std::string::npos ? path : path.substr(k + 1);
    static std::atomic<unsigned> counter{0};
    // The temporary file sits in the same folder because rename cannot cross file systems; process
    // id and counter keep the names of parallel writers apart.
    std::string tmp = dir + "/." + name + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
    // The replacement for an existing file starts as 0600 and gets its final mode from fchmod once
    // the bytes are written; fchmod ignores the umask, so the old mode comes back in full.
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode < 0 ? 0666 : 0600);
    if (fd < 0) { SetLastErrorFromErrno(errno); return false; }
    size_t off = 0;
    bool ok = true;
    while (off < bytes.size()) {
        ssize_t w = write(fd, bytes.data() + off, bytes.size() - off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) { ok = false; break; }
        off += static_cast<size_t>(w);
    }
    int e = errno;
    if (ok && mode >= 0) ok = fchmod(fd, static_cast<mode_t>(mode)) == 0;
    // The data must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file.
    if (ok) ok = fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmp.c_str(), path.c_str()) != 0) { e = errno; ok = false; }
    if (!ok) {
        unlink(tmp.c_str());
        SetLastErrorFromErrno(e ? e : EIO);
    }
    return ok;
}

// Applies a change to the file under its lock. change returns false when
// nothing needs writing.
template <class F> BOOL Modify(LPCTSTR file, F change) {
    if (!file) { SetLastError(ERROR_INVALID_PARAMETER); return FALSE; }
    std::string path = PathToUtf8(file);
    // Held until return, so reading, changing and replacing the file count as one step for other
    // callers of Modify.
    FileLock lock(path);
    if (lock.fd < 0) { SetLastErrorFromErrno(errno); return FALSE; }
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    // Read-only is the owner's write bit, as the attribute shows it (also for root).
    if (exists && (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR) || access(path.c_str(), W_OK) != 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    Doc d;
    if (exists) {
        auto cur = Load(path);
        if (!cur) { SetLastError(ERROR_READ_FAULT); return FALSE; }
        // A copy, because the cached Doc is shared with readers and must not change.
        d = *cur;
    }
    // Counts as success: deleting a key that is not there returns TRUE, leaves the file's times
    // alone and creates no INI file.
    if (!change(d)) return TRUE;
    int mode = exists ? static_cast<int>(st.st_mode & 07777) : -1;
    // The cache needs no update here: the rename brings another inode, so the next Load parses
    // again.
    return WriteAtomically(path, Serialise(d), mode) ? TRUE : FALSE;
}

void EnsureLastEol(Doc& d, const std::string& eol) {
    if (!d.lines.empty() && d.lines.back().eol.empty()) d.lines.back().eol = eol;
}

// Takes out each section of that name, from its header up to the next header, comments and blank
// lines included. Erasing shifts line numbers, so Index must run before the next Find.
bool DeleteSection(Doc& d, const std::wstring& fold) {
    bool changed = false;
    for (;;) {
        const Section* s = d.Find(fold);
        if (!s) break;
        d.lines.erase(d.lines.begin() + s->header, d.lines.begin() + s->end);
        d.Index();
        changed = true;
    }
    return changed;
}

bool DeleteKey(Doc& d, const std::wstring& sf, const std::wstring& kf) {
    const Section* s = d.Find(sf);
    if (!s) return false;
    std::vector<size_t> doomed;
    for (auto& k : s->keys)
        if (k.fold == kf) doomed.push_back(k.line);
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) d.lines.erase(d.lines.begin() + *it);
    d.Index();
    return !doomed.empty();
}

// Where new lines of a section go: after its last key line, else after its header.
size_t InsertPoint(const Section& s) { return s.keys.empty() ? s.header + 1 : s.keys.back().line + 1; }

void AppendSection(Doc& d, const std::wstring& name, std::vector<std::wstring> body, const std::string& eol) {
    // Without an ending on the last line, the new header would be joined to it.
    EnsureLastEol(d, eol);
    d.lines.push_back({L"[" + name + L"]", eol});
    for (auto& b : body) d.lines.push_back({b, eol});
    d.Index();
}

}  // namespace

DWORD GetPrivateProfileString(LPCTSTR section, LPCTSTR key, LPCTSTR def, LPTSTR buf, DWORD n, LPCTSTR file) {
    if (!buf || n == 0) return 0;
    // A null file or a failed Load becomes an empty document, so the queries below give an empty
    // list or the default.
    const nkdm::ProfileText text(file ? Load(PathToUtf8(file)) : nullptr);
    if (!section) return CopyList(text.SectionNames(), buf, n);
    if (!key) return CopyList(text.KeyNames(section), buf, n);
    std::wstring value;
    if (text.Value(section, key, value)) return CopyValue(value, buf, n);
    std::wstring d = def ? def : L"";
    size_t e = d.find_last_not_of(kBlanks);
    d = e == std::wstring::npos ? L"" : d.substr(0, e + 1);
    return CopyValue(d, buf, n);
}

UINT GetPrivateProfileInt(LPCTSTR section, LPCTSTR key, INT def, LPCTSTR file) {
    if (!section || !key || !file) return static_cast<UINT>(def);
    std::wstring v;
    // def applies when the key is missing; a value that is present but has no number at its start,
    // such as "abc", gives 0.
    if (!nkdm::ProfileText(Load(PathToUtf8(file))).Value(section, key, v)) return static_cast<UINT>(def);
    // Value has trimmed the text already, but blanks inside quotes remain and are skipped here.
    size_t i = 0;
    while (i < v.size() && (v[i] == L' ' || v[i] == L'\t')) ++i;
    bool neg = false;
    if (i < v.size() && (v[i] == L'-' || v[i] == L'+')) neg = v[i++] == L'-';
    // Reading stops at the first character that is not a digit: "12abc" gives 12. r is held at
    // 4294967295, which also keeps the next multiplication within long long; "-5" wraps to
    // 4294967291.
    long long r = 0;
    while (i < v.size() && v[i] >= L'0' && v[i] <= L'9') {
        r = r * 10 + (v[i++] - L'0');
        if (r > 0xFFFFFFFFLL) r = 0xFFFFFFFFLL;
    }
    return static_cast<UINT>(neg ? -r : r);
}

DWORD GetPrivateProfileSection(LPCTSTR section, LPTSTR buf, DWORD n, LPCTSTR file) {
    if (!buf || n == 0) return 0;
    if (!section || !file) return CopyList({}, buf, n);
    return CopyList(nkdm::ProfileText(Load(PathToUtf8(file))).SectionLines(section), buf, n);
}

DWORD GetPrivateProfileSectionNames(LPTSTR buf, DWORD n, LPCTSTR file) {
    return GetPrivateProfileString(nullptr, nullptr, nullptr, buf, n, file);
}

BOOL WritePrivateProfileString(LPCTSTR section, LPCTSTR key, LPCTSTR value, LPCTSTR file) {
    if (!section) {
        // Nothing to write; the original flushes its cache here.
        if (!key && !value) return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!file) { SetLastError(ERROR_INVALID_PARAMETER); return FALSE; }
    // sname goes into the file with its case kept; sf is the folded form used for searching.
    std::wstring sname = Trim(section), sf = Fold(sname);
    if (!key) return Modify(file, [&](Doc& d) { return DeleteSection(d, sf); });
    std::wstring kname = Trim(key), kf = Fold(kname);
    if (!value) return Modify(file, [&](Doc& d) { return DeleteKey(d, sf, kf); });
    std::wstring line = kname + L"=" + value;
    // A value cannot span lines.
    for (auto& c : line)
        if (c == L'\n' || c == L'\r') c = L' ';
    return Modify(file, [&](Doc& d) {
        std::string eol = Eol(d);
        const Section* s = d.Find(sf);
        if (!s) {
            AppendSection(d, sname, {line}, eol);
            return true;
        }
        // Changes the first line with this key, the one LookUp reads; later duplicates stay. The
        // new text replaces the whole line, including the old spelling of the key and the blanks
        // around "=".
        for (auto& k : s->keys) {
            if (k.fold != kf) continue;
            if (d.lines[k.line].text == line) return false;
            d.lines[k.line].text = line;
            d.Index();
            return true;
        }
        size_t at = InsertPoint(*s);
        // The line before may be the file's last and have no ending; the new one would run into
        // it.
        if (at > 0 && at - 1 < d.lines.size() && d.lines[at - 1].eol.empty()) d.lines[at - 1].eol = eol;
        d.lines.insert(d.lines.begin() + at, Line{line, eol});
        d.Index();
        return true;
    });
}

BOOL WritePrivateProfileSection(LPCTSTR section, LPCTSTR list, LPCTSTR file) {
    if (!section || !file) { SetLastError(ERROR_INVALID_PARAMETER); return FALSE; }
    std::wstring sname = Trim(section), sf = Fold(sname);
    if (!list) return Modify(file, [&](Doc& d) { return DeleteSection(d, sf); });
    std::vector<std::wstring> body;
    // list is a run of NUL-ended strings closed by an empty one: "a=1\0b=2\0\0" gives two lines.
    // An empty list leaves the section without keys.
    for (const wchar_t* p = list; *p; p += wcslen(p) + 1) body.push_back(p);
    return Modify(file, [&](Doc& d) {
        std::string eol = Eol(d);
        const Section* s = d.Find(sf);
        if (!s) {
            AppendSection(d, sname, body, eol);
            return true;
        }
        // Replace the section's key lines and comments; blank lines before the next section stay.
        size_t from = s->header + 1, to = s->end;
        while (to > from && Trim(d.lines[to - 1].text).empty()) --to;
        size_t header = s->header;
        if (d.lines[header].eol.empty()) d.lines[header].eol = eol;
        d.lines.erase(d.lines.begin() + from, d.lines.begin() + to);
        std::vector<Line> nl;
        for (auto& b : body) nl.push_back({b, eol});
        d.lines.insert(d.lines.begin() + from, nl.begin(), nl.end());
        d.Index();
        return true;
    });
}
