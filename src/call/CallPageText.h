// Small helpers shared by the call page's source files.
#pragma once

#include "ResMgr/ResMgr.h"
#include "common/IniData.h"
#include "util/WriteLog.h"

namespace callpage {

inline void CallLog(WORD level, const CString& text, long a = 0, long b = 0)
{
    WriteLog(LOG_MOD_CALL, level, text, __FILE__, __LINE__, a, b);
}

// "SysConfig.dat" of the program folder.
class CSysConfig : public CIniData {
public:
    CSysConfig() { Init(_T("SysConfig.dat")); }
};

}  // namespace callpage
