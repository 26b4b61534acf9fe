// Two threads hand messages to each other through the platform queues and,
// for comparison, through a mutex + deque + condition_variable mailbox. Prints
// the ratio platform / plain for latency (ping-pong) and throughput (batches)
// as the ratio of the medians of repetitions run interleaved in random order
// (by default 15; Google Benchmark's arguments override it).
#include "../BenchArgs.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <win/win.h>

namespace {

// kBatch is both the number of items a sender posts per round and the count at which a peer
// answers; if the two differed, the sender would wait for an answer that does not come.
const UINT kPing = WM_USER + 1, kPong = WM_USER + 2, kBatch = 1000;

// ---- platform side ----

struct PlatformPeer {
    // Taken on the thread that constructs the peer, which is where the answers are posted. That
    // same thread must call AwaitPong.
    DWORD client = GetCurrentThreadId();
    HWND wnd = nullptr;
    HANDLE thread = nullptr;
    DWORD tid = 0;
    UINT received = 0;
    // Manual reset and not signalled at first. Member initializers run before the constructor
    // body, so the event exists before the thread that sets it.
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);

    // Runs on the peer's thread, which is why received needs no lock. lParam selects the mode: 0
    // is answered at once, while other values are counted, and only the 1000th gets an answer. The
    // count then returns to 0 for the next batch.
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        auto* self = static_cast<PlatformPeer*>(GetWindowObject(h));
        if (m != kPing) return DefWindowProc(h, m, w, l);
        if (l == 0) {   // ping: answer at once
            PostThreadMessage(self->client, kPong, w, 0);
        } else if (++self->received == kBatch) {   // batch item: answer the last one
            self->received = 0;
            PostThreadMessage(self->client, kPong, w, 0);
        }
        return 0;
    }
    static DWORD WINAPI Main(LPVOID p) {
        auto* self = static_cast<PlatformPeer*>(p);
        WINDOWOBJECTDESC d{};
        d.proc = &PlatformPeer::Proc;
        d.object = self;
        // The window is created on this thread so that messages posted to it arrive in the queue
        // the loop below reads.
        self->wnd = CreateWindowObject(&d);
        // Set only after wnd is stored, so the constructor's wait also guarantees that the handle
        // can be read.
        SetEvent(self->ready);
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
        DestroyWindow(self->wnd);
        return 0;
    }
    PlatformPeer() {
        thread = CreateThread(nullptr, 0, &PlatformPeer::Main, this, 0, &tid);
        WaitForSingleObject(ready, INFINITE);
    }
    ~PlatformPeer() {
        // WM_QUIT goes to the thread, not to the window, and makes GetMessage return 0. The wait
        // that follows keeps this object alive until the thread has stopped using it.
        PostThreadMessage(tid, WM_QUIT, 0, 0);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        CloseHandle(ready);
    }
    void AwaitPong() {
        MSG m;
        // The handle -1 asks only for messages posted to the thread itself, as PostThreadMessage
        // does, and the range lets through just kPong.
        GetMessage(&m, reinterpret_cast<HWND>(-1), kPong, kPong);
    }
};

void BM_PlatformLatency(benchmark::State& st) {
    PlatformPeer peer;
    for (auto _ : st) {
        PostMessage(peer.wnd, kPing, 0, 0);
        peer.AwaitPong();
    }
}

void BM_PlatformThroughput(benchmark::State& st) {
    PlatformPeer peer;
    for (auto _ : st) {
        // The lParam of 1 marks batch items. All 1000 are posted without waiting, so the queue can
        // fill while the peer drains it.
        for (UINT i = 0; i < kBatch; ++i) PostMessage(peer.wnd, kPing, i, 1);
        peer.AwaitPong();
    }
    st.SetItemsProcessed(st.iterations() * kBatch);
}

// ---- plain condition_variable side ----

struct Mailbox {
    std::mutex mx;
    std::condition_variable cv;
    std::deque<std::pair<int, int>> q;
    void Put(int a, int b) {
        {
            std::lock_guard<std::mutex> lk(mx);
            q.emplace_back(a, b);
        }
        // Notified after the lock is released, so the woken thread does not run straight into a
        // held mutex. One waiter is enough, as each mailbox has a single taker.
        cv.notify_one();
    }
    std::pair<int, int> Take() {
        std::unique_lock<std::mutex> lk(mx);
        // The condition covers both a message put before the wait began and a wake-up without a
        // message.
        cv.wait(lk, [&] { return !q.empty(); });
        auto v = q.front();
        q.pop_front();
        return v;
    }
};

// Follows the same protocol as PlatformPeer, with the second number as the kind: 0 is a ping, 1 a
// batch item, and a negative one ends the thread.
struct PlainPeer {
    Mailbox in, out;
    std::thread t;
    PlainPeer() {
        t = std::thread([this] {
            UINT received = 0;
            for (;;) {
                auto [value, kind] = in.Take();
                if (kind < 0) return;
                if (kind == 0) out.Put(value, 0);
                else if (++received == kBatch) {
                    received = 0;
                    out.Put(value, 0);
                }
            }
        });
    }
    ~PlainPeer() {
        in.Put(0, -1);
        // A std::thread destroyed while still joinable ends the program, and the thread uses the
        // mailboxes until it returns.
        t.join();
    }
};

void BM_PlainLatency(benchmark::State& st) {
    PlainPeer peer;
    for (auto _ : st) {
        peer.in.Put(0, 0);
        peer.out.Take();
    }
}

void BM_PlainThroughput(benchmark::State& st) {
    PlainPeer peer;
    for (auto _ : st) {
        for (UINT i = 0; i < kBatch; ++i) peer.in.Put(static_cast<int>(i), 1);
        peer.out.Take();
    }
    st.SetItemsProcessed(st.iterations() * kBatch);
}

// Real time is needed because half of the work happens on the other thread, which the CPU time of
// this one would miss.
BENCHMARK(BM_PlatformLatency)->UseRealTime()->MinTime(0.2);
BENCHMARK(BM_PlainLatency)->UseRealTime()->MinTime(0.2);
BENCHMARK(BM_PlatformThroughput)->UseRealTime()->MinTime(0.2);
BENCHMARK(BM_PlainThroughput)->UseRealTime()->MinTime(0.2);

// Keeps each benchmark's median real time per iteration for the ratios.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> median;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (auto& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                median[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    BenchArgs args(argc, argv, 15);
    benchmark::Initialize(args.Argc(), args.Argv());
    MedianReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Prints nothing if a filter left out either side. Medians of 12 and 8 give 1.50.
    auto ratio = [&](const char* a, const char* b, const char* what) {
        auto pa = rep.median.find(a), pb = rep.median.find(b);
        if (pa == rep.median.end() || pb == rep.median.end() || pb->second <= 0) return;
        printf("%s: platform queue / mutex+deque+condition_variable = %.2f (medians; goal at most 1.5)\n", what,
               pa->second / pb->second);
    };
    ratio("BM_PlatformLatency", "BM_PlainLatency", "post-to-dispatch latency (one ping-pong)");
    ratio("BM_PlatformThroughput", "BM_PlainThroughput", "throughput (1000-message batches)");
    benchmark::Shutdown();
    return 0;
}
