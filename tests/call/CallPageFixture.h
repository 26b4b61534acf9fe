// A call page on the offscreen window layer whose clocks a test sets and whose commands to
// the pop-up's thread a test sees (and, when it asks, lets through to the real pop-up).
#pragma once

#include "CallFixture.h"

#include "call/CallDlg.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"
#include "framework/QVMsg.h"

#include <sound/backend.h>

#include <cstring>
#include <memory>

namespace calltest {

// Time stands still unless a test changes it. Set moves the date and time but not the tick count,
// which is a separate field.
class FakeClock : public CCallClock {
public:
    void GetLocalTime(SYSTEMTIME* now) const override { *now = local; }
    ULONGLONG GetTicks() const override { return ticks; }
    void Set(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s)
    {
        // The 0 in third place is the weekday, which is not worked out.
        local = SYSTEMTIME{y, mo, 0, d, h, mi, s, 0};
    }
    SYSTEMTIME local{};
    ULONGLONG ticks = 1000000;
};

// What the page told the pop-up's thread.
struct NotifierCommand {
    UINT message;
    // For a show command this is a pointer whose target may be gone by the time a test looks; the
    // copy in show is the one to read.
    WPARAM wParam;
    SNotifyShowInfo show;   // for WM_CALL_NOTIFY_SHOW
};

class ObservedCallDlg : public CCallDlg {
public:
    using CCallDlg::CCallDlg;
    // A show command carries its data on the heap, and whoever takes the command has to free it.
    // The contents are copied first, because after forwarding they may be freed on the other
    // thread at any moment; without forwarding they are deleted here.
    BOOL PostToNotifier(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        NotifierCommand c{message, wParam, {}};
        if (message == WM_CALL_NOTIFY_SHOW)
            c.show = *reinterpret_cast<SNotifyShowInfo*>(wParam);
        commands.push_back(c);
        if (forward)
            return CCallDlg::PostToNotifier(message, wParam, lParam);
        if (message == WM_CALL_NOTIFY_SHOW)
            delete reinterpret_cast<SNotifyShowInfo*>(wParam);
        // Tells the page that the command was taken, so it goes on as if the pop-up had it.
        return TRUE;
    }
    std::vector<NotifierCommand> Shows() const
    {
        std::vector<NotifierCommand> out;
        for (const NotifierCommand& c : commands)
            if (c.message == WM_CALL_NOTIFY_SHOW)
                out.push_back(c);
        return out;
    }
    std::vector<NotifierCommand> commands;
    bool forward = false;
};

class CallPageFixture : public CallTest {
protected:
    void SetUp() override
    {
        CallTest::SetUp();
        // An ASSERT in the base SetUp leaves only that function, so the failure has to be asked
        // for here.
        if (HasFatalFailure())
            return;
        sound = std::make_shared<snd::RecordingBackend>();
        // Both the sound backend and the clock are in place before the page is created, so its
        // first clock line already shows the set time and no ring reaches a real device.
        snd::SetBackend(sound);
        clock.Set(2026, 3, 14, 10, 0, 30);
        page = std::make_unique<ObservedCallDlg>(&m_main);
        page->SetClock(&clock);
        ASSERT_TRUE(page->Create(CCallDlg::IDD, &m_main));
        page->ShowWindow(SW_SHOW);
        page->RegisterCallBack();
        page->SendMessage(WM_NETCARDENABLE);
        page->SendMessage(WM_NETLOGON);
        ui::testing::Pump(20);
        m_main.got.clear();
    }
    void TearDown() override
    {
        {
            CDBLockGuard lock(g_DBAPI);
            // The database is shared by the suite, and a contact left behind would give its name
            // to a caller in a later test. The inner block releases the lock before the page is
            // closed.
            for (const CAddressRecord& c : contacts) {
                WORD err = 0;
                EXPECT_TRUE(g_DBAPI.DelAddress(c, &err)) << err;
            }
        }
        // There is no page if SetUp stopped early.
        if (page) {
            page->UnRegisterCallBack();
            page->DestroyWindow();
            page.reset();
        }
        // The backend is taken away after the page, which may still be playing the tone until
        // then.
        snd::SetBackend(nullptr);
        CallTest::TearDown();
    }
    HWND Item(int id) const { return ::GetDlgItem(page->GetSafeHwnd(), id); }
    CString ItemText(int id) const { return DlgItemText(page.get(), id); }
    void Press(int id) { ClickItem(page.get(), id); }
    // Dials the number and lets the far end answer.
    void Talk(LPCTSTR number)
    {
        ui::testing::Type(Item(CCallDlg::IDC_CALL_NUMBER), number);
        Press(CCallDlg::IDC_CALL_DIAL);
        // 300 ms on the modem's clock take the call from dialling to ringing at the far end, where
        // it can be answered.
        Advance(300);
        ASSERT_EQ(Command("call answer"), "OK");
        Settle();
        ASSERT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Talking);
    }
    void Ring(const std::string& args)
    {
        const std::string reply = Command("call in " + args);
        // The space is part of the check because Handle reads the number that follows it.
        ASSERT_EQ(reply.rfind("OK ", 0), 0u) << reply;
        Settle();
    }
    // A device event as the page's relay hands it over.
    void Deliver(DWORD id, const void* data, DWORD len)
    {
        // The page has handled the event when SendMessage returns, so tests can check the result
        // without Settle.
        page->SendMessage(WM_QVMSG, 0,
                          reinterpret_cast<LPARAM>(QVMsg::Create(id, static_cast<const BYTE*>(data), len)));
    }
    // The structure is zeroed and one byte less than the field is copied, so a number that is too
    // long is cut and still terminated. Presentation 0 shows the number, 1 withholds it.
    void CallerId(uint32_t handle, const char* number, uint8_t presentation = 0)
    {
        SCallEventIncomType in{};
        in.hCall = handle;
        std::strncpy(in.szCallNumber, number, sizeof in.szCallNumber - 1);
        in.byPresentation = presentation;
        Deliver(RZ_CALL_EVENT_INCOM_CALLER_ID, &in, sizeof in);
    }
    void AddContact(LPCTSTR name, LPCTSTR mobile)
    {
        CDBLockGuard lock(g_DBAPI);
        CAddressRecord c;
        ASSERT_TRUE(c.SetID(static_cast<int>(g_DBAPI.AllocAddressID())));
        ASSERT_TRUE(c.SetName(name));
        ASSERT_TRUE(c.SetNumberMobile(mobile));
        WORD err = 0;
        ASSERT_TRUE(g_DBAPI.InsertAddress(c, &err)) << err;
        // Noted only after a successful insert, so TearDown deletes just the contacts that exist.
        contacts.push_back(c);
    }
    std::vector<CAddressRecord> contacts;

    FakeClock clock;
    std::shared_ptr<snd::RecordingBackend> sound;
    // Declared last and so destroyed first, before the clock it holds a pointer to.
    std::unique_ptr<ObservedCallDlg> page;
};

}  // namespace calltest
