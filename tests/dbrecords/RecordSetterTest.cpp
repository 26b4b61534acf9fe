// The setters of the three records: accepted and refused values, and the old
// value kept on a refusal.
#include "RecTestUtil.h"

#include "database/AddressRecord.h"
#include "database/CallRecord.h"

#include <functional>
#include <string>

namespace {

std::wstring Repeat(wchar_t ch, int n) { return std::wstring(static_cast<size_t>(n), ch); }

// accepted tells which outcome is expected. what names the case in failure messages, since many
// values are too long to read there.
struct TextCase {
    const char* what;
    std::wstring value;
    bool accepted;
};

// Sets "old" first, then the case; a refusal must keep "old".
void CheckTextSetter(const char* setter, const std::function<BOOL(LPCTSTR)>& set,
                     const std::function<std::wstring()>& get, LPCTSTR old, const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(setter) + ": " + c.what);
        // Set again before each case, so a refusal is compared with "old" and not with the value
        // an earlier case left. The old text must itself be valid for the setter.
        ASSERT_TRUE(set(old));
        // BOOL is an integer type, so success is tested as non-zero instead of by comparing with
        // TRUE.
        EXPECT_EQ(set(c.value.c_str()) != FALSE, c.accepted);
        // Reading the value back also catches a setter that answers FALSE but has already stored
        // or cut the text.
        EXPECT_EQ(get(), c.accepted ? c.value : std::wstring(old));
    }
}

TEST(AddressRecord, TextSettersAcceptUpToTheirLimitAndKeepTheOldValueOtherwise) {
    CAddressRecord r;
    // The limit counts UTF-16 units. The emoji needs two of them, so 63 letters plus one emoji
    // make 65 and are refused, although they are only 64 characters.
    CheckTextSetter("name", [&](LPCTSTR v) { return r.SetName(v); }, [&] { return std::wstring(r.GetName()); }, L"Old",
                    {{"64", Repeat(L'n', 64), true}, {"65", Repeat(L'n', 65), false}, {"empty", L"", true},
                     {"63 and a pair (65 units)", Repeat(L'n', 63) + L"\U0001F600", false}});
    CheckTextSetter("other", [&](LPCTSTR v) { return r.SetOther(v); }, [&] { return std::wstring(r.GetOther()); },
                    L"Old", {{"2048", Repeat(L'o', 2048), true}, {"2049", Repeat(L'o', 2049), false}});
    // An address may be empty, which clears it, or must contain an @ and be at most 128 long.
    // Nothing more is checked, so a lone @ passes. The length includes the @: 127 letters plus @
    // is the longest accepted.
    CheckTextSetter("email", [&](LPCTSTR v) { return r.SetEmail(v); }, [&] { return std::wstring(r.GetEmail()); },
                    L"old@x",
                    {{"empty", L"", true},
                     {"no at", L"name.example.org", false},
                     {"128 with at", Repeat(L'e', 127) + L"@", true},
                     {"129 with at", Repeat(L'e', 128) + L"@", false},
                     {"at only", L"@", true}});
}

TEST(AddressRecord, NumberSettersTakeDialCharactersUpTo32) {
    CAddressRecord r;
    // Digits, plus, star and hash are accepted, up to 32 characters in total. Separators such as
    // hyphens and spaces are refused, not stripped. The same list runs through all three number
    // setters, so their rules must stay alike.
    const std::vector<TextCase> cases = {
        {"plus and 13 digits", L"+8613800000000", true},
        {"service code", L"*#06#*123#", true},
        {"32 digits", Repeat(L'1', 32), true},
        {"33 digits", Repeat(L'1', 33), false},
        {"hyphen", L"138-0000", false},
        {"space", L"138 0000", false},
        {"letters", L"12ab", false},
        {"empty clears", L"", true},
    };
    CheckTextSetter("mobile", [&](LPCTSTR v) { return r.SetNumberMobile(v); },
                    [&] { return std::wstring(r.GetNumberMobile()); }, L"555", cases);
    CheckTextSetter("home", [&](LPCTSTR v) { return r.SetNumberHome(v); },
                    [&] { return std::wstring(r.GetNumberHome()); }, L"555", cases);
    CheckTextSetter("office", [&](LPCTSTR v) { return r.SetNumberOffice(v); },
                    [&] { return std::wstring(r.GetNumberOffice()); }, L"555", cases);
}

