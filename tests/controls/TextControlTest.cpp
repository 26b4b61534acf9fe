// Text controls: the edit field's filters and short-message byte counts, the
// label's colours, transparency and link, and the off-screen drawing context.
#include "ControlsTestSupport.h"

#include "common/IniData.h"
#include "controls/BmpEx.h"
#include "controls/EditEx.h"
#include "controls/MemDC.h"
#include "controls/StaticEx.h"

namespace {

using ui::testing::PumpUntil;
using ui::testing::WindowPixel;

// One text with the byte count that MessageBytes must return for it. The last field is printed on
// failure, so a broken row names its own rule.
struct BytesCase {
    const wchar_t* text;
    int bytes;
    const char* why;
};

TEST(EditExBytes, GsmTextCountsItsCodesAndAnythingElseTwoBytesAUnit)
{
    // The rows fix two modes. While all characters are in the GSM alphabet, a default one costs
    // one byte and an extension one two, so "a\b" is 1 + 2 + 1 = 4. One character outside switches
    // the whole text to two bytes a unit, so "a" plus one Chinese character is 2 + 2 = 4, not 3.
    const BytesCase cases[] = {
        {L"", 0, "empty"},
        {L"hello", 5, "default alphabet"},
        {L"@\u00e9\u00c7\u00df\u00a3$", 6, "default alphabet beyond ASCII"},
        {L"^", 2, "extension: caret"},
        {L"{}", 4, "extension: braces"},
        {L"a\\b", 4, "extension: backslash"},
        {L"[~]|", 8, "extension: brackets, tilde, bar"},
        {L"\u20ac5", 3, "extension: euro sign"},
        {L"\u4f60\u597d", 4, "Chinese: UCS-2"},
        {L"a\u4f60", 4, "one character outside the alphabet makes all UCS-2"},
        {L"\u00e7", 2, "small c cedilla is not in the alphabet"},
        {L"{\u4f60", 4, "an extension character in UCS-2 text counts two bytes, like any"},
        {L"\U0001F600", 4, "beyond the basic plane: two UCS-2 units"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CEditEx::MessageBytes(c.text), c.bytes) << c.why;
}

struct CharsCase {
    const wchar_t* text;
    const wchar_t* allowed;
    BOOL ok;
};

TEST(EditExChars, OnlyAllowedCharactersPassAndAnEmptySetAllowsAll)
{
    // The two "1;2" rows differ only in the allowed set, so the set alone decides. An empty text
    // passes with a set given, as it holds no character to reject.
    const CharsCase cases[] = {
        {L"+86*123#", L"0123456789+*#", TRUE},
        {L"12a", L"0123456789+*#", FALSE},
        {L"1;2", L"0123456789+*#", FALSE},
        {L"1;2", L"0123456789+*#;", TRUE},
        {L"anything \u4f60", L"", TRUE},
        {L"", L"0123456789", TRUE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CEditEx::CharsAllowed(c.text, c.allowed), c.ok) << CString(c.text).Utf8();
}

class TextControlTest : public ControlsTest {
protected:
    // The ASSERT in here returns only from this helper, so a failed Create is recorded but the
    // calling test still runs on. The limit counts characters for the field itself, and the byte
    // tests below rely on the same number as the byte limit.
    void MakeEdit(CEditEx& edit, UINT limit, DWORD extraStyle = 0)
    {
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | extraStyle, CRect(10, 10, 300, 34),
                                &m_host, 1100));
        edit.SetLimitText(limit);
        ui::testing::Pump();
    }
    static CString TextOf(CWnd& w)
    {
        CString s;
        w.GetWindowText(s);
        return s;
    }
};

struct TypingCase {
    const wchar_t* accepted;   // typed first, all kept
    const wchar_t* refused;    // typed next, one character that does not fit
    // When false, only the unchanged text is checked and nothing is said about beeps.
    bool byBytes;              // refused by the byte count (a beep), not by the field's own character limit
};

TEST_F(TextControlTest, ByteLimitKeepsTextsThatFitAndRefusesTheRest)
{
    // Each accepted text takes exactly ten bytes, so one more character is too much. With the
    // sixth Chinese character the count is 12, with the tilde 12, and after the euro sign 8 + 2 +
    // 1 = 11. Those three texts have six, six and ten characters, within the field's own limit of
    // ten, so only the byte count can refuse them.
    const TypingCase cases[] = {
        {L"abcdefghij", L"k", false},                         // ten Latin letters
        {L"\u4e00\u4e01\u4e02\u4e03\u4e04", L"\u4e05", true},  // five Chinese characters
        {L"{}[]^", L"~", true},                               // five extension characters are ten bytes
        {L"abcdefgh\u20ac", L"x", true},                      // the euro sign takes two
    };
    for (const auto& c : cases) {
        CEditEx edit;
        MakeEdit(edit, 10);
        ui::testing::Type(edit.GetSafeHwnd(), c.accepted);
        EXPECT_EQ(TextOf(edit), CString(c.accepted));
        // Read after the accepted text is in, so the difference below belongs to the refused
        // character alone.
        const int beeps = ui::testing::BeepCount();
        ui::testing::Type(edit.GetSafeHwnd(), c.refused);
        EXPECT_EQ(TextOf(edit), CString(c.accepted)) << CString(c.accepted).Utf8();
        if (c.byBytes) {
            EXPECT_EQ(ui::testing::BeepCount(), beeps + 1);
        }
        // The next pass creates another field with the same id at the same place, so this window
        // has to go first.
        edit.DestroyWindow();
    }
}

TEST_F(TextControlTest, PastedOverflowRestoresTheLastTextWithTheCaretAtItsEnd)
{
    CEditEx edit;
    MakeEdit(edit, 10);
    ui::testing::Type(edit.GetSafeHwnd(), L"abc");
    // Puts the caret between "a" and "b". The insertion then yields "a", four Chinese characters
    // and "bc", which is seven characters. A caret found at 3 afterwards can't be the old position
    // 1 left untouched.
    edit.SetSel(1, 1);
    // Seven characters fit the field's own limit, but as UCS-2 they take 14 bytes.
    edit.ReplaceSel(L"\u4e00\u4e01\u4e02\u4e03");
    ui::testing::Pump();
    EXPECT_EQ(TextOf(edit), CString(L"abc"));
    // Values that GetSel can't report for this text, so a call that wrote nothing would fail the
    // checks.
    int start = -1;
    int end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 3);
}

