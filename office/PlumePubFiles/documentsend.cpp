/*
 * Works out who can receive a document and builds the text that describes it. planSend turns the
 * checked ids into groups of users whose unit is on line, and recordText then writes one record
 * for each group the caller sends to. The two file name helpers serve the check before sending,
 * and fileNameOf also supplies the name inside the record. Nothing is stored or sent here.
 */
#include "documentsend.h"

#include "office/OfficeForm/officedata.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/textrule.h"

namespace DocumentSend {

Plan planSend(const QString &checkedIds)
{
    struct User
    {
        QString id, name, unitId;
    };
    QList<User> users;
    // Empty parts are skipped, so "u2a~u2c~" yields two ids and no blank third one.
    for (const QString &id : checkedIds.split(QLatin1Char('~'), Qt::SkipEmptyParts)) {
        bool found = false;
        User u;
        ProcessConnection::get()->forEachRow(
            QStringLiteral("SELECT UserID, UserName, UnitID FROM Login_User WHERE UserID = ?"), {Variant(id)},
            [&](const VariantList &r) {
                u = {r.value(0).toText(), r.value(1).toText(), r.value(2).toText()};
                found = true;
                return false;
            });
        if (found)
            users << u;
    }
    // Example with U2 and U3 on line: "u2a~u3~u2b" gives group U2 with u2a and u2b, then group U3
    // with u3. reachedNames is filled group by group, so u2b's name comes before u3's.
    Plan plan;
    QList<bool> taken(users.size(), false);
    for (int i = 0; i < users.size(); ++i) {
        if (taken[i])
            continue;
        taken[i] = true;
        if (!OfficeData::IsUnitOnline(users[i].unitId))
            continue;
        UnitGroup g;
        g.unitId = users[i].unitId;
        for (int j = i; j < users.size(); ++j) {
            // User i is already marked as taken, so the test applies only to later users;
            // otherwise the group would lose its first member.
            if (j > i && (taken[j] || !TextRule::same(users[j].unitId, g.unitId)))
                continue;
            taken[j] = true;
            g.userIds << users[j].id;
            g.userNames << users[j].name;
            plan.reachedNames << users[j].name;
        }
        plan.groups << g;
    }
    return plan;
}

QString fileNameOf(const QString &path)
{
    // lastIndexOf gives -1 when there is no separator, so at + 1 is 0 and the whole text is
    // returned.
    const int at = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(at + 1);
}

// Returns true as soon as one listed character is found; an empty name gives false.
bool forbiddenName(const QString &fileName)
{
    for (QChar c : fileName)
        if (QStringLiteral("/\"<>|*?").contains(c))
            return true;
    return false;
}

QString recordText(const Document &doc, const QString &newId, const QStringList &toUserIds)
{
    // A "~" left in the name or path would split one value in two and shift every pair after it.
    auto safe = [](QString s) { return s.replace(QLatin1Char('~'), QStringLiteral("～")); };
    // The record is written for the receiving side, hence the inbox folder, while the sender's own
    // row is filed in the outbox.
    const QStringList pairs = {
        QStringLiteral("FileName"), safe(fileNameOf(doc.path)),
        QStringLiteral("FileDir"), safe(doc.path),
        QStringLiteral("FileTitle"), doc.subject,
        QStringLiteral("FileInf"), doc.summary,
        QStringLiteral("FileZl"), QStringLiteral("收件箱"),
        QStringLiteral("FileSender"), doc.senderName,
        QStringLiteral("MyId"), newId,
        QStringLiteral("Tag"), QStringLiteral("1"),
        QStringLiteral("DTime"), doc.sent.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
        QStringLiteral("UserID"), doc.senderId,
        QStringLiteral("ToUserID"), toUserIds.join(QLatin1Char(',')),
        QStringLiteral("ToUserName"), QString(),
    };
    return pairs.join(QLatin1Char('~'));
}

} // namespace DocumentSend
