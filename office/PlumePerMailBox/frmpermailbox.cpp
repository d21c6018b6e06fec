/*
 * Shows the operator's mails in a tree of fixed folders and lets him write, send, file and delete
 * them. The functions in Mail do the database work; the form passes them the chosen identity and
 * reloads the tree afterwards. The title of the panel serves as state: NewMail() sets it to 新邮件,
 * and Save() and Send() read it through isNewMail() to decide between creating a draft and using
 * the chosen one. showRecord() derives captions, locks and buttons from the root of the chosen
 * folder. A new mail is sent by saving it as a draft first and then filing that draft as sent.
 */
#include "frmpermailbox.h"

#include "common/moften.h"
#include "controls/DropTree/droptree.h"
#include "controls/KVTTree/kvttree.h"
#include "controls/KVTbutton/buttoncore.h"
#include "mail.h"
#include "office/OfficeForm/officedata.h"
#include "platform/messagebox.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

const QString kHint = QStringLiteral("提示");
// More than a caption: isNewMail() compares the panel title with it, so no other state of the
// panel may use this text.
const QString kNewMail = QStringLiteral("新邮件");
// Goes into the SQL as it stands, so each name carries its own quotes.
const QString kMailKinds = QStringLiteral("'temp_email', 'send_email', 'get_email', 'rubb_email'");

TreeRecordSpec mailSpec()
{
    // Both queries share this condition, and each therefore needs the two values of listParams().
    // Rows with an empty or null folder are left out, as they have no place in the tree. A mail
    // can have several rows, one per recipient, under the same emailId; DISTINCT reduces them to
    // one entry.
    const QString where = QStringLiteral(" FROM Net_Message WHERE (touserid = ? OR userID = ?) AND ifnull(emailzl, '') <> '' "
                                         "AND Tag IN (%1)")
                              .arg(kMailKinds);
    TreeRecordSpec s;
    s.table = QStringLiteral("Net_Message");
    s.idColumn = QStringLiteral("emailId");
    s.pathColumn = QStringLiteral("emailzl");
    s.textColumn = QStringLiteral("Head");
    s.listSql = QStringLiteral("SELECT DISTINCT emailId, Head, emailzl") + where + QStringLiteral(" ORDER BY Head");
    s.pathsSql = QStringLiteral("SELECT DISTINCT emailzl") + where;
    return s;
}

// Either column is enough. A row with Tag rubb_email and lx send_email counts as written by the
// operator, one with rubb_email and get_email as received. This decides whether the other party is
// a recipient or the sender.
bool writtenByMe(const QString &tag, const QString &lx)
{
    for (const QString &t : {tag, lx})
        if (t == QLatin1String("send_email") || t == QLatin1String("temp_email"))
            return true;
    return false;
}

// Ignores case in column names and gives an empty string for a missing column, so callers can't
// tell that apart from an empty value.
QString value(const QList<std::pair<QString, QString>> &row, const char *column)
{
    for (const auto &[name, v] : row)
        if (name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return v;
    return QString();
}

} // namespace

