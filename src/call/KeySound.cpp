/*
 * Maps a dialled character to the sound resource of its key tone and plays that tone from the path
 * the resource manager gives.
 */
#include "call/KeySound.h"

#include "ResMgr/ResMgr.h"
#include "common/CommonFunc.h"

#include <sound/mci.h>

#include <cwchar>

BOOL IsAllowChar(WCHAR ch)
{
    // wcschr also finds the terminating zero of the string, so a null character has to be ruled
    // out first or it would count as allowed.
    return ch != 0 && std::wcschr(g_strDialChars, static_cast<wchar_t>(ch)) != nullptr;
}

LPCTSTR KeySoundId(int ch)
{
    // Indexed by ch - '0', so the table must stay in digit order: '7' gives entry 7.
    static const LPCTSTR kDigits[] = {QVIDR_CALL_WAVE_ZERO,  QVIDR_CALL_WAVE_ONE,  QVIDR_CALL_WAVE_TWO,
                                      QVIDR_CALL_WAVE_THREE, QVIDR_CALL_WAVE_FOUR, QVIDR_CALL_WAVE_FIVE,
                                      QVIDR_CALL_WAVE_SIX,   QVIDR_CALL_WAVE_SEVEN, QVIDR_CALL_WAVE_EIGHT,
                                      QVIDR_CALL_WAVE_NINE};
    if (ch >= '0' && ch <= '9')
        return kDigits[ch - '0'];
    if (ch == '*' || ch == '+')
        return QVIDR_CALL_WAVE_STAR;
    if (ch == '#')
        return QVIDR_CALL_WAVE_CROSS;
    return nullptr;
}

BOOL PlayKeySound(int ch)
{
    LPCTSTR id = KeySoundId(ch);
    if (id == nullptr)
        return FALSE;
    CString path;
    CResMgr::Instance()->GetResPath(path, id);
    if (path.IsEmpty())
        return FALSE;
    return ::PlaySound(path, nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}
