// The real (unscripted) message box runs its own loop, which serves a send
// from a worker thread; the test closes the box once the send is answered.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <atomic>
#include <thread>

#include "UiTestSupport.h"

namespace {
class Target : public CWnd {
public:
    // The reply differs from what was sent, 41 giving 42, which shows that the handler really ran.
    afx_msg LRESULT OnAsk(WPARAM wp, LPARAM) { return (LRESULT)wp + 1; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Target, CWnd)
    ON_MESSAGE(WM_USER + 3, OnAsk)
END_MESSAGE_MAP()
}  // namespace

class RealBoxTest : public UiTest {};

TEST_F(RealBoxTest, MessageBoxLoopServesASendFromAWorker) {
    Target t;
    ASSERT_TRUE(t.CreateEx(0, AfxRegisterWndClass(0), L"t", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0));
    // This switches the scripted boxes off, so MessageBox below opens a real one. Install must
    // follow before the test ends, to bring the scripting back.
    ui::testing::Uninstall();
    std::atomic<LRESULT> answer{0};
    std::atomic<bool> done{false};
    HWND h = t;
    // MessageBox blocks this function, so the timer, which fires inside the box's own loop, is
    // what closes the box.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) {
            // If Qt names no active modal widget, a visible message box among the top-level
            // windows is taken instead.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QMessageBox*>(w) && w->isVisible()) box = w;
        }
        // Both conditions are needed: the box may not be open yet, and closing it before the
        // answer has arrived would prove nothing about its loop.
        if (done && box) static_cast<QMessageBox*>(box)->done(0);
    });
    closer.start(5);
    std::thread worker([&] {
        answer = SendMessage(h, WM_USER + 3, 41, 0);
        // This is set after the answer is stored, so the timer sees it only when the send has
        // returned.
        done = true;
    });
    int r = MessageBox(h, L"Waiting", L"box", MB_OK | MB_ICONINFORMATION);
    worker.join();
    closer.stop();
    ui::testing::Install();
    EXPECT_EQ(answer.load(), 42);
    // The box is closed without a button being pressed, and with OK as its only button the result
    // is still IDOK.
    EXPECT_EQ(r, IDOK);
    t.DestroyWindow();
}

// The box opens centred on the window that raised it, wherever that window is.
TEST_F(RealBoxTest, TheBoxOpensCentredOnItsOwner) {
    // The owners' centres are (240, 180) and (750, 470), so a box that opened at one fixed place
    // could match at most one of them.
    for (const CRect& place : {CRect(40, 30, 440, 330), CRect(600, 380, 900, 560)}) {
        Target t;
        ASSERT_TRUE(t.CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP | WS_VISIBLE, place, nullptr, 0));
        ui::testing::Pump(10);
        ui::testing::Uninstall();
        QPoint boxCentre;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    // The position is read while the box is still visible, before done closes it.
                    boxCentre = box->frameGeometry().center();
                    box->done(0);
                }
        });
        closer.start(5);
        MessageBox(t, L"Centred", L"box", MB_OK);
        closer.stop();
        ui::testing::Install();
        const QPoint ownerCentre(place.CenterPoint().x, place.CenterPoint().y);
        // The horizontal and vertical distances are added, so 2 pixels off in both directions
        // still passes, which leaves room for rounding.
        EXPECT_LE((boxCentre - ownerCentre).manhattanLength(), 4) << boxCentre.x() << "," << boxCentre.y();
        t.DestroyWindow();
    }
}
