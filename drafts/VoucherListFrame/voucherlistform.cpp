/*
 * Shows a filtered list of vouchers from one table, laid out by a VoucherListSpec, and opens the
 * chosen voucher or prints the list. Changes to the filter boxes, the type or the payment option
 * go through scheduleRefresh() and a timer to refreshNow(), which either starts a read on a worker
 * or narrows the rows already held in m_rows and hands them to showRows(). Requests to other
 * components leave through m_hub, and the pickers' answers come back through it into the boxes,
 * which triggers the next refresh. A form is built first and then shown with start(); once it is
 * closing, refreshes are ignored.
 */
#include "voucherlistform.h"

#include "voucherlisthub.h"

#include "common/formlook.h"
#include "common/moften.h"
#include "common/pickerrequest.h"
#include "common/recordlookup.h"
#include "controls/FlexGrid/flexgrid.h"
#include "controls/JobRunner/jobrunner.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "controls/PickText/picktext.h"
#include "office/OfficeForm/officeform.h"
#include "platform/messagebox.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "print/PrintPanel/printhost.h"
#include "core/PlumeMemory/hoverfocus.h"
#include "core/PlumeMemory/hubclient.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/condition.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/textrule.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>

using namespace VoucherList;

namespace {

// Colours are written the Visual Basic way, as blue, green, red: 0xE0FFFF is blue E0, green FF and
// red FF, and 0xC00000 is a dark blue.
constexpr qint64 PaleYellow = 0xE0FFFF;
constexpr qint64 BoxText = 0xC00000;
constexpr qint64 Desktop = 0x80000001;  // the system desktop colour
constexpr qint64 UnderlineGreen = 0xC000;

int px(int twips)
{
    return Units::twipsToPixels(twips);
}

void setTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(px(left), px(top), px(width), px(height));
}

// The list as the grid shows it: one empty row when there is none.
class GridRows : public FlexGridRows
{
public:
    // Keeps a reference to the form's rows, not a copy, so the list must outlive this adapter.
    explicit GridRows(const Rows &rows) : m_rows(rows) {}
    int rowCount() const override { return qMax(1, m_rows.count()); }
    int columnCount() const override { return int(m_rows.columns().size()); }
    Variant value(int row, int column) const override
    {
        // With an empty list the grid still asks for the one made-up row, which must not be looked
        // up in m_rows.
        return m_rows.count() == 0 ? Variant() : m_rows.value(row, column);
    }

private:
    const Rows &m_rows;
};

QStringList fieldsOf(const QList<Column> &columns)
{
    QStringList out;
    for (const Column &c : columns)
        out << c.field;
    return out;
}

} // namespace

