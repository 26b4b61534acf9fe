// Shared helpers of the record and row tests: the program's texts from a
// scratch resource file, and the program's database facade on a scratch file.
#pragma once

#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "database/SMSRecord.h"

#include <gtest/gtest.h>

#include <string>

// Writes the resource texts the records use; language is QVIDS_LANGUAGE.
void UseTexts(const char* language = "English");

// g_DBAPI on a new file in a scratch folder, for each test.
class FacadeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static long RowCount(LPCTSTR table);

    std::string m_dir;
};

// A complete message part ready to insert.
CSMSRecord MakeSMS(long id, long part, TCHAR box, LPCTSTR time, LPCTSTR content = L"text",
                   LPCTSTR number = L"13800000000", TCHAR read = L'Y', TCHAR del = L'N', TCHAR lock = L'N');
CCallRecord MakeCall(int id, TCHAR type, LPCTSTR time, LPCTSTR number = L"13800000000", TCHAR isNew = L'N',
                     int seconds = 0);
