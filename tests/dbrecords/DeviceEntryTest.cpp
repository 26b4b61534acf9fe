// The message record from the device's 328-byte entry and back.
#include "RecTestUtil.h"

#include "sms/DBTime.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// FromMessage looks up the contact name by number, so these tests need the open database of the
// fixture.
class DeviceEntry : public FacadeTest {};

// Everything not set here is zero, including the message type and both part fields. The defaults,
// direction 0 and status 2, describe an unread incoming message.
SSmsMsgType Entry(BYTE coding, const std::vector<BYTE>& data, BYTE direction = 0, BYTE status = 2,
                  const char* number = "13800000000") {
    SSmsMsgType m;
    std::memset(&m, 0, sizeof m);
    m.byCoding = coding;
    m.byDirection = direction;
    m.byStatus = status;
    // Copies one byte less than the field, and the zeroed struct supplies the closing NUL.
    std::strncpy(m.szNumber, number, sizeof m.szNumber - 1);
    m.stTime = {2007, 4, 18, 9, 5, 0};
    // The length is the full size of data even above 230, while the copy below stops at the 230
    // bytes of the field.
    m.dwDataLen = static_cast<uint32_t>(data.size());
    if (!data.empty())
        std::memcpy(m.abyData, data.data(), data.size() < 230 ? data.size() : 230);
    m.byPriority = 1;
    m.byPrivacy = 2;
    return m;
}

// Puts the high byte first, as the entry stores UCS-2: U+4E2D becomes 0x4E, 0x2D.
std::vector<BYTE> BigEndian(const std::u16string& s) {
    std::vector<BYTE> out;
    for (char16_t c : s) {
        out.push_back(static_cast<BYTE>(c >> 8));
        out.push_back(static_cast<BYTE>(c & 0xFF));
    }
    return out;
}

// Compares only the form and the year, so the time that passes between the conversion and this
// check does not matter.
bool LooksLikeNow(LPCTSTR time) {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    CString year;
    year.Format(L"%04d-", st.wYear);
    return DBCheckTimeText(time) == 0 && CString(time).Left(5) == year;
}

TEST_F(DeviceEntry, InboxUcs2EntryGivesAnUnreadInboxRecordInHostOrder) {
    // Coding 1 is UCS-2. Each pair of bytes must be swapped into host order, or 'H' (0x00, 0x48)
    // would come out as U+4800.
    SSmsMsgType m = Entry(1, BigEndian(u"H\u4E2Dllo"));
    CSMSRecord r;
    ASSERT_TRUE(r.FromMessage(&m));
    EXPECT_EQ(r.GetBox(), L'R');
    EXPECT_EQ(r.GetRead(), L'N');
    EXPECT_EQ(r.GetDel(), L'N');
    EXPECT_EQ(r.GetLock(), L'N');
    EXPECT_EQ(r.GetSMSNum(), 0);
    EXPECT_EQ(r.GetCodeType(), L'U');
    EXPECT_EQ(r.GetContent(), L"H\u4E2Dllo");
    EXPECT_STREQ(r.GetTime(), L"2007-04-18 09:05:00");
    EXPECT_EQ(r.GetNumber(), L"13800000000");
    EXPECT_EQ(r.GetPriority(), 1);
    EXPECT_EQ(r.GetPrivacy(), 2);
    EXPECT_EQ(r.GetMsgType(), 0);
}

TEST_F(DeviceEntry, FolderAndReadStateFollowTypeDirectionStatusAndTime) {
    struct {
        BYTE msgType, direction, status;
        bool zeroTime;
        TCHAR box, read;
    } cases[] = {
        {1, 0, 2, false, L'N', L'N'}, {1, 0, 0, false, L'N', L'Y'}, {0, 0, 2, false, L'R', L'N'},
        {0, 0, 1, false, L'R', L'Y'}, {0, 1, 4, false, L'B', L'Y'}, {0, 1, 3, true, L'B', L'Y'},
        {0, 1, 3, false, L'S', L'Y'}, {0, 255, 3, false, L'S', L'Y'},
    };
    // Type 1 gives box N, read only at status 0. Otherwise direction 0 gives R, unread at status
    // 2. Any other direction, 255 included, is outgoing and read: status 4 or an all-zero time
    // makes it a draft (B), the rest are sent (S).
    for (const auto& c : cases) {
        SSmsMsgType m = Entry(3, {'x'}, c.direction, c.status);
        m.byMsgType = c.msgType;
        // A zero time does two things: it turns an outgoing status 3 into a draft, and the record
        // gets the current time instead.
        if (c.zeroTime) std::memset(&m.stTime, 0, sizeof m.stTime);
        CSMSRecord r;
        ASSERT_TRUE(r.FromMessage(&m));
        EXPECT_EQ(r.GetBox(), c.box) << int(c.msgType) << "/" << int(c.direction) << "/" << int(c.status);
        EXPECT_EQ(r.GetRead(), c.read) << int(c.msgType) << "/" << int(c.direction) << "/" << int(c.status);
        if (c.zeroTime) {
            EXPECT_TRUE(LooksLikeNow(r.GetTime())) << CString(r.GetTime()).Utf8();
        }
    }
}

