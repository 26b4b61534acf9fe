/*
 * Rearranges date texts, tests paths and phone number characters, and tells whether a message pump
 * is running. Both date conversions go through one helper driven by a position map. The pump depth
 * is defined and read here, while PumpMessages changes it.
 */
#include "common/CommonFunc.h"

#include "common/SysInfo.h"
#include "util/TimeText.h"
#include "util/WriteLog.h"

#include <cwchar>

const TCHAR g_strDialChars[] = _T("0123456789#*+");

namespace nkdm_common_detail {
LONG g_pumpDepth = 0;
}

BOOL CheckFileExist(LPCTSTR path)
{
    if (path == nullptr || *path == 0)
        return TRUE;
    return CSysInfo::IsFileExist(path);
}

namespace {

constexpr size_t kDateLength = 19;

// Moves characters by position: the separators of the input are not checked.
BOOL Reorder(LPCTSTR text, LPTSTR out, size_t outUnits, const int (&map)[10], const TCHAR sep[2])
{
    // The length must be exactly 19, so every map position and the copied tail lie inside the
    // text.
    if (text == nullptr || out == nullptr || outUnits < kDateLength + 1 || std::wcslen(text) != kDateLength)
        return FALSE;
    // The result is built apart from the input, so text and out may be the same buffer.
    TCHAR buf[kDateLength + 1];
    int o = 0;
    // A negative entry puts in a separator, any other entry names the input position to copy. With
    // the YMD map "03/25/2024" takes positions 6 to 9, 0 to 1 and 3 to 4 and gives "2024-03-25".
    for (int i = 0; i < 10; ++i) {
        if (map[i] < 0)
            buf[o++] = map[i] == -1 ? sep[0] : sep[1];
        else
            buf[o++] = text[map[i]];
    }
    // The space and the time of day keep their places from position 10 on.
    for (size_t i = 10; i < kDateLength; ++i)
        buf[o++] = text[i];
    buf[o] = 0;
    std::wmemcpy(out, buf, kDateLength + 1);
    return TRUE;
}

}  // namespace

BOOL ConvertDateToYMD(LPCTSTR text, LPTSTR out, size_t outUnits)
{
    // MM/DD/YYYY -> YYYY-MM-DD
    static const int map[10] = {6, 7, 8, 9, -1, 0, 1, -1, 3, 4};
    static const TCHAR sep[2] = {_T('-'), _T('-')};
    return Reorder(text, out, outUnits, map, sep);
}

BOOL ConvertDateToMDY(LPCTSTR text, LPTSTR out, size_t outUnits)
{
    // YYYY-MM-DD -> MM/DD/YYYY
    static const int map[10] = {5, 6, -1, 8, 9, -1, 0, 1, 2, 3};
    static const TCHAR sep[2] = {_T('/'), _T('/')};
    return Reorder(text, out, outUnits, map, sep);
}

CString& FormatDateTime(CString& out, const SYSTEMTIME& time)
{
    CString trace = _T("系统时间转换成字符串函数被调用");
    WriteLog(0, 1, &trace, __FILE__, __LINE__);
    out = DateTimeText(time);
    return out;
}

BOOL HasInvalidNumberChar(LPCTSTR text)
{
    if (text == nullptr)
        return FALSE;
    for (; *text != 0; ++text)
        if (std::wcschr(g_strDialChars, *text) == nullptr)
            return TRUE;
    return FALSE;
}

BOOL IsInMessagePump() { return nkdm_common_detail::g_pumpDepth > 0 ? TRUE : FALSE; }
