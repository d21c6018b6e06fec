#include "tablechanges.h"

#include "core/PlumeSuperData/connection.h"

#include <QByteArray>
#include <QHash>
#include <sqlite3.h>

namespace TableChanges {

namespace {

struct State
{
    QHash<QByteArray, quint64> tables; // rows changed, by lower-case name
    QByteArray lastTable;
    quint64 *lastCount = nullptr;
    quint64 hooked = 0;           // rows the hook saw since the last look
    sqlite3_int64 totalSeen = 0;  // sqlite3_total_changes at the last look
    sqlite3_int64 dataVersion = -1;
    quint64 allTables = 0;        // moves for every table at once
};

void rowChanged(void *arg, int, const char *, const char *table, sqlite3_int64)
{
    auto *s = static_cast<State *>(arg);
    ++s->hooked;
    if (!s->lastCount || s->lastTable != table) {
        s->lastTable = table;
        s->lastCount = &s->tables[s->lastTable.toLower()];
    }
    ++*s->lastCount;
}

} // namespace

quint64 count(Connection &cn, const QString &table)
{
    static QHash<sqlite3 *, State *> states;
    sqlite3 *db = cn.handle();
    State *&s = states[db];
    if (!s)
        s = new State;
    // (Re)installs the hook; another argument before means a new connection
    // at the same address, whose changes were never seen.
    if (sqlite3_update_hook(db, &rowChanged, s) != s) {
        s->tables.clear();
        s->lastCount = nullptr;
        s->hooked = 0;
        s->totalSeen = sqlite3_total_changes(db);
        ++s->allTables;
    }
    // Another connection committed: any table may have changed.
    sqlite3_int64 version = -1;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK) {
        if (sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    if (version != s->dataVersion || version == -1) {
        s->dataVersion = version;
        ++s->allTables;
    }
    // Rows changed that the hook never saw (a table emptied at once).
    const sqlite3_int64 total = sqlite3_total_changes(db);
    if (quint64(total - s->totalSeen) != s->hooked)
        ++s->allTables;
    s->totalSeen = total;
    s->hooked = 0;
    return s->tables.value(table.toUtf8().toLower()) + s->allTables;
}

} // namespace TableChanges
