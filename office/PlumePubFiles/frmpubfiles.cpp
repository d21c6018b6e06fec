/*
 * Shows the operator's sent and received documents in a folder tree, with a detail panel and a
 * second tree of recipients from other units. Selecting a record fills the panel and switches it
 * between a locked inbox view and an open outbox view. Sending validates the panel, plans the
 * recipients, stores one outbox row and hands one message per reached unit to the hub. Moving and
 * deleting only update the stored row, and after each change the list is reloaded with the id of
 * the row concerned.
 */
#include "frmpubfiles.h"

#include "common/moften.h"
#include "controls/KVTTree/kvttree.h"
#include "controls/KVTbutton/buttoncore.h"
#include "documentsend.h"
#include "office/OfficeForm/fileopener.h"
#include "office/OfficeForm/officedata.h"
#include "platform/messagebox.h"
#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/textrule.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace {

// These are the two root folders. Code below tests paths with startsWith, so a subfolder such as
// "收件箱\旧" counts as inbox too. The same texts are stored in filezl, so changing them would orphan
// existing rows.
const QString kOutbox = QStringLiteral("发件箱");
const QString kInbox = QStringLiteral("收件箱");
const QString kHint = QStringLiteral("提示");
const QString kNotice = QStringLiteral("请注意");

// Both queries must keep the same condition, or the tree would get folders without rows or rows
// without folders. Tag = 1 hides rows that Delete has marked with 0. The two placeholders are
// filled by listParams in this order.
TreeRecordSpec documentSpec()
{
    TreeRecordSpec s;
    s.table = QStringLiteral("pub_file");
    s.idColumn = QStringLiteral("myid");
    s.pathColumn = QStringLiteral("filezl");
    s.textColumn = QStringLiteral("filename");
    s.listSql = QStringLiteral("SELECT * FROM pub_file WHERE Tag = 1 AND (userid = ? OR ToUserID = ?) ORDER BY filezl");
    s.pathsSql = QStringLiteral("SELECT DISTINCT filezl FROM pub_file WHERE Tag = 1 AND (userid = ? OR ToUserID = ?) "
                                "ORDER BY filezl");
    return s;
}

} // namespace

