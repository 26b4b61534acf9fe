/*
 * Tests the call forwarding table in CStorage: which items it accepts, what its getters give
 * outside the range, and how ConvertPlusNumber rewrites a dialled string. The conversion replaces
 * the first plus sign with 00 if the text before it equals the part of a registration code before
 * its "$". The last test fills the table from a configuration file through CIniData and then
 * converts with it.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "TempDir.h"
#include "common/IniData.h"
#include "common/Storage.h"
#include "common/SysInfo.h"

namespace {

// A table like an operator's: unconditional forwarding first, then two codes that begin alike.
void Fill(CStorage& t) {
    // The order and the number of items matter: GettersOutOfRangeAreEmpty expects "Busy" at index
    // 1 and four items in all.
    ASSERT_EQ(t.AddCFItem(_T("Unconditional"), _T("**21*$#"), _T("##21#")), 0);
    ASSERT_EQ(t.AddCFItem(_T("Busy"), _T("**67*$#"), _T("##67#")), 0);
    ASSERT_EQ(t.AddCFItem(_T("Busy again"), _T("**67*$*11#"), _T("")), 0);
    ASSERT_EQ(t.AddCFItem(_T("Off only"), _T(""), _T("##002#")), 0);
}

struct PlusCase {
    const wchar_t* dialled;
    const wchar_t* expected;
};

std::ostream& operator<<(std::ostream& os, const PlusCase& c) {
    // The wide text is converted to UTF-8 so that a failing case prints readably.
    return os << nkdm::WideToUtf8(c.dialled);
}

class PlusNumber : public ::testing::TestWithParam<PlusCase> {};

TEST_P(PlusNumber, Converts) {
    CStorage t;
    Fill(t);
    CString out;
    t.ConvertPlusNumber(out, GetParam().dialled);
    EXPECT_EQ(out, CString(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlusNumber,
    ::testing::Values(PlusCase{L"**21*0044123#", L"**21*0044123#"},       // no "+"
                      PlusCase{L"**21*+44123#", L"**21*0044123#"},        // service prefix matches
                      PlusCase{L"**67*+44+5#", L"**67*0044+5#"},          // only the first "+"
                      PlusCase{L"**99*+44123#", L"**99*+44123#"},         // prefix matches nothing
                      PlusCase{L"+441234", L"+441234"},                   // no code begins with "$"
                      PlusCase{L"", L""}));

TEST(PlusNumberLeadingDollar, NormalNumberUsesItemStartingWithDollar) {
    CStorage t;
    // Nothing stands before the "$" here, so the code matches a string that begins with the plus
    // sign; with the table from Fill the same number stays unchanged.
    ASSERT_EQ(t.AddCFItem(_T("Plain"), _T("$"), _T("")), 0);
    CString out;
    t.ConvertPlusNumber(out, _T("+441234"));
    EXPECT_EQ(out, CString(_T("00441234")));
}

TEST(CFTable, RefusedItemsLeaveTableAsItWas) {
    CStorage t;
    // An item needs a type and at least one of the two codes. The refused calls must not use up an
    // index, which the counts confirm.
    EXPECT_EQ(t.AddCFItem(_T("Type"), _T(""), _T("")), -1);
    EXPECT_EQ(t.AddCFItem(_T(""), _T("**21*$#"), _T("##21#")), -1);
    EXPECT_EQ(t.GetCount(), 0);
    EXPECT_EQ(t.AddCFItem(_T("Type"), _T(""), _T("##21#")), 0);
    EXPECT_EQ(t.GetCount(), 1);
}

TEST(CFTable, GettersOutOfRangeAreEmpty) {
    CStorage t;
    Fill(t);
    ASSERT_EQ(t.GetCount(), 4);
    EXPECT_EQ(t.GetCFType(1), CString(_T("Busy")));
    EXPECT_EQ(t.GetRegCode(1), CString(_T("**67*$#")));
    EXPECT_EQ(t.GetDeregCode(1), CString(_T("##67#")));
    // Covers below the range, the first index past the end (4 items, so 4) and one far beyond.
    for (int bad : {-1, 4, 100}) {
        EXPECT_TRUE(t.GetCFType(bad).IsEmpty());
        EXPECT_TRUE(t.GetRegCode(bad).IsEmpty());
        EXPECT_TRUE(t.GetDeregCode(bad).IsEmpty());
    }
}

// The start-up fill from the operator's file: items 0, 1, ... until the first one missing.
TEST(CFTable, FilledFromSysConfig) {
    TempDir dir;
    dir.Write("SysConfig.dat",
              "[Call Forwarding Item 0]\n"
              "Call Forwarding Type=Unconditional\nRegistration FC=**21*$#\nDe-registration FC=##21#\n"
              "[Call Forwarding Item 1]\n"
              "Call Forwarding Type=No reply\nRegistration FC=**61*$#\n"
              "[Call Forwarding Item 2]\n"
              "Call Forwarding Type=Broken\n"
              "[Call Forwarding Item 3]\n"
              "Call Forwarding Type=Never read\nRegistration FC=**62*$#\n");
    // The folder is a static setting that CIniData resolves the bare file name against.
    CSysInfo::SetAppDir(dir.WDir());
    CIniData ini;
    ASSERT_TRUE(ini.Init(_T("SysConfig.dat")));
    CStorage t;
    CString type, reg, dereg;
    for (int n = 0; ini.GetCFSConfiguration(n, type, reg, dereg); ++n) t.AddCFItem(type, reg, dereg);
    // Put back before the table is checked, because an ASSERT that fails there leaves the test at
    // once.
    CSysInfo::SetAppDir(_T(""));

    // Item 2 has a type but no code and ends the loop, so item 3 is not reached although it is
    // complete. Had the loop gone on past item 2, the count would be 3.
    ASSERT_EQ(t.GetCount(), 2);
    EXPECT_EQ(t.GetCFType(1), CString(_T("No reply")));
    // Item 1 has no de-registration line; the missing key becomes an empty string and does not
    // reject the item.
    EXPECT_TRUE(t.GetDeregCode(1).IsEmpty());
    CString out;
    t.ConvertPlusNumber(out, _T("**61*+15551234#"));
    EXPECT_EQ(out, CString(_T("**61*0015551234#")));
}

}  // namespace
