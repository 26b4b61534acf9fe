// Test main for every test binary: headless windows, and the program folder
// of this build unless the caller names another.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("NKDM_BIN_DIR", NKDM_TEST_BIN_DIR, 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