TEST_F(DeviceEntry, OnlyAValidPartIndexPutsTheHeadInFront) {
    struct {
        BYTE total, index;
        const wchar_t* content;
    } cases[] = {
        {3, 2, L"(2/3) part"}, {3, 3, L"(3/3) part"}, {3, 0, L"part"}, {3, 4, L"part"}, {0, 1, L"part"},
    };
    // The head is added for an index from 1 to the total, so 2 of 3 gives "(2/3) ". Index 0, index
    // 4 of 3 and index 1 of 0 leave the text alone. The trailing space comes from the quoted
    // resource text that UseTexts writes.
    for (const auto& c : cases) {
        SSmsMsgType m = Entry(0, {'p', 'a', 'r', 't'});
        m.byTotalParts = c.total;
        m.byPartIndex = c.index;
        CSMSRecord r;
        ASSERT_TRUE(r.FromMessage(&m));
        EXPECT_EQ(r.GetContent(), c.content) << int(c.total) << "/" << int(c.index);
    }
}

TEST_F(DeviceEntry, LengthsAndTextsNeverReachPastTheirFields) {
    // A data length beyond the field, 8-bit text without a NUL.
    for (uint32_t len : {231u, 0xFFFFFFFFu}) {
        SSmsMsgType m = Entry(3, std::vector<BYTE>(230, 'a'));
        // Overrides the length Entry computed: 231 is one byte past the field, and 0xFFFFFFFF is
        // the largest value the type holds.
        m.dwDataLen = len;
        // A read past the field would add a 'Z' to the text. The part index stays 0, so the large
        // total does not produce a part head.
        m.byTotalParts = 'Z';   // the bytes after the field are not text
        CSMSRecord r;
        ASSERT_TRUE(r.FromMessage(&m));
        EXPECT_EQ(r.GetContent(), CString(std::wstring(230, L'a'))) << len;
    }
    // UCS-2 with an odd length drops the last byte; with a length beyond the field stops at 115.
    SSmsMsgType odd = Entry(1, {0, 'a', 0, 'b', 0});
    // Reused for the entries below, so each FromMessage must replace the text and number left by
    // the one before.
    CSMSRecord r;
    ASSERT_TRUE(r.FromMessage(&odd));
    EXPECT_EQ(r.GetContent(), L"ab");
    // 115 units of two bytes fill the 230-byte field exactly, leaving no room for a terminator.
    SSmsMsgType huge = Entry(1, BigEndian(std::u16string(115, u'w')));
    huge.dwDataLen = 0xFFFFFFFF;
    ASSERT_TRUE(r.FromMessage(&huge));
    EXPECT_EQ(r.GetContent().GetLength(), 115);
    // A number that fills its 33 bytes without a NUL stops at the field.
    SSmsMsgType full = Entry(0, {'x'});
    std::memset(full.szNumber, '7', sizeof full.szNumber);
    ASSERT_TRUE(r.FromMessage(&full));
    EXPECT_EQ(r.GetNumber(), CString(std::wstring(33, L'7')));
}

