// PlumeMemory: the message hub process. One per user and program folder (or
// per hub name given by the setting "hub"); it ends when its last client
// leaves.

#include "hubserver.h"
#include "hubwire.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    // A windowless server: the plain Unix event dispatcher wakes up faster
    // than the GLib one.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("PlumeMemory"));

    QString name;
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--name"));
    if (at >= 0 && at + 1 < args.size())
        name = args.at(at + 1);
    if (name.isEmpty())
        name = HubWire::hubName();
    else
        qputenv("PLUME_HUB", name.toUtf8()), name = HubWire::hubName();

    QString error;
    const QString folder = HubWire::socketFolder(&error);
    if (folder.isEmpty()) {
        std::fprintf(stderr, "PlumeMemory: %s\n", qPrintable(error));
        return 1;
    }
    const QString path = HubWire::socketPath(folder, name);

    // One hub per name: whoever holds the lock serves; the lock goes with the
    // process, so a crashed hub leaves nothing that blocks the next one. The
    // lock file is removed when the hub ends, so the lock counts only while
    // the file on disk is the one locked.
    const QByteArray lockPath = QFile::encodeName(path + QStringLiteral(".lock"));
    int lockFd = -1;
    for (;;) {
        lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lockFd < 0) {
            std::fprintf(stderr, "PlumeMemory: cannot open %s\n", lockPath.constData());
            return 1;
        }
        if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0)
            return 0;   // another hub of this name runs or is starting
        struct stat held, onDisk;
        if (::fstat(lockFd, &held) == 0 && ::stat(lockPath.constData(), &onDisk) == 0
            && held.st_ino == onDisk.st_ino && held.st_dev == onDisk.st_dev)
            break;
        ::close(lockFd);    // an ending hub removed it meanwhile
    }

    // A socket file left by a crashed hub.
    QLocalServer::removeServer(path);

    HubServer server;
    if (!server.listen(path, &error)) {
        std::fprintf(stderr, "PlumeMemory: cannot listen on %s: %s\n", qPrintable(path), qPrintable(error));
        return 1;
    }
    QObject::connect(&server, &HubServer::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    const int rc = app.exec();
    server.close();
    ::unlink(lockPath.constData());
    ::close(lockFd);
    return rc;
}
