/*
 * Puts wrappers around the layer's backend, lines, events and notifications that pass calls
 * through until a test orders a failure. The hooks at the end write their orders into one shared
 * record, and the wrappers look there when a dial, a state, a hang-up or a registration comes by.
 * A dial runs from the backend wrapper to a line wrapper, which puts an event wrapper between the
 * inner line and the dial for each call. The wrappers are installed during static initialisation,
 * so a test only gives its orders and dials.
 */
#include <ras/testing.h>

#include "RasBackend.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ras;

// Fields are read and written under mutex, since dial threads and the test use them at the same
// time. In the two DWORD slots 0 means that nothing is ordered.
struct Faults {
    std::mutex mutex;
    bool available = true, delivered = true;
    DWORD failNextDial = 0, failNextHangUp = 0;
    std::vector<std::pair<RASCONNSTATE, DWORD>> failAt;
    Timeouts timeouts;
    std::string sent;

    // Reads and clears in one locked step, so two dials cannot both get one ordered failure: with
    // 5 in the slot the first call returns 5, the next 0. The caller must not hold mutex already.
    DWORD Take(DWORD& slot) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(slot, 0);
    }
};

Faults& F() {
    static Faults* faults = new Faults;  // dial threads may outlive the test's statics
    return *faults;
}

class FaultyEvents final : public ILineEvents {
public:
    explicit FaultyEvents(ILineEvents& inner) : m_inner(inner) {}
    // An ordered failure replaces the report: the inner events get OnFailure and do not see this
    // state through OnState. The lock ends before the inner call, so that call may take the mutex
    // itself.
    DWORD OnState(RASCONNSTATE state) override {
        DWORD error = 0;
        {
            std::lock_guard<std::mutex> lock(F().mutex);
            for (auto it = F().failAt.begin(); it != F().failAt.end(); ++it) {
                if (it->first == state) {
                    error = it->second;
                    F().failAt.erase(it);
                    // erase has made the iterator invalid, so the loop must end here; a second
                    // order for the same state waits for the next arrival.
                    break;
                }
            }
        }
        return error ? m_inner.OnFailure(state, error) : m_inner.OnState(state);
    }
    // A failure that the line reports itself uses up no order waiting for that state.
    DWORD OnFailure(RASCONNSTATE state, DWORD error) override { return m_inner.OnFailure(state, error); }
    bool Aborted() override { return m_inner.Aborted(); }
    void OnCommand(const std::string& line) override {
        {
            std::lock_guard<std::mutex> lock(F().mutex);
            // The size is tested before appending, so the last line kept may carry the log past
            // 65536 bytes. Later lines still reach the inner events.
            if (F().sent.size() < 65536) F().sent += line + "\n";
        }
        m_inner.OnCommand(line);
    }

private:
    ILineEvents& m_inner;
};

class FaultyLine final : public ILine {
public:
    explicit FaultyLine(std::unique_ptr<ILine> inner) : m_inner(std::move(inner)) {}
    DWORD Connect(ILineEvents& events) override {
        // The wrapper lives only for this call, so the inner line must not keep a reference to it.
        FaultyEvents e(events);
        return m_inner->Connect(e);
    }
    DWORD Watch(ILineEvents& events) override {
        FaultyEvents e(events);
        return m_inner->Watch(e);
    }
    void Release(ILineEvents& events) override {
        FaultyEvents e(events);
        m_inner->Release(e);
    }
    DWORD CanHangUp() override {
        if (DWORD e = F().Take(F().failNextHangUp)) return e;
        return m_inner->CanHangUp();
    }

private:
    std::unique_ptr<ILine> m_inner;
};

