// Data operations by number, and data sets: the owner applies a change, the
// observers hear about it through clones they free.
#include "RecTestUtil.h"

#include "database/DBDataSet.h"
#include "database/DataOpMgr.h"
#include "database/DataSetMgr.h"
#include "framework/Messages.h"

#include <atomic>
#include <vector>

namespace {

// A record that counts its living copies and what was applied to it.
class CountedRecord : public CAbsDataRecord {
public:
    // Each constructor raises the living count and the destructor lowers it, so a clone that
    // nobody frees stays visible as a difference in s_live.
    explicit CountedRecord(int set) : CAbsDataRecord(set) { ++s_live; }
    // Clone goes through this copy constructor. Without the increment here, deleting a clone would
    // lower a count it had never raised.
    CountedRecord(const CountedRecord& o) : CAbsDataRecord(o), m_last(o.m_last) { ++s_live; }
    ~CountedRecord() override { --s_live; }
    BOOL Add(IDataOp*) override { return Note("add"); }
    BOOL Modify(IDataOp*) override { return Note("modify"); }
    BOOL Remove(IDataOp*) override { return Note("remove"); }
    BOOL Get(IDataOp*) override { return Note("get"); }
    CAbsDataRecord* Clone() const override { return new CountedRecord(*this); }

    // The count is shared by the whole process, so tests compare it with a value taken beforehand
    // instead of with zero.
    static inline std::atomic<int> s_live{0};
    std::string m_last;

private:
    // Answers TRUE for any operation and keeps its name only, so a test can see which method an
    // operation number was routed to.
    BOOL Note(const char* op) {
        m_last = op;
        return TRUE;
    }
};

// The observer side: applies each notice to itself and frees the clone.
struct Observer : IDataOp {
    BOOL Add(IDataOp* p) override { return Take("add", p); }
    BOOL Modify(IDataOp* p) override { return Take("modify", p); }
    BOOL Remove(IDataOp* p) override { return Take("remove", p); }
    BOOL Get(IDataOp*) override { return FALSE; }
    // Takes ownership of p, so it must only be given heap clones. The id has to be read before the
    // delete, and records that are not messages add to ops but not to ids.
    BOOL Take(const char* op, IDataOp* p) {
        ops.push_back(op);
        if (auto* sms = dynamic_cast<CSMSRecord*>(p)) ids.push_back(sms->GetSMSID());
        delete p;
        return TRUE;
    }
    std::vector<std::string> ops;
    std::vector<long> ids;
};

// Used only while g_ownerApplies is false. Zero stands for a refused change, and any other value
// for an applied one.
LRESULT g_ownerAnswer = 1;
bool g_ownerApplies = false;   // the owner writes the record to the database
int g_ownerCalls = 0;
// Indexing creates an empty Observer for a window that has heard nothing, so a test can check for
// silence without a lookup first.
std::map<HWND, Observer> g_observers;

// The change message carries the record pointer in wParam and the operation number in lParam. The
// return value is the owner's verdict, which decides whether NotifyData... succeeds.
LRESULT CALLBACK OwnerProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DATASET_CHANGE) {
        ++g_ownerCalls;
        if (!g_ownerApplies) return g_ownerAnswer;
        // The guard covers the whole database write. Tests that take the same guard themselves
        // close its scope before they notify.
        CDBLockGuard guard(g_DBAPI);
        return CDataSetMgr::DoDataOp(reinterpret_cast<IDataOp*>(wParam), static_cast<UINT>(lParam));
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

// The observer is passed as the target and the record as its argument. The operation number
// therefore picks one of Observer's methods, and that method frees the record.
LRESULT CALLBACK ObserverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DATASET_NOTIFY) {
        Observer& o = g_observers[hWnd];
        return CDataOpMgr::Instance()->DoOp(static_cast<UINT>(lParam), &o, reinterpret_cast<IDataOp*>(wParam));
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

HWND Make(WNDPROC proc) {
    WINDOWOBJECTDESC desc{};
    desc.proc = proc;
    return CreateWindowObject(&desc);
}

// Notices wait in the message queue, so a test must call this before it looks at g_observers. It
// returns at once when the queue is empty.
void Pump() {
    MSG msg{};
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

class DataSets : public FacadeTest {
protected:
    void SetUp() override {
        FacadeTest::SetUp();
        // The manager is a singleton, so an owner or observers registered by an earlier test would
        // otherwise still be in place.
        CDataSetMgr::Instance()->Reset();
        g_ownerAnswer = 1;
        g_ownerApplies = false;
        g_ownerCalls = 0;
        g_observers.clear();
        m_owner = Make(OwnerProc);
    }
    void TearDown() override {
        // The order matters: waiting notices are delivered first, while their windows still exist
        // to free the clones. The manager then forgets the windows before they are destroyed.
        Pump();
        CDataSetMgr::Instance()->Reset();
        DestroyWindow(m_owner);
        for (HWND h : m_wnds) DestroyWindow(h);
        g_observers.clear();
        FacadeTest::TearDown();
    }
    HWND ObserverWindow() {
        m_wnds.push_back(Make(ObserverProc));
        return m_wnds.back();
    }
    HWND m_owner = nullptr;
    std::vector<HWND> m_wnds;
};

TEST_F(DataSets, OperationsByNumber) {
    CountedRecord r(0);
    CDataOpMgr* mgr = CDataOpMgr::Instance();
    const char* names[] = {"add", "modify", "remove", "get"};
    // Numbers 0 to 3 mean add, modify, remove and get, in the order of names. Number 4 is the
    // first one outside the range and must give FALSE.
    for (UINT op = 0; op < 4; ++op) {
        EXPECT_TRUE(mgr->DoOp(op, &r, &r)) << op;
        EXPECT_EQ(r.m_last, names[op]);
    }
    EXPECT_FALSE(mgr->DoOp(4, &r, &r));

    CDBLockGuard guard(g_DBAPI);
    CSMSRecord stored = MakeSMS(g_DBAPI.AllocSMSID(), 0, L'R', L"2007-04-18 09:05:00", L"stored text");
    ASSERT_TRUE(stored.Add(nullptr));
    // A get reads the row the message recordset stands on, so the cursor is moved to the stored
    // row first.
    g_DBAPI.MoveFirstSMS();
    CSMSRecord read;
    EXPECT_TRUE(mgr->DoOp(DATA_OP_GET, &read, &read));
    EXPECT_EQ(read.GetContent(), L"stored text");
}

TEST_F(DataSets, WithoutAnOwnerNothingIsSent) {
    CDataSetMgr* mgr = CDataSetMgr::Instance();
    mgr->AddObserver(ObserverWindow(), 0, 0);
    // Taken before r exists, so before + 1 at the end means that only r is alive and no clone was
    // left behind.
    const int before = CountedRecord::s_live;
    CountedRecord r(0);
    EXPECT_FALSE(mgr->NotifyDataAdded(&r));
    Pump();
    EXPECT_EQ(g_ownerCalls, 0);
    EXPECT_EQ(CountedRecord::s_live, before + 1);
}

TEST_F(DataSets, AChangeTheOwnerRefusesIsAFailureAndReachesNoObserver) {
    CDataSetMgr* mgr = CDataSetMgr::Instance();
    mgr->SetDataSetOwner(m_owner, 0);
    HWND obs = ObserverWindow();
    mgr->AddObserver(obs, 0, 0);
    // With a zero answer the owner is still asked once, but the sender gets FALSE and nothing is
    // queued for the observer.
    g_ownerAnswer = 0;
    CountedRecord r(0);
    EXPECT_FALSE(mgr->NotifyDataModified(&r));
    Pump();
    EXPECT_EQ(g_ownerCalls, 1);
    EXPECT_TRUE(g_observers[obs].ops.empty());
}

TEST_F(DataSets, AnAppliedChangeReachesEachObserverEntryAsAClone) {
    CDataSetMgr* mgr = CDataSetMgr::Instance();
    mgr->SetDataSetOwner(m_owner, 0);
    // The four windows cover a double registration on set 0, a single one, one on set 1 only, and
    // one whose window is destroyed before the change.
    HWND twice = ObserverWindow(), once = ObserverWindow(), otherSet = ObserverWindow(), gone = ObserverWindow();
    mgr->AddObserver(twice, 0, 0);
    mgr->AddObserver(once, 0, 0);
    mgr->AddObserver(twice, 0, 0);
    mgr->AddObserver(otherSet, 1, 0);
    mgr->AddObserver(gone, 0, 0);
    DestroyWindow(gone);
    const int before = CountedRecord::s_live;
    {
        // The record dies at the end of this block, before Pump delivers anything, so the
        // observers can only be working on clones.
        CountedRecord r(0);
        EXPECT_TRUE(mgr->NotifyDataAdded(&r));
        EXPECT_TRUE(mgr->NotifyDataRemoved(&r));
    }
    Pump();
    // Two registrations mean two notices per change. All notices of the add are queued before
    // those of the remove, hence add, add, remove, remove.
    EXPECT_EQ(g_observers[twice].ops, (std::vector<std::string>{"add", "add", "remove", "remove"}));
    EXPECT_EQ(g_observers[once].ops, (std::vector<std::string>{"add", "remove"}));
    EXPECT_TRUE(g_observers[otherSet].ops.empty());
    EXPECT_EQ(CountedRecord::s_live, before) << "every clone freed, the undelivered ones too";

    // One call drops both entries of the window: its list stays at 4 after the next change, while
    // the other observer gets "modify".
    mgr->RemoveObserver(twice, 0);
    CountedRecord r(0);
    EXPECT_TRUE(mgr->NotifyDataModified(&r));
    Pump();
    EXPECT_EQ(g_observers[twice].ops.size(), 4u);
    EXPECT_EQ(g_observers[once].ops.back(), "modify");
}

TEST_F(DataSets, AMessageChangeIsWrittenByTheOwnerAndShownToTheObserver) {
    CDataSetMgr* mgr = CDataSetMgr::Instance();
    mgr->SetDataSetOwner(m_owner, 0);
    HWND obs = ObserverWindow();
    mgr->AddObserver(obs, 0, 0);
    g_ownerApplies = true;
    long id;
    {
        CDBLockGuard guard(g_DBAPI);
        id = g_DBAPI.AllocSMSID();
    }
    CSMSRecord r = MakeSMS(id, 0, L'R', L"2007-04-18 09:05:00", L"hello");
    EXPECT_TRUE(mgr->NotifyDataAdded(&r));
    // The refused add must not reach the observer either, which is why the list below holds a
    // single "add".
    EXPECT_FALSE(mgr->NotifyDataAdded(&r)) << "the duplicate is refused by the database";
    // Only the id and the read letter are set. A modify has to work from such a partly filled
    // record.
    CSMSRecord mark;
    mark.SetSMSID(id);
    mark.SetRead(L'N');
    EXPECT_TRUE(mgr->NotifyDataModified(&mark));
    EXPECT_TRUE(mgr->NotifyDataRemoved(&r));
    Pump();
    EXPECT_EQ(g_observers[obs].ops, (std::vector<std::string>{"add", "modify", "remove"}));
    EXPECT_EQ(g_observers[obs].ids, (std::vector<long>{id, id, id}));
    EXPECT_EQ(RowCount(DB_TABLE_SMS), 0);
}

TEST_F(DataSets, TheReaderTurnsThePlaceholderIntoEmpty) {
    CDBLockGuard guard(g_DBAPI);
    CSMSRecord r = MakeSMS(1, 0, L'R', L"2007-04-18 09:05:00", L"", L"");
    // A value above 127 shows that the byte comes back unsigned.
    r.SetPriority(200);
    WORD err = 0;
    ASSERT_TRUE(g_DBAPI.InsertSMS(&r, &err));
    g_DBAPI.MoveFirstSMS();
    CDBDataSet ds(g_DBAPI.m_pDSSMS);
    // Starts non-empty so that leftover text cannot pass for the empty result.
    CString s = L"x";
    EXPECT_EQ(ds.GetString(s, DB_FIELD_SMS_NUMBER), L"");
    EXPECT_EQ(ds.GetChar(DB_FIELD_SMS_NAME), 0);
    EXPECT_EQ(ds.GetChar(DB_FIELD_SMS_BOX), L'R');
    EXPECT_EQ(ds.GetLong(DB_FIELD_SMS_SMSID), 1);
    EXPECT_EQ(ds.GetByte(DB_FIELD_SMS_PRIORITY), 200);
}

}  // namespace