TEST_F(TextControlTest, DigitFilterRefusesALetter)
{
    CEditEx edit;
    MakeEdit(edit, 40);
    // The string names only the three signs, yet the digits of "+12*#" must pass too: TRUE is what
    // admits them. The limit of 40 is far off, so length plays no part in refusing the letter.
    edit.SetValidChars(TRUE, L"+*#");
    ui::testing::Type(edit.GetSafeHwnd(), L"+12*#");
    ui::testing::Type(edit.GetSafeHwnd(), L"a");
    EXPECT_EQ(TextOf(edit), CString(L"+12*#"));
}

TEST_F(TextControlTest, WithoutChecksTheFieldTakesAnything)
{
    CEditEx edit;
    MakeEdit(edit, 5);
    // Five characters just meet the field's own limit of 5, while their ten UCS-2 bytes are twice
    // that. The text can stay whole only because the byte check is off.
    edit.SetGsmLenCheck(FALSE);
    ui::testing::Type(edit.GetSafeHwnd(), L"\u4e00\u4e01\u4e02\u4e03\u4e04");
    EXPECT_EQ(TextOf(edit), CString(L"\u4e00\u4e01\u4e02\u4e03\u4e04"));
}

TEST_F(TextControlTest, ControlASelectsTheWholeText)
{
    CEditEx edit;
    MakeEdit(edit, 40);
    ui::testing::Type(edit.GetSafeHwnd(), L"select me");
    // Starts from a bare caret in the middle, so the range 0 to 9 can come only from the key
    // press. The focus set next is what directs the key to this field.
    edit.SetSel(2, 2);
    edit.SetFocus();
    ui::testing::PressKey('A', true);
    ui::testing::Pump();
    int start = -1;
    int end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 9);
}

TEST_F(TextControlTest, ReadOnlyFieldIsGreyAndAnEditableOneIsNot)
{
    CEditEx readOnly;
    MakeEdit(readOnly, 40, ES_READONLY);
    CEditEx editable;
    // Created directly with its own id and a rectangle below the first field, because both must be
    // on show at once for the comparison.
    ASSERT_TRUE(editable.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 50, 300, 74), &m_host, 1101));
    ui::testing::Pump();
    // The grey appears only once the field has painted, so the pixel is polled while messages run.
    // The field is empty, so the point near its middle shows background and no glyph.
    EXPECT_TRUE(PumpUntil([&] { return WindowPixel(readOnly.GetSafeHwnd(), 150, 12) == RGB(218, 218, 218); }));
    EXPECT_NE(WindowPixel(editable.GetSafeHwnd(), 150, 12), RGB(218, 218, 218));
}

