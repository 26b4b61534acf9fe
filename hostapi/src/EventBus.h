// Observer registry per group and the delivery thread.
//
// Events are queued by the modem under its own lock and delivered here, in
// order, with no lock held, so observers may call back into the library.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace hostapi {

class EventBus {
public:
    EventBus();
    ~EventBus();
    EventBus(const EventBus&) = delete;
    EventBus& operator=(const EventBus&) = delete;

    bool Register(uint32_t group, void* observer, uint32_t kind);
    // Returns once no callback of the observer runs (unless called from it).
    bool Unregister(uint32_t group, void* observer, uint32_t kind);

    void Post(uint32_t group, uint32_t id, const void* data, uint32_t length);
    // True when the queue is empty and nothing is being delivered.
    bool Idle();
    // Drops queued events (the modem went away); observers stay.
    void Clear();

private:
    struct Observer {
        void* ptr;
        uint32_t kind;
    };
    struct Event {
        uint32_t group;
        uint32_t id;
        std::vector<unsigned char> data;
    };
    void Run();
    bool OnDeliveryThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::condition_variable m_doneCv;
    std::vector<Observer> m_observers[6];
    std::deque<Event> m_queue;
    Observer m_current{nullptr, 0};  // the observer being called
    bool m_delivering = false;
    bool m_running = true;
    std::thread m_thread;
};

}  // namespace hostapi