// m_rows is built from m_spec, not from the parameter, which has been moved from by then. This
// needs m_spec to be declared before m_rows in the class.
VoucherListForm::VoucherListForm(VoucherListSpec spec)
    : ComponentForm(Kind::Work, nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_spec(std::move(spec))
    , m_rows(m_spec.table, fieldsOf(m_spec.columns), m_spec.fixed)
{
    // build() registers the pickers' answers on m_hub, so the hub has to exist before it runs.
    m_hub = new FormListHub(this);
    build();
}

VoucherListForm::VoucherListForm(VoucherListSpec spec, MemoClass *memo, int myIndex)
    : ComponentForm(Kind::Work, nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_spec(std::move(spec))
    , m_rows(m_spec.table, fieldsOf(m_spec.columns), m_spec.fixed)
{
    m_hub = new OlderListHub(this, memo, myIndex);
    build();
}

VoucherListForm::~VoucherListForm() = default;

// Creates the widgets once, from the spec. The type box, the underline and the payment options are
// made only when the spec asks for them, which is why later code tests ctDjLx, lin and OptionFk
// before using them.
void VoucherListForm::build()
{
    setObjectName(m_spec.formName);
    setWindowTitle(m_spec.caption);
    FormLook::paint(this, PaleYellow);

    HFlexDat = new FlexGrid(this);
    HFlexDat->setObjectName(QStringLiteral("HFlexDat"));
    HFlexDat->setBackColorFixed(Units::vbColor(PaleYellow));
    setTwips(HFlexDat, 0, 0, m_spec.widthTwips - 120, 2475);
    HFlexDat->installEventFilter(this);
    connect(HFlexDat, &FlexGrid::DblClick, this, [this] { openChosen(); });

    auto button = [this](QWidget *parent, const QString &name, const QString &caption, int left, int top, int width) {
        auto *b = new KVTbutton::Button(parent);
        b->setObjectName(name);
        b->setCaption(caption);
        b->setBackColor(Units::vbColor(PaleYellow));
        setTwips(b, left, top, width, 375);
        return static_cast<ButtonCore *>(b);
    };

    if (!m_spec.typeList.isEmpty()) {
        lblType = FormLook::label(this, QStringLiteral("Label1"), QStringLiteral("类 型:"), 60, 2580, 600, 255);
        ctDjLx = new PickText(this);
        ctDjLx->setObjectName(QStringLiteral("ctDjLx"));
        ctDjLx->setShowCob(true);
        ctDjLx->setLocked(true);
        setTwips(ctDjLx, 660, 2535, 1800, 315);
        for (const QString &t : m_spec.typeList)
            ctDjLx->AddItem(t);
        // Set before the signal is connected, so choosing the first type here does not schedule a
        // refresh while the form is half built.
        ctDjLx->setText(m_spec.typeList.first());
        // An emptied type box falls back to the first type of the list, so the filter does not run
        // with a blank type.
        connect(ctDjLx, &PickText::Change, this, [this] {
            if (ctDjLx->Text().isEmpty())
                ctDjLx->setText(m_spec.typeList.first());
            scheduleRefresh();
        });
    }
    const int row = 2520;
    CmdSele = button(this, QStringLiteral("CmdSele"), QStringLiteral("选择(&S)"), 2640, row, 1155);
    CmdPrint = button(this, QStringLiteral("CmdPrint"), QStringLiteral("打印(&P)"), 3870, row, 1155);
    CmdEdit = button(this, QStringLiteral("CmdEdit"), QString(), 5100, row, 1155);
    CmdClose = button(this, QStringLiteral("CmdClose"), QStringLiteral("关闭(&C)"), 6330, row, 1155);
    connect(CmdSele, &ButtonCore::Click, this, [this] { openChosen(); });
    connect(CmdPrint, &ButtonCore::Click, this, [this] { printList(); });
    connect(CmdEdit, &ButtonCore::Click, this, [this] { toggleFrame(); });
    connect(CmdClose, &ButtonCore::Click, this, [this] { closeForm(); });

    FrameEdit = new QFrame(this);
    FrameEdit->setObjectName(QStringLiteral("FrameEdit"));
    FrameEdit->setFrameShape(QFrame::StyledPanel);
    setTwips(FrameEdit, 60, 3000, m_spec.widthTwips - 240, 1380);
    FormLook::paint(FrameEdit, PaleYellow);

    lblNumber = FormLook::label(FrameEdit, QStringLiteral("Label2"), QStringLiteral("单 号:"), 120, 150, 900, 255);
    cmdFrom = button(FrameEdit, m_spec.fromButton, m_spec.fromCaption, 60, 480, 1050);
    cmdTo = button(FrameEdit, m_spec.toButton, m_spec.toCaption, 2580, 480, 600);
    cmdCk = button(FrameEdit, QStringLiteral("cmdCk"), QStringLiteral("仓库(&K)"), 60, 900, 1050);
    cmdZy = button(FrameEdit, QStringLiteral("cmdZy"), QStringLiteral("经手人(&J)"), 3240, 900, 1050);
    // The index is the meaning of a box throughout the form: 0 number, 1 first date, 2 last date,
    // 3 warehouses, 4 handler. filter(), markFocus(), m_tag and the print header rely on this
    // order.
    const struct {
        int left, top, width;
        const char *tip;
    } boxes[5] = {{1140, 120, 3300, "录入单号可实现记录快速定位"},
                  {1140, 510, 1400, "<—请选择起始日期！—>"},
                  {3240, 510, 1400, ""},
                  {1140, 930, 2050, "<—请选择仓库名称！"},
                  {4320, 930, 1350, "<—请选择经手人！"}};
    QFont boxFont = font();
    boxFont.setPointSize(11);
    auto *hover = new HoverFocus(this);
    for (int i = 0; i < 5; ++i) {
        auto *b = new QLineEdit(FrameEdit);
        b->setObjectName(QStringLiteral("txtDat_%1").arg(i));
        b->setFrame(false);
        b->setFont(boxFont);
        b->setToolTip(QString::fromUtf8(boxes[i].tip));
        QPalette p = b->palette();
        p.setColor(QPalette::Base, Units::vbColor(PaleYellow));
        p.setColor(QPalette::Text, Units::vbColor(BoxText));
        b->setPalette(p);
        setTwips(b, boxes[i].left, boxes[i].top, boxes[i].width, 300);
        // The dates and the warehouses are filled by the calendars and the picker; only the number
        // and the handler can be typed.
        b->setReadOnly(i >= 1 && i <= 3);
        // Qt calls the event filter installed last first, so the order of this call and
        // refuseChars() below matters.
        b->installEventFilter(this);
        hover->watch(b);
        txtDat[size_t(i)] = b;
        connect(b, &QLineEdit::textChanged, this, [this] { scheduleRefresh(); });
    }
    // After the form's own filter: a refused character never counts as typed.
    FormLook::refuseChars(txtDat[0], CharSets::Full);
    FormLook::refuseChars(txtDat[4], CharSets::Full);
    if (m_spec.underline) {
        lin = new QFrame(FrameEdit);
        lin->setObjectName(QStringLiteral("lin"));
        lin->setFrameShape(QFrame::HLine);
        QPalette p = lin->palette();
        p.setColor(QPalette::WindowText, Units::vbColor(UnderlineGreen));
        lin->setPalette(p);
        lin->hide();
    }
    connect(cmdCk, &ButtonCore::Click, this, [this] { askWarehouses(); });
    connect(cmdZy, &ButtonCore::Click, this, [this] { askHandler(); });

    if (m_spec.paymentOptions) {
        const char *captions[3] = {"不管是否付款", "有付款", "无付款"};
        for (int i = 0; i < 3; ++i) {
            auto *o = new QRadioButton(QString::fromUtf8(captions[i]), FrameEdit);
            o->setObjectName(QStringLiteral("OptionFk_%1").arg(i));
            setTwips(o, 5820, 120 + i * 390, 1560, 300);
            // clicked is sent for the user's action only, so the setChecked() below starts no
            // refresh, and moving from one option to another schedules one instead of reporting
            // both buttons.
            connect(o, &QRadioButton::clicked, this, [this] { scheduleRefresh(); });
            OptionFk[size_t(i)] = o;
        }
        OptionFk[0]->setChecked(true);
    }

    MonthViewRq1 = new CalendarPopup(this, QStringLiteral("MonthViewRq1"));
    MonthViewRq2 = new CalendarPopup(this, QStringLiteral("MonthViewRq2"));
    auto calendar = [this](ButtonCore *b, CalendarPopup *c, int box, CalendarPlace at) {
        // Captures by value, because the helper's parameters are gone by the time the button is
        // clicked.
        connect(b, &ButtonCore::Click, this, [=, this] {
            if (!c->toggle(txtDat[size_t(box)]->text(), at.left, at.top))
                txtDat[size_t(box)]->setFocus();
        });
        // Setting the text is enough to refresh the list, through the box's textChanged. The tag
        // goes back to "0" because a date chosen here leaves nothing to resolve when the box loses
        // the focus.
        connect(c, &CalendarPopup::chosen, this, [=, this](const QDate &day) {
            txtDat[size_t(box)]->setText(vb::dayText(day));
            m_tag[size_t(box)] = QStringLiteral("0");
            txtDat[size_t(box)]->setFocus();
        });
    };
    calendar(cmdFrom, MonthViewRq1, 1, m_spec.firstCalendar);
    calendar(cmdTo, MonthViewRq2, 2, m_spec.secondCalendar);

    PrintHost::Options options;
    options.saveLayout = m_spec.print.saveLayout;
    options.minimise = m_spec.print.minimise;
    m_print = new PrintHost(this, options);
    if (m_spec.print.rerunOnPrintOff)
        m_print->setRefresh([this] { scheduleRefresh(); });

    // The answer's tag is derived from the tag askWarehouses() sends, so both must take it from
    // the same spec field; the same holds for the staff tag and askHandler().
    m_hub->onAnswer(PickerRequest::answerTagOf(m_spec.warehouseTag), [this](const QString &a) { warehousesAnswered(a); });
    m_hub->onAnswer(PickerRequest::answerTagOf(m_spec.staffTag), [this](const QString &a) { handlerAnswered(a); });

    // The table's read runs on a worker; its bar lies over the foot of the
    // list.
    auto *bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("JobProgress"));
    setTwips(bar, 0, 2475 - 270, m_spec.widthTwips - 120, 270);
    bar->hide();
    m_jobs = new JobRunner(this, JobRunner::Show::Bar, bar);
    m_jobs->setText(QStringLiteral("正在读取单据"));
    // Ends in showRows() and not in refreshNow(), which could start the same read again and bring
    // the message up over and over. The next change or re-run tries again.
    m_jobs->setFailed([this](const QString &error) {
        m_reading.clear();
        m_rows.invalidate();
        mOften::ShowMessageBox(error, 10, MsgStyle::Exclamation, QStringLiteral("请注意"));
        showRows();
    });

    m_refresh.setSingleShot(true);
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        // A re-run waits for the broadcast under way (a Bye going round) to end.
        if (HubClient::busy())
            m_refresh.start(10);
        else
            refreshNow();
    });

    // m_heightTwips is the state toggleFrame() goes by. The button's caption names what a click
    // will do, so a collapsed form offers 展开.
    const Collapse &c = m_spec.collapse;
    m_heightTwips = c.opensCollapsed ? c.collapsedHeight : c.expandedHeight;
    FrameEdit->setVisible(!c.opensCollapsed);
    CmdEdit->setCaption(c.opensCollapsed ? QStringLiteral("展开(&O)") : QStringLiteral("收敛(&O)"));
    setFixedSize(px(m_spec.widthTwips), px(m_heightTwips));
}

