// hostctl - sends one control command to a running device library.
//
//   hostctl [-p PID | -s SOCKET] COMMAND [ARGS...]
//   hostctl list                  the running libraries
//   hostctl help                  the commands (asked of the library)
//   hostctl sms in nv report 5550100 Delivered   a status report arrives
//
// Without -p or -s the one running library of this user is used.
#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ControlPath.h"

namespace {

// Turns the command line into one line of text, sends it over a Unix stream socket and prints the
// reply. main takes the socket path from -s, builds it from the -p pid, or scans the control
// directory with RunningSockets, then hands path and command to Send. The list command is answered
// here from that same scan and sends nothing. The exit code is 2 for wrong usage, 1 for a failure
// or a reply that doesn't start with OK, and 0 otherwise.
int Usage() {
    std::fprintf(stderr,
                 "usage: hostctl [-p PID | -s SOCKET] COMMAND [ARGS...]\n"
                 "       hostctl list\n"
                 "e.g.   hostctl sms in 5550100 Hello there\n"
                 "       hostctl sms in sim ucs2 parts 2 5550100 A longer message\n"
                 "       hostctl sms in nv vm 2 5550100 ; hostctl sms flood 50 ; hostctl sms result never\n"
                 "       hostctl call in 5550100 ; hostctl call answer ; hostctl call hangup\n"
                 "       hostctl call waiting 5550177 ; hostctl call second 5550188 ; hostctl call busy\n"
                 "       hostctl fail CMEndCall 1 ; hostctl call emergency none ; hostctl call list\n"
                 "       hostctl pb sim fill 20 ; hostctl pb sim capacity 2 ; hostctl pb nv fail 1 10000\n"
                 "       hostctl signal 30 ; hostctl signal lost\n");
    return 2;
}

// Sockets of running libraries: hostapi-<pid>.sock whose process lives.
std::vector<std::pair<long, std::string>> RunningSockets(const std::string& dir) {
    std::vector<std::pair<long, std::string>> found;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return found;
    while (dirent* e = readdir(d)) {
        long pid = 0;
        char tail[16] = {0};
        // Both fields must be read and the tail must be exactly "sock": hostapi-412.sock gives pid
        // 412, while hostapi-412.sock.bak is skipped. The width 15 leaves room in tail for the
        // terminating NUL.
        if (std::sscanf(e->d_name, "hostapi-%ld.%15s", &pid, tail) != 2 || std::strcmp(tail, "sock") != 0) continue;
        // Signal 0 delivers nothing and only tests whether the process exists. EPERM also means it
        // lives, but belongs to another user.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)
            found.emplace_back(pid, hostapi::ControlSocketPath(dir, pid));
    }
    closedir(d);
    return found;
}

int Send(const std::string& path, const std::string& command) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, because the copy below includes the terminating
    // NUL.
    if (path.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "hostctl: socket path too long\n");
        return 1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::fprintf(stderr, "hostctl: cannot connect to %s: %s\n", path.c_str(), std::strerror(errno));
        if (fd >= 0) close(fd);
        return 1;
    }
    std::string line = command + "\n";
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) < 0) {
        close(fd);
        return 1;
    }
    // Ends only the sending side, so the peer sees the end of the command while the reply can
    // still come in. The loop below then reads until the peer closes or an error occurs.
    shutdown(fd, SHUT_WR);
    std::string reply;
    char buf[512];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<size_t>(n));
    close(fd);
    std::fputs(reply.c_str(), stdout);
    // Tests only the start of the reply: "OK 3" gives 0, an empty reply gives 1.
    return reply.rfind("OK", 0) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string socketPath;
    long pid = 0;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc)
            socketPath = argv[++i];
        else if (std::strcmp(argv[i], "-p") == 0 && i + 1 < argc)
            pid = std::strtol(argv[++i], nullptr, 10);
        else
            return Usage();
    }
    if (i >= argc) return Usage();
    // An empty dir is no error yet, since a path given with -s works without it.
    std::string dir = hostapi::ControlDir(false);
    if (std::strcmp(argv[i], "list") == 0) {
        if (dir.empty()) return 1;
        for (auto& [p, path] : RunningSockets(dir)) std::printf("%ld %s\n", p, path.c_str());
        return 0;
    }
    std::string command;
    // Joins the arguments with single spaces, so sms in 5550100 "Hello there" sends the same line
    // with or without the quotes.
    for (int k = i; k < argc; ++k) command += (k > i ? " " : "") + std::string(argv[k]);
    if (socketPath.empty()) {
        if (dir.empty()) {
            std::fprintf(stderr, "hostctl: no private control directory\n");
            return 1;
        }
        if (pid > 0) {
            socketPath = hostapi::ControlSocketPath(dir, pid);
        } else {
            auto running = RunningSockets(dir);
            // Without -s or -p the target must be unambiguous, so none running is refused just
            // like two or more.
            if (running.size() != 1) {
                std::fprintf(stderr, "hostctl: %zu running libraries; choose one with -p (see hostctl list)\n",
                             running.size());
                return 1;
            }
            socketPath = running.front().second;
        }
    }
    return Send(socketPath, command);
}
