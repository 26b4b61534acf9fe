// The smallest Qt 6 Widgets program that shows a dialog and answers a message:
// each byte read on its standard input is written back once its event loop runs.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QVBoxLayout>

#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Hello")));
    layout->addWidget(new QPushButton(QStringLiteral("OK")));
    dialog.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char c = 0;
        if (read(STDIN_FILENO, &c, 1) != 1) {
            app.quit();
            return;
        }
        if (write(STDOUT_FILENO, &c, 1) != 1) app.quit();
    });
    return app.exec();
}
