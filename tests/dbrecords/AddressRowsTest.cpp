// Contact rows with their numbers, and the number lookup.
#include "RecTestUtil.h"

#include <string>
#include <vector>

namespace {

// Helpers for contacts on the shared g_DBAPI. The helpers take no lock, so each test holds a
// CDBLockGuard for its whole length before calling them.
class AddressRows : public FacadeTest {
protected:
    // The chain stops at the first setter that refuses its value. Empty texts pass the setters, so
    // a contact without a name can be built here and is refused later by the database call.
    static CAddressRecord Contact(int id, LPCTSTR name, LPCTSTR mobile = L"", LPCTSTR home = L"", LPCTSTR office = L"") {
        CAddressRecord a;
        EXPECT_TRUE(a.SetID(id) && a.SetName(name) && a.SetNumberMobile(mobile) && a.SetNumberHome(home) &&
                    a.SetNumberOffice(office));
        return a;
    }
    static void Insert(const CAddressRecord& a) {
        // The error code is a letter, so the failure message below casts it to char. A failed
        // ASSERT leaves only this helper; the calling test goes on.
        WORD err = 0;
        ASSERT_TRUE(g_DBAPI.InsertAddress(a, &err)) << static_cast<char>(err);
    }
    // "type:number" rows of one contact.
    static std::vector<std::wstring> Numbers(long pid) {
        std::vector<std::wstring> out;
        CDaoRecordset* rs = g_DBAPI.OpenRecordset(DB_TABLE_NUMBER);
        // Reads the whole table and picks out the contact's rows by PID.
        for (; !rs->IsEOF(); rs->MoveNext())
            if (rs->GetFieldValue(DB_FIELD_NUMBER_PID).ToLong() == pid)
                out.push_back((rs->GetFieldValue(DB_FIELD_NUMBER_TYPE).ToString() + L":" +
                               rs->GetFieldValue(DB_FIELD_NUMBER_PHONENUMBER).ToString())
                                  .str());
        CDBAPI::CloseRecordset(&rs);
        // Removes the dependence on storage order; by type letter the rows come as H, M, O.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Returns the name of the contact found, or "-" when there is none, so hits and misses fit in
    // one table of cases.
    static CString Lookup(LPCTSTR number) {
        CAddressRecord a;
        return g_DBAPI.FindAddress(number, &a) ? CString(a.GetName()) : CString(L"-");
    }
};

// An insert needs both an id and a name, and writes one number row for each number that is not
// empty: contact 1 gets one row, contact 2 gets three. A second insert with id 2 is refused and
// must leave the three rows as they were.
TEST_F(AddressRows, InsertChecksAndNumberRows) {
    CDBLockGuard guard(g_DBAPI);
    WORD err = 0;
    CAddressRecord zero;
    zero.SetName(L"Zero");
    EXPECT_FALSE(g_DBAPI.InsertAddress(zero, &err));
    EXPECT_EQ(err, DB_ERR_PARAM);
    CAddressRecord noName;
    noName.SetID(4);
    EXPECT_FALSE(g_DBAPI.InsertAddress(noName, &err));
    EXPECT_EQ(err, DB_ERR_PARAM);

    Insert(Contact(1, L"Mobile only", L"111111"));
    Insert(Contact(2, L"All three", L"222222", L"333333", L"444444"));
    EXPECT_EQ(Numbers(1), (std::vector<std::wstring>{L"M:111111"}));
    EXPECT_EQ(Numbers(2), (std::vector<std::wstring>{L"H:333333", L"M:222222", L"O:444444"}));
    EXPECT_FALSE(g_DBAPI.InsertAddress(Contact(2, L"Again", L"999999"), &err));
    EXPECT_EQ(err, DB_ERR_DUPLICATE);
    EXPECT_EQ(Numbers(2).size(), 3u);
    EXPECT_EQ(RowCount(DB_TABLE_ADDRESS), 2);
}

// Whichever number leads to the contact, the record returned holds all three. The second lookup
// has +86 in front of the stored number and matches on the ending.
TEST_F(AddressRows, AContactWithThreeNumbersIsFoundByEach) {
    CDBLockGuard guard(g_DBAPI);
    Insert(Contact(1, L"Other", L"5550000"));
    Insert(Contact(2, L"Three", L"13812345678", L"01087654321", L"*99#"));
    EXPECT_EQ(Lookup(L"13812345678"), L"Three");
    EXPECT_EQ(Lookup(L"+8601087654321"), L"Three");
    EXPECT_EQ(Lookup(L"*99#"), L"Three");
    CAddressRecord a;
    ASSERT_TRUE(g_DBAPI.FindAddress(L"01087654321", &a));
    EXPECT_EQ(a.GetID(), 2);
    EXPECT_STREQ(a.GetNumberMobile(), L"13812345678");
    EXPECT_STREQ(a.GetNumberHome(), L"01087654321");
    EXPECT_STREQ(a.GetNumberOffice(), L"*99#");
}

// +8613812345678 ends in both 13812345678 and 2345678, and the longer one wins. 92345678 ends in
// the seven digits of contact 2 only. The short 123 matches as a whole but not as the ending of
// 0123. For two contacts with the same number the one inserted first, with the lower id, is
// returned.
TEST_F(AddressRows, LookupTakesTheLongestStoredSuffix) {
    CDBLockGuard guard(g_DBAPI);
    Insert(Contact(1, L"A eleven", L"13812345678"));
    Insert(Contact(2, L"B seven", L"2345678"));
    Insert(Contact(3, L"Short", L"123"));
    Insert(Contact(4, L"Twin one", L"99998888"));
    Insert(Contact(5, L"Twin two", L"99998888"));
    struct {
        const wchar_t* number;
        const wchar_t* name;
    } cases[] = {
        {L"+8613812345678", L"A eleven"}, {L"92345678", L"B seven"}, {L"99998888", L"Twin one"},
        {L"123", L"Short"},               {L"0123", L"-"},          {L"12", L"-"},
        {L"", L"-"},
    };
    for (const auto& c : cases) EXPECT_EQ(Lookup(c.number), c.name) << CString(c.number).Utf8();
}

TEST_F(AddressRows, LookupOnAnEmptyNumberTableFindsNothing) {
    CDBLockGuard guard(g_DBAPI);
    Insert(Contact(1, L"No numbers"));
    EXPECT_EQ(Lookup(L"13812345678"), L"-");
    // Puts the cursor on the first contact for the GetAddress call below. That call also steps on,
    // which is why the end is reported after the only row has been read.
    g_DBAPI.MoveFirstAddress();
    CAddressRecord a;
    WORD err = 0;
    ASSERT_TRUE(g_DBAPI.GetAddress(&a, &err));
    EXPECT_STREQ(a.GetName(), L"No numbers");
    EXPECT_STREQ(a.GetNumberMobile(), L"");
    EXPECT_EQ(g_DBAPI.IsAddressEOF(), 1);
}

TEST_F(AddressRows, UpdateRewritesAddsAndDeletesNumberRows) {
    CDBLockGuard guard(g_DBAPI);
    Insert(Contact(3, L"Ann", L"1111111", L"2222222"));
    WORD err = 0;
    // One call covers the three outcomes: the mobile number is rewritten, the empty home number
    // removes the H row, and the office number, absent before, gets a new O row.
    ASSERT_TRUE(g_DBAPI.UpdateAddress(Contact(3, L"Ann B", L"1111999", L"", L"3333333"), &err));
    EXPECT_EQ(Numbers(3), (std::vector<std::wstring>{L"M:1111999", L"O:3333333"}));
    EXPECT_EQ(Lookup(L"1111999"), L"Ann B");
    EXPECT_FALSE(g_DBAPI.UpdateAddress(Contact(3, L"", L"1"), &err));
    EXPECT_EQ(err, DB_ERR_PARAM);
    // The record itself is valid here, so the missing row is what makes the update fail.
    EXPECT_FALSE(g_DBAPI.UpdateAddress(Contact(9, L"Nobody"), &err));
    EXPECT_EQ(err, DB_ERR_NOTFOUND);
}

TEST_F(AddressRows, DeleteRemovesNumbersAndFreesTheId) {
    CDBLockGuard guard(g_DBAPI);
    const long id = g_DBAPI.AllocAddressID();
    Insert(Contact(static_cast<int>(id), L"Gone", L"1234567", L"7654321"));
    // Counted after the id was taken from the pool, so a delete that gives it back shows as
    // exactly one more row.
    const long freeBefore = RowCount(DB_TABLE_ADDRESSID);
    WORD err = 0;
    // The name differs from the stored one, which shows that the row is found by id.
    ASSERT_TRUE(g_DBAPI.DelAddress(Contact(static_cast<int>(id), L"x"), &err));
    EXPECT_TRUE(Numbers(id).empty());
    EXPECT_EQ(RowCount(DB_TABLE_ADDRESS), 0);
    EXPECT_EQ(RowCount(DB_TABLE_ADDRESSID), freeBefore + 1);
    EXPECT_FALSE(g_DBAPI.DelAddress(Contact(static_cast<int>(id), L"x"), &err));
    EXPECT_EQ(err, DB_ERR_NOTFOUND);
}

TEST_F(AddressRows, NextAddressWalksIdsInOrder) {
    CDBLockGuard guard(g_DBAPI);
    for (int id : {30, 10, 20}) Insert(Contact(id, L"C"));
    std::vector<int> ids;
    CAddressRecord a;
    WORD err = 0;
    // Each call returns the contact with the next higher id: 0 leads to 10, then 20, then 30. The
    // call with 30 fails and ends the loop, leaving DB_ERR_NOTFOUND in err.
    for (long last = 0; g_DBAPI.GetNextAddress(last, &a, &err); last = a.GetID()) ids.push_back(a.GetID());
    EXPECT_EQ(ids, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(err, DB_ERR_NOTFOUND);
    EXPECT_EQ(g_DBAPI.GetAddressCount(), 3);
}

}  // namespace
