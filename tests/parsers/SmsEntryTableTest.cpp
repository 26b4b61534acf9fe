// The device message entry and its content codings, from raw bytes.
#include "database/SmsEntry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Decodes device messages from raw bytes: first the content in each coding, then the whole entry
// with its folder, read state, number and part information. The content table calls
// DecodeSmsContent directly, while the entry tests go through DecodeSmsEntry, mostly with a sound
// entry in which a few fields are changed. Lengths and texts from the device are never taken at
// their word, and a bad one leads to a cut or a note. Only a wrong size or a null pointer refuses
// the entry.
std::vector<BYTE> Bytes(std::initializer_list<int> list) {
    std::vector<BYTE> v;
    for (int b : list) v.push_back(static_cast<BYTE>(b));
    return v;
}

// The bytes of a literal, NULs inside it included.
template <size_t N>
std::vector<BYTE> Ascii(const char (&s)[N]) { return std::vector<BYTE>(s, s + N - 1); }

struct ContentCase {
    const char* what;
    std::vector<BYTE> data;
    // 0 is the GSM alphabet, 1 is UCS-2, 2 is text in the code page and 3 is 8-bit text. Any other
    // value is read like 3 and noted.
    BYTE coding;
    const wchar_t* text;
    TCHAR code;
    // Compared as a whole, so a note too many fails a row just as a missing one does.
    unsigned notes;
};

class ContentTable : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ContentTable, Decodes) {
    const ContentCase& c = GetParam();
    const SmsContent got = DecodeSmsContent(c.data.data(), c.data.size(), c.coding, 1252);
    EXPECT_EQ(std::wstring(got.text.GetString()), std::wstring(c.text)) << c.what;
    EXPECT_EQ(got.code, c.code) << c.what;
    EXPECT_EQ(got.notes, c.notes) << c.what;
}

// NUL means something different in each coding: '@' in GSM, the end as a zero UCS-2 unit, a blank
// under 2 and the end under 3. In the GSM row 41 1B 41 42 the escape and the byte after it become
// one blank, giving "A B". A byte above 127 or an escape with nothing after it stops the text,
// keeps what was read and sets the note. The pair D83D DE00 is U+1F600.
INSTANTIATE_TEST_SUITE_P(
    Raw, ContentTable,
    ::testing::Values(
        ContentCase{"gsm letters and @", Ascii("Hi\x00!"), 0, L"Hi@!", DB_CODE_GSM, 0},
        ContentCase{"gsm escapes", Bytes({0x1B, 0x65, 0x1B, 0x28, 0x1B, 0x29, 0x1B, 0x3C, 0x1B, 0x3E, 0x1B, 0x2F}), 0,
                    L"\u20AC{}[]\\", DB_CODE_GSM, 0},
        ContentCase{"gsm escape to an unused code is a space", Bytes({0x41, 0x1B, 0x41, 0x42}), 0, L"A B", DB_CODE_GSM, 0},
        ContentCase{"gsm escape at the end stops", Bytes({0x41, 0x42, 0x1B}), 0, L"AB", DB_CODE_GSM,
                    SMS_NOTE_GSM_STOPPED},
        ContentCase{"gsm byte above 127 stops", Bytes({0x41, 0x80, 0x42}), 0, L"A", DB_CODE_GSM, SMS_NOTE_GSM_STOPPED},
        ContentCase{"gsm escape to a byte above 127 stops", Bytes({0x41, 0x1B, 0xC1}), 0, L"A", DB_CODE_GSM,
                    SMS_NOTE_GSM_STOPPED},
        ContentCase{"gsm empty", {}, 0, L"", DB_CODE_GSM, 0},
        ContentCase{"ucs2 big-endian", Bytes({0x00, 0x48, 0x00, 0xFC, 0x4F, 0x60}), 1, L"H\u00FC\u4F60", DB_CODE_UCS2, 0},
        ContentCase{"ucs2 surrogate pair", Bytes({0xD8, 0x3D, 0xDE, 0x00}), 1, L"\U0001F600", DB_CODE_UCS2, 0},
        ContentCase{"ucs2 odd last byte dropped", Bytes({0x00, 0x41, 0x00}), 1, L"A", DB_CODE_UCS2, 0},
        ContentCase{"ucs2 ends at a zero unit", Bytes({0x00, 0x41, 0x00, 0x00, 0x00, 0x42}), 1, L"A", DB_CODE_UCS2, 0},
        ContentCase{"code page 1252, NUL as a space", Bytes({0x41, 0xE9, 0x00, 0x80}), 2, L"A\u00E9 \u20AC", DB_CODE_8BIT,
                    0},
        ContentCase{"8-bit up to its NUL", Ascii("abc\0def"), 3, L"abc", DB_CODE_8BIT, 0},
        ContentCase{"unknown coding read as 8-bit", Ascii("xyz"), 9, L"xyz", DB_CODE_8BIT, SMS_NOTE_CODING_UNKNOWN}),
    [](const ::testing::TestParamInfo<ContentCase>& i) { return "Case" + std::to_string(i.index); });

