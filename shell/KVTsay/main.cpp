// The popup message program: shows one message and ends.

#include "frmmsg.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString line = QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
    const auto popup = KVTsay::parse(line);
    if (!popup)
        return 0;
    auto *window = new frmMsg(*popup);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(window, &QObject::destroyed, &app, &QCoreApplication::quit);
    window->load();
    window->show();
    return app.exec();
}
