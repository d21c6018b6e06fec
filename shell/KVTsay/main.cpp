// The popup message program: shows one message and ends.

#include "frmmsg.h"

#include <QApplication>
#include <QFile>
#include <QStringList>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QFile input;
    (void)input.open(stdin, QIODevice::ReadOnly);
    // Without a popup the program ends with 0, before any window exists.
    const auto popup = KVTsay::fromArguments(QCoreApplication::arguments().mid(1), input);
    if (!popup)
        return 0;
    auto *window = new frmMsg(*popup);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Closing deletes the window, and its destroyed signal is what ends exec(); without
    // WA_DeleteOnClose that signal would not follow.
    QObject::connect(window, &QObject::destroyed, &app, &QCoreApplication::quit);
    window->load();
    window->show();
    return app.exec();
}
