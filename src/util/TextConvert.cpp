/*
 * Converts text between UCS-2 and the GSM default alphabet, swaps the byte order of units, and
 * widens code-page bytes. GsmToUcs and UcsToGsm share two tables: kGsmDefault is indexed by code,
 * and kGsmExtension holds the characters written as an escape and a second code. Decoding looks a
 * code up directly, while encoding searches the tables for the character. With a destination size
 * of 0 both run the same loop without storing, so the counted size matches a real conversion.
 */
#include "util/TextConvert.h"

#include <cstring>

namespace {

// Marks a code without a character, both in the default table and as the answer of ExtensionChar.
constexpr WCHAR kNoChar = 0xFFFF;

// Default alphabet; 0x1B is the escape to the extension table and has no character.
constexpr WCHAR kGsmDefault[128] = {
    0x0040, 0x00A3, 0x0024, 0x00A5, 0x00E8, 0x00E9, 0x00F9, 0x00EC,   // 0x00
    0x00F2, 0x00C7, 0x000A, 0x00D8, 0x00F8, 0x000D, 0x00C5, 0x00E5,   // 0x08
    0x0394, 0x005F, 0x03A6, 0x0393, 0x039B, 0x03A9, 0x03A0, 0x03A8,   // 0x10
    0x03A3, 0x0398, 0x039E, kNoChar, 0x00C6, 0x00E6, 0x00DF, 0x00C9,  // 0x18
    0x0020, 0x0021, 0x0022, 0x0023, 0x00A4, 0x0025, 0x0026, 0x0027,   // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,   // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,   // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,   // 0x38
    0x00A1, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,   // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,   // 0x48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,   // 0x50
    0x0058, 0x0059, 0x005A, 0x00C4, 0x00D6, 0x00D1, 0x00DC, 0x00A7,   // 0x58
    0x00BF, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,   // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,   // 0x68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,   // 0x70
    0x0078, 0x0079, 0x007A, 0x00E4, 0x00F6, 0x00F1, 0x00FC, 0x00E0,   // 0x78
};

struct ExtEntry {
    BYTE code;
    WCHAR ch;
};

// The extension codes that have a character; every other code has none.
constexpr ExtEntry kGsmExtension[] = {
    {0x0A, 0x000A}, {0x14, 0x005E}, {0x1B, 0x0020}, {0x28, 0x007B},
    {0x29, 0x007D}, {0x2F, 0x005C}, {0x3C, 0x005B}, {0x3D, 0x007E},
    {0x3E, 0x005D}, {0x40, 0x007C}, {0x65, 0x20AC},
};

WCHAR ExtensionChar(BYTE code)
{
    for (const ExtEntry& e : kGsmExtension)
        if (e.code == code)
            return e.ch;
    return kNoChar;
}

template <typename Ch>
BOOL AnyAbove127(const Ch* text)
{
    if (text == nullptr)
        return FALSE;
    for (; *text != 0; ++text)
        if (static_cast<unsigned long>(*text) > 127)
            return TRUE;
    return FALSE;
}

}  // namespace

void SwapUcs2Bytes(WCHAR* text)
{
    if (text == nullptr)
        return;
    // 0x1234 becomes 0x3412. A nonzero unit never turns into 0, so the text keeps its length and a
    // second call restores it.
    for (; *text != 0; ++text)
        *text = static_cast<WCHAR>(((*text & 0xFF) << 8) | ((*text >> 8) & 0xFF));
}

BOOL IsUcs2Text(const WCHAR* text) { return AnyAbove127(text); }
BOOL IsUcs2Text(const wchar_t* text) { return AnyAbove127(text); }

