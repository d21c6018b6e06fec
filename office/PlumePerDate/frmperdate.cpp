/*
 * Keeps a person's appointments: a folder tree lists the rows of Per_Date, and a panel of boxes
 * below it edits the chosen one. showRecord() reads the chosen row and keeps a snapshot of it in
 * m_shown and m_shownId. Add() and Modify() run checked() first and only then values(), because
 * values() formats the times without testing them. After the row is written, the list of today's
 * reminders is rebuilt and the tree is reloaded on the saved identity. Modify() compares the boxes
 * with the snapshot and writes nothing when they agree.
 */
#include "frmperdate.h"

#include "common/moften.h"
#include "common/reminders.h"
#include "controls/KVTTree/kvttree.h"
#include "controls/KVTbutton/buttoncore.h"
#include "office/OfficeForm/officedata.h"
#include "office/OfficeForm/officetimes.h"
#include "platform/messagebox.h"
#include "platform/rowidentity.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

const QString kInfoTitle = QStringLiteral("提示信息！");
const QString kNoticeTitle = QStringLiteral("请注意！");
const QString kBadTime = QStringLiteral("时间格式错误！");

// Tells the base form which table and columns feed the tree. Days are stored as text such as
// 2024-03-05, so ordering by that column also gives the order in time. The column name is quoted
// wherever it appears in SQL because date is also the name of an SQL function.
TreeRecordSpec calendarSpec()
{
    TreeRecordSpec s;
    s.table = QStringLiteral("Per_Date");
    s.idColumn = QStringLiteral("myid");
    s.pathColumn = QStringLiteral("addpath");
    s.textColumn = QStringLiteral("title");
    // The list holds what the tree shows; the fields of the record chosen
    // are read when it is chosen (stored()), not those of every entry at
    // each opening.
    s.listSql = QStringLiteral("SELECT addpath, title, myid FROM Per_Date ORDER BY \"date\"");
    s.pathsSql = QStringLiteral("SELECT DISTINCT addpath FROM Per_Date");
    s.batch = true;
    return s;
}

// Uses the same clockText() as values(), so the time offered by default already has the stored
// form, for example 07：00 with the full-width colon.
QString nowClock()
{
    return OfficeTimes::clockText(vb::now().time());
}

} // namespace

