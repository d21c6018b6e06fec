// Unit texts (210), records and the queue (ts_send), the 212 hand-over and
// the link check.
//
// Every outgoing record is a queue row first, in the transaction that
// decided to send it; a connection that may send takes its rows in batches
// of 10 and each row leaves in the transaction that handles its
// acknowledgement. An arriving record is applied, with the sender's queued
// copy dropped and the rows that pass it on written, in one transaction:
// the transport acknowledges it only after that committed, and not at all
// when it failed (the sender's link check sends it again).

#include "clientnet.h"

#include "netsettings.h"

#include "recordtext.h"

#include "network/KVTnetShipping/clsnetship.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QLoggingCategory>
#include <QTimer>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcNetClient)

namespace {

bool sameId(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool carriesText(const QString &mode)
{
    return mode == QLatin1String("1") || mode == QLatin1String("2");
}

} // namespace

// --- unit texts ---------------------------------------------------------------------

void ClientNet::sendUnitList(const QString &text, int index, const QString &mode)
{
    const UnitContext c = ctx();
    const ShipCall *e = entryAt(index);
    if (c.networkId.isEmpty() || !e)
        return;
    UnitDirectory::Unit peer;
    peer.UnitID = e->UnitID;
    peer.Apply = e->Apply;
    peer.NetID = e->NetID;
    if (mode == QLatin1String("1")) {
        for (const UnitDirectory::Unit &u : UnitDirectory::unitListTargets(cn(), c, peer, mode)) {
            const int to = findLoggedIn(u.UnitID);
            if (to >= 0 && to != index)
                start210(to, text);
        }
        return;
    }
    const int to = findLoggedIn(text);
    if (to < 0)
        return;
    for (const UnitDirectory::Unit &u : UnitDirectory::unitListTargets(cn(), c, peer, mode))
        start210(to, UnitDirectory::unitRecord(u));
    start210(to, UnitDirectory::ownUnitRecord(cn(), c));
}

void ClientNet::start210(int index, const QString &text)
{
    const ShipCall *e = entryAt(index);
    if (!e || e->UnitID.isEmpty() || text.isEmpty())
        return;
    Worker *w = newWorker(WorkerKind::System, index, QStringLiteral("210"));
    if (!send(w, text))
        releaseWorker(w);
}

void ClientNet::arrived210(int index, const QString &data)
{
    const UnitContext c = ctx();
    {
        Transaction tx(cn());
        UnitDirectory::applyUnitText(cn(), c, data, m_catalog.allTablesPermission(true));
        tx.commit();
    }
    if (c.isProxy())
        sendUnitList(data, index, QStringLiteral("1"));
}

void ClientNet::userChange()
{
    const QString text = UnitDirectory::ownUnitRecord(cn(), ctx());
    if (text.isEmpty())
        return;
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const ShipCall *e = entryAt(i);
        if (e && !e->Apply.isEmpty())
            start210(i, text);
    }
}

// --- records out ---------------------------------------------------------------------

QStringList ClientNet::queueTargets(const UnitContext &c, const QString &set, const Replication::TableInfo &table,
                                    const QString &mode, const QString &key, const QString &text,
                                    const QString &excluded)
{
    QStringList units;
    if (mode == QLatin1String("0") || (carriesText(mode) && text.isEmpty()))
        return units;
    for (const UnitDirectory::Unit &u : UnitDirectory::targetSet(cn(), c, set)) {
        if (sameId(u.UnitID, excluded) || !Replication::permits(u.CommPower, table.name))
            continue;
        Outbox::queue(cn(), table.name, mode, key, text, u.UnitID);
        units << u.UnitID;
    }
    return units;
}

void ClientNet::sendRecordChange(const QString &mode, const QString &tableName, const QString &key)
{
    const UnitContext c = ctx();
    const Replication::TableInfo *table = m_catalog.find(tableName);
    if (c.networkId.isEmpty() || !table)
        return;
    const QString text = carriesText(mode) ? Replication::buildRecordText(cn(), *table, key) : QString();
    if (carriesText(mode) && text.isEmpty())
        return;
    QStringList units;
    {
        Transaction tx(cn());
        units = queueTargets(c, c.isTop() ? QStringLiteral("CLIENT") : QStringLiteral("SERVERID"), *table, mode, key,
                             text, QString());
        if (c.isProxy())
            units += queueTargets(c, QStringLiteral("LAN"), *table, mode, key, text, QString());
        tx.commit();
    }
    kick(units);
}

