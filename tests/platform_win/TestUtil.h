// Helpers of the platform_win tests: temporary folders and a second process.
#pragma once

#include <sys/types.h>

#include <string>

// A fresh folder removed at the end of its scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    std::wstring wfile(const std::string& name) const;

private:
    std::string m_path;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

// The helper program NKDM_PEER with its standard output on a pipe.
class Peer {
public:
    explicit Peer(std::initializer_list<std::string> args);
    ~Peer();   // kills it when still running
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    // Next output line, "" after timeoutMs or at its end.
    std::string ReadLine(int timeoutMs = 5000);
    // Exit status (or -1 when it did not end within timeoutMs).
    int Wait(int timeoutMs = 5000);
    void Kill();
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buf;
    int m_status = -1;
    bool m_done = false;
};
