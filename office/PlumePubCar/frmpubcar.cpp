/*
 * Lists the pub_car records in a grid and lets the user filter, add, change, delete and print them
 * through a row of edit boxes. The kBoxes table ties each box index to its caption, column and
 * picker, and the same index runs through the whole form. List queries the table, binds the grid
 * and calls RowFill, which copies the current row into the boxes; each save or delete ends in List
 * again. Text typed into boxes 1 to 7 is marked in m_mark, and complete() looks marked text up
 * when the user presses Enter or leaves the box.
 */
#include "frmpubcar.h"

#include "common/moften.h"
#include "common/pickerrequest.h"
#include "common/recordlookup.h"
#include "controls/FlexGrid/flexgrid.h"
#include "controls/KVTbutton/buttoncore.h"
#include "office/OfficeForm/officedata.h"
#include "office/OfficeForm/officetimes.h"
#include "platform/messagebox.h"
#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"
#include "print/PrintPanel/printhost.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

// Entry i describes m_box[i]. Code below also relies on the positions: 1 to 7 have a mark, 8 and 9
// a calendar, 11 and 12 the full width. Moving an entry means changing those ranges too.
struct CarBox
{
    const char *caption;
    const char *column;   // pub_car
    int maxLength;        // 0: any
    const char *picker;   // the tag of its picker or calendar button, else a label
};

const CarBox kBoxes[13] = {
    {"定 位:", nullptr, 0, nullptr},
    {"车辆(&L):", "CarMc", 20, "car"},
    {"车辆编码:", "Carbm", 50, nullptr},
    {"车牌号码:", "Carnumber", 50, nullptr},
    {"用车单位:", "carUnit", 50, nullptr},
    {"用车人(&Y)", "carren", 50, "ren"},
    {"司 机(&S)", "carsj", 50, "sj"},
    {"负责人(&U)", "carfjr", 8, "fjr"},
    {"用车日期(&T)", "carRq", 50, "date"},
    {"返回时间(&Q)", "carfhsj", 0, "date"},
    {"公里数:", "cargls", 50, nullptr},
    {"用车事由:", "carsy", 0, nullptr},
    {"起止地点:", "cardd", 0, nullptr},
};

const QString kNotice = QStringLiteral("请注意");
const QString kBadDate = QStringLiteral("这个日期格式有误,请改正!");
const QString kVehiclePicker = QString::fromLatin1(Pickers::Vehicle);
const QString kStaffPicker = QString::fromLatin1(Pickers::Staff);
const QString kPrintKey = QStringLiteral("车俩管理");

// For boxes 1 to 12 only; box 0 is the filter and has no column.
QString column(int i)
{
    return QString::fromLatin1(kBoxes[i].column);
}

} // namespace