TEST(AddressRecord, IdsRunFromOneToAThousand) {
    CAddressRecord r;
    for (auto [id, ok] : {std::pair{0, false}, {1, true}, {1000, true}, {1001, false}, {-5, false}}) {
        // Puts back a known id each round, so that after a refusal 500 is expected and not the id
        // accepted in the round before.
        ASSERT_TRUE(r.SetID(500));
        EXPECT_EQ(r.SetID(id) != FALSE, ok) << id;
        EXPECT_EQ(r.GetID(), ok ? id : 500) << id;
    }
}

TEST(AddressRecord, ACopyIsEqualAndIndependent) {
    CAddressRecord a;
    ASSERT_TRUE(a.SetID(7) && a.SetName(L"Ann") && a.SetNumberMobile(L"123456") && a.SetNumberHome(L"777") &&
                a.SetNumberOffice(L"888") && a.SetOther(L"note") && a.SetEmail(L"a@b"));
    CAddressRecord b(a);
    CAddressRecord c;
    // Assigning to an existing record tests the assignment operator. Writing it as an
    // initialisation would call the copy constructor a second time.
    c = a;
    for (const CAddressRecord* r : {&b, &c}) {
        EXPECT_EQ(r->GetID(), 7);
        EXPECT_STREQ(r->GetName(), L"Ann");
        EXPECT_STREQ(r->GetNumberMobile(), L"123456");
        EXPECT_STREQ(r->GetNumberHome(), L"777");
        EXPECT_STREQ(r->GetNumberOffice(), L"888");
        EXPECT_STREQ(r->GetOther(), L"note");
        EXPECT_STREQ(r->GetEmail(), L"a@b");
    }
    // Changes the copy and checks the source, which would fail if the two shared their text
    // storage.
    b.SetName(L"Bob");
    b.SetID(8);
    EXPECT_STREQ(a.GetName(), L"Ann");
    EXPECT_EQ(a.GetID(), 7);
}

TEST(CallRecord, TheTimeRuleChecksTheFormOnly) {
    CCallRecord r;
    // The text must have exactly 19 characters with digits and separators in their places. Ranges
    // are not checked, so month 13 passes. The empty text is refused too, so a time once set
    // cannot be cleared through the setter.
    CheckTextSetter("time", [&](LPCTSTR v) { return r.SetTime(v); }, [&] { return std::wstring(r.GetTime()); },
                    L"2001-01-01 00:00:00",
                    {{"correct", L"2007-04-18 09:05:00", true},
                     {"month 13 passes", L"2007-13-18 09:05:00", true},
                     {"slash", L"2007/04-18 09:05:00", false},
                     {"letter", L"2007-04-1x 09:05:00", false},
                     {"e digit", L"e007-04-18 09:05:00", false},
                     {"18 characters", L"2007-04-18 09:05:0", false},
                     {"20 characters", L"2007-04-18 09:05:000", false},
                     {"empty", L"", false}});
}

