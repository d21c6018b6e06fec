/*
 * Runs a voucher entry window whose lines are edited in a grid and whose columns, pickers, totals
 * and wording come from a GridVoucherSpec. The constructor builds the controls and connects the
 * callbacks; start() then loads the link, opens the lines and fills the header. The header boxes,
 * the kept date and time and the handler code live in the form, while the lines live in the record
 * set behind m_data. Posting and draft saving gather both through context(), after the grid has
 * been told to commit its pending row. Message boxes and pickers can let the form close or lose
 * its lines meanwhile, so handlers test for that before going on.
 */
#include "gridvoucherform.h"

#include "gridvoucherrules.h"

#include "vouchers/frame/formposting.h"
#include "vouchers/frame/handover.h"
#include "vouchers/frame/voucherprint.h"

#include "controls/KVTbutton/kvtbutton.h"
#include "controls/KVTeditGrid/editgrid.h"
#include "print/PrintPanel/printhost.h"

#include "common/moften.h"
#include "common/pickerrequest.h"
#include "common/vouchernumber.h"

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hoverfocus.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/messagebox.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace GridVoucherFrame {

using KVTbutton::Button;
using namespace VoucherFrame;

namespace {

const QString Attention = QStringLiteral("请注意");
const QColor Yellow = Units::vbColor(0xE0FFFF);
// Index into m_boxes, whose order is number 0, date 1, handler 2, remark 3.
constexpr int HandlerBox = 2;
constexpr int BoxCount = 4;

int px(int twips) { return Units::twipsToPixels(twips); }

// The stamp of a posted voucher: a red rectangle bearing 收讫.
QPixmap stamp()
{
    QPixmap p(98, 52);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::red);
    pen.setWidth(3);
    g.setPen(pen);
    // Inset so that the pen of width 3 stays inside the pixmap: the right edge lies at 96 and the
    // stroke reaches 97.5 of 98.
    g.drawRoundedRect(QRectF(2, 2, 94, 48), 6, 6);
    QFont f = g.font();
    f.setPixelSize(26);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRect(0, 0, 98, 52), Qt::AlignCenter, QStringLiteral("收讫"));
    return p;
}

} // namespace

// The spec is copied into m_spec first, because buildControls() and the picker loop read it. The
// draft keeper gets two callbacks, one that stores the draft and one that lets go of the record
// set.
GridVoucherForm::GridVoucherForm(const GridVoucherSpec &spec) : ComponentForm(Kind::Work), m_spec(spec)
{
    buildControls();
    m_keeper = new VoucherFrame::DraftKeeper(this, [this] { storeDraft(); }, [this] { m_data.setRs(nullptr); });
    m_print = new PrintHost(this);
    m_print->setRefresh([this] { showTotals(); });
    m_pick = new PickerRequest(link());
    // An answer tag is registered for the handler box only if the spec gives it a picker. The
    // lambdas run later, when an answer arrives.
    for (const HeaderField &f : m_spec.voucher.header) {
        if (f.box == HandlerBox && !f.pickerTag.isEmpty())
            m_pick->on(PickerRequest::answerTagOf(f.pickerTag), [this](const PickerAnswer &a) { handlerPicked(a); });
    }
    m_pick->on(PickerRequest::answerTagOf(m_spec.picker.tag), [this](const PickerAnswer &a) { linePicked(a); });
}

GridVoucherForm::~GridVoucherForm() = default;

// Handlers treat a null result as "no lines to work on" and return without doing anything.
Recordset *GridVoucherForm::lines() const
{
    return m_data.openRs();
}

// ---------------------------------------------------------------- controls

