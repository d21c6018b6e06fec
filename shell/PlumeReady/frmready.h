#pragma once
// The start-up component: the first component the launcher starts. It
// applies a pending compaction, loads the own unit's identity into the hub's
// shared values, starts the database preparation, reports StartupReady and
// starts the background components; then it waits for READY_ACTIVE to call
// the login or to close.

#include "platform/variant.h"

#include <QWidget>

class HubFormLink;
class clsMemory;

class frmReady : public QWidget
{
    Q_OBJECT
public:
    frmReady();
    ~frmReady() override;

    HubFormLink *link() const { return m_link; }

    // Loads the identity row of Login_Self into the eight shared values.
    void GetSysInformation();

    // Says ByeBack and closes once the running handlers have returned.
    void unload();

    static const QStringList &backgroundProgIds();

private:
    void Accept_Message(const QString &label, const Variant &one, const Variant &two, const Variant &three);
    void sayCall(const QString &progId);

    HubFormLink *m_link = nullptr;
};

class clsReady : public QObject
{
    Q_OBJECT
public:
    explicit clsReady(QObject *form) : QObject(form) {}
    static QObject *create();
};

namespace StartupCompaction {

// Outcome of a pending compaction request.
enum class Outcome {
    NoRequest,      // no compact.tmp
    NotRequested,   // compact.tmp holds something other than 1: kept as it is
    Compacted,      // done; the request is removed
    Failed,         // the database was left as it was; reported once, the request is removed
    Deferred        // the database is already open in this process: the request stays for the next start
};

// Applies a pending compaction of vesk.kvt (requested by compact.tmp
// holding 1). Must run before the process opens its database connection.
Outcome CompactPendingDatabase();

} // namespace StartupCompaction

void registerPlumeReady();
