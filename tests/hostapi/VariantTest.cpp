// The variant libraries lack exactly the exports they were built without.
#include <set>
#include <sstream>

#include "HostLib.h"

namespace {

// Splits at commas without trimming, so "A, B" gives "A" and " B". An empty list gives an empty
// set, and a repeated name is kept once, so the size checked below counts distinct names.
std::set<std::string> Names(const std::string& list) {
    std::set<std::string> names;
    std::stringstream in(list);
    for (std::string n; std::getline(in, n, ',');) names.insert(n);
    return names;
}

const std::vector<std::string>& AllExports() {
    static const std::vector<std::string> names = {
#define NAME_(name, params) #name,
        HOSTAPI_EXPORTS(NAME_, NAME_)
#undef NAME_
    };
    return names;
}

TEST(HostApiVariants, EachLacksOnlyWhatItOmits) {
    struct Case {
        const char* path;
        std::set<std::string> missing;
    };
    const Case cases[] = {
        {HOSTAPI_SO, {}},
        {HOSTAPI_NO_OPTIONAL_SO, Names(HOSTAPI_OPTIONAL_NAMES)},
        {HOSTAPI_NO_SETOFFLINE_SO, {"SRVSetOffline"}},
    };
    EXPECT_EQ(AllExports().size(), 104u);
    EXPECT_EQ(Names(HOSTAPI_OPTIONAL_NAMES).size(), 10u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // RTLD_NOW resolves undefined functions here, so a variant that needs what it was built
        // without fails at the load.
        void* h = dlopen(c.path, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(h, nullptr) << dlerror();
        // Checked both ways: a listed name that is still exported fails just as an unlisted one
        // that is absent.
        for (const std::string& name : AllExports())
            EXPECT_EQ(dlsym(h, name.c_str()) == nullptr, c.missing.count(name) == 1) << name;
        EXPECT_NE(dlsym(h, "VMCommand"), nullptr);
        EXPECT_EQ(dlsym(h, "_ZN7hostapi7Library3GetEv"), nullptr) << "internals stay hidden";
        dlclose(h);
    }
}

}  // namespace
