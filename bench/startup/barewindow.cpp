// The floor of the start-up benchmark: a bare Qt program that shows one
// window, measured with the same probe as the launcher.

#include "shell/PlumeVesk/firstwindowprobe.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FirstWindowProbe::installIfAsked(app);
    QLabel window(QStringLiteral("窗口"));
    window.setObjectName(QStringLiteral("bare"));
    window.show();
    return app.exec();
}