FrmPubCar::FrmPubCar() : OfficeForm(QStringLiteral("FrmPubCar"), QStringLiteral("车辆管理"), 8205, 6735)
{
    QWidget *upper = frame(skin(), QStringLiteral("Frame1"), QString(), 90, 0, 8025, 2700);
    m_grid = new FlexGrid(upper);
    m_grid->setObjectName(QStringLiteral("HFlexDat"));
    m_grid->setGeometry(px(60), px(60), px(7905), px(2100));
    m_grid->setBackColorFixed(OfficeColors::grey());
    auto *locateLabel = label(upper, QStringLiteral("Label0"), QString::fromUtf8(kBoxes[0].caption), 90, 2280, 800);
    m_box[0] = lineBox(upper, QStringLiteral("txtDat_0"), 900, 2250, 3000);
    m_box[0]->setToolTip(QStringLiteral("录入编码可实现记录快速定位"));
    m_cmdPrint = button(upper, QStringLiteral("CmdPrint"), QStringLiteral("打印(&P)"), 5800, 2220);
    auto *cmdClose = button(upper, QStringLiteral("CmdClose"), QStringLiteral("关闭(&C)"), 6900, 2220);

    QWidget *edit = frame(skin(), QStringLiteral("FrameEdit"), QString(), 90, 2760, 8025, 3600);
    QWidget *captions[13] = {locateLabel};
    for (int i = 1; i <= 12; ++i) {
        const bool wide = i >= 11;
        // Boxes 1 to 10 fill five rows of two, 11 and 12 get a row each. Box 7 lands in row 3 at
        // left 60, top 1230; box 8 beside it at left 4050; box 12 in row 6 at top 2400.
        const int row = wide ? 5 + (i - 11) : (i - 1) / 2;
        const int left = wide ? 60 : 60 + ((i - 1) % 2) * 3990;
        const int top = 60 + row * 390;
        const QString caption = QString::fromUtf8(kBoxes[i].caption);
        if (kBoxes[i].picker) {
            auto *b = button(edit, QStringLiteral("cmdBox%1").arg(i), caption, left, top, 1200, 330);
            b->setBorderStyle(0);
            captions[i] = b;
            connect(b, &ButtonCore::Click, this, [this, i] {
                // The tag goes along with the request and selects the handler registered further
                // down: box 5 asks the staff picker with "ren", and the answer comes back to box
                // 5. Both date boxes share one tag, so the calendar is chosen by index instead.
                const QString tag = QString::fromLatin1(kBoxes[i].picker);
                if (tag == QLatin1String("date"))
                    showCalendar(i);
                else
                    picker()->ask(i == 1 ? kVehiclePicker : kStaffPicker, tag);
            });
        } else {
            captions[i] = label(edit, QStringLiteral("Label%1").arg(i), caption, left + 60, top + 45, 1140);
        }
        m_box[i] = lineBox(edit, QStringLiteral("txtDat_%1").arg(i), left + 1230, top, wide ? 6600 : 2700);
        // 0 leaves the line edit's own limit in place; passing it on would allow no text at all.
        if (kBoxes[i].maxLength > 0)
            m_box[i]->setMaxLength(kBoxes[i].maxLength);
    }
    auto *cmdAdd = button(edit, QStringLiteral("CmdAdd"), QStringLiteral("增加(&A)"), 4600, 3120);
    auto *cmdDel = button(edit, QStringLiteral("CmdDel"), QStringLiteral("删除(&D)"), 5700, 3120);
    auto *cmdChange = button(edit, QStringLiteral("CmdChange"), QStringLiteral("修改(&E)"), 6800, 3120);

    m_calendars[0] = new CalendarPopup(skin(), QStringLiteral("MonthView1"));
    m_calendars[1] = new CalendarPopup(skin(), QStringLiteral("MonthView2"));
    for (int k = 0; k < 2; ++k)
        connect(m_calendars[k], &CalendarPopup::chosen, this, [this, k](const QDate &day) {
            // The calendar yields only a day, so the present time of day is added. k = 0 fills box
            // 8 (date of use), k = 1 fills box 9 (return time).
            m_box[8 + k]->setText(vb::dayText(day) + QLatin1Char(' ') + vb::now().toString(QStringLiteral("HH:mm")));
        });

    QList<QWidget *> order;
    for (int i = 0; i <= 12; ++i) {
        addBox(m_box[i], captions[i], BoxRule{CharSets::VehicleLog, i <= 3 ? CharSets::Full : CharSets::Basic, QString()});
        order << m_box[i];
        m_box[i]->installEventFilter(this);
        // A mark has three states: empty while RowFill is loading, "0" for settled text and "1"
        // for typed text not yet looked up. textChanged also fires on setText, so the empty state
        // is what keeps a loaded row from passing as typing.
        if (i >= 1 && i <= 7)
            connect(m_box[i], &QLineEdit::textChanged, this, [this, i](const QString &text) {
                if (!text.isEmpty() && !m_mark[i].isEmpty())
                    m_mark[i] = QStringLiteral("1");
            });
    }
    setEnterOrder(order);

    picker()->on(QStringLiteral("car"), [this](const PickerAnswer &a) {
        // Fields 0 to 2 of the answer go to boxes 1 to 3. The mark is reset afterwards, because
        // setText has just raised it to "1"; reset earlier, the picked vehicle would be looked up
        // again on leaving the box.
        for (int k = 0; k < 3; ++k)
            m_box[1 + k]->setText(vb::Trim(a.field(k)));
        m_mark[1] = QStringLiteral("0");
    });
    // The three staff boxes take field 1 of the answer, and again the mark is settled only after
    // the text is set.
    for (int i : {5, 6, 7})
        picker()->on(QString::fromLatin1(kBoxes[i].picker), [this, i](const PickerAnswer &a) {
            m_box[i]->setText(vb::Trim(a.field(1)));
            m_mark[i] = QStringLiteral("0");
        });
    m_print = new PrintHost(this);
    m_print->setRefresh([this] { List(); });
    connect(m_grid, &FlexGrid::RowColChange, this, [this] { RowFill(); });
    // Each keystroke runs the query again, and with it reloads the edit boxes from the grid's row.
    connect(m_box[0], &QLineEdit::textChanged, this, [this] {
        m_filter = vb::Trim(m_box[0]->text());
        List();
    });
    connect(m_cmdPrint, &ButtonCore::Click, this, [this] { Print(); });
    connect(cmdClose, &ButtonCore::Click, this, [this] { closeForm(); });
    connect(cmdAdd, &ButtonCore::Click, this, [this] { Add(); });
    connect(cmdDel, &ButtonCore::Click, this, [this] { Delete(); });
    connect(cmdChange, &ButtonCore::Click, this, [this] { Change(); });
}

