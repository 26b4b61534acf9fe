/*
 * Records the acquire and release calls in order and whether the inhibitor is held, with one lock
 * around each access, so that a test can read them from any thread.
 */
#include <shell/testing.h>

namespace shell {

bool RecordingInhibitor::Acquire(const std::string&) {
    std::lock_guard<std::mutex> g(m_lock);
    m_calls.push_back("acquire");
    // A refused attempt is already recorded and leaves m_held as it was.
    if (m_refuse) return false;
    m_held = true;
    return true;
}

void RecordingInhibitor::Release() {
    std::lock_guard<std::mutex> g(m_lock);
    m_calls.push_back("release");
    m_held = false;
}

bool RecordingInhibitor::Held() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_held;
}

std::vector<std::string> RecordingInhibitor::Calls() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_calls;
}

void RecordingInhibitor::Refuse(bool refuse) {
    std::lock_guard<std::mutex> g(m_lock);
    m_refuse = refuse;
}

}  // namespace shell
