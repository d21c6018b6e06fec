#pragma once
// Test environment: every test process gets its own program folder, database
// key and hub name, so tests run in parallel under ctest.

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace TestEnv {

// Called by the test main before the QApplication is made: sets PLUME_HOME
// to a new temporary folder, PLUME_DB_KEY to a test key and PLUME_HUB to a
// hub name of this process.
void prepareProcess();
void cleanupProcess();

// The program folder of this process.
QString programFolder();
// The folder holding the built programs (PlumeVesk, PlumeMemory, ...).
QString binaryFolder();

// Runs the event loop until `done` returns true or `timeoutMs` passes;
// returns done(). Deferred deletions are carried out while waiting.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000);

// While one lives, a refused nested event loop inside a transaction (see
// platform/nestedloop.h) is counted instead of failing the running test.
void noteRefusal(const QString &message);

class ExpectReentryRefusal
{
public:
    ExpectReentryRefusal();
    ~ExpectReentryRefusal();
    ExpectReentryRefusal(const ExpectReentryRefusal &) = delete;
    ExpectReentryRefusal &operator=(const ExpectReentryRefusal &) = delete;
    int count() const { return m_count; }

private:
    friend void noteRefusal(const QString &message);
    int m_count = 0;
    ExpectReentryRefusal *m_previous = nullptr;
};

} // namespace TestEnv

// A program folder of its own for one test: switches PLUME_HOME (and the
// cached installation settings) to a fresh folder and back again.
class ScopedProgramFolder
{
public:
    ScopedProgramFolder();
    ~ScopedProgramFolder();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};
