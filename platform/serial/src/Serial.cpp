/*
 * Finds the terminal device behind a COM port number and runs it as a raw, locked line with time
 * limits on reading and writing. Open gets the path from PathOf and stores the descriptor only
 * once the terminal test and the lock have succeeded; a negative descriptor means closed to the
 * other methods. The descriptor is non-blocking, so Read and Write do their waiting in poll. The
 * path table is shared by the process under a mutex, while a port object has no lock of its own.
 */
#include <serial/serial.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex g_mutex;
std::map<UINT, std::string> g_paths;

// lstat does not follow a symbolic link, so a link in the directory's place is refused. The mask
// demands that group and others have no rights: mode 0700 passes, 0750 leaves 050 and fails.
bool SafeDir(const std::string& dir) {
    struct stat st;
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

std::string RuntimeDir() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg != nullptr && xdg[0] == '/') {
        std::string dir = std::string(xdg) + "/nkdm";
        // A directory that fails the test does not end the lookup; the one under /tmp is tried
        // next.
        if (SafeDir(dir)) return dir;
    }
    std::string dir = "/tmp/nkdm-" + std::to_string(getuid());
    return SafeDir(dir) ? dir : std::string();
}

bool Exists(const std::string& path) {
    struct stat st;
    // stat follows links, so a link whose target is gone counts as missing and the lookup goes on.
    return stat(path.c_str(), &st) == 0;
}

// A path from the table or the environment is returned without a test that it exists, so a wrong
// one shows only when Open fails. For port 3 in process 1200 the links tried are COM3.1200, then
// COM3.
std::string PathOf(UINT port) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_paths.find(port);
        if (it != g_paths.end()) return it->second;
    }
    std::string var = "NKDM_COM" + std::to_string(port);
    if (const char* env = std::getenv(var.c_str()); env != nullptr && env[0] == '/') return env;
    std::string dir = RuntimeDir();
    if (dir.empty()) return {};
    std::string own = dir + "/COM" + std::to_string(port) + "." + std::to_string(static_cast<long>(getpid()));
    if (Exists(own)) return own;
    std::string shared = dir + "/COM" + std::to_string(port);
    if (Exists(shared)) return shared;
    return {};
}

}  // namespace

CString GetCommPortPath(UINT port) { return CString::FromUtf8(PathOf(port)); }

void SetCommPortPath(UINT port, LPCTSTR path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (path == nullptr || *path == 0)
        g_paths.erase(port);
    else
        g_paths[port] = CString(path).Utf8();
}

BOOL CSerialPort::Open(UINT port) {
    // Frees this object's own lock first, since reopening the same port would otherwise collide
    // with it. A failed Open therefore leaves the object closed.
    Close();
    std::string path = PathOf(port);
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // O_NOCTTY keeps the port from becoming the controlling terminal, O_NONBLOCK avoids waiting
    // for a carrier, and O_CLOEXEC keeps the descriptor out of programs started later.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_GEN_FAILURE);
        return FALSE;
    }
    if (!isatty(fd)) {
        close(fd);
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    // Not shared: one user of the port at a time.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        cfsetispeed(&t, B230400);
        cfsetospeed(&t, B230400);
        // CLOCAL ignores the modem control lines, so a missing carrier does not end the line;
        // CREAD switches the receiver on.
        t.c_cflag |= CLOCAL | CREAD;
        tcsetattr(fd, TCSANOW, &t);
    }
    m_fd = fd;
    return TRUE;
}

void CSerialPort::Close() {
    if (m_fd >= 0) {
        flock(m_fd, LOCK_UN);
        close(m_fd);
    }
    m_fd = -1;
}

BOOL CSerialPort::Write(const void* data, DWORD length, DWORD* written, DWORD timeoutMs) {
    if (written) *written = 0;
    if (m_fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // One deadline covers the whole call: with 2000 ms given and 1500 gone, the next wait lasts at
    // most 500. It is tested only when a write moved nothing, so a line that keeps taking bytes is
    // not cut off.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const char* p = static_cast<const char*>(data);
    DWORD done = 0;
    while (done < length) {
        ssize_t n = write(m_fd, p + done, length - done);
        if (n > 0) {
            done += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            SetLastError(errno == EIO ? ERROR_BROKEN_PIPE : ERROR_WRITE_FAULT);
            if (written) *written = done;
            return FALSE;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            SetLastError(ERROR_TIMEOUT);
            if (written) *written = done;
            return FALSE;
        }
        pollfd pfd{m_fd, POLLOUT, 0};
        // The result needs no test, because the next write attempt or the deadline decides.
        poll(&pfd, 1, static_cast<int>(left.count()));
    }
    if (written) *written = done;
    return TRUE;
}

BOOL CSerialPort::Read(void* buffer, DWORD size, DWORD* read, DWORD timeoutMs) {
    if (read) *read = 0;
    if (m_fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    pollfd pfd{m_fd, POLLIN, 0};
    // A timeoutMs of 0xFFFFFFFF becomes -1, with which poll waits without limit.
    int r = poll(&pfd, 1, static_cast<int>(timeoutMs));
    if (r < 0) {
        // A signal ends the wait early, so TRUE with no bytes does not prove that the full time
        // has passed.
        if (errno == EINTR) return TRUE;
        SetLastError(ERROR_READ_FAULT);
        return FALSE;
    }
    if (r == 0) return TRUE;
    // The parameter named read hides the system call, hence the leading colons. size must be above
    // 0, as a result of 0 is taken for the end of the line.
    ssize_t n = ::read(m_fd, buffer, size);
    if (n > 0) {
        if (read) *read = static_cast<DWORD>(n);
        return TRUE;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return TRUE;
    // EOF or EIO: the other side of the line is gone.
    SetLastError(ERROR_BROKEN_PIPE);
    return FALSE;
}

BOOL CSerialPort::PurgeInput() {
    if (m_fd < 0) return FALSE;
    // Output still waiting to be sent is kept.
    return tcflush(m_fd, TCIFLUSH) == 0 ? TRUE : FALSE;
}
