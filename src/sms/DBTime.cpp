/*
 * Converts between the packed time stamp and its text in both directions. The constructor writes
 * fixed digit places straight into m_szTime, while ToSmsTime scans the text into six numbers,
 * assigns them to fields by the requested order, and fills the stamp only after the range check.
 */
#include "sms/DBTime.h"

#include "util/WriteLog.h"

#include <cstring>

namespace {

TCHAR Digit(unsigned value) { return value <= 9 ? static_cast<TCHAR>(L'0' + value) : L'e'; }

bool IsSeparator(TCHAR ch) { return ch == L'/' || ch == L' ' || ch == L':' || ch == L'-'; }

}  // namespace

CDBTime::CDBTime() { m_szTime[0] = 0; }

CDBTime::CDBTime(const SSmsTimeType& stTime) {
    const unsigned year = stTime.wYear;
    int i = 0;
    // The leading place is not reduced modulo 10, so a year of 12345 gives 12 here and the text
    // starts with "e345".
    m_szTime[i++] = Digit(year / 1000);
    m_szTime[i++] = Digit((year / 100) % 10);
    m_szTime[i++] = Digit((year / 10) % 10);
    m_szTime[i++] = Digit(year % 10);
    const struct {
        unsigned value;
        TCHAR before;
    } rest[] = {
        {stTime.byMonth, L'-'}, {stTime.byDay, L'-'},    {stTime.byHour, L' '},
        {stTime.byMinute, L':'}, {stTime.bySecond, L':'},
    };
    // Four year digits plus five groups of three make 19 characters, which leaves exactly the last
    // element of m_szTime for the terminator.
    for (const auto& r : rest) {
        m_szTime[i++] = r.before;
        m_szTime[i++] = Digit(r.value / 10);
        m_szTime[i++] = Digit(r.value % 10);
    }
    m_szTime[i] = 0;
}

CDBTime::~CDBTime() = default;

BOOL CDBTime::ToSmsTime(const CString& strTime, SSmsTimeType* pTime, BOOL bYearFirst) {
    if (strTime.IsEmpty() || pTime == nullptr) return FALSE;
    std::memset(pTime, 0, sizeof(*pTime));

    // Numbers saturate instead of overflowing; a saturated number is out of
    // every range below.
    constexpr unsigned long kCap = 100000;
    unsigned long numbers[6] = {};
    int count = 0;
    unsigned long current = 0;
    const int len = strTime.GetLength();
    // The loop runs one step past the text, so its end closes the last number as a separator
    // would. It stops at six numbers and ignores what follows them.
    for (int i = 0; i <= len && count < 6; ++i) {
        const TCHAR ch = i < len ? strTime[i] : 0;
        if (i == len || IsSeparator(ch)) {
            // Two separators in a row store a 0: "2024-01--02" yields 2024, 1, 0, 2, and the day 0
            // then fails the range check.
            numbers[count++] = current;
            current = 0;
            continue;
        }
        const unsigned digit = (ch >= L'0' && ch <= L'9') ? static_cast<unsigned>(ch - L'0') : 0;
        // With current held at 100000 or less, this step reaches at most 1000009, which fits a
        // 32-bit unsigned long.
        current = current * 10 + digit;
        if (current > kCap) current = kCap;
    }
    if (count < 6) {
        WriteLog(LOG_MOD_SMS, LOG_WARN, CString(L"ToSmsTime: fewer than six numbers in the time text"), __FILE__,
                 __LINE__, count);
        return FALSE;
    }
    // With bYearFirst FALSE, "03/04/2024" is month 3, day 4, year 2024.
    const unsigned long year = bYearFirst ? numbers[0] : numbers[2];
    const unsigned long month = bYearFirst ? numbers[1] : numbers[0];
    const unsigned long day = bYearFirst ? numbers[2] : numbers[1];
    const unsigned long hour = numbers[3], minute = numbers[4], second = numbers[5];

    const bool allZero = year == 0 && month == 0 && day == 0 && hour == 0 && minute == 0 && second == 0;
    const bool inRange = year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
                         hour <= 23 && minute <= 59 && second <= 59;
    if (!allZero && !inRange) {
        WriteLog(LOG_MOD_SMS, LOG_WARN, CString(L"ToSmsTime: a field of the time text is out of range: ") + strTime,
                 __FILE__, __LINE__);
        return FALSE;
    }
    // The range check above makes these narrowing casts lossless: 9999 fits 16 bits and 59 fits 8.
    pTime->wYear = static_cast<uint16_t>(year);
    pTime->byMonth = static_cast<uint8_t>(month);
    pTime->byDay = static_cast<uint8_t>(day);
    pTime->byHour = static_cast<uint8_t>(hour);
    pTime->byMinute = static_cast<uint8_t>(minute);
    pTime->bySecond = static_cast<uint8_t>(second);
    return TRUE;
}