TEST_F(TextControlTest, TransparentLabelLeavesNoTraceOfALongerText)
{
    CStaticEx label;
    ASSERT_TRUE(label.Create(L"", WS_CHILD | WS_VISIBLE, CRect(10, 100, 300, 130), &m_host, 1200));
    label.SetTransparent(TRUE);
    label.SetTextColor(RGB(200, 0, 0));
    label.SetFontSize(20);
    label.SetText(L"WWWWWWWWWWWWWWWW");
    ui::testing::Pump();
    // True when column x holds a pixel of exactly the text colour in any of the label's 30 rows.
    // Blended edge pixels don't count.
    auto redAt = [&](int x) {
        for (int y = 0; y < 30; ++y)
            if (WindowPixel(label.GetSafeHwnd(), x, y) == RGB(200, 0, 0))
                return true;
        return false;
    };
    // Somewhere right of the short text the long one has red strokes.
    int probe = -1;
    // Searching starts at 60, which leaves room for the single "W" that replaces the long text,
    // and stops ten pixels before the label's right edge at 290.
    for (int x = 60; x < 280 && probe < 0; ++x)
        if (redAt(x))
            probe = x;
    // Without a red column found here, the search for leftovers below would pass even if the label
    // had never drawn anything.
    ASSERT_GE(probe, 0) << "the long text shows";
    label.SetText(L"W");
    ui::testing::Pump();
    // Covers the same columns as the search above, and stops at the first trace instead of
    // reporting one failure per column.
    for (int x = 60; x < 280; ++x)
        ASSERT_FALSE(redAt(x)) << "trace at x " << x;
}

TEST(StaticExLink, AnAddressWithoutSchemeGetsHttp)
{
    EXPECT_EQ(CStaticEx::LinkTarget(L"www.example.com"), CString(L"http://www.example.com"));
    EXPECT_EQ(CStaticEx::LinkTarget(L"https://example.com/a"), CString(L"https://example.com/a"));
}

TEST_F(TextControlTest, LinkLabelOpensItsTextOnlyWhenItTakesClicks)
{
    CStaticEx link;
    ASSERT_TRUE(link.Create(L"www.example.com", WS_CHILD | WS_VISIBLE, CRect(10, 140, 200, 160), &m_host, 1201));
    // The recorded address may stem from an earlier test, so the check is that it doesn't change,
    // not that it is empty.
    const CString before = ui::testing::LastShellOpen();
    ui::testing::Click(link.GetSafeHwnd());
    ui::testing::Pump();
    EXPECT_EQ(ui::testing::LastShellOpen(), before) << "a plain label lets clicks through";
    // Text and window stay the same, so this switch alone accounts for the second click opening
    // the address.
    link.SetNotify(TRUE);
    ui::testing::Click(link.GetSafeHwnd());
    ui::testing::Pump();
    EXPECT_EQ(ui::testing::LastShellOpen(), CString(L"http://www.example.com"));
}

struct AnchorCase {
    int anchor;
    CPoint point;
    // A plain function pointer, which the lambdas in the table can convert to because they capture
    // nothing.
    CRect (*expected)(CPoint point, CSize size);
};

