/*
 * Turns raw counts into short display texts by picking the decimal unit from thresholds and
 * printing one decimal place. Kilo and mega print extra decimals and cut the surplus, so a value
 * just under the next unit can round up to 1000.0 and is then moved to that unit.
 */
#include "status/TrafficText.h"

namespace {

constexpr uint64_t kKilo = 1000ULL;
constexpr uint64_t kMega = 1000ULL * kKilo;
constexpr uint64_t kGiga = 1000ULL * kMega;
constexpr uint64_t kTera = 1000ULL * kGiga;
// The largest value the giga range shows when there is no tera range.
constexpr uint64_t kGigaCeiling = 99999900000000ULL;

CString Cut(const CString& text, int chars)
{
    return text.Left(text.GetLength() - chars);
}

// A rounded text that reached the next unit ("1000.0").
bool IsThousand(const CString& text)
{
    return text.GetLength() >= 4 && text.Left(4) == _T("1000");
}

CString Join(const CString& number, LPCTSTR unit)
{
    return number + (unit != nullptr ? unit : _T(""));
}

}  // namespace

CString FormatTrafficUnits(uint64_t v, const TrafficUnits& u)
{
    CString text;
    if (v < kKilo) {
        text.Format(_T("%d"), v);
        return Join(text, u.one);
    }
    if (v < kMega) {
        // 1990 prints as 1.99 and is cut to 1.9, while 1996 prints as 2.00 and becomes 2.0; 999996
        // reaches 1000.00 and leaves as 1.0 mega.
        text.Format(_T("%.02f"), static_cast<double>(v) * 0.001);
        text = Cut(text, 1);
        if (!IsThousand(text))
            return Join(text, u.kilo);
        return Join(_T("1.0"), u.mega);
    }
    if (v < kGiga) {
        // Only the fifth decimal is rounded: 1999990 gives 1.99999 and then 1.9.
        text.Format(_T("%.05f"), static_cast<double>(v) * 0.000001);
        text = Cut(text, 4);
        if (!IsThousand(text))
            return Join(text, u.mega);
        return Join(_T("1.0"), u.giga);
    }
    // Without a tera unit, larger values are held at the ceiling text.
    if (u.tera != nullptr) {
        if (v >= kTera) {
            text.Format(_T("%.1f"), static_cast<double>(v) * 0.000000000001);
            return Join(text, u.tera);
        }
    } else if (v >= kGigaCeiling) {
        text.Format(_T("%.01f"), 99999.9);
        return Join(text, u.giga);
    }
    // The first decimal is cut, not rounded, so the giga range never reads 1000.0.
    text.Format(_T("%d.%d"), v / kGiga, (v % kGiga) / (kGiga / 10));
    return Join(text, u.giga);
}

CString FormatHms(uint64_t seconds)
{
    CString text;
    text.Format(_T("%02d:%02d:%02d"), seconds / 3600, (seconds % 3600) / 60, seconds % 60);
    return text;
}
