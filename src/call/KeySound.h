// The dial characters and their key tones, shared by the number field and the dial pad.
#pragma once

#include <win/win.h>

// TRUE for one of the valid number characters ("0123456789#*+").
BOOL IsAllowChar(WCHAR ch);
// The sound id of a character's key tone; NULL for a character without one.
LPCTSTR KeySoundId(int ch);
// Starts the character's key tone (asynchronously, cutting the one before). FALSE for a
// character without a tone or a tone that did not start.
BOOL PlayKeySound(int ch);