TEST_F(TextControlTest, PictureSitsWhereItsAnchorSays)
{
    BITMAP bm{};
    // The size is taken from the file, so the expected rectangles follow the logo when it is
    // replaced by one of another size.
    HANDLE logo = ::LoadImage(nullptr, GetProgramFilePath(L"logo.bmp"), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    ASSERT_NE(logo, nullptr);
    ::GetObject(logo, sizeof(bm), &bm);
    ::DeleteObject(logo);
    const CSize size(bm.bmWidth, bm.bmHeight);
    // The centred case splits an odd size so that no pixel is lost: a width of 5 at x 240 runs
    // from 240 - 2 = 238 to 240 + 3 = 243.
    const AnchorCase cases[] = {
        {CBmpEx::kAnchorLeftTop, CPoint(10, 20),
         [](CPoint p, CSize s) { return CRect(p.x, p.y, p.x + s.cx, p.y + s.cy); }},
        {CBmpEx::kAnchorLeftBottom, CPoint(10, 200),
         [](CPoint p, CSize s) { return CRect(p.x, p.y - s.cy, p.x + s.cx, p.y); }},
        {CBmpEx::kAnchorCenter, CPoint(240, 150),
         [](CPoint p, CSize s) { return CRect(p.x - s.cx / 2, p.y - s.cy / 2, p.x + (s.cx + 1) / 2, p.y + (s.cy + 1) / 2); }},
    };
    for (const auto& c : cases) {
        BmpCfgInfo info;
        info.strFileName = L"logo.bmp";
        info.x = c.point.x;
        info.y = c.point.y;
        info.nAnchor = c.anchor;
        CBmpEx* picture = CBmpEx::CreateFromCfg(info, &m_host);
        ASSERT_NE(picture, nullptr);
        CRect placed;
        // GetWindowRect answers in screen coordinates, while the anchors are given in the host's
        // client area, hence the conversion before comparing.
        picture->GetWindowRect(&placed);
        m_host.ScreenToClient(&placed);
        EXPECT_EQ(placed, c.expected(c.point, size)) << "anchor " << c.anchor;
        // The caller owns the picture that CreateFromCfg returns. A file that can't be found gives
        // null instead, as the end of the test checks.
        delete picture;
    }
    BmpCfgInfo missing;
    missing.strFileName = L"no_such_logo.bmp";
    EXPECT_EQ(CBmpEx::CreateFromCfg(missing, &m_host), nullptr);
}

TEST_F(TextControlTest, PictureLinkOpensItsAddressAndAPlainPictureIgnoresClicks)
{
    BmpCfgInfo info;
    info.strFileName = L"logo.bmp";
    CBmpEx* plain = CBmpEx::CreateFromCfg(info, &m_host);
    ASSERT_NE(plain, nullptr);
    const CString before = ui::testing::LastShellOpen();
    ui::testing::Click(plain->GetSafeHwnd());
    ui::testing::Pump();
    EXPECT_EQ(ui::testing::LastShellOpen(), before);
    // The linked picture is built from the same settings and so lands on the same spot. The plain
    // one must be gone before that spot is clicked again.
    delete plain;

    info.strHyperLink = L"support.example.com/help";
    CBmpEx* linked = CBmpEx::CreateFromCfg(info, &m_host);
    ASSERT_NE(linked, nullptr);
    ui::testing::Click(linked->GetSafeHwnd());
    ui::testing::Pump();
    EXPECT_EQ(ui::testing::LastShellOpen(), CString(L"http://support.example.com/help"));
    delete linked;
}

TEST_F(TextControlTest, MemDCDrawsOffScreenAndCopiesBackInOneStep)
{
    HDC screen = ::GetDC(nullptr);
    // The bitmap is made from the screen's context because a new memory context holds a monochrome
    // bitmap, and one compatible with that would have no colours.
    HBITMAP surface = ::CreateCompatibleBitmap(screen, 40, 30);
    ::ReleaseDC(nullptr, screen);
    CDC target;
    ASSERT_TRUE(target.CreateCompatibleDC(nullptr));
    // The previous bitmap is kept to be selected back at the end, since a bitmap should not be
    // deleted while a context still has it selected.
    HGDIOBJ old = ::SelectObject(target.m_hDC, surface);
    target.FillSolidRect(0, 0, 40, 30, RGB(0, 0, 255));

    // Right and bottom are exclusive, so this covers x 10 to 29 and y 10 to 19. Drawing through
    // the memory context uses the target's coordinates, not ones counted from this corner.
    const CRect area(10, 10, 30, 20);
    {
        // The inner block matters: the copy back to the target happens when this object is
        // destroyed. TRUE makes it start with the target's pixels.
        CMemDC mem(&target, &area, TRUE);
        ASSERT_TRUE(mem.IsMemory());
        EXPECT_EQ(mem.GetPixel(11, 11), RGB(0, 0, 255)) << "starts from what the target shows";
        // Covers x 14 to 17 and y 12 to 15, so (15, 13) turns red and (11, 11) keeps the blue it
        // started with.
        mem.FillSolidRect(14, 12, 4, 4, RGB(255, 0, 0));
        EXPECT_EQ(target.GetPixel(15, 13), RGB(0, 0, 255)) << "nothing reaches the target before the end";
    }
    EXPECT_EQ(target.GetPixel(15, 13), RGB(255, 0, 0));
    EXPECT_EQ(target.GetPixel(11, 11), RGB(0, 0, 255));

    target.SetBkColor(RGB(0, 160, 0));
    {
        // Nothing is drawn in this block, so what arrives in the target is the plain background
        // fill, which also replaces the red square.
        CMemDC mem(&target, &area, FALSE);
        EXPECT_EQ(mem.GetPixel(11, 11), RGB(0, 160, 0)) << "starts from the background colour";
    }
    EXPECT_EQ(target.GetPixel(15, 13), RGB(0, 160, 0));
    EXPECT_EQ(target.GetPixel(5, 5), RGB(0, 0, 255)) << "outside the rectangle nothing changes";
    ::SelectObject(target.m_hDC, old);
    target.DeleteDC();
    ::DeleteObject(surface);
}

}  // namespace
