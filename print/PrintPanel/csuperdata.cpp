/*
 * Runs the print control's queries: SetData() and SetDataBatch() differ in the lock type, and
 * OpenQuery() replaces connection and recordset together.
 */
#include "csuperdata.h"

cSuperData::cSuperData(QObject *parent)
    : QObject(parent)
{
}

cSuperData::~cSuperData() = default;

std::shared_ptr<Recordset> cSuperData::Rs()
{
    if (!m_rs)
        m_rs = std::make_shared<Recordset>();
    return m_rs;
}

void cSuperData::OpenConnection()
{
    // The recordset is closed before its connection is let go.
    if (m_rs && m_rs->isOpen())
        m_rs->Close();
    m_rs.reset();
    m_cn.reset();
    m_cn = ProcessConnection::openFresh();
}

void cSuperData::OpenQuery(LockType lock, const QString &sql, const VariantList &params)
{
    OpenConnection();
    auto rs = std::make_shared<Recordset>();
    rs->Open(sql, m_cn, lock, params);
    // Stored after Open() has succeeded; if it throws, Rs() gives a new closed recordset.
    m_rs = rs;
}

void cSuperData::SetData(const QString &sql, const VariantList &params)
{
    OpenQuery(LockType::Optimistic, sql, params);
}

void cSuperData::SetDataBatch(const QString &sql, const VariantList &params)
{
    OpenQuery(LockType::BatchOptimistic, sql, params);
}
