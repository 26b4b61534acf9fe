// Stored texts as the SMS windows show them.
#pragma once

#include <win/win.h>

#include "database/DBDefine.h"

namespace smstext {

// A stored name or number as a row shows it: the empty-text marker shows as nothing.
inline CString ShownName(LPCTSTR name)
{
    if (name == nullptr || CString(name) == DB_EMPTY_TEXT)
        return CString();
    return CString(name);
}

}  // namespace smstext
