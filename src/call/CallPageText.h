// Small helpers shared by the call page's source files.
#pragma once

#include "ResMgr/ResMgr.h"
#include "common/IniData.h"
#include "util/WriteLog.h"

#include <source_location>

namespace callpage {

// A call-module log line that names the place it was written from.
inline void CallLog(WORD level, const CString& text, long a = 0, long b = 0,
                    const std::source_location& at = std::source_location::current())
{
    WriteLog(LOG_MOD_CALL, level, text, at.file_name(), static_cast<int>(at.line()), a, b);
}

// "SysConfig.dat" of the program folder.
class CSysConfig : public CIniData {
public:
    CSysConfig() { Init(_T("SysConfig.dat")); }
};

}  // namespace callpage