// Centres the form across the screen. Down the screen it stands 450 twips from the top or,
// otherwise, a third of the free height: 900 pixels of screen and a 600 pixel frame leave 300, so
// it starts 100 down. qMax keeps a form taller than the screen from starting above its top.
void VoucherListForm::place()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize frame = frameGeometry().size().expandedTo(size());
    const int x = screen.left() + (screen.width() - frame.width()) / 2;
    const int y = m_spec.placement == Placement::Top450 ? screen.top() + px(450)
                                                         : screen.top() + qMax(0, screen.height() - frame.height()) / 3;
    move(x, y);
}

void VoucherListForm::start()
{
    place();
    m_hub->announce();
    show();
    // The first showing: the headings and an empty row at once, the list
    // once it is read.
    showRows();
    refreshNow();
}

// Without a type box the type is empty. Without payment options, or with the first one checked,
// payment keeps the default of Filter.
Filter VoucherListForm::filter() const
{
    Filter f;
    f.type = ctDjLx ? ctDjLx->Text() : QString();
    f.number = txtDat[0]->text();
    f.firstDate = txtDat[1]->text();
    f.lastDate = txtDat[2]->text();
    f.warehouses = txtDat[3]->text();
    f.handler = txtDat[4]->text();
    if (OptionFk[1] && OptionFk[1]->isChecked())
        f.payment = Payment::Paid;
    else if (OptionFk[2] && OptionFk[2]->isChecked())
        f.payment = Payment::Unpaid;
    return f;
}

