// Shared helpers of the DAO layer tests: a scratch folder per test and a small
// table in the shape the program's tables have.
#pragma once

#include <dao/dao.h>
#include <gtest/gtest.h>

#include <string>

std::string MakeScratchDir();
void RemoveTree(const std::string& dir);
std::wstring Widen(const std::string& s);
// Runs the probe with its arguments and gives what it printed (trimmed).
std::string RunProbe(const std::string& args);

// Engine error number of what the statement throws, 0 when it does not throw.
template <class F>
long DaoErrorOf(F&& f) {
    try {
        f();
    } catch (const CDaoException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

class DaoTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Table "Msg": id long, num long, text long binary, box text, pri byte
    // default 0, lock long binary default "N"; zero-length values refused.
    void CreateMsgTable(CDaoDatabase& db);
    void AddMsg(CDaoRecordset& rs, long id, long num, const wchar_t* text, const wchar_t* box);

    std::string m_dir;
    std::wstring m_path;
    CDaoDatabase m_db;
};
