// The device's phonebook entry: any bytes as the record (zero-padded to its size when
// shorter). Its name and number, written back into an entry as the program writes them
// and read again, must come back as they were, or cut and reported as cut.
#include "addressbook/PbEntryCodec.h"

#include "FuzzCheck.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BYTE bytes[sizeof(SPbItemType)] = {};
    std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);

    SPbEntryText text;
    FUZZ_CHECK(!PbDecodeEntry(bytes, sizeof bytes - 1, &text));
    FUZZ_CHECK(!PbDecodeEntry(bytes, sizeof bytes + 1, &text));
    FUZZ_CHECK(PbDecodeEntry(bytes, sizeof bytes, &text));
    FUZZ_CHECK(text.name.Utf16().size() <= PB_NAME_BYTES);
    FUZZ_CHECK(text.number.GetLength() <= PB_NUMBER_MAX);
    if (!text.numberOk)
        FUZZ_CHECK(text.number.IsEmpty());

    // The byte after the record picks the name size the device reports.
    const DWORD maxNameBytes = size > sizeof bytes ? data[sizeof bytes] : PB_NAME_BYTES;
    if (text.nameOk) {
        SPbItemType item{};
        BOOL truncated = FALSE;
        PbEncodeName(text.name, maxNameBytes, &item, &truncated);
        FUZZ_CHECK(item.dwNameLen <= PB_NAME_BYTES && item.dwNameLen <= maxNameBytes);
        FUZZ_CHECK(item.byCoding == PB_CODING_GSM || item.byCoding == PB_CODING_UCS2);
        CString back;
        FUZZ_CHECK(PbDecodeName(item, back));
        if (truncated) {
            FUZZ_CHECK(back.GetLength() < text.name.GetLength());
            FUZZ_CHECK(text.name.Left(back.GetLength()) == back);
        } else {
            FUZZ_CHECK(back == text.name);
        }
    }

    // A number of plain ASCII is written back byte for byte.
    bool ascii = true;
    for (int i = 0; i < text.number.GetLength(); ++i)
        ascii = ascii && text.number[i] < 0x80;
    if (text.numberOk && ascii) {
        SPbItemType item{};
        FUZZ_CHECK(PbEncodeNumber(text.number, &item));
        CString back;
        FUZZ_CHECK(PbDecodeNumber(item, back));
        FUZZ_CHECK(back == text.number);
    }
    return 0;
}
