// Device time stamps to text and back, and content decoding by scheme.
#include "sms/DBTime.h"
#include "sms/SmsContentCodeConversion.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds a stamp without range checks, so that invalid dates can be tested too. The casts would
// wrap larger values; those used here fit, up to 12345 in 16 bits and 255 in 8.
SSmsTimeType Stamp(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second) {
    SSmsTimeType t{};
    t.wYear = static_cast<uint16_t>(year);
    t.byMonth = static_cast<uint8_t>(month);
    t.byDay = static_cast<uint8_t>(day);
    t.byHour = static_cast<uint8_t>(hour);
    t.byMinute = static_cast<uint8_t>(minute);
    t.bySecond = static_cast<uint8_t>(second);
    return t;
}

// A byte comparison is valid because the struct has no padding: a two-byte year and five single
// bytes make the 7 bytes asserted below.
bool Same(const SSmsTimeType& a, const SSmsTimeType& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(DBTime, StampToTextWritesEForDigitsOutOfPlace) {
    // Pins the byte layout at compile time, so a moved or resized member stops the build.
    static_assert(sizeof(SSmsTimeType) == 7 && sizeof(SSmsMsgType) == 328);
    static_assert(offsetof(SSmsMsgType, stTime) == 35 && offsetof(SSmsMsgType, dwDataLen) == 44 &&
                  offsetof(SSmsMsgType, abyData) == 48 && offsetof(SSmsMsgType, byTotalParts) == 278);
    // The first digit of a field takes all that is left after the lower digits, and becomes e when
    // that exceeds 9: 12345 splits into 12 and 345, giving e345; 100 gives e0 and 255 gives e5.
    // Month 13 fits two digits and is written as it is, since this direction does not check
    // ranges.
    struct {
        SSmsTimeType stamp;
        const wchar_t* text;
    } cases[] = {
        {Stamp(2007, 4, 18, 9, 5, 0), L"2007-04-18 09:05:00"},
        {Stamp(0, 0, 0, 0, 0, 0), L"0000-00-00 00:00:00"},
        {Stamp(12345, 1, 1, 0, 0, 0), L"e345-01-01 00:00:00"},
        {Stamp(2007, 13, 18, 9, 5, 0), L"2007-13-18 09:05:00"},
        {Stamp(2007, 4, 18, 9, 5, 100), L"2007-04-18 09:05:e0"},
        {Stamp(2007, 4, 255, 9, 5, 0), L"2007-04-e5 09:05:00"},
    };
    for (const auto& c : cases) EXPECT_STREQ(CDBTime(c.stamp).GetText(), c.text);
    EXPECT_STREQ(CDBTime().GetText(), L"");
}

// The text is split at its separators and needs at least six fields; a seventh is ignored. Two
// spaces in a row make an empty field that counts as 0, so "18  09:05" reads as hour 0, minute 9,
// second 5. A stamp of all zeros is accepted, while day 0 in an otherwise real date is refused.
TEST(DBTime, TextToStampInBothOrders) {
    const SSmsTimeType want = Stamp(2007, 4, 18, 9, 5, 0);
    struct {
        const wchar_t* text;
        BOOL yearFirst;
        BOOL ok;
        SSmsTimeType stamp;
    } cases[] = {
        {L"2007-04-18 09:05:00", TRUE, TRUE, want},
        {L"04/18/2007 09:05:00", FALSE, TRUE, want},
        {L"2007-04-18 09:05", TRUE, FALSE, Stamp(0, 0, 0, 0, 0, 0)},
        {L"2007-04-18 09:05:00:99", TRUE, TRUE, want},
        {L"2007-04-18  09:05", TRUE, TRUE, Stamp(2007, 4, 18, 0, 9, 5)},
        {L"0000-00-00 00:00:00", TRUE, TRUE, Stamp(0, 0, 0, 0, 0, 0)},
        // Fields out of range are refused rather than wrapped into another date.
        {L"2007-13-18 09:05:00", TRUE, FALSE, Stamp(0, 0, 0, 0, 0, 0)},
        {L"70000-04-18 09:05:00", TRUE, FALSE, Stamp(0, 0, 0, 0, 0, 0)},
        {L"2007-04-18 24:05:00", TRUE, FALSE, Stamp(0, 0, 0, 0, 0, 0)},
        {L"2007-04-18 09:05:260", TRUE, FALSE, Stamp(0, 0, 0, 0, 0, 0)},
        {L"2007-04-00 09:05:00", TRUE, FALSE, Stamp(0, 0, 0, 0, 0, 0)},
        {L"99999999999999999999-1-1 0:0:0", TRUE, FALSE, Stamp(0, 0, 0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        // Starts from values that are not zero, so the cases that fail prove that the stamp is
        // cleared.
        SSmsTimeType got = Stamp(1, 2, 3, 4, 5, 6);
        EXPECT_EQ(CDBTime::ToSmsTime(c.text, &got, c.yearFirst), c.ok) << CString(c.text).Utf8();
        EXPECT_TRUE(Same(got, c.stamp)) << CString(c.text).Utf8();
    }
    // Empty text is the exception: the call fails but leaves the caller's stamp alone.
    SSmsTimeType untouched = Stamp(1, 2, 3, 4, 5, 6);
    EXPECT_FALSE(CDBTime::ToSmsTime(L"", &untouched, TRUE));
    EXPECT_TRUE(Same(untouched, Stamp(1, 2, 3, 4, 5, 6)));
}

TEST(DBTime, EveryValidStampSurvivesTheRoundTrip) {
    for (const SSmsTimeType& s : {Stamp(2007, 4, 18, 9, 5, 0), Stamp(1999, 12, 31, 23, 59, 59), Stamp(2030, 1, 1, 0, 0, 1)}) {
        SSmsTimeType back{};
        ASSERT_TRUE(CDBTime::ToSmsTime(CDBTime(s).GetText(), &back, TRUE));
        EXPECT_TRUE(Same(back, s)) << CString(CDBTime(s).GetText()).Utf8();
    }
}

TEST(SmsContentCodeConversion, DecodesByScheme) {
    const BYTE gsm[] = {72, 105};
    EXPECT_EQ(CSmsContentCodeConversion(gsm, 2, 0).GetText(), L"Hi");
    // 27 is the GSM escape code and needs a second code after it. With none left, the whole result
    // is empty and the H before it is dropped too.
    const BYTE gsmEscapeLast[] = {72, 27};
    EXPECT_EQ(CSmsContentCodeConversion(gsmEscapeLast, 2, 0).GetText(), L"");
    // Scheme 1 reads two bytes per character, low byte first. The fifth byte has no partner and is
    // ignored.
    const BYTE ucs[] = {'a', 0, 'b', 0, 'c'};
    EXPECT_EQ(CSmsContentCodeConversion(ucs, 5, 1).GetText(), L"ab");
    // Under scheme 3 the text ends at the zero byte, although the given length goes beyond it. The
    // same bytes under scheme 7 give an empty text.
    const BYTE ansi[] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(CSmsContentCodeConversion(ansi, 4, 3).GetText(), L"ab");
    EXPECT_EQ(CSmsContentCodeConversion(ansi, 4, 7).GetText(), L"");
}

TEST(SmsContentCodeConversion, AsciiTestAndAnsiText) {
    EXPECT_TRUE(CSmsContentCodeConversion(CString(L"")).IsAsciiText());
    CSmsContentCodeConversion abc(CString(L"abc"));
    EXPECT_TRUE(abc.IsAsciiText());
    EXPECT_STREQ(abc.GetAnsiText(), "abc");
    // One character outside ASCII empties the whole ANSI text; the leading "ab" is not returned by
    // itself.
    CSmsContentCodeConversion wide(CString(L"ab\u4E2D"));
    EXPECT_FALSE(wide.IsAsciiText());
    EXPECT_STREQ(wide.GetAnsiText(), "");
}

}  // namespace