void FrmPubCar::start()
{
    openWindow();
    List();
    show();
}

void FrmPubCar::onClosing()
{
    // The grid lets go of the recordset before m_data does, so it is not left bound to one that is
    // being given up.
    m_grid->bind(nullptr);
    m_data.setRs(nullptr);
    m_filter.clear();
}

void FrmPubCar::List()
{
    QString sql = QStringLiteral("SELECT carbm, carmc, carnumber, carren, carUnit, carsj, carfjr, carrq, carfhsj, "
                                 "cargls, cardd, carsy, Myid FROM pub_car");
    VariantList params;
    if (!m_filter.isEmpty()) {
        // The typed text is a literal prefix: its own % and _ match themselves.
        QString pattern = m_filter;
        // The escape character has to be doubled first; done last, it would also double the ! that
        // the two other replacements insert. A_1% becomes A!_1!%, and the % added below then makes
        // it a prefix search.
        pattern.replace(QLatin1Char('!'), QStringLiteral("!!"));
        pattern.replace(QLatin1Char('%'), QStringLiteral("!%"));
        pattern.replace(QLatin1Char('_'), QStringLiteral("!_"));
        sql += QStringLiteral(" WHERE Carbm LIKE ? ESCAPE '!'");
        params << Variant(pattern + QLatin1Char('%'));
    }
    sql += QStringLiteral(" ORDER BY carmc");
    m_data.SetData(sql, params);
    auto rs = m_data.Rs();
    // Decided before the placeholder goes in, which would otherwise count as a record and enable
    // printing of an empty list.
    m_cmdPrint->setEnabled(rs->RecordCount() > 0);
    if (rs->RecordCount() == 0) {
        OfficeData::addPlaceholderRow(*rs, {QStringLiteral("Carbm"), QStringLiteral("CarMc")});
        rs->MoveFirst();
    }
    m_grid->bind(rs);
    // Fourteen widths: one for the fixed column at the left and thirteen for the selected fields.
    // The last is 0 and hides Myid, which Change and Delete still read from the recordset. The
    // titles below follow the order of the SELECT, shifted by one for the fixed column.
    m_grid->setColWidths({200, 1200, 1200, 1200, 1000, 1200, 1000, 1000, 1800, 1800, 1000, 2000, 2000, 0});
    const char *titles[] = {"编码", "车辆名称", "车牌号码", "用车人", "用车单位", "司机", "负责人",
                            "用车日期", "返回时间", "公里数", "起止起点", "用车事由"};
    for (int c = 0; c < 12; ++c)
        m_grid->setTextMatrix(0, c + 1, QString::fromUtf8(titles[c]));
    RowFill();
}

