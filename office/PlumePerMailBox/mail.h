#pragma once
// The mail rows of Net_Message, one per addressee of a mail: saving a new
// mail as a draft, filing a sent mail, the wastebasket and its restore, moving
// between folders of one root, the record text that carries a row to its
// addressee's unit, and whether a mail has a route. Each change is one
// transaction; what is said about it goes after the commit.

#include "platform/variant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace Mail {

inline const QString Inbox = QStringLiteral("收件箱");
inline const QString Sent = QStringLiteral("发件箱");
inline const QString Drafts = QStringLiteral("草稿箱");
inline const QString Wastebasket = QStringLiteral("垃圾箱");

// The sender: the shared values of the unit and the operator.
struct Sender
{
    QString unitId, unit, netMc, userName, userId;
};

// One addressee as the recipient picker lists it: path, UnitID, unit,
// NetMc, UserName, userID.
struct Recipient
{
    QString unitId, unit, netMc, userName, userId;
};

// The recipient picker's entries: users of other units with a name and a
// unit path, ordered by network and unit.
QList<QStringList> recipientEntries(const QString &companyId);

// Saves a new mail to the drafts, one row per recipient; returns its emailId.
QString saveDraft(const Sender &from, const QList<Recipient> &to, const QString &title, const QString &text);
// Updates a draft's date, title and text on all its rows.
void updateDraft(const QString &emailId, const QString &title, const QString &text);

// The operator's rows of a mail as column name -> value, in table order.
QList<QList<std::pair<QString, QString>>> rowsOf(const QString &emailId, const QString &operatorId);

// "ToUnitID~MyID~" and every column as name~value, tag as "get_email" and
// emailzl as "收件箱".
QString netText(const QList<std::pair<QString, QString>> &row);

// True when every addressee unit of the mail has a route (a Login_Unit row).
bool routed(const QString &emailId, const QString &operatorId);

// Files the mail as sent and runs `announce` for each row after the commit
// (with that row's Net text); false when the mail has no rows.
bool fileAsSent(const QString &emailId, const QString &operatorId, const std::function<void(const QString &)> &announce);

void throwAway(const QString &emailId, const QString &operatorId);
void deleteForGood(const QString &emailId, const QString &operatorId);
void restore(const QString &emailId, const QString &operatorId);
void move(const QString &emailId, const QString &operatorId, const QString &folder);

// The root folder of a path (its first three characters), or "" when the
// path lies under none of the four.
QString rootOf(const QString &path);

} // namespace Mail
