// The INI reader of the private-profile routines. Any bytes parse; a file
// rewritten without changes keeps its bytes (UTF-16 text: its second rewrite
// keeps those of the first), and every listed section and key can be read.
#include <win/profiletext.h>

#include "FuzzCheck.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const nkdm::ProfileText text = nkdm::ProfileText::Parse(bytes);
    const std::string again = text.Bytes();
    const bool utf16 = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    if (utf16)
        FUZZ_CHECK(nkdm::ProfileText::Parse(again).Bytes() == again);
    else
        FUZZ_CHECK(again == bytes);
    for (const std::wstring& section : text.SectionNames()) {
        for (const std::wstring& key : text.KeyNames(section)) {
            std::wstring value;
            FUZZ_CHECK(text.Value(section, key, value));
        }
        text.SectionLines(section);
    }
    return 0;
}