// Besides answering, it moves the recordset to the grid's row, and code that reads rs->value()
// depends on that. Row 0 holds the titles, so grid rows 1 to RecordCount match the recordset
// positions directly.
bool FrmPubCar::currentRow()
{
    auto rs = m_data.Rs();
    if (!rs || !rs->isOpen() || rs->RecordCount() == 0)
        return false;
    const int row = m_grid->Row();
    if (row < 1 || row > rs->RecordCount())
        return false;
    rs->setAbsolutePosition(row);
    return true;
}

// Also true when there is no current row, so Change and Delete need just this one test.
// currentRow() runs first and leaves the recordset on the row they read next. An empty Carbm can
// identify the placeholder because Add and Change refuse to save without one.
bool FrmPubCar::onlyPlaceholder()
{
    auto rs = m_data.Rs();
    return !currentRow() || (rs->RecordCount() == 1 && OfficeData::trimmedValue(*rs, QStringLiteral("Carbm")).isEmpty());
}

void FrmPubCar::RowFill()
{
    // Emptied before the boxes are filled, so the textChanged handler leaves the marks alone; they
    // become "0" again once all the text is in place.
    for (int i = 1; i <= 7; ++i)
        m_mark[i].clear();
    if (currentRow()) {
        auto rs = m_data.Rs();
        for (int i = 1; i <= 12; ++i)
            m_box[i]->setText(rs->value(column(i)).toText());
    } else {
        for (int i = 1; i <= 12; ++i)
            m_box[i]->clear();
    }
    for (int i = 1; i <= 7; ++i)
        m_mark[i] = QStringLiteral("0");
}

bool FrmPubCar::eventFilter(QObject *watched, QEvent *event)
{
    for (int i = 0; i <= 12; ++i) {
        if (watched != m_box[i])
            continue;
        if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            // In these two boxes one Backspace, Delete or keypad period empties the whole text, so
            // a name is replaced rather than edited. Returning true keeps the key from reaching
            // the line edit.
            if ((i == 6 || i == 7)
                && (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete
                    || (k->key() == Qt::Key_Period && (k->modifiers() & Qt::KeypadModifier)))) {
                m_box[i]->clear();
                return true;
            }
            // The key still goes on to the base class afterwards. If the focus then leaves the
            // box, complete() finds the mark at "0" and does not look up a second time.
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && i >= 1 && i <= 7)
                complete(i);
        } else if (event->type() == QEvent::FocusOut && i >= 1 && i <= 7) {
            complete(i);
        } else if (event->type() == QEvent::FocusIn && (i <= 3 || i == 6 || i == 7) && i != 0) {
            // Holds for boxes 1, 2, 3, 6 and 7: typing right after entering replaces the old text.
            m_box[i]->selectAll();
        }
        break;
    }
    return OfficeForm::eventFilter(watched, event);
}

