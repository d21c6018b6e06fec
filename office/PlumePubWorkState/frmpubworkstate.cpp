/*
 * Runs the attendance window: staff name, type, two times and a summary, filed under a category
 * and stored in pub_workstate. The base form works from the spec built here; showRecord fills the
 * boxes from the current row, and values() turns the boxes back into column pairs for adding and
 * changing. A staff name comes from typing or from the picker, and m_staffCode carries the code
 * that goes with it. Add and Change must pass datesChecked before they write; afterwards they
 * refresh the tree and make the written record current again.
 */
#include "frmpubworkstate.h"

#include "common/moften.h"
#include "common/pickerrequest.h"
#include "common/recordlookup.h"
#include "controls/KVTbutton/buttoncore.h"
#include "controls/PickText/picktext.h"
#include "office/OfficeForm/officedata.h"
#include "office/OfficeForm/officetimes.h"
#include "platform/messagebox.h"
#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/recordset.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

const QString kNotice = QStringLiteral("请注意");
const QString kNameTag = QStringLiteral("zymc");

TreeFileSpec attendanceSpec()
{
    TreeFileSpec s;
    s.records.table = QStringLiteral("pub_workstate");
    s.records.idColumn = QStringLiteral("myid");
    s.records.pathColumn = QStringLiteral("workzl");
    s.records.textColumn = QStringLiteral("zymc");
    s.records.listSql = QStringLiteral("SELECT * FROM pub_workstate ORDER BY workzl");
    s.records.pathsSql = QStringLiteral("SELECT DISTINCT workzl FROM pub_workstate");
    s.records.chooseOnReload = false;
    s.printKey = QStringLiteral("考勤管理");
    s.title2 = QStringLiteral("考勤情况报表");
    s.columnTitles = {QStringLiteral("姓名"), QStringLiteral("考勤类型"), QStringLiteral("时间从"), QStringLiteral("时间到"),
                      QStringLiteral("摘要")};
    // The five names stand in the same order as the five column titles above; a column added to
    // one list needs its partner in the other.
    s.fields = QStringLiteral("~zymc~worklx~fromdt~todt~bz~");
    return s;
}

// Cuts a time to the minute. The year comes first and the parts are zero-padded, so two such texts
// compare in the order of their times, which datesChecked relies on.
QString minuteText(const QDateTime &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString nowMinute()
{
    return minuteText(vb::now());
}

} // namespace

FrmPubWorkState::FrmPubWorkState()
    : TreeFileForm(QStringLiteral("FrmPubWorkState"), QStringLiteral("考勤管理"), 6600, 7500, attendanceSpec())
{
    layTop(3300, QStringLiteral("TxtDat_0"), QStringLiteral("所属单位:"));
    // Box 0 is the base form's own top box, taken into the array so that the loops over m_box
    // reach it too.
    m_box[0] = m_box0;
    m_box[0]->setReadOnly(true);
    QWidget *f = editFrame(4200, 2520);
    auto *cmdZy = button(f, QStringLiteral("cmdZy"), QStringLiteral("姓名(&S)"), 60, 120, 1000, 300);
    cmdZy->setBorderStyle(0);
    m_box[1] = lineBox(f, QStringLiteral("TxtDat_1"), 1100, 120, 1900);
    auto *lblType = label(f, QStringLiteral("Label1"), QStringLiteral("考勤类型:"), 3150, 150, 1000);
    m_type = new PickText(f);
    m_type->setObjectName(QStringLiteral("CobLx"));
    m_type->setGeometry(px(4150), px(120), px(2100), px(300));
    for (const char *t : {"加班", "请假", "迟到", "早退"})
        m_type->AddItem(QString::fromUtf8(t));
    m_type->setLocked(true);
    auto *lblFrom = label(f, QStringLiteral("Label2"), QStringLiteral("时间从:"), 120, 630, 900);
    m_box[2] = lineBox(f, QStringLiteral("TxtDat_2"), 1100, 600, 1900);
    auto *lblTo = label(f, QStringLiteral("Label3"), QStringLiteral("到:"), 3150, 630, 900);
    m_box[3] = lineBox(f, QStringLiteral("TxtDat_3"), 4150, 600, 2100);
    auto *lblBz = label(f, QStringLiteral("Label4"), QStringLiteral("摘要:"), 120, 1110, 900);
    m_box[4] = lineBox(f, QStringLiteral("TxtDat_4"), 1100, 1080, 5150);

    const BoxRule plain{CharSets::Basic, QString(), QString()};
    // The two time boxes take only digits, colon, blank and hyphen from the keyboard; typing "a~"
    // leaves their text as it was.
    const BoxRule time{CharSets::Basic, QString(), QStringLiteral("0123456789: -")};
    addBox(m_box[0], m_box0Label, plain);
    addBox(m_box[1], cmdZy, plain);
    addBox(m_box[2], lblFrom, time);
    addBox(m_box[3], lblTo, time);
    addBox(m_box[4], lblBz, plain);
    Q_UNUSED(lblType);
    setEnterOrder({m_box[0], m_box[1]});
    setEnterOrder({m_box[1], m_box[2], m_box[3], m_box[4]});
    m_box[1]->installEventFilter(this);

    // The tag picks out answers meant for the staff name. Field 0 is the code and field 1 the
    // name, so "002~王五" gives code 002. The mark is cleared because a picked name needs no lookup
    // when the focus leaves the box.
    picker()->on(kNameTag, [this](const PickerAnswer &a) {
        m_staffCode = a.field(0);
        m_box[1]->setText(a.field(1));
        m_nameMarked = false;
    });
    connect(cmdZy, &ButtonCore::Click, this, [this] { picker()->ask(QString::fromLatin1(Pickers::Staff), kNameTag); });
    // An emptied type falls back to the first list entry, 加班, so that a record is not saved
    // without one. Setting the text may raise Change again, but the text is no longer empty then
    // and the handler does nothing.
    connect(m_type, &PickText::Change, this, [this] {
        if (m_type->Text().isEmpty() && m_type->ListCount() > 0)
            m_type->setText(m_type->List(0));
    });
    connect(m_cmdAdd, &ButtonCore::Click, this, [this] { Add(); });
    connect(m_cmdDel, &ButtonCore::Click, this, [this] { Delete(); });
    connect(m_cmdChange, &ButtonCore::Click, this, [this] { Change(); });
}

