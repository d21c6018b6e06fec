#include "common/rightsstring.h"

#include "core/MenuTable/menutable.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/condition.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace RightsString {

namespace {

// Order of the entries in a written string: letter, then number, except that
// the two top-level rights come as A11 then A10, so that strings written now
// equal the ones stored by earlier installations.
bool writtenBefore(const QString &a, const QString &b)
{
    if (a.at(0) != b.at(0))
        return a.at(0) < b.at(0);
    const int na = a.mid(1).toInt();
    const int nb = b.mid(1).toInt();
    return a.at(0) == QLatin1Char('A') ? na > nb : na < nb;
}

QStringList makeCodes()
{
    // A right code is the key of a start-menu entry that acts when clicked.
    QStringList list;
    for (const MenuTable::MenuItem &item : MenuTable::items()) {
        if (item.row.kind.compare(QLatin1String("Call"), Qt::CaseInsensitive) == 0
            && !list.contains(item.row.key))
            list.append(item.row.key);
    }
    std::sort(list.begin(), list.end(), writtenBefore);
    return list;
}

} // namespace

const QStringList &codes()
{
    static const QStringList list = makeCodes();
    return list;
}

bool allows(const QString &rights, const QString &code)
{
    if (code.isEmpty())
        return true;
    // An entry starts the string or follows ";" or a blank, so a blank
    // around an entry cannot hide it; blanks around its "=" are read past;
    // when a code has more than one entry, any "0" denies.
    const QRegularExpression denied(QStringLiteral("(?:^|[;\\s])%1\\s*=\\s*0").arg(QRegularExpression::escape(code)));
    return !denied.match(rights).hasMatch();
}

namespace {
// The same whole-entry rule as allows(): the code starts the string or
// follows ";" or a blank, and "=" follows it.
QRegularExpression entryOf(const QString &code, const QString &value)
{
    return QRegularExpression(QStringLiteral("(^|[;\\s])(%1\\s*=\\s*)%2").arg(QRegularExpression::escape(code), value));
}
} // namespace

QString set(const QString &rights, const QString &code, bool allowed)
{
    if (code.isEmpty())
        return rights;
    QString out = rights;
    if (!entryOf(code, QString()).match(out).hasMatch())
        out += (out.isEmpty() ? QString() : QStringLiteral(";")) + code + QStringLiteral("=1");
    out.replace(entryOf(code, allowed ? QStringLiteral("0") : QStringLiteral("1")),
                QStringLiteral("\\1\\2") + (allowed ? QStringLiteral("1") : QStringLiteral("0")));
    return out;
}

bool isCode(const QString &code)
{
    static const QSet<QString> known(codes().cbegin(), codes().cend());
    return known.contains(code);
}

} // namespace RightsString

namespace mOften {

QString BuildRightsString(int allowed)
{
    const QString value = allowed == -1 ? QStringLiteral("=1") : QStringLiteral("=0");
    QStringList entries;
    entries.reserve(RightsString::codes().size());
    for (const QString &code : RightsString::codes())
        entries.append(code + value);
    return entries.join(QLatin1Char(';'));
}

QString BuildRightsString(bool allowed)
{
    return BuildRightsString(allowed ? -1 : 0);
}

bool PublishLoggedInUser(const QString &userId, const QString &userName)
{
    // The row is found by its identity and exact name; a Null column counts
    // as the empty text.
    const Condition row = Condition::sql(QStringLiteral("ifnull(UserID, '') = ? AND ifnull(UserName, '') = ?"),
                                         {userId, userName});

    QString name;
    QString id;
    // Until the row is read the operator holds no right: a string that
    // denies every code (an empty one would allow them all).
    QString power = BuildRightsString(false);
    bool found = false;
    auto publish = [&] {
        if (found)
            LoggedInOperator::logIn(id, name, power);
        else
            LoggedInOperator::logOut();
        clsMemory memo;
        memo.setSys(HubSys::OperatorName, name);
        memo.setSys(HubSys::OperatorId, id);
        memo.setSys(HubSys::OperatorRights, power);
        if (!found)
            memo.setSys(HubSys::LoggedIn, false);
    };
    try {
        clsSuperData sd;
        sd.SetData(QStringLiteral("SELECT UserName, UserID, power FROM Login_User") + row.where(), row.params());
        auto rs = sd.Rs();
        if (!rs->Eof()) {
            Transaction transaction(*sd.Cn());
            const Condition others = Condition::equals(QStringLiteral("Tag"), QStringLiteral("1")) && !row;
            sd.Cn()->Execute(QStringLiteral("UPDATE Login_User SET Tag = ?") + others.where(),
                             VariantList{QString()} + others.params());
            sd.Cn()->Execute(QStringLiteral("UPDATE Login_User SET Tag = ?") + row.where(),
                             VariantList{QStringLiteral("1")} + row.params());
            transaction.commit();
            name = rs->value(QStringLiteral("UserName")).toText();
            id = rs->value(QStringLiteral("UserID")).toText();
            power = rs->value(QStringLiteral("power")).toText();
            found = true;
        }
    } catch (...) {
        publish(); // cleared: never the previous operator's values
        throw;
    }
    publish();
    return found;
}

} // namespace mOften

namespace LoggedInOperator {

namespace {
struct State
{
    bool loggedIn = false;
    QString id;
    QString name;
    QString rights;
};
State &state()
{
    static State s;
    return s;
}
} // namespace

bool isLoggedIn()
{
    return state().loggedIn;
}

QString rights()
{
    return state().loggedIn ? state().rights : mOften::BuildRightsString(false);
}

bool allows(const QString &code)
{
    return state().loggedIn && RightsString::allows(state().rights, code);
}

void logIn(const QString &userId, const QString &userName, const QString &rights)
{
    state() = State{true, userId, userName, rights};
}

void setRights(const QString &rights)
{
    if (!state().loggedIn)
        return;
    state().rights = rights;
}

void logOut()
{
    state() = State{};
}

} // namespace LoggedInOperator
