// A date and time as the records, the settings and the log keep them: "yyyy-mm-dd hh:mm:ss".
#pragma once

#include <win/win.h>

inline CString DateTimeText(const SYSTEMTIME& t)
{
    CString s;
    s.Format(L"%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return s;
}