TEST_F(DeviceEntry, BadTimeOrCodingIsKeptNotRefused) {
    SSmsMsgType badTime = Entry(3, {'h', 'i'});
    // A five-digit year would make a text of 20 characters where the time form has 19. The current
    // time is used instead and the message text is kept.
    badTime.stTime = {12345, 4, 18, 9, 5, 0};
    CSMSRecord r;
    ASSERT_TRUE(r.FromMessage(&badTime));
    EXPECT_TRUE(LooksLikeNow(r.GetTime())) << CString(r.GetTime()).Utf8();
    EXPECT_EQ(r.GetContent(), L"hi");

    SSmsMsgType badByte = Entry(3, {'h', 'i'});
    // Seconds are a byte, so 200 fits the struct but would print three digits and again give 20
    // characters.
    badByte.stTime = {2007, 4, 18, 9, 5, 200};
    ASSERT_TRUE(r.FromMessage(&badByte));
    EXPECT_TRUE(LooksLikeNow(r.GetTime()));

    // An unknown coding is read as 8-bit text, which ends at the first NUL, so the 'x' after it is
    // not seen. The code letter becomes A.
    SSmsMsgType badCoding = Entry(4, {'o', 'k', 0, 'x'});
    ASSERT_TRUE(r.FromMessage(&badCoding));
    EXPECT_EQ(r.GetCodeType(), L'A');
    EXPECT_EQ(r.GetContent(), L"ok");

    // A GSM text that stops at an unknown code keeps what came before it.
    SSmsMsgType gsmStop = Entry(0, {72, 105, 0x80, 72});
    // 72 and 105 are H and i in the GSM alphabet. 0x80 lies outside its seven bits, so conversion
    // ends there and the last 72 is never reached.
    ASSERT_TRUE(r.FromMessage(&gsmStop));
    EXPECT_EQ(r.GetContent(), L"Hi");
}

TEST_F(DeviceEntry, ConfiguredCodePageTurnsNulBytesIntoSpaces) {
    // Under coding 2 the data length alone sets the end of the text: all three bytes are
    // converted, and the NUL in the middle becomes a space.
    SSmsMsgType m = Entry(2, {'a', 0, 'b'});
    CSMSRecord r;
    ASSERT_TRUE(r.FromMessage(&m));
    EXPECT_EQ(r.GetCodeType(), L'A');
    EXPECT_EQ(r.GetContent(), L"a b");
}

TEST_F(DeviceEntry, GsmUcs2And8BitSurviveEntryToRecordAndBack) {
    struct {
        BYTE coding;
        std::vector<BYTE> data;
        BYTE total, index;
    } cases[] = {
        {0, {72, 101, 108, 108, 111, 0x1B, 0x65}, 0, 0},   // "Hello€"
        {1, BigEndian(u"\u4F60\u597D!"), 0, 0},
        {3, {'p', 'l', 'a', 'i', 'n'}, 0, 0},
        {1, BigEndian(std::u16string(115, u'\u4E2D')), 0, 0},
    };
    for (const auto& c : cases) {
        SSmsMsgType in = Entry(c.coding, c.data, 0, 1);
        // A recognisable pattern, so that the check on the last reserved byte notices if saving
        // touches it.
        std::memset(in.abyReserved, 0x5A, sizeof in.abyReserved);
        CSMSRecord r;
        ASSERT_TRUE(r.FromMessage(&in));
        // Starts as a copy of the input, then the data and length are spoiled. Matching bytes
        // afterwards can only have been written by SaveToMessage.
        SSmsMsgType out = in;
        std::memset(out.abyData, 0xEE, sizeof out.abyData);
        out.dwDataLen = 0;
        EXPECT_TRUE(r.SaveToMessage(&out)) << int(c.coding);
        EXPECT_EQ(out.byCoding, c.coding);
        // The euro sign takes two GSM codes, 0x1B and 0x65, so the six characters of the first
        // case must come back as seven bytes.
        ASSERT_EQ(out.dwDataLen, c.data.size()) << int(c.coding);
        EXPECT_EQ(std::memcmp(out.abyData, c.data.data(), c.data.size()), 0) << int(c.coding);
        EXPECT_EQ(out.byDirection, 0);
        EXPECT_EQ(out.byStatus, 1);
        EXPECT_STREQ(out.szNumber, "13800000000");
        EXPECT_EQ(std::memcmp(&out.stTime, &in.stTime, sizeof in.stTime), 0);
        EXPECT_EQ(out.byPriority, 1);
        EXPECT_EQ(out.byPrivacy, 2);
        EXPECT_EQ(out.abyReserved[45], 0x5A) << "the reserved bytes are the library's";
    }
}