TEST(ContentTableNull, NoDataIsAnEmptyText) {
    for (BYTE coding : {0, 1, 2, 3}) {
        // The null pointer must win over the length of 50, in every coding.
        const SmsContent got = DecodeSmsContent(nullptr, 50, coding, 0);
        EXPECT_TRUE(got.text.IsEmpty());
    }
}

// ------------------------------------------------------------------ the entry

SSmsMsgType Entry(BYTE type, BYTE status, BYTE direction, SSmsTimeType time) {
    // Zeroed, so the number is empty and both part fields are 0 unless a test sets them.
    SSmsMsgType m{};
    m.byMsgType = type;
    m.byStatus = status;
    m.byDirection = direction;
    m.stTime = time;
    m.byCoding = 3;
    std::memcpy(m.abyData, "text", 4);
    // Counts the bytes only; the text has no need of a terminator.
    m.dwDataLen = 4;
    return m;
}

constexpr SSmsTimeType kSomeTime{2024, 5, 17, 13, 45, 10};
// All zeros is how an entry says that it has no time.
constexpr SSmsTimeType kNoTime{0, 0, 0, 0, 0, 0};

struct EntryCase {
    const char* what;
    SSmsMsgType msg;
    TCHAR box;
    TCHAR read;
    // TRUE only for an outgoing message without a time; an incoming one keeps its empty time.
    BOOL stampNow;
};

class EntryTable : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryTable, FolderAndReadState) {
    const EntryCase& c = GetParam();
    SmsEntryFields f;
    // The size must be exact. Asserted, because the fields checked below mean nothing after a
    // refusal.
    ASSERT_TRUE(DecodeSmsEntry(&c.msg, sizeof c.msg, 0, &f)) << c.what;
    EXPECT_EQ(f.box, c.box) << c.what;
    EXPECT_EQ(f.read, c.read) << c.what;
    EXPECT_EQ(f.stampNow, c.stampNow) << c.what;
}

