// Shared internals of platform_win (not installed).
#pragma once

#include <string>
#include <string_view>

#include <win/types.h>

namespace nkdm::internal {

// UTF-8 <-> wide with byte escapes: a byte that is not part of valid UTF-8
// becomes U+DC80..U+DCFF and goes back to the same byte, so files survive a
// rewrite unchanged.
std::wstring Utf8ToWideEscaped(std::string_view s);
std::string WideToUtf8Escaped(std::wstring_view s);

// Path text for the system calls.
std::string PathToUtf8(LPCTSTR path);

// GetTickCount's value as of the system clock's last tick, cheaper to read.
DWORD MessageTickCount();

// errno -> last error
DWORD ErrnoToError(int e);
void SetLastErrorFromErrno(int e);

}  // namespace nkdm::internal