TEST_F(DeviceEntry, SavingMapsFolderAndReadAndAlwaysWrites8BitAsScheme3) {
    struct {
        TCHAR box, read;
        BYTE direction, status;
    } cases[] = {
        {L'R', L'N', 0, 2}, {L'R', L'Y', 0, 1}, {L'N', L'N', 0, 2}, {L'N', L'Y', 0, 0}, {L'S', L'Y', 1, 3}, {L'B', L'Y', 1, 4},
    };
    // An unread record gets status 2 in both the inbox and the report box. A read one gets 1 in
    // the inbox but 0 as a report. Sent and draft records become direction 1 with status 3 and 4.
    for (const auto& c : cases) {
        CSMSRecord r = MakeSMS(1, 0, c.box, L"2007-04-18 09:05:00", L"abc", L"555", c.read);
        ASSERT_TRUE(r.SetCodeType(L'A'));
        // The entry arrives with coding 2, so the 3 expected below must come from the save.
        SSmsMsgType m = Entry(2, {});
        EXPECT_TRUE(r.SaveToMessage(&m));
        EXPECT_EQ(m.byDirection, c.direction) << (char)c.box << (char)c.read;
        EXPECT_EQ(m.byStatus, c.status) << (char)c.box << (char)c.read;
        EXPECT_EQ(m.byCoding, 3);
        EXPECT_EQ(m.dwDataLen, 3u);
        EXPECT_STREQ(reinterpret_cast<const char*>(m.abyData), "abc");
    }
    // No time text: an all-zero stamp.
    CSMSRecord noTime;
    noTime.SetCodeType(L'G');
    SSmsMsgType m = Entry(0, {});
    // Entry filled in a 2007 time, so the zeros must be written by the save. The result is ignored
    // because only the stamp matters here.
    noTime.SaveToMessage(&m);
    const SSmsTimeType zero{};
    EXPECT_EQ(std::memcmp(&m.stTime, &zero, sizeof zero), 0);
}

TEST_F(DeviceEntry, TextsAndNumbersLongerThanTheirFieldsAreCutAndReported) {
    CSMSRecord r = MakeSMS(1, 0, L'S', L"2007-04-18 09:05:00", L"", L"555");
    // MakeSMS sets code letter U, so each character takes two bytes: 116 would need 232, and the
    // save keeps 115, which is 230 bytes.
    r.SetContent(CString(std::wstring(116, L'\u4E2D')));
    SSmsMsgType m = Entry(1, {});
    std::memset(m.abyReserved, 0x5A, sizeof m.abyReserved);
    EXPECT_FALSE(r.SaveToMessage(&m));
    EXPECT_EQ(m.dwDataLen, 230u);
    EXPECT_EQ(m.byTotalParts, 0) << "nothing written past the data field";

    r.SetCodeType(L'A');
    // In 8-bit text the last byte of the field is kept for a NUL, so 300 characters are cut to 229
    // and byte 229 is zero.
    r.SetContent(CString(std::wstring(300, L'a')));
    EXPECT_FALSE(r.SaveToMessage(&m));
    EXPECT_EQ(m.dwDataLen, 229u);
    EXPECT_EQ(m.abyData[229], 0);
    EXPECT_EQ(m.byTotalParts, 0);

    // The text now fits, so the FALSE below can only come from the number: 40 digits are cut to
    // 32, plus a NUL in the 33-byte field.
    r.SetContent(L"ok");
    r.SetNumber(CString(std::wstring(40, L'9')));
    EXPECT_FALSE(r.SaveToMessage(&m));
    EXPECT_EQ(std::string(m.szNumber), std::string(32, '9'));
    EXPECT_EQ(static_cast<int>(m.stTime.wYear), 2007) << "the time after the number field is intact";
    EXPECT_EQ(m.abyReserved[0], 0x5A);
}

TEST_F(DeviceEntry, TheNameComesFromTheContactThatOwnsTheNumber) {
    CAddressRecord a;
    ASSERT_TRUE(a.SetID(1) && a.SetName(L"Ann") && a.SetNumberMobile(L"13812345678"));
    {
        CDBLockGuard guard(g_DBAPI);
        WORD err = 0;
        ASSERT_TRUE(g_DBAPI.InsertAddress(a, &err));
    }
    // The contact is stored without the country prefix, yet the number with +86 must find it.
    SSmsMsgType m = Entry(0, {72}, 0, 2, "+8613812345678");
    CSMSRecord r;
    ASSERT_TRUE(r.FromMessage(&m));
    EXPECT_STREQ(r.GetName(), L"Ann");
    SSmsMsgType stranger = Entry(0, {72}, 0, 2, "999999");
    // Converting into the same record must clear the earlier "Ann" when no contact matches.
    ASSERT_TRUE(r.FromMessage(&stranger));
    EXPECT_STREQ(r.GetName(), L"");
}

}  // namespace
