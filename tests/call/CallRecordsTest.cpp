// The call page's records: the record of every finished call with its extra legs, the limit
// of records per type, and the times and durations they carry.
#include "CallPageFixture.h"

#include "call/CallDb.h"

#include <dao/DaoDatabase.h>

#include <algorithm>

namespace calltest {
namespace {

namespace uit = ui::testing;

// ---------------------------------------------------------------- times

TEST(CallRecordTime, TheStartIsNowMinusTheReportedSeconds)
{
    // now is the time at which the record is made, and the expected start lies that many seconds
    // before it: 10:00:30 less 75 seconds is 09:59:15.
    struct Case {
        SYSTEMTIME now;
        DWORD seconds;
        const wchar_t* expected;
    };
    auto at = [](WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s) {
        FakeClock c;
        c.Set(y, mo, d, h, mi, s);
        return c.local;
    };
    const Case cases[] = {
        {at(2026, 3, 14, 10, 0, 30), 75, L"2026-03-14 09:59:15"},
        {at(2026, 3, 14, 0, 0, 10), 20, L"2026-03-13 23:59:50"},     // across midnight
        {at(2026, 3, 1, 0, 0, 5), 10, L"2026-02-28 23:59:55"},       // and the month
        {at(2027, 1, 1, 0, 0, 0), 1, L"2026-12-31 23:59:59"},        // and the year
        {at(2026, 3, 14, 10, 0, 30), 0, L"2000-01-01 00:00:00"},     // 0: unchanged
    };
    for (const Case& c : cases) {
        FakeClock clock;
        clock.local = c.now;
        // The store gets a pointer to the clock, so the clock is declared first and outlives it.
        CCallDb db(&clock);
        CCallRecord record;
        // A known old time is set first. The row with 0 seconds can then show that the call
        // succeeds and leaves the time alone, instead of writing the current one.
        ASSERT_TRUE(record.SetTime(L"2000-01-01 00:00:00"));
        EXPECT_TRUE(db.SetCallRecordTime(record, c.seconds));
        EXPECT_STREQ(record.GetTime(), c.expected) << c.seconds;
    }
}

TEST(CallRecordTime, DirectionGivesTheType)
{
    CCallDb db;
    CCallRecord record;
    // A direction of 1 is a dialled call, while 0 and 2 both count as answered. 0x101 has a 1 in
    // its low byte and is dialled too, so the higher bytes don't count.
    const std::pair<DWORD, TCHAR> table[] = {{1, DB_CALL_DIALLED}, {0, DB_CALL_ANSWERED}, {2, DB_CALL_ANSWERED},
                                             {0x101, DB_CALL_DIALLED}};
    for (const auto& [direction, type] : table) {
        EXPECT_TRUE(db.SetCallRecordType(record, direction));
        EXPECT_EQ(record.GetCallType(), type) << direction;
    }
}

// Fills the call store directly and then lets the page add a record by a real call, so the limit
// per type can be tested without a thousand calls. The helpers that use g_DBAPI hold its lock
// while they do, and those that write put all their changes into one transaction.
class CallRecordsTest : public CallPageFixture {
protected:
    // count rows of the type, the first at 2020-01-01 00:00:00 and a second apart, in one write.
    static void Fill(TCHAR type, int count)
    {
        // The lock comes before the transaction, so it is released after it: locals are destroyed
        // in reverse order.
        CDBLockGuard lock(g_DBAPI);
        CDaoTransaction trans(*g_DBAPI.GetDatabase());
        for (int i = 0; i < count; ++i) {
            CCallRecord r;
            CString time;
            // Splits i into day, hour, minute and second, so that every row has its own time and
            // the first is clearly the oldest. Row 999 gets 2020-01-01 00:16:39.
            time.Format(L"2020-01-%02d %02d:%02d:%02d", 1 + i / 86400, i / 3600 % 24, i / 60 % 60, i % 60);
            ASSERT_TRUE(r.SetID(static_cast<int>(g_DBAPI.AllocCallID())));
            ASSERT_TRUE(r.SetNumber(L"5550001"));
            ASSERT_TRUE(r.SetTime(time));
            // Filled rows last 1 second. A call made with DialAndCut lasts 0, which lets a test
            // tell the two apart.
            ASSERT_TRUE(r.SetTimeLength(1));
            ASSERT_TRUE(r.SetCallType(type));
            ASSERT_TRUE(r.SetNew(L'N'));
            WORD err = 0;
            ASSERT_TRUE(g_DBAPI.InsertCall(r, &err)) << err;
        }
        trans.Commit();
    }
    // The order is answered, dialled, missed. The defaulted comparison lets a test check all three
    // with one EXPECT_EQ.
    struct Counts {
        int answered, dialled, missed;
        bool operator==(const Counts&) const = default;
    };
    static Counts Stored()
    {
        // One lock covers all three reads, so the counts belong to the same moment.
        CDBLockGuard lock(g_DBAPI);
        return {g_DBAPI.GetAnswerCallCount(), g_DBAPI.GetSendCallCount(), g_DBAPI.GetUnAnswerCallCount()};
    }
    static long Oldest(TCHAR type)
    {
        CDBLockGuard lock(g_DBAPI);
        // Any type other than dialled is looked up among the missed calls.
        return type == DB_CALL_DIALLED ? g_DBAPI.GetFirstTimeSendCallID() : g_DBAPI.GetFirstTimeUnAnswerCallID();
    }
    static bool IsStored(long id)
    {
        const auto all = StoredCalls();
        return std::any_of(all.begin(), all.end(), [id](const CCallRecord& r) { return r.GetID() == id; });
    }
    // Takes every free id out of the pool; the ids come back with GiveBack.
    static std::vector<long> DrainIds()
    {
        std::vector<long> taken;
        CDBLockGuard lock(g_DBAPI);
        CDaoTransaction trans(*g_DBAPI.GetDatabase());
        // An empty pool shows itself by an id outside 1 to CALL_ID_MAX, and that value ends the
        // loop without being kept.
        for (long id = g_DBAPI.AllocCallID(); id >= 1 && id <= CALL_ID_MAX; id = g_DBAPI.AllocCallID())
            taken.push_back(id);
        trans.Commit();
        return taken;
    }
    static void GiveBack(const std::vector<long>& ids)
    {
        CDBLockGuard lock(g_DBAPI);
        CDaoTransaction trans(*g_DBAPI.GetDatabase());
        for (long id : ids) {
            WORD err = 0;
            // An EXPECT, so that one refused id does not keep the others from going back.
            EXPECT_TRUE(g_DBAPI.FreeCallID(id, &err)) << id;
        }
        trans.Commit();
    }
    // The call is cut as soon as the talk begins, which makes a record of 0 seconds. The page has
    // to be idle again before the next call.
    void DialAndCut(LPCTSTR number)
    {
        ASSERT_NO_FATAL_FAILURE(Talk(number));
        Press(CCallDlg::IDC_CALL_CUT);
        Settle();
        ASSERT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Idle);
    }
};

TEST_F(CallRecordsTest, ElapsedSecondsAreWholeSecondsOfTheMonotonicClock)
{
    const ULONGLONG start = clock.ticks;
    // Milliseconds are cut down to whole seconds, not rounded: 59999 is still 59.
    const std::pair<ULONGLONG, int> table[] = {{0, 0}, {59000, 59}, {59999, 59}, {60000, 60}};
    for (const auto& [later, seconds] : table) {
        clock.ticks = start + later;
        EXPECT_EQ(page->GetElapsedSeconds(start), seconds) << later;
    }
    // The local time going back changes nothing; a start after now counts as none.
    clock.Set(2020, 1, 1, 0, 0, 0);
    clock.ticks = start + 5000;
    EXPECT_EQ(page->GetElapsedSeconds(start), 5);
    // The start lies 4000 ms ahead of the clock. A plain unsigned subtraction would wrap round to
    // a huge number here, so the page has to answer 0.
    EXPECT_EQ(page->GetElapsedSeconds(start + 9000), 0);
}

TEST_F(CallRecordsTest, EachPartyOfACallLeavesItsRecord)
{
    enum What { Plain, WaitingIgnored, WaitingTimedOut, WaitingTaken, PartyAdded };
    struct Expected {
        TCHAR type;
        TCHAR isNew;
        LPCTSTR number;
        int seconds;
    };
    struct Case {
        const char* what;
        What action;
        std::vector<Expected> records;
    };
    // Each call talks for 5 seconds, then something happens, then 15 more pass. The first party
    // gets 5 + 15 = 20 seconds, and a party that came in at the 5 second mark gets 15. The first
    // record is that of the dialled call and the extra party follows it.
    const Case cases[] = {
        {"a plain call", Plain, {{DB_CALL_DIALLED, L'N', L"5550100", 20}}},
        {"a waiting call ignored", WaitingIgnored,
         {{DB_CALL_DIALLED, L'N', L"5550100", 20}, {DB_CALL_MISSED, L'Y', L"5550177", 15}}},
        {"a waiting call left alone", WaitingTimedOut,
         {{DB_CALL_DIALLED, L'N', L"5550100", 20}, {DB_CALL_MISSED, L'Y', L"5550177", 15}}},
        // The device's notice after the flash sets the talk clock to its own count (0 here).
        {"a waiting call taken by flash", WaitingTaken,
         {{DB_CALL_DIALLED, L'N', L"5550100", 15}, {DB_CALL_ANSWERED, L'Y', L"5550177", 15}}},
        {"a party added by flash", PartyAdded,
         {{DB_CALL_DIALLED, L'N', L"5550100", 20}, {DB_CALL_DIALLED, L'N', L"5550102", 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_main.records.clear();
        // A failed ASSERT inside Talk leaves only Talk. The wrapper stops this test as well, so
        // the steps below don't run without a call.
        ASSERT_NO_FATAL_FAILURE(Talk(L"5550100"));
        for (int i = 0; i < 5; ++i)
            page->SendMessage(WM_TIMER, CCallDlg::TIMER_TALK_CLOCK);
        // The fake clock moves by the same 5 seconds as the talk timer. The two are separate, so
        // both have to be moved to keep the times in step.
        clock.ticks += 5000;
        switch (c.action) {
        case Plain: break;
        case WaitingIgnored:
        case WaitingTimedOut:
        case WaitingTaken:
            ASSERT_NO_FATAL_FAILURE(Ring("5550177"));
            // The talk and the waiting caller are two legs as long as neither has ended.
            EXPECT_EQ(page->GetCallLegs().size(), 2u);
            break;
        case PartyAdded:
            EXPECT_EQ(page->SendMessage(WM_ORIGINATECALL, reinterpret_cast<WPARAM>(new CString(L"5550102")), 0), 0);
            break;
        }
        clock.ticks += 15000;
        // Turning the caller away and letting the notice close by itself arrive as different
        // messages, but both leave the caller as a missed call.
        if (c.action == WaitingIgnored)
            page->SendMessage(WM_NOTIFIER_CANCEL);
        else if (c.action == WaitingTimedOut)
            page->SendMessage(WM_NOTIFIER_CLOSED);
        else if (c.action == WaitingTaken)
            Press(CCallDlg::IDC_CALL_DIAL);
        for (int i = 0; i < 15; ++i)
            page->SendMessage(WM_TIMER, CCallDlg::TIMER_TALK_CLOCK);
        Press(CCallDlg::IDC_CALL_CUT);
        Settle();
        ASSERT_EQ(m_main.records.size(), c.records.size());
        for (size_t i = 0; i < c.records.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(m_main.records[i].GetCallType(), c.records[i].type);
            EXPECT_EQ(m_main.records[i].GetNew(), c.records[i].isNew);
            EXPECT_STREQ(m_main.records[i].GetNumber(), c.records[i].number);
            EXPECT_EQ(m_main.records[i].GetTimeLength(), c.records[i].seconds);
        }
        // Legs left over from this row would add their records to the next row's call.
        EXPECT_TRUE(page->GetCallLegs().empty());
        EXPECT_TRUE(page->GetFlashLegs().empty());
        Advance(30000);   // a waiting caller still ringing on the device gives up
    }
}

TEST_F(CallRecordsTest, AFullTypeLosesItsOldestRecordAndOnlyThat)
{
    // 1000 is the limit of a type. The call below would be number 1001, so the oldest has to go.
    Fill(DB_CALL_DIALLED, 1000);
    Fill(DB_CALL_ANSWERED, 3);
    Fill(DB_CALL_MISSED, 2);
    const long oldest = Oldest(DB_CALL_DIALLED);
    ASSERT_TRUE(IsStored(oldest));
    DialAndCut(L"5550100");
    ASSERT_EQ(m_main.records.size(), 1u);
    // lParam of this message carries the id of the deleted record, so the main window can drop it
    // too.
    const auto sent = m_main.Params(WM_CALLRECORD_ADD);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(static_cast<long>(sent[0].second), oldest);
    // Free ids were left in the pool, so the new record has one of its own and does not take over
    // the deleted one's.
    EXPECT_NE(m_main.records[0].GetID(), oldest);
    EXPECT_FALSE(IsStored(oldest));
    EXPECT_TRUE(IsStored(m_main.records[0].GetID()));
    // The count stays at 1000 and the other types keep their rows: the limit holds for each type
    // by itself.
    EXPECT_EQ(Stored(), (Counts{3, 1000, 2}));
}

TEST_F(CallRecordsTest, BelowTheLimitNothingIsDeleted)
{
    // With 999 rows the missed call becomes number 1000, which still fits.
    Fill(DB_CALL_MISSED, 999);
    ASSERT_NO_FATAL_FAILURE(Ring("5550199"));
    Advance(30000);   // the caller gives up
    ASSERT_EQ(m_main.records.size(), 1u);
    EXPECT_EQ(m_main.records[0].GetCallType(), DB_CALL_MISSED);
    const auto sent = m_main.Params(WM_CALLRECORD_ADD);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second, 0) << "nothing deleted";
    EXPECT_EQ(Stored(), (Counts{0, 0, 1000}));
}

TEST_F(CallRecordsTest, ARefusedRecordLeavesTheFullTypeAsItWas)
{
    Fill(DB_CALL_DIALLED, 1000);
    const long oldest = Oldest(DB_CALL_DIALLED);
    // With the pool empty, the id freed below is the only one the page can get.
    std::vector<long> drained = DrainIds();
    // The one id left in the pool belongs to a stored record, so the new record is refused.
    const long taken = StoredCalls()[500].GetID();
    {
        // The block gives the lock back before the page stores its own record.
        CDBLockGuard lock(g_DBAPI);
        WORD err = 0;
        ASSERT_TRUE(g_DBAPI.FreeCallID(taken, &err));
    }
    DialAndCut(L"5550100");
    EXPECT_TRUE(m_main.records.empty());
    EXPECT_EQ(m_main.Count(WM_CALLRECORD_ADD), 0);
    // The oldest record may go only when the new one is really stored. Deleting it first would
    // lose a record here and gain none.
    EXPECT_TRUE(IsStored(oldest));
    EXPECT_EQ(Stored(), (Counts{0, 1000, 0}));
    EXPECT_TRUE(IsStored(taken));
    GiveBack(drained);
}

TEST_F(CallRecordsTest, WithEveryIdInUseTheOldestMakesRoomFirst)
{
    Fill(DB_CALL_DIALLED, 1000);
    const long oldest = Oldest(DB_CALL_DIALLED);
    // No id is left at all, so here the deletion has to come before the insert, the other way
    // round from a pool with free ids.
    std::vector<long> drained = DrainIds();
    DialAndCut(L"5550100");
    ASSERT_EQ(m_main.records.size(), 1u);
    EXPECT_EQ(m_main.records[0].GetID(), oldest);   // the only id there was
    EXPECT_EQ(static_cast<long>(m_main.Params(WM_CALLRECORD_ADD)[0].second), oldest);
    EXPECT_EQ(Stored(), (Counts{0, 1000, 0}));
    const auto all = StoredCalls();
    // The new record has the oldest one's id, so looking up the id can't tell them apart. The
    // length can: filled rows have 1 second, and just the new one has 0.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const CCallRecord& r) { return r.GetTimeLength() == 0; }),
              1);
    GiveBack(drained);
}

TEST(CallActivationNumbers, EmptyEntriesAndOverlongFieldsAreLeftOut)
{
    SOtaspNumType list[RZ_OTASP_MAX] = {};
    // Text and length are given separately, so an entry can claim a length that does not fit its
    // text. The copy stops at the size of the field and adds no terminator.
    auto put = [&](int i, const char* text, uint8_t length) {
        std::memcpy(list[i].achNumber, text, std::min<size_t>(std::strlen(text), sizeof list[i].achNumber));
        list[i].byLength = length;
    };
    put(0, "*228", 4);
    put(1, "", 0);                                    // empty: would match every number
    put(2, "12345678901234567890123456789012", 200);   // no terminator, a length past the field
    // A count of 50 must not lead to reading past the array. Of its entries just the first and the
    // third hold a number; the zeroed ones are skipped like the empty one.
    const auto numbers = CCallDlg::OtaspNumbersFrom(list, 50);   // more than the list holds
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0], CString(L"*228"));
    EXPECT_EQ(numbers[1].GetLength(), 32);
    // An entry matches every number that begins with it: "*2281234" begins with "*228", while
    // "*22" is too short to do so.
    const std::pair<LPCTSTR, BOOL> table[] = {
        {L"*228", TRUE}, {L"*2281234", TRUE}, {L"*22", FALSE}, {L"5550100", FALSE}, {L"", FALSE}};
    for (const auto& [number, otasp] : table)
        EXPECT_EQ(CCallDlg::IsOtaspNumber(numbers, number), otasp) << CString(number).Utf8();
    // Every text begins with an empty one, so an empty entry has to be passed over even when it
    // gets into the list.
    EXPECT_FALSE(CCallDlg::IsOtaspNumber({CString()}, L"5550100"));
}

TEST_F(CallRecordsTest, ACallToAnActivationNumberIsNotStored)
{
    EXPECT_EQ(page->GetOtaspNumbers(), (std::vector<CString>{L"*228"}));
    DialAndCut(L"*228");
    EXPECT_TRUE(m_main.records.empty());
    // An ordinary call is stored by the same page, which shows that the record above was left out
    // because of its number.
    DialAndCut(L"5550100");
    EXPECT_EQ(m_main.records.size(), 1u);
}

}  // namespace
}  // namespace calltest
