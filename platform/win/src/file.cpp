// Files and folders.
#include <win/cstring.h>
#include <win/file.h>
#include <win/sync.h>
#include <win/system.h>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "core.h"
#include "internal.h"

using namespace nkdm::internal;

namespace nkdm::internal {
// Implements a Win32-style file API on POSIX calls: wide paths become UTF-8 here and go on to
// stat, open, rename and the like. Failures return a failure value and mostly set the last error
// from errno, so errno has to be read before another call can change it. Open files and searches
// are KObjects registered with AddHandle; a call looks its object up again and holds a shared
// pointer to it while working. A search lists the directory when it starts, and FindNextFile hands
// out the names. Copies are written beside the target and then put in place, and moves between
// file systems reuse that path.
std::string PathToUtf8(LPCTSTR path) { return path ? CString(path).Utf8() : std::string(); }
}

namespace {

// A null path becomes an empty string, which the system calls reject with ENOENT.
std::string U(LPCTSTR p) { return PathToUtf8(p); }

// Returns false so that a caller can set the error and leave in one statement.
bool Fail(int e) {
    SetLastErrorFromErrno(e);
    return false;
}

// A path that ends in a slash gives an empty name.
std::string BaseName(const std::string& p) {
    size_t k = p.rfind('/');
    return k == std::string::npos ? p : p.substr(k + 1);
}

// The result can be opened as it is: "x" gives ".", "/x" gives "/", and "/a/b" gives "/a".
std::string DirName(const std::string& p) {
    size_t k = p.rfind('/');
    if (k == std::string::npos) return ".";
    return k == 0 ? "/" : p.substr(0, k);
}

DWORD AttrsOf(const std::string& path, const struct stat& st) {
    DWORD a = 0;
    if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
    // Judged by the owner's write bit alone, not by whether this process may write.
    if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
    std::string b = BaseName(path);
    // A leading dot marks a hidden file, but "." and ".." are directory entries and stay visible.
    if (!b.empty() && b[0] == '.' && b != "." && b != "..") a |= FILE_ATTRIBUTE_HIDDEN;
    // NORMAL is used when no other attribute applies, so this test must come last. Something like
    // a device or socket gets ARCHIVE instead.
    if (a == 0) a = S_ISREG(st.st_mode) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_ARCHIVE;
    return a;
}

// The process id separates processes, the counter separates calls and threads within one, and the
// random part makes a clash with a leftover name unlikely. Three hex numbers of up to 8 digits,
// two dots and the NUL need 27 bytes, so 48 suffice.
std::string Unique() {
    static std::atomic<unsigned> n{0};
    thread_local std::mt19937 rng{std::random_device{}()};
    char buf[48];
    snprintf(buf, sizeof buf, "%x.%x.%x", static_cast<unsigned>(getpid()), n.fetch_add(1), static_cast<unsigned>(rng()));
    return buf;
}

// Copies src into a temporary beside dst, then renames it over dst.
bool CopyContents(const std::string& src, const std::string& dst, bool failIfExists) {
    int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail(errno);
    struct stat st;
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) { close(in); return Fail(S_ISDIR(st.st_mode) ? EISDIR : errno); }
    // The temporary must lie in the target's directory because link() and rename() do not cross
    // file systems. For "/d/a.txt" the name starts with "/d/.a.txt.", and the dot makes it count
    // as hidden in AttrsOf.
    std::string tmp = DirName(dst) + "/." + BaseName(dst) + "." + Unique() + ".tmp";
    // O_EXCL refuses a name that already exists, so no other file is overwritten.
    int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    // errno is saved first because close() may change it.
    if (out < 0) { int e = errno; close(in); return Fail(e); }
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t r = read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) { ok = false; break; }
        if (r == 0) break;
        // write() may take fewer bytes than asked, so the rest is offered again from off.
        for (ssize_t off = 0; off < r;) {
            ssize_t w = write(out, buf + off, static_cast<size_t>(r - off));
            if (w < 0 && errno == EINTR) continue;
            // A zero result counts as failure; otherwise the loop could spin without progress.
            if (w <= 0) { ok = false; break; }
            off += w;
        }
        if (!ok) break;
    }
    // Keeps the error of the failed read or write before the calls below can replace it.
    int e = errno;
    close(in);
    // The umask may have removed bits from the mode given to open(); this restores the source's
    // permissions.
    if (ok) fchmod(out, st.st_mode & 07777);
    // close() can report a write error that came late, so the copy does not count as good until it
    // succeeds.
    if (close(out) != 0) ok = false;
    if (!ok) { unlink(tmp.c_str()); return Fail(e ? e : EIO); }
    if (failIfExists) {
        // link() refuses an existing target, so no window for a race.
        if (link(tmp.c_str(), dst.c_str()) != 0) {
            e = errno;
            unlink(tmp.c_str());
            if (e == EEXIST) { SetLastError(ERROR_FILE_EXISTS); return false; }
            return Fail(e);
        }
        // Both names now refer to the same file, so removing the temporary one leaves the target
        // in place.
        unlink(tmp.c_str());
        return true;
    }
    // rename() swaps the target in one step: a reader sees the old file or the full new one, not a
    // partial copy.
    if (rename(tmp.c_str(), dst.c_str()) != 0) { e = errno; unlink(tmp.c_str()); return Fail(e); }
    return true;
}

}  // namespace