FrmPubFiles::FrmPubFiles()
    : TreeRecordForm(QStringLiteral("FrmPubFiles"), QStringLiteral("公文处理"), 9000, 7200, documentSpec())
{
    QWidget *left = frame(skin(), QStringLiteral("Frame1"), QStringLiteral("公文箱"), 90, 0, 3300, 6800);
    makeTree(left, QStringLiteral("FileTree"), 90, 240, 3120, 6470, {false, true, true, true}, kOutbox + QLatin1Char(',') + kInbox);
    m_recipients = frame(skin(), QStringLiteral("Frame2"), QStringLiteral("收件人"), 3480, 0, 5430, 2700);
    m_unitTree = new KVTtree(m_recipients);
    m_unitTree->setObjectName(QStringLiteral("UnitTree"));
    m_unitTree->setGeometry(px(90), px(240), px(5250), px(2370));
    m_unitTree->setCheckboxes(true);
        m_unitTree->setPic1Visible(Variant(0));
    m_unitTree->setPic2Visible(Variant(0));
    m_unitTree->setPic3Visible(Variant(0));
    m_unitTree->setPic4Visible(Variant(0));

    QWidget *panel = frame(skin(), QStringLiteral("Frame3"), QString(), 3480, 2760, 5430, 4040);
    // The null entry marks row 2, where the file button takes the place of a label and becomes the
    // caption of the path box.
    const char *labels[5] = {"主题:", "摘要:", nullptr, "收件人:", "时间:"};
    QWidget *captions[5];
    for (int i = 0; i < 5; ++i) {
        const int top = 120 + i * 480;
        if (labels[i]) {
            auto *l = label(panel, QStringLiteral("Label%1").arg(i), QString::fromUtf8(labels[i]), 120, top + 30, 1000);
            captions[i] = l;
            // This label is kept because setPanelMode changes it between recipient and sender.
            if (i == 3)
                m_lblPeople = l;
        } else {
            m_cmdFile = button(panel, QStringLiteral("cmdFile"), QStringLiteral("文件(&F):"), 60, top, 1050, 300);
            m_cmdFile->setBorderStyle(0);
            captions[i] = m_cmdFile;
        }
        m_box[i] = lineBox(panel, QStringLiteral("TxtDat_%1").arg(i), 1150, top, 4150);
        // Path, people and time are filled by code only: the path by the file chooser, the others
        // from the record shown.
        if (i >= 2)
            m_box[i]->setReadOnly(true);
        addBox(m_box[i], captions[i], BoxRules::basic());
    }
    setEnterOrder({m_box[0], m_box[1], m_box[2], m_box[3], m_box[4]});
    const char *names[5] = {"cmdSend", "cmdOpen", "cmdMove", "cmdDel", "cmdClose"};
    const char *texts[5] = {"发送(&S)", "打开(&O)", "转移(&M)", "删除(&D)", "关闭(&C)"};
    ButtonCore *buttons[5];
    for (int i = 0; i < 5; ++i)
        buttons[i] = button(panel, QString::fromLatin1(names[i]), QString::fromUtf8(texts[i]), 120 + i * 1050, 3450, 1000);
    m_cmdSend = buttons[0];

    connect(m_cmdFile, &ButtonCore::Click, this, [this] {
        const QString path = chooseExistingFile(QStringLiteral("文件不存在，是否退出？"), kNotice, MsgStyle::YesNo,
                                                MsgAnswer::No);
        // An empty result means that no file was chosen, and the earlier path then stays in the
        // box.
        if (!path.isEmpty())
            m_box[2]->setText(path);
        m_box[2]->setFocus();
    });
    connect(buttons[0], &ButtonCore::Click, this, [this] { SendDocument(); });
    connect(buttons[1], &ButtonCore::Click, this, [this] { Open(); });
    connect(buttons[2], &ButtonCore::Click, this, [this] { Move(); });
    connect(buttons[3], &ButtonCore::Click, this, [this] { Delete(); });
    connect(buttons[4], &ButtonCore::Click, this, [this] { closeForm(); });
    connect(tree(), &KVTtree::DblClick, this, [this] { Open(); });
    // An outbox entry without children opens the panel for a new document. Only people and time
    // are cleared; subject, summary and path stay, so text already entered is not lost.
    connect(tree(), &KVTtree::SelectItem, this, [this](const QString &, int children) {
        if (children == 0 && category().startsWith(kOutbox)) {
            setPanelMode(false);
            m_box[3]->clear();
            m_box[4]->clear();
        }
    });
}

// The boxes are cleared before the reload, because the reload may fill them from a record. The
// recipient tree is loaded only here, so sending, moving or deleting does not rebuild it and the
// checks stay set.
void FrmPubFiles::start()
{
    openWindow();
    for (QLineEdit *b : m_box)
        b->clear();
    LoadRecipientTree();
    reload(0);
    show();
}

void FrmPubFiles::onClosing()
{
    TreeRecordForm::onClosing();
    m_users.setRs(nullptr);
    m_userPaths.setRs(nullptr);
}

// The operator's id is given twice, once for documents sent by the operator and once for those
// addressed to the operator.
VariantList FrmPubFiles::listParams() const
{
    const QString me = sys(HubSys::OperatorId);
    return {Variant(me), Variant(me)};
}