// Positions and sizes are twips, which px() or the helper functions turn into pixels.
FrmPerDate::FrmPerDate()
    : TreeRecordForm(QStringLiteral("FrmPerDate"), QStringLiteral("个人日历"), 6630, 7725, calendarSpec())
{
    setBoxLook({OfficeColors::lightGrey(), OfficeColors::desktop(), Qt::black, Units::vbColor(0x80FFFF)});
    makeTree(skin(), QStringLiteral("TileTree"), 90, 60, 6450, 2900, {true, true, true, true});
    auto *rule = new QFrame(skin());
    rule->setObjectName(QStringLiteral("Line1"));
    // The height of 3 is already in pixels, unlike the other three values, so the line stays
    // equally thin at any scaling.
    rule->setGeometry(px(90), px(3030), px(6450), 3);
    rule->setFrameStyle(QFrame::NoFrame);
    paint(rule, Units::vbColor(0xC00000));

    // The rows below the tree are offsets from this value. The text box runs from 3120 + 900 =
    // 4020 to 6220, and the button row starts at 3120 + 3200 = 6320, which leaves a gap of 100. A
    // taller text box needs a larger offset for low too.
    const int top = 3120;
    m_cmdDate = button(skin(), QStringLiteral("cmdDate"), QStringLiteral(" 日程安排(&T)"), 90, top, 1300, 300);
    m_cmdDate->setBorderStyle(0);
    m_date = lineBox(skin(), QStringLiteral("TxtDat_0"), 1440, top, 1600);
    // The user picks the day in the calendar popup and can't type it, which is why checked() tests
    // this box only for being empty and not for its format.
    m_date->setReadOnly(true);
    m_date->setAlignment(Qt::AlignCenter);
    m_date->setToolTip(QStringLiteral("<-—-请选择安排日期！"));
    auto *lblTime = label(skin(), QStringLiteral("Label1"), QStringLiteral("时间："), 3300, top + 30, 700);
    m_time = lineBox(skin(), QStringLiteral("TxtDat_1"), 4000, top, 1200);
    m_time->setAlignment(Qt::AlignCenter);
    m_time->setToolTip(QStringLiteral("请添入安排时间！"));
    auto *lblTitle = label(skin(), QStringLiteral("Label2"), QStringLiteral("主题："), 90, top + 510, 700);
    m_title = lineBox(skin(), QStringLiteral("TxtDat_2"), 800, top + 480, 5700);
    // The limit counts characters, not bytes, and QLineEdit also cuts longer text that is set by
    // code.
    m_title->setMaxLength(20);
    m_text = textBox(skin(), QStringLiteral("TxtDat_3"), 90, top + 900, 6450, 2200);
    QPalette white = m_text->palette();
    white.setColor(QPalette::Base, Qt::white);
    m_text->setPalette(white);
    for (QLineEdit *b : {m_date, m_time, m_title}) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
    }

    const int low = top + 3200;
    m_check = new QCheckBox(QStringLiteral("提醒时刻："), skin());
    m_check->setObjectName(QStringLiteral("Check1"));
    m_check->setGeometry(px(90), px(low + titleOffset(skin())), px(1300), px(300));
    paint(m_check);
    m_timer = new QComboBox(skin());
    m_timer->setObjectName(QStringLiteral("ComTimer"));
    // Editable, so that a time between the half hours can be typed; checked() therefore has to
    // parse this text like that of the time box.
    m_timer->setEditable(true);
    m_timer->addItems(OfficeTimes::halfHours());
    // Filling an empty combo box selects its first entry. Without this line a reminder time would
    // stand there that nobody had chosen.
    m_timer->setCurrentIndex(-1);
    m_timer->setGeometry(px(1400), px(low + titleOffset(skin())), px(1200), px(300));
    m_timer->setEnabled(false);

    auto *cmdAdd = button(skin(), QStringLiteral("cmdAdd"), QStringLiteral("增加(&A)"), 2700, low, 930);
    auto *cmdDel = button(skin(), QStringLiteral("cmdDel"), QStringLiteral("删除(&D)"), 3660, low, 930);
    auto *cmdChange = button(skin(), QStringLiteral("cmdChange"), QStringLiteral("修改(&E)"), 4620, low, 930);
    auto *cmdClose = button(skin(), QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"), 5580, low, 930);
    m_calendar = new CalendarPopup(skin(), QStringLiteral("MonthView1"));

    addBox(m_date, m_cmdDate, BoxRules::none());
    addBox(m_time, lblTime, BoxRules::none());
    addBox(m_title, lblTitle, BoxRules::none());
    addBox(m_text, nullptr, BoxRules::none());
    // In these boxes the characters ~, | and ' become their full-width forms: a~b|c' turns into
    // a～b｜c’. The plain ~ ends each entry in the list of today's reminder times.
    addFullWidthGroup({m_time, m_title, m_text});
    setEnterOrder({m_date, m_time, m_title, m_text});

    connect(m_cmdDate, &ButtonCore::Click, this, [this] { showMonthView(); });
    connect(m_calendar, &CalendarPopup::chosen, this, [this](const QDate &day) {
        m_date->setText(vb::dayText(day));
        m_date->setFocus();
    });
    // Unticking also wipes the reminder time, so a hidden leftover can't be compared or saved
    // later. The signal comes only when the state really changes, so code that sets the box must
    // not count on this handler having run.
    connect(m_check, &QCheckBox::toggled, this, [this](bool on) {
        m_timer->setEnabled(on);
        if (!on)
            m_timer->setEditText(QString());
    });
    connect(cmdAdd, &ButtonCore::Click, this, [this] { Add(); });
    connect(cmdDel, &ButtonCore::Click, this, [this] { Delete(); });
    connect(cmdChange, &ButtonCore::Click, this, [this] { Modify(); });
    connect(cmdClose, &ButtonCore::Click, this, [this] { closeForm(); });
}

// The current time is filled in before the tree is loaded. If the calendar has an entry to show,
// showRecord() replaces it with that entry's time; if it is empty, the clock time stays as the
// proposal for a first appointment.
void FrmPerDate::start()
{
    openWindow();
    m_time->setText(nowClock());
    m_timer->setEnabled(false);
    reload(0);
    show();
}