TEST(CallRecord, NumberNameIdDurationTypeAndNewFlag) {
    CCallRecord r;
    // Unlike the numbers of a contact, a call's number may hold any characters, here 31 letters
    // and a hyphen. Only the length of 32 is limited.
    CheckTextSetter("number", [&](LPCTSTR v) { return r.SetNumber(v); }, [&] { return std::wstring(r.GetNumber()); },
                    L"1", {{"32 of any kind", Repeat(L'a', 31) + L"-", true}, {"33", Repeat(L'1', 33), false}});
    CheckTextSetter("name", [&](LPCTSTR v) { return r.SetName(v); }, [&] { return std::wstring(r.GetName()); }, L"x",
                    {{"64", Repeat(L'n', 64), true}, {"65", Repeat(L'n', 65), false}});
    // The ids of calls run from 1 to 3000, with both ends included.
    for (auto [id, ok] : {std::pair{0, false}, {1, true}, {3000, true}, {3001, false}})
        EXPECT_EQ(r.SetID(id) != FALSE, ok) << id;
    EXPECT_TRUE(r.SetTimeLength(0));
    // Zero is a valid duration and a negative one is not. The refusal must leave the 0 set just
    // before.
    EXPECT_FALSE(r.SetTimeLength(-1));
    EXPECT_EQ(r.GetTimeLength(), 0);
    for (auto [ch, ok] : {std::pair{L'A', true}, {L'U', true}, {L'S', true}, {L'a', false}, {L'X', false}}) {
        // Starts every round from S, so a refused letter must leave S behind. The letters are
        // case-sensitive: A passes and a does not.
        ASSERT_TRUE(r.SetCallType(L'S'));
        EXPECT_EQ(r.SetCallType(ch) != FALSE, ok) << (char)ch;
        EXPECT_EQ(r.GetCallType(), ok ? ch : L'S');
    }
    for (auto [ch, ok] : {std::pair{L'Y', true}, {L'N', true}, {L'y', false}, {L'0', false}})
        EXPECT_EQ(r.SetNew(ch) != FALSE, ok) << (char)ch;
}

TEST(CallRecord, DisplayTimeFollowsTheLanguageText) {
    CCallRecord r;
    ASSERT_TRUE(r.SetTime(L"2007-04-18 09:05:00"));
    // The stored time never changes here. The language text is consulted at each GetDispTime call,
    // so rewriting the resource file is enough to switch between month/day/year and the stored
    // form.
    UseTexts("English");
    EXPECT_STREQ(r.GetDispTime(), L"04/18/2007 09:05:00");
    UseTexts("Chinese");
    EXPECT_STREQ(r.GetDispTime(), L"2007-04-18 09:05:00");
    // The resource file is shared by all tests of the process, so English is put back for those
    // that follow.
    UseTexts("English");
}

TEST(SMSRecord, SettersAcceptTheirLettersAndRanges) {
    CSMSRecord r;
    // A new record has part number -1 and 0xFF for priority and type. The -1 cannot be set again
    // later, because SetSMSNum refuses negative values.
    EXPECT_EQ(r.GetSMSNum(), -1);
    EXPECT_EQ(r.GetPriority(), 0xFF);
    EXPECT_EQ(r.GetMsgType(), 0xFF);
    // Message ids run from 1 to 5000, with both ends included.
    for (auto [id, ok] : {std::pair{0L, false}, {1L, true}, {5000L, true}, {5001L, false}})
        EXPECT_EQ(r.SetSMSID(id) != FALSE, ok) << id;
    for (auto [n, ok] : {std::pair{-1L, false}, {0L, true}, {7L, true}}) EXPECT_EQ(r.SetSMSNum(n) != FALSE, ok) << n;
    struct {
        const char* setter;
        std::function<BOOL(TCHAR)> set;
        std::wstring accepted;
    } letters[] = {
        {"code", [&](TCHAR c) { return r.SetCodeType(c); }, L"AUG"},
        {"read", [&](TCHAR c) { return r.SetRead(c); }, L"YN"},
        {"box", [&](TCHAR c) { return r.SetBox(c); }, L"RSBN"},
        {"del", [&](TCHAR c) { return r.SetDel(c); }, L"YN"},
        {"lock", [&](TCHAR c) { return r.SetLock(c); }, L"YN"},
    };
    // Every setter is tried with the letters of all the others as well. N, for example, must pass
    // for read, box, del and lock but fail for code, and the lower-case letters and 0 must fail
    // everywhere.
    for (auto& l : letters)
        for (TCHAR c : std::wstring(L"AUGYNRSBNaygx0")) {
            const bool want = l.accepted.find(c) != std::wstring::npos;
            EXPECT_EQ(l.set(c) != FALSE, want) << l.setter << " " << (char)c;
        }
    CheckTextSetter("name", [&](LPCTSTR v) { return r.SetName(v); }, [&] { return std::wstring(r.GetName()); }, L"x",
                    {{"64", Repeat(L'n', 64), true}, {"65", Repeat(L'n', 65), false}});
    CheckTextSetter("time", [&](LPCTSTR v) { return r.SetTime(v); }, [&] { return std::wstring(r.GetTime()); },
                    L"2001-01-01 00:00:00",
                    {{"correct", L"2007-04-18 09:05:00", true}, {"e digit", L"2007-04-18 09:e5:00", false},
                     {"short", L"2007-04-18", false}});
    // No limit of 32 applies here: 100 digits are accepted, and a long number is cut only when it
    // is saved to a device entry.
    EXPECT_TRUE(r.SetNumber(Repeat(L'9', 100).c_str()));
}

