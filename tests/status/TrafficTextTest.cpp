// Texts of byte counts, rates, durations and signal levels, from tables; the unit edges
// included (a value that would read 1000.0 of a unit reads 1.0 of the next).
#include "status/NetFluxDlg.h"
#include "status/StatusDlg.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// One row: an input and the exact text expected for it. The unit of value depends on the table:
// bytes, bytes per second or seconds.
struct Case {
    uint64_t value;
    const wchar_t* text;
};

// Kilobytes round (1999 reads 2.0KB), but gigabytes are cut: 1999999999 reads 1.9GB. Gigabytes are
// the last unit here, and from 99999900000000 up the text stays at 99999.9GB, even for UINT64_MAX.
TEST(TrafficText, PanelByteTexts) {
    const Case table[] = {
        {0, L"0B"},
        {999, L"999B"},
        {1000, L"1.0KB"},
        {1500, L"1.5KB"},
        {1999, L"2.0KB"},
        {999940, L"999.9KB"},
        // Edges: rounding would give 1000.0KB and 1000.0MB.
        {999996, L"1.0MB"},
        {999999, L"1.0MB"},
        {1000000, L"1.0MB"},
        {1500000, L"1.5MB"},
        {999999990, L"999.9MB"},
        {999999996, L"1.0GB"},
        {999999999, L"1.0GB"},
        {1000000000, L"1.0GB"},
        {1500000000, L"1.5GB"},
        {1999999999, L"1.9GB"},
        {99999899999999ULL, L"99999.8GB"},
        {99999900000000ULL, L"99999.9GB"},
        {UINT64_MAX, L"99999.9GB"},
    };
    for (const Case& c : table)
        EXPECT_EQ(CStatusDlg::FormatTraffic(c.value, TRUE), CString(c.text)) << c.value;
}

// Rates are cut, not rounded: 124999 * 8 = 999992 bits reads 999.9K, and one byte more makes
// 1000000, so 1.0M. The last row times 8 is 34359738360, which no longer fits in 32 bits and reads
// 34.3G.
TEST(TrafficText, PanelRateTextsAreBitsPerSecond) {
    // The value is bytes per second; the text counts bits, and the caller adds "bps".
    const Case table[] = {
        {0, L"0"},
        {124, L"992"},
        {125, L"1.0K"},
        {1500, L"12.0K"},
        {124999, L"999.9K"},
        {125000, L"1.0M"},
        {48000, L"384.0K"},
        {124999999, L"999.9M"},
        {125000000, L"1.0G"},
        {4294967295ULL, L"34.3G"},
    };
    for (const Case& c : table)
        EXPECT_EQ(CStatusDlg::FormatTraffic(c.value, FALSE), CString(c.text)) << c.value;
}

// Unlike the panel text, 1000000000000 moves on to 1.0TB here. Just below that edge the value is
// cut to 999.9GB, while 999999999 already reads 1.0GB.
TEST(TrafficText, StatisticsByteTextsGoOnToTera) {
    const Case table[] = {
        {999, L"999B"},
        {1000, L"1.0KB"},
        {999999, L"1.0MB"},
        {999999999, L"1.0GB"},
        {999999999999ULL, L"999.9GB"},
        {1000000000000ULL, L"1.0TB"},
        {1500000000000ULL, L"1.5TB"},
        {99900000000000ULL, L"99.9TB"},
    };
    for (const Case& c : table)
        EXPECT_EQ(CNetFluxDlg::FormatBytes(c.value), CString(c.text)) << c.value;
}

// Hours neither wrap at a day nor stop at two digits.
TEST(TrafficText, Durations) {
    const Case table[] = {
        {0, L"00:00:00"},
        {59, L"00:00:59"},
        {60, L"00:01:00"},
        {3599, L"00:59:59"},
        {3600, L"01:00:00"},
        {99 * 3600 + 59 * 60 + 59, L"99:59:59"},
        {100 * 3600, L"100:00:00"},
    };
    for (const Case& c : table) {
        // Both dialogs must give the same text for the same seconds.
        EXPECT_EQ(CStatusDlg::FormatDuration(c.value), CString(c.text)) << c.value;
        EXPECT_EQ(CNetFluxDlg::FormatSeconds(static_cast<uint32_t>(c.value)), CString(c.text)) << c.value;
    }
    // 1193046 hours are 4294965600 seconds; the 1695 left over are 28 minutes and 15 seconds.
    EXPECT_EQ(CNetFluxDlg::FormatSeconds(UINT32_MAX), CString(L"1193046:28:15"));
}

// Upper bounds belong to the lower level: 10 gives 1, 11 gives 2. Level 0 is kept for values above
// 100, so 0 percent still gives 1.
TEST(TrafficText, SignalPercentToBars) {
    const struct {
        int percent, level;
    } table[] = {{0, 1},  {10, 1}, {11, 2},  {20, 2},   {21, 3},   {30, 3},  {31, 4},
                 {50, 4}, {51, 5}, {100, 5}, {101, 0}, {200, 0}, {255, 0}};
    for (const auto& c : table)
        EXPECT_EQ(CStatusDlg::SignalToLevel(static_cast<BYTE>(c.percent)), c.level) << c.percent;
}

}  // namespace
