/*
 * Keeps the list of meetings in a folder tree with a panel of four boxes and a content text beside
 * it. Selecting a meeting fills the panel; adding and changing read it back, check that it is
 * complete and not a duplicate, write the row and reload the tree with the row's id. The base
 * class supplies the tree, the current row and the deletion. Column names and boxes are matched
 * purely by index, so their order must stay the same throughout.
 */
#include "frmpubmeet.h"

#include "common/moften.h"
#include "controls/KVTTree/kvttree.h"
#include "controls/KVTbutton/buttoncore.h"
#include "platform/messagebox.h"
#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/recordset.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

const QString kNotice = QStringLiteral("请注意");
// Entry i belongs to m_boxes[i] and to entry i of trimmedBoxes. Reordering one of them alone would
// write values into the wrong columns.
const char *const kColumns[4] = {"meethead", "meetDd", "meettime", "meetren"};

// The queries take no parameters, so the list holds every meeting, whoever entered it, in rowid
// order.
TreeRecordSpec meetingSpec()
{
    TreeRecordSpec s;
    s.table = QStringLiteral("pub_meeting");
    s.idColumn = QStringLiteral("myid");
    s.pathColumn = QStringLiteral("meetlx");
    s.textColumn = QStringLiteral("meethead");
    s.listSql = QStringLiteral("SELECT * FROM pub_meeting ORDER BY rowid");
    s.pathsSql = QStringLiteral("SELECT DISTINCT meetlx FROM pub_meeting");
    s.chooseOnReload = false;
    return s;
}

} // namespace

FrmPubMeet::FrmPubMeet() : TreeRecordForm(QStringLiteral("FrmPubMeet"), QStringLiteral("会议安排"), 9510, 6735, meetingSpec())
{
    makeTree(skin(), QStringLiteral("KVTtree1"), 60, 60, 3510, 6045, {true, true, true, true});
    QWidget *frame1 = frame(skin(), QStringLiteral("Frame1"), QStringLiteral("会议安排"), 3660, 0, 5760, 6105);
    // The null entry marks the time row, where a button that opens the calendar stands in for the
    // label.
    const char *labels[4] = {"会议标题", "会议地点", nullptr, "会议人物"};
    const char *names[4] = {"txtHead", "txtPlace", "txtTime", "txtRen"};
    QWidget *captions[4] = {};
    for (int i = 0; i < 4; ++i) {
        const int top = 360 + i * 480;
        if (labels[i]) {
            captions[i] = label(frame1, QStringLiteral("Label%1").arg(i + 1), QString::fromUtf8(labels[i]), 120, top + 30,
                                1200);
        } else {
            auto *b = button(frame1, QStringLiteral("cmdTime"), QStringLiteral("会议时间(&T)"), 60, top, 1260, 300);
            b->setBorderStyle(0);
            captions[i] = b;
            // The calendar is created further down. That works because the lambda reads m_calendar
            // only when the button is clicked.
            connect(b, &ButtonCore::Click, this, [this] {
                m_calendar->toggle(m_boxes[2]->text(), 4110, 1920);
            });
        }
        m_boxes[i] = lineBox(frame1, QString::fromLatin1(names[i]), 1380, top, 4200);
        addBox(m_boxes[i], captions[i], BoxRules::basic());
    }
    QWidget *frame2 = frame(frame1, QStringLiteral("Frame2"), QStringLiteral("会议内容"), 120, 2280, 5520, 3150);
    m_text = textBox(frame2, QStringLiteral("txtHeart"), 120, 300, 5280, 2730);
    addBox(m_text, frame2, BoxRules::basic());
    setEnterOrder({m_boxes[0], m_boxes[1], m_boxes[2], m_boxes[3]});

    const int bottom = 5550;
    auto *cmdAdd = button(frame1, QStringLiteral("cmdAdd"), QStringLiteral("添加(&A)"), 1380, bottom);
    auto *cmdDel = button(frame1, QStringLiteral("cmdDel"), QStringLiteral("删除(&D)"), 2460, bottom);
    auto *cmdChange = button(frame1, QStringLiteral("cmdChange"), QStringLiteral("修改(&E)"), 3540, bottom);
    auto *cmdClose = button(frame1, QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"), 4620, bottom);

    m_calendar = new CalendarPopup(skin(), QStringLiteral("MonthView1"));
    // The calendar yields only a day, so the present hour and minute are appended: a day picked at
    // 09:30 ends in " 09:30". The user can then correct the time, as the box has the focus.
    connect(m_calendar, &CalendarPopup::chosen, this, [this](const QDate &day) {
        m_boxes[2]->setText(vb::dayText(day) + QLatin1Char(' ') + vb::now().toString(QStringLiteral("HH:mm")));
        m_boxes[2]->setFocus();
    });
    connect(cmdAdd, &ButtonCore::Click, this, [this] { Add(); });
    connect(cmdDel, &ButtonCore::Click, this, [this] { Delete(); });
    connect(cmdChange, &ButtonCore::Click, this, [this] { Change(); });
    connect(cmdClose, &ButtonCore::Click, this, [this] { closeForm(); });
}

void FrmPubMeet::start()
{
    openWindow();
    reload(0);
    show();
}

// Empties the whole panel each time, so a reload that ends without a selected meeting leaves no
// text of the former one behind.
void FrmPubMeet::beforeTreeStart()
{
    for (QLineEdit *b : m_boxes)
        b->clear();
    m_text->clear();
}

void FrmPubMeet::showRecord()
{
    auto rs = rows();
    for (int i = 0; i < 4; ++i)
        m_boxes[i]->setText(rs->value(QString::fromLatin1(kColumns[i])).toText());
    m_text->setPlainText(rs->value(QStringLiteral("meetheart")).toText());
}

QStringList FrmPubMeet::trimmedBoxes() const
{
    QStringList out;
    for (QLineEdit *b : m_boxes)
        out << vb::Trim(b->text());
    return out;
}

// The four trimmed boxes and the trimmed content together identify a meeting for the duplicate
// check. The folder is not among them, so the same meeting filed in another folder also counts as
// a duplicate.
QList<OfficeData::Match> FrmPubMeet::fiveFields() const
{
    QList<OfficeData::Match> out;
    const QStringList boxes = trimmedBoxes();
    for (int i = 0; i < 4; ++i)
        out << OfficeData::Match{QString::fromLatin1(kColumns[i]), boxes[i]};
    out << OfficeData::Match{QStringLiteral("meetheart"), vb::Trim(m_text->toPlainText())};
    return out;
}

// Files a new meeting in the folder selected in the tree; with no folder selected it returns
// without a message.
void FrmPubMeet::Add()
{
    HandlerGuard guard(this);
    if (!guard || category().isEmpty())
        return;
    const QStringList boxes = trimmedBoxes();
    // Only title and content are required; place, time and people may stay empty.
    if (boxes[0].isEmpty() || vb::Trim(m_text->toPlainText()).isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("记录不完整，请重新输入！"), 10, MsgStyle::Information, kNotice);
        return;
    }
    if (OfficeData::countMatching(m_spec.table, fiveFields()) > 0) {
        mOften::ShowMessageBox(QStringLiteral("会议已安排,请不要重复添加"), 10, MsgStyle::Information, kNotice);
        return;
    }
    // The id is made here, before the insert, so that the reload can find the new row.
    const QString id = RowIdentity::next(RowIdentity::DateForm::MonthSeconds);
    PairList values;
    for (int i = 0; i < 4; ++i)
        values << Pair{QString::fromLatin1(kColumns[i]), boxes[i]};
    values << Pair{QStringLiteral("meetheart"), m_text->toPlainText()} << Pair{QStringLiteral("meetlx"), category()}
           << Pair{QStringLiteral("MyID"), id};
    OfficeData::insertRow(m_spec.table, values);
    reload(1, id);
}