TEST(SMSRecord, CopyContentAlwaysEndsWithANul) {
    CSMSRecord r;
    r.SetContent(L"0123456789");
    WCHAR small[5];
    // The size is given in bytes, not characters. Ten bytes are five units of two bytes, which
    // leaves room for "0123" and the NUL.
    r.CopyContent(small, 10);
    EXPECT_EQ(CString(small), L"0123");
    WCHAR big[50];
    // With room to spare the whole text is copied, and the NUL follows directly after it.
    r.CopyContent(big, 100);
    EXPECT_EQ(CString(big), L"0123456789");
}

TEST(SMSRecord, DisplayNameAndValidity) {
    UseTexts();
    CSMSRecord r;
    r.SetNumber(L"10086");
    CString out;
    // The name is still empty here, so the number stands in for it. Once a name is set, it takes
    // precedence.
    EXPECT_EQ(r.GetDisplayName(out), L"10086");
    r.SetName(L"Ann");
    EXPECT_EQ(r.GetDisplayName(out), L"Ann");
    // Type 5 wraps the name in the QVIDS_SMSCPT_CONTENT text, "Page from %s", which is why
    // UseTexts has to run first.
    r.SetMsgType(5);
    EXPECT_EQ(r.GetDisplayName(out), L"Page from Ann");
    // The record has a number, a name and a type but no id, time or box, and is valid all the
    // same. A newly built one is not.
    EXPECT_TRUE(r.CheckValid());
    EXPECT_FALSE(CSMSRecord().CheckValid());
}

TEST(SMSRecord, ACloneIsIndependentAndKeepsTheDataSet) {
    CSMSRecord r = MakeSMS(12, 1, L'R', L"2007-04-18 09:05:00", L"hello");
    // MakeSMS does not set the data set, so it is given a value here that the clone must carry
    // over.
    r.m_nDataSetID = 3;
    CAbsDataRecord* c = r.Clone();
    // Clone returns the base type, and the cast shows that the copy is a full message record and
    // not just its base part.
    auto* s = dynamic_cast<CSMSRecord*>(c);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_nDataSetID, 3);
    EXPECT_EQ(s->GetSMSID(), 12);
    EXPECT_EQ(s->GetContent(), L"hello");
    s->SetContent(L"changed");
    s->SetSMSID(13);
    EXPECT_EQ(r.GetContent(), L"hello");
    EXPECT_EQ(r.GetSMSID(), 12);
    // The caller owns the clone and frees it through the base pointer, just as the observers of a
    // data set do.
    delete c;
}

}  // namespace
