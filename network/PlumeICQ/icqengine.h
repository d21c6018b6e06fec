#pragma once
// The instant messages' rules without a window: the path of an online
// operator, the recipient tree's refresh, the record a message travels as
// and the history text.

#include <QList>
#include <QString>

namespace Icq {

// A row of Login_Unit as the window reads it.
struct UnitRow
{
    QString unitId;
    QString sjdw;
    QString netmc;
    QString unit;
    QString userName;
    QString online; // "1" while the unit is online
};

// The operator shown in the recipient tree for one unit.
struct KnownOperator
{
    QString unitId;
    QString name;
    QString path;
};

// What the recipient tree is told: add (1), change (2) or delete (3) the
// entry of this path.
struct TreeChange
{
    int doTag = 0;
    QString path;
    bool operator==(const TreeChange &o) const { return doTag == o.doTag && path == o.path; }
};

// "sjdw\netmc\unit\user" ("sjdw\" only when there is one).
QString operatorPath(const QString &sjdw, const QString &netmc, const QString &unit, const QString &user);

// One refresh: `online` are the rows online with an operator (in tree
// order), `all` every row of Login_Unit. Updates `known` and returns the
// changes for the tree, in the order they are made: first what is online
// (changed names, new units), then the units known before whose row says
// they are offline or have no operator. A known unit without a row stays.
QList<TreeChange> refresh(QList<KnownOperator> &known, const QList<UnitRow> &online, const QList<UnitRow> &all);

// "~", "|" and "'" in a typed message become "～", "｜" and "＇"; the text is
// trimmed when it held one. Unchanged otherwise.
QString filterInput(const QString &text);

// The text with line breaks and blanks taken out (the test of an empty
// message).
QString withoutBlanks(const QString &text);

struct Outgoing
{
    QString unitId;       // the recipient's unit
    QString identity;     // the message identity
    QString text;         // the message
    QString companyName;  // the sender's unit name
    QString networkName;
    QString operatorName;
    QString sentAt;       // "yyyy-mm-dd hh:mm:ss"
};

// The record one message travels as: unit id "~" identity "~" and the
// column pairs; a "~" left in the message becomes "｜".
QString recordText(const Outgoing &m);

// One message of the history.
struct HistoryRow
{
    QString date;
    QString netmc;
    QString unit;
    QString userName;
    QString text;
};

// The history box's text: each row put in front of what is there; when the
// text grows beyond `limit` characters it is emptied and filling goes on
// with the next row.
QString historyText(const QList<HistoryRow> &rows, int limit = 6000);

} // namespace Icq
