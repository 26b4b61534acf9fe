// The device message entry and its content codings. The input is an entry
// (zero-padded to its size when shorter); its data bytes are also decoded
// under every coding, and a GSM or UCS-2 text decoded, encoded and decoded
// again must come back as it was.
#include "database/SmsEntry.h"
#include "util/TextConvert.h"

#include "FuzzCheck.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SSmsMsgType entry{};
    std::memcpy(&entry, data, size < sizeof entry ? size : sizeof entry);

    SmsEntryFields f;
    FUZZ_CHECK(DecodeSmsEntry(&entry, sizeof entry, 0, &f));
    FUZZ_CHECK(!DecodeSmsEntry(&entry, sizeof entry - 1, 0, &f));
    FUZZ_CHECK(f.box == DB_BOX_INBOX || f.box == DB_BOX_OUTBOX || f.box == DB_BOX_DRAFT || f.box == DB_BOX_REPORT);
    FUZZ_CHECK(f.number.GetLength() < static_cast<int>(sizeof entry.szNumber) + 1);
    FUZZ_CHECK(f.content.text.GetLength() <= static_cast<int>(sizeof entry.abyData));

    // The bytes after the entry's head, as content of every coding.
    const size_t skip = size > 8 ? 8 : size;
    const BYTE* bytes = data + skip;
    const size_t length = size - skip;
    for (BYTE coding : {0, 1, 2, 3, 4}) {
        const SmsContent c = DecodeSmsContent(bytes, length, coding, coding == 2 ? 1252 : 0);
        FUZZ_CHECK(c.code != 0);
    }

    // GSM: every decoded text is in the alphabet and survives a second pass.
    const SmsContent gsm = DecodeSmsContent(bytes, length, 0, 0);
    const std::u16string text = gsm.text.Utf16();
    DWORD need = 0;
    FUZZ_CHECK(UcsToGsm(text.data(), static_cast<DWORD>(text.size() * 2), nullptr, 0, &need));
    std::vector<BYTE> again(need + 1);
    DWORD made = 0;
    FUZZ_CHECK(UcsToGsm(text.data(), static_cast<DWORD>(text.size() * 2), again.data(),
                        static_cast<DWORD>(again.size()), &made));
    FUZZ_CHECK(made == need);
    FUZZ_CHECK(DecodeSmsContent(again.data(), made, 0, 0).text == gsm.text);

    // UCS-2: the text written back big-endian reads the same.
    const SmsContent ucs = DecodeSmsContent(bytes, length, 1, 0);
    std::vector<BYTE> be;
    for (char16_t u : ucs.text.Utf16()) {
        be.push_back(static_cast<BYTE>(u >> 8));
        be.push_back(static_cast<BYTE>(u & 0xFF));
    }
    FUZZ_CHECK(DecodeSmsContent(be.data(), be.size(), 1, 0).text == ucs.text);
    return 0;
}