class FaultyBackend final : public IBackend {
public:
    explicit FaultyBackend(std::unique_ptr<IBackend> inner) : m_inner(std::move(inner)) {}
    bool Handles(const CString& type) const override { return m_inner->Handles(type); }
    DWORD NewLine(const LineRequest& request, std::unique_ptr<ILine>& line) override {
        // An ordered failure comes before the inner backend is asked, so no line is made and the
        // caller's pointer stays untouched.
        if (DWORD e = F().Take(F().failNextDial)) return e;
        std::unique_ptr<ILine> inner;
        if (DWORD e = m_inner->NewLine(request, inner)) return e;
        line = std::make_unique<FaultyLine>(std::move(inner));
        return 0;
    }

private:
    std::unique_ptr<IBackend> m_inner;
};

class FaultyNotifications final : public INotifications {
public:
    DWORD Register(HRASCONN conn, HANDLE event, DWORD flags) override {
        {
            std::lock_guard<std::mutex> lock(F().mutex);
            if (!F().available) return ERROR_CALL_NOT_IMPLEMENTED;
        }
        return m_inner->Register(conn, event, flags);
    }
    // Passes even while registration is switched off, so an event registered earlier can still be
    // withdrawn.
    void Remove(HANDLE event) override { m_inner->Remove(event); }
    void Signal(DWORD flag, HRASCONN conn) override {
        {
            std::lock_guard<std::mutex> lock(F().mutex);
            // A signal dropped here is not kept for when delivery is switched on again.
            if (!F().delivered) return;
        }
        m_inner->Signal(flag, conn);
    }

private:
    std::shared_ptr<INotifications> m_inner = MakeEventNotifications();
};

// In place before the test's first registration or dial.
const bool g_installed = [] {
    // The time limits are copied when a backend is made, so changing them leaves lines already
    // dialling as they were.
    SetBackendFactory([] {
        Timeouts t;
        {
            std::lock_guard<std::mutex> lock(F().mutex);
            t = F().timeouts;
        }
        return std::unique_ptr<IBackend>(std::make_unique<FaultyBackend>(MakeAtModemBackend(t)));
    });
    SetNotifications(std::make_shared<FaultyNotifications>());
    return true;
}();

}  // namespace

void RasStandInSetNotifications(BOOL available, BOOL delivered) {
    std::lock_guard<std::mutex> lock(F().mutex);
    F().available = available != FALSE;
    F().delivered = delivered != FALSE;
}

void RasStandInFailNextDial(DWORD error) {
    std::lock_guard<std::mutex> lock(F().mutex);
    F().failNextDial = error;
}

void RasStandInFailAtState(RASCONNSTATE state, DWORD error) {
    std::lock_guard<std::mutex> lock(F().mutex);
    // Orders add up instead of replacing each other. One with error 0 is used up by its state but
    // lets the report through.
    F().failAt.emplace_back(state, error);
}

void RasStandInFailNextHangUp(DWORD error) {
    std::lock_guard<std::mutex> lock(F().mutex);
    F().failNextHangUp = error;
}

HRASCONN RasStandInAddExternal(LPCTSTR entryName, LPCTSTR deviceType, LPCTSTR deviceName) {
    return AddOtherConnection(entryName, deviceType, deviceName);
}

BOOL RasStandInDropExternal(HRASCONN hConn) { return EndOtherConnection(hConn); }

void RasStandInSetTimeouts(DWORD commandMs, DWORD dialMs) {
    std::lock_guard<std::mutex> lock(F().mutex);
    F().timeouts.commandMs = commandMs;
    F().timeouts.dialMs = dialMs;
}

void RasStandInReset() {
    // Must run before the lock is taken: dial threads need the same mutex to report states and
    // commands, and would block while this call waits for them.
    HangUpAll();
    std::lock_guard<std::mutex> lock(F().mutex);
    F().available = F().delivered = true;
    F().failNextDial = F().failNextHangUp = 0;
    F().failAt.clear();
    F().timeouts = Timeouts{};
    F().sent.clear();
}

CString RasStandInSentCommands() {
    std::lock_guard<std::mutex> lock(F().mutex);
    return CString::FromUtf8(F().sent);
}
