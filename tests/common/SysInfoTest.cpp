/*
 * Checks the small helpers for the program folder, file search, date conversion, dial characters
 * and 8-bit text. The folder tests create a TempFolder first, because it decides which program
 * folder CSysInfo reports. The others are plain calls, mostly run over tables of input and
 * expected result, with the buffer limits tested apart from the values.
 */
#include "common/CommonFunc.h"
#include "common/SysInfo.h"
#include "util/TextConvert.h"

#include "../util/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SysInfo, AppDirIsTheProgramFolderWithItsSeparator)
{
    TempFolder dir;
    const CString appDir = CSysInfo::GetAppDir();
    EXPECT_EQ(appDir, dir.Path(""));
    EXPECT_EQ(appDir.Right(1), CString(L"/"));
}

TEST(SysInfo, FileSearchAllowsWildcards)
{
    TempFolder dir;
    dir.Write("tone.wav", "x");
    EXPECT_TRUE(CSysInfo::IsFileExist(dir.Path("tone.wav")));
    EXPECT_TRUE(CSysInfo::IsFileExist(dir.Path("*.wav")));
    EXPECT_FALSE(CSysInfo::IsFileExist(dir.Path("*.mid")));
    EXPECT_FALSE(CSysInfo::IsFileExist(nullptr));
    // No file name counts as nothing to miss, so null and empty succeed here, while IsFileExist
    // answers FALSE for null.
    EXPECT_TRUE(CheckFileExist(nullptr));
    EXPECT_TRUE(CheckFileExist(L""));
    EXPECT_FALSE(CheckFileExist(dir.Path("none.wav")));
    EXPECT_TRUE(CSysInfo::IsAdministrator());
}

struct DateCase {
    const wchar_t* in;
    bool yearFirstInput;   // which direction is asked
    BOOL ok;
    const wchar_t* out;
};

TEST(CommonFunc, ConvertsDatesByPosition)
{
    const DateCase cases[] = {
        {L"12/31/2006 23:59:59", false, TRUE, L"2006-12-31 23:59:59"},
        {L"2006-12-31 23:59:59", true, TRUE, L"12/31/2006 23:59:59"},
        {L"12/31/2006 23:59:5", false, FALSE, L""},
        {L"12/31/2006 23:59:590", false, FALSE, L""},
        {L"2006-12-31 23:59:5", true, FALSE, L""},
        {nullptr, false, FALSE, L""},
    };
    for (const auto& c : cases) {
        // Zeroed so that a refused date can be compared with an empty text; both formats have 19
        // characters, and the terminator makes 20.
        TCHAR out[20] = {};
        const BOOL ok = c.yearFirstInput ? ConvertDateToMDY(c.in, out, 20) : ConvertDateToYMD(c.in, out, 20);
        EXPECT_EQ(ok, c.ok) << (c.in ? c.in : L"(null)");
        EXPECT_STREQ(out, c.out);
    }
    TCHAR small[19];
    EXPECT_FALSE(ConvertDateToYMD(L"12/31/2006 23:59:59", small, 19)) << "the out buffer must hold 20 units";
}

TEST(CommonFunc, FormatsLocalTime)
{
    // The third member of SYSTEMTIME is the weekday, so the 0 stands between month 12 and day 31.
    SYSTEMTIME st{2006, 12, 0, 31, 23, 59, 58, 0};
    CString out;
    EXPECT_STREQ(FormatDateTime(out, st), L"2006-12-31 23:59:58");
}

TEST(CommonFunc, NumbersHoldOnlyDialCharacters)
{
    const struct {
        const wchar_t* text;
        BOOL invalid;
    } cases[] = {{L"+4930123456", FALSE}, {L"*#06#", FALSE}, {L"030-1234", TRUE},
                 {L"", FALSE},            {L"12 34", TRUE},  {nullptr, FALSE}};
    for (const auto& c : cases)
        EXPECT_EQ(HasInvalidNumberChar(c.text), c.invalid) << (c.text ? c.text : L"(null)");
    EXPECT_STREQ(g_strDialChars, L"0123456789#*+");
}

TEST(CommonFunc, EightBitTextTurnsNulsIntoSpaces)
{
    // The length is passed as 3, so the NUL is an ordinary byte inside the text and must not end
    // it.
    const BYTE bytes[] = {'a', 0, 'b'};
    TCHAR out[256];
    MultiByteToWideNoNul(bytes, 3, out, 256, 1252);
    EXPECT_STREQ(out, L"a b");

    const BYTE latin[] = {0xE9};
    MultiByteToWideNoNul(latin, 1, out, 256, 1252);
    EXPECT_STREQ(out, L"\u00E9");

    // 300 units exceed the limit although one unit per byte is all that is needed; the result is
    // empty, not the first 255.
    std::string longText(300, 'x');
    MultiByteToWideNoNul(reinterpret_cast<const BYTE*>(longText.data()), 300, out, 256, 1252);
    EXPECT_STREQ(out, L"") << "more than 255 units give an empty text";

    // Three characters need four units with the terminator, one more than there is.
    TCHAR tiny[3];
    MultiByteToWideNoNul(bytes, 3, tiny, 3, 1252);
    EXPECT_STREQ(tiny, L"") << "a text that does not fit the caller's buffer is not cut into it";
}

TEST(CommonFunc, NotInMessagePumpOutsideIt)
{
    EXPECT_FALSE(IsInMessagePump());
}

}  // namespace