void GridVoucherForm::buildControls()
{
    const VoucherTypeSpec &v = m_spec.voucher;
    setObjectName(v.formName);
    setWindowTitle(v.caption);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Yellow);
    pal.setColor(QPalette::Button, Yellow);
    setPalette(pal);
    setAutoFillBackground(true);
    resize(px(v.size.width()), px(v.size.height()));

    auto makeButton = [this](QWidget *parent, const QString &name, const QString &caption) {
        auto *b = new Button(parent);
        b->setObjectName(name);
        b->setCaption(caption);
        b->setBackColor(Yellow);
        b->setMinimumSize(px(1000), px(375));
        return b;
    };
    // Labels are numbered in order of creation, across header and foot. The two header labels take
    // 0 and 1, so the first total has its caption at 2 and its sum at 3, the second 4 and 5.
    // showTotals() counts on this, so a label added earlier would shift the sums.
    auto makeLabel = [this](QWidget *parent, const QString &text) {
        auto *l = new QLabel(text, parent);
        l->setObjectName(QStringLiteral("labeldw_%1").arg(m_labels.size()));
        m_labels << l;
        return l;
    };

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(px(100), px(100), px(100), px(100));

    // Header: number, date, handler, remark.
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *header = new QGridLayout(Frame1);
    for (int i = 0; i < BoxCount; ++i) {
        auto *box = new QLineEdit(Frame1);
        box->setObjectName(QStringLiteral("txtdat_%1").arg(i));
        box->setFrame(false);
        QFont f = box->font();
        f.setPointSize(11);
        box->setFont(f);
        QPalette p = box->palette();
        p.setColor(QPalette::Base, Yellow);
        box->setPalette(p);
        // Lets eventFilter() handle the Enter key and the underline of the number box.
        box->installEventFilter(this);
        m_boxes << box;
    }
    m_boxes[3]->setMaxLength(100);
    auto *cmdDate = makeButton(Frame1, QStringLiteral("cmdDate"), QStringLiteral("日期(&T)"));
    auto *CmdZy = makeButton(Frame1, QStringLiteral("CmdZy"), QStringLiteral("经手人(&J)"));
    // Buttons in m_editButtons are disabled for a read-only voucher. Print and close stay out of
    // the list, so they remain usable there.
    m_editButtons << cmdDate << CmdZy;
    header->addWidget(makeLabel(Frame1, QStringLiteral("单号:")), 0, 0);
    header->addWidget(m_boxes[0], 0, 1);
    header->addWidget(cmdDate, 0, 2);
    header->addWidget(m_boxes[1], 0, 3);
    header->addWidget(CmdZy, 1, 0);
    header->addWidget(m_boxes[2], 1, 1);
    header->addWidget(makeLabel(Frame1, QStringLiteral("备注:")), 1, 2);
    header->addWidget(m_boxes[3], 1, 3);
    Ima = new QLabel(Frame1);
    Ima->setObjectName(QStringLiteral("Ima"));
    Ima->setPixmap(stamp());
    Ima->setFixedSize(98, 52);
    Ima->hide();
    // Spans both header rows in a fifth column, so showing the stamp does not cover the boxes.
    header->addWidget(Ima, 0, 4, 2, 1, Qt::AlignRight | Qt::AlignTop);
    header->setColumnStretch(1, 1);
    header->setColumnStretch(3, 1);
    Lin1 = new QFrame(Frame1);
    Lin1->setObjectName(QStringLiteral("Lin1"));
    Lin1->setAutoFillBackground(true);
    Lin1->hide();
    root->addWidget(Frame1);
    connect(cmdDate, &Button::Click, this, [this] { toggleCalendar(); });
    connect(CmdZy, &Button::Click, this, [this] {
        for (const HeaderField &f : m_spec.voucher.header) {
            if (f.box == HandlerBox && !f.pickerProgId.isEmpty())
                m_pick->ask(f.pickerProgId, f.pickerTag);
        }
    });

    MonthView1 = new QCalendarWidget(this);
    MonthView1->setObjectName(QStringLiteral("MonthView1"));
    // The popup flag makes the calendar a window of its own, which is why toggleCalendar() places
    // it in global coordinates and onClosing() hides it explicitly.
    MonthView1->setWindowFlags(Qt::Popup);
    MonthView1->hide();
    // Both signals are needed: clicked reports the mouse, activated the Enter key. A double click
    // may run dateChosen() more than once, which merely sets the same day again.
    connect(MonthView1, &QCalendarWidget::clicked, this, [this](const QDate &d) { dateChosen(d); });
    connect(MonthView1, &QCalendarWidget::activated, this, [this](const QDate &d) { dateChosen(d); });

    // Lines.
    EditGrid1 = new EditGrid(this);
    EditGrid1->setObjectName(QStringLiteral("EditGrid1"));
    EditGrid1->setMinimumSize(px(8160), px(3750));
    // The grid asks here whether the row being left may be kept; lineLeft() answers through
    // EditGrid1->UpdateOK.
    connect(EditGrid1, &EditGrid::UpdateIsOK, this, [this](int &oldRow) { lineLeft(oldRow); });
    connect(EditGrid1, &EditGrid::UpdateDataBase, this,
            [this](QString &, QStringList &, PairList &) { showTotals(); });
    connect(EditGrid1, &EditGrid::CommandClick, this,
            [this](Variant &key, QString &field, QString &) { cellCommand(key, field); });
    root->addWidget(EditGrid1, 1);

    // Foot: the totals and the buttons.
    Frame2 = new QFrame(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto *foot = new QHBoxLayout(Frame2);
    for (const GridTotal &t : m_spec.totals) {
        foot->addWidget(makeLabel(Frame2, t.caption));
        QLabel *sum = makeLabel(Frame2, QString());
        sum->setMinimumWidth(px(900));
        foot->addWidget(sum);
    }
    foot->addStretch();
    auto *cmdAdd = makeButton(Frame2, QStringLiteral("cmdAdd"), QStringLiteral("增加(&A)"));
    auto *cmdDel = makeButton(Frame2, QStringLiteral("cmdDel"), QStringLiteral("删除(&D)"));
    auto *CmdPrint = makeButton(Frame2, QStringLiteral("CmdPrint"), QStringLiteral("打印(&P)"));
    auto *CmdSave = makeButton(Frame2, QStringLiteral("CmdSave"), QStringLiteral("过帐(&E)"));
    auto *cmdClose = makeButton(Frame2, QStringLiteral("cmdClose"), QStringLiteral("关闭(&X)"));
    m_editButtons << cmdAdd << cmdDel << CmdSave;
    for (Button *b : {cmdAdd, cmdDel, CmdPrint, CmdSave, cmdClose})
        foot->addWidget(b);
    root->addWidget(Frame2);
    connect(cmdAdd, &Button::Click, this, [this] { EditGrid1->AddNew(); });
    connect(cmdDel, &Button::Click, this, [this] { EditGrid1->DelData(); });
    connect(CmdPrint, &Button::Click, this, [this] { print(); });
    connect(CmdSave, &Button::Click, this, [this] { post(); });
    // The keeper may answer false, and then the form stays open.
    connect(cmdClose, &Button::Click, this, [this] {
        if (m_keeper->done(false))
            closeForm();
    });

    m_hover = new HoverFocus(this);
    for (QLineEdit *b : std::as_const(m_boxes))
        m_hover->watch(b);
}