// Follows symbolic links, so the attributes are those of the target and a dangling link fails.
DWORD GetFileAttributes(LPCTSTR path) {
    if (!path) { SetLastError(ERROR_INVALID_PARAMETER); return INVALID_FILE_ATTRIBUTES; }
    std::string p = U(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0) {
        SetLastErrorFromErrno(errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttrsOf(p, st);
}

// Of the attributes, READONLY alone has an effect; the others are ignored.
BOOL SetFileAttributes(LPCTSTR path, DWORD attrs) {
    std::string p = U(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0) return Fail(errno);
    mode_t m = st.st_mode & 07777;
    // Setting read-only removes write permission for everyone, while clearing it gives it back to
    // the owner alone: 0664 becomes 0444 and then 0644.
    if (attrs & FILE_ATTRIBUTE_READONLY) m &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else m |= S_IWUSR;
    if (chmod(p.c_str(), m) != 0) return Fail(errno);
    return TRUE;
}

// True for directories too, and false for a dangling link, since stat() follows it. The reason for
// a failure is not reported.
BOOL PathFileExists(LPCTSTR path) {
    if (!path) return FALSE;
    struct stat st;
    return stat(U(path).c_str(), &st) == 0 ? TRUE : FALSE;
}

BOOL PathIsDirectory(LPCTSTR path) {
    if (!path) return FALSE;
    struct stat st;
    return stat(U(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? TRUE : FALSE;
}

// The new file takes the source's permissions. If dst is a symbolic link that may be replaced, the
// link itself is replaced, not the file it points to.
BOOL CopyFile(LPCTSTR src, LPCTSTR dst, BOOL failIfExists) {
    if (!src || !dst) { SetLastError(ERROR_INVALID_PARAMETER); return FALSE; }
    return CopyContents(U(src), U(dst), failIfExists != FALSE) ? TRUE : FALSE;
}

BOOL MoveFileEx(LPCTSTR src, LPCTSTR dst, DWORD flags) {
    if (!src || !dst) { SetLastError(ERROR_INVALID_PARAMETER); return FALSE; }
    std::string s = U(src), d = U(dst);
    struct stat st;
    // lstat() looks at the link itself, as rename() moves the link and not its target. st is used
    // again below to keep directories out of the copy path.
    if (lstat(s.c_str(), &st) != 0) return Fail(errno);
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
        // renameat2(RENAME_NOREPLACE) refuses an existing target without a race.
        if (renameat2(AT_FDCWD, s.c_str(), AT_FDCWD, d.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
        int e = errno;
        if (e == EEXIST) { SetLastError(ERROR_ALREADY_EXISTS); return FALSE; }
        // EINVAL and ENOSYS can mean that the file system or kernel does not support the flag, so
        // a check and a plain rename() follow. EXDEV goes on to the copy below. Other errors are
        // final.
        if (e != EXDEV && e != EINVAL && e != ENOSYS) return Fail(e);
        if (e != EXDEV) {
            struct stat dt;
            if (lstat(d.c_str(), &dt) == 0) { SetLastError(ERROR_ALREADY_EXISTS); return FALSE; }
            if (rename(s.c_str(), d.c_str()) == 0) return TRUE;
            e = errno;
            if (e != EXDEV) return Fail(e);
        }
    } else {
        // Plain rename() replaces an existing target by itself.
        if (rename(s.c_str(), d.c_str()) == 0) return TRUE;
        if (errno != EXDEV) return Fail(errno);
    }
    // Another file system.
    if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(st.st_mode)) { SetLastError(ERROR_NOT_SUPPORTED); return FALSE; }
    // Without the replace flag the copy must refuse an existing target as well, so the rule holds
    // on this path too.
    if (!CopyContents(s, d, !(flags & MOVEFILE_REPLACE_EXISTING))) return FALSE;
    // The source goes after the copy stands complete under its final name, so a failed copy leaves
    // the source in place.
    unlink(s.c_str());
    return TRUE;
}

// Allows copying between file systems but not replacing. An existing target gives
// ERROR_ALREADY_EXISTS from the rename path and ERROR_FILE_EXISTS from the copy path.
BOOL MoveFile(LPCTSTR src, LPCTSTR dst) { return MoveFileEx(src, dst, MOVEFILE_COPY_ALLOWED); }

BOOL DeleteFile(LPCTSTR path) {
    if (!path) { SetLastError(ERROR_INVALID_PARAMETER); return FALSE; }
    std::string p = U(path);
    struct stat st;
    // Directories are refused before unlink(). Since lstat() does not follow links, a link to a
    // directory can still be deleted. If lstat() fails, unlink() reports the reason.
    if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) { SetLastError(ERROR_ACCESS_DENIED); return FALSE; }
    if (unlink(p.c_str()) != 0) return Fail(errno);
    return TRUE;
}

// Creates one level; a missing parent is reported as ERROR_PATH_NOT_FOUND. The umask reduces the
// mode, and the security attributes are ignored.
BOOL CreateDirectory(LPCTSTR path, LPSECURITY_ATTRIBUTES) {
    if (!path) { SetLastError(ERROR_INVALID_PARAMETER); return FALSE; }
    if (mkdir(U(path).c_str(), 0777) != 0) {
        if (errno == ENOENT) { SetLastError(ERROR_PATH_NOT_FOUND); return FALSE; }
        return Fail(errno);
    }
    return TRUE;
}

BOOL RemoveDirectory(LPCTSTR path) {
    if (!path) { SetLastError(ERROR_INVALID_PARAMETER); return FALSE; }
    if (rmdir(U(path).c_str()) != 0) {
        if (errno == ENOTDIR) { SetLastError(ERROR_DIRECTORY); return FALSE; }
        // POSIX lets rmdir() report a directory with contents as either EEXIST or ENOTEMPTY; both
        // become one error here.
        return Fail(errno == EEXIST ? ENOTEMPTY : errno);
    }
    return TRUE;
}

// Returns the length without the NUL on success, or the size needed with it, writing nothing, if
// buf is null or too small. For "/tmp/", n = 5 returns 6 and n = 6 returns 5 with the text stored.
DWORD GetTempPath(DWORD n, LPTSTR buf) {
    std::string t;
    if (const char* e = getenv("TMPDIR"); e && *e) t = e; else t = "/tmp";
    // t cannot be empty here, as an empty TMPDIR falls back to "/tmp", so back() is valid.
    if (t.back() != '/') t += '/';
    std::wstring w = CString::FromUtf8(t).str();
    if (!buf || n < w.size() + 1) return static_cast<DWORD>(w.size() + 1);
    std::copy(w.begin(), w.end(), buf);
    buf[w.size()] = 0;
    return static_cast<DWORD>(w.size());
}

// With a nonzero unique it just builds the name and does not touch the disk. With zero it looks
// for a free number and creates the file. out must have room for MAX_PATH characters.
UINT GetTempFileName(LPCTSTR dir, LPCTSTR prefix, UINT unique, LPTSTR out) {
    if (!dir || !out) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
    std::wstring d = dir;
    while (d.size() > 1 && d.back() == L'/') d.pop_back();
    std::wstring pre = prefix ? std::wstring(prefix).substr(0, 3) : L"";
    // Joins the folder, up to three prefix characters and the low 16 bits in hex: "/tmp", "abcdef"
    // and 0x1A give "/tmp/abc1A.tmp".
    auto make = [&](UINT u) {
        wchar_t num[16];
        swprintf(num, 16, L"%X", u & 0xFFFF);
        return d + L"/" + pre + num + L".tmp";
    };
    if (unique) {
        std::wstring name = make(unique);
        // Strictly below MAX_PATH, to leave room for the NUL.
        if (name.size() >= MAX_PATH) { SetLastError(ERROR_FILENAME_EXCED_RANGE); return 0; }
        std::copy(name.begin(), name.end(), out);
        out[name.size()] = 0;
        return unique & 0xFFFF;
    }
    thread_local std::mt19937 rng{std::random_device{}()};
    UINT start = (rng() & 0xFFFF) | 1;
    // Tries the 16-bit numbers from a random start, wrapping at 0xFFFF. Zero is skipped because a
    // return of 0 means failure.
    for (UINT k = 0; k < 0x10000; ++k) {
        UINT u = ((start + k) & 0xFFFF);
        if (!u) continue;
        std::wstring name = make(u);
        if (name.size() >= MAX_PATH) { SetLastError(ERROR_FILENAME_EXCED_RANGE); return 0; }
        // O_EXCL makes the test for a free name and its creation one step, so two callers cannot
        // get the same file. The empty file stays behind to hold the name.
        int fd = open(CString(name.c_str()).Utf8().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            std::copy(name.begin(), name.end(), out);
            out[name.size()] = 0;
            return u;
        }
        // A taken name moves on to the next number; another error would most likely repeat, so it
        // ends the search.
        if (errno != EEXIST) { SetLastErrorFromErrno(errno); return 0; }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

// Follows the same size rule as GetTempPath, with 0 for failure.
DWORD GetCurrentDirectory(DWORD n, LPTSTR buf) {
    char b[PATH_MAX];
    if (!getcwd(b, sizeof b)) { SetLastErrorFromErrno(errno); return 0; }
    std::wstring w = CString::FromUtf8(b).str();
    if (!buf || n < w.size() + 1) return static_cast<DWORD>(w.size() + 1);
    std::copy(w.begin(), w.end(), buf);
    buf[w.size()] = 0;
    return static_cast<DWORD>(w.size());
}

// The current directory belongs to the whole process, so this affects relative paths in other
// threads too.
BOOL SetCurrentDirectory(LPCTSTR path) {
    if (!path || chdir(U(path).c_str()) != 0) return Fail(path ? errno : EINVAL);
    return TRUE;
}

// ---------------- search ----------------

namespace {

// State of one search: the matching names gathered at the start and the index of the next one to
// hand out.
struct FindObj : KObject {
    FindObj() : KObject(Find) {}
    std::string dir, pattern;
    std::vector<std::string> names;
    size_t next = 0;
};

// Clears the record first. If stat() fails, as for a dangling link or an entry deleted since the
// listing, the name is still filled in while attributes, size and times stay zero.
void FillFind(const std::string& dir, const std::string& name, LPWIN32_FIND_DATA fd) {
    *fd = WIN32_FIND_DATA{};
    std::string full = dir + "/" + name;
    struct stat st;
    if (stat(full.c_str(), &st) == 0) {
        fd->dwFileAttributes = AttrsOf(full, st);
        uint64_t size = static_cast<uint64_t>(st.st_size);
        // The 64-bit size is split in halves: 5368709120 bytes give high 1 and low 1073741824.
        fd->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        fd->nFileSizeLow = static_cast<DWORD>(size);
        // 100 ns units since 1601
        auto ft = [](const struct timespec& ts) {
            // Shifts the Unix time from 1970 to 1601 in seconds, scales it to 100 ns units and
            // adds the nanoseconds divided by 100.
            uint64_t v = (static_cast<uint64_t>(ts.tv_sec) + 11644473600ULL) * 10000000ULL + ts.tv_nsec / 100;
            return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
        };
        fd->ftLastWriteTime = ft(st.st_mtim);
        fd->ftLastAccessTime = ft(st.st_atim);
        // This carries the POSIX status change time, so a chmod or rename can move it.
        fd->ftCreationTime = ft(st.st_ctim);
    }
    std::wstring w = CString::FromUtf8(name).str();
    // A longer name is cut to MAX_PATH - 1 characters so that the NUL fits in cFileName.
    size_t k = std::min<size_t>(w.size(), MAX_PATH - 1);
    std::copy(w.begin(), w.begin() + k, fd->cFileName);
    fd->cFileName[k] = 0;
}

}  // namespace

HANDLE FindFirstFile(LPCTSTR spec, LPWIN32_FIND_DATA fd) {
    if (!spec || !fd) { SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE; }
    std::string s = U(spec);
    auto o = std::make_shared<FindObj>();
    size_t k = s.rfind('/');
    // Splits at the last slash, so wildcards work in the last part alone. Without a slash the
    // current directory is searched.
    o->dir = k == std::string::npos ? "." : (k == 0 ? "/" : s.substr(0, k));
    o->pattern = k == std::string::npos ? s : s.substr(k + 1);
    // On Windows "*.*" matches names without a dot too, but fnmatch() would insist on one.
    if (o->pattern == "*.*") o->pattern = "*";
    DIR* d = opendir(o->dir.c_str());
    if (!d) { SetLastErrorFromErrno(errno == ENOENT ? ENOENT : errno); return INVALID_HANDLE_VALUE; }
    // The names are read at once, in the order the directory gives them, so files created later do
    // not appear in this search. "." and ".." are listed when the pattern matches them.
    while (dirent* e = readdir(d)) {
        // FNM_CASEFOLD ignores case. FNM_PERIOD is not set, so "*" also matches names with a
        // leading dot.
        if (fnmatch(o->pattern.c_str(), e->d_name, FNM_CASEFOLD) == 0) o->names.push_back(e->d_name);
    }
    closedir(d);
    if (o->names.empty()) { SetLastError(ERROR_FILE_NOT_FOUND); return INVALID_HANDLE_VALUE; }
    // names is not empty here, so the first entry exists; next then points at the second.
    FillFind(o->dir, o->names[o->next++], fd);
    return AddHandle(o);
}

BOOL FindNextFile(HANDLE h, LPWIN32_FIND_DATA fd) {
    auto k = GetHandleObject(h);
    // The kind must be checked before the cast below, as a handle may stand for another type of
    // object.
    if (!k || k->kind != KObject::Find || !fd) { SetLastError(ERROR_INVALID_HANDLE); return FALSE; }
    auto* o = static_cast<FindObj*>(k.get());
    // The normal end of a search: FALSE with ERROR_NO_MORE_FILES, which callers tell apart from a
    // real error.
    if (o->next >= o->names.size()) { SetLastError(ERROR_NO_MORE_FILES); return FALSE; }
    FillFind(o->dir, o->names[o->next++], fd);
    return TRUE;
}

BOOL FindClose(HANDLE h) { return CloseHandle(h); }

// ---------------- file handles ----------------

namespace {

// Owns the descriptor and closes it when the last shared pointer goes, so a handle closed during a
// read in another thread does not pull the descriptor away from it.
struct FileObj : KObject {
    FileObj() : KObject(File) {}
    ~FileObj() override { if (fd >= 0) close(fd); }
    int fd = -1;
};

// The raw pointer is valid as long as the caller holds keep, which is why keep is passed in and
// not a local. On a wrong handle the last error is already set, and callers simply return.
FileObj* AsFile(HANDLE h, std::shared_ptr<KObject>& keep) {
    keep = GetHandleObject(h);
    if (!keep || keep->kind != KObject::File) { SetLastError(ERROR_INVALID_HANDLE); return nullptr; }
    return static_cast<FileObj*>(keep.get());
}

}  // namespace

// The address of the static variable serves as a marker: CreateFile compares pointers and does not
// look at the content.
LPVOID OwnerOnlySecurityDescriptor() {
    static int descriptor;
    return &descriptor;
}

// Sets the mode to exactly 0600, which also drops execute bits. Anything but a regular file is
// refused.
BOOL SetFileOwnerOnly(LPCTSTR path) {
    if (!path) { SetLastError(ERROR_INVALID_PARAMETER); return FALSE; }
    std::string p = U(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0) return Fail(errno);
    if (!S_ISREG(st.st_mode)) { SetLastError(ERROR_ACCESS_DENIED); return FALSE; }
    if (chmod(p.c_str(), S_IRUSR | S_IWUSR) != 0) return Fail(errno);
    return TRUE;
}

// Tests that group and others have no permission bits: 0600 passes, while 0640 leaves 040 and
// fails. It does not check who the owner is. A failed stat() counts as false.
BOOL IsFileOwnerOnly(LPCTSTR path) {
    if (!path) return FALSE;
    struct stat st;
    return stat(U(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) == 0;
}

// Maps access and disposition to open() flags. The share mode, the flags and the template handle
// are ignored.
HANDLE CreateFile(LPCTSTR path, DWORD desired, DWORD, LPSECURITY_ATTRIBUTES sa, DWORD disp, DWORD, HANDLE) {
    if (!path) { SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE; }
    int flags = O_CLOEXEC;
    bool rd = desired & (GENERIC_READ | GENERIC_ALL), wr = desired & (GENERIC_WRITE | GENERIC_ALL);
    // With neither access requested the file is still opened for reading, so read permission is
    // needed.
    flags |= rd && wr ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
    switch (disp) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    std::string p = U(path);
    // Looked up before open(), because afterwards a file just created cannot be told from an old
    // one.
    bool existed = access(p.c_str(), F_OK) == 0;
    const bool ownerOnly = sa != nullptr && sa->lpSecurityDescriptor == OwnerOnlySecurityDescriptor();
    // The mode applies when the file is created; an existing file keeps its permissions even with
    // the owner-only marker.
    int fd = open(p.c_str(), flags, ownerOnly ? 0600 : 0666);
    if (fd < 0) {
        if (errno == EEXIST) SetLastError(ERROR_FILE_EXISTS);
        else SetLastErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    // POSIX can open a directory for reading, so this case is caught after the open.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto o = std::make_shared<FileObj>();
    // From here on the object closes the descriptor.
    o->fd = fd;
    HANDLE h = AddHandle(o);
    // Set on success too, after the other calls, so that callers can learn whether the file was
    // already there.
    SetLastError((disp == CREATE_ALWAYS || disp == OPEN_ALWAYS) && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

// Reads until n bytes have arrived or the input ends, so on a pipe it may wait for the full
// amount. End of file is a success with *got below n, or 0.
BOOL ReadFile(HANDLE h, LPVOID buf, DWORD n, LPDWORD got, LPVOID) {
    std::shared_ptr<KObject> keep;
    FileObj* f = AsFile(h, keep);
    if (got) *got = 0;
    if (!f || (!buf && n)) return FALSE;
    size_t total = 0;
    while (total < n) {
        ssize_t r = read(f->fd, static_cast<char*>(buf) + total, n - total);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Fail(errno);
        if (r == 0) break;
        total += static_cast<size_t>(r);
    }
    if (got) *got = static_cast<DWORD>(total);
    return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buf, DWORD n, LPDWORD put, LPVOID) {
    std::shared_ptr<KObject> keep;
    FileObj* f = AsFile(h, keep);
    if (put) *put = 0;
    if (!f || (!buf && n)) return FALSE;
    size_t total = 0;
    while (total < n) {
        ssize_t w = write(f->fd, static_cast<const char*>(buf) + total, n - total);
        if (w < 0 && errno == EINTR) continue;
        // Reports the bytes already written before failing, whereas ReadFile leaves its count at 0
        // on an error. A zero write is treated as a full disk.
        if (w <= 0) { if (put) *put = static_cast<DWORD>(total); return Fail(w < 0 ? errno : ENOSPC); }
        total += static_cast<size_t>(w);
    }
    if (put) *put = static_cast<DWORD>(total);
    return TRUE;
}

// Returns the low 32 bits; a caller that passes no high pointer cannot see sizes of 4 GiB and
// above.
DWORD GetFileSize(HANDLE h, LPDWORD high) {
    std::shared_ptr<KObject> keep;
    FileObj* f = AsFile(h, keep);
    struct stat st;
    if (!f || fstat(f->fd, &st) != 0) return INVALID_FILE_SIZE;
    uint64_t s = static_cast<uint64_t>(st.st_size);
    if (high) *high = static_cast<DWORD>(s >> 32);
    return static_cast<DWORD>(s);
}

DWORD SetFilePointer(HANDLE h, LONG lo, LPLONG hi, DWORD method) {
    std::shared_ptr<KObject> keep;
    FileObj* f = AsFile(h, keep);
    if (!f) return INVALID_SET_FILE_POINTER;
    // With hi, the low half is taken as unsigned so that its sign does not overwrite the upper
    // half: *hi = 1 and lo = -1 give 8589934591. Without hi, lo is a signed distance.
    int64_t off = hi ? (static_cast<int64_t>(*hi) << 32) | static_cast<uint32_t>(lo) : lo;
    int whence = method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : SEEK_SET;
    off_t r = lseek(f->fd, off, whence);
    if (r < 0) { SetLastErrorFromErrno(errno); return INVALID_SET_FILE_POINTER; }
    if (hi) *hi = static_cast<LONG>(static_cast<uint64_t>(r) >> 32);
    // The low half of a valid position can equal INVALID_SET_FILE_POINTER, so callers need a
    // cleared last error to tell success from failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(r);
}

BOOL SetEndOfFile(HANDLE h) {
    std::shared_ptr<KObject> keep;
    FileObj* f = AsFile(h, keep);
    if (!f) return FALSE;
    // Moving by 0 from the current position just reads it. The file is then cut there, or extended
    // with zeros if the position lies past the end.
    off_t pos = lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0 || ftruncate(f->fd, pos) != 0) return Fail(errno);
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE h) {
    std::shared_ptr<KObject> keep;
    FileObj* f = AsFile(h, keep);
    if (!f) return FALSE;
    return fsync(f->fd) == 0 ? TRUE : Fail(errno);
}

// The descriptor still belongs to the handle: the caller must not close it, nor use it after the
// handle is closed.
int GetFileDescriptor(HANDLE h) {
    std::shared_ptr<KObject> keep;
    FileObj* f = AsFile(h, keep);
    return f ? f->fd : -1;
}