// Fills the recipient tree from two queries with one shared condition: the users themselves, and
// the distinct dwzl paths that form their folders. Users without a dwzl path are left out, as they
// would have no place in the tree. A null unitid is compared as empty text, since a comparison
// with null would drop the row.
void FrmPubFiles::LoadRecipientTree()
{
    // Every user of another unit (units compare by the text rule).
    const QString otherUnit = QStringLiteral("ifnull(dwzl, '') <> '' AND %1 <> ?")
                                  .arg(TextRule::sql(QStringLiteral("ifnull(unitid, '')")));
    const Variant company(sys(HubSys::CompanyId));
    m_users.SetData(QStringLiteral("SELECT username, dwzl, userid FROM Login_User WHERE %1 ORDER BY dwzl").arg(otherUnit),
                    {company});
    m_userPaths.SetData(QStringLiteral("SELECT DISTINCT dwzl FROM Login_User WHERE %1 ORDER BY dwzl").arg(otherUnit),
                        {company});
    m_unitTree->setCheckboxes(true);
    m_unitTree->Start(m_users.Rs().get(), QStringLiteral("dwzl"), QStringLiteral("username"), QStringLiteral("userid"), 0,
                      QString(), m_userPaths.Rs().get());
}

// Clears subject, summary and path only when the list is empty, as no record will then overwrite
// what a former one left there.
void FrmPubFiles::beforeTreeStart()
{
    if (!hasRows())
        for (int i = 0; i < 3; ++i)
            m_box[i]->clear();
}

void FrmPubFiles::setPanelMode(bool inbox)
{
    m_box[0]->setReadOnly(inbox);
    m_box[1]->setReadOnly(inbox);
    m_cmdFile->setEnabled(!inbox);
    m_cmdSend->setEnabled(!inbox);
    m_lblPeople->setText(inbox ? QStringLiteral("发送者:") : QStringLiteral("收件人:"));
    if (!inbox)
        m_recipients->show();
}

// Fills the panel from the current row. The folder decides the view: under the inbox, box 3 shows
// who sent the document, elsewhere it shows the names it went to.
void FrmPubFiles::showRecord()
{
    auto rs = rows();
    m_box[0]->setText(rs->value(QStringLiteral("FileTitle")).toText());
    m_box[1]->setText(rs->value(QStringLiteral("fileinf")).toText());
    m_box[2]->setText(rs->value(QStringLiteral("filedir")).toText());
    m_box[4]->setText(vb::Trim(rs->value(QStringLiteral("DTime")).toText()));
    const bool inbox = category().startsWith(kInbox);
    setPanelMode(inbox);
    m_box[3]->setText(rs->value(inbox ? QStringLiteral("filesender") : QStringLiteral("tousername")).toText());
}