void FrmPubWorkState::start()
{
    openWindow();
    for (QLineEdit *b : m_box)
        b->clear();
    m_type->setText(m_type->List(0));
    m_box[0]->setText(sys(HubSys::CompanyName));
    // Both times start at the current minute. An Add without touching them is therefore refused by
    // datesChecked, since 09:00 is not before 09:00.
    m_box[2]->setText(nowMinute());
    m_box[3]->setText(nowMinute());
    refresh(0);
    show();
}

// Decides when a typed name is looked up: at once on Enter, or when the focus leaves after a key
// or mouse press has set m_nameMarked. Without the mark, merely tabbing through the box would
// start a lookup. The base filter still gets the event afterwards, with the name already
// completed.
bool FrmPubWorkState::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box[1]) {
        if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                m_nameMarked = false;
                if (!vb::Trim(m_box[1]->text()).isEmpty())
                    completeName();
            } else if (!k->text().isEmpty() && !mOften::ContainsAnyChar(k->text(), CharSets::Basic)) {
                // Only keys that produce text count as an edit; arrows and the like have none, and
                // characters of CharSets::Basic are left out.
                m_nameMarked = true;
            }
        } else if (event->type() == QEvent::MouseButtonPress) {
            m_nameMarked = true;
        } else if (event->type() == QEvent::FocusOut && m_nameMarked && !vb::Trim(m_box[1]->text()).isEmpty()) {
            // The mark goes before the lookup, so that a further loss of focus while the picker is
            // being asked does not start a second one.
            m_nameMarked = false;
            completeName();
        }
    }
    return TreeFileForm::eventFilter(watched, event);
}

// Resolves what was typed against BaseZY, by code or name column: 001 becomes 李四. The present code
// goes in with the record and the resolved one comes back in it, so name and code are replaced
// together. Without a match the box is emptied and the picker is asked; its answer arrives later,
// in the handler set up in the constructor.
void FrmPubWorkState::completeName()
{
    mOften::BaseRecord record;
    record.code = m_staffCode;
    const QString name = mOften::ResolveBaseRecord(vb::Trim(m_box[1]->text()), QStringLiteral("zybm"),
                                                   QStringLiteral("zymc"), QStringLiteral("BaseZY"), record);
    if (!name.isEmpty()) {
        m_box[1]->setText(name);
        m_staffCode = record.code;
        return;
    }
    m_box[1]->clear();
    picker()->ask(QString::fromLatin1(Pickers::Staff), kNameTag);
}

void FrmPubWorkState::showRecord()
{
    auto rs = rows();
    m_box[1]->setText(rs->value(QStringLiteral("ZyMc")).toText());
    m_type->setText(rs->value(QStringLiteral("worklx")).toText());
    // Stored times carry seconds, the boxes do not: 2024-03-05 09:00:00 is shown as 2024-03-05
    // 09:00.
    m_box[2]->setText(minuteText(OfficeTimes::parseDateTime(rs->value(QStringLiteral("fromdt")).toText())));
    m_box[3]->setText(minuteText(OfficeTimes::parseDateTime(rs->value(QStringLiteral("todt")).toText())));
    m_box[4]->setText(rs->value(QStringLiteral("bz")).toText());
    m_staffCode = rs->value(QStringLiteral("ZyBm")).toText();
    m_nameMarked = false;
}

QStringList FrmPubWorkState::printHeader()
{
    return {QStringLiteral("所属单位:"), sys(HubSys::CompanyName)};
}

