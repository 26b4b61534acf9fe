// The control socket: one text command a line from processes of the same
// user (tools/hostctl), answered with one line.
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace hostapi {

class ControlServer {
public:
    using Handler = std::function<std::string(const std::string&)>;

    explicit ControlServer(Handler handler) : m_handler(std::move(handler)) {}
    ~ControlServer() { Stop(); }

    bool Start();  // false when no safe directory or socket could be made
    void Stop();
    const std::string& Path() const { return m_path; }

private:
    void Run();
    void Serve(int fd);

    Handler m_handler;
    std::string m_path;
    int m_listen = -1;
    std::thread m_thread;
};

}  // namespace hostapi
