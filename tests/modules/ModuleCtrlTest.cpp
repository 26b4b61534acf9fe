/*
 * Checks how CModuleCtrl turns the LoadedModule value of a configuration file into a bit set of
 * modules. Each case writes its text into a fresh temporary folder, builds the object on that path
 * and compares the whole set as well as the answer for each single module. The values 5, 6, 8 and
 * 15 must come back as they are; a missing file or key, zero, text, 16 and the negative numbers
 * must fall back to 15, which is all four bits.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "TempDir.h"
#include "framework/ModuleCtrl.h"

namespace {

struct SwitchCase {
    const char* file;        // contents of SysConfig.dat
    DWORD expected;          // module set
};

std::ostream& operator<<(std::ostream& os, const SwitchCase& c) {
    std::string f = c.file;
    // Line breaks become spaces so that the parameter prints on one line in the test output.
    for (auto& ch : f)
        if (ch == '\n') ch = ' ';
    return os << "'" << f << "'";
}

class ModuleSwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(ModuleSwitches, ValueGivesModuleSet) {
    TempDir dir;
    dir.Write("SysConfig.dat", GetParam().file);
    CModuleCtrl ctrl(dir.WFile("SysConfig.dat"));
    EXPECT_EQ(ctrl.GetModuleSet(), GetParam().expected);
    // Bit m stands for module m. With 5 (binary 0101) modules 0 and 2 must be loaded, 1 and 3 not.
    for (UINT m = 0; m < MODULE_COUNT; ++m)
        EXPECT_EQ(ctrl.IsModuleLoaded(m), (GetParam().expected >> m) & 1u ? TRUE : FALSE) << "module " << m;
}

INSTANTIATE_TEST_SUITE_P(
    LoadedModule, ModuleSwitches,
    ::testing::Values(SwitchCase{"", 15},                                          // no file content
                      SwitchCase{"[ModuleCtrl]\n", 15},                            // key missing
                      SwitchCase{"[ModuleCtrl]\nLoadedModule=0\n", 15},
                      SwitchCase{"[ModuleCtrl]\nLoadedModule=5\n", 5},             // calls and contacts
                      SwitchCase{"[ModuleCtrl]\nLoadedModule=15\n", 15},
                      SwitchCase{"[ModuleCtrl]\nLoadedModule=16\n", 15},
                      SwitchCase{"[ModuleCtrl]\nLoadedModule=8\n", 8},             // call log only
                      SwitchCase{"[ModuleCtrl]\nLoadedModule=-1\n", 15},
                      SwitchCase{"[ModuleCtrl]\nLoadedModule=-16\n", 15},          // would clear all four
                      SwitchCase{"[ModuleCtrl]\nLoadedModule=abc\n", 15},
                      SwitchCase{"[ModuleCtrl]\nLoadedModule= 6\n", 6}));

TEST(ModuleSwitches, MissingFileGivesEveryModule) {
    TempDir dir;
    CModuleCtrl ctrl(dir.WFile("SysConfig.dat"));
    EXPECT_EQ(ctrl.GetModuleSet(), 15u);
}

TEST(ModuleSwitches, ValidIdsAreBelowFour) {
    EXPECT_TRUE(CModuleCtrl::IsValidModuleId(0));
    EXPECT_TRUE(CModuleCtrl::IsValidModuleId(3));
    EXPECT_FALSE(CModuleCtrl::IsValidModuleId(MODULE_NONE));
    EXPECT_FALSE(CModuleCtrl::IsValidModuleId(7));
    // The cast gives the largest UINT, so a -1 passed as an id must fail the upper bound.
    EXPECT_FALSE(CModuleCtrl::IsValidModuleId(static_cast<UINT>(-1)));
}

}  // namespace
