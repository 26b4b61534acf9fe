// CApiLoader: binding the table from the library and its variants.
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TempDir.h"
#include "netapi/ApiLoader.h"

namespace {

// One row of the export table: whether the global function pointer is bound at the moment Table
// runs, and whether the library may lack it.
struct Pointer {
    const char* name;
    bool set;
    bool optional;
};

std::vector<Pointer> Table() {
    std::vector<Pointer> table;
// HOSTAPI_EXPORTS calls the first macro for required exports and the second for optional ones, so
// this list follows the real table without a copy of the names. The rows are a snapshot; call
// Table again after each load or free.
#define REQ_(name, params) table.push_back({#name, Api##name != nullptr, false});
#define OPT_(name, params) table.push_back({#name, Api##name != nullptr, true});
    HOSTAPI_EXPORTS(REQ_, OPT_)
#undef REQ_
#undef OPT_
    return table;
}

class ApiLoader : public ::testing::Test {
protected:
    // The program folder is a global setting and would otherwise carry over into other tests.
    void TearDown() override { SetProgramDir(_T("")); }
    void UseFolder(const char* dir) { SetProgramDir(CString(dir)); }
    LogCapture log;
};

TEST_F(ApiLoader, BindsWhatTheLibraryHasAndRefusesWhatItLacks) {
    TempDir empty;
    struct Case {
        std::string dir;
        BOOL loaded;
        const char* logText;    // the record LoadDll leaves, or nullptr
        bool optionalBound;
    };
    // In the third folder a required function is missing: LoadDll reports failure, yet the module
    // stays loaded and the other pointers are bound. In the empty folder there is no module at
    // all.
    const Case cases[] = {
        {HOSTAPI_DIR, TRUE, nullptr, true},
        {HOSTAPI_NO_OPTIONAL_DIR, TRUE, nullptr, false},
        {HOSTAPI_NO_SETOFFLINE_DIR, FALSE, "Some of Api's functions are NULL!", true},
        {empty.Path(), FALSE, "Load API DLL FAILED!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        UseFolder(c.dir.c_str());
        log.Clear();
        CApiLoader loader;
        EXPECT_EQ(loader.LoadDll(), c.loaded);
        if (c.logText) {
            auto records = log.WithText(c.logText);
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].level, LOG_ERROR);
            EXPECT_EQ(records[0].module, LOG_MOD_GENERAL);
        }
        // With no module there are no bindings to compare, so only the error number in the log
        // record is checked.
        if (loader.GetModule() == nullptr) {
            EXPECT_NE(log.WithText("Load API DLL FAILED!")[0].n1, 0);  // the platform's error code
            continue;
        }
        int optional = 0;
        for (const Pointer& p : Table()) {
            if (p.optional) {
                ++optional;
                EXPECT_EQ(p.set, c.optionalBound) << p.name;
                EXPECT_TRUE(CApiLoader::IsOptionalExport(p.name));
            } else if (std::string(p.name) == "SRVSetOffline") {
                // This export is absent just in the folder where loading fails, so the expected
                // load result is also the expected state of the pointer.
                EXPECT_EQ(p.set, c.loaded) << p.name;
            } else {
                EXPECT_TRUE(p.set) << p.name;
            }
        }
        // Pins the number of optional exports; adding or removing one in the table means changing
        // this number too.
        EXPECT_EQ(optional, 10);
        EXPECT_TRUE(loader.FreeDll());
    }
}

TEST_F(ApiLoader, StartsTheLibraryAndUnloadsItOnce) {
    TempDir dir;
    dir.Write("HostAPI.ini", "[Device]\nControlSocket = 0\nTimeScale = 0\n");
    UseFolder(HOSTAPI_DIR);
    CApiLoader loader;
    // Freeing with nothing loaded counts as success.
    EXPECT_TRUE(loader.FreeDll());  // nothing loaded yet
    ASSERT_TRUE(loader.LoadDll());
    // Taken straight from the module, since the files must be set after LoadDll has supplied the
    // handle and before LoadApi starts the library. The settings and state then live in the
    // temporary folder.
    auto setFiles = reinterpret_cast<PFN_VMSetFiles>(GetProcAddress(loader.GetModule(), "VMSetFiles"));
    ASSERT_NE(setFiles, nullptr);
    ASSERT_TRUE(setFiles(dir.File("HostAPI.ini").c_str(), dir.File("HostAPI.state").c_str()));
    log.Clear();
    ASSERT_TRUE(loader.LoadApi());
    ASSERT_EQ(log.WithText("Load API successfully!").size(), 1u);
    uint32_t status = 0, err = 0;
    // A real call through a bound pointer shows that the library was started, not merely loaded.
    EXPECT_TRUE(ApiDEVGetDevStatus(&status, &err));
    EXPECT_EQ(status, uint32_t(RZ_DEV_STATUS_PRESENT));

    log.Clear();
    EXPECT_TRUE(loader.FreeDll());
    EXPECT_EQ(log.WithText("Free Dll SUCCEED!").size(), 1u);
    EXPECT_EQ(loader.GetModule(), nullptr);
    // No pointer is left into code that is gone.
    for (const Pointer& p : Table()) EXPECT_FALSE(p.set) << p.name;
    log.Clear();
    // The second call succeeds as well but writes no record, which shows that nothing was unloaded
    // twice.
    EXPECT_TRUE(loader.FreeDll());
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(ApiLoader, NoLibraryNoStart) {
    TempDir empty;
    UseFolder(empty.Path().c_str());
    CApiLoader loader;
    EXPECT_FALSE(loader.LoadDll());
    // Binding on its own must also fail when there is no module to look the names up in.
    EXPECT_FALSE(loader.GetApiFunctions());
    log.Clear();
    EXPECT_FALSE(loader.LoadApi());  // the table is empty: nothing is called
    EXPECT_EQ(log.WithText("Load API FAILED!").size(), 1u);
}

}  // namespace
