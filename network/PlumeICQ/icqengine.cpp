/*
 * Works out, on plain strings and lists, what the message window shows and sends. The functions
 * keep no state: the list of known operators belongs to the caller, who passes the same one to
 * each refresh so that the next call can tell what changed. Typed text goes through the filter and
 * the blank test, and the record builder then joins it with the sender's details. The separators
 * "~" and "|" are replaced by full-width characters rather than escaped, so a replaced character
 * is not turned back.
 */
#include "icqengine.h"

#include "platform/vbhelpers.h"

namespace Icq {

QString operatorPath(const QString &sjdw, const QString &netmc, const QString &unit, const QString &user)
{
    QString path;
    // Only an empty sjdw drops its backslash; the other parts keep theirs even when empty.
    if (!sjdw.isEmpty())
        path = sjdw + QLatin1Char('\\');
    return path + netmc + QLatin1Char('\\') + unit + QLatin1Char('\\') + user;
}

QList<TreeChange> refresh(QList<KnownOperator> &known, const QList<UnitRow> &online, const QList<UnitRow> &all)
{
    QList<TreeChange> changes;
    const qsizetype before = known.size();
    // Covers only the entries known on entry; those appended below lie at or past `before` and
    // have no flag.
    QList<bool> stillKnown(before, true);
    for (const UnitRow &r : online) {
        const QString path = operatorPath(r.sjdw, r.netmc, r.unit, r.userName);
        qsizetype at = -1;
        // Searches the entries added in this call too, so a unit id that comes twice in `online`
        // still gets one entry.
        for (qsizetype i = 0; i < known.size() && at < 0; ++i)
            if (known.at(i).unitId == r.unitId)
                at = i;
        if (at < 0) {
            known.append({r.unitId, r.userName, path});
            changes.append({1, path});
        } else if (known.at(at).name != r.userName) {
            // The path is stored along with the name, because a later delete is reported with the
            // stored path.
            known[at].name = r.userName;
            known[at].path = path;
            changes.append({2, path});
        }
    }
    // The units known before: offline or without an operator now.
    for (qsizetype i = before - 1; i >= 0; --i) {
        const KnownOperator &k = known.at(i);
        // The deletion needs a row that says so; without a matching row the flag stays true and
        // the entry is kept.
        for (const UnitRow &r : all)
            if (r.unitId == k.unitId && (vb::Trim(r.userName).isEmpty() || vb::Trim(r.online).isEmpty())) {
                stillKnown[i] = false;
                break;
            }
    }
    QList<KnownOperator> kept;
    for (qsizetype i = 0; i < known.size(); ++i) {
        // The bound test comes first: `stillKnown` has no element for an entry added in this call.
        // Walking forwards reports the deletions in the order of the list.
        if (i < before && !stillKnown.at(i))
            changes.append({3, known.at(i).path});
        else
            kept.append(known.at(i));
    }
    known = kept;
    return changes;
}

QString filterInput(const QString &text)
{
    const QString trimmed = vb::Trim(text);
    // Looks at the trimmed copy but returns the text as typed, so ordinary input keeps its outer
    // blanks.
    if (!trimmed.contains(QLatin1Char('~')) && !trimmed.contains(QLatin1Char('|')) && !trimmed.contains(QLatin1Char('\'')))
        return text;
    QString out = trimmed;
    out.replace(QLatin1Char('~'), QChar(0xFF5E));
    out.replace(QLatin1Char('|'), QChar(0xFF5C));
    out.replace(QLatin1Char('\''), QChar(0xFF07));
    return out;
}

QString withoutBlanks(const QString &text)
{
    // Only line breaks and the plain space are taken out; a tab or a full-width space still counts
    // as content.
    QString out = text;
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    out.remove(QLatin1Char(' '));
    return out;
}

QString recordText(const Outgoing &m)
{
    QString text = vb::Trim(m.text);
    // The message is the one field cleared of "~"; the others are joined as they are and must not
    // contain it, or the parts after them would shift.
    text.replace(QLatin1Char('~'), QChar(0xFF5C));
    const QStringList parts{m.unitId,
                            m.identity,
                            QStringLiteral("unit"),
                            m.companyName,
                            QStringLiteral("text"),
                            text,
                            QStringLiteral("read"),
                            QString(),
                            QStringLiteral("date"),
                            m.sentAt,
                            QStringLiteral("netmc"),
                            m.networkName,
                            QStringLiteral("myid"),
                            m.identity,
                            QStringLiteral("username"),
                            m.operatorName};
    return parts.join(QLatin1Char('~'));
}

QString historyText(const QList<HistoryRow> &rows, int limit)
{
    // Each row goes in front of the box; whenever the box grows beyond the
    // limit it is emptied. Only the rows since the last emptying stay, so
    // their lengths are counted first and the text is built once.
    auto entry = [](const HistoryRow &r) {
        return QLatin1Char('[') + r.date + QStringLiteral("]\n") + r.netmc + QLatin1Char(' ') + r.unit +
               QLatin1Char(' ') + r.userName + QStringLiteral(":\n") + vb::Trim(r.text) + QStringLiteral("\n\n");
    };
    qsizetype length = 0, first = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const HistoryRow &r = rows.at(i);
        // The 9 counts the fixed characters of entry(): two brackets, two spaces, a colon and four
        // line breaks. It has to change together with that format.
        length += 9 + r.date.size() + r.netmc.size() + r.unit.size() + r.userName.size() + vb::Trim(r.text).size();
        // The row that passes the limit is dropped with the rest. With a limit of 100 and entries
        // of 40, the third makes 120 and empties the box, and the fourth starts it again. If the
        // last row passes the limit, the result is empty.
        if (length > limit) {
            length = 0;
            first = i + 1;
        }
    }
    QString box;
    box.reserve(length);
    for (qsizetype i = rows.size() - 1; i >= first; --i)
        box += entry(rows.at(i));
    return box;
}

} // namespace Icq