// The zero timer fires when control returns to the event loop, so several boxes changed in one go
// cost one refresh. A timer already running is left alone, which also keeps the 10 ms wait for a
// busy hub from being cut short.
void VoucherListForm::scheduleRefresh()
{
    if (!isClosing() && !m_refresh.isActive())
        m_refresh.start(0);
}

// Takes two passes when the table has to be read: the first starts the job and returns, and the
// job's completion stores the rows and calls this again. That second pass narrows the rows and
// shows them, unless readNeeded() asks for yet another read.
void VoucherListForm::refreshNow()
{
    // A refresh still waiting on the timer would only repeat what this call does.
    m_refresh.stop();
    if (isClosing())
        return;
    const Filter f = filter();
    std::optional<Rows::Read> read;
    try {
        read = m_rows.readNeeded(f);
    } catch (const DataError &e) {
        m_rows.invalidate();
        mOften::ShowMessageBox(e.message(), 10, MsgStyle::Exclamation, QStringLiteral("请注意"));
        showRows();
        return;
    }
    if (read) {
        // The read under way already brings these rows: they are narrowed
        // to the boxes as they are when it ends.
        if (m_jobs->busy() && m_reading == read->key)
            return;
        // Remembered so that a refresh during the read can tell whether the rows it needs are
        // already on their way.
        m_reading = read->key;
        // The first function runs on the worker, so it takes its own copy of the read and the
        // job's connection and touches no member of the form. Only the second, run at the end,
        // changes m_rows and the grid.
        m_jobs->run(
            Jobs::Kind::Read,
            [r = *read](Jobs::Context &ctx) {
                ctx.phase(QStringLiteral("正在读取单据"));
                return Rows::fetch(ctx.cn(), r, [&ctx](qint64 rows) { ctx.progress(rows, 0); });
            },
            [this, r = *read](QList<VariantList> rows) {
                m_reading.clear();
                m_rows.take(r, std::move(rows));
                refreshNow();
            });
        return;
    }
    m_rows.narrow(f);
    showRows();
}

