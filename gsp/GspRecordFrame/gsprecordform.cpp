/*
 * Runs one window for different kinds of record, with its boxes, grid columns, checks, pickers and
 * focus targets taken from a RecordSpec. start() leads to beginRecord(), which reads the header,
 * opens the rows and fills the grid; the grid's current row sets the recordset's position, and the
 * line boxes are an editable copy of that row. Adding, changing, deleting and picking goods edit
 * the recordset, store() writes the batch, and the rows are then opened again. Box texts set by
 * the program go in under m_filling, so they do not count as typing, while m_tags notes which
 * boxes still need a look-up. Posting works on a freshly opened set, and the close button, a
 * closing form and a newly requested record go through the draft keeper first.
 */
#include "gsprecordform.h"

#include "vouchers/frame/formposting.h"
#include "vouchers/frame/handover.h"
#include "vouchers/frame/voucherlines.h"

#include "controls/KVTbutton/kvtbutton.h"
#include "vouchers/frame/formparts.h"

#include "common/formlook.h"
#include "common/hoverfocus.h"
#include "common/moften.h"
#include "common/pickerrequest.h"
#include "common/vouchernumber.h"

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/messagebox.h"
#include "platform/rowidentity.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "platform/workbook.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Gsp {

using KVTbutton::Button;
using VoucherFrame::Refusal;

namespace {

// Refused in all the boxes. The tilde is also the separator in the goods picker's request and in
// the list of picked ids, so a typed one would split those texts in the wrong place.
const QString Forbidden = QStringLiteral("~|'");

// A value that holds no valid date gives an empty text, so the box stays empty.
QString dayOf(const Variant &v)
{
    const QDateTime d = v.toDate();
    return d.isValid() ? vb::dayText(d.date()) : QString();
}

} // namespace

GspRecordForm::GspRecordForm(const RecordSpec &spec)
    : ComponentForm(Kind::Work), m_spec(spec), m_posting(postingSpec(spec))
{
    buildControls();
    // The keeper gets two actions: the first stamps the header onto a draft that has stored lines,
    // the second drops the rows. The close button built just before uses the keeper, which is fine
    // because a click can arrive only after construction.
    m_keeper = new VoucherFrame::DraftKeeper(this, [this] { stampIfDraft(); }, [this] { m_data.setRs(nullptr); });
    m_pick = new PickerRequest(link());
    for (const Box &b : m_spec.boxes) {
        if (b.lookUp == LookUp::Partner || b.lookUp == LookUp::Staff) {
            // The index is captured by value because b is a reference into the loop. Each such box
            // registers under its own pickerTag, so the answer finds its way back to the box that
            // asked.
            m_pick->on(b.pickerTag, [this, index = b.index](const PickerAnswer &a) {
                setText(index, a.field(1));
                focusBox(index);
                // setText leaves the tag alone, so a tag still at "1" from earlier typing would
                // make boxLeft look the picked name up again.
                m_tags[index] = QStringLiteral("0");
            });
        }
    }
    // Goods answers arrive under the one tag "hp", and their text is a list of ids rather than a
    // value for a box.
    m_pick->on(QStringLiteral("hp"), [this](const PickerAnswer &a) {
        addPickedGoods(a.text);
        // A negative pickedFocus means that the spec names no box, and the focus returns to the
        // goods box.
        const int focus = m_spec.pickedFocus >= 0 ? m_spec.pickedFocus : m_spec.goodsBox;
        focusBox(focus);
        m_tags[focus] = QStringLiteral("0");
    });
}

GspRecordForm::~GspRecordForm() = default;

// Gives null when there is no set or it is closed, and callers test for that. The pointer is
// borrowed from m_data: after anything that opens the rows again, such as openRows() or
// setCategory(), it must be fetched anew.
Recordset *GspRecordForm::rows() const
{
    auto rs = const_cast<clsSuperData &>(m_data).Rs();
    return rs && rs->isOpen() ? rs.get() : nullptr;
}

// Searches by Box::index, not by position in the list, and gives null for an index the spec does
// not describe.
const Box *GspRecordForm::boxSpec(int index) const
{
    for (const Box &b : m_spec.boxes) {
        if (b.index == index)
            return &b;
    }
    return nullptr;
}


// Restores the former m_filling instead of clearing it, so a call in the middle of a larger fill
// does not end that fill early. An index without a box, such as the -1 used for "none", is
// ignored.
void GspRecordForm::setText(int index, const QString &text)
{
    if (QLineEdit *b = m_boxes.value(index)) {
        const bool filling = m_filling;
        m_filling = true;
        b->setText(text);
        m_filling = filling;
    }
}

void GspRecordForm::focusBox(int index)
{
    if (QLineEdit *b = m_boxes.value(index))
        b->setFocus();
}

// A snapshot of the boxes as they stand now, including text not yet stored, together with the
// identity, the record date and the shared network and company values.
Header GspRecordForm::header() const
{
    Header h;
    h.djid = m_djid;
    for (int i = 0; i < m_boxes.size(); ++i)
        h.boxes.insert(i, m_boxes[i]->text());
    h.recordDate = m_recordDate;
    h.networkId = shared(HubSys::NetworkId);
    h.networkName = shared(HubSys::NetworkName);
    h.companyId = shared(HubSys::CompanyId);
    h.companyName = shared(HubSys::CompanyName);
    return h;
}

LineInput GspRecordForm::lineInput() const
{
    LineInput in;
    for (int i = 0; i < m_boxes.size(); ++i)
        in.boxes.insert(i, m_boxes[i]->text());
    in.unit = ComboDW ? ComboDW->currentText() : QString();
    in.conversion = m_conversion;
    in.goodsCategory = m_category;
    // With a category list the label decides, not m_category. takeGoods puts the goods' own
    // category in the label, so a line written straight after it carries that category even when
    // the list shows another.
    in.category = Label17 ? Label17->text() : m_category;
    in.chosen = Combo ? Combo->currentText() : QString();
    in.djid = m_djid;
    return in;
}

// ---------------------------------------------------------------- controls

