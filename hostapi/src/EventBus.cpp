/*
 * Delivers events to the observers of their group on one thread that lives as long as the object.
 * Post copies an event into the queue and returns; Run takes the events out in order and calls the
 * observers with the lock released. m_current names the observer being called, which lets
 * Unregister wait until that call is over. One mutex guards the lists, the queue and these
 * markers; m_cv announces new events and m_doneCv finished calls.
 */
#include "EventBus.h"

#include <cstring>

#include "HostAPI.h"

namespace hostapi {

EventBus::EventBus() { m_thread = std::thread([this] { Run(); }); }

EventBus::~EventBus() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }
    m_cv.notify_all();
    if (m_thread.joinable()) {
        if (OnDeliveryThread())
            m_thread.detach();
        else
            m_thread.join();
    }
}

bool EventBus::Register(uint32_t group, void* observer, uint32_t kind) {
    if (group > RZ_GROUP_DS || observer == nullptr ||
        (kind != RZ_OBSERVER_INTERFACE && kind != RZ_OBSERVER_FUNCTION))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A repeated registration succeeds but is not stored again, so an event arrives once and one
    // Unregister is enough. The same pointer with the other kind is a separate entry.
    for (const Observer& o : m_observers[group])
        if (o.ptr == observer && o.kind == kind) return true;
    m_observers[group].push_back({observer, kind});
    return true;
}

bool EventBus::Unregister(uint32_t group, void* observer, uint32_t kind) {
    if (group > RZ_GROUP_DS) return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    auto& list = m_observers[group];
    bool found = false;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->ptr == observer && it->kind == kind) {
            list.erase(it);
            found = true;
            break;
        }
    }
    // The caller may destroy the observer after this returns. Inside a callback the wait would
    // block on itself, so it is left out there.
    if (!OnDeliveryThread())
        m_doneCv.wait(lock, [&] { return m_current.ptr != observer; });
    return found;
}

void EventBus::Post(uint32_t group, uint32_t id, const void* data, uint32_t length) {
    Event e{group, id, {}};
    if (length > 0 && data != nullptr) {
        auto p = static_cast<const unsigned char*>(data);
        // The bytes are copied, so the caller may reuse its memory as soon as Post returns.
        e.data.assign(p, p + length);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(e));
    }
    m_cv.notify_all();
}

bool EventBus::Idle() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.empty() && !m_delivering;
}

void EventBus::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
}

void EventBus::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_cv.wait(lock, [&] { return !m_running || !m_queue.empty(); });
        if (!m_running) return;
        // From here on the event is out of the queue, so Clear no longer reaches it; m_delivering
        // keeps Idle false until its last observer has returned.
        Event e = std::move(m_queue.front());
        m_queue.pop_front();
        m_delivering = true;
        // A working copy per observer: one that scribbles on its data or
        // keeps the pointer cannot disturb the next one.
        std::vector<unsigned char> buffer(e.data.size() + 1);
        // Observers may register and unregister while the lock is released, so the loop runs over
        // a copy. One added during the delivery does not get this event.
        std::vector<Observer> targets = m_observers[e.group];
        for (const Observer& target : targets) {
            // Skip observers unregistered while earlier ones were called.
            bool still = false;
            for (const Observer& o : m_observers[e.group])
                if (o.ptr == target.ptr && o.kind == target.kind) still = true;
            if (!still) continue;
            // Set before the lock is released, so an Unregister on another thread sees the call
            // and waits for it.
            m_current = target;
            lock.unlock();
            if (!e.data.empty()) std::memcpy(buffer.data(), e.data.data(), e.data.size());
            // A zero follows the data so that a text payload can be read as a C string; the length
            // passed on does not count it.
            buffer[e.data.size()] = 0;
            // Only a raw injected event without bytes comes with no data.
            unsigned char* data = e.data.empty() ? nullptr : buffer.data();
            if (target.kind == RZ_OBSERVER_INTERFACE)
                static_cast<IRZNotify*>(target.ptr)->OnRZNotify(0, e.id, data, static_cast<uint32_t>(e.data.size()));
            else
                reinterpret_cast<RZNotifyFunc>(target.ptr)(e.id, data);
            // The data is valid only during the call.
            std::memset(buffer.data(), 0xDD, buffer.size());
            lock.lock();
            m_current = {nullptr, 0};
            m_doneCv.notify_all();
        }
        m_delivering = false;
        m_doneCv.notify_all();
    }
}

}  // namespace hostapi