// A posted voucher: every line to the voucher's receivers, in one
// transaction; the queue sends them in batches of 10.
void ClientNet::sendVoucher(const QString &voucherId)
{
    const UnitContext c = ctx();
    const Replication::TableInfo *table = m_catalog.find(QStringLiteral("warehouse"));
    if (c.networkId.isEmpty() || !table)
        return;
    QList<UnitDirectory::Unit> receivers;
    if (c.isProxy()) {
        receivers = UnitDirectory::targetSet(cn(), c, QStringLiteral("LAN"));
        receivers += UnitDirectory::targetSet(cn(), c, c.isTop() ? QStringLiteral("CLIENT") : QStringLiteral("SERVERID"));
    } else {
        receivers = UnitDirectory::targetSet(cn(), c, QStringLiteral("SERVERID"));
    }
    if (receivers.isEmpty())
        return;
    QStringList lines;
    cn().forEachRow(QStringLiteral("SELECT myid FROM warehouse WHERE djid = ? ORDER BY rowid"), {voucherId},
                    [&](const VariantList &row) {
                        lines << vb::Trim(row.at(0).toText());
                        return true;
                    });
    QStringList units;
    {
        Transaction tx(cn());
        for (const QString &line : lines) {
            const QString text = Replication::buildRecordText(cn(), *table, line);
            if (text.isEmpty())
                continue;
            for (const UnitDirectory::Unit &u : receivers) {
                if (!Replication::permits(u.CommPower, table->name))
                    continue;
                Outbox::queue(cn(), table->name, QStringLiteral("1"), line, text, u.UnitID);
                if (!units.contains(u.UnitID))
                    units << u.UnitID;
            }
        }
        tx.commit();
    }
    kick(units);
}

void ClientNet::sendRecordToUnit(const QString &tableName, const QString &key, const QString &destination,
                                 const QString &text)
{
    const UnitContext c = ctx();
    const Replication::TableInfo *table = m_catalog.find(tableName);
    if (c.networkId.isEmpty() || !table)
        return;
    const QString record = text.isEmpty() ? Replication::buildRecordText(cn(), *table, key) : text;
    const QString hop = UnitDirectory::routeToUnit(cn(), c, destination);
    if (record.isEmpty() || hop.isEmpty())
        return;
    {
        Transaction tx(cn());
        Outbox::queue(cn(), table->name, QStringLiteral("0"), key, destination + QLatin1Char('~') + record, hop);
        tx.commit();
    }
    kick({hop});
}

// --- records in ------------------------------------------------------------------------

void ClientNet::arrivedRecord(int index, const QString &code, const QString &data)
{
    const ShipCall *e = entryAt(index);
    const Replication::TableInfo *table = m_catalog.find(code);
    const QStringList f = RecordText::fields(data);
    if (!table || vb::Trim(data).isEmpty() || f.size() < 2)
        return;
    const UnitContext c = ctx();
    const QString mode = f.at(0);
    const QString key = vb::Trim(f.at(1));
    const QString record = RecordText::after(data, 2);
    const QString sender = e->UnitID;
    const QString senderRole = e->Apply;

    if (mode == QLatin1String("0")) {
        const QString destination = f.size() > 2 ? vb::Trim(f.at(2)) : QString();
        if (!sameId(destination, c.companyId)) {
            // Passed on towards its unit; never back where it came from.
            const QString hop = UnitDirectory::routeToUnit(cn(), c, destination);
            if (hop.isEmpty() || sameId(hop, sender))
                return;
            Transaction tx(cn());
            Outbox::queue(cn(), table->name, mode, key, record, hop);
            tx.afterCommit([this, hop] { kick({hop}); });
            tx.commit();
            return;
        }
    }
    // Users come from a peer only where this unit granted them by hand.
    if (table->sqlName.compare(QLatin1String("Login_User"), Qt::CaseInsensitive) == 0) {
        const std::optional<UnitDirectory::Unit> from = UnitDirectory::find(cn(), sender);
        if (!from || !Replication::permits(from->CommPower, table->name))
            return;
    }
    Transaction tx(cn());
    if (!c.isClientUnit() && mode != QLatin1String("0"))
        Outbox::dropQueuedCopy(cn(), table->name, mode, key, sender);
    if (!Replication::applyRecord(cn(), *table, mode, key, record)) {
        tx.commit();
        return;
    }
    QStringList units;
    if (c.isProxy() && mode != QLatin1String("0")) {
        if (c.isTop())
            units += queueTargets(c, QStringLiteral("CLIENT"), *table, mode, key, record, sender);
        else if (senderRole == QLatin1String("3"))
            units += queueTargets(c, QStringLiteral("SERVERID"), *table, mode, key, record, sender);
        units += queueTargets(c, QStringLiteral("LAN"), *table, mode, key, record, sender);
    }
    tx.afterCommit([this, code, key, units] {
        sayLater(QString::fromLatin1(HubNet::eDataReceive), code, key);
        kick(units);
    });
    tx.commit();
}

// --- the queue ------------------------------------------------------------------------------

void ClientNet::kick(const QStringList &units)
{
    QStringList done;
    for (const QString &unit : units) {
        if (done.contains(unit, Qt::CaseInsensitive))
            continue;
        done << unit;
        const int index = findLoggedIn(unit);
        if (index >= 0)
            flushQueue(index);
    }
}