QCalendarWidget *GspRecordForm::makeCalendar(int box)
{
    // The box index is remembered per calendar, and -1 stands for the record date that is shown in
    // separate parts. The object name counts up from the calendars made so far, so the first is
    // MonthView1.
    auto *c = new QCalendarWidget(this);
    c->setObjectName(QStringLiteral("MonthView%1").arg(m_calendarBox.size() + 1));
    // As a popup the calendar closes by itself when the user clicks outside it.
    c->setWindowFlags(Qt::Popup);
    c->hide();
    m_calendarBox.insert(c, box);
    connect(c, &QCalendarWidget::clicked, this, [this, c](const QDate &d) { calendarChosen(c, d); });
    connect(c, &QCalendarWidget::activated, this, [this, c](const QDate &d) { calendarChosen(c, d); });
    return c;
}

void GspRecordForm::buildControls()
{
    VoucherFrame::setUpFormWindow(this, m_spec.formName, m_spec.caption);
    m_hover = new HoverFocus(this);

    auto *root = new QVBoxLayout(this);
    Ima = new QLabel(QStringLiteral("收讫"), this);
    Ima->setObjectName(QStringLiteral("Ima"));
    Ima->setStyleSheet(QStringLiteral("color: red; border: 2px solid red; border-radius: 6px; padding: 2px; font-size: 16pt;"));
    // Shown by beginRecord() for read-only records only.
    Ima->hide();
    root->addWidget(Ima, 0, Qt::AlignRight);

    int count = 0;
    // The vector is indexed by Box::index, so it is sized by the highest one: a highest index of 7
    // gives 8 slots. header() and lineInput() read every slot without a test, so the indexes must
    // run from 0 without gaps.
    for (const Box &b : m_spec.boxes)
        count = qMax(count, b.index + 1);
    m_boxes.resize(count);
    auto *header = new QGridLayout;
    auto *card = new QGridLayout;
    int headerCell = 0, cardCell = 0;
    for (const Box &b : m_spec.boxes) {
        QLineEdit *box = VoucherFrame::headerBox(this, b.index);
        box->setToolTip(b.tooltip);
        box->installEventFilter(this);
        FormLook::refuseChars(box, Forbidden);
        // The handlers below outlive the loop, so they capture this copy and not the spec entry.
        const int index = b.index;
        connect(box, &QLineEdit::textChanged, this, [this, index](const QString &t) { boxEdited(index, t); });
        m_boxes[b.index] = box;

        QWidget *caption;
        QLabel *label = nullptr;
        // Without a button name the box gets a plain label; otherwise its caption is a button that
        // opens either a calendar or the picker for that box.
        if (b.buttonName.isEmpty()) {
            label = new QLabel(b.caption, this);
            label->setObjectName(QStringLiteral("LabDw_%1").arg(b.index));
            caption = label;
        } else {
            Button *button = VoucherFrame::commandButton(this, b.buttonName, b.caption);
            // Everything in m_editControls is switched off by beginRecord() for a read-only
            // record.
            m_editControls << button;
            if (b.calendar) {
                QCalendarWidget *c = makeCalendar(b.index);
                connect(button, &ButtonCore::Click, this, [this, c] { toggleCalendar(c); });
                if (b.index == m_spec.expiryBox)
                    cmdYxq = button;
            } else {
                connect(button, &ButtonCore::Click, this, [this, index] { pickFor(index); });
            }
            caption = button;
        }
        m_companion[b.index] = caption;
        // label is still null here for a box whose caption is a button.
        m_hover->add(box, label);
        QGridLayout *grid = b.header ? header : card;
        int &cell = b.header ? headerCell : cardCell;
        const int perRow = 3;
        // Three caption and box pairs fill a row of six columns. Cell 4, for example, goes to row
        // 4 / 3 = 1 with the caption in column 2 and the box in column 3.
        grid->addWidget(caption, cell / perRow, (cell % perRow) * 2);
        grid->addWidget(box, cell / perRow, (cell % perRow) * 2 + 1);
        ++cell;
        if (b.index == m_spec.unitAfterBox) {
            ComboDW = new QComboBox(this);
            ComboDW->setObjectName(QStringLiteral("ComboDW"));
            ComboDW->installEventFilter(this);
            m_editControls << ComboDW;
            auto *unitLabel = new QLabel(QStringLiteral("单 位"), this);
            unitLabel->setObjectName(QStringLiteral("LabDw_unit"));
            // The unit list is not a box, so its caption is kept under -2, a key no box index can
            // take; applyCategory() finds it there.
            m_companion[-2] = unitLabel;
            grid->addWidget(unitLabel, cell / perRow, (cell % perRow) * 2);
            grid->addWidget(ComboDW, cell / perRow, (cell % perRow) * 2 + 1);
            ++cell;
        }
    }
    if (!m_spec.dateParts.isEmpty()) {
        Button *dateButton = VoucherFrame::commandButton(this, m_spec.dateButtonName, m_spec.dateButtonCaption);
        m_editControls << dateButton;
        QCalendarWidget *c = makeCalendar(-1);
        connect(dateButton, &ButtonCore::Click, this, [this, c] { toggleCalendar(c); });
        // Places the button below the last header row. Seven header boxes fill rows 0 to 2, and 7
        // / 3 + 1 gives row 3.
        header->addWidget(dateButton, headerCell / 3 + 1, 0);
    }
    if (!m_spec.categories.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("请选择质量验收单类型:"), this));
        Combo = new QComboBox(this);
        Combo->setObjectName(QStringLiteral("Combo"));
        for (const Category &c : m_spec.categories)
            Combo->addItem(c.name);
        row->addWidget(Combo);
        Label17 = new QLabel(m_spec.categories.first().name, this);
        Label17->setObjectName(QStringLiteral("Label17"));
        // Connected only after the list is filled, because adding the first item already changes
        // the current index and categoryChosen() would run while the form is half built.
        connect(Combo, &QComboBox::currentIndexChanged, this, [this] { categoryChosen(); });
        row->addWidget(Label17);
        row->addStretch();
        root->addLayout(row);
    }
    root->addLayout(header);
    auto *frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setLayout(card);
    root->addWidget(frame);

    auto *lineButtons = new QHBoxLayout;
    const QList<std::pair<QString, QString>> lineActions{{QStringLiteral("CmdAdd"), QStringLiteral("增加(&A)")},
                                                         {QStringLiteral("CmdDel"), QStringLiteral("删除(&D)")},
                                                         {QStringLiteral("CmdChange"), QStringLiteral("修改(&E)")}};
    for (const auto &[name, caption] : lineActions) {
        Button *b = VoucherFrame::commandButton(this, name, caption);
        m_editControls << b;
        lineButtons->addWidget(b);
        // The name is copied into the handler, since lineActions is gone once this method returns.
        connect(b, &ButtonCore::Click, this, [this, n = name] {
            if (n == QStringLiteral("CmdAdd"))
                addLine();
            else if (n == QStringLiteral("CmdDel"))
                deleteLine();
            else
                changeLine();
        });
    }
    lineButtons->addStretch();
    root->addLayout(lineButtons);

    HFlexDat = new QTableWidget(this);
    HFlexDat->setObjectName(QStringLiteral("HFlexDat"));
    // Moving between columns of the same row is ignored, as showLine() would overwrite what has
    // been typed in the boxes. Changes made while layoutGrid() fills the grid are ignored too.
    connect(HFlexDat, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (!m_filling && row >= 0 && row != previous)
            showLine();
    });
    root->addWidget(HFlexDat, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    Button *cmdSave = VoucherFrame::commandButton(this, QStringLiteral("cmdSave"), QStringLiteral("过帐(&G)"));
    Button *cmdPrint = VoucherFrame::commandButton(this, QStringLiteral("cmdPrint"), QStringLiteral("导出到Excel(&P)"));
    Button *CmdClose = VoucherFrame::commandButton(this, QStringLiteral("CmdClose"), QStringLiteral("关闭(&C)"));
    m_editControls << cmdSave;
    connect(cmdSave, &ButtonCore::Click, this, [this] { post(); });
    connect(cmdPrint, &ButtonCore::Click, this, [this] { exportRecord(); });
    // The form closes only if the keeper says the draft is dealt with; otherwise it stays open
    // with its record.
    connect(CmdClose, &ButtonCore::Click, this, [this] {
        if (m_keeper->done(false))
            closeForm();
    });
    bottom->addWidget(cmdSave);
    bottom->addWidget(cmdPrint);
    bottom->addWidget(CmdClose);
    root->addLayout(bottom);
    FormLook::place(this, m_spec.widthTwips, m_spec.heightTwips);
}