// The arguments of Entry are type, status, direction and time. Type 1 is a report and goes to its
// own folder even with direction 1. Among the incoming rows status 2 is unread and 1 is read;
// among the outgoing ones 3 is sent and 4 is a draft, and both count as read. Direction 255 is
// treated like 1. A sent message without a time lands among the drafts, so status alone does not
// choose the folder.
INSTANTIATE_TEST_SUITE_P(
    Raw, EntryTable,
    ::testing::Values(EntryCase{"unread inbox", Entry(0, 2, 0, kSomeTime), DB_BOX_INBOX, L'N', FALSE},
                      EntryCase{"read inbox", Entry(0, 1, 0, kSomeTime), DB_BOX_INBOX, L'Y', FALSE},
                      EntryCase{"inbox without a time keeps it", Entry(0, 2, 0, kNoTime), DB_BOX_INBOX, L'N', FALSE},
                      EntryCase{"unread report", Entry(1, 2, 1, kSomeTime), DB_BOX_REPORT, L'N', FALSE},
                      EntryCase{"sent", Entry(0, 3, 1, kSomeTime), DB_BOX_OUTBOX, L'Y', FALSE},
                      EntryCase{"draft", Entry(0, 4, 1, kSomeTime), DB_BOX_DRAFT, L'Y', FALSE},
                      EntryCase{"sent without a time is a draft stamped now", Entry(0, 3, 1, kNoTime), DB_BOX_DRAFT,
                                L'Y', TRUE},
                      EntryCase{"unknown direction counts as originated", Entry(0, 3, 255, kSomeTime), DB_BOX_OUTBOX,
                                L'Y', FALSE}),
    [](const ::testing::TestParamInfo<EntryCase>& i) { return "Case" + std::to_string(i.index); });

TEST(EntryFields, EveryLengthAndTextStaysInsideItsField) {
    SSmsMsgType m = Entry(0, 2, 0, kSomeTime);
    std::memset(m.szNumber, '7', sizeof m.szNumber);           // no terminator
    std::memset(m.abyData, 'x', sizeof m.abyData);             // no terminator either
    // The largest length there is, to be held to the size of abyData before anything is read.
    m.dwDataLen = 0xFFFFFFFFu;
    m.byTotalParts = 3;
    m.byPartIndex = 2;
    SmsEntryFields f;
    ASSERT_TRUE(DecodeSmsEntry(&m, sizeof m, 0, &f));
    EXPECT_EQ(f.number.GetLength(), static_cast<int>(sizeof m.szNumber));
    EXPECT_EQ(f.content.text.GetLength(), static_cast<int>(sizeof m.abyData));
    // Exactly this note: the cut length is reported, and coding 3 is a known one that adds
    // nothing.
    EXPECT_EQ(f.content.notes, static_cast<unsigned>(SMS_NOTE_LENGTH_CUT));
    EXPECT_TRUE(f.hasPartHead);
    // Part 2 of 3, counted from 1.
    EXPECT_EQ(f.partIndex, 2);
    EXPECT_EQ(f.totalParts, 3);
}

TEST(EntryFields, PartHeadOnlyForASoundIndex) {
    // A part index is sound from 1 up to the total: 0 is too low, 3 of 2 too high, and with a
    // total of 0 no index fits.
    const std::pair<int, int> cases[] = {{0, 0}, {0, 2}, {3, 2}, {1, 0}};
    for (auto [index, total] : cases) {
        SSmsMsgType m = Entry(0, 2, 0, kSomeTime);
        m.byPartIndex = static_cast<BYTE>(index);
        m.byTotalParts = static_cast<BYTE>(total);
        SmsEntryFields f;
        // Bad part numbers cost the entry only its part head; the message itself is still
        // accepted.
        ASSERT_TRUE(DecodeSmsEntry(&m, sizeof m, 0, &f));
        EXPECT_FALSE(f.hasPartHead) << index << "/" << total;
    }
}

TEST(EntryFields, AnythingButAWholeEntryIsRefused) {
    const SSmsMsgType m = Entry(0, 2, 0, kSomeTime);
    SmsEntryFields f;
    // Set beforehand to show that a refused entry leaves the caller's fields alone.
    f.number = L"kept";
    EXPECT_FALSE(DecodeSmsEntry(&m, sizeof m - 1, 0, &f));
    // One byte too many is refused as well as one too few, so the size must match the structure
    // exactly.
    EXPECT_FALSE(DecodeSmsEntry(&m, sizeof m + 1, 0, &f));
    EXPECT_FALSE(DecodeSmsEntry(nullptr, sizeof m, 0, &f));
    EXPECT_FALSE(DecodeSmsEntry(&m, sizeof m, 0, nullptr));
    EXPECT_EQ(f.number, CString(L"kept"));
}

}  // namespace
