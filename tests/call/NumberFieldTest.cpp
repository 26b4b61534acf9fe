// The call page's number field: allowed characters, key tones, lines that grow upwards, paste.
#include "CallFixture.h"

#include "call/CallDlg.h"
#include "call/CallTransEdit.h"
#include "call/KeySound.h"
#include "framework/Messages.h"

#include <sound/backend.h>

#include <cstring>
#include <memory>

namespace calltest {
namespace {

namespace uit = ui::testing;

// Runs a real call page whose tones go to a recording backend. The field is measured once while
// empty, and the tests compare later sizes with that rectangle.
class NumberFieldTest : public CallTest {
protected:
    void SetUp() override
    {
        CallTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so it has to be asked for
        // here before the page is built on top of it.
        if (HasFatalFailure())
            return;
        // The backend is in place before the page exists, so every tone the page plays is
        // recorded.
        m_sound = std::make_shared<snd::RecordingBackend>();
        snd::SetBackend(m_sound);
        page = std::make_unique<CCallDlg>(&m_main);
        ASSERT_TRUE(page->Create(CCallDlg::IDD, &m_main));
        page->ShowWindow(SW_SHOW);
        page->SendMessage(WM_NETCARDENABLE);
        uit::Pump(20);
        field = ::GetDlgItem(page->GetSafeHwnd(), CCallDlg::IDC_CALL_NUMBER);
        ASSERT_NE(field, nullptr);
        // Taken while the field is empty, so base is the size of exactly one line.
        base = FieldRect();
    }
    void TearDown() override
    {
        // SetUp may have stopped before the page was made. The window is destroyed before its
        // object, and the backend is taken away only when no page is left to play on it.
        if (page) {
            page->DestroyWindow();
            page.reset();
        }
        snd::SetBackend(nullptr);
        CallTest::TearDown();
    }
    CString Text() const
    {
        TCHAR buf[128] = {};
        ::GetWindowText(field, buf, 127);
        return buf;
    }
    // Text() holds the line breaks the field puts in for display. Number() is the same content
    // without them, as it would be dialled.
    CString Number() const { return CCallTransEdit::StripBreaks(Text()); }
    // Both corners are converted to the page's client coordinates, so rectangles taken at
    // different times compare equal wherever the page stands on the screen.
    CRect FieldRect() const
    {
        CRect rc;
        ::GetWindowRect(field, &rc);
        ::ScreenToClient(page->GetSafeHwnd(), reinterpret_cast<POINT*>(&rc.left));
        ::ScreenToClient(page->GetSafeHwnd(), reinterpret_cast<POINT*>(&rc.right));
        return rc;
    }
    // Goes through the page's own Cut command instead of setting the window text, so the page
    // takes part in the emptying and its state follows.
    void Clear()
    {
        page->SendMessage(WM_COMMAND, MAKEWPARAM(CCallDlg::IDC_CALL_CUT, BN_CLICKED), 0);
        uit::Pump(10);
    }
    static void SetClipboard(const char* text)
    {
        ASSERT_TRUE(::OpenClipboard(nullptr));
        ::EmptyClipboard();
        // CF_TEXT data must end with a null character, hence the extra byte. The block has to be
        // moveable, and once SetClipboardData has taken it the system owns it, so it is not freed
        // here.
        const size_t n = std::strlen(text) + 1;
        HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, n);
        std::memcpy(::GlobalLock(mem), text, n);
        ::GlobalUnlock(mem);
        ::SetClipboardData(CF_TEXT, mem);
        ::CloseClipboard();
    }
    void Paste()
    {
        ::SetFocus(field);
        uit::PressKey('V', true);
        uit::Pump(10);
    }