// ---------------------------------------------------------------- opening

void GspRecordForm::start()
{
    // Loading the link can end with the form closing, in which case no record is opened and
    // nothing is shown.
    loadLink();
    if (isClosing())
        return;
    beginRecord();
    show();
}

void GspRecordForm::beginRecord()
{
    // The window is used again for further records, so the old set goes first. While it is gone, a
    // category change made by readHeader() does not open rows. The header must be read before
    // openRows(), because it may settle a new identity and another category.
    m_data.setRs(nullptr);
    const VoucherFrame::HandOver handOver = VoucherFrame::splitHandOver(link()->CallTag());
    m_readOnly = handOver.readOnly;
    m_djid = handOver.djid;

    Ima->setVisible(m_readOnly);
    for (QWidget *w : m_editControls)
        w->setEnabled(!m_readOnly);
    // Boxes marked lockedInEdit cannot be typed in even when the record is a draft.
    for (const Box &b : m_spec.boxes)
        m_boxes[b.index]->setReadOnly(m_readOnly || b.lockedInEdit);
    // A tag has three states: empty means typing is not tracked, "0" means nothing to look up, and
    // "1" means edited and awaiting a look-up. showLine() moves the boxes on to "0".
    for (int i = 0; i < m_boxes.size(); ++i)
        m_tags[i] = QString();
    // Comes after the loop that enables the controls, which would otherwise switch the unit list
    // and the expiry button back on where the category forbids them.
    applyCategory();

    readHeader();
    showRecordDate();
    openRows();
}

void GspRecordForm::readHeader()
{
    m_recordDate.clear();
    QString number, category;
    bool found = false;
    if (!m_djid.isEmpty()) {
        QStringList columns{QStringLiteral("djbm"), QStringLiteral("djrq"), QStringLiteral("hpyszl")};
        // The extra columns follow three fixed ones, so the value for headerFromRow entry i is at
        // 3 + i in the row.
        for (const Stamp &s : m_spec.headerFromRow)
            columns << s.column;
        // Read-only records are read from warehouse and drafts from warehouse_cg. The header is
        // taken from the record's first row by rowid.
        QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE djid = ?")
                          .arg(columns.join(QStringLiteral(", ")),
                               m_readOnly ? QStringLiteral("warehouse") : QStringLiteral("warehouse_cg"));
        VariantList params{m_djid};
        // COALESCE turns a NULL category into an empty text; compared directly, NULL <> ? is not
        // true in SQL and the row would be passed over.
        if (!m_spec.categories.isEmpty()) {
            sql += QStringLiteral(" AND COALESCE(hpyszl, '') <> ?");
            params << NonDrug;
        }
        ProcessConnection::get()->forEachRow(sql + QStringLiteral(" ORDER BY rowid LIMIT 1"), params,
                                             [&](const VariantList &row) {
                                                 found = true;
                                                 number = row.value(0).toText();
                                                 const QDateTime d = row.value(1).toDate();
                                                 if (d.isValid())
                                                     m_recordDate = vb::dateTimeText(d);
                                                 category = vb::Trim(row.value(2).toText());
                                                 for (int i = 0; i < m_spec.headerFromRow.size(); ++i)
                                                     setText(m_spec.headerFromRow.at(i).box, row.value(3 + i).toText());
                                                 return false;
                                             });
        // A draft that is gone opens as a new record under its identity,
        // unless that identity is a posted record's: then under a new one.
        if (!found && !m_readOnly && isPosted(m_djid))
            m_djid.clear();
    }
    // Without this the boxes would still show the header values of the record the window held
    // before.
    if (!found) {
        for (const Stamp &s : m_spec.headerFromRow)
            setText(s.box, QString());
    }
    // The identity is empty for a new record and also after the posted case above. A draft that
    // was not found keeps its identity and does not get today's date put in todayBox here.
    if (m_djid.isEmpty()) {
        m_djid = RowIdentity::next();
        if (m_spec.todayBox >= 0)
            setText(m_spec.todayBox, vb::dayText(vb::now().date()));
    }
    // A number read from the stored row is kept; only a missing or blank one is replaced by the
    // next number.
    if (vb::Trim(number).isEmpty())
        number = mOften::GetNextVoucherNumber(m_spec.prefix, m_spec.typeWord, QString());
    setText(m_spec.numberBox, number);
    // Covers a new record as well as a stored row whose date is not valid.
    if (m_recordDate.isEmpty())
        m_recordDate = vb::dateTimeText(vb::now());
    // There is no open set at this point, so the category change only updates the label and the
    // boxes; the rows follow once, from beginRecord().
    if (Combo && !category.isEmpty() && category != Combo->currentText())
        setCategory(category);
}

