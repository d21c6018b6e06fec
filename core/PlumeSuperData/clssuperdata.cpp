/*
 * Opens each query on the shared process connection, with the lock type as the one difference
 * between SetData and SetDataBatch, and keeps the result in a recordset made on demand.
 */
#include "clssuperdata.h"

clsSuperData::clsSuperData()
{
    ProcessConnection::get();
}

clsSuperData::~clsSuperData() = default;

std::shared_ptr<Recordset> clsSuperData::Rs()
{
    if (!m_rs)
        m_rs = std::make_shared<Recordset>();
    return m_rs;
}

Recordset *clsSuperData::openRs() const
{
    return m_rs && m_rs->isOpen() ? m_rs.get() : nullptr;
}

void clsSuperData::setRs(std::shared_ptr<Recordset> rs)
{
    m_rs = std::move(rs);
}

void clsSuperData::SetData(const QString &sql, const VariantList &params)
{
    openQuery(sql, params, LockType::Optimistic);
}

void clsSuperData::SetDataBatch(const QString &sql, const VariantList &params)
{
    openQuery(sql, params, LockType::BatchOptimistic);
}

void clsSuperData::openQuery(const QString &sql, const VariantList &params, LockType lock)
{
    if (m_rs && m_rs->isOpen()) {
        // Dropping the pointer makes Rs() below create a new object, so whoever still holds the
        // old recordset sees it closed rather than filled with the new result.
        m_rs->Close();
        m_rs.reset();
    }
    if (!m_cn)
        m_cn = ProcessConnection::get();
    Rs()->Open(sql, ProcessConnection::get(), lock, params);
}
