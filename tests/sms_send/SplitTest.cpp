// Coding and cutting of the text into parts, and the counter of the title.
#include "SendFixture.h"

#include "ResMgr/ResID.h"

namespace sendtest {
namespace {

// Lengths are in bytes: coding 3 takes one byte per character, up to 160 a part, and coding 1 two
// bytes per UTF-16 unit, up to 70 units or 140 bytes.
struct SplitCase {
    const char* name;
    CString text;
    int coding;
    std::vector<int> lengths;
};

CString Repeat(LPCTSTR piece, int n)
{
    CString out;
    for (int i = 0; i < n; ++i)
        out += piece;
    return out;
}

class SplitTest : public SendTest {};

TEST_F(SplitTest, PartsFollowTheCodingAndNeverCutASurrogatePair)
{
    const SplitCase cases[] = {
        {"160 plain", Repeat(L"a", 160), 3, {160}},
        {"161 plain", Repeat(L"a", 161), 3, {160, 1}},
        {"70 with one above 127", Repeat(L"a", 69) + L"\u00e9", 1, {140}},
        {"71 with one above 127", Repeat(L"a", 70) + L"\u00e9", 1, {140, 2}},
        {"empty", CString(), 3, {0}},
        // unit 70 would be the first half of the pair
        {"pair at the boundary", Repeat(L"a", 69) + L"\U0001F600" + L"b", 1, {138, 6}},
        {"pair just inside", Repeat(L"a", 68) + L"\U0001F600" + L"b", 1, {140, 2}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_edit->SetContent(c.text);
        ASSERT_EQ(m_edit->GetPartCount(), static_cast<int>(c.lengths.size()));
        CString joined;
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            const SSmsSendType& rec = m_edit->GetSendRecord(static_cast<int>(i));
            EXPECT_EQ(rec.byCoding, c.coding);
            EXPECT_EQ(static_cast<int>(rec.dwDataLen), c.lengths[i]);
            EXPECT_EQ(rec.szNumber[0], '\0') << "the number goes into the copy only";
        }
        EXPECT_EQ(m_edit->GetCodeType(), c.coding == 1 ? L'U' : L'A');
    }
}

// What is left is parts times capacity less the length: 2 * 160 - 161 = 159, and 70 - 1 = 69 once
// the text needs two bytes per unit. A part filled exactly shows 0 and does not open a new one.
TEST_F(SplitTest, TitleCountsWhatIsLeftOfTheLastPart)
{
    EXPECT_EQ(Utf8(m_edit->GetEditTitle()), "160 characters left") << "a fresh pane";
    m_edit->SetContent(CString());
    EXPECT_EQ(Utf8(m_edit->GetEditTitle()), "160 characters left");
    m_edit->SetContent(Repeat(L"a", 161));
    EXPECT_EQ(Utf8(m_edit->GetEditTitle()), "2 messages, 159 characters left");
    m_edit->SetContent(L"\u00e9");
    EXPECT_EQ(Utf8(m_edit->GetEditTitle()), "69 characters left");
    m_edit->SetContent(Repeat(L"a", 160));
    EXPECT_EQ(Utf8(m_edit->GetEditTitle()), "0 characters left");
    EXPECT_FALSE(m_edit->IsSaved()) << "a change of the text is unsaved";
    EXPECT_GT(m_page->countChanged, 0) << "the page repaints its title strip";
}

// 11, 12, 13 and 111 take "th" in spite of their last digit, while 21 and 22 follow it again.
TEST_F(SplitTest, OrdinalSuffixes)
{
    const std::pair<int, const char*> cases[] = {{1, "st"},  {2, "nd"},  {3, "rd"},  {4, "th"},  {11, "th"},
                                                 {12, "th"}, {13, "th"}, {21, "st"}, {22, "nd"}, {111, "th"}};
    for (const auto& [n, suffix] : cases)
        EXPECT_EQ(Utf8(CSMSEditDlg::OrdinalSuffix(n)), suffix) << n;
}

}  // namespace
}  // namespace sendtest
