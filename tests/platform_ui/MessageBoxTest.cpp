// Scripted message boxes, also from worker threads.
#include <thread>

#include "UiTestSupport.h"

using namespace ui::testing;

class MessageBoxTest : public UiTest {};

TEST_F(MessageBoxTest, ScriptedAnswersInOrder) {
    // Announcements are used up in order. The one with a text is meant for a box containing it, as
    // "Delete" is in "Delete 3 messages?"; the one without accepts any box.
    ExpectMessageBox(IDYES, L"Delete");
    ExpectMessageBox(IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, L"Delete 3 messages?", L"nKDM", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(AfxMessageBox(L"Sent.", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, CString(L"nKDM"));
    EXPECT_EQ(boxes[0].type, (UINT)(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boxes[1].text, CString(L"Sent."));
}

TEST_F(MessageBoxTest, AnUnexpectedBoxFailsWithItsText) {
    m_expectFailures = true;
    // A box nobody announced still returns, with IDCANCEL, although MB_OK offers no Cancel button.
    EXPECT_EQ(MessageBox(nullptr, L"Card removed", L"x", MB_OK), IDCANCEL);
    ASSERT_EQ(m_failures.size(), 1u);
    EXPECT_NE(m_failures[0].find("Card removed"), std::string::npos);
    ExpectMessageBox(IDOK, L"PIN");
    // The text lacks "PIN", so this is a second failure. TearDown expects nothing pending, so the
    // mismatched box must use up its announcement.
    MessageBox(nullptr, L"Wrong PUK", L"x", MB_OK);
    ASSERT_EQ(m_failures.size(), 2u);
    EXPECT_NE(m_failures[1].find("Wrong PUK"), std::string::npos);
}

TEST_F(MessageBoxTest, BoxFromAWorkerThread) {
    HWND owner = MakeWindow();
    ExpectMessageBox(IDRETRY);
    int got = 0;
    std::thread t([&] { got = MessageBox(owner, L"Read failed", L"x", MB_RETRYCANCEL | MB_ICONERROR); });
    // The main thread pumps no messages while it waits, so the scripted answer has to be given
    // without its help. After the join, got can be read without a lock.
    t.join();
    EXPECT_EQ(got, IDRETRY);
}