void GspRecordForm::showRecordDate()
{
    const QDateTime d = vb::parseDate(m_recordDate);
    bool changed = false;
    // Writes only a text that differs and notes that it did, which is what decides about a new
    // number below. A box index without a box is skipped.
    auto show = [&](int box, const QString &text) {
        if (m_boxes.value(box) && m_boxes[box]->text() != text) {
            changed = true;
            setText(box, text);
        }
    };
    if (m_spec.dateBox >= 0) {
        show(m_spec.dateBox, vb::dayText(d.date()));
    } else if (m_spec.dateParts.size() == 3) {
        // The parts are listed as year, month, day: 5 March 2024 fills them with 2024, 03 and 05.
        show(m_spec.dateParts.at(0), vb::formatDate(d, QStringLiteral("yyyy")));
        show(m_spec.dateParts.at(1), vb::formatDate(d, QStringLiteral("mm")));
        show(m_spec.dateParts.at(2), vb::formatDate(d, QStringLiteral("dd")));
    }
    // A record shown under another date takes that day's next number.
    if (changed && !m_readOnly)
        renumber();
}

void GspRecordForm::renumber()
{
    // Ten characters cover the day without the time, as in 2024-03-05 10:20:30.
    setText(m_spec.numberBox, mOften::GetNextVoucherNumber(m_spec.prefix, m_spec.typeWord, m_recordDate.left(10)));
}

void GspRecordForm::openRows()
{
    const QString category = Combo ? Combo->currentText() : QString();
    // The namespace is spelled out because the member of the same name hides the free function.
    // The chosen category goes along, so the set follows the category list.
    Gsp::openRows(m_data, m_spec, m_djid, m_readOnly, category);
    Recordset &rs = *rows();
    m_filling = true;
    // Only the line boxes are emptied; the header boxes belong to the whole record and keep their
    // text.
    for (int i = m_spec.firstLineBox; i <= m_spec.lastLineBox; ++i)
        setText(i, QString());
    if (ComboDW)
        ComboDW->clear();
    m_filling = false;
    if (rs.RecordCount() == 0) {
        // The placeholder line: shown, never stored.
        rs.AddNew();
        rs.setValue(QStringLiteral("djid"), m_djid);
        // The empty hpmc is what isStoredLine() recognises the placeholder by. Fields that this
        // kind of record does not select are skipped.
        for (const char *c : {"myid", "hpmc", "hpsubdw", "hpdw", "hpyszl"}) {
            if (rs.FieldIndex(QString::fromLatin1(c)) >= 0)
                rs.setValue(QString::fromLatin1(c), QString());
        }
        rs.Update();
    }
    layoutGrid();
}

void GspRecordForm::layoutGrid()
{
    Recordset &rs = *rows();
    const int code = categoryCode();
    // Starts with a blank leading column, so field columns begin at 1. Every field of the spec
    // gets a column in the set's order; one without an entry in the spec's grid keeps an empty
    // title and width 0.
    QList<FormLook::GridColumn> columns{{QString(), QString(), 200}};
    for (const QString &c : m_spec.columns) {
        FormLook::GridColumn g{c, QString(), 0};
        for (const Column &shown : m_spec.grid) {
            if (shown.field == c) {
                g.title = shown.heading;
                g.widthTwips = shown.width(code);
            }
        }
        columns << g;
    }
    m_filling = true;
    HFlexDat->clear();
    FormLook::setupGrid(HFlexDat, columns);
    FormLook::fillGrid(HFlexDat, columns, rs);
    // The last line becomes the current one. The change signal is ignored while m_filling is set,
    // so showLine() is called by hand afterwards.
    HFlexDat->setCurrentCell(HFlexDat->rowCount() - 1, 1);
    m_filling = false;
    showLine();
}

bool GspRecordForm::isStoredLine() const
{
    // A line counts as stored when its goods name is not blank. The position is tested first
    // because no field can be read before the first or after the last record.
    Recordset *rs = rows();
    return rs && !rs->Eof() && !rs->Bof() && !vb::Trim(rs->value(QStringLiteral("hpmc")).toText()).isEmpty();
}

void GspRecordForm::showLine()
{
    // Grid rows count from 0 and recordset positions from 1, so row 2 is position 3. Without a
    // current row, -1 + 1 = 0 is raised to 1, and a row past the end is cut to the record count.
    Recordset *rs = rows();
    if (!rs || rs->RecordCount() == 0)
        return;
    // The grid shows the set row by row: its current row is the line.
    rs->setAbsolutePosition(qBound(1, HFlexDat->currentRow() + 1, rs->RecordCount()));
    for (int i = 0; i < m_boxes.size(); ++i)
        m_tags[i] = QString();
    // On the placeholder the boxes are left as they are, since it has nothing to show.
    if (isStoredLine()) {
        m_filling = true;
        // Not every kind of record selects every column; a missing one reads as an empty value.
        auto value = [rs](const QString &c) { return rs->FieldIndex(c) >= 0 ? rs->value(c) : Variant(); };
        m_conversion = value(QStringLiteral("hpsubdw")).toText();
        fillUnitList(m_conversion, value(QStringLiteral("hpdw")).toText());
        for (const Box &b : m_spec.boxes) {
            // Header boxes are filled by readHeader(), and a box without a column has nothing in
            // the row to show.
            if (b.header || b.column.isEmpty())
                continue;
            const Variant v = value(b.column);
            QString text = v.toText();
            // An empty or null value is left unformatted, so the box does not show a zero that was
            // never entered.
            if (b.dayOfValue)
                text = dayOf(v);
            else if (!b.shownFormat.isEmpty() && !v.isEmptyOrNull())
                text = vb::formatNumber(v.toNumber(), b.shownFormat);
            setText(b.index, text);
        }
        m_category = value(QStringLiteral("hpyszl")).toText();
        m_filling = false;
    }
    // From here on, typing in a box turns its tag to "1" and so asks for a look-up.
    for (int i = 0; i < m_boxes.size(); ++i)
        m_tags[i] = QStringLiteral("0");
}

