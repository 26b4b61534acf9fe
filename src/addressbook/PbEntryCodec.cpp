/*
 * Converts the name and number of a phonebook entry between the device's fixed record and text.
 * PbDecodeEntry copies the raw bytes into a record and has the name and the number decoded
 * independently of each other. For writing, PbEncodeName tries the GSM alphabet first and falls
 * back to UCS-2, setting the coding byte that PbDecodeName later goes by. Both encoders clear
 * their field first, so no bytes of an earlier entry remain behind a shorter text.
 */
#include "addressbook/PbEntryCodec.h"

#include "util/TextConvert.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr BYTE kGsmEscape = 0x1B;
// Bytes the GSM attempt of the writer may give before the name is written as UCS-2.
constexpr DWORD kGsmTryBytes = 65;

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }

}  // namespace

BOOL PbIsGsmCoding(BYTE coding)
{
    return coding == 0 || coding == PB_CODING_GSM;
}

BOOL PbDecodeName(const SPbItemType& item, CString& name)
{
    name.Empty();
    const DWORD stored = item.dwNameLen;
    DWORD len = std::min<DWORD>(stored, PB_NAME_BYTES);
    const BYTE* bytes = item.abyName;
    if (PbIsGsmCoding(item.byCoding)) {
        // An escape needs a second code after it; one left alone at the end stands for no
        // character.
        if (len > 0 && bytes[len - 1] == kGsmEscape)
            --len;
        // One unit per code at most, and room for the terminator.
        WCHAR units[PB_NAME_BYTES + 1] = {};
        DWORD outBytes = 0;
        if (!GsmToUcs(bytes, len, units, sizeof units - sizeof(WCHAR), &outBytes))
            return FALSE;
        name = CString(units, static_cast<int>(outBytes / sizeof(WCHAR)));
        return TRUE;
    }
    // An odd length loses its last byte, which is half a unit: 7 becomes 6.
    len &= ~1u;
    std::u16string units;
    for (DWORD i = 0; i + 1 < len; i += 2) {
        // High byte first: 4E 2D gives 0x4E2D. The text ends at the first zero unit even if the
        // length field says more.
        const char16_t u = static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]);
        if (u == 0)
            break;
        units.push_back(u);
    }
    name = CString(units.c_str(), static_cast<int>(units.size()));
    return TRUE;
}

BOOL PbDecodeNumber(const SPbItemType& item, CString& number)
{
    number.Empty();
    const char* field = item.szNumber;
    const size_t n = ::strnlen(field, sizeof item.szNumber);
    // Without a terminator strnlen returns the size of the whole field, which is above the limit
    // as well, so one test covers both cases.
    if (n > static_cast<size_t>(PB_NUMBER_MAX))
        return FALSE;
    number = CString(field, static_cast<int>(n));
    return TRUE;
}

BOOL PbDecodeEntry(const BYTE* bytes, size_t size, SPbEntryText* out)
{
    if (bytes == nullptr || out == nullptr || size != sizeof(SPbItemType))
        return FALSE;
    SPbItemType item;
    // Copied because the raw bytes need not be aligned for the record.
    std::memcpy(&item, bytes, sizeof item);
    out->nameOk = PbDecodeName(item, out->name);
    out->numberOk = PbDecodeNumber(item, out->number);
    // TRUE says only that the size was right; the caller has to look at nameOk and numberOk.
    return TRUE;
}

void PbEncodeName(const CString& name, DWORD maxNameBytes, SPbItemType* item, BOOL* truncated)
{
    if (item == nullptr)
        return;
    std::memset(item->abyName, 0, sizeof item->abyName);
    item->dwNameLen = 0;
    // Whatever the device reports, the name stays inside its field.
    const DWORD limit = std::min<DWORD>(maxNameBytes, PB_NAME_BYTES);
    const std::u16string units = name.Utf16();

    BYTE gsm[kGsmTryBytes] = {};
    DWORD gsmLen = 0;
    const DWORD srcBytes = static_cast<DWORD>(units.size() * sizeof(char16_t));
    if (!units.empty() && UcsToGsm(reinterpret_cast<const WCHAR*>(units.data()), srcBytes, gsm, sizeof gsm, &gsmLen)) {
        item->byCoding = PB_CODING_GSM;
        if (gsmLen > limit) {
            gsmLen = limit;
            if (truncated != nullptr)
                *truncated = TRUE;
        }
        // The cut may fall between an escape and its code. With a limit of 10 and the escape as
        // tenth byte, 9 bytes are stored.
        if (gsmLen > 0 && gsm[gsmLen - 1] == kGsmEscape)
            --gsmLen;
        std::memcpy(item->abyName, gsm, gsmLen);
        item->dwNameLen = gsmLen;
        return;
    }
    if (units.empty()) {
        item->byCoding = PB_CODING_GSM;
        return;
    }
    item->byCoding = PB_CODING_UCS2;
    // One unit of the limit stays unused and, as the field was cleared, zero: 66 bytes allow 32
    // units, 20 bytes allow 9. Limits below 4 leave no room for a character.
    const size_t maxUnits = limit / 2 >= 1 ? limit / 2 - 1 : 0;
    size_t count = units.size();
    if (count > maxUnits) {
        count = maxUnits;
        // A character of two units is kept whole or not at all.
        if (count > 0 && IsHighSurrogate(units[count - 1]))
            --count;
        // Set on a cut but not cleared otherwise, so the caller must start it at FALSE.
        if (truncated != nullptr)
            *truncated = TRUE;
    }
    for (size_t i = 0; i < count; ++i) {
        item->abyName[2 * i] = static_cast<BYTE>(units[i] >> 8);
        item->abyName[2 * i + 1] = static_cast<BYTE>(units[i] & 0xFF);
    }
    item->dwNameLen = static_cast<DWORD>(2 * count);
}

BOOL PbEncodeNumber(const CString& number, SPbItemType* item)
{
    if (item == nullptr)
        return FALSE;
    std::memset(item->szNumber, 0, sizeof item->szNumber);
    const std::string ansi = number.Ansi();
    if (ansi.size() > static_cast<size_t>(PB_NUMBER_MAX))
        return FALSE;
    std::memcpy(item->szNumber, ansi.data(), ansi.size());
    return TRUE;
}