FrmPerMailBox::FrmPerMailBox()
    : TreeRecordForm(QStringLiteral("FrmPerMailBox"), QStringLiteral("个人电子邮箱"), 9300, 7200, mailSpec())
{
    setBoxLook({Units::vbColor(0xC000), Qt::white, Qt::black, OfficeColors::desktop()});
    QWidget *left = frame(skin(), QStringLiteral("Frame1"), QString(), 90, 0, 3000, 6800);
    makeTree(left, QStringLiteral("KVTtree"), 60, 60, 2880, 6680, {false, true, true, true},
             QStringList{Mail::Sent, Mail::Inbox, Mail::Drafts, Mail::Wastebasket}.join(QLatin1Char(',')));
    // The cast is not checked at run time. It relies on frame() making a QGroupBox, whose title
    // the form uses as its state.
    m_panel = static_cast<QGroupBox *>(frame(skin(), QStringLiteral("Frame2"), QStringLiteral("邮件"), 3180, 0, 6030, 6200));
    m_cmdSele = button(m_panel, QStringLiteral("cmdSele"), QStringLiteral("收件人"), 120, 300, 1000, 300);
    m_drop = new DropTree(m_panel);
    m_drop->setObjectName(QStringLiteral("DropTree"));
    m_drop->setGeometry(px(1200), px(300), px(4650), px(300));
    m_drop->setCheckboxes(true);
    const char *labels[3] = {"邮件标题:", "所属单位", " 日 期:"};
    for (int i = 0; i < 3; ++i) {
        // Gives the rows 780, 1230 and 1680; the text box starts at 2200, so a fourth row would
        // not fit above it.
        const int top = 780 + i * 450;
        auto *l = label(m_panel, QStringLiteral("Label%1").arg(i + 1), QString::fromUtf8(labels[i]), 120, top + 30, 1050);
        m_box[i] = lineBox(m_panel, QStringLiteral("txtDat_%1").arg(i), 1200, top, 4650);
        addBox(m_box[i], l, BoxRules::basic());
    }
    // These two boxes stay locked for good; setReadOnly() switches only the title and the text.
    m_box[1]->setReadOnly(true);
    m_box[2]->setReadOnly(true);
    QFont bold = m_box[1]->font();
    bold.setBold(true);
    m_box[1]->setFont(bold);
    QFont italic = m_box[2]->font();
    italic.setItalic(true);
    m_box[2]->setFont(italic);
    m_text = textBox(m_panel, QStringLiteral("txtDat_3"), 120, 2200, 5790, 3850);
    addBox(m_text, nullptr, BoxRules::basic());
    setEnterOrder({m_box[0], m_box[1], m_box[2]});

    const char *names[5] = {"cmdSend", "cmdNew", "cmdSave", "cmdDel", "cmdMove"};
    const char *texts[5] = {"发送(&G)", "新邮件(&A)", "保存(&S)", "删除(&D)", "移动(&M)"};
    ButtonCore *buttons[5];
    for (int i = 0; i < 5; ++i) {
        // The fifth button starts at 3900 + 4 * 1070 = 8180 and ends at 9180, just inside the
        // form's width of 9300. A further button would need a smaller step.
        buttons[i] = button(skin(), QString::fromLatin1(names[i]), QString::fromUtf8(texts[i]), 3900 + i * 1070, 6300, 1000);
        buttons[i]->setBorderStyle(0);
    }
    // The indexes follow the order of the names array, so a change there has to be repeated here
    // and in the connections below.
    m_cmdSend = buttons[0];
    m_cmdSave = buttons[2];
    m_cmdMove = buttons[4];
    connect(buttons[0], &ButtonCore::Click, this, [this] { Send(); });
    connect(buttons[1], &ButtonCore::Click, this, [this] { NewMail(); });
    connect(buttons[2], &ButtonCore::Click, this, [this] { Save(); });
    connect(buttons[3], &ButtonCore::Click, this, [this] { Delete(); });
    connect(buttons[4], &ButtonCore::Click, this, [this] { MoveOrRestore(); });
    // With no mail in the sent folder there is no record to show, so the panel is given the state
    // of sent mail here: locked and without sending.
    connect(tree(), &KVTtree::SelectItem, this, [this](const QString &, int) {
        if (category() == Mail::Sent && !hasRows()) {
            m_cmdSele->setCaption(QStringLiteral("收件人"));
            m_cmdSend->setEnabled(false);
            setReadOnly(true);
            setPanelTitle(QStringLiteral("已发送邮件"));
            m_drop->setCmdEnabled(false);
        }
    });
}

void FrmPerMailBox::start()
{
    openWindow();
    reload(0);
    FillRecipientPicker();
    show();
}

QString FrmPerMailBox::me() const
{
    return sys(HubSys::OperatorId);
}

// The operator's number is passed twice, once for touserid and once for userID, in the order of
// the placeholders in mailSpec().
VariantList FrmPerMailBox::listParams() const
{
    return {Variant(me()), Variant(me())};
}

// Titles should be changed only through here, so that the property and the title isNewMail() reads
// don't drift apart.
void FrmPerMailBox::setPanelTitle(const QString &title)
{
    m_panel->setTitle(title);
    m_panel->setProperty("Caption", title); // what tests and scripts read
}

bool FrmPerMailBox::isNewMail() const
{
    return m_panel->title() == kNewMail;
}

void FrmPerMailBox::setReadOnly(bool locked)
{
    m_box[0]->setReadOnly(locked);
    m_text->setReadOnly(locked);
}

