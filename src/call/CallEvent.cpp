/*
 * Turns raw device fields into display strings, reading no further than the given size or the
 * first NUL, and formats call lengths.
 */
#include "call/CallEvent.h"

#include <algorithm>

CString CallDeviceText(const char* text, std::size_t size)
{
    if (text == nullptr || size == 0)
        return CString();
    std::size_t n = 0;
    while (n < size && text[n] != '\0')
        ++n;
    if (n == 0)
        return CString();
    return CString(text, static_cast<int>(n));
}

BOOL IsCallerHidden(BYTE presentation) { return presentation == 1 || presentation == 2; }

CString CallerNumber(const char* field, std::size_t size, BYTE presentation)
{
    return IsCallerHidden(presentation) ? CString() : CallDeviceText(field, size);
}

CString CallDisplayText(const SCallDisplayInfoType& info)
{
    const std::size_t length = std::min<std::size_t>(info.byLength, sizeof info.achText);
    return CallDeviceText(info.achText, length);
}

CString CallDurationText(int seconds)
{
    // Hours are not wrapped at 24: 3725 gives 01:02:05 and 90000 gives 25:00:00.
    seconds = std::max(seconds, 0);
    CString s;
    s.Format(L"%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
    return s;
}