// Compares the panel with the stored row first and returns silently when nothing differs, so an
// idle click causes no write and no reload. Completeness and duplicates are checked only after
// that.
void FrmPubMeet::Change()
{
    HandlerGuard guard(this);
    if (!guard || !locateCurrent())
        return;
    auto rs = rows();
    const QStringList boxes = trimmedBoxes();
    bool same = m_text->toPlainText() == rs->value(QStringLiteral("meetheart")).toText()
        && category() == rs->value(QStringLiteral("meetlx")).toText();
    // The loop ends at the first difference, and is skipped when content or folder already differ.
    for (int i = 0; i < 4 && same; ++i)
        same = boxes[i] == rs->value(QString::fromLatin1(kColumns[i])).toText();
    if (same)
        return;
    if (boxes[0].isEmpty() || vb::Trim(m_text->toPlainText()).isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("记录不完整，请重新输入！"), 10, MsgStyle::Information, kNotice);
        return;
    }
    const QString id = currentId();
    // The row's own id is passed to leave it out of the count. Otherwise changing only the folder
    // selection, with all five fields as before, would report the meeting as its own duplicate.
    if (OfficeData::countMatching(m_spec.table, fiveFields(), m_spec.idColumn, id) > 0) {
        mOften::ShowMessageBox(QStringLiteral("会议已安排,请不要重复修改"), 10, MsgStyle::Information, kNotice);
        return;
    }
    PairList values;
    for (int i = 0; i < 4; ++i)
        values << Pair{QString::fromLatin1(kColumns[i]), boxes[i]};
    values << Pair{QStringLiteral("meetheart"), m_text->toPlainText()};
    OfficeData::updateRow(m_spec.table, m_spec.idColumn, id, values);
    reload(3, id);
}

// Passes the question and its title on to the base class, which handles the current row.
void FrmPubMeet::Delete()
{
    HandlerGuard guard(this);
    if (guard)
        deleteCurrent(QStringLiteral("真的删除吗？"), QStringLiteral("请确认"));
}

void registerPlumePubMeet()
{
    registerForm<FrmPubMeet>(QStringLiteral("PlumePubMeet.clsPubMeet"));
}