void GspRecordForm::fillUnitList(const QString &conversion, const QString &unit)
{
    if (!ComboDW)
        return;
    // The entries come from the goods' conversion text. A line's own unit is then selected, and
    // without one the first entry is.
    ComboDW->clear();
    ComboDW->addItems(Gsp::fillUnitList(conversion));
    if (!vb::Trim(unit).isEmpty())
        mOften::SetComboText(ComboDW, unit);
    else if (ComboDW->count() > 0)
        ComboDW->setCurrentIndex(0);
}

// ---------------------------------------------------------------- categories

const Category *GspRecordForm::chosenCategory() const
{
    if (!Combo)
        return nullptr;
    // Gives null when the text in the list matches no category, and callers then leave the boxes
    // as they are.
    for (const Category &c : m_spec.categories) {
        if (c.name == vb::Trim(Combo->currentText()))
            return &c;
    }
    return nullptr;
}

// Counts from 1, so the third category is 3; 0 means no category list or nothing chosen in it.
// Column widths are asked for by this code.
int GspRecordForm::categoryCode() const { return Combo ? Combo->currentIndex() + 1 : 0; }

void GspRecordForm::setCategory(const QString &category)
{
    if (!Combo)
        return;
    // A category that is not in the list falls back to the first entry. Choosing the entry that is
    // already current sends no signal, so the label is then brought up to date here instead.
    const int at = Combo->findText(category);
    if ((at >= 0 ? at : 0) != Combo->currentIndex())
        Combo->setCurrentIndex(at >= 0 ? at : 0); // categoryChosen
    else
        Label17->setText(Combo->currentText());
}

// A category chosen by the user or by the program: its rows, its boxes.
void GspRecordForm::categoryChosen()
{
    Label17->setText(Combo->currentText());
    // Opening the rows again empties the line boxes, so text typed but not stored is lost with the
    // change.
    if (rows())
        openRows();
    applyCategory();
}

void GspRecordForm::applyCategory()
{
    const Category *c = chosenCategory();
    if (!c)
        return;
    // First every box that any category disables is enabled, then the chosen category's own are
    // disabled, so the result does not depend on the previous choice. If one category disables 4
    // and 5 and the next only 5, box 4 comes back.
    for (const Category &other : m_spec.categories) {
        for (int box : other.disabledBoxes) {
            m_boxes[box]->setEnabled(true);
            m_companion[box]->setEnabled(true);
        }
    }
    for (int box : c->disabledBoxes) {
        m_boxes[box]->setEnabled(false);
        m_companion[box]->setEnabled(false);
    }
    if (ComboDW) {
        // A category can only narrow what a read-only record already forbids, never lift it.
        ComboDW->setEnabled(c->unitList && !m_readOnly);
        m_companion[-2]->setEnabled(c->unitList);
    }
    if (cmdYxq)
        cmdYxq->setEnabled(c->expiryButton && !m_readOnly);
}

// ---------------------------------------------------------------- boxes

void GspRecordForm::boxEdited(int index, const QString &text)
{
    if (m_filling)
        return;
    const Box *b = boxSpec(index);
    // Checks the whole text, which also catches what the key filter does not see, such as pasted
    // text.
    if (b && b->decimal && !text.isEmpty() && !mOften::IsDecimalText(text)) { // a minus sign, an exponent, no number
        setText(index, QString());
        return;
    }
    // Emptying a box does not ask for a look-up, and a box whose tag is still empty is not
    // tracked.
    if (!m_tags.value(index).isEmpty() && !text.isEmpty())
        m_tags[index] = QStringLiteral("1");
}

void GspRecordForm::boxEnter(int index)
{
    // Runs on the press of Enter, while boxEnterReleased() moves the focus on the release. Setting
    // the tag to "0" here keeps boxLeft() from repeating the look-up when the focus then moves.
    if (m_tags.value(index) == QStringLiteral("1")) {
        resolve(index);
        m_tags[index] = QStringLiteral("0");
    }
}

void GspRecordForm::boxEnterReleased(int index)
{
    // The next place is settled in this order: stay if the spec says so, go to the box it names,
    // go to the unit list if this box precedes it and the list is enabled, else take the next
    // higher index.
    const Box *b = boxSpec(index);
    if (!b || b->enterStays)
        return;
    if (b->enterNext >= 0) {
        focusBox(b->enterNext);
        return;
    }
    if (index == m_spec.unitAfterBox && ComboDW) {
        if (ComboDW->isEnabled()) {
            ComboDW->setFocus();
            return;
        }
    }
    for (int next = index + 1; next < m_boxes.size(); ++next) {
        QLineEdit *box = m_boxes.value(next);
        if (box && (!m_spec.enterSkipsDisabled || box->isEnabled())) {
            box->setFocus();
            return;
        }
    }
}

void GspRecordForm::boxLeft(int index)
{
    if (m_filling)
        return;
    QLineEdit *box = m_boxes[index];
    const Box *b = boxSpec(index);
    // Catches typing that was not confirmed with Enter, for example when the user leaves with Tab
    // or the mouse.
    if (m_tags.value(index) == QStringLiteral("1")) {
        resolve(index);
        m_tags[index] = QStringLiteral("0");
    }
    if (index == m_spec.expiryBox && !vb::Trim(box->text()).isEmpty()) {
        // A date is written in full; a text that is no date stays as typed,
        // and Add and Change say so rather than store no expiry.
        const QString day = VoucherFrame::VoucherLines::normaliseExpiry(box->text());
        if (!day.isEmpty())
            setText(index, day);
    }
    // Only numeric text is reformatted; anything else stays as typed for the line checks to judge.
    if (b && !b->shownFormat.isEmpty() && vb::IsNumeric(vb::Trim(box->text())))
        setText(index, vb::formatNumber(vb::Val(vb::Trim(box->text())), b->shownFormat));
}