// QRect::bottom() is the last pixel row inside the button, hence the + 1 to put the popup directly
// beneath it. The popup takes twips, so the pixel geometry is converted back.
void FrmPerDate::showMonthView()
{
    const QRect g = m_cmdDate->geometry();
    m_calendar->toggle(m_date->text(), Units::pixelsToTwips(g.left()), Units::pixelsToTwips(g.bottom() + 1));
}

QHash<QString, QString> FrmPerDate::stored() const
{
    // The order must match the columns of the SELECT below, since values are taken by position.
    // These spellings are also the keys used by showRecord() and Modify(); QHash keys are
    // case-sensitive, so it is warntimer here although values() writes WarnTimer.
    static const QStringList fields = {QStringLiteral("date"),    QStringLiteral("timer"),    QStringLiteral("title"),
                                       QStringLiteral("heart"),   QStringLiteral("checktag"), QStringLiteral("warntimer")};
    QHash<QString, QString> out;
    // Gives the number of rows met, so that the second search runs only if the first finds
    // nothing. The exact comparison can use an index on myid, while the one on trim(myid) has to
    // look at the rows themselves.
    auto read = [&](const QString &where) {
        return ProcessConnection::get()->forEachRow(
            QStringLiteral("SELECT \"date\", timer, title, heart, checktag, warntimer FROM Per_Date WHERE %1").arg(where),
            {Variant(currentId())}, [&](const VariantList &row) {
                for (int i = 0; i < fields.size(); ++i)
                    out.insert(fields.at(i), row.value(i).toText());
                return false;
            });
    };
    // The list's identities are trimmed; a stored one seldom is not.
    if (read(QStringLiteral("myid = ?")) == 0)
        read(QStringLiteral("trim(myid) = ?"));
    return out;
}

// Takes the snapshot that Modify() relies on, together with the identity it belongs to. If the row
// has gone, the hash is empty, every lookup gives an empty string and the boxes are cleared.
void FrmPerDate::showRecord()
{
    m_shown = stored();
    m_shownId = currentId();
    const QHash<QString, QString> &r = m_shown;
    m_date->setText(r.value(QStringLiteral("date")));
    m_time->setText(r.value(QStringLiteral("timer")));
    m_title->setText(r.value(QStringLiteral("title")));
    m_text->setPlainText(r.value(QStringLiteral("heart")));
    const bool warn = r.value(QStringLiteral("checktag")) == QStringLiteral("提醒");
    // The tick is set before the reminder text, because unticking runs the handler that clears the
    // text. The box is enabled explicitly as well, since no signal comes when the tick already had
    // this state.
    m_check->setChecked(warn);
    m_timer->setEnabled(warn);
    m_timer->setEditText(warn ? r.value(QStringLiteral("warntimer")) : QString());
}

QString FrmPerDate::kind() const
{
    return m_check->isChecked() ? QStringLiteral("提醒") : QStringLiteral("不提醒");
}

// Goes from missing input to wrong input and stops at the first failure, so one click gives at
// most one message. Apart from the day, where the calendar opens because its box can't be typed
// in, the focus moves to a box to be filled or corrected.
bool FrmPerDate::checked()
{
    if (vb::Trim(m_date->text()).isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("请选择安排日期！"), 10, MsgStyle::Information, kInfoTitle);
        showMonthView();
        return false;
    }
    if (vb::Trim(m_time->text()).isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("请填写安排时间！"), 10, MsgStyle::Information, kInfoTitle);
        m_time->setFocus();
        return false;
    }
    if (vb::Trim(m_title->text()).isEmpty() || vb::Trim(m_text->toPlainText()).isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("请按要求输入完整信息！"), 10, MsgStyle::Information, kNoticeTitle);
        m_title->setFocus();
        return false;
    }
    // Both 9:00 and 9：00 are accepted; 25:00 gives an invalid time.
    const QTime at = OfficeTimes::parseClock(m_time->text());
    if (!at.isValid()) {
        mOften::ShowMessageBox(kBadTime, 10, MsgStyle::Exclamation, kNoticeTitle);
        m_time->setFocus();
        return false;
    }
    // Without the tick the reminder time has no bearing on the entry, so its text is not looked
    // at.
    if (!m_check->isChecked())
        return true;
    const QString list = vb::Trim(m_timer->currentText());
    if (list.isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("请选择提醒时间！"), 10, MsgStyle::Information, kInfoTitle);
        m_timer->setFocus();
        return false;
    }
    const QTime warn = OfficeTimes::parseClock(list);
    if (!warn.isValid()) {
        mOften::ShowMessageBox(kBadTime, 10, MsgStyle::Exclamation, kNoticeTitle);
        m_timer->setFocus();
        return false;
    }
    // Both times belong to the same day, so comparing the clock times is enough. Equal times are
    // refused too: a reminder at 9：00 for an appointment at 9：00 fails, while 8：30 passes.
    if (warn >= at) {
        mOften::ShowMessageBox(QStringLiteral("提醒时间须小于安排时间！"), 10, MsgStyle::Exclamation,
                               QStringLiteral("错误："));
        m_timer->setFocus();
        return false;
    }
    return true;
}