// ---------------------------------------------------------------- opening

void GridVoucherForm::start()
{
    // Loading the link can leave the form closing, in which case no voucher is begun and nothing
    // is shown.
    loadLink();
    if (isClosing())
        return;
    beginVoucher();
    show();
}

// Sets the header to the defaults of a new voucher first. If the lines opened belong to an
// existing voucher, readHeaderFromLine() then overwrites number, date, handler and remark.
void GridVoucherForm::beginVoucher()
{
    const VoucherTypeSpec &v = m_spec.voucher;
    const HandOver handOver = splitHandOver(link()->CallTag());
    m_readOnly = handOver.readOnly;

    // The box shows the first ten characters of this text; the full text with the time is kept for
    // context().
    m_keptDateTime = vb::dateTimeText(vb::now());
    m_boxes[1]->setText(m_keptDateTime.left(10));
    Ima->setVisible(m_readOnly);
    for (Button *b : std::as_const(m_editButtons))
        b->setEnabled(!m_readOnly);
    // A box is locked by the voucher being read-only or by the spec listing its index.
    for (int i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->setReadOnly(m_readOnly || v.lockedBoxes.contains(i));
    m_boxes[0]->setText(mOften::GetNextVoucherNumber(v.prefix, v.typeWord, QString()));

    const OpenedVoucher opened = openLines(m_data, v.line.columns, handOver);
    m_djid = opened.djid;
    m_isNew = opened.isNew;
    // An existing voucher without lines has no row to read a header from, so it keeps the defaults
    // set above.
    if (!m_isNew && lines()->RecordCount() > 0)
        readHeaderFromLine();
    setUpLineGrid();
}

// The header values are repeated in the voucher's lines, so the first line is enough. The set must
// not be empty, which beginVoucher() checks before the call. An invalid djrq leaves both the date
// box and the kept date and time empty.
void GridVoucherForm::readHeaderFromLine()
{
    Recordset &rs = *lines();
    rs.MoveFirst();
    const Variant djrq = rs.value(QStringLiteral("djrq"));
    const QDateTime when = djrq.toDate();
    m_boxes[0]->setText(rs.value(QStringLiteral("djbm")).toText());
    m_boxes[1]->setText(when.isValid() ? vb::dayText(when.date()) : QString());
    m_boxes[2]->setText(rs.value(QStringLiteral("zymc")).toText());
    m_boxes[3]->setText(rs.value(QStringLiteral("bz")).toText());
    m_handlerCode = rs.value(QStringLiteral("zybm")).toText();
    m_keptDateTime = when.isValid() ? vb::dateTimeText(when) : QString();
}

void GridVoucherForm::setUpLineGrid()
{
    EditGrid1->setIsEdit(true);
    EditGrid1->setEditColl(GridVoucherRules::editColumns(m_spec));
    EditGrid1->KeyFieldName = QStringLiteral("myid");
    // A read-only voucher is tied to warehouse, an editable one to warehouse_cg. The key field
    // myid identifies the line that a picker answer is written to.
    EditGrid1->TableName = m_readOnly ? QStringLiteral("warehouse") : QStringLiteral("warehouse_cg");
    EditGrid1->setRecord(m_data.Rs());
    EditGrid1->setEnabled(!m_readOnly);
}

void GridVoucherForm::showTotals()
{
    Recordset *rs = lines();
    if (!rs)
        return;
    const QStringList texts = GridVoucherRules::totalTexts(m_spec, *rs);
    // The i-th sum label is at 3 + 2 * i, so two totals go to labels 3 and 5. value() gives null
    // beyond the end of the list, and such a text is skipped.
    for (int i = 0; i < texts.size(); ++i) {
        if (QLabel *l = m_labels.value(3 + 2 * i))
            l->setText(texts.at(i));
    }
}

// ---------------------------------------------------------------- lines and pickers

void GridVoucherForm::lineLeft(int &oldRow)
{
    // Set while storeDraft() commits the pending row: a draft may hold an incomplete line, and no
    // message should appear then.
    if (m_acceptLines)
        return;
    // The rules read the cells through this lambda, so the values checked are those in the grid's
    // row and not those of the record set.
    const bool ok = GridVoucherRules::lineAccepted(
        m_spec, [this, oldRow](const QString &field) { return EditGrid1->TextMatrix(oldRow, Variant(field)); });
    if (ok)
        return;
    mOften::ShowMessageBox(m_spec.lineMessage, 10, MsgStyle::OkOnly, Attention);
    // Refuses the row. CommitPendingRow() then reports failure, which stops post() and print().
    EditGrid1->UpdateOK = false;
}

// Opens the line picker when the clicked cell is in one of the picker's columns; other fields are
// ignored. The row's key is remembered because the answer comes back separately, in linePicked(),
// and has to reach the row that asked.
void GridVoucherForm::cellCommand(const Variant &key, const QString &field)
{
    for (const QString &c : std::as_const(m_spec.picker.columns)) {
        if (c.compare(field, Qt::CaseInsensitive) == 0) {
            m_pickerKey = key.toText();
            m_pick->ask(m_spec.picker.progId, m_spec.picker.tag);
            return;
        }
    }
}

// Field 0 is the code and field 1 the name. The box shows the name, while the code is kept apart
// and passed on by context() as zybm.
void GridVoucherForm::handlerPicked(const PickerAnswer &a)
{
    m_handlerCode = a.field(0);
    m_boxes[HandlerBox]->setText(a.field(1));
    m_boxes[HandlerBox]->setFocus();
}

// By the time the answer arrives the record set may have been let go, so this is tested again. One
// answer can change several columns, which are gathered first and written to the remembered row in
// a single call.
void GridVoucherForm::linePicked(const PickerAnswer &a)
{
    if (!lines() || m_readOnly)
        return;
    PairList pairs;
    for (const auto &c : GridVoucherRules::answerCells(m_spec.picker, a.text))
        mOften::AddPair(pairs, c.first, c.second);
    Variant key(m_pickerKey);
    EditGrid1->ModiData(key, pairs);
}

// ---------------------------------------------------------------- date

void GridVoucherForm::toggleCalendar()
{
    // A second press of the date button closes the calendar again.
    if (MonthView1->isVisible()) {
        MonthView1->hide();
        return;
    }
    // Text that is not a date, an empty box included, makes the calendar open on today.
    const QString text = vb::Trim(m_boxes[1]->text());
    MonthView1->setSelectedDate(vb::IsDate(text) ? vb::parseDate(text).date() : vb::now().date());
    MonthView1->move(m_boxes[1]->mapToGlobal(QPoint(0, m_boxes[1]->height())));
    MonthView1->show();
    MonthView1->setFocus();
}

void GridVoucherForm::dateChosen(const QDate &day)
{
    MonthView1->hide();
    m_boxes[1]->setText(vb::dayText(day));
    // Joins the chosen day to the present time, so a day picked at 14:05:09 is kept with "
    // 14:05:09" behind it, although the box shows the day alone.
    m_keptDateTime = vb::dayText(day) + QLatin1Char(' ') + vb::now().toString(QStringLiteral("hh:mm:ss"));
    m_boxes[1]->setFocus();
}

// ---------------------------------------------------------------- posting

PostingContext GridVoucherForm::context() const
{
    // Takes a snapshot of the header, but spec and lines are pointers into this form's data. Build
    // a new context for each use, after any pending row is committed, and do not keep it beyond
    // the form or its record set.
    PostingContext c;
    c.spec = &m_spec.voucher;
    c.djid = m_djid;
    c.number = m_boxes[0]->text();
    c.dateText = m_boxes[1]->text();
    c.keptDateTime = m_keptDateTime;
    // Copies boxes 2 and 3; number and date have members of their own above.
    for (int i = HandlerBox; i < BoxCount; ++i)
        c.boxes[i] = m_boxes[i]->text();
    c.kept[QStringLiteral("zybm")] = m_handlerCode;
    c.networkId = shared(HubSys::NetworkId);
    c.networkName = shared(HubSys::NetworkName);
    c.companyId = shared(HubSys::CompanyId);
    c.companyName = shared(HubSys::CompanyName);
    c.lines = lines();
    return c;
}

void GridVoucherForm::showRefusal(const Refusal &r)
{
    // The message box waits for the user, and the form may be closing when it returns; its boxes
    // are then left alone.
    mOften::ShowMessageBox(r.message, 10, r.style, r.title.isEmpty() ? Attention : r.title);
    if (isClosing())
        return;
    // The new number is asked for with the date now in the box, unlike the first number in
    // beginVoucher(), which is asked for with an empty date.
    if (r.renumber)
        m_boxes[0]->setText(mOften::GetNextVoucherNumber(m_spec.voucher.prefix, m_spec.voucher.typeWord,
                                                         vb::Trim(m_boxes[1]->text())));
    // Opening the calendar takes precedence over setting the focus. A focusBox outside the list,
    // such as -1, gives null and moves no focus.
    if (r.openCalendar)
        toggleCalendar();
    else if (QLineEdit *b = m_boxes.value(r.focusBox))
        b->setFocus();
}

void GridVoucherForm::post()
{
    // Runs in a fixed order: commit the pending row, check, ask the user, post, close. The check
    // comes before the question, so the user is not asked to confirm a voucher that would be
    // refused.
    HandlerGuard guard(this);
    if (!guard || m_readOnly || !lines())
        return;
    // The cell edited last reaches the set first; a refused line stops here
    // (the line check has said why).
    if (!EditGrid1->CommitPendingRow())
        return;
    if (auto r = VoucherPosting::check(context())) {
        showRefusal(*r);
        return;
    }
    const VoucherTypeSpec &v = m_spec.voucher;
    const int answer = mOften::ShowMessageBox(v.confirmText, 10, MsgStyle::YesNo | MsgStyle::Question, v.confirmTitle);
    // The question waits for the user, so the form or its lines may be gone by now.
    if (isClosing() || !lines())
        return;
    if (answer == MsgAnswer::No) {
        EditGrid1->setFocus();
        return;
    }
    // Builds the context anew, since the earlier one dates from before the question. Refusals
    // during posting are shown through the callback, and the form closes only if posting
    // succeeded.
    if (postFromForm(*this, m_data, context(), [this](const Refusal &r) { showRefusal(r); }))
        closeForm();
}

// ---------------------------------------------------------------- printing

void GridVoucherForm::print()
{
    HandlerGuard guard(this);
    // Nothing is printed without lines or while a print is already under way.
    if (!guard || !lines() || PrintHost::busy())
        return;
    // What is printed is what the grid shows.
    if (!m_readOnly && !EditGrid1->CommitPendingRow())
        return;
    VoucherPrint::Source source;
    // The print layout may ask for a box index the form does not have; it gets an empty text.
    source.box = [this](int index) { return index >= 0 && index < m_boxes.size() ? m_boxes[index]->text() : QString(); };
    source.lines = &m_data;
    source.companyName = shared(HubSys::CompanyName);
    source.operatorName = shared(HubSys::OperatorName);
    m_print->print(VoucherPrint::request(m_spec.voucher.print, source));
}

// ---------------------------------------------------------------- closing

void GridVoucherForm::storeDraft()
{
    // A read-only voucher is never written back, and without a record set there is nothing to
    // store.
    Recordset *rs = lines();
    if (!rs || m_readOnly)
        return;
    // Makes lineLeft() accept the pending row as it is. The flag is cleared straight afterwards,
    // or later edits would escape the line check.
    m_acceptLines = true;
    EditGrid1->CommitPendingRow();
    m_acceptLines = false;
    // The header has to be written before UpdateBatch(), so that it is stored together with the
    // lines.
    VoucherPosting::writeHeader(context());
    rs->UpdateBatch();
}

void GridVoucherForm::onClosing()
{
    MonthView1->hide();
    // Exit, or a close from elsewhere: the draft is stored as by the button;
    // a failed save is tried again until it succeeds or is dropped.
    m_keeper->done(true);
}

// ---------------------------------------------------------------- hub and boxes

void GridVoucherForm::onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three)
{
    // The message is meant for the form whose window handle it carries, compared as text. It ends
    // here even when the handle is another form's, and is not passed to the base class.
    if (HubLabel::is(label, HubLabel::Active)) {
        if (one.toText() == QString::number(link()->hwnd())) {
            showNormal();
            raise();
            activateWindow();
        }
        return;
    }
    ComponentForm::onHubMessage(label, one, two, three);
}

