#pragma once
// cSuperData (PrintPanel.cSuperData): the print control's own access to the
// database. Unlike clsSuperData, which shares the process connection, it
// opens a fresh connection to the database file for every query (with the
// installation's database key) and closes the previous one of the same
// object, so its writes reach the file independently of the process
// connection.

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include <QObject>
#include <memory>

class cSuperData : public QObject
{
    Q_OBJECT
public:
    explicit cSuperData(QObject *parent = nullptr);
    ~cSuperData() override;

    std::shared_ptr<Connection> Cn() const { return m_cn; }
    void setCn(std::shared_ptr<Connection> cn) { m_cn = std::move(cn); }
    // The recordset of the last query (a closed one before the first).
    std::shared_ptr<Recordset> Rs();
    void setRs(std::shared_ptr<Recordset> rs) { m_rs = std::move(rs); }

    // Opens Rs on the query over a fresh connection: optimistic ...
    void SetData(const QString &sql, const VariantList &params = {});
    // ... or batch-optimistic (edits written by UpdateBatch).
    void SetDataBatch(const QString &sql, const VariantList &params = {});

    // Closes the previous recordset and connection and opens a fresh
    // connection as Cn, for work that runs its own statements on it.
    void OpenConnection();

private:
    void OpenQuery(LockType lock, const QString &sql, const VariantList &params);

    std::shared_ptr<Connection> m_cn;
    std::shared_ptr<Recordset> m_rs;
};