// The checks run in order: path given, name allowed, file present, someone checked, some unit on
// line. The first that fails shows its message and returns before anything is stored or sent. The
// texts are then collected once in doc, so the outbox row and all messages carry the same subject,
// sender and time.
void FrmPubFiles::SendDocument()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    const QString path = vb::Trim(m_box[2]->text());
    if (path.isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("请选择要发送的文件"), 10, MsgStyle::Information, kHint);
        return;
    }
    if (DocumentSend::forbiddenName(DocumentSend::fileNameOf(path))) {
        mOften::ShowMessageBox(QStringLiteral("文件名不能包括以下字符:/*\"?<>|"), 10, MsgStyle::Information, kHint);
        return;
    }
    if (!QFileInfo(path).isFile()) {
        mOften::ShowMessageBox(QStringLiteral("文件不存在"), 10, MsgStyle::Information, kNotice);
        return;
    }
    if (m_unitTree->checkItem().isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("请选择收件人"), 10, MsgStyle::Information, kNotice);
        return;
    }
    const DocumentSend::Plan plan = DocumentSend::planSend(m_unitTree->checkItem());
    // Users may be checked and still all drop out of the plan, because they no longer exist or
    // their unit is off line, so this needs a test of its own.
    if (plan.groups.isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("收件人所在的公司不在网络中，不能发送公文！"), 10, MsgStyle::Information, kHint);
        return;
    }
    DocumentSend::Document doc;
    doc.path = path;
    doc.subject = vb::Trim(m_box[0]->text());
    doc.summary = m_box[1]->text();
    doc.senderName = sys(HubSys::OperatorName);
    doc.senderId = sys(HubSys::OperatorId);
    doc.sent = vb::now();
    const QString names = plan.reachedNames.join(QLatin1Char(','));
    // The id is made before the insert so that the reload below can find the new row again.
    const QString id = RowIdentity::next();
    {
        Connection &cn = *ProcessConnection::get();
        Transaction tx(cn);
        // One row covers the whole sending, however many units it reaches; tousername lists every
        // reached user.
        OfficeData::insertRow(m_spec.table,
                              {Pair{QStringLiteral("FileName"), DocumentSend::fileNameOf(path)},
                               Pair{QStringLiteral("FileTitle"), doc.subject}, Pair{QStringLiteral("fileinf"), doc.summary},
                               Pair{QStringLiteral("userid"), doc.senderId}, Pair{QStringLiteral("tousername"), names},
                               Pair{QStringLiteral("filesender"), doc.senderName}, Pair{QStringLiteral("filedir"), path},
                               Pair{QStringLiteral("filezl"), kOutbox},
                               Pair{QStringLiteral("DTime"), doc.sent.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                               Pair{QStringLiteral("Tag"), 1}, Pair{QStringLiteral("MyID"), id}});
        for (const DocumentSend::UnitGroup &g : plan.groups) {
            // The unit id and an empty field precede the record, as in "U2~~FileName~...". Each
            // unit's record gets a fresh MyId, different from that of the outbox row.
            const QString text = g.unitId + QStringLiteral("~~") + DocumentSend::recordText(doc, RowIdentity::next(), g.userIds);
            // The message is held back until the commit, so no unit hears of a document whose
            // outbox row was not stored. Path and text are captured by value because the loop
            // variables are gone by then.
            tx.afterCommit([this, path, text] { say(QString::fromLatin1(HubLabel::Net), QStringLiteral("SendFile"), path, text); });
        }
        tx.commit();
    }
    reload(1, id);
    mOften::ShowMessageBox(QStringLiteral("已成功发送给：") + names, 10, MsgStyle::Information, kHint);
}

// Moves the located record into the folder now selected in the tree: the user picks a record, then
// a folder, then presses the button.
void FrmPubFiles::Move()
{
    HandlerGuard guard(this);
    if (!guard || !locateCurrent())
        return;
    const QString target = category();
    const QString folder = rows()->value(QStringLiteral("filezl")).toText();
    // A record stays under its own root. From "收件箱" to "收件箱\旧" is allowed, from "收件箱" to "发件箱" is
    // not. Such a move, an empty target and the folder it is already in all end without a message.
    const bool crossing = (target.startsWith(kInbox) && folder.startsWith(kOutbox))
        || (target.startsWith(kOutbox) && folder.startsWith(kInbox));
    if (crossing || target.isEmpty() || target == folder)
        return;
    const QString id = currentId();
    OfficeData::updateRow(m_spec.table, m_spec.idColumn, id, {Pair{QStringLiteral("filezl"), target}});
    reload(3, id);
}

// Keeps the row in the table and sets Tag to 0, after which neither list query returns it.
// Answering No leaves it untouched.
void FrmPubFiles::Delete()
{
    HandlerGuard guard(this);
    if (!guard || !locateCurrent())
        return;
    if (mOften::ShowMessageBox(QStringLiteral("真的删除吗？"), 10, MsgStyle::YesNo | MsgStyle::Question,
                               QStringLiteral("请确认"))
        == MsgAnswer::No)
        return;
    const QString id = currentId();
    OfficeData::updateRow(m_spec.table, m_spec.idColumn, id, {Pair{QStringLiteral("Tag"), 0}});
    reload(2, id);
}

// Opens the path shown in the panel, which may be a stored document or a file just chosen and not
// yet sent.
void FrmPubFiles::Open()
{
    FileOpener::open(vb::Trim(m_box[2]->text()));
}

void registerPlumePubFiles()
{
    registerForm<FrmPubFiles>(QStringLiteral("PlumePubFiles.clsPubFiles"));
}
