// The modem's COM port by number.
//
// A port number maps to a terminal device path, looked up in this order:
// a path set in this process (SetCommPortPath), the environment variable
// NKDM_COM<n>, the link "COM<n>.<pid>" that a modem in this process
// publishes in the user's runtime directory ($XDG_RUNTIME_DIR/nkdm, else
// /tmp/nkdm-<uid>, trusted only when it is the user's own and closed to
// others), then a user-wide link "COM<n>" in that directory.
#pragma once

#include <win/win.h>

// "" when the number maps to nothing.
CString GetCommPortPath(UINT port);
// An empty or NULL path removes the in-process mapping.
void SetCommPortPath(UINT port, LPCTSTR path);

class CSerialPort {
public:
    CSerialPort() = default;
    ~CSerialPort() { Close(); }
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Read and write, not shared, existing ports only, raw 8N1 at 230400.
    // FALSE with the last error: ERROR_FILE_NOT_FOUND (no such port),
    // ERROR_SHARING_VIOLATION (held by another user of the port),
    // ERROR_ACCESS_DENIED, ERROR_INVALID_NAME (not a terminal).
    BOOL Open(UINT port);
    BOOL IsOpen() const { return m_fd >= 0; }
    void Close();

    // Writes all bytes (waits while the line is full, up to timeoutMs).
    BOOL Write(const void* data, DWORD length, DWORD* written, DWORD timeoutMs = 2000);
    // Waits up to timeoutMs for at least one byte; *read 0 on a time-out.
    // FALSE when the port went away (the device vanished): ERROR_BROKEN_PIPE.
    BOOL Read(void* buffer, DWORD size, DWORD* read, DWORD timeoutMs);
    // Drops unread input.
    BOOL PurgeInput();

private:
    int m_fd = -1;
};
