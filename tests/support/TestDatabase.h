// The program's database facade on a test's own file.
//
//     ASSERT_TRUE(nkdm_test::OpenFreshDatabase(dir / "nKDM.mdb"));
#pragma once

#include <gtest/gtest.h>

#include "database/DBAPI.h"

#include <filesystem>
#include <system_error>

namespace nkdm_test {

// Opens the facade on the file it names.
inline ::testing::AssertionResult InitDatabase()
{
    WORD err = 0;
    if (g_DBAPI.InitDB(&err))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "error letter " << static_cast<char>(err);
}

// Opens the facade again on its file, so that its id pools take rows written behind it into
// account.
inline ::testing::AssertionResult ReopenDatabase()
{
    g_DBAPI.CloseDB();
    return InitDatabase();
}

// Opens the facade on a new file at path (one there before is removed).
inline ::testing::AssertionResult OpenFreshDatabase(const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
    g_DBAPI.m_strPath = CString::FromUtf8(path.string());
    return InitDatabase();
}

}  // namespace nkdm_test