// Empties the panel so that an earlier mail does not remain on view when the reloaded tree has
// none to show.
void FrmPerMailBox::beforeTreeStart()
{
    for (QLineEdit *b : m_box)
        b->clear();
    m_text->clear();
    m_drop->setText(QString());
}

void FrmPerMailBox::FillRecipientPicker()
{
    // The first unit that is set decides: 4 with a superior unit, else 3 with a network, else 2. A
    // unit in a network but without a superior thus gives 3=User.
    const int level = !sys(HubSys::SuperiorUnitId).isEmpty() ? 4 : !sys(HubSys::NetworkId).isEmpty() ? 3 : 2;
    m_drop->setSetLvPic(QString::number(level) + QStringLiteral("=User"));
    m_drop->Start({}, QStringLiteral("4"));
    DropEntries entries;
    for (const QStringList &e : Mail::recipientEntries(sys(HubSys::CompanyId))) {
        // The order of the texts matters, because SaveNewMailAsDraft() later takes values 1 to 5
        // of a ticked entry by position.
        auto entry = std::make_shared<VariantList>();
        for (const QString &t : e)
            entry->append(Variant(t));
        entries << entry;
    }
    m_drop->Start(entries);
}

void FrmPerMailBox::showRecord()
{
    const auto rows = Mail::rowsOf(currentId(), me());
    // Starts from the most restricted state and lets the branches below loosen it, so nothing
    // stays enabled from the mail shown before. Only the drafts branch unlocks the boxes and
    // allows saving and sending.
    m_cmdSend->setEnabled(false);
    m_cmdSave->setEnabled(false);
    setReadOnly(true);
    m_cmdMove->setCaption(QStringLiteral("移动(&M)"));
    // Stays off for drafts as well: the recipients are fixed once a draft is saved, and
    // updateDraft() receives only its title and text. NewMail() switches the picker on again.
    m_drop->setCmdEnabled(false);
    m_drop->setText(QString());
    m_box[1]->clear();
    const QString root = Mail::rootOf(category());
    const QString tag = rows.isEmpty() ? QString() : value(rows.first(), "Tag");
    const QString lx = rows.isEmpty() ? QString() : value(rows.first(), "lx");
    if (root == Mail::Sent) {
        m_cmdSele->setCaption(QStringLiteral("收件人"));
        setPanelTitle(QStringLiteral("已发送邮件"));
    } else if (root == Mail::Inbox) {
        m_cmdSele->setCaption(QStringLiteral("发件人"));
        setPanelTitle(QStringLiteral("接收邮件"));
        if (!rows.isEmpty())
            m_box[1]->setText(value(rows.first(), "NetMc") + QStringLiteral("  ") + value(rows.first(), "unit"));
    } else if (root == Mail::Drafts) {
        m_cmdSele->setCaption(QStringLiteral("收件人"));
        m_cmdSend->setEnabled(true);
        m_cmdSave->setEnabled(true);
        setReadOnly(false);
        setPanelTitle(Mail::Drafts);
    } else if (root == Mail::Wastebasket) {
        // The wastebasket holds both written and received mail, so the caption depends on the row
        // and not on the folder.
        m_cmdSele->setCaption(writtenByMe(tag, lx) ? QStringLiteral("收件人") : QStringLiteral("发件人"));
        m_cmdMove->setCaption(QStringLiteral("还原(&M)"));
        setPanelTitle(Mail::Wastebasket);
    }
    // Tested only here so that captions and locks follow the folder even when the mail has no
    // rows.
    if (rows.isEmpty())
        return;
    m_box[0]->setText(value(rows.first(), "Head"));
    m_box[2]->setText(value(rows.first(), "Rq"));
    m_text->setPlainText(value(rows.first(), "Heart"));
    QStringList names;
    // Each row contributes one name: two rows written to A and B show as A,B, while a received
    // mail shows its sender.
    for (const auto &row : rows)
        names << (writtenByMe(value(row, "Tag"), value(row, "lx")) ? value(row, "toUsername") : value(row, "UserName"));
    m_drop->setText(names.join(QLatin1Char(',')));
}

