#pragma once
// Sending a document: the checked recipients grouped by their unit, the
// units that are on line, and the record text that travels with the file.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace DocumentSend {

struct UnitGroup
{
    QString unitId;
    QStringList userIds;
    QStringList userNames;
};

struct Plan
{
    QList<UnitGroup> groups;  // units on line, in the order of their first checked user
    QStringList reachedNames; // users of those units, in the order checked
};

// Groups the checked user ids ("~"-joined) by unit; users that do not exist
// or whose unit is not on line are left out.
Plan planSend(const QString &checkedIds);

// The file name of a path: after its last "/" (or backslash).
QString fileNameOf(const QString &path);

// Characters a file name may not hold; empty when it may be sent.
bool forbiddenName(const QString &fileName);

struct Document
{
    QString path;
    QString subject; // trimmed
    QString summary; // as typed
    QString senderName;
    QString senderId;
    QDateTime sent;
};

// The twelve pairs of the record text, "~"-joined, ending in
// "ToUserName~"; "~" in the name or path travels as "～".
QString recordText(const Document &doc, const QString &newId, const QStringList &toUserIds);

} // namespace DocumentSend