// Needs a preceding checked() that returned true. Times are parsed and written anew, so 9:00 and
// 9：00 are both stored as 09：00. Without a reminder WarnTimer is written as empty, which removes
// an earlier one on updating.
PairList FrmPerDate::values() const
{
    const QString warn = m_check->isChecked() ? OfficeTimes::clockText(OfficeTimes::parseClock(m_timer->currentText()))
                                              : QString();
    return {Pair{QStringLiteral("\"date\""), vb::Trim(m_date->text())},
            Pair{QStringLiteral("timer"), OfficeTimes::clockText(OfficeTimes::parseClock(m_time->text()))},
            Pair{QStringLiteral("title"), vb::Trim(m_title->text())},
            Pair{QStringLiteral("heart"), vb::Trim(m_text->toPlainText())},
            Pair{QStringLiteral("addpath"), category()},
            Pair{QStringLiteral("checktag"), kind()},
            Pair{QStringLiteral("WarnTimer"), warn}};
}

// Has to follow the write to the table, as the list is made anew and not adjusted for the one
// entry. Without shared memory there is no list to maintain and the call does nothing.
void FrmPerDate::rebuildReminders()
{
    if (clsMemory *m = memo())
        mOften::RebuildTodayReminderTimes(m);
}

// With no folder chosen nothing happens and no message appears, because the entry would have no
// place in the tree.
void FrmPerDate::Add()
{
    HandlerGuard guard(this);
    if (!guard || category().isEmpty() || !checked())
        return;
    // The identity is made here and not by the database, so the reload can choose the new entry
    // straight away.
    const QString id = RowIdentity::next();
    OfficeData::insertRow(m_spec.table, values() << Pair{QStringLiteral("myid"), id});
    rebuildReminders();
    reload(1, id);
}

void FrmPerDate::Modify()
{
    HandlerGuard guard(this);
    if (!guard || !locateCurrent())
        return;
    // Compared with the record as it was shown, not as it may have been
    // changed meanwhile.
    const QHash<QString, QString> r = m_shownId == currentId() ? m_shown : this->stored();
    // From here on this local name hides the member function stored(). The boxes are compared as
    // typed, so 9:00 against a stored 09：00 counts as a change and the row is written again.
    auto stored = [&](const char *c) { return r.value(QString::fromLatin1(c)); };
    if (vb::Trim(m_date->text()) == stored("date") && vb::Trim(m_time->text()) == stored("timer")
        && vb::Trim(m_title->text()) == stored("title") && vb::Trim(m_text->toPlainText()) == stored("heart")
        && kind() == stored("checktag") && vb::Trim(m_timer->currentText()) == stored("warntimer"))
        return;
    // Checked only after the comparison, so clicking on an unchanged record stays silent even if
    // its stored values would not pass.
    if (!checked())
        return;
    const QString id = currentId();
    OfficeData::updateRow(m_spec.table, m_spec.idColumn, id, values());
    rebuildReminders();
    reload(3, id);
}

void FrmPerDate::Delete()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    // The function passed in puts the panel back to its state for a new entry, with the current
    // time proposed. The reminders are rebuilt inside it so that this happens only for a confirmed
    // deletion, when the row no longer counts.
    deleteCurrent(QStringLiteral("真的要删除这项信息吗？"), QStringLiteral("请确认！"), [this] {
        m_date->clear();
        m_title->clear();
        m_text->clear();
        m_time->setText(nowClock());
        m_timer->setEditText(QString());
        m_check->setChecked(false);
        rebuildReminders();
    });
}

// The string is the name by which the form is created, so it must stay the same as the one callers
// use.
void registerPlumePerDate()
{
    registerForm<FrmPerDate>(QStringLiteral("PlumePerDate.clsPerDate"));
}
