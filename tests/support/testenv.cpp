#include "testenv.h"
#include "openforms.h"

#include "platform/installation.h"
#include "platform/nestedloop.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeSuperData/connection.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QThread>
#include <unistd.h>

namespace TestEnv {

namespace {
std::unique_ptr<QTemporaryDir> &processDir()
{
    static std::unique_ptr<QTemporaryDir> d;
    return d;
}
ExpectReentryRefusal *g_expecting = nullptr;
} // namespace

void noteRefusal(const QString &message)
{
    if (g_expecting)
        ++g_expecting->m_count;
    else
        ADD_FAILURE() << "nested event loop inside a transaction: " << message.toStdString();
}

ExpectReentryRefusal::ExpectReentryRefusal() : m_previous(g_expecting)
{
    g_expecting = this;
}

ExpectReentryRefusal::~ExpectReentryRefusal()
{
    g_expecting = m_previous;
}

void prepareProcess()
{
    processDir() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/plume-test-XXXXXX"));
    qputenv("PLUME_HOME", processDir()->path().toUtf8());
    // A raw key: tests open many databases and skip the pass-phrase derivation.
    qputenv("PLUME_DB_KEY", "x'706c756d652d746573742d6b65792d706c756d652d746573742d6b65792d3031'");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QString runtime = processDir()->path() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    QByteArray hub = "plume-test-" + QByteArray::number(::getpid()) + "-" +
                     QByteArray::number(QRandomGenerator::global()->generate(), 16);
    qputenv("PLUME_HUB", hub);
    Installation::reset();
    // In a test a nested event loop inside a transaction is a hard failure,
    // even where the code under test catches the error.
    ProcessConnection::installReentryGuard();
    NestedLoop::setObserver(&noteRefusal);
}

void cleanupProcess()
{
    processDir().reset();
}

QString programFolder()
{
    return Installation::programFolder();
}

QString binaryFolder()
{
    // Every test program is built into the folder of the suite's programs
    // (no path is compiled in, so the compilation is the same in every
    // checkout).
    return QCoreApplication::applicationDirPath();
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Forms that closed inside their own handlers are destroyed here, as
        // the main loop would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

} // namespace TestEnv

ScopedProgramFolder::ScopedProgramFolder()
{
    m_previous = qgetenv("PLUME_HOME");
    qputenv("PLUME_HOME", m_dir.path().toUtf8());
    Installation::reset();
}

ScopedProgramFolder::~ScopedProgramFolder()
{
    qputenv("PLUME_HOME", m_previous);
    Installation::reset();
}

void TestEnv::closeForms(const QString &objectName)
{
    // Gathered first: closing one form runs the event loop (its Bye), in
    // which another form closed earlier may be destroyed.
    QList<QPointer<QWidget>> open;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<ComponentForm *>(w) && w->objectName() == objectName)
            open << w;
    for (const QPointer<QWidget> &w : open)
        if (auto *f = qobject_cast<ComponentForm *>(w.data()))
            f->closeForm();
    waitUntil([&] {
        for (const QPointer<QWidget> &w : open)
            if (w)
                return false;
        return true;
    });
}