void GspRecordForm::resolve(int index)
{
    const Box *b = boxSpec(index);
    QLineEdit *box = m_boxes[index];
    // A blank box is not looked up, so clearing a name neither opens the picker nor brings the old
    // name back.
    if (!b || b->lookUp == LookUp::None || m_readOnly || vb::Trim(box->text()).isEmpty())
        return;
    const LookUpResult r = lookUp(*b, box->text(), shared(HubSys::OperatorName));
    switch (r.kind) {
    case LookUpResult::Found:
        // Goods bring several fields along and go through takeGoods(); a partner or staff member
        // supplies only the name for its own box.
        if (b->lookUp == LookUp::Goods)
            takeGoods(r.name, r.record, m_spec.lookUpDefaults, true);
        else
            setText(index, r.name);
        break;
    case LookUpResult::Kept:
        break;
    case LookUpResult::Undone: {
        Recordset *rs = rows();
        // Puts back the goods name of the current line, which is empty on the placeholder.
        setText(index, rs && !rs->Eof() && !rs->Bof() ? rs->value(QStringLiteral("hpmc")).toText() : QString());
        break;
    }
    case LookUpResult::Missed:
        // The picker must be asked before the box is emptied, because the goods request carries
        // the typed text.
        pickFor(index);
        setText(index, QString());
        break;
    }
    m_tags[index] = QStringLiteral("0");
}

// The goods' fields into the boxes (a typed name found, or a picked item).
void GspRecordForm::takeGoods(const QString &name, const mOften::BaseRecord &goods, const QList<Default> &defaults,
                              bool chooseCategory)
{
    const QString category = vb::Trim(goods.acceptanceKind);
    // Must come before the boxes are filled: a change of category opens the rows again, which
    // empties the line boxes and resets m_category.
    if (chooseCategory)
        setCategory(category);
    m_filling = true;
    setText(m_spec.goodsBox, name);
    setText(m_spec.packSizeBox, goods.packSize);
    setText(m_spec.producerBox, goods.manufacturer);
    if (m_spec.approvalBox >= 0)
        setText(m_spec.approvalBox, goods.approvalNumber);
    // The goods' own category is kept in both places even if the list does not contain it and
    // setCategory() fell back to the first entry.
    m_category = category;
    if (Label17)
        Label17->setText(category);
    m_conversion = goods.extra;
    fillUnitList(m_conversion, m_spec.unitFromGoods ? goods.mainUnit : QString());
    for (const Default &d : defaults) {
        const QString text = vb::Trim(m_boxes[d.box]->text());
        // A default without categories applies to all goods. One that does not apply leaves the
        // box alone unless clearOtherwise asks for it to be emptied.
        const bool applies = d.categories.isEmpty() || d.categories.contains(category);
        if (!applies) {
            if (d.clearOtherwise)
                setText(d.box, QString());
            continue;
        }
        // With whenZero, a text worth zero such as "0" or "0.00" is replaced as well as an empty
        // one; without it, only an empty box takes the default.
        if (d.whenZero ? vb::Val(text) == 0 : text.isEmpty())
            setText(d.box, d.text);
    }
    m_filling = false;
}

void GspRecordForm::pickFor(int index)
{
    const Box *b = boxSpec(index);
    if (!b || m_readOnly)
        return;
    focusBox(index);
    switch (b->lookUp) {
    case LookUp::Goods:
        // Typing abc sends hp~checkbox~abc. The answer comes back under "hp" and is handled by
        // addPickedGoods().
        m_pick->ask(QString::fromLatin1(Pickers::Goods), QStringLiteral("hp~checkbox~") + vb::Trim(m_boxes[index]->text()));
        break;
    case LookUp::Partner:
        // The box's own tag is sent, since several boxes may ask the same picker and the tag tells
        // their answers apart.
        m_pick->ask(QString::fromLatin1(Pickers::Partner), b->pickerTag);
        break;
    case LookUp::Staff:
        m_pick->ask(QString::fromLatin1(Pickers::Staff), b->pickerTag);
        break;
    case LookUp::None:
        break;
    }
}

void GspRecordForm::toggleCalendar(QCalendarWidget *calendar)
{
    const int box = m_calendarBox.value(calendar, -1);
    // The calendar of the separate date parts has no single box, so the first part, the year,
    // takes the focus and serves as the anchor.
    const int focus = box >= 0 ? box : m_spec.dateParts.value(0, 0);
    if (calendar->isVisible()) {
        calendar->hide();
        focusBox(focus);
        return;
    }
    QDate day = QDate::currentDate();
    // Opens on the date already in the box. Without a readable one, the record date starts from
    // vb::now() and other boxes from the current date.
    if (box >= 0 && vb::IsDate(vb::Trim(m_boxes[box]->text())))
        day = vb::parseDate(vb::Trim(m_boxes[box]->text())).date();
    else if (box < 0 || box == m_spec.dateBox)
        day = vb::now().date();
    calendar->setSelectedDate(day);
    QWidget *anchor = box >= 0 ? static_cast<QWidget *>(m_boxes[box]) : m_boxes[focus];
    // The popup is a window of its own, so the spot just under the box has to be given in screen
    // coordinates.
    calendar->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    calendar->show();
    calendar->setFocus();
}

void GspRecordForm::calendarChosen(QCalendarWidget *calendar, const QDate &day)
{
    calendar->hide();
    const int box = m_calendarBox.value(calendar, -1);
    // A choice of record date can also change the voucher number through showRecordDate(); any
    // other calendar only fills its box.
    if (box < 0 || box == m_spec.dateBox) {
        // The record date: the day with the present time.
        m_recordDate = vb::dayText(day) + QLatin1Char(' ') + vb::formatDate(vb::now(), QStringLiteral("hh:mm:ss"));
        showRecordDate();
    } else {
        setText(box, vb::dayText(day));
    }
    focusBox(box >= 0 ? box : m_spec.dateParts.value(0, 0));
}

// ---------------------------------------------------------------- lines

bool GspRecordForm::passes(const QList<Check> &checks)
{
    // Checks the boxes, not the stored row, and stops at the refusal it is given, having shown it
    // and moved the focus.
    if (auto r = checkLine(m_spec, checks, lineInput())) {
        showRefusal(*r);
        return false;
    }
    return true;
}