void FrmPubCar::complete(int i)
{
    // Boxes 2 to 4 have no lookup of their own. For the others only typed, non-empty text counts,
    // so tabbing through a loaded record neither queries nor opens a picker.
    if (i == 2 || i == 3 || i == 4 || m_mark[i] != QLatin1String("1") || vb::Trim(m_box[i]->text()).isEmpty())
        return;
    // Settled before the lookup starts, so that a loss of focus while the picker is opening finds
    // nothing left to do.
    m_mark[i] = QStringLiteral("0");
    const QString typed = vb::Trim(m_box[i]->text());
    if (i == 1) {
        QStringList found;
        // The code is tried before the name, so if the typed text is the code of one vehicle and
        // the name of another, the code wins. Among equal matches the lowest rowid is taken.
        for (const char *by : {"Carbm", "CarMc"}) {
            ProcessConnection::get()->forEachRow(
                QStringLiteral("SELECT Carbm, CarMc, Carnumber FROM BaseCar WHERE %1 = ? ORDER BY rowid")
                    .arg(QString::fromLatin1(by)),
                {Variant(typed)}, [&](const VariantList &r) {
                    found = {r.value(0).toText(), r.value(1).toText(), r.value(2).toText()};
                    return false;
                });
            if (!found.isEmpty())
                break;
        }
        if (found.isEmpty()) {
            m_box[1]->clear();
            picker()->ask(kVehiclePicker, QStringLiteral("car"));
            return;
        }
        // found holds code, name and plate, which belong in boxes 2, 1 and 3. Setting box 1 raises
        // its mark, hence the reset after it; the marks of boxes 2 and 3 may stay "1", as
        // complete() ignores those boxes.
        m_box[2]->setText(found[0]);
        m_box[3]->setText(found[2]);
        m_box[1]->setText(found[1]);
        m_mark[1] = QStringLiteral("0");
        return;
    }
    mOften::BaseRecord record;
    const QString name =
        mOften::ResolveBaseRecord(typed, QStringLiteral("zybm"), QStringLiteral("zymc"), QStringLiteral("BaseZY"), record);
    if (!name.isEmpty()) {
        m_box[i]->setText(name);
        m_mark[i] = QStringLiteral("0");
        return;
    }
    // Unknown text is not kept: the box is emptied and the picker asked, with the box's own tag to
    // bring the answer back here.
    m_box[i]->clear();
    picker()->ask(kStaffPicker, QString::fromLatin1(kBoxes[i].picker));
}

void FrmPubCar::showCalendar(int i)
{
    // Only boxes 8 and 9 carry the "date" tag, so k is 0 or 1, the same pairing as in the
    // constructor.
    const int k = i - 8;
    if (k == 0)
        m_calendars[0]->toggle(m_box[8]->text(), 3960, 2130);
    else
        m_calendars[1]->toggle(m_box[9]->text(), 1740, 3570);
}

bool FrmPubCar::datesChecked()
{
    for (int i : {9, 8}) {
        const QString t = vb::Trim(m_box[i]->text());
        // An empty date is accepted. Box 9 is checked before box 8, so with two bad dates the
        // return time is reported first.
        if (!t.isEmpty() && !vb::IsDate(t)) {
            mOften::ShowMessageBox(kBadDate, 10, MsgStyle::OkOnly, kNotice);
            m_box[i]->setFocus();
            return false;
        }
    }
    const QString use = vb::Trim(m_box[8]->text());
    const QString back = vb::Trim(m_box[9]->text());
    // Compared only when both are filled, and both have passed IsDate by now. Equal times are
    // allowed; use at 10:00 with a return at 09:00 on the same day is refused.
    if (!use.isEmpty() && !back.isEmpty() && OfficeTimes::parseDateTime(use) > OfficeTimes::parseDateTime(back)) {
        mOften::ShowMessageBox(QStringLiteral("用车日期不能大于返回时间"), 10, MsgStyle::Information, kNotice);
        m_box[8]->setFocus();
        return false;
    }
    return true;
}

// Leaves out MyID: Add appends a new one, and Change passes the existing one as the key.
PairList FrmPubCar::values() const
{
    PairList out;
    for (int i = 1; i <= 12; ++i)
        out << Pair{column(i), vb::Trim(m_box[i]->text())};
    return out;
}

// Change passes the id of the row being edited, which would otherwise be found as its own
// duplicate when the boxes still match it; Add has no id yet and passes an empty one. The message
// is shown here, so callers simply stop on true.
bool FrmPubCar::duplicate(const QString &ownId)
{
    QList<OfficeData::Match> matches;
    for (int i = 1; i <= 12; ++i)
        matches << OfficeData::Match{column(i), vb::Trim(m_box[i]->text()), false};
    if (OfficeData::countMatching(QStringLiteral("pub_car"), matches, QStringLiteral("MyID"), ownId) == 0)
        return false;
    mOften::ShowMessageBox(QStringLiteral("不能重复记录"), 10, MsgStyle::OkOnly, QStringLiteral("非法操作"));
    return true;
}

