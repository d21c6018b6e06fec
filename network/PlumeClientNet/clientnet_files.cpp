// Files between units (211): sent along the route of records to one unit,
// passed on by the units on the way (each keeps its copy), filed at the
// destination for each addressee. Files are never queued.

#include "clientnet.h"

#include "recordtext.h"

#include "platform/vbhelpers.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/textrule.h"
#include "core/PlumeSuperData/recordset.h"

namespace {

// Unit ids and column names both go through this one rule, so a match here follows TextRule::same
// and not plain string equality.
bool sameId(const QString &a, const QString &b)
{
    return TextRule::same(a, b);
}

// Column names cannot be bound as statement parameters, so they are written into the SQL text. An
// embedded quote is doubled: a"b becomes "a""b".
QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

void ClientNet::sendFileToUnit(const QString &path, const QString &three)
{
    const UnitContext c = ctx();
    const QString destination = vb::Trim(RecordText::fields(three).value(0));
    // The hop is the neighbour on the route and may differ from the destination, so the login is
    // looked up for the hop.
    const QString hop = UnitDirectory::routeToUnit(cn(), c, destination);
    const int index = findLoggedIn(hop);
    if (c.networkId.isEmpty() || hop.isEmpty() || index < 0)
        return;
    Worker *w = newWorker(WorkerKind::SendFile, index, QStringLiteral("211"));
    // The destination goes first because arrivedFile on the next unit reads it from field 0. A
    // worker whose send fails to start is released here.
    if (!sendFile(w, vb::Trim(path), destination + QLatin1Char('~') + RecordText::after(three, 2)))
        releaseWorker(w);
}

void ClientNet::arrivedFile(int index, const QString &path, const QString &other)
{
    const UnitContext c = ctx();
    const QString destination = vb::Trim(RecordText::fields(other).value(0));
    if (sameId(destination, c.companyId)) {
        sayLater(QString::fromLatin1(HubNet::eFileReceive), vb::Trim(path), RecordText::after(other, 1));
        return;
    }
    const QString hop = UnitDirectory::routeToUnit(cn(), c, destination);
    const int to = findLoggedIn(hop);
    // A file is not handed back to the unit it came from; two units routing through each other
    // would otherwise pass it to and fro. The index must belong to a present entry, whose UnitID
    // is read here.
    if (hop.isEmpty() || sameId(hop, entryAt(index)->UnitID) || to < 0)
        return;
    Worker *w = newWorker(WorkerKind::SendFile, to, QStringLiteral("211"));
    // The accompanying text is passed on with its fields unchanged, so the next unit finds the
    // same destination in front.
    if (!sendFile(w, vb::Trim(path), vb::Trim(other)))
        releaseWorker(w);
}

// One pub_file row per addressee of a received document, all in one
// transaction: the document record's columns, the addressee and where the
// file was stored.
void ClientNet::fileReceivedDocument(const QString &path, const QString &text)
{
    const QStringList f = RecordText::fields(text);
    if (f.size() < 21)
        return;
    struct Column
    {
        QString name;
        bool smallInt;
    };
    QList<Column> columns;
    cn().forEachRow(QStringLiteral("PRAGMA table_info(pub_file)"), {}, [&](const VariantList &row) {
        columns.append({row.at(1).toText(), Schema::fieldTypeOfDeclared(row.at(2).toText()) == FieldType::SmallInt});
        return true;
    });
    // The text alternates names and values, and integer division ignores an odd last field: 21
    // fields make 10 pairs and need a table of 10 columns.
    if (columns.isEmpty() || columns.size() != f.size() / 2)
        return;
    // The result points into columns, so that list must not change while such a pointer is in use.
    auto columnOf = [&](const QString &name) -> const Column * {
        for (const Column &c : columns)
            if (sameId(c.name, name))
                return &c;
        return nullptr;
    };
    QList<QPair<QString, Variant>> values;
    QString myId, toUsers;
    for (const RecordText::Pair &p : RecordText::parse(text)) {
        const Column *c = columnOf(vb::Trim(p.first));
        if (!c)
            continue;
        const QString value = vb::Trim(p.second);
        // The id and addressee are held back because they differ per row, and a received filedir
        // is dropped in favour of the local path.
        if (sameId(c->name, QStringLiteral("MyID")))
            myId = value;
        else if (sameId(c->name, QStringLiteral("ToUserID")))
            toUsers = value;
        else if (!sameId(c->name, QStringLiteral("filedir")))
            values.append({c->name, c->smallInt ? Variant(qint64(vb::Val(value))) : Variant(value)});
    }
    const Column *filedir = columnOf(QStringLiteral("filedir"));
    const Column *toUser = columnOf(QStringLiteral("ToUserID"));
    const Column *id = columnOf(QStringLiteral("MyID"));
    if (!filedir || !toUser || !id)
        return;
    Transaction tx(cn());
    const QStringList users = toUsers.split(QLatin1Char(','));
    for (int k = 0; k < users.size(); ++k) {
        // The position makes the id: A7 for users "x,y" gives rows A70 and A71. An empty addressee
        // list still splits into one empty entry, giving one row.
        const QString rowId = myId + QString::number(k);
        // Setting the id to itself only tests whether the row exists; zero affected rows leads to
        // the insert. A document arriving again thus refills its rows.
        if (cn().Execute(QStringLiteral("UPDATE pub_file SET ") + quoted(id->name) + QStringLiteral(" = ? WHERE ")
                             + quoted(id->name) + QStringLiteral(" = ?"),
                         {rowId, rowId})
            == 0)
            cn().Execute(QStringLiteral("INSERT INTO pub_file (") + quoted(id->name) + QStringLiteral(") VALUES (?)"),
                         {rowId});
        QStringList sets;
        VariantList params;
        for (const auto &[name, value] : values) {
            sets << quoted(name) + QStringLiteral(" = ?");
            params << value;
        }
        sets << quoted(toUser->name) + QStringLiteral(" = ?") << quoted(filedir->name) + QStringLiteral(" = ?");
        // Parameters must follow the order of the placeholders: the common values, addressee,
        // path, and last the row id for the WHERE.
        params << vb::Trim(users.at(k)) << path << rowId;
        cn().Execute(QStringLiteral("UPDATE pub_file SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ")
                         + quoted(id->name) + QStringLiteral(" = ?"),
                     params);
    }
    tx.commit();
}
