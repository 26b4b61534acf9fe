/*
 * Runs tasks at virtual times on one thread of its own. Virtual time is a base value plus the real
 * time since a base instant, multiplied by the scale. After adds to the task map under m_mutex and
 * wakes Run, which takes the earliest due task out, releases the lock and calls it. m_cv wakes
 * that thread; m_doneCv wakes callers that wait in Advance. Start sets the time back to 0, and
 * Advance does nothing before it.
 */
#include "Clock.h"

#include <chrono>

namespace hostapi {

using std::chrono::steady_clock;

Clock::Clock() : m_baseReal(steady_clock::now()) {}

Clock::~Clock() { Stop(); }

void Clock::Start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running) return;
    m_running = true;
    m_baseVirtual = 0;
    m_advanceTarget = 0;
    m_baseReal = steady_clock::now();
    m_thread = std::thread([this] { Run(); });
}

void Clock::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_running) return;
        m_running = false;
        m_tasks.clear();
    }
    m_cv.notify_all();
    m_doneCv.notify_all();
    if (m_thread.joinable()) {
        if (OnClockThread())
            m_thread.detach();
        else
            m_thread.join();
    }
}

// The caller holds m_mutex. With a base of 1000, a scale of 2 and 50 real ms since the base
// instant the result is 1100.
uint64_t Clock::NowLocked() {
    if (m_scale <= 0) return m_baseVirtual;
    auto real = std::chrono::duration<double, std::milli>(steady_clock::now() - m_baseReal).count();
    return m_baseVirtual + static_cast<uint64_t>(real * m_scale);
}

void Clock::Rebase() {
    m_baseVirtual = NowLocked();
    m_baseReal = steady_clock::now();
}

uint64_t Clock::Now() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return NowLocked();
}

uint64_t Clock::After(uint64_t delayMs, Task task) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint64_t id = m_nextId++;
    m_tasks.emplace(std::make_pair(NowLocked() + delayMs, id), std::move(task));
    m_cv.notify_all();
    return id;
}

void Clock::Cancel(uint64_t id) {
    if (id == 0) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The map is sorted by due time, so an id has to be searched for. A task that is already
    // running has left the map and is not stopped.
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if (it->first.second == id) {
            m_tasks.erase(it);
            return;
        }
    }
}

void Clock::SetScale(double scale) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Must come before the new scale is set: the time already passed is booked at the old scale.
    // Otherwise 10 s run at scale 1 would become 20 s on a switch to 2.
    Rebase();
    m_scale = scale < 0 ? 0 : scale;
    m_cv.notify_all();
}

double Clock::Scale() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_scale;
}

void Clock::Advance(uint64_t ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_running) return;
    Rebase();
    uint64_t target = m_baseVirtual + ms;
    if (OnClockThread()) {  // a task moving the clock: no one to wait for
        m_baseVirtual = target;
        return;
    }
    m_advanceTarget = target;
    m_cv.notify_all();
    // Both conditions count: the target is cleared once the time is reached, but a task may still
    // be running then. Stop also ends the wait.
    m_doneCv.wait(lock, [&] { return !m_running || (m_advanceTarget == 0 && !m_busy); });
}

bool Clock::Idle() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_busy || m_advanceTarget != 0) return false;
    return m_tasks.empty() || m_tasks.begin()->first.first > NowLocked();
}

void Clock::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_running) {
        uint64_t now = NowLocked();
        if (!m_tasks.empty() && m_tasks.begin()->first.first <= now) {
            auto it = m_tasks.begin();
            // The task leaves the map before the lock is released, so it may itself call After or
            // Cancel. m_busy keeps Idle false meanwhile.
            Task task = std::move(it->second);
            m_tasks.erase(it);
            m_busy = true;
            lock.unlock();
            task();
            lock.lock();
            m_busy = false;
            m_doneCv.notify_all();
            continue;
        }
        if (m_advanceTarget != 0) {
            // Step to the next task within the target, or to the target.
            if (!m_tasks.empty() && m_tasks.begin()->first.first <= m_advanceTarget) {
                // Stopping at the due time lets the next round find the task due. An Advance of
                // 100 from 0 with tasks at 30 and 70 halts at 30, 70 and 100.
                m_baseVirtual = m_tasks.begin()->first.first;
            } else {
                m_baseVirtual = m_advanceTarget;
                m_advanceTarget = 0;
                m_doneCv.notify_all();
            }
            m_baseReal = steady_clock::now();
            continue;
        }
        if (m_tasks.empty() || m_scale <= 0) {
            m_cv.wait(lock);
        } else {
            // Virtual to real: 500 ms ahead at scale 2 is a wait of 250 ms. A wait cut to a minute
            // just leads to another round.
            double waitMs = double(m_tasks.begin()->first.first - now) / m_scale;
            if (waitMs > 60000) waitMs = 60000;
            m_cv.wait_for(lock, std::chrono::duration<double, std::milli>(waitMs + 0.05));
        }
    }
}

}  // namespace hostapi