void FrmPubCar::Add()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    if (vb::Trim(m_box[1]->text()).isEmpty() || vb::Trim(m_box[2]->text()).isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("记录不完整，请重新输入！"), 10, MsgStyle::Information, kNotice);
        return;
    }
    // The date check comes first and ends the handler at its message, so the duplicate query does
    // not run on bad dates.
    if (!datesChecked() || duplicate(QString()))
        return;
    OfficeData::insertRow(QStringLiteral("pub_car"),
                          values() << Pair{QStringLiteral("MyID"), RowIdentity::next(RowIdentity::DateForm::MonthSeconds)});
    // Reloading also runs RowFill, so the boxes then show the grid's current row rather than what
    // was typed.
    List();
}

void FrmPubCar::Change()
{
    HandlerGuard guard(this);
    if (!guard || onlyPlaceholder())
        return;
    auto rs = m_data.Rs();
    bool same = true;
    // Stops at the first difference. Only the box text is trimmed: " 12 " typed over a stored "12"
    // is no change, and an unchanged record ends the handler without a message or a write.
    for (int i = 1; i <= 12 && same; ++i)
        same = vb::Trim(m_box[i]->text()) == rs->value(column(i)).toText();
    if (same)
        return;
    for (int i = 1; i <= 3; ++i) {
        if (vb::Trim(m_box[i]->text()).isEmpty()) {
            mOften::ShowMessageBox(QStringLiteral("请检查信息是否输入完整"), 10, MsgStyle::Information, kNotice);
            m_box[1]->setFocus();
            return;
        }
    }
    // Taken from the row onlyPlaceholder() moved to, before the checks below can open a message
    // box.
    const QString id = rs->value(QStringLiteral("Myid")).toText();
    if (!datesChecked() || duplicate(id))
        return;
    OfficeData::updateRow(QStringLiteral("pub_car"), QStringLiteral("MyID"), id, values());
    List();
}

void FrmPubCar::Delete()
{
    HandlerGuard guard(this);
    if (!guard || onlyPlaceholder())
        return;
    // Read before the question, so the answer applies to the record that was current when the
    // button was clicked.
    const QString id = m_data.Rs()->value(QStringLiteral("Myid")).toText();
    if (mOften::ShowMessageBox(QStringLiteral("真的删除吗？"), 10, MsgStyle::YesNo | MsgStyle::Question,
                               QStringLiteral("请确认"))
        == MsgAnswer::No)
        return;
    OfficeData::deleteRow(QStringLiteral("pub_car"), QStringLiteral("MyID"), id);
    List();
}

void FrmPubCar::Print()
{
    HandlerGuard guard(this);
    if (!guard || PrintHost::busy())
        return;
    PrintRequest r;
    r.documentType = kPrintKey;
    // The same recordset the grid shows, so a filter in box 0 also limits the printout.
    r.records = m_data.Rs();
    r.columnTitles = {QStringLiteral("编码"),     QStringLiteral("车辆名称"), QStringLiteral("车牌号码"),
                      QStringLiteral("用车人"),   QStringLiteral("用车单位"), QStringLiteral("司机"),
                      QStringLiteral("负责人"),   QStringLiteral("用车日期"), QStringLiteral("返回时间"),
                      QStringLiteral("公里数"),   QStringLiteral("起止起点"), QStringLiteral("用车事由")};
    // Twelve field names, each between two ~, in the order of the twelve titles above: carbm goes
    // with 编码, carsy with 用车事由. A change to one list needs the same change in the other.
    r.fields = QStringLiteral("~carbm~carmc~carnumber~carren~carunit~carsj~carfjr~carrq~carfhsj~cargls~cardd~carsy~");
    r.title1 = sys(HubSys::CompanyName);
    r.title2 = QStringLiteral("用车情况报表");
    r.name = sys(HubSys::OperatorName);
    m_print->print(r);
}

void registerPlumePubCar()
{
    registerForm<FrmPubCar>(QStringLiteral("PlumePubCar.clsPubCar"));
}
