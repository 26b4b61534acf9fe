// Entry rules of the codes and the PIN length setting.
#include "PinTestSupport.h"

#include "set/PinCode.h"

using namespace pintest;

TEST(PinCodeRules, DigitsWithinTheLengthsASimAccepts)
{
    struct Case {
        const wchar_t* code;
        BOOL pin;   // as a PIN with the longest length
        BOOL puk;
    };
    // A PIN takes four to eight digits and a PUK exactly eight, so "12345678" is the one row that
    // passes both, while "1234567" is still a PIN.
    const Case cases[] = {
        {L"", FALSE, FALSE},
        {L"123", FALSE, FALSE},
        {L"1234", TRUE, FALSE},
        {L"12345678", TRUE, TRUE},
        {L"123456789", FALSE, FALSE},
        {L"1234567", TRUE, FALSE},
        {L"12a4", FALSE, FALSE},
        {L"1234 ", FALSE, FALSE},
        {L"1234567x", FALSE, FALSE},
        {L"\x0661\x0662\x0663\x0664", FALSE, FALSE},   // digits of another script
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pincode::IsValidPin(CString(c.code), pincode::kPinMaxLen), c.pin) << Utf8(CString(c.code));
        EXPECT_EQ(pincode::IsValidPuk(CString(c.code)), c.puk) << Utf8(CString(c.code));
    }
}

TEST(PinCodeRules, WipeEmptiesTheText)
{
    CString code(L"4321");
    pincode::Wipe(code);
    EXPECT_TRUE(code.IsEmpty());
    // Leading zeros are part of a code, so the narrow copy must stay text and never pass through a
    // number.
    const CPinCodeA a(CString(L"0042"));
    EXPECT_STREQ(a.c_str(), "0042");
}

class PinMaxLengthTest : public PinTest {};

TEST_F(PinMaxLengthTest, SettingOutsideFourToEightOrMissingGivesEight)
{
    struct Case {
        const wchar_t* value;   // NULL: key removed
        int length;
    };
    // 3 and 12 are numbers out of range, "x" is no number and the last row removes the key; these
    // four give 8.
    const Case cases[] = {{L"6", 6}, {L"4", 4}, {L"8", 8}, {L"3", 8}, {L"12", 8}, {L"x", 8}, {nullptr, 8}};
    for (const Case& c : cases) {
        // The file is rewritten between calls, so the length has to follow the new value within
        // one process.
        SetSysConfig(L"UI Customization", L"PIN Max Length", c.value);
        EXPECT_EQ(pincode::PinMaxLength(), c.length) << (c.value != nullptr ? Utf8(CString(c.value)) : "missing");
    }
}
