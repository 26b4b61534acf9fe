// Conversions between the public value and text types and the engine's.
#pragma once

#include <dao/DaoTypes.h>

#include "Engine.h"

namespace dao::detail {

inline std::wstring W(const CString& s) { return std::wstring(static_cast<LPCTSTR>(s), s.GetLength()); }
inline std::wstring W(LPCTSTR s) { return s ? std::wstring(s) : std::wstring(); }

Value ToValue(const COleVariant& v);
COleVariant FromValue(const Value& v, short fieldType);
void FillFieldInfo(const FieldMeta& f, CDaoFieldInfo& info);

}  // namespace dao::detail