    std::shared_ptr<snd::RecordingBackend> m_sound;
    std::unique_ptr<CCallDlg> page;
    HWND field = nullptr;
    CRect base;
};

TEST(NumberFieldFormat, LinesOfElevenCharacters)
{
    // A break comes only when another character follows a full line: 11 characters still fit on
    // one line, 12 need a second, 22 fill two and 23 open a third.
    const struct {
        int length;
        int extraLines;
    } cases[] = {{0, 0}, {1, 0}, {11, 0}, {12, 1}, {22, 1}, {23, 2}, {32, 2}};
    const CString digits = L"12345678901234567890123456789012";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const CString number = digits.Left(c.length);
        EXPECT_EQ(CCallTransEdit::ExtraLines(c.length, 11), c.extraLines);
        const CString lines = CCallTransEdit::FormatLines(number, 11);
        EXPECT_EQ(lines.GetLength(), c.length + c.extraLines);
        EXPECT_EQ(CCallTransEdit::StripBreaks(lines), number);
        // Each full line takes 11 characters plus its break, 12 in all, so the breaks stand at
        // index 11 and 23.
        for (int i = 1; i <= c.extraLines; ++i)
            EXPECT_EQ(lines[i * 12 - 1], L'\n') << "a break after every full line";
    }
}

TEST(NumberFieldFormat, PasteTakesNumberCharactersAndBlanksOnly)
{
    // Blanks are dropped, but one other foreign character refuses the whole text and leaves the
    // result empty. Blanks alone are accepted and also give an empty result, so the return value
    // is what tells the two apart.
    const struct {
        LPCTSTR clip;
        BOOL taken;
        LPCTSTR clean;
    } cases[] = {
        {L"+49 30 1234", TRUE, L"+49301234"},
        {L"*21*5550100#", TRUE, L"*21*5550100#"},
        {L"555a0100", FALSE, L""},
        {L"555-0100", FALSE, L""},
        {L"   ", TRUE, L""},
    };
    for (const auto& c : cases) {
        CString clean;
        EXPECT_EQ(CCallTransEdit::CleanPaste(c.clip, L"0123456789#*+", clean), c.taken) << CString(c.clip).Utf8();
        EXPECT_EQ(clean, CString(c.clean));
    }
}

TEST(KeySounds, EveryNumberCharacterHasATone)
{
    for (const TCHAR* p = L"0123456789#*+"; *p != 0; ++p)
        EXPECT_NE(KeySoundId(*p), nullptr) << static_cast<char>(*p);
    // "+" has no tone of its own and shares the one of "*". Characters outside the set give a null
    // id, which the callers of KeySoundId have to expect.
    EXPECT_EQ(KeySoundId('+'), KeySoundId('*'));
    EXPECT_EQ(KeySoundId('a'), nullptr);
    EXPECT_EQ(KeySoundId(22), nullptr);
    EXPECT_TRUE(IsAllowChar(L'#'));
    EXPECT_FALSE(IsAllowChar(L'-'));
    EXPECT_FALSE(IsAllowChar(0));
}

TEST_F(NumberFieldTest, TheFieldGrowsUpwardsLineByLineAndShrinksBack)
{
    const CString digits = L"12345678901234567890123456789012";
    const struct {
        int length;
        int lines;
    } cases[] = {{11, 1}, {12, 2}, {22, 2}, {23, 3}, {32, 3}};
    // Each case starts from an empty field, so the height comes from its own length and not from
    // growth left over by the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Clear();
        uit::Type(field, digits.Left(c.length));
        uit::Pump(10);
        EXPECT_EQ(Number(), digits.Left(c.length));
        EXPECT_EQ(Text(), CCallTransEdit::FormatLines(digits.Left(c.length), 11));
        const CRect rc = FieldRect();
        EXPECT_EQ(rc.bottom, base.bottom) << "the bottom line stays";
        // With the bottom edge fixed, the added height can only go upwards. 23 characters make
        // three lines and so three times the base height.
        EXPECT_EQ(rc.Height(), base.Height() * c.lines);
        EXPECT_EQ(rc.left, base.left);
    }
    uit::Pump(300);
    EXPECT_TRUE(uit::SaveWindowPng(page->GetSafeHwnd(), PicturePath("number_field_32.png").c_str()));
    EXPECT_TRUE(uit::SaveWindowPng(field, PicturePath("number_field_only.png").c_str()));
    // 32 characters less 21 leave 11, which is one full line, so the field must be back at exactly
    // its first rectangle.
    for (int i = 0; i < 21; ++i)
        uit::PressKey(VK_BACK);
    uit::Pump(10);
    EXPECT_EQ(Number(), digits.Left(11));
    EXPECT_EQ(FieldRect(), base);
    // Taking the last 11 characters away must also bring the call status back from typing to idle.
    for (int i = 0; i < 11; ++i)
        uit::PressKey(VK_BACK);
    uit::Pump(10);
    EXPECT_EQ(Text(), CString());
    EXPECT_EQ(FieldRect(), base);
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Idle);
}