// Checks that both boxes hold dates before comparing them, as the comparison means nothing for a
// text that cannot be parsed. The first bad box gets the focus.
bool FrmPubWorkState::datesChecked()
{
    const QString bad = QStringLiteral("这个日期格式有误,请改正!");
    for (int i : {2, 3}) {
        if (!vb::IsDate(vb::Trim(m_box[i]->text()))) {
            mOften::ShowMessageBox(bad, 10, MsgStyle::OkOnly, kNotice);
            m_box[i]->setFocus();
            return false;
        }
    }
    const QDateTime from = OfficeTimes::parseDateTime(m_box[2]->text());
    const QDateTime to = OfficeTimes::parseDateTime(m_box[3]->text());
    // Compared by the minute, with equality refused: 09:00 to 09:00 fails, 09:00 to 09:01 passes.
    if (minuteText(from) >= minuteText(to)) {
        mOften::ShowMessageBox(QStringLiteral("前者日期不能大于或等于后者日期"), 10, MsgStyle::OkOnly, kNotice);
        return false;
    }
    return true;
}

// Builds the columns that Add and Change both write, without the key, which Add appends itself and
// Change passes separately. The record is filed under the category chosen at that moment.
PairList FrmPubWorkState::values() const
{
    auto stamp = [](const QLineEdit *b) {
        // Reparsing brings the typed time into the stored form; the seconds are always zero, so
        // 2024-03-05 09:01 is saved as 2024-03-05 09:01:00.
        return minuteText(OfficeTimes::parseDateTime(b->text())) + QStringLiteral(":00");
    };
    return {Pair{QStringLiteral("workzl"), category()},
            Pair{QStringLiteral("ZyBm"), vb::Trim(m_staffCode)},
            Pair{QStringLiteral("ZyMc"), vb::Trim(m_box[1]->text())},
            Pair{QStringLiteral("worklx"), vb::Trim(m_type->Text())},
            Pair{QStringLiteral("fromdt"), stamp(m_box[2])},
            Pair{QStringLiteral("todt"), stamp(m_box[3])},
            Pair{QStringLiteral("bz"), vb::Trim(m_box[4]->text())}};
}

// An empty name or time ends the call without a message; a missing category and bad dates are
// reported, in that order.
void FrmPubWorkState::Add()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    for (int i : {1, 2, 3})
        if (vb::Trim(m_box[i]->text()).isEmpty())
            return;
    if (category().isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("请先加入种类"), 10, MsgStyle::OkOnly, kNotice);
        return;
    }
    if (!datesChecked())
        return;
    // The id is made before the insert, because the refresh and the choice of the current record
    // both need it to find the new row.
    const QString id = RowIdentity::next();
    OfficeData::insertRow(m_spec.table, values() << Pair{QStringLiteral("MyID"), id});
    refresh(1, id);
    setCurrentId(id);
}

// The current record is located first, since the unchanged test reads its stored values. If name,
// type, times and summary all match, nothing is written and no message appears.
void FrmPubWorkState::Change()
{
    HandlerGuard guard(this);
    if (!guard || !locateCurrent())
        return;
    auto rs = rows();
    auto same = [&](const QString &box, const char *column) {
        return vb::Trim(box) == OfficeData::trimmedValue(*rs, QString::fromLatin1(column));
    };
    // Both sides are cut to the minute, so the seconds in the stored value do not count as a
    // change.
    auto sameTime = [&](const QLineEdit *box, const char *column) {
        return minuteText(OfficeTimes::parseDateTime(box->text()))
            == minuteText(OfficeTimes::parseDateTime(rs->value(QString::fromLatin1(column)).toText()));
    };
    if (same(m_box[1]->text(), "ZyMc") && same(m_type->Text(), "worklx") && sameTime(m_box[2], "fromdt")
        && sameTime(m_box[3], "todt") && same(m_box[4]->text(), "bz"))
        return;
    if (vb::Trim(m_box[1]->text()).isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("姓名不能为空"), 10, MsgStyle::Information, kNotice);
        m_box[1]->setFocus();
        return;
    }
    if (!datesChecked())
        return;
    const QString id = currentId();
    OfficeData::updateRow(m_spec.table, m_spec.idColumn, id, values());
    refresh(3, id);
    setCurrentId(id);
}

void FrmPubWorkState::Delete()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    // The function passed along resets the entry boxes: name and summary empty, both times back to
    // the current minute. The type keeps its value.
    deleteCurrent(QStringLiteral("真的删除吗？"), QStringLiteral("请确认"), [this] {
        m_box[1]->clear();
        m_box[4]->clear();
        m_box[2]->setText(nowMinute());
        m_box[3]->setText(nowMinute());
    });
    // Deleting may have removed the last row, and then there is nothing to print.
    m_cmdPrint->setEnabled(hasRows());
}

void registerPlumePubWorkState()
{
    registerForm<FrmPubWorkState>(QStringLiteral("PlumePubWorkState.clsPubWorkState"));
}