// Writes nothing to the database; the mail exists only in the boxes until it is saved or sent.
// Setting the title is what makes Save() and Send() treat it as new.
void FrmPerMailBox::NewMail()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    for (QLineEdit *b : m_box)
        b->clear();
    m_text->clear();
    setPanelTitle(kNewMail);
    m_cmdSele->setCaption(QStringLiteral("收件人"));
    m_cmdSele->setEnabled(true);
    m_cmdSend->setEnabled(true);
    m_cmdSave->setEnabled(true);
    setReadOnly(false);
    m_drop->setText(QString());
    m_drop->setCmdEnabled(true);
    FillRecipientPicker();
}

bool FrmPerMailBox::filled(bool newMail)
{
    if (vb::Trim(m_box[0]->text()).isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("请输入邮件的标题！"), 10, MsgStyle::Information, kHint);
        m_box[0]->setFocus();
        return false;
    }
    // The names shown are enough for a stored draft, whose recipients are already in its rows. A
    // new mail needs ticked entries, because its rows are made from them.
    if (vb::Trim(m_drop->Text()).isEmpty() || (newMail && m_drop->checkItem().isEmpty())) {
        mOften::ShowMessageBox(QStringLiteral("请选择收件人！"), 10, MsgStyle::Information, kHint);
        return false;
    }
    if (vb::Trim(m_text->toPlainText()).isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("请输入邮件内容！"), 10, MsgStyle::Information, kHint);
        return false;
    }
    return true;
}

// The reload shows the saved draft and so replaces the panel title. After this call isNewMail() no
// longer answers true, and callers must use the identity returned here.
QString FrmPerMailBox::SaveNewMailAsDraft()
{
    const DropEntries checked = m_drop->checkItem();
    if (checked.isEmpty())
        return QString();
    Mail::Sender from{sys(HubSys::CompanyId), sys(HubSys::CompanyName), sys(HubSys::NetworkName),
                      sys(HubSys::OperatorName), me()};
    QList<Mail::Recipient> to;
    for (const DropEntry &e : checked)
        to << Mail::Recipient{e->value(1).toText(), e->value(2).toText(), e->value(3).toText(), e->value(4).toText(),
                              e->value(5).toText()};
    const QString emailId = Mail::saveDraft(from, to, m_box[0]->text(), m_text->toPlainText());
    reload(1, emailId);
    return emailId;
}

void FrmPerMailBox::Save()
{
    HandlerGuard guard(this);
    // Passes false even for a new mail, so names without a tick get past this point; the empty
    // result of SaveNewMailAsDraft() catches that case below.
    if (!guard || !filled(false))
        return;
    if (!isNewMail()) {
        const QString emailId = currentId();
        Mail::updateDraft(emailId, m_box[0]->text(), m_text->toPlainText());
        reload(3, emailId);
        return;
    }
    if (SaveNewMailAsDraft().isEmpty())
        mOften::ShowMessageBox(QStringLiteral("请选择收件人！"), 10, MsgStyle::Information, kHint);
}

void FrmPerMailBox::Send()
{
    HandlerGuard guard(this);
    // Read once at the start, because saving the draft further down changes the title it is taken
    // from.
    const bool newMail = isNewMail();
    if (!guard || !filled(newMail))
        return;
    const QString role = sys(HubSys::NetRole);
    const QString server = sys(HubSys::ServerUnitId);
    if (role == QLatin1String("3") && server.isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("未有代理服务器，不能发送邮件！"), 10, MsgStyle::Information, kHint);
        return;
    }
    // No way out: a client unit whose proxy server is off line, a unit in no
    // network, or an addressee unit without a route. Nothing is sent.
    bool offline = (role == QLatin1String("3") && !OfficeData::IsUnitOnline(server)) || sys(HubSys::NetworkId).isEmpty();
    // One addressee in an unknown unit holds back the whole mail. Once offline is true, the ||
    // skips the remaining lookups.
    if (!offline && newMail) {
        for (const DropEntry &e : m_drop->checkItem())
            offline = offline || !OfficeData::unitKnown(e->value(1).toText());
    } else if (!offline) {
        offline = !Mail::routed(currentId(), me());
    }
    if (offline) {
        if (newMail) {
            // Any answer except No saves the draft, so the written text is not lost when the
            // question is closed in another way.
            if (mOften::ShowMessageBox(QStringLiteral("网络尚未接通,要保存此邮件到草稿箱吗？"), 10,
                                       MsgStyle::YesNo | MsgStyle::Information, kHint)
                != MsgAnswer::No)
                SaveNewMailAsDraft();
        } else {
            mOften::ShowMessageBox(QStringLiteral("网络尚未接通！"), 10, MsgStyle::Information, kHint);
        }
        return;
    }
    // A new mail gets its identity only now, after the route has been checked, so a refused
    // sending leaves no draft behind unasked. filled(true) has already made sure that a recipient
    // is ticked.
    const QString emailId = newMail ? SaveNewMailAsDraft() : currentId();
    // The texts to be announced come back through this function, which passes them on with the
    // form's own say().
    const bool sent = Mail::fileAsSent(emailId, me(), [this](const QString &text) {
        say(QString::fromLatin1(HubLabel::Net), QStringLiteral("0"), QStringLiteral("Net_Message"), text);
    });
    if (!sent) {
        mOften::ShowMessageBox(QStringLiteral("请添加新的邮件"), 10, MsgStyle::Information, QStringLiteral("请注意"));
        return;
    }
    reload(3, emailId);
}