// Saves the set; a failed write shows its message and re-opens the rows.
bool GspRecordForm::store()
{
    try {
        rows()->UpdateBatch();
        return true;
    } catch (const DataError &e) {
        mOften::ShowMessageBox(e.message(), 10, MsgStyle::Exclamation, QStringLiteral("请注意"));
    }
    // Nothing was written: the rows shown are the stored ones again, and the
    // boxes keep what was typed, so that the line can be stored once the
    // fault is mended.
    QHash<int, QString> typed;
    // Must be read before openRows(), which empties exactly these boxes.
    for (int i = m_spec.firstLineBox; i <= m_spec.lastLineBox; ++i)
        typed.insert(i, m_boxes.value(i) ? m_boxes[i]->text() : QString());
    const QString unit = ComboDW ? ComboDW->currentText() : QString();
    // openRows() ends in showLine(), which replaces both members with those of the stored line, so
    // they are put back at the end.
    const QString conversion = m_conversion, category = m_category;
    openRows();
    m_filling = true;
    for (auto it = typed.cbegin(); it != typed.cend(); ++it)
        setText(it.key(), it.value());
    fillUnitList(conversion, unit);
    m_filling = false;
    m_conversion = conversion;
    m_category = category;
    // Tells the caller not to open the rows again, which would wipe the text just restored.
    return false;
}

void GspRecordForm::addLine()
{
    HandlerGuard guard(this);
    Recordset *rs = rows();
    if (!guard || !rs || m_readOnly || !passes(m_spec.lineChecks))
        return;
    // On the placeholder no record is added; the new line is written over it, so the set does not
    // keep a blank row.
    if (isStoredLine())
        rs->AddNew();
    rs->setValue(QStringLiteral("myid"), VoucherFrame::VoucherLines::newLineId(*rs));
    writeLineFields(*rs, m_spec, lineInput());
    rs->Update();
    // After a failure store() has already opened the rows itself and kept the typed text in the
    // boxes.
    if (store())
        openRows();
    focusBox(m_spec.addFocus);
}

void GspRecordForm::changeLine()
{
    HandlerGuard guard(this);
    Recordset *rs = rows();
    if (!guard || !rs || m_readOnly)
        return;
    // There is nothing to change on the placeholder, and a line may not lose its goods name, since
    // a blank name would make it count as not stored.
    if (!isStoredLine() || vb::Trim(m_boxes[m_spec.goodsBox]->text()).isEmpty()) {
        focusBox(m_spec.changeFocus);
        return;
    }
    QList<Check> checks;
    // The check for an empty goods box is left out because that case has just been dealt with,
    // without a message.
    for (const Check &c : m_spec.lineChecks) {
        if (!(c.condition == Condition::BoxEmpty && c.box == m_spec.goodsBox))
            checks << c;
    }
    if (!passes(checks))
        return;
    // An existing line id is kept, so the change stays on the same line; only a line without one
    // is given a new id.
    if (vb::Trim(rs->value(QStringLiteral("myid")).toText()).isEmpty())
        rs->setValue(QStringLiteral("myid"), VoucherFrame::VoucherLines::newLineId(*rs));
    writeLineFields(*rs, m_spec, lineInput());
    rs->Update();
    if (store())
        openRows();
    focusBox(m_spec.changeFocus);
}

void GspRecordForm::deleteLine()
{
    HandlerGuard guard(this);
    Recordset *rs = rows();
    if (!guard || !rs || m_readOnly)
        return;
    // Any answer except No deletes. The set is asked for once more after the question, as it may
    // have been dropped while the question was open.
    if (isStoredLine()
        && mOften::ShowMessageBox(QStringLiteral("真的删除吗？"), 10, MsgStyle::YesNo | MsgStyle::Question,
                                  QStringLiteral("请确认"))
               != MsgAnswer::No
        && rows()) {
        rs->Delete();
        if (store())
            openRows();
    }
    focusBox(m_spec.deleteFocus);
}

void GspRecordForm::addPickedGoods(const QString &ids)
{
    Recordset *rs = rows();
    if (!rs || m_readOnly || ids.isEmpty())
        return;
    bool added = false;
    // Ids are joined by tildes, so 12~15 gives two lines. Each goods item passes through the boxes
    // and lineInput(), the same path as a typed line, but lineChecks are not applied here.
    for (const QString &id : ids.split(QLatin1Char('~'))) {
        mOften::BaseRecord goods;
        const QString name = mOften::FindGoodsById(id, goods);
        if (name.isEmpty())
            continue;
        // Goods of this category are left out and the remaining ids go on.
        if (vb::Trim(goods.acceptanceKind) == NonDrug) {
            m_category.clear();
            continue;
        }
        // The category must not be chosen here: changing it would open the rows again and lose the
        // lines added in this loop, which are not stored yet.
        takeGoods(name, goods, m_spec.pickedDefaults, false);
        rs = rows();
        m_filling = true;
        // Clears values that belong to one line only, so that they do not carry over from the line
        // shown before or from the previous picked item.
        for (int box : m_spec.pickedEmptied)
            setText(box, QString());
        m_filling = false;
        // Only a placeholder is overwritten; when the current record is a stored line, a new one
        // is appended.
        if (isStoredLine())
            rs->AddNew();
        rs->setValue(QStringLiteral("myid"), VoucherFrame::VoucherLines::newLineId(*rs));
        writeLineFields(*rs, m_spec, lineInput());
        rs->Update();
        added = true;
    }
    // Every picked line in one transaction; the chosen category's lines shown.
    if (Label17)
        Label17->setText(Combo->currentText());
    // If no id yielded a line, nothing is written and the rows stay open as they are.
    if (added && store())
        openRows();
}

// ---------------------------------------------------------------- posting

void GspRecordForm::showRefusal(const Refusal &r)
{
    // Either part may be missing: an empty message only moves the focus, and a negative box only
    // shows the message.
    if (!r.message.isEmpty())
        mOften::ShowMessageBox(r.message, 10, r.style, r.title);
    if (r.focusBox >= 0)
        focusBox(r.focusBox);
}

