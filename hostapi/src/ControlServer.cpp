/*
 * Listens on a Unix socket and answers its clients one after another on a single thread. Run
 * accepts a client, compares its user id and leaves it to Serve until it hangs up, sends too long
 * a line or stays silent. m_handler runs on that thread, not on the one that called Start. Further
 * clients wait in the backlog meanwhile.
 */
#include "ControlServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "ControlLine.h"
#include "ControlPath.h"

namespace hostapi {

bool ControlServer::Start() {
    if (m_listen >= 0) return true;
    std::string dir = ControlDir(true);
    if (dir.empty()) return false;
    std::string path = ControlSocketPath(dir, static_cast<long>(getpid()));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The terminating zero has to fit too, so a path as long as sun_path is refused.
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    unlink(path.c_str());  // left over from an earlier process with our pid
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || chmod(path.c_str(), 0600) != 0 ||
        listen(fd, 4) != 0) {
        close(fd);
        return false;
    }
    m_listen = fd;
    m_path = path;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void ControlServer::Stop() {
    if (m_listen < 0) return;
    // Wakes the blocked accept4, which then fails and ends Run. The descriptor is closed after the
    // join, so Run never works on a closed or reused number.
    shutdown(m_listen, SHUT_RDWR);
    if (m_thread.joinable()) m_thread.join();
    close(m_listen);
    m_listen = -1;
    unlink(m_path.c_str());
    m_path.clear();
}

void ControlServer::Run() {
    while (true) {
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // shut down
        }
        ucred cred{};
        socklen_t len = sizeof cred;
        // The kernel supplies the peer's user id; another user's connection is closed without a
        // reply.
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid()) Serve(fd);
        close(fd);
    }
}

void ControlServer::Serve(int fd) {
    timeval tv{5, 0};  // a silent client must not hold the channel
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string buffer;
    char chunk[512];
    while (true) {
        std::string line;
        while (TakeControlLine(buffer, line)) {
            std::string reply = m_handler(line) + "\n";
            if (send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) return;
        }
        // Whole lines were taken out above, so just the unfinished tail counts against the limit.
        if (buffer.size() > kControlLineMax) return;
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

}  // namespace hostapi
