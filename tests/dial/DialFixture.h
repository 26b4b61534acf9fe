// The data service on the virtual modem: a program folder of its own (with
// a copy of the device library), private profile files and phonebook, a fast
// modem clock and short service waits. The test thread is the
// user-interface thread and pumps its queue while it waits.
#pragma once

#include "common/CfgInfo.h"
#include "common/SysInfo.h"
#include "dial/DataService.h"
#include "framework/Messages.h"
#include "netapi/ApiLoader.h"

#include <devmgr/testing.h>
#include <gtest/gtest.h>
#include <ras/testing.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ProgramFolder.h"
#include "VirtualModem.h"

namespace dialtest {

namespace fs = std::filesystem;

// A service object apart from CDataService::Instance(), with protected steps made public so that a
// test can call them one at a time.
class ProbeDataService : public CDataService {
public:
    ProbeDataService() { SetTickPeriod(10); }
    // Stops the service here, so a test that ends early on a failed assertion needs no call of its
    // own.
    ~ProbeDataService() override { Shutdown(); }
    using CDataService::ConnErrorHandle;
    using CDataService::CreateRasEntry;
    using CDataService::GetModemName;
    using CDataService::IsConnExists;
    using CDataService::OnCurTrafficEvent;
    using CDataService::OnDSStateChange;
    using CDataService::PreConnect;
    using CDataService::OnConnected;
    using CDataService::OnCurTrafficStat;
};

struct Message {
    UINT msg;
    WPARAM w;
    LPARAM l;
};

// Records what the service posts to its subscribers.
class Recorder {
public:
    // The window belongs to the thread that creates the Recorder, so posted messages arrive only
    // when that thread pumps. The window keeps a pointer to this object, which must therefore not
    // be moved or copied while the window exists.
    Recorder() {
        WINDOWOBJECTDESC d{};
        d.className = _T("DialTestRecorder");
        d.proc = &Recorder::Proc;
        d.object = this;
        hwnd = CreateWindowObject(&d);
    }
    ~Recorder() { DestroyWindow(hwnd); }
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        // Only these three messages are kept, in order of arrival; the rest get default handling.
        if (m == WM_DS_STATE_CHANGED || m == WM_DS_DIAL_EVENT || m == WM_DS_TRAFFIC_UPDATE) {
            static_cast<Recorder*>(GetWindowObject(h))->all.push_back({m, w, l});
            return 0;
        }
        return DefWindowProc(h, m, w, l);
    }
    // The states in the order they arrived, repeats included, so a test can compare the whole
    // sequence.
    std::vector<WPARAM> States() const {
        std::vector<WPARAM> s;
        for (auto& m : all)
            if (m.msg == WM_DS_STATE_CHANGED) s.push_back(m.w);
        return s;
    }
    std::vector<std::pair<WPARAM, LPARAM>> DialEvents() const {
        std::vector<std::pair<WPARAM, LPARAM>> s;
        for (auto& m : all)
            if (m.msg == WM_DS_DIAL_EVENT) s.push_back({m.w, m.l});
        return s;
    }
    size_t Count(UINT msg) const {
        size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (auto& m : all) n += m.msg == msg;
        return n;
    }
    HWND hwnd = nullptr;
    std::vector<Message> all;
};

// Empties the queue and returns at once, without waiting for new messages.
inline void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

// Pumps the test thread's queue until cond holds (real time, bounded).
inline bool PumpUntil(const std::function<bool()>& cond, int limitMs = 8000) {
    // The steady clock keeps the limit right when the system time is changed.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        Pump();
        // The condition is tested after pumping and before the deadline, so it is tried at least
        // once even with a limit of 0, and a success on the last round still counts.
        if (cond()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        // A short sleep gives other threads time to work without spinning.
        Sleep(2);
    }
}

// Records device events of one group.
class DeviceEvents : public IRZNotify {
public:
    // The lock lets events come in on a thread other than the test's.
    void OnRZNotify(uint32_t, uint32_t id, const unsigned char*, uint32_t) override {
        std::lock_guard<std::mutex> l(m);
        ids.push_back(id);
    }
    // Returns a copy made under the lock, so the caller can walk it while further events arrive.
    std::vector<uint32_t> Ids() {
        std::lock_guard<std::mutex> l(m);
        return ids;
    }
    std::mutex m;
    std::vector<uint32_t> ids;
};

// The smallest configuration with a usable default profile. SetUp writes it before each test; a
// test that needs other profiles overwrites the file afterwards.
const char kPresets[] =
    "[ModemName]\nModemName_1=KESTRO Data Card Modem\nModemName_2=KESTRO\n"
    "[Entry Empty Name]\nEmpty Name=N\n"
    "[Profiles]\nDefault=Internet\n"
    "[Internet]\nApn=\nIP Dynamic=0\nNumber=*99#\nUser=\nAuthentication protocol=1\nDns Dynamic=0\nWins Dynamic=0\n";

