/*
 * Checks clock and error text calls against fixed values and against each other. The two time
 * tests run a table of dates through a conversion, compare the number with a known one, then
 * convert back and compare calendar fields. The error text test covers both a buffer of the
 * caller's and one the call allocates. The last test reads live values, so it can only check
 * bounds.
 */
#include <gtest/gtest.h>

#include <win/win.h>

namespace {

SYSTEMTIME St(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0) {
    SYSTEMTIME st{};
    st.wYear = y;
    st.wMonth = mo;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = s;
    return st;
}

TEST(PlatformWinSystem, VariantTimeCountsDaysFromTheBaseDate) {
    struct Case {
        SYSTEMTIME st;
        // Days since 30 December 1899, with the time of day as fraction. Before that date the
        // fraction still adds to the magnitude: noon on 29 December is day -1 plus half a day,
        // written -1.5.
        double vt;
        WORD dayOfWeek;
    } cases[] = {
        {St(1899, 12, 30), 0.0, 6},
        {St(1900, 1, 1), 2.0, 1},
        {St(2000, 1, 1, 12), 36526.5, 6},
        {St(2026, 12, 18, 6), 46374.25, 5},
        {St(1899, 12, 29, 12), -1.5, 5},
    };
    for (auto& c : cases) {
        double vt = 0;
        ASSERT_TRUE(SystemTimeToVariantTime(&c.st, &vt));
        EXPECT_DOUBLE_EQ(vt, c.vt);
        SYSTEMTIME back{};
        ASSERT_TRUE(VariantTimeToSystemTime(c.vt, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.vt;
    }
    // 2025 is no leap year, so the conversion must refuse the date instead of rolling over to 1
    // March.
    SYSTEMTIME bad = St(2025, 2, 29);
    double vt;
    EXPECT_FALSE(SystemTimeToVariantTime(&bad, &vt));
}

TEST(PlatformWinSystem, FileTimeRoundTrips) {
    struct Case {
        SYSTEMTIME st;
        ULONGLONG ticks;
    } cases[] = {
        {St(1601, 1, 1), 0},
        {St(1970, 1, 1), 116444736000000000ULL},
        {St(2024, 2, 29, 23, 59, 59), 133537247990000000ULL},
    };
    for (auto& c : cases) {
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        // The cast comes before the shift, because shifting a 32-bit DWORD by 32 is undefined.
        EXPECT_EQ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, c.ticks);
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
    }
}

TEST(PlatformWinSystem, ErrorTextsOfTheSystem) {
    wchar_t buf[256];
    DWORD n = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_ACCESS_DENIED, 0,
                            buf, 256, nullptr);
    EXPECT_EQ(std::wstring(buf, n), L"Access is denied.\r\n");
    LPTSTR p = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of a pointer, hence
    // the cast. The text is then the caller's to release with LocalFree.
    EXPECT_GT(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_FILE_NOT_FOUND, 0,
                            reinterpret_cast<LPTSTR>(&p), 0, nullptr), 0u);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CString(p).Left(10), L"The system");
    LocalFree(p);
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, buf, 256, nullptr), 0u);
}

TEST(PlatformWinSystem, ThreadIdsAreNeverZeroAndTicksAdvance) {
    EXPECT_NE(GetCurrentThreadId(), 0u);
    DWORD a = GetTickCount();
    Sleep(5);
    // Unsigned subtraction gives the right distance even when the tick counter wraps between the
    // two calls.
    EXPECT_GE(GetTickCount() - a, 5u);
    SYSTEMTIME st;
    GetLocalTime(&st);
    EXPECT_GE(st.wYear, 2024);
}

}  // namespace