bool GridVoucherForm::eventFilter(QObject *watched, QEvent *event)
{
    // Events of objects other than the header boxes get index -1 and go straight to the base
    // class.
    auto *box = qobject_cast<QLineEdit *>(watched);
    const int index = box ? int(m_boxes.indexOf(box)) : -1;
    if (index < 0)
        return ComponentForm::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (index == 0) {
            // Underlines the number box while it has the focus. Line and box share the parent
            // Frame1, so the box's coordinates can be used directly: a box at y 5 with height 20
            // gets a line two pixels high from y 24.
            Lin1->setGeometry(box->x(), box->y() + box->height() - 1, box->width(), 2);
            QPalette p = Lin1->palette();
            p.setColor(QPalette::Window, Qt::green);
            Lin1->setPalette(p);
            Lin1->show();
            Lin1->raise();
        }
        break;
    case QEvent::FocusOut:
        if (index == 0)
            Lin1->hide();
        break;
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(event);
        // Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both are tested.
        // Returning true consumes the key, so the line edit does not see it.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter goes on to the next box, from the remark to the lines.
            if (index + 1 < m_boxes.size())
                m_boxes[index + 1]->setFocus();
            else
                EditGrid1->setFocus();
            return true;
        }
        break;
    }
    default:
        break;
    }
    // Focus events and other keys go on to the base class, so the boxes keep their normal
    // behaviour.
    return ComponentForm::eventFilter(watched, event);
}

} // namespace GridVoucherFrame
