// Helpers shared by the composer's two source files.
#pragma once

#include <win/win.h>

#include "ResMgr/ResID.h"
#include "ResMgr/ResMgr.h"
#include "util/TimeText.h"
#include "util/WriteLog.h"

namespace smsedit {

constexpr UINT kPromptType = MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND;

inline void Log(WORD level, LPCTSTR text, const char* file, int line, long n1 = 0, long n2 = 0)
{
    WriteLog(LOG_MOD_SMS, level, CString(text), file, line, n1, n2);
}

// A composed text under the prompt caption.
inline int Prompt(HWND owner, const CString& text, UINT type = kPromptType)
{
    return ::MessageBox(owner, text, CResMgr::Text(QVIDS_CAPTION_PROMPT), type);
}

// The local time as the message records keep it.
inline CString NowText()
{
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    return DateTimeText(st);
}

}  // namespace smsedit
