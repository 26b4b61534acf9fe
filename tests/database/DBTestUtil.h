// Shared helpers of the facade tests: a scratch program folder per test and a
// facade on the database file in it.
#pragma once

#include "database/DBAPI.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

std::string RunProbe(const std::string& args);
bool FileThere(const std::string& path);

class DBTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A new facade on "nKDM.mdb" in the scratch folder, started (or not).
    std::unique_ptr<CDBAPI> NewFacade();
    std::unique_ptr<CDBAPI> StartFacade();
    static long RowCount(CDaoRecordset* rs);

    std::string m_dir;
    std::string m_file;
};