void VoucherListForm::showRows()
{
    // Laying the grid out again.
    HFlexDat->setUpdatesEnabled(false);
    HFlexDat->bindRows(std::make_shared<GridRows>(m_rows));
    // The leading 200 belongs to the grid's column 0, which is not in the spec. Spec column i
    // therefore sits at grid column i + 1, for headings and widths alike.
    QList<int> widths{200};
    for (int i = 0; i < m_spec.columns.size(); ++i) {
        HFlexDat->setTextMatrix(0, i + 1, m_spec.columns.at(i).heading);
        widths << m_spec.columns.at(i).widthTwips;
    }
    HFlexDat->setColWidths(widths);
    HFlexDat->setUpdatesEnabled(true);
    // Goes by the real count, since the grid shows one row even for an empty list.
    CmdPrint->setEnabled(m_rows.count() > 0);
}

void VoucherListForm::openChosen()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    // Row 0 of the grid is the heading, so grid row 2 is list row 1. The blank row of an empty
    // list gives 0, which the count of 0 turns away below.
    const int row = HFlexDat->Row() - 1;
    if (row < 0 || row >= m_rows.count())
        return;
    const QString type = m_rows.value(row, m_spec.typeField).toText();
    m_djId = m_rows.value(row, m_spec.idField).toText();
    if (vb::Trim(type).isEmpty())
        return;
    // The spec's own function, when set, takes the place of the type table altogether.
    const QString component =
        m_spec.component ? m_spec.component(type) : VoucherTypeTable::componentFor(type, m_spec.typeTable);
    // A type without a component can be listed but not opened, as with the closing rows of the
    // voucher look-up.
    if (component.isEmpty())
        return;
    // The tag and the id travel as one text: the draft browser asks for draft D2 as ~D2.
    m_hub->call(component, m_spec.openTag + m_djId);
    if (m_spec.closeAfterOpen)
        closeForm();
}

void VoucherListForm::printList()
{
    HandlerGuard guard(this);
    if (!guard || m_rows.count() == 0)
        return;
    const PrintSpec &p = m_spec.print;
    PrintRequest r;
    r.documentType = p.layoutKey;
    r.tag = 1;
    r.records = m_rows.recordset();
    // Every pair adds two entries, label then value, even when the value stays empty, so labels
    // and values keep alternating in r.header.
    for (const PrintedPair &pair : p.header) {
        QString value;
        switch (pair.value) {
        case Printed::Nothing:
            break;
        case Printed::TypeText:
            value = ctDjLx ? ctDjLx->Text() : QString();
            break;
        case Printed::Payment:
            // The entries are null when the spec has no payment options; the value then stays
            // empty.
            for (QRadioButton *o : OptionFk) {
                if (o && o->isChecked())
                    value = o->text();
            }
            break;
        case Printed::Box:
            value = txtDat[size_t(pair.box)]->text();
            break;
        }
        r.header << pair.label << value;
    }
    r.columnTitles = p.columnTitles;
    r.fields = p.fields;
    r.title1 = m_hub->sharedValue(p.titleValue).toText();
    r.title2 = r.title1 + p.titleSuffix;
    r.name = m_hub->sharedValue(p.nameValue).toText();
    // The list is read anew only when print() returned true and the spec wants it.
    if (m_print->print(r) && p.rerunAfterPrint)
        refreshNow();
}