BOOL GsmToUcs(const BYTE* src, DWORD srcLen, WCHAR* dst, DWORD dstBytes, DWORD* outBytes)
{
    DWORD dummy = 0;
    // Lets the loop update the count without asking each time whether the caller wants it. When
    // the arguments are refused below, the caller's value stays as it was.
    DWORD& out = outBytes != nullptr ? *outBytes : dummy;
    if (src == nullptr || (dstBytes > 0 && dst == nullptr))
        return FALSE;
    // Units after the converted text stay 0, but a text that fills the buffer exactly has no
    // terminator.
    if (dstBytes > 0)
        std::memset(dst, 0, dstBytes);
    out = 0;

    DWORD k = 0;  // characters produced
    for (DWORD i = 0; i < srcLen; ++i) {
        const BYTE code = src[i];
        // Codes are 7-bit; a larger one would index past the 128 entries of the table.
        if (code >= 0x80)
            return FALSE;
        WCHAR ch;
        if (code == 0x1B) {
            if (i + 1 >= srcLen)
                return FALSE;  // escape without its extension code
            // The escape and its code are two input bytes but one character, so i moves on here as
            // well: 1B 65 gives 0x20AC.
            const BYTE ext = src[++i];
            if (ext >= 0x80)
                return FALSE;
            ch = ExtensionChar(ext);
            // An unknown extension code reads as a space and does not fail the text.
            if (ch == kNoChar)
                ch = 0x0020;
        } else {
            ch = kGsmDefault[code];
            if (ch == kNoChar)
                return FALSE;
        }
        if (dstBytes > 0) {
            // With 5 bytes of room the second character needs 4 and fits; the third needs 6 and
            // fails, with out left at 4.
            if (dstBytes < 2 * (k + 1))
                return FALSE;
            dst[k] = ch;
        }
        ++k;
        out = 2 * k;
    }
    out = 2 * k;
    return TRUE;
}

BOOL UcsToGsm(const WCHAR* src, DWORD srcBytes, BYTE* dst, DWORD dstSize, DWORD* outBytes)
{
    DWORD dummy = 0;
    DWORD& out = outBytes != nullptr ? *outBytes : dummy;
    // Each unit takes at least one code, so a buffer with fewer bytes than there are units is
    // refused before anything is written.
    if (src == nullptr || (dstSize > 0 && dst == nullptr) || (srcBytes % 2) != 0 ||
        (dstSize > 0 && srcBytes / 2 > dstSize))
        return FALSE;
    if (dstSize > 0)
        std::memset(dst, 0, dstSize);
    out = 0;

    const DWORD units = srcBytes / 2;
    for (DWORD u = 0; u < units; ++u) {
        const WCHAR c = src[u];
        // Without this test the value would match the empty slot at 0x1B and be sent as a bare
        // escape.
        if (c == kNoChar)
            return FALSE;
        BYTE emit[2];
        DWORD n = 0;
        // The default table goes first, so a line feed or a space, which both tables hold, takes
        // one byte and not two.
        for (BYTE code = 0; code < 128; ++code) {
            if (kGsmDefault[code] == c) {
                emit[0] = code;
                n = 1;
                break;
            }
        }
        if (n == 0) {
            for (const ExtEntry& e : kGsmExtension) {
                if (e.ch == c) {
                    // 0x20AC is in the extension table only and becomes 1B 65.
                    emit[0] = 0x1B;
                    emit[1] = e.code;
                    n = 2;
                    break;
                }
            }
        }
        if (n == 0)
            return FALSE;
        if (dstSize > 0) {
            // Checked for the whole character before storing, so an escape is never written
            // without its code.
            if (out + n > dstSize)
                return FALSE;
            for (DWORD j = 0; j < n; ++j)
                dst[out + j] = emit[j];
        }
        out += n;
    }
    return TRUE;
}

void MultiByteToWideNoNul(const BYTE* bytes, int count, LPTSTR out, size_t outUnits, UINT codePage)
{
    if (out == nullptr || outUnits == 0)
        return;
    // Set first, so that each early return below leaves an empty text.
    out[0] = 0;
    if (bytes == nullptr || count <= 0)
        return;
    const size_t room = outUnits - 1 < 255 ? outUnits - 1 : 255;
    // Converted here and not in out, so that a failed conversion leaves no partial text behind.
    TCHAR buf[256] = {};
    const int n = MultiByteToWideChar(codePage, MB_PRECOMPOSED, reinterpret_cast<const char*>(bytes), count,
                                      buf, static_cast<int>(room));
    // With outUnits 1 room is 0, which makes the call answer the size needed instead of
    // converting; that size is above room and ends here.
    if (n <= 0 || static_cast<size_t>(n) > room)
        return;
    for (int i = 0; i < n; ++i)
        out[i] = buf[i] == 0 ? _T(' ') : buf[i];
    out[n] = 0;
}
