// Collects the program's log records in the test process: a window titled "DebugView" on the
// test thread plays the log viewer.
#pragma once

#include <string>
#include <vector>

#include <win/win.h>

#include "util/WriteLog.h"

struct LoggedRecord {
    int module = 0;
    int level = 0;
    long n1 = 0, n2 = 0, n3 = 0;
    std::string text;
};

// The window keeps a pointer to this object, so the object can be neither copied nor moved and
// must outlive the window.
class LogCapture {
public:
    LogCapture() {
        WINDOWOBJECTDESC desc{};
        desc.title = _T("DebugView");
        desc.proc = &LogCapture::Proc;
        desc.object = this;
        m_wnd = CreateWindowObject(&desc);
        // Probed only once the window exists, and again in the destructor after it is gone, so
        // that each probe meets the current state.
        ProbeDebugView(FALSE);
    }
    ~LogCapture() {
        DestroyWindow(m_wnd);
        ProbeDebugView(FALSE);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<LoggedRecord>& Records() const { return m_records; }
    // Matches the whole text, not a part. The copies stay valid when later records arrive or Clear
    // runs, unlike references into Records().
    std::vector<LoggedRecord> WithText(const std::string& text) const {
        std::vector<LoggedRecord> out;
        for (auto& r : m_records)
            if (r.text == text) out.push_back(r);
        return out;
    }
    void Clear() { m_records.clear(); }

private:
    // Static because it serves as a window procedure; the instance comes back through the window's
    // object pointer.
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_COPYDATA) {
            auto* self = static_cast<LogCapture*>(GetWindowObject(wnd));
            auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lParam);
            std::vector<std::string> fields;
            const char* p = static_cast<const char*>(cds->lpData);
            const char* end = p + cds->cbData;
            // Fields lie one after another, each ended by a zero byte; two zero bytes in a row
            // yield an empty field, so positions hold.
            while (p < end) {
                std::string f(p);
                p += f.size() + 1;
                fields.push_back(f);
            }
            // Data with another field count is not recorded, yet still answered with TRUE.
            if (self && fields.size() == 7) {
                LoggedRecord r;
                r.module = std::stoi(fields[0]);
                // The level comes from dwData, not from the text fields.
                r.level = static_cast<int>(cds->dwData);
                r.n1 = std::stol(fields[2]);
                r.n2 = std::stol(fields[3]);
                r.n3 = std::stol(fields[4]);
                r.text = fields[6];
                self->m_records.push_back(r);
            }
            return TRUE;
        }
        return DefWindowProc(wnd, msg, wParam, lParam);
    }

    HWND m_wnd;
    std::vector<LoggedRecord> m_records;
};
