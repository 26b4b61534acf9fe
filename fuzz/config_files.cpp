// The configuration files: any bytes as "SysConfig.dat" or "DataCardInfo.ini",
// every value read as each kind of configuration value.
#include "util/CfgValues.h"

#include <win/profiletext.h>

#include "FuzzCheck.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nkdm::ProfileText file =
        nkdm::ProfileText::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const std::wstring& section : file.SectionNames()) {
        for (const std::wstring& key : file.KeyNames(section)) {
            // A fresh string for each key: the result of Value is not checked, so a lookup that
            // stored nothing must not leave the previous key's text here.
            std::wstring v;
            file.Value(section, key, v);
            const CString value(v.c_str());
            // The result is dropped, so this call can fail the run only by crashing or tripping a
            // sanitizer.
            ParseCfgInt(value);
            const auto numbers = SplitServiceNumbers(value, 20);
            FUZZ_CHECK(numbers.size() <= 20);
            for (const CString& n : numbers) FUZZ_CHECK(n.Find(L';') < 0);
            if (IsCfgWebAddress(value)) {
                CString address = value;
                // Blanks around an accepted address are allowed, but the loop below rejects any
                // left inside it.
                address.Trim();
                FUZZ_CHECK(address.GetLength() > 7);
                for (int i = 0; i < address.GetLength(); ++i) FUZZ_CHECK(address[i] > L' ' && address[i] != 0x7F);
            }
            // One text fills all three arguments; a COLORREF keeps its colour in the low 24 bits,
            // so the top byte must be zero.
            const COLORREF key3 = CfgColourKey(value, value, value);
            FUZZ_CHECK((key3 & 0xFF000000u) == 0);
        }
    }
    return 0;
}
