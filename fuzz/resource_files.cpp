// The resource files: any bytes as "sysrest.dat" (or "sysresd.dat"), every
// section's text resolved through its FORMAT items as the resource manager
// does, then filled as a format with arguments of each kind; every VALUE also
// taken as a picture path.
#include "ResMgr/ResFormat.h"
#include "ResMgr/ResText.h"

#include <win/profiletext.h>

#include "FuzzCheck.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A value as the resource manager reads it: at most 1023 units.
CString Key(const nkdm::ProfileText& file, const CString& id, const wchar_t* key) {
    std::wstring v;
    file.Value(id.GetString(), key, v);
    if (v.size() > 1023) v.resize(1023);
    return CString(v.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nkdm::ProfileText file =
        nkdm::ProfileText::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    ResTextSource source;
    source.value = [&](const CString& id) { return Key(file, id, L"VALUE"); };
    source.format = [&](const CString& id) { return Key(file, id, L"FORMAT"); };
    for (const std::wstring& id : file.SectionNames()) {
        ResTextWalk walk;
        const CString text = ResolveResText(CString(id.c_str()), source, walk);
        FUZZ_CHECK(walk.chain.empty() && walk.budget >= 0);
        const CString filled = ResFormat(text, {CResArg(42), CResArg(7u), CResArg(L"word"), CResArg(2.5)});
        (void)filled;
        ResImageKind(Key(file, CString(id.c_str()), L"VALUE"));
    }
    return 0;
}
