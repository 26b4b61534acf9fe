// A flood of incoming messages ("sms flood N" on the virtual modem, N = 1200 unless
// NKDM_FLOOD says otherwise) through the SMS page into the PC inbox, which overflows into the
// trash. Reported per repetition: the time per stored message and the longest stretch the
// user-interface thread spent in one turn of its loop (how long input would have waited).
// The page runs offscreen on a copy of the program folder with a scratch database.
#include "../BenchArgs.h"

#include "ResMgr/ResMgr.h"
#include "common/SysInfo.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "netapi/ApiLoader.h"
#include "sms/SMSDlg.h"

#include <benchmark/benchmark.h>
#include <sound/backend.h>
#include <ui/testing.h>
#include <ui/ui.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ProgramFolder.h"
#include "VirtualModem.h"

namespace {

using Clock = std::chrono::steady_clock;

// Stays null until SetUpOnce reaches it, which main checks before freeing the library.
CApiLoader* g_loader = nullptr;
nkdm_test::VirtualModem g_modem;
std::unique_ptr<nkdm_test::ProgramFolder> g_folder;

// atoi gives 0 for text that is not a number, so "abc", "0" and "-5" all fall back to 1200.
int FloodSize()
{
    const char* n = std::getenv("NKDM_FLOOD");
    const int v = n != nullptr ? std::atoi(n) : 0;
    return v > 0 ? v : 1200;
}

// The order matters: the folder copy is laid out and set as the program's folder before the
// resources are loaded, and the modem can bind only to a library that has loaded. The last
// argument 0 of setenv keeps a value the caller has already set.
bool SetUpOnce()
{
    setenv("NKDM_BIN_DIR", PROGRAM_DIR, 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::testing::Install();
    ui::testing::SetFailureHandler([](const std::string&) {});
    snd::SetBackend(snd::MakeSilentBackend());
    g_folder = std::make_unique<nkdm_test::ProgramFolder>("smsflood");
    g_folder->LayOut(nkdm_test::TakeAllButModemFiles);
    CSysInfo::SetAppDir(CString::FromUtf8(g_folder->Path().string() + "/"));
    if (CResMgr::Instance()->Init() != CResMgr::kInitOk)
        return false;
    g_loader = new CApiLoader;
    return g_loader->LoadDll() && g_modem.Bind(g_loader->GetModule());
}

class Host : public CWnd {
public:
    BOOL Make()
    {
        // Windows takes a system colour plus one in place of a background brush.
        LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW),
                                          reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1)));
        return CreateEx(0, cls, _T("main"), WS_POPUP | WS_VISIBLE, 0, 0, 600, 440, nullptr, nullptr);
    }
};

void BM_Flood(benchmark::State& state)
{
    // Runs once per process, though the function is entered again for each repetition. A failure
    // is remembered too, so later repetitions are skipped as well.
    static const bool ready = SetUpOnce();
    if (!ready) {
        state.SkipWithError("the program folder or the device library did not load");
        return;
    }
    const int n = FloodSize();
    for (auto _ : state) {
        const std::string db = g_folder->Path().string() + "/nKDM-flood.mdb";
        // Messages left from an earlier repetition would be counted as stored and end the loop too
        // soon.
        std::remove(db.c_str());
        g_DBAPI.m_strPath = CString::FromUtf8(db);
        WORD err = 0;
        // The card and the modem have 30 places each, far fewer than the flood, so messages must
        // be moved out while others are still waiting.
        g_modem.UseFiles(g_folder->Path(), "[Device]\nControlSocket = 0\nPortPty = 0\nTimeScale = 0\n[Network]\n"
                                           "SignalPeriodMs = 0\n[SIM]\nSmsCapacity = 30\n[Modem]\nSmsCapacity = 30\n");
        Host host;
        auto page = std::make_unique<CSMSDlg>(&host);
        if (!g_DBAPI.InitDB(&err) || !host.Make() || !page->Create(CSMSDlg::IDD, &host)) {
            state.SkipWithError("the page did not open");
            return;
        }
        // The page registers before the API is loaded and the device clock moves. All of this
        // comes before t0 and is not measured.
        page->RegisterCallBack();
        g_loader->LoadApi();
        g_modem.Advance(2000, 5000);
        ui::testing::Pump(20);

        double longest = 0;
        int stored = 0;
        const auto t0 = Clock::now();
        g_modem.Command("sms flood " + std::to_string(n));
        // Lost messages would keep the count below n for good; the limit ends the loop, and they
        // show up in the lost counter.
        const auto deadline = t0 + std::chrono::minutes(5);
        while (Clock::now() < deadline) {
            const auto turn = Clock::now();
            ui::testing::Pump(0);
            // Only the turn of the message loop is measured here, not the counting or the modem's
            // step below.
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - turn).count());
            {
                // The block releases the database before the modem moves on and the page runs
                // again.
                CDBLockGuard guard(g_DBAPI);
                stored = g_DBAPI.GetInboxCount() + g_DBAPI.GetTrashCount();
            }
            // Having all messages stored is not enough: the page must also report no readers left,
            // or it would be closed in the middle of its work.
            if (stored >= n && page->GetReaderCount() == 0)
                break;
            // Held messages come as the device's slots free, on its clock.
            g_modem.Advance(10);
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        state.SetIterationTime(ms / 1000.0);
        // 2400 ms for 1200 stored messages give 2. With none stored it reports 0 instead of
        // dividing by zero.
        state.counters["ms_per_message"] = stored > 0 ? ms / stored : 0;
        state.counters["longest_stall_ms"] = longest;
        state.counters["lost"] = n - stored;

        // Callbacks go first, so that none reaches a page being destroyed. The page goes before
        // its parent window, and the database closes last, after the remaining messages have been
        // handled.
        page->UnRegisterCallBack();
        page->DestroyWindow();
        page.reset();
        g_modem.Shutdown();
        host.DestroyWindow();
        ui::testing::Pump();
        g_DBAPI.CloseDB();
    }
}

// Each repetition is one flood on a new database, so the samples come from the repetitions.
BENCHMARK(BM_Flood)->Name("SmsFlood")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    BenchArgs args(argc, argv, 3);
    benchmark::Initialize(args.Argc(), args.Argv());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Null if a filter left the benchmark out or the resources failed to load.
    if (g_loader != nullptr)
        g_loader->FreeDll();
    return 0;
}