// The next batch of up to 10 queued records for the connection's unit, when
// this side may send and no batch runs; with none left, the 212 hand-over
// this side still owes.
void ClientNet::flushQueue(int index)
{
    ShipCall *e = entryAt(index);
    if (!e || !e->IsSucceedLogin || e->UnitID.isEmpty() || !e->mayFlush || e->dataComplete > 0)
        return;
    takeAcknowledged();
    const QList<Outbox::Row> rows = Outbox::pending(cn(), e->UnitID, 10);
    if (rows.isEmpty()) {
        e->IsBusy = false;
        if (e->SendBackTag) {
            e->SendBackTag = false;
            Worker *w = newWorker(WorkerKind::System, index, QStringLiteral("212"));
            if (!send(w, ctx().companyId))
                releaseWorker(w);
        }
        return;
    }
    e->IsBusy = true;
    e->dataComplete = int(rows.size());
    if (onBatch)
        onBatch(e->UnitID, e->dataComplete);
    int failed = 0;
    for (const Outbox::Row &row : rows)
        failed += startData(index, row) ? 0 : 1;
    if (ShipCall *still = entryAt(index); still && failed) {
        still->dataComplete -= failed;
        if (still->dataComplete <= 0) {
            still->dataComplete = 0;
            still->IsBusy = false;
        }
    }
}

void ClientNet::countDownBatch(int index)
{
    ShipCall *e = entryAt(index);
    if (!e || e->dataComplete == 0)
        return;
    if (--e->dataComplete == 0)
        flushQueue(index);
}

bool ClientNet::startData(int index, const Outbox::Row &row)
{
    Worker *w = newWorker(WorkerKind::Data, index, row.table);
    if (!w)
        return false;
    w->record = row;
    if (send(w, row.mode + QLatin1Char('~') + row.key + QLatin1Char('~') + row.message))
        return true;
    releaseWorker(w);
    return false;
}

// An acknowledged row leaves the queue in the next transaction that takes
// the acknowledged rows out: before the queue is read again (when its batch
// is done), or a second after the acknowledgement, whichever comes first.
// The acknowledgements of a batch so share one commit; until it, a row
// changed meanwhile has a newer version and stays, and a row that a kill
// keeps is sent again (a record applied twice is the same record).
void ClientNet::dataAnswered(Worker &w)
{
    const int index = w.entry();
    m_acknowledged.append(w.record);
    releaseWorker(&w);
    if (!m_acknowledgedScheduled) {
        m_acknowledgedScheduled = true;
        const int generation = m_generation;
        QTimer::singleShot(NetSettings::scaled(1000), this, [this, generation] {
            if (generation != m_generation)
                return;
            m_acknowledgedScheduled = false;
            guarded([this] { takeAcknowledged(); });
        });
    }
    countDownBatch(index);
}

void ClientNet::takeAcknowledged()
{
    if (m_acknowledged.isEmpty())
        return;
    // Taken first: rows of a failed transaction stay queued and go again.
    const QList<Outbox::Row> rows = std::exchange(m_acknowledged, {});
    Transaction tx(cn());
    for (const Outbox::Row &row : rows)
        Outbox::acknowledge(cn(), row);
    tx.commit();
}

// --- link check --------------------------------------------------------------------------------

void ClientNet::startCheck(int index, bool record, const Outbox::Row &row, const QString &checked)
{
    const ShipCall *e = entryAt(index);
    if (!e || e->UnitID.isEmpty())
        return;
    Worker *w = newWorker(WorkerKind::CorrectData, index, record ? QStringLiteral("999") : QStringLiteral("998"));
    w->checksRecord = record;
    w->record = row;
    w->fields = {checked};
    if (send(w, QStringLiteral("Are You Ok?")))
        return;
    releaseWorker(w);
    if (record)
        countDownBatch(index);
}

// The peer still answers: the message goes again, a record as it is queued
// now.
void ClientNet::checkAnswered(Worker &w)
{
    const int index = w.entry();
    const bool record = w.checksRecord;
    const Outbox::Row row = w.record;
    const QString checked = w.fields.value(0);
    releaseWorker(&w);
    if (record) {
        takeAcknowledged();
        if (const std::optional<Outbox::Row> now = Outbox::current(cn(), row.unit, row.table, row.key)) {
            if (startData(index, *now))
                return;
        }
        countDownBatch(index);
        return;
    }
    Worker *again = newWorker(WorkerKind::System, index, RecordText::fields(checked).value(0));
    if (again && !send(again, RecordText::after(checked, 1)))
        releaseWorker(again);
}

// The peer is silent: the connection goes unless a batch runs on it (then the
// record waits in the queue for the next batch).
void ClientNet::checkExpired(Worker &w)
{
    const int index = w.entry();
    const bool record = w.checksRecord;
    releaseWorker(&w);
    const ShipCall *e = entryAt(index);
    if (!e)
        return;
    if (!e->IsBusy)
        dropEntry(index);
    else if (record)
        countDownBatch(index);
}