TEST_F(NumberFieldTest, OnlyNumberCharactersGoInEachWithItsTone)
{
    // The counter keeps running across tests, so only the difference from here on is compared.
    const int beeps = uit::BeepCount();
    uit::Type(field, L"5a-#+");
    uit::Pump(10);
    EXPECT_EQ(Number(), CString(L"5#+"));
    EXPECT_EQ(uit::BeepCount(), beeps + 2) << "a letter and a dash beep";
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Typing);
    // Three of the five characters are accepted, so three tones are expected in the order typed.
    // The refused ones leave no pass, and the last is the star file because "+" shares it.
    const auto passes = m_sound->Passes();
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_NE(passes[0].path.find("dtmf_5.wav"), std::string::npos) << passes[0].path;
    EXPECT_NE(passes[1].path.find("dtmf_hash.wav"), std::string::npos) << passes[1].path;
    EXPECT_NE(passes[2].path.find("dtmf_star.wav"), std::string::npos) << passes[2].path;
}

TEST_F(NumberFieldTest, TheThirtyThirdCharacterIsRefused)
{
    // 33 characters, one more than the field takes. The last is dropped, and the number the page
    // would dial has to agree with what the field shows.
    const CString digits = L"123456789012345678901234567890123";
    uit::Type(field, digits);
    uit::Pump(10);
    EXPECT_EQ(Number(), digits.Left(32));
    EXPECT_EQ(CString(page->GetCallNumber()), digits.Left(32));
}

TEST_F(NumberFieldTest, TypingInTheMiddleKeepsTheCaretThere)
{
    // Twelve characters already make two lines, so the insertion at position 3 shifts a digit
    // across the break. The caret must still end at 4, right behind the new digit.
    uit::Type(field, L"123456789012");
    ::SendMessage(field, EM_SETSEL, 3, 3);
    uit::TypeKeys(L"0");
    uit::Pump(10);
    EXPECT_EQ(Number(), CString(L"1230456789012"));
    DWORD start = 0, end = 0;
    ::SendMessage(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 4u);
    EXPECT_EQ(end, 4u);
    ::SendMessage(field, EM_SETSEL, 100, 100);
    uit::TypeKeys(L"9");
    uit::Pump(10);
    EXPECT_EQ(Number(), CString(L"12304567890129"));
    ::SendMessage(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The caret position counts the break too: 14 digits and one break give 15. That is why it is
    // compared with Text() and not with Number().
    EXPECT_EQ(static_cast<int>(start), Text().GetLength()) << "typing at the end keeps the caret at the end";
}

TEST_F(NumberFieldTest, PasteInsertsTheCleanedNumberUpToThirtyTwoCharacters)
{
    // The second text is refused as a whole because of its letter, the third loses only its
    // blanks, and the fourth has 36 characters, of which the first 32 are kept.
    const struct {
        const char* clip;
        LPCTSTR number;
    } cases[] = {
        {"5550100", L"5550100"},
        {"555a0100", L""},
        {" 555 01 00 ", L"5550100"},
        {"123456789012345678901234567890123456", L"12345678901234567890123456789012"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        Clear();
        SetClipboard(c.clip);
        const int beeps = uit::BeepCount();
        Paste();
        EXPECT_EQ(Number(), CString(c.number));
        EXPECT_EQ(uit::BeepCount(), beeps) << "a refused paste does not beep";
    }
    // Relies on the last case of the table, which leaves 32 characters and so three lines in the
    // field. A case added after it would change this height.
    EXPECT_EQ(FieldRect().Height(), base.Height() * 3);
    // A paste into a field that is nearly full takes what fits.
    Clear();
    // 30 characters leave room for two, so only "45" of "4567" goes in.
    uit::Type(field, L"123456789012345678901234567890");
    SetClipboard("4567");
    Paste();
    EXPECT_EQ(Number(), CString(L"12345678901234567890123456789045"));
}

}  // namespace
}  // namespace calltest
