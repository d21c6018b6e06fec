/*
 * Moves mails between folders by rewriting Tag, emailzl and lx on their Net_Message rows, and
 * builds the text that carries a row to another unit. A mail is the set of rows sharing an
 * emailId; each row has its own MyID and one addressee. saveDraft creates the rows, fileAsSent
 * turns them into a sent mail, and throwAway keeps the old Tag in lx so that restore can work out
 * the folder again. Except for updateDraft, which goes by emailId alone, access to an existing
 * mail is limited to rows on which the operator is sender or addressee.
 */
#include "mail.h"

#include "office/OfficeForm/officedata.h"
#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/textrule.h"

namespace Mail {

namespace {

// Holds two placeholders, so the operator's id is bound twice, after the emailId. The parentheses
// matter: without them "emailId = ? AND touserid = ? OR userID = ?" would reach each mail the
// operator ever sent. For the sender it covers all rows of a mail, for an addressee his own.
const QString kMine = QStringLiteral("(touserid = ? OR userID = ?)");

// Serves both kinds of id: a draft to three recipients takes four, one for the mail and one for
// each row.
QString newId()
{
    return RowIdentity::next(RowIdentity::DateForm::MonthSeconds);
}

// Year first and fixed width, so that comparing the texts also orders them by time.
QString now()
{
    return vb::now().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// `set` becomes part of the SQL text, so it must be fixed text and contain no placeholder of its
// own; the three values bound here belong to the WHERE clause.
void execMine(const QString &set, const QString &emailId, const QString &operatorId)
{
    Connection &cn = *ProcessConnection::get();
    Transaction tx(cn);
    cn.Execute(QStringLiteral("UPDATE Net_Message SET %1 WHERE emailId = ? AND %2").arg(set, kMine),
               {Variant(emailId), Variant(operatorId), Variant(operatorId)});
    tx.commit();
}

} // namespace

QList<QStringList> recipientEntries(const QString &companyId)
{
    QList<QStringList> out;
    // A NULL unit is read as '', since a comparison with NULL would drop that user from the list.
    ProcessConnection::get()->forEachRow(
        QStringLiteral("SELECT dwzl, UnitID, unit, NetMc, UserName, UserID FROM Login_User "
                       "WHERE ifnull(UserName, '') <> '' AND ifnull(dwzl, '') <> '' AND %1 <> ? "
                       "ORDER BY NetMc, unit")
            .arg(TextRule::sql(QStringLiteral("ifnull(UnitID, '')"))),
        {Variant(companyId)}, [&](const VariantList &r) {
            // dwzl 总部\A公司 and UserName 王二 give the path 总部\A公司\王二, the first of the six fields.
            out << QStringList{r.value(0).toText() + QLatin1Char('\\') + r.value(4).toText(), r.value(1).toText(),
                               r.value(2).toText(), r.value(3).toText(), r.value(4).toText(), r.value(5).toText()};
            return true;
        });
    return out;
}

QString saveDraft(const Sender &from, const QList<Recipient> &to, const QString &title, const QString &text)
{
    // The mail's id and time are taken once, before the loop, so all its rows agree; only MyID is
    // drawn anew for each row. With no recipients nothing is written but an id is still returned,
    // so the id alone does not prove that a draft exists.
    const QString emailId = newId();
    const QString rq = now();
    Connection &cn = *ProcessConnection::get();
    Transaction tx(cn);
    for (const Recipient &r : to)
        OfficeData::insertRow(QStringLiteral("Net_Message"),
                              {Pair{QStringLiteral("MyID"), newId()}, Pair{QStringLiteral("emailzl"), Drafts},
                               Pair{QStringLiteral("emailId"), emailId}, Pair{QStringLiteral("Rq"), rq},
                               Pair{QStringLiteral("Head"), vb::Trim(title)}, Pair{QStringLiteral("Heart"), text},
                               Pair{QStringLiteral("Tag"), QStringLiteral("temp_email")},
                               Pair{QStringLiteral("UnitID"), from.unitId}, Pair{QStringLiteral("unit"), from.unit},
                               Pair{QStringLiteral("NetMc"), from.netMc}, Pair{QStringLiteral("UserName"), from.userName},
                               Pair{QStringLiteral("userID"), from.userId}, Pair{QStringLiteral("ToUnitID"), r.unitId},
                               Pair{QStringLiteral("tounit"), r.unit}, Pair{QStringLiteral("tonetmc"), r.netMc},
                               Pair{QStringLiteral("toUsername"), r.userName}, Pair{QStringLiteral("touserid"), r.userId}});
    tx.commit();
    return emailId;
}

void updateDraft(const QString &emailId, const QString &title, const QString &text)
{
    Connection &cn = *ProcessConnection::get();
    Transaction tx(cn);
    // Addressees, folder and Tag stay as they were saved. One statement changes the rows together,
    // so the copies of a mail cannot drift apart.
    cn.Execute(QStringLiteral("UPDATE Net_Message SET Rq = ?, Head = ?, Heart = ? WHERE emailId = ?"),
               {Variant(now()), Variant(vb::Trim(title)), Variant(vb::Trim(text)), Variant(emailId)});
    tx.commit();
}

QList<QList<std::pair<QString, QString>>> rowsOf(const QString &emailId, const QString &operatorId)
{
    QList<QList<std::pair<QString, QString>>> out;
    auto cn = ProcessConnection::get();
    // SELECT * lets a column added to the table travel in the Net text without a change here, and
    // the order by rowid makes the rows go out in the order they were inserted.
    cn->forEachRow(QStringLiteral("SELECT * FROM Net_Message WHERE emailId = ? AND %1 ORDER BY rowid").arg(kMine),
                   {Variant(emailId), Variant(operatorId), Variant(operatorId)}, [&](const VariantList &r) {
                       const QStringList names = cn->lastColumnNames();
                       QList<std::pair<QString, QString>> row;
                       for (int i = 0; i < r.size(); ++i)
                           row.append({names.value(i), r.value(i).toText()});
                       out << row;
                       return true;
                   });
    return out;
}

QString netText(const QList<std::pair<QString, QString>> &row)
{
    QString toUnit;
    QString myId;
    QStringList pairs;
    for (const auto &[name, value] : row) {
        // Column names keep the spelling of the table, so they are compared in lower case; Tag and
        // tag both match.
        const QString lower = name.toLower();
        if (lower == QLatin1String("tounitid"))
            toUnit = value;
        if (lower == QLatin1String("myid"))
            myId = value;
        // The receiver must see a received mail, whatever state the sender's row is in: Tag
        // send_email goes out as tag~get_email, and a subfolder such as 发件箱\旧 as the plain inbox.
        if (lower == QLatin1String("tag"))
            pairs << QStringLiteral("tag") << QStringLiteral("get_email");
        else if (lower == QLatin1String("emailzl"))
            pairs << QStringLiteral("emailzl") << Inbox;
        else
            pairs << name << value;
    }
    return toUnit + QLatin1Char('~') + myId + QLatin1Char('~') + pairs.join(QLatin1Char('~'));
}

bool routed(const QString &emailId, const QString &operatorId)
{
    bool all = true;
    // Counts the rows whose unit has no route. With rows for U2, U3 and U3 and only U2 known the
    // count is 2, so the answer is false. A mail without rows counts 0 and gives true; fileAsSent
    // catches that case by its own result.
    ProcessConnection::get()->forEachRow(
        QStringLiteral("SELECT count(*) FROM Net_Message m WHERE m.emailId = ? AND (m.touserid = ? OR m.userID = ?) "
                       "AND NOT EXISTS (SELECT 1 FROM Login_Unit u WHERE u.UnitID = m.ToUnitID)"),
        {Variant(emailId), Variant(operatorId), Variant(operatorId)}, [&](const VariantList &r) {
            all = r.value(0).toInt32() == 0;
            return false;
        });
    return all;
}

bool fileAsSent(const QString &emailId, const QString &operatorId, const std::function<void(const QString &)> &announce)
{
    // Read before the UPDATE. The texts do not depend on the old Tag and folder, because netText
    // replaces both.
    const auto rows = rowsOf(emailId, operatorId);
    if (rows.isEmpty())
        return false;
    Connection &cn = *ProcessConnection::get();
    Transaction tx(cn);
    for (const auto &row : rows) {
        const QString text = netText(row);
        // The text is captured by value, since the callback runs after this loop step has ended.
        // If the transaction does not commit, no unit is told of a mail that was not filed.
        tx.afterCommit([announce, text] { announce(text); });
    }
    cn.Execute(QStringLiteral("UPDATE Net_Message SET emailzl = ?, Tag = 'send_email' WHERE emailId = ? AND %1").arg(kMine),
               {Variant(Sent), Variant(emailId), Variant(operatorId), Variant(operatorId)});
    tx.commit();
    return true;
}

void throwAway(const QString &emailId, const QString &operatorId)
{
    // The right-hand sides of an UPDATE read the old row, so lx receives the Tag from before
    // 'rubb_email'. The mail must not already be in the wastebasket: lx would then become
    // 'rubb_email' and restore would file the mail in the inbox.
    execMine(QStringLiteral("emailzl = '垃圾箱', lx = Tag, Tag = 'rubb_email'"), emailId, operatorId);
}

void deleteForGood(const QString &emailId, const QString &operatorId)
{
    Connection &cn = *ProcessConnection::get();
    Transaction tx(cn);
    cn.Execute(QStringLiteral("DELETE FROM Net_Message WHERE emailId = ? AND %1").arg(kMine),
               {Variant(emailId), Variant(operatorId), Variant(operatorId)});
    tx.commit();
}

void restore(const QString &emailId, const QString &operatorId)
{
    // The folder is derived from the kept Tag, so a mail thrown away from 收件箱\A comes back to 收件箱
    // itself. An empty or unknown lx counts as received mail.
    execMine(QStringLiteral("emailzl = CASE lx WHEN 'temp_email' THEN '草稿箱' WHEN 'send_email' THEN '发件箱' "
                            "ELSE '收件箱' END, "
                            "Tag = CASE lx WHEN 'temp_email' THEN 'temp_email' WHEN 'send_email' THEN 'send_email' "
                            "ELSE 'get_email' END, lx = ''"),
             emailId, operatorId);
}

void move(const QString &emailId, const QString &operatorId, const QString &folder)
{
    Connection &cn = *ProcessConnection::get();
    Transaction tx(cn);
    // Tag is left alone, so the target has to lie under the same root; otherwise folder and Tag
    // would contradict each other.
    cn.Execute(QStringLiteral("UPDATE Net_Message SET emailzl = ? WHERE emailId = ? AND %1").arg(kMine),
               {Variant(folder), Variant(emailId), Variant(operatorId), Variant(operatorId)});
    tx.commit();
}

QString rootOf(const QString &path)
{
    // The four root names have three characters each, so 收件箱\A is cut to 收件箱. A shorter text such
    // as 其他 stays whole and matches none.
    const QString root = path.left(3);
    for (const QString &r : {Inbox, Sent, Drafts, Wastebasket})
        if (root == r)
            return r;
    return QString();
}

} // namespace Mail
