// The offscreen window layer with the input driver of the tests; a message box that no test
// announced fails the test that brought it.
#pragma once

#include <gtest/gtest.h>

#include <ui/testing.h>

#include <filesystem>
#include <string>

namespace nkdm_test {

inline void FailUnexpectedBoxes()
{
    ui::testing::SetFailureHandler([](const std::string& text) { ADD_FAILURE() << "unexpected box: " << text; });
}

inline void InstallOffscreenUi()
{
    ui::testing::Install();
    FailUnexpectedBoxes();
}

// <working folder>/<kind>-pictures/<name>, the folder made when missing: where a test saves
// the pictures of its windows.
inline std::string PicturePath(const std::string& kind, const char* name)
{
    const std::filesystem::path dir = std::filesystem::current_path() / (kind + "-pictures");
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

}  // namespace nkdm_test