class DialTest : public ::testing::Test {
protected:
    // The program folder and the device library, once per test binary.
    static void SetUpTestSuite() {
        // The process id in the name keeps test programs that run at the same time out of each
        // other's folders.
        s_dir = fs::temp_directory_path() / ("nkdm-dial-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(s_dir);
        fs::create_directories(s_dir / "data");
        // A copy: the platform loads only a file that really lies in the program folder.
        nkdm_test::LayOutProgramFolder(s_dir, [](const std::string& name) {
            return name == "HostAPI.so" ? nkdm_test::Take::Copy : nkdm_test::Take::Leave;
        });
        // The application folder is given with a trailing slash, the program folder without one.
        CString dir = CString::FromUtf8(s_dir.string() + "/");
        SetProgramDir(CString::FromUtf8(s_dir.string()));
        CSysInfo::SetAppDir(dir);
        // Sends the per-user files into the test folder, so the tests leave the profiles of the
        // person running them alone.
        setenv("XDG_DATA_HOME", (s_dir / "data").c_str(), 1);
        s_loader = new CApiLoader;
        // The result is only stored here; SetUp checks it, so each test reports a library that did
        // not load.
        s_loaded = s_loader->LoadDll() != FALSE;
        CDataService::Timings t;
        t.handleGoneMs = 3000;
        // The pauses after a hang-up and around a restart are cut to 0, and the status is polled
        // every 50 ms, to keep the tests short.
        t.afterHangUpMs = 0;
        t.beforeRestartMs = 0;
        t.afterRestartMs = 0;
        t.statusPollMs = 50;
        CDataService::SetTimings(t);
    }
    // The library is freed before its loader is deleted. The error_code form of remove_all keeps a
    // failed clean-up from throwing.
    static void TearDownTestSuite() {
        if (s_loader) s_loader->FreeDll();
        delete s_loader;
        s_loader = nullptr;
        std::error_code ec;
        fs::remove_all(s_dir, ec);
    }

    void SetUp() override {
        ASSERT_TRUE(s_loaded) << "the device library did not load";
        // Removes what an earlier test may have left, so each test starts from the same files.
        for (const char* f : {"SysConfig.dat", "DataCardInfo.ini", "DataCardInfo.pwd", "HostAPI.state"})
            fs::remove(s_dir / f);
        fs::remove_all(s_dir / "data");
        WriteFile("SysConfig.dat", kPresets);
        // The modem is bound to the loaded module and given its files and settings before LoadApi
        // brings the interface up on it.
        ASSERT_TRUE(m_modem.Bind(s_loader->GetModule()));
        ASSERT_TRUE(m_modem.UseFiles(s_dir, "[Device]\nTimeScale = 20\nControlSocket = 0\n[Network]\nSignalPeriodMs = 0\n"
                                            "[Port]\nBusyNumbers = 555\n"));
        ASSERT_TRUE(s_loader->LoadApi());
        // Waits until the modem reports service; the spaces around the field keep a value such as
        // 20 from matching.
        ASSERT_TRUE(PumpUntil([&] { return Command("status").find(" service=2 ") != std::string::npos; }));
        RasStandInSetTimeouts(1000, 2000);
        // The flag lives in a shared object and would carry over from a test that set it. With 0
        // the profile Work gets the entry name KESTRO.Work, with 1 just Work.
        CCfgInfo::Instance()->SetEmptyName(0);
    }
    // Undoes the process-wide changes a test may have made, such as a hidden modem or a hang-up
    // set to fail.
    void TearDown() override {
        RasStandInReset();
        DevMgrClearTestDevices();
        DevMgrShowVirtualModem(TRUE);
        m_modem.Shutdown();
    }

    static void WriteFile(const char* name, const std::string& text) { std::ofstream(s_dir / name) << text; }
    std::string Command(const std::string& line) { return m_modem.Reply(line); }
    static uint32_t DsState() {
        // 99 is no result of the call, so a call that leaves s untouched shows up in a comparison.
        uint32_t s = 99, e = 0;
        ApiDSGetDSState(&s, &e);
        return s;
    }

    static fs::path s_dir;
    static CApiLoader* s_loader;
    static bool s_loaded;
    nkdm_test::VirtualModem m_modem;
};

// Defined inline so that several test sources can include this header and still share one set of
// statics.
inline fs::path DialTest::s_dir;
inline CApiLoader* DialTest::s_loader = nullptr;
inline bool DialTest::s_loaded = false;

}  // namespace dialtest