void VoucherListForm::toggleFrame()
{
    const Collapse &c = m_spec.collapse;
    // Any height other than the expanded one counts as collapsed, so the spec's two heights must
    // differ for the button to work both ways.
    if (m_heightTwips == c.expandedHeight) {
        m_heightTwips = c.collapsedHeight;
        FrameEdit->hide();
        CmdEdit->setCaption(QStringLiteral("展开(&O)"));
        // The calendars are children of the form, not of FrameEdit, so hiding the frame leaves an
        // open one standing.
        if (c.hidesCalendars) {
            MonthViewRq1->hide();
            MonthViewRq2->hide();
        }
        if (c.focusAfterToggle)
            HFlexDat->setFocus();
    } else {
        m_heightTwips = c.expandedHeight;
        FrameEdit->show();
        CmdEdit->setCaption(QStringLiteral("收敛(&O)"));
        if (c.focusAfterToggle)
            txtDat[0]->setFocus();
    }
    setFixedSize(px(m_spec.widthTwips), px(m_heightTwips));
    // A negative value leaves the form where it is; otherwise only its vertical position changes.
    if (c.topAfterToggle >= 0)
        move(x(), QGuiApplication::primaryScreen()->availableGeometry().top() + px(c.topAfterToggle));
}

// Turns what was typed into the handler's name from BaseZY and keeps the code in m_handlerCode.
// Text that matches nobody is cleared and the staff picker is opened instead; a blank box is left
// as it is.
void VoucherListForm::resolveHandler()
{
    QLineEdit *box = txtDat[4];
    const QString typed = vb::Trim(box->text());
    if (typed.isEmpty())
        return;
    mOften::BaseRecord found;
    QString name;
    try {
        name = mOften::ResolveBaseRecord(typed, QStringLiteral("zybm"), QStringLiteral("zymc"), QStringLiteral("BaseZY"), found);
    } catch (const DataError &e) {
        mOften::ShowMessageBox(e.message(), 10, MsgStyle::Exclamation, QStringLiteral("请注意"));
        return;
    }
    m_tag[4] = QStringLiteral("0");
    if (!name.isEmpty()) {
        m_handlerCode = found.code;
        box->setText(name);
    } else {
        box->clear();
        askHandler();
    }
}

void VoucherListForm::askWarehouses()
{
    if (m_spec.pickerFocusesBox)
        txtDat[3]->setFocus();
    // Only sends the request. The box is filled when the answer arrives in warehousesAnswered().
    m_hub->call(m_spec.warehousePicker, m_spec.warehouseTag);
}

void VoucherListForm::askHandler()
{
    if (m_spec.pickerFocusesBox)
        txtDat[4]->setFocus();
    m_hub->call(m_spec.staffPicker, m_spec.staffTag);
}

// The answer is a list of ids separated by ~. One query fetches their names into a hash, and the
// ids are then walked again, so the names appear in the order of the answer and not of the
// database. An id without a record is dropped.
void VoucherListForm::warehousesAnswered(const QString &answer)
{
    const QStringList ids = answer.split(QLatin1Char('~'));
    QHash<QString, QString> names;
    try {
        VariantList values;
        for (const QString &id : ids)
            values << id;
        const Condition c = Condition::in(QStringLiteral("MyID"), values);
        ProcessConnection::get()->forEachRow(QStringLiteral("SELECT MyID, ckmc FROM BaseCK") + c.where(), c.params(),
                                             [&](const VariantList &r) {
                                                 // Ids are folded here and again at the look-up
                                                 // below; both sides must use the same folding or
                                                 // names would be missed.
                                                 names.insert(TextRule::fold(r.value(0).toText()), r.value(1).toText());
                                                 return true;
                                             });
    } catch (const DataError &e) {
        mOften::ShowMessageBox(e.message(), 10, MsgStyle::Exclamation, QStringLiteral("请注意"));
        return;
    }
    QStringList chosen;
    for (const QString &id : ids) {
        const auto it = names.constFind(TextRule::fold(id));
        if (it != names.constEnd())
            chosen << *it;
    }
    // Joined with ~ as well, and this text is what filter() passes on as the warehouses.
    txtDat[3]->setText(chosen.join(QLatin1Char('~')));
    m_tag[3] = QStringLiteral("0");
    if (m_spec.pickerFocusesBox)
        txtDat[3]->setFocus();
}

// The answer is the code, a ~ and the name. value() gives an empty text for a part that is absent,
// so a short answer clears the box rather than reading past the list.
void VoucherListForm::handlerAnswered(const QString &answer)
{
    const QStringList parts = answer.split(QLatin1Char('~'));
    m_handlerCode = parts.value(0);
    txtDat[4]->setText(parts.value(1));
    m_tag[4] = QStringLiteral("0");
    txtDat[4]->setFocus();
}

// Answers -1 for an object that is not one of the five boxes, which eventFilter() uses to pass the
// event to the base class.
int VoucherListForm::boxOf(QObject *o) const
{
    for (int i = 0; i < 5; ++i) {
        if (txtDat[size_t(i)] == o)
            return i;
    }
    return -1;
}

