// The texts of the call group's device records, from raw bytes.
#include "call/CallEvent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Builds call records from raw bytes and checks the texts that come out of them: the caller's
// number, the number in the call information and the display text. The common rule is that a text
// ends at its first NUL, at its stated length or at the end of its field, whichever comes first.
// Incoming makes the record for the caller table by copying the bytes into a zeroed structure, and
// leaves the field without a terminator when they fill it.
SCallEventIncomType Incoming(const std::string& field, BYTE presentation) {
    SCallEventIncomType in{};
    in.hCall = 7;
    // Cut to the field's size, so the row of forty nines fills it to the last byte without writing
    // past it.
    std::memcpy(in.szCallNumber, field.data(), std::min(field.size(), sizeof in.szCallNumber));
    in.byPresentation = presentation;
    return in;
}

struct CallerCase {
    const char* what;
    // A std::string and not a pointer, so that a NUL inside the field survives.
    std::string field;
    BYTE presentation;
    const wchar_t* number;
};

class CallerTable : public ::testing::TestWithParam<CallerCase> {};

TEST_P(CallerTable, Number) {
    const CallerCase& c = GetParam();
    const SCallEventIncomType in = Incoming(c.field, c.presentation);
    EXPECT_EQ(CallerNumber(in.szCallNumber, sizeof in.szCallNumber, in.byPresentation), CString(c.number)) << c.what;
    // Only 1 and 2 hide the number; any other value, such as 9 in the table, shows it.
    EXPECT_EQ(IsCallerHidden(c.presentation), c.presentation == 1 || c.presentation == 2) << c.what;
}

// The literal "123\0" "456" is in two pieces because \0456 would be read as the octal escape \045
// and a 6.
INSTANTIATE_TEST_SUITE_P(
    Raw, CallerTable,
    ::testing::Values(CallerCase{"shown", "+4912345", 0, L"+4912345"},
                      CallerCase{"withheld has none", "5550100", 1, L""},
                      CallerCase{"not available has none", "5550100", 2, L""},
                      CallerCase{"another presentation shows it", "5550100", 9, L"5550100"},
                      CallerCase{"field without terminator ends at the field", std::string(40, '9'), 0,
                                 L"9999999999999999999999999"},
                      CallerCase{"NUL ends the number", std::string("123\0" "456", 7), 0, L"123"},
                      CallerCase{"empty", "", 0, L""}),
    [](const ::testing::TestParamInfo<CallerCase>& i) { return "Case" + std::to_string(i.index); });

TEST(CallRecordsTable, CallInformationNumberStaysInItsField) {
    SCallInfoType info{};
    std::memset(info.Num, '5', sizeof info.Num);
    // 0x35 is the character '5', so a read that ran on into this value would find more digits and
    // return too long a number.
    info.Duration = 0x35353535;   // the bytes after the field are no part of the number
    EXPECT_EQ(CallerNumber(info.Num, sizeof info.Num, info.byPresentation).GetLength(),
              static_cast<int>(sizeof info.Num));
}

TEST(CallRecordsTable, DisplayTextByItsLengthByte) {
    // Lengths up to 64 are taken as they are; 65 and 255 claim more than the field holds and are
    // held to 64.
    const std::pair<BYTE, int> cases[] = {{0, 0}, {5, 5}, {64, 64}, {65, 64}, {255, 64}};
    for (auto [length, expected] : cases) {
        SCallDisplayInfoType info{};
        info.byLength = length;
        // The whole field is filled whatever the length byte says, so a short result can only come
        // from that byte.
        std::memset(info.achText, 'x', sizeof info.achText);
        info.byVoiceMailFlag = 'y';   // right after the text: never read as text
        EXPECT_EQ(CallDisplayText(info).GetLength(), expected) << int(length);
    }
    SCallDisplayInfoType info{};
    // The length allows ten characters, but the NUL after "Hi" ends the text earlier.
    info.byLength = 10;
    std::memcpy(info.achText, "Hi\0there", 8);
    EXPECT_EQ(CallDisplayText(info), CString(L"Hi"));
}

TEST(CallRecordsTable, NoText) {
    // A null pointer gives an empty text even with a length, and a length of zero does so even
    // with a pointer.
    EXPECT_TRUE(CallDeviceText(nullptr, 10).IsEmpty());
    EXPECT_TRUE(CallDeviceText("abc", 0).IsEmpty());
}

}  // namespace
