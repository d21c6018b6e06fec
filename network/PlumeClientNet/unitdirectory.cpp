/*
 * Keeps Login_Unit, the table of known units, and reads this unit's own row from Login_Self.
 * Identities, status words and unit records arrive as text fields and are written to Login_Unit;
 * targetSet(), unitListTargets() and routeToUnit() read it to choose recipients or the next hop.
 * UnitContext supplies this unit's id, network and role. An Apply of '2' marks the unit that
 * proxyOfNetwork() returns for a network, '3' the client units that admitClientUnit() enters.
 * Several functions write in more than one statement and leave the transaction to the caller.
 */
#include "unitdirectory.h"

#include "recordtext.h"

#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/textrule.h"

namespace UnitDirectory {

namespace {

const QString UnitColumns = QStringLiteral("UnitID, Unit, NetID, Netmc, Apply, Sjdw, TopID, tel, dz, Address, inline, "
                                           "UserName, CommPower, ApplyNumber, ApplyID");

Unit unitOf(const VariantList &r)
{
    Unit u;
    // The pointers stand in the order of UnitColumns. A column added to one must be added to the
    // other and to the count of 15, or values land in the wrong members.
    QString *fields[] = {&u.UnitID, &u.Unit,    &u.NetID,    &u.Netmc,     &u.Apply,
                         &u.Sjdw,   &u.TopID,   &u.tel,      &u.dz,        &u.Address,
                         &u.inline_, &u.UserName, &u.CommPower, &u.ApplyNumber, &u.ApplyID};
    for (int i = 0; i < 15; ++i)
        *fields[i] = vb::Trim(r.at(i).toText());
    return u;
}

// `where` goes into the SQL as it is, so build it from fixed text with "?" for values, and give
// params in the order of the placeholders. Sorting by rowid makes `first` pick the matching row
// with the lowest rowid.
QList<Unit> select(Connection &cn, const QString &where, const VariantList &params, bool first = false)
{
    QList<Unit> units;
    cn.forEachRow(QStringLiteral("SELECT ") + UnitColumns + QStringLiteral(" FROM Login_Unit WHERE ") + where
                      + QStringLiteral(" ORDER BY rowid") + (first ? QStringLiteral(" LIMIT 1") : QString()),
                  params, [&](const VariantList &r) {
                      units.append(unitOf(r));
                      return true;
                  });
    return units;
}

// Trimmed text of a column, Null as "".
// A column of units, trimmed, compared by the text rule.
QString trimmed(const char *column)
{
    // In SQL a comparison with Null is neither true nor false; without coalesce a row with a Null
    // NetID would be missed by both "= ''" and "<> ?".
    return TextRule::sql(QStringLiteral("trim(coalesce(%1, ''))").arg(QLatin1String(column)));
}

QString field(const QStringList &f, int i)
{
    return i < f.size() ? vb::Trim(f.at(i)) : QString();
}

bool sameId(const QString &a, const QString &b)
{
    return TextRule::same(a, b);
}

// The columns a unit record may write, by the names it uses.
QString unitRecordColumn(const QString &name)
{
    // These names go into SQL text in applyUnitText(), so a received name is only compared and the
    // list's own spelling is returned, or "" for an unknown one. CommPower and Address are not
    // listed, so the pairs of a unit record cannot change them.
    static const char *const columns[] = {"UnitID", "Sjdw", "tel", "dz", "Unit", "Apply",
                                          "NetID", "TopID", "Netmc", "inline", "UserName"};
    for (const char *c : columns)
        if (name.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(c);
    return QString();
}

// `where` brings its own leading " WHERE"; an empty one marks the whole table.
void markOffline(Connection &cn, const QString &where, const VariantList &params)
{
    cn.Execute(QStringLiteral("UPDATE Login_Unit SET inline = '', UserName = ''") + where, params);
}

void writeIdentity(Connection &cn, const UnitContext &ctx, const QString &unitId, const QStringList &sets,
                   VariantList values)
{
    QStringList all = sets;
    all << QStringLiteral("inline = '1'") << QStringLiteral("Sjdw = ?") << QStringLiteral("TopID = ?");
    // The values follow the statement: the caller's for `sets`, then Sjdw and TopID, and the id
    // for the WHERE clause last. Sjdw and TopID come from ctx, not from the peer.
    values << ctx.superiorUnitName << ctx.superiorUnitId << unitId;
    cn.Execute(QStringLiteral("UPDATE Login_Unit SET ") + all.join(QStringLiteral(", "))
                   + QStringLiteral(" WHERE UnitID = ?"),
               values);
}

} // namespace

std::optional<OwnUnit> ownUnit(Connection &cn)
{
    std::optional<OwnUnit> own;
    cn.forEachRow(QStringLiteral("SELECT unitid, Unit, netid, NetMc, Sjdw, topid, tel, Dz, apply, ServerID, pathname, "
                                 "ApplyNumber, ApplyID FROM Login_Self WHERE trim(temp) = '1' ORDER BY rowid LIMIT 1"),
                  {}, [&](const VariantList &r) {
                      OwnUnit o;
                      QString *fields[] = {&o.UnitID, &o.Unit, &o.NetID,    &o.Netmc,    &o.Sjdw,
                                           &o.TopID,  &o.tel,  &o.dz,       &o.Apply,    &o.ServerID,
                                           &o.pathname, &o.ApplyNumber, &o.ApplyID};
                      for (int i = 0; i < 13; ++i)
                          *fields[i] = vb::Trim(r.at(i).toText());
                      own = o;
                      return false;
                  });
    return own;
}

void setOwnServerId(Connection &cn, const QString &serverId)
{
    cn.Execute(QStringLiteral("UPDATE Login_Self SET ServerID = ? WHERE trim(temp) = '1'"), {serverId});
}

std::optional<Unit> find(Connection &cn, const QString &unitId)
{
    const QList<Unit> units = select(cn, QStringLiteral("UnitID = ?"), {vb::Trim(unitId)}, true);
    if (units.isEmpty())
        return std::nullopt;
    return units.first();
}

QList<Unit> all(Connection &cn)
{
    return select(cn, QStringLiteral("1"), {});
}

void resetUnitStatus(Connection &cn)
{
    cn.Execute(QStringLiteral("UPDATE Login_Unit SET inline = '', Address = '', UserName = ''"));
    // Rows without a network go. storeUnitAddress(), for one, makes a row with just an id, which
    // has no NetID until an identity or a unit record fills it.
    cn.Execute(QStringLiteral("DELETE FROM Login_Unit WHERE ") + trimmed("NetID") + QStringLiteral(" = ''"));
}

QString unitRecord(const Unit &u)
{
    // unitid has to come first, as applyUnitText() takes the id from the second field. inline has
    // to stand before UserName, because the receiver judges an empty name by the inline value read
    // so far.
    return RecordText::join({{QStringLiteral("unitid"), u.UnitID},
                             {QStringLiteral("sjdw"), u.Sjdw},
                             {QStringLiteral("tel"), u.tel},
                             {QStringLiteral("dz"), u.dz},
                             {QStringLiteral("unit"), u.Unit},
                             {QStringLiteral("apply"), u.Apply},
                             {QStringLiteral("NetID"), u.NetID},
                             {QStringLiteral("topid"), u.TopID},
                             {QStringLiteral("Netmc"), u.Netmc},
                             {QStringLiteral("inline"), u.inline_},
                             {QStringLiteral("UserName"), u.UserName}});
}

QString ownUnitRecord(Connection &cn, const UnitContext &ctx)
{
    const std::optional<OwnUnit> own = ownUnit(cn);
    if (!own)
        return QString();
    Unit u;
    u.UnitID = own->UnitID;
    u.Sjdw = own->Sjdw;
    u.tel = own->tel;
    u.dz = own->dz;
    u.Unit = own->Unit;
    u.Apply = own->Apply;
    u.NetID = own->NetID;
    u.TopID = own->TopID;
    u.Netmc = own->Netmc;
    u.inline_ = QStringLiteral("1");
    u.UserName = ctx.operatorName;
    return unitRecord(u);
}

QString statusText(const QString &unitId, const QString &word)
{
    return unitId + QLatin1Char('~') + word;
}

// The field count picks the form: exactly two fields are a status text (id, word), more are a unit
// record. False means the text was too short, had no id or named this unit; a status text for an
// unknown unit gives true with nothing written.
bool applyUnitText(Connection &cn, const UnitContext &ctx, const QString &text, const QString &newCommPower)
{
    const QStringList f = RecordText::fields(text);
    if (f.size() < 2)
        return false;
    const QString id = f.size() == 2 ? vb::Trim(f.at(0)) : vb::Trim(f.at(1));
    if (id.isEmpty() || sameId(id, ctx.companyId))
        return false;
    const std::optional<Unit> row = find(cn, id);
    if (f.size() == 2) {
        if (!row)
            return true;
        // The word sets how far the offline mark reaches: LAN the unit alone, CLIENT its whole
        // network, LANSERVER the whole table, CLIENTSERVER the units outside this unit's network.
        // So "U7~client" with U7 in network N2 marks all units of N2. Another word changes
        // nothing.
        const QString word = vb::Trim(f.at(1)).toUpper();
        if (word == QLatin1String("LAN"))
            markOffline(cn, QStringLiteral(" WHERE UnitID = ?"), {id});
        else if (word == QLatin1String("CLIENT"))
            markOffline(cn, QStringLiteral(" WHERE ") + trimmed("NetID") + QStringLiteral(" = ?"), {row->NetID});
        else if (word == QLatin1String("LANSERVER"))
            markOffline(cn, QString(), {});
        else if (word == QLatin1String("CLIENTSERVER"))
            markOffline(cn, QStringLiteral(" WHERE ") + trimmed("NetID") + QStringLiteral(" <> ?"), {ctx.networkId});
        return true;
    }
    // newCommPower goes only into a new row; a known unit keeps its permissions.
    if (!row)
        cn.Execute(QStringLiteral("INSERT INTO Login_Unit (UnitID, CommPower) VALUES (?, ?)"), {id, newCommPower});
    QString online = row ? row->inline_ : QString();
    QStringList sets;
    VariantList values;
    for (const RecordText::Pair &p : RecordText::parse(text)) {
        const QString column = unitRecordColumn(vb::Trim(p.first));
        if (column.isEmpty() || column == QLatin1String("UnitID"))
            continue;
        const QString value = vb::Trim(p.second);
        // An online unit that sends no name keeps the stored one. After "inline~1" an empty
        // UserName is skipped; after an empty inline it is written and clears the name.
        if (column == QLatin1String("UserName") && value.isEmpty() && online == QLatin1String("1"))
            continue;
        if (column == QLatin1String("inline"))
            online = value;
        sets << column + QStringLiteral(" = ?");
        values << value;
    }
    if (sets.isEmpty())
        return true;
    values << id;
    cn.Execute(QStringLiteral("UPDATE Login_Unit SET ") + sets.join(QStringLiteral(", "))
                   + QStringLiteral(" WHERE UnitID = ?"),
               values);
    return true;
}

// Mode "1" lists online units, mode "2" ignores the online state, and another mode gives an empty
// list. The branches narrow the list by this unit's role and by whether the peer's Apply is "2".
QList<Unit> unitListTargets(Connection &cn, const UnitContext &ctx, const Unit &peer, const QString &mode)
{
    QString where;
    VariantList params;
    const QString net = trimmed("NetID"), apply = trimmed("Apply"), online = trimmed("inline");
    if (mode == QLatin1String("1")) {
        if (ctx.isTop()) {
            where = QStringLiteral("(%1 = ? OR %2 = '2') AND %3 = '1'").arg(net, apply, online);
            params << ctx.networkId;
        } else if (peer.Apply != QLatin1String("2")) {
            where = QStringLiteral("(UnitID = ? OR %1 = ?) AND %2 = '1'").arg(net, online);
            params << ctx.serverUnitId << ctx.networkId;
        } else {
            where = QStringLiteral("%1 = ? AND %2 = '1'").arg(net, online);
            params << ctx.networkId;
        }
    } else if (mode == QLatin1String("2")) {
        if (peer.Apply != QLatin1String("2")) {
            where = QStringLiteral("1");
        } else if (ctx.isProxy()) {
            where = ctx.isTop() ? net + QStringLiteral(" <> ?") : net + QStringLiteral(" = ?");
            // Has to follow the same isTop() test as the line above, so that the value fits the
            // chosen "<>" or "=".
            params << (ctx.isTop() ? peer.NetID : ctx.networkId);
        } else if (ctx.isClientUnit()) {
            where = QStringLiteral("UnitID = ?");
            params << ctx.companyId;
        } else {
            where = QStringLiteral("1");
        }
    } else {
        return {};
    }
    where = QStringLiteral("(") + where + QStringLiteral(") AND UnitID <> ? AND UnitID <> ?");
    // These two placeholders end the clause, so their values are added last. They keep the peer
    // and this unit itself out of the list.
    params << peer.UnitID << ctx.companyId;
    return select(cn, where, params);
}

QList<Unit> targetSet(Connection &cn, const UnitContext &ctx, const QString &set)
{
    // The text ends in "AND ", so each branch must add a condition; an unknown set returns before
    // the open clause reaches select().
    QString where = trimmed("UnitID") + QStringLiteral(" <> '' AND ") + trimmed("NetID") + QStringLiteral(" <> '' AND UnitID <> ? AND ");
    VariantList params{ctx.companyId};
    const QString s = set.toUpper();
    if (s == QLatin1String("CLIENT")) {
        where += trimmed("Apply") + QStringLiteral(" = '2'");
    } else if (s == QLatin1String("SERVERID")) {
        where += QStringLiteral("UnitID = ?");
        params << ctx.serverUnitId;
    } else if (s == QLatin1String("LAN")) {
        where += trimmed("Apply") + QStringLiteral(" = '3' AND ") + trimmed("NetID") + QStringLiteral(" = ?");
        params << ctx.networkId;
    } else {
        return {};
    }
    return select(cn, where, params);
}

QString proxyOfNetwork(Connection &cn, const QString &networkId)
{
    const QList<Unit> units =
        select(cn, trimmed("NetID") + QStringLiteral(" = ? AND ") + trimmed("Apply") + QStringLiteral(" = '2'"), {networkId}, true);
    return units.isEmpty() ? QString() : units.first().UnitID;
}

QString routeToUnit(Connection &cn, const UnitContext &ctx, const QString &destination)
{
    const std::optional<Unit> dest = find(cn, destination);
    if (!dest)
        return QString();
    const bool ownClient = TextRule::same(dest->NetID, ctx.networkId) && dest->Apply == QLatin1String("3");
    // At the top proxy of network N1, a client unit of N1 is its own hop, while one in N2 is
    // reached through N2's Apply "2" unit. There, an Apply other than "2" or "3" leaves hop empty.
    QString hop;
    // Only a proxy picks the hop itself: for client units of its own network and, at the top, for
    // other units too. Otherwise the message goes up to serverUnitId.
    if (!(ctx.isProxy() && (ownClient || ctx.isTop())))
        hop = ctx.serverUnitId;
    else if (ownClient || dest->Apply == QLatin1String("2"))
        hop = dest->UnitID;
    else if (dest->Apply == QLatin1String("3"))
        hop = proxyOfNetwork(cn, dest->NetID);
    // A hop that leads back to this unit counts as no route, the same "" as for an unknown
    // destination.
    return sameId(hop, ctx.companyId) ? QString() : hop;
}

void storeUnitAddress(Connection &cn, const QString &unitId, const QString &address)
{
    const QString id = vb::Trim(unitId);
    if (id.isEmpty())
        return;
    // The UPDATE below needs a row to hit. A row made here has no NetID, which storePeerIdentity()
    // takes as the sign to set the permissions.
    if (!find(cn, id))
        cn.Execute(QStringLiteral("INSERT INTO Login_Unit (UnitID) VALUES (?)"), {id});
    cn.Execute(QStringLiteral("UPDATE Login_Unit SET Address = ? WHERE UnitID = ?"), {vb::Trim(address), id});
}

bool peerKnown(Connection &cn, const QStringList &identity)
{
    const QString id = field(identity, 2);
    return !id.isEmpty() && find(cn, id).has_value();
}

// Fields of f: 0 NetID, 1 Unit, 2 UnitID, 3 Apply, 4 Netmc. An identity does not create a row; for
// an unknown id the result is false.
bool storePeerIdentity(Connection &cn, const UnitContext &ctx, const QStringList &f, const QString &allGranted)
{
    const std::optional<Unit> row = find(cn, field(f, 2));
    if (!row || row->UnitID.isEmpty())
        return false;
    // CommPower is set only while the stored NetID is blank; once an identity has filled NetID, a
    // later one leaves the permissions as they are.
    if (row->NetID.isEmpty())
        cn.Execute(QStringLiteral("UPDATE Login_Unit SET CommPower = ? WHERE UnitID = ?"), {allGranted, row->UnitID});
    writeIdentity(cn, ctx, row->UnitID,
                  {QStringLiteral("Unit = ?"), QStringLiteral("Apply = ?"), QStringLiteral("NetID = ?"),
                   QStringLiteral("Netmc = ?")},
                  {field(f, 1), field(f, 3), field(f, 0), field(f, 4)});
    return true;
}

bool storeAnswerIdentity(Connection &cn, const UnitContext &ctx, const QStringList &f, const QString &newCommPower)
{
    return storePeerIdentity(cn, ctx, f, newCommPower);
}

void storeProxyServer(Connection &cn, const UnitContext &ctx, const QStringList &g, const QString &allGranted)
{
    const QList<Unit> rows = select(
        cn, trimmed("NetID") + QStringLiteral(" = ? AND ") + trimmed("Apply") + QStringLiteral(" = '2'"), {ctx.networkId}, true);
    const QString unitId = field(g, 1);
    if (rows.isEmpty()) {
        cn.Execute(QStringLiteral("INSERT INTO Login_Unit (UnitID, NetID, Apply, CommPower) VALUES (?, ?, '2', ?)"),
                   {unitId, ctx.networkId, allGranted});
    } else {
        // The stored row takes the new id and so keeps its permissions. The subselect names the
        // same row as the query above, and the id must change before writeIdentity(), which finds
        // the row by it.
        cn.Execute(QStringLiteral("UPDATE Login_Unit SET UnitID = ? WHERE rowid = (SELECT rowid FROM Login_Unit WHERE ")
                       + trimmed("NetID") + QStringLiteral(" = ? AND ") + trimmed("Apply")
                       + QStringLiteral(" = '2' ORDER BY rowid LIMIT 1)"),
                   {unitId, ctx.networkId});
    }
    writeIdentity(cn, ctx, unitId,
                  {QStringLiteral("Unit = ?"), QStringLiteral("Netmc = ?"), QStringLiteral("NetID = ?"),
                   QStringLiteral("Apply = ?")},
                  {field(g, 0), ctx.networkName, ctx.networkId, field(g, 2)});
}

// Fields of f: 0 UnitID, 1 Unit, 2 NetID, 3 ApplyNumber, 4 ApplyID. Only a proxy admits, and only
// into its own network.
bool mayAdmitClientUnit(Connection &cn, const UnitContext &ctx, const QStringList &f)
{
    const QString unitId = field(f, 0);
    if (unitId.isEmpty() || sameId(unitId, ctx.companyId) || field(f, 2) != ctx.networkId || !ctx.isProxy())
        return false;
    const QList<Unit> rows = select(cn,
                                    trimmed("NetID") + QStringLiteral(" = ? AND ") + trimmed("ApplyNumber") + QStringLiteral(" = ? AND ")
                                        + trimmed("Apply") + QStringLiteral(" = '3' AND ") + trimmed("ApplyID")
                                        + QStringLiteral(" = ?"),
                                    {field(f, 2), field(f, 3), field(f, 4)}, true);
    // If U5 holds this ApplyNumber and ApplyID, U5 may come back but U6 is refused; a pair with no
    // row yet is open.
    return rows.isEmpty() || sameId(rows.first().UnitID, unitId);
}

// Call it after mayAdmitClientUnit() has agreed: the UnitID is not compared again here, and the
// row marked online is the one that holds the ApplyNumber and ApplyID.
void admitClientUnit(Connection &cn, const UnitContext &ctx, const QStringList &f, const QString &allGranted)
{
    const QList<Unit> rows = select(cn,
                                    trimmed("NetID") + QStringLiteral(" = ? AND ") + trimmed("ApplyNumber") + QStringLiteral(" = ? AND ")
                                        + trimmed("Apply") + QStringLiteral(" = '3' AND ") + trimmed("ApplyID")
                                        + QStringLiteral(" = ?"),
                                    {field(f, 2), field(f, 3), field(f, 4)}, true);
    if (rows.isEmpty()) {
        cn.Execute(QStringLiteral("INSERT INTO Login_Unit (UnitID, ApplyNumber, ApplyID, Apply, NetID, Unit, Sjdw, Netmc, "
                                  "TopID, CommPower, inline) VALUES (?, ?, ?, '3', ?, ?, ?, ?, ?, ?, '1')"),
                   {field(f, 0), field(f, 3), field(f, 4), ctx.networkId, field(f, 1), ctx.superiorUnitName,
                    ctx.networkName, ctx.superiorUnitId, allGranted});
        return;
    }
    // A returning client only goes online; its name and permissions stay as stored.
    cn.Execute(QStringLiteral("UPDATE Login_Unit SET inline = '1' WHERE UnitID = ?"), {rows.first().UnitID});
}

} // namespace UnitDirectory
