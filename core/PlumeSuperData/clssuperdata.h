#pragma once
// clsSuperData: the way every component reads and writes the database. All
// objects of a process share one connection (ProcessConnection), opened when
// the first object is created. Each object owns one recordset, Rs, holding
// the result of its last query, and exposes the shared connection as Cn
// after its first query.
//
//   clsSuperData sd;
//   sd.SetData("SELECT hpmc FROM BaseHp WHERE hpbm = ?", {code});
//   if (sd.Rs()->RecordCount() > 0) name = sd.Rs()->value("hpmc").toText();
//   sd.Cn()->Execute("DELETE FROM warehouse_cg WHERE djid = ?", {djid});

#include "connection.h"
#include "recordset.h"

#include <memory>

class clsSuperData
{
public:
    // Opens the process connection when it is not open yet; a failure to
    // open it (wrong key, busy file, ...) throws DataError.
    clsSuperData();
    ~clsSuperData();

    clsSuperData(const clsSuperData &) = delete;
    clsSuperData &operator=(const clsSuperData &) = delete;

    // The recordset of the last query. Reading it while it holds nothing
    // gives a fresh, closed recordset.
    std::shared_ptr<Recordset> Rs();
    // The recordset of the last query while it is open, else nullptr.
    Recordset *openRs() const;
    // Replaces it; nullptr releases it (changes not yet written are dropped
    // when nobody else holds it).
    void setRs(std::shared_ptr<Recordset> rs);

    // Empty until the object's first SetData or SetDataBatch; then the
    // process connection.
    std::shared_ptr<Connection> Cn() const { return m_cn; }
    void setCn(std::shared_ptr<Connection> cn) { m_cn = std::move(cn); }

    // Closes the previous recordset and opens Rs on the query: optimistic
    // (each Update writes at once) ...
    void SetData(const QString &sql, const VariantList &params = {});
    // ... or batch-optimistic (edits stay in memory until UpdateBatch).
    void SetDataBatch(const QString &sql, const VariantList &params = {});

private:
    void openQuery(const QString &sql, const VariantList &params, LockType lock);
    std::shared_ptr<Recordset> m_rs;
    std::shared_ptr<Connection> m_cn;
};