// Colours the caption that belongs to the box. Box 0 has a label, coloured through its palette,
// while the others have buttons with a fore colour of their own; the array's first entry is null
// because box 0 is dealt with before it.
void VoucherListForm::markFocus(int box, bool focused)
{
    QWidget *caption = box == 0 ? static_cast<QWidget *>(lblNumber)
                                : std::array<QWidget *, 5>{nullptr, cmdFrom, cmdTo, cmdCk, cmdZy}[size_t(box)];
    const QColor colour = focused ? Units::vbColor(Desktop) : QColor(Qt::black);
    if (auto *b = qobject_cast<ButtonCore *>(caption))
        b->setForeColor(colour);
    else if (caption) {
        QPalette p = caption->palette();
        p.setColor(QPalette::WindowText, colour);
        caption->setPalette(p);
    }
    // One line serves all the boxes. Qt reports the loss of focus before the gain, so it is hidden
    // for the old box and then shown under the new one.
    if (lin) {
        QLineEdit *b = txtDat[size_t(box)];
        // At 270 twips down and 15 thick, the line ends at 285 and so lies inside the foot of the
        // 300 twip box.
        lin->setGeometry(b->x(), b->y() + px(270), b->width(), px(15));
        lin->setVisible(focused);
    }
}

bool VoucherListForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == HFlexDat) {
        // The grid is flat while it has the focus.
        if (event->type() == QEvent::FocusIn)
            HFlexDat->setFrameShadow(QFrame::Plain);
        else if (event->type() == QEvent::FocusOut)
            HFlexDat->setFrameShadow(QFrame::Sunken);
        return false;
    }
    const int i = boxOf(watched);
    if (i < 0)
        return ComponentForm::eventFilter(watched, event);
    QLineEdit *box = txtDat[size_t(i)];
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Cleared before anything else, because a message box or the move to the next box
            // takes the focus away, and a tag still at "1" would make FocusOut resolve the same
            // text a second time.
            m_tag[size_t(i)] = QStringLiteral("0");
            if (i == 4)
                resolveHandler();
            // Enter walks through the boxes in a ring: from box 4 the remainder gives 0, the
            // number.
            txtDat[size_t((i + 1) % 5)]->setFocus();
            return true;
        }
        // A read-only box ignores the keyboard, so Delete and Backspace are handled here and empty
        // it whole, which lifts that part of the filter.
        if (box->isReadOnly() && (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace)) {
            box->clear();
            return true;
        }
        if (!k->text().isEmpty() && !box->isReadOnly())
            m_tag[size_t(i)] = QStringLiteral("1");
        break;
    }
    // A click counts like typing, so leaving the handler box after a mere click also resolves its
    // text.
    case QEvent::MouseButtonPress:
        m_tag[size_t(i)] = QStringLiteral("1");
        break;
    case QEvent::FocusIn:
        markFocus(i, true);
        // Put off until the event loop, since the mouse press that gave the focus is handled after
        // it and would undo the selection. Naming the box as context drops the call if the box is
        // destroyed first.
        if (i >= 1)
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
        break;
    case QEvent::FocusOut:
        markFocus(i, false);
        if (m_tag[size_t(i)] == QLatin1String("1")) {
            // Reset before resolving, as the picker or a message may shift the focus again.
            m_tag[size_t(i)] = QStringLiteral("0");
            if (i == 4)
                resolveHandler();
        }
        break;
    default:
        break;
    }
    return false;
}

// Only schedules, so the activation is finished first; readNeeded() then decides whether the table
// has to be read again.
bool VoucherListForm::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && m_spec.rerunOnActivate)
        scheduleRefresh();
    return ComponentForm::event(event);
}

void VoucherListForm::onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three)
{
    if (HubLabel::is(label, HubLabel::Bye)) {
        if (m_spec.rerunOnBye)
            scheduleRefresh();
        // Bye ends here even when the spec wants no re-run, so the base class does not see it.
        return;
    }
    ComponentForm::onHubMessage(label, one, two, three);
}

// Stops the waiting refresh and the running read. Neither can start again, because
// scheduleRefresh() and refreshNow() both give up once isClosing() is true.
void VoucherListForm::onClosing()
{
    m_refresh.stop();
    m_jobs->cancel();
    m_hub->withdraw();
}
