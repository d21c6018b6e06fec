// PlumeMemoryProbe: a small hub client for the cross-process tests and the
// benchmark. It joins the hub with a number of listeners, acts on the
// messages it is told to, prints one line per event on stdout, and ends when
// its standard input closes.
//
//   --listeners N      listeners in this process (default 1)
//   --tag T            name of this process in the log (default P)
//   --log N            each listener appends "<tag><i>:<label>;" to Sys(N)
//   --on L=R           the first listener says R from inside its handler of L
//   --hang-on L        the first listener prints HANG on L and never returns
//   --slow-on L=MS     the first listener prints "BUSY <label>" and blocks its
//                      thread MS milliseconds on L
//   --modal-on L=MS    the first listener runs a nested event loop for MS
//                      milliseconds on L, as a message box does
//   --type-on L=N      the first listener writes the type of One to Sys(N)
//   --set N=TEXT       writes Sys(N) at the start
//   --get N            prints "GET <text>" at the start
//   --say L            says L at the start
//   --print L          prints "HEARD <one>\t<two>\t<three>" for every message L
//                      (an object as "<object>")
//   --echo PATH        no hub: a raw local-socket echo server at PATH
//
// Lines on the standard input are commands, each answered with one line:
//   SAY\t<label>[\t<one>[\t<two>[\t<three>]]]   says it, prints "SAID"
//   GET\t<n>                                     prints "GET <text>"

#include "clsmemory.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QThread>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QPair<QString, QString> split(const QString &arg)
{
    const qsizetype eq = arg.indexOf(QLatin1Char('='));
    return {arg.left(eq), arg.mid(eq + 1)};
}

const char *typeName(const Variant &v)
{
    static const char *names[] = {"Empty", "Null", "Boolean", "Integer", "Double", "Text", "Date", "Object"};
    return names[int(v.type())];
}

int runEcho(const QString &path)
{
    QLocalServer::removeServer(path);
    QLocalServer server;
    if (!server.listen(path))
        return 1;
    QObject::connect(&server, &QLocalServer::newConnection, [&server]() {
        QLocalSocket *s = server.nextPendingConnection();
        QObject::connect(s, &QLocalSocket::readyRead, s, [s]() { s->write(s->readAll()); });
        QObject::connect(s, &QLocalSocket::disconnected, qApp, &QCoreApplication::quit);
    });
    say(QStringLiteral("READY"));
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    int listeners = 1;
    int logSlot = -1;
    QString tag = QStringLiteral("P");
    QHash<QString, QString> replies, slow, types, modal;
    QString hangOn;
    QStringList printed;
    QList<QPair<QString, QString>> actions;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &opt = args.at(i), &val = args.at(i + 1);
        if (opt == QLatin1String("--echo"))
            return runEcho(val);
        if (opt == QLatin1String("--listeners"))
            listeners = val.toInt();
        else if (opt == QLatin1String("--tag"))
            tag = val;
        else if (opt == QLatin1String("--log"))
            logSlot = val.toInt();
        else if (opt == QLatin1String("--on"))
            replies.insert(split(val).first.toUpper(), split(val).second);
        else if (opt == QLatin1String("--hang-on"))
            hangOn = val.toUpper();
        else if (opt == QLatin1String("--slow-on"))
            slow.insert(split(val).first.toUpper(), split(val).second);
        else if (opt == QLatin1String("--modal-on"))
            modal.insert(split(val).first.toUpper(), split(val).second);
        else if (opt == QLatin1String("--type-on"))
            types.insert(split(val).first.toUpper(), split(val).second);
        else if (opt == QLatin1String("--print"))
            printed << val.toUpper();
        else
            actions.append({opt, val});
    }

    std::vector<std::unique_ptr<clsMemory>> memos;
    for (int i = 0; i < listeners; ++i) {
        auto m = std::make_unique<clsMemory>();
        clsMemory *memo = m.get();
        QObject::connect(memo, &clsMemory::Message, memo,
                         [=](const QString &label, const Variant &one, const Variant &two, const Variant &three) {
            const QString key = label.toUpper();
            if (i == 0 && printed.contains(key)) {
                auto text = [](const Variant &v) { return v.isObject() ? QStringLiteral("<object>") : v.toText(); };
                say(QStringLiteral("HEARD %1\t%2\t%3").arg(text(one), text(two), text(three)));
            }
            if (logSlot >= 0)
                memo->setSys(logSlot, memo->Sys(logSlot).toText() + QStringLiteral("%1%2:%3;").arg(tag).arg(i).arg(label));
            if (i != 0)
                return;
            if (types.contains(key))
                memo->setSys(types.value(key).toInt(), QString::fromLatin1(typeName(one)));
            if (key == hangOn) {
                say(QStringLiteral("HANG"));
                for (;;)
                    QThread::sleep(1);
            }
            if (slow.contains(key)) {
                say(QStringLiteral("BUSY ") + label);
                QThread::msleep(slow.value(key).toULong());
            }
            if (modal.contains(key)) {
                QEventLoop box;
                QTimer::singleShot(modal.value(key).toInt(), &box, &QEventLoop::quit);
                box.exec();
                say(QStringLiteral("CLOSED ") + label);
            }
            if (replies.contains(key))
                memo->Say(replies.value(key));
        });
        memos.push_back(std::move(m));
    }
    if (memos.empty())
        return 2;
    clsMemory *memo = memos.front().get();
    say(QStringLiteral("HUB %1").arg(clsMemory::hubProcessId()));
    for (const auto &[opt, val] : std::as_const(actions)) {
        if (opt == QLatin1String("--set"))
            memo->setSys(split(val).first.toInt(), split(val).second);
        else if (opt == QLatin1String("--get"))
            say(QStringLiteral("GET ") + memo->Sys(val.toInt()).toText());
        else if (opt == QLatin1String("--say"))
            memo->Say(val);
    }
    QObject::connect(HubWatch::instance(), &HubWatch::lost, &app, [](const QString &) {
        say(QStringLiteral("LOST"));
    });

    // Takes commands from the standard input; ends when it closes.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input, &pending, memo]() {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buf, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QStringList f = QString::fromUtf8(pending.left(end)).split(QLatin1Char('\t'));
            pending.remove(0, end + 1);
            if (f.first() == QLatin1String("SAY") && f.size() >= 2) {
                memo->Say(f.at(1), f.value(2), f.value(3), f.value(4));
                say(QStringLiteral("SAID"));
            } else if (f.first() == QLatin1String("GET") && f.size() >= 2) {
                say(QStringLiteral("GET ") + memo->Sys(f.at(1).toInt()).toText());
            }
        }
    });
    say(QStringLiteral("READY"));
    const int rc = QCoreApplication::exec();
    memos.clear();
    return rc;
}