void GspRecordForm::post()
{
    HandlerGuard guard(this);
    if (!guard || !rows() || m_readOnly)
        return;
    // Gives a number before the checks, so that an emptied number box is filled again for the
    // record's own date.
    if (vb::Trim(m_boxes[m_spec.numberBox]->text()).isEmpty())
        setText(m_spec.numberBox, mOften::GetNextVoucherNumber(m_spec.prefix, m_spec.typeWord, numberDate(m_spec, header())));
    QString failingCategory;
    // When the refusal concerns a category, that one is shown first, so the user sees the rows in
    // question. The focus is set last because opening the rows rebuilds the grid.
    if (auto r = checkPosting(m_spec, header(), &failingCategory)) {
        if (Combo && !failingCategory.isEmpty())
            setCategory(failingCategory);
        showRefusal(*r);
        return;
    }
    if (mOften::ShowMessageBox(m_spec.confirmText, 10, MsgStyle::YesNo | MsgStyle::Question, QStringLiteral("请确认"))
        == MsgAnswer::No) {
        focusBox(m_spec.confirmNoFocus);
        return;
    }
    // A set of its own, opened without naming the chosen category. The set behind the grid stays
    // untouched, so a refused posting leaves the form as it was.
    clsSuperData all;
    Gsp::openRows(all, m_spec, m_djid);
    Header h = header();
    // The number is also placed under key 0 for the posting context, replacing box 0's text in
    // this copy of the header only.
    h.boxes.insert(0, h.boxes.value(m_spec.numberBox));
    const auto ctx = postingContext(m_posting, h, all.Rs().get());
    // On success the rows are dropped, so stampIfDraft() finds no set and writes no draft header
    // when the form closes.
    const bool posted = VoucherFrame::postFromForm(
        *this, all, ctx, [this](const Refusal &r) { showRefusal(r); },
        [this](const VoucherFrame::Posted &) { m_data.setRs(nullptr); });
    if (posted)
        closeForm();
}

void GspRecordForm::stampIfDraft()
{
    // A new record without stored lines leaves nothing behind, and a read-only one is never
    // stamped.
    if (m_readOnly || !rows() || !hasStoredLines(m_djid))
        return;
    stampDraft(m_spec, header());
}

void GspRecordForm::onClosing()
{
    // Exit, or a close from elsewhere: the header is stamped as by the
    // button; a failed stamp is tried again until it succeeds or is dropped.
    m_keeper->done(true);
}

void GspRecordForm::onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three)
{
    if (HubLabel::is(label, HubLabel::Active)) {
        // The message names a window by its handle; one meant for another window is dropped here
        // and not passed to the base class.
        if (one.toText() != QString::number(link()->hwnd()))
            return;
        HandlerGuard guard(this);
        if (!guard)
            return;
        // The record shown keeps its header as a draft before another
        // replaces it; when that fails and the user keeps it, it stays.
        if (!m_keeper->done(false))
            return;
        // The link is read again before beginRecord(), which takes the identity and the read-only
        // flag from its call tag.
        link()->readStore();
        say(QString::fromLatin1(HubLabel::Start), link()->MyIndex(), link()->hwnd(), windowTitle());
        beginRecord();
        showNormal();
        raise();
        activateWindow();
        return;
    }
    ComponentForm::onHubMessage(label, one, two, three);
}

// ---------------------------------------------------------------- export

void GspRecordForm::exportRecord()
{
    HandlerGuard guard(this);
    Recordset *rs = rows();
    if (!guard || !rs)
        return;
    try {
        Sheet sheet;
        // A card shows the current line only, while the other layout lists the whole set with its
        // header. On the placeholder every card value is empty.
        if (!m_spec.card.isEmpty()) {
            const bool stored = isStoredLine();
            sheet = cardSheet(m_spec.layout.name, m_spec.card, [rs, stored](const QString &c) {
                return stored ? rs->value(c) : Variant();
            });
        } else {
            const Category *c = chosenCategory();
            // A chosen category brings its own layout; without one the spec's layout is used.
            sheet = linesSheet(c ? c->layout : m_spec.layout, *rs, header());
        }
        m_lastExport = writeSheet(sheet);
        WorkbookFiles::open(m_lastExport);
    } catch (const WorkbookError &) {
        mOften::ShowMessageBox(QStringLiteral("请安装Excel 2000"), 10, MsgStyle::OkOnly, QStringLiteral("提醒"));
        focusBox(m_spec.exportFailFocus);
    }
}

// ---------------------------------------------------------------- events

bool GspRecordForm::eventFilter(QObject *watched, QEvent *event)
{
    if (ComboDW && watched == ComboDW && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter goes on to the box after the unit list: with unitAfterBox at 6 that is box 7.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            focusBox(m_spec.unitAfterBox + 1);
        return key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Tab; // no typing in the unit list
    }
    auto *box = qobject_cast<QLineEdit *>(watched);
    const int index = box ? int(m_boxes.indexOf(box)) : -1;
    // Anything that is not one of the form's own boxes is left to the base class.
    if (index < 0)
        return ComponentForm::eventFilter(watched, event);
    const Box *b = boxSpec(index);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // The press is swallowed once the look-up has run; the move to the next box waits for
            // the release.
            boxEnter(index);
            return true;
        }
        // Keys without text, such as the arrows, pass through. The filter gets the code by
        // reference, and a code of 0 afterwards means the key is refused.
        if (b && b->decimal && !k->text().isEmpty() && !box->isReadOnly()) {
            int code = k->text().at(0).unicode();
            mOften::FilterDecimalKey(box->text(), code);
            return code == 0;
        }
        return false;
    }
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            boxEnterReleased(index);
        return false;
    }
    case QEvent::FocusIn:
        if (QWidget *c = m_companion.value(index))
            FormLook::markFocused(c, true);
        // Queued because the mouse press that gives the focus is handled after this event and
        // would undo a selection made now.
        if (b && b->selectAll)
            QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
        return false;
    case QEvent::FocusOut:
        if (QWidget *c = m_companion.value(index))
            FormLook::markFocused(c, false);
        // Opening a popup such as a context menu takes the focus only for a while, so the box does
        // not count as left and no look-up is started.
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            boxLeft(index);
        return false;
    default:
        return false;
    }
}

} // namespace Gsp
