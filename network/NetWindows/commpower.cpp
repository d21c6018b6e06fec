/*
 * Reads and edits permission texts by searching for whole entries between semicolons, and picks
 * the units whose texts may be edited. directory() supplies the rows and listed() filters them
 * without changing their order.
 */
#include "network/NetWindows/commpower.h"

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/textrule.h"

namespace CommPower {

namespace {

bool same(const QString &a, const QString &b)
{
    return TextRule::same(a.trimmed(), b.trimmed());
}

} // namespace

bool allows(const QString &text, const QString &key)
{
    // The leading ";" keeps a key from matching the end of a longer one: "bill" is not found in
    // ";netbill=1;".
    return text.toLower().contains(QLatin1Char(';') + key.toLower() + QStringLiteral("=1;"));
}

QString apply(const QString &text, const QList<QPair<QString, bool>> &marks)
{
    QString out = text.isEmpty() ? QStringLiteral(";") : text.toLower();
    for (const auto &[key, ticked] : marks) {
        const QString lowerKey = key.toLower();
        // The new entry starts without a ";", so it relies on the text ending with one. It is
        // added as "=0" and then ticked by the loop below: ";old=1;" with Bill ticked becomes
        // ";old=1;Bill=0;" and then ";old=1;Bill=1;".
        if (!out.toLower().contains(QLatin1Char(';') + lowerKey + QLatin1Char('=')))
            out += key + QStringLiteral("=0;");
        // Searches for the opposite value, so an entry that is already right is left alone, and a
        // replaced one cannot match again.
        const QString from = QLatin1Char(';') + lowerKey + (ticked ? QStringLiteral("=0;") : QStringLiteral("=1;"));
        const QString to = QLatin1Char(';') + key + (ticked ? QStringLiteral("=1;") : QStringLiteral("=0;"));
        // Every entry of the key is set, as a replace over the whole text would.
        qsizetype at = 0;
        // In ";a=0;a=0;" both entries share the middle ";". Going on from index 4, and not 5,
        // finds the second one.
        while ((at = out.toLower().indexOf(from, at)) >= 0) {
            out.replace(at, from.size(), to);
            at += to.size() - 1; // the closing ";" may open the next entry
        }
    }
    return out;
}

QList<Unit> listed(const QList<Unit> &rows, const QString &netRole, const QString &networkId,
                   const QString &companyId, const QString &serverId)
{
    const QString role = netRole.trimmed();
    const bool ownServer = same(serverId, companyId);
    QList<Unit> out;
    for (const Unit &u : rows) {
        const bool ownNetwork = same(u.netId, networkId);
        const QString apply = u.apply.trimmed();
        // A role other than "2" or "3" keeps every row. In the last case a blank serverId is ruled
        // out first, since it would otherwise match a unit whose own id is blank.
        bool keep = true;
        if (role == QLatin1String("3"))
            keep = ownNetwork && apply == QLatin1String("2");
        else if (role == QLatin1String("2") && ownServer)
            keep = apply == QLatin1String("2") || (ownNetwork && apply == QLatin1String("3"));
        else if (role == QLatin1String("2"))
            keep = (!serverId.trimmed().isEmpty() && same(u.unitId, serverId))
                   || (ownNetwork && apply == QLatin1String("3"));
        if (keep)
            out.append(u);
    }
    return out;
}

QList<Unit> directory(Connection &cn)
{
    QList<Unit> rows;
    // The columns stand in the order of Unit's fields, which are filled by position below. The
    // coalesce drops rows whose NetID is NULL along with the blank ones.
    cn.forEachRow(QStringLiteral("SELECT UnitID, NetID, NetMc, Unit, Apply FROM Login_Unit "
                                 "WHERE trim(coalesce(NetID, '')) <> '' ORDER BY NetMc, Unit"),
                  {}, [&](const VariantList &r) {
                      rows.append(Unit{r.value(0).toText(), r.value(1).toText(), r.value(2).toText(),
                                       r.value(3).toText(), r.value(4).toText()});
                      return true;
                  });
    return rows;
}

} // namespace CommPower
