// The remote-access phonebook file: any bytes as the file, every entry of it
// read as the dialler reads one. Texts stay inside their fields.
#include "Phonebook.h"

#include <win/profiletext.h>

#include "FuzzCheck.h"

#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nkdm::ProfileText file =
        nkdm::ProfileText::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const std::wstring& name : file.SectionNames()) {
        ras::IsValidEntryName(CString(name.c_str()));
        RASENTRY e{};
        e.dwSize = sizeof e;
        ras::ReadPhonebookEntry(
            [&](LPCTSTR key) {
                std::wstring v;
                file.Value(name, key, v);
                return CString(v.c_str());
            },
            &e);
        FUZZ_CHECK(e.dwSize == sizeof e);
        FUZZ_CHECK(std::wcslen(e.szLocalPhoneNumber) <= RAS_MaxPhoneNumber);
        FUZZ_CHECK(std::wcslen(e.szDeviceName) <= RAS_MaxDeviceName);
        FUZZ_CHECK(std::wcslen(e.szScript) < MAX_PATH);
    }
    return 0;
}
