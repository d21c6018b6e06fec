#pragma once
// The start-up component: the first component the launcher starts. It
// applies a pending compaction, loads the own unit's identity into the hub's
// shared values, starts the database preparation, reports StartupReady and
// starts the background components; then it waits for READY_ACTIVE to call
// the login or to close.

#include "core/PlumeMemory/componentform.h"

class frmReady : public ComponentForm
{
    Q_OBJECT
public:
    frmReady();
    ~frmReady() override;

    // The start-up road (never shown): compaction, identity, StartBack, the
    // database preparation, StartupReady and the background components.
    void start() override;

    // Loads the identity row of Login_Self into the eight shared values.
    void GetSysInformation();

    static const QStringList &backgroundProgIds();

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override;

private:
    void sayCall(const QString &progId);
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