// The operator's rows of the chosen mail (none without a chosen mail).
QList<QList<std::pair<QString, QString>>> FrmPerMailBox::chosenRows()
{
    return currentId().isEmpty() ? QList<QList<std::pair<QString, QString>>>() : Mail::rowsOf(currentId(), me());
}

// Works in two stages: a mail goes to the wastebasket first and is removed for good only when
// deleted there.
void FrmPerMailBox::Delete()
{
    HandlerGuard guard(this);
    // If the guard refuses, the list stays empty, so the one test below covers a refused call, no
    // chosen mail and a mail without rows.
    const auto rows = guard ? chosenRows() : QList<QList<std::pair<QString, QString>>>();
    if (rows.isEmpty())
        return;
    const QString emailId = currentId();
    // Taken from the folder stored in the row, not from the tree. Using the root makes subfolders
    // of the wastebasket count too.
    const bool forGood = Mail::rootOf(value(rows.first(), "emailzl")) == Mail::Wastebasket;
    const QString prompt = forGood ? QStringLiteral("确实要砌底删除这些邮件吗?") : QStringLiteral("真的删除吗？");
    // The reverse of the question in Send(): anything other than a clear Yes leaves the mail
    // alone.
    if (mOften::ShowMessageBox(prompt, 10, MsgStyle::YesNo | MsgStyle::Question, QStringLiteral("请确认"))
        != MsgAnswer::Yes)
        return;
    if (forGood)
        Mail::deleteForGood(emailId, me());
    else
        Mail::throwAway(emailId, me());
    reload(forGood ? 2 : 3, emailId);
}

void FrmPerMailBox::MoveOrRestore()
{
    HandlerGuard guard(this);
    const auto rows = guard ? chosenRows() : QList<QList<std::pair<QString, QString>>>();
    if (rows.isEmpty())
        return;
    const QString emailId = currentId();
    const QString folder = value(rows.first(), "emailzl");
    // Both the panel and the stored folder must say wastebasket. If another folder's panel is on
    // view, the click is treated as a move.
    if (m_panel->title() == Mail::Wastebasket && Mail::rootOf(folder) == Mail::Wastebasket) {
        Mail::restore(emailId, me());
        reload(3, emailId);
        return;
    }
    // The target is the folder now chosen in the tree, while folder is where the mail is stored;
    // if they are equal there is nothing to move.
    const QString target = category();
    if (target.isEmpty() || target == folder)
        return;
    const QString targetRoot = Mail::rootOf(target);
    // Mail moves only below its own root, because the root decides how it is treated. A draft
    // moved to the sent folder would appear as sent without having been sent.
    if (targetRoot != Mail::rootOf(folder)) {
        mOften::ShowMessageBox(Mail::rootOf(folder) + QStringLiteral("的邮件不能移到")
                                   + (targetRoot.isEmpty() ? target : targetRoot) + QStringLiteral("中"),
                               10, MsgStyle::Information, QStringLiteral("请注意"));
        return;
    }
    Mail::move(emailId, me(), target);
    reload(3, emailId);
}

// Links the name used for creating the form to its class; it has to run before the form is asked
// for.
void registerPlumePerMailBox()
{
    registerForm<FrmPerMailBox>(QStringLiteral("PlumePerMailBox.clsPerMailBox"));
}
