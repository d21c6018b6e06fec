/*
 * Shows a period's business totals and a year's monthly figures, and prints them. Changing a date
 * or the unit, or pressing refresh, leads to ComputeOverview, which checks the dates and starts a
 * read job; its result comes back to showOverview, which keeps it and fills the boxes.
 * FillMonthlyValues then shows months from that kept result without another database read. The
 * constructor builds the widgets while m_loading is still set, so nothing is computed until start
 * has loaded the link and shown the window. Printing runs its own job with the filter of the
 * figures on show.
 */
#include "frmcompanybuss.h"

#include "common/formlook.h"
#include "common/moften.h"
#include "controls/JobRunner/jobrunner.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "reports/SummaryReportWindow/summaryreportwindow.h"
#include "reports/Summaries/ledgerdays.h"
#include "platform/messagebox.h"
#include "print/PrintPanel/printhost.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include <optional>

namespace {

using Summaries::Overview;

// Red is the lowest byte here: 0xE0FFFF is blue 0xE0 = 224 with green and red 255, the same colour
// the buttons get as QColor(255, 255, 224).
const qint64 LightYellow = 0xE0FFFF; // RGB (255, 255, 224)

// The narrow literals hold UTF-8 bytes, so they must be decoded as such; a Latin-1 conversion
// would garble the Chinese captions.
QString word(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The index ties each caption to its box in TxtDat: 0 to 14 are the totals, 15 to 26 the months
// January to December. Reordering them here alone would put a caption beside another figure.
const char *const Captions[27] = {"含税销售额", "含税进货额", "收款总额", "付款总额", "收款率", "付款率",
                                  "应收款总额", "应付款总额", "报损金额", "报溢金额", "调拨调出总额", "调拨调入总额",
                                  "销售退货总额", "进货退货总额", "库存金额", "一月份", "二月份", "三月份",
                                  "四月份", "五月份", "六月份", "七月份", "八月份", "九月份",
                                  "十月份", "十一月份", "十二月份"};

// Children placed in the frame take positions relative to it, not to the window.
QFrame *frame(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::Box);
    FormLook::setTwips(f, left, top, width, height);
    return f;
}

} // namespace

FrmCompanyBuss::FrmCompanyBuss()
    : ComponentForm(Kind::Work, nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                             Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                             Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmCompanyBuss"));
    setWindowTitle(word("统计公司经营概况"));
    FormLook::place(this, 9915, 5970);
    setFixedSize(size());

    auto button = [](QWidget *parent, const char *name, const char *caption, int l, int t, int w, int h) {
        return SummaryReports::reportButton(parent, QString::fromLatin1(name), word(caption), QRect(l, t, w, h),
                                            QColor(255, 255, 224));
    };
    auto *CmdDate1 = button(this, "CmdDate1", "日期(&T)", 105, 30, 915, 300);
    auto *cmdDate2 = button(this, "cmdDate2", "日期(&T)", 2850, 30, 915, 300);
    auto *cmdRefresh = button(this, "cmdRefresh", "刷新(&F)", 4590, 405, 915, 315);
    auto *CmdPrint = button(this, "CmdPrint", "打印(&P)", 5670, 405, 960, 315);
    const int dateLeft[2] = {1095, 3825}, dateWidth[2] = {1680, 1770};
    for (int i = 0; i < 2; ++i) {
        TxT[i] = new QLineEdit(this);
        TxT[i]->setObjectName(QStringLiteral("TxT_%1").arg(i));
        TxT[i]->setReadOnly(true);
        TxT[i]->setAlignment(Qt::AlignCenter);
        FormLook::setTwips(TxT[i], dateLeft[i], 45, dateWidth[i], 270);
        TxT[i]->installEventFilter(this);
        // Picking a day, or clearing the box with Delete, recomputes through this signal. Setting
        // the text a box already holds emits nothing, so picking the same day again starts no job.
        connect(TxT[i], &QLineEdit::textChanged, this, [this] { ComputeOverview(); });
        DateView[i] = new QCalendarWidget(this);
        DateView[i]->setObjectName(QStringLiteral("DateView%1").arg(i + 1));
        FormLook::setTwips(DateView[i], i == 0 ? 105 : 2655, 360, 4065, 2220);
        DateView[i]->hide();
        connect(DateView[i], &QCalendarWidget::clicked, this, [this, i](const QDate &d) {
            DateView[i]->hide();
            // The text is the only store of the date: filter() parses it back with dayOf, so the
            // format here and that parser must agree. 2 July 2023 is written as 2023年07月02日.
            TxT[i]->setText(d.toString(QStringLiteral("yyyy年MM月dd日")));
        });
    }
    connect(CmdDate1, &KVTbutton::Button::Click, this, [this] { toggleCalendar(0); });
    connect(cmdDate2, &KVTbutton::Button::Click, this, [this] { toggleCalendar(1); });
    connect(cmdRefresh, &KVTbutton::Button::Click, this, [this] { ComputeOverview(); });
    connect(CmdPrint, &KVTbutton::Button::Click, this, [this] { print(); });

    const char *units[2] = {"本单位", "所有单位"};
    for (int i = 0; i < 2; ++i) {
        Option2[i] = new QRadioButton(word(units[i]), this);
        Option2[i]->setObjectName(QStringLiteral("Option2_%1").arg(i));
        FormLook::setTwips(Option2[i], i == 0 ? 405 : 1755, 450, 1300, 300);
        // clicked comes from the user alone, so the setChecked below computes nothing. toggled
        // would fire for both buttons on a change and start two computations.
        connect(Option2[i], &QRadioButton::clicked, this, [this] { ComputeOverview(); });
    }
    Option2[0]->setChecked(true);

    QFrame *Frame1 = frame(this, "Frame1", 135, 810, 6495, 5055);
    QFrame *Frame2 = frame(this, "Frame2", 6750, 45, 3060, 960);
    QFrame *Frame3 = frame(this, "Frame3", 6750, 1035, 3030, 4830);
    const int rows[8] = {405, 945, 1530, 2115, 2700, 3285, 3870, 4455};
    QFont valueFont(QStringLiteral("宋体"));
    valueFont.setPointSizeF(10.5);
    // Boxes 0 to 14 fill two columns of Frame1, even indexes on the left, two to a row: i = 5 is
    // on the right at rows[2] = 1530, and i = 14 stands alone on the left of the last row. The
    // months run down Frame3, 385 apart: i = 20 is at 150 + 5 * 385 = 2075.
    for (int i = 0; i < 27; ++i) {
        QWidget *parent = i < 15 ? Frame1 : Frame3;
        int left, top, height;
        if (i < 15) {
            left = i % 2 == 0 ? 1260 : 4485;
            top = rows[i / 2];
            height = 315;
        } else {
            left = 990;
            top = 150 + (i - 15) * 385;
            height = 285;
        }
        LabDw[i] = FormLook::label(parent, QStringLiteral("LabDw_%1").arg(i), word(Captions[i]), left - 1200, top + 30,
                                   1150, height);
        LabDw[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        TxtDat[i] = new QLineEdit(parent);
        TxtDat[i]->setObjectName(QStringLiteral("TxtDat_%1").arg(i));
        TxtDat[i]->setReadOnly(true);
        TxtDat[i]->setFont(valueFont);
        FormLook::setTwips(TxtDat[i], left, top, 1770, height);
    }

    Combo1 = new QComboBox(Frame2);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    FormLook::setTwips(Combo1, 135, 270, 1275, 300);
    // A typed year is taken over on Enter by eventFilter; picking one from the list comes through
    // activated.
    Combo1->installEventFilter(this);
    connect(Combo1, &QComboBox::activated, this, [this] { FillMonthlyValues(); });
    FormLook::label(Frame2, QStringLiteral("Label1"), word("年"), 1470, 300, 300, 300);
    const char *months[2] = {"销售额", "回款额"};
    for (int i = 0; i < 2; ++i) {
        // Radio buttons exclude each other within one parent. With Frame2 as parent, this pair is
        // independent of the unit pair, whose parent is the window.
        Option1[i] = new QRadioButton(word(months[i]), Frame2);
        Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        FormLook::setTwips(Option1[i], 2070, i == 0 ? 270 : 585, 950, 300);
        connect(Option1[i], &QRadioButton::clicked, this, [this] { FillMonthlyValues(); });
    }
    Option1[0]->setChecked(true);
    FormLook::paint(this, LightYellow);

    // The printout tests no busy preview and leaves the window as it is.
    PrintHost::Options options;
    options.exclusive = false;
    options.minimise = false;
    m_print = new PrintHost(this, options);
    auto failed = [](const QString &error) { mOften::ShowMessageBox(error, 10, MsgStyle::OkOnly, word("请注意")); };
    // The loop variable is a reference to the pointer, so the assignment fills the member array.
    // Figures on screen and printing have a runner each.
    for (JobRunner *&r : m_jobs) {
        r = new JobRunner(this);
        // A failed job only gives the message. showOverview is not reached, so the earlier figures
        // and their filter stay.
        r->setFailed(failed);
    }
    m_rebuild = new JobRunner(this, JobRunner::Show::Dialog);
    m_rebuild->setText(word("统计公司经营概况"));
    m_rebuild->setFailed(failed);
}

FrmCompanyBuss::~FrmCompanyBuss() = default;

void FrmCompanyBuss::start()
{
    loadLink();
    // Loading the link can leave the form closing; it must then be neither shown nor computed.
    if (isClosing())
        return;
    show();
    // Has to come before the first ComputeOverview, which returns at once while the flag is set.
    m_loading = false;
    ComputeOverview();
}

void FrmCompanyBuss::onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three)
{
    if (HubLabel::is(label, HubLabel::Active)) {
        // The message names its window by handle. One meant for another window is dropped here too
        // and does not reach the base class.
        if (one.toNumber() == link()->hwnd()) {
            showNormal();
            raise();
            activateWindow();
        }
        return;
    }
    ComponentForm::onHubMessage(label, one, two, three);
}

bool FrmCompanyBuss::eventFilter(QObject *watched, QEvent *event)
{
    // The date boxes are read-only and ignore Delete themselves, so it is handled here: clear()
    // changes the text and thereby recomputes. The event still goes on to the base class
    // afterwards.
    if (event->type() == QEvent::KeyRelease && !isClosing()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        for (QLineEdit *box : TxT)
            if (watched == box && key == Qt::Key_Delete)
                box->clear();
        if (watched == Combo1 && (key == Qt::Key_Return || key == Qt::Key_Enter))
            FillMonthlyValues();
    }
    return ComponentForm::eventFilter(watched, event);
}

// The two calendars overlap and may both be open, so the one just shown is raised above the other.
// Choosing a day hides it as well.
void FrmCompanyBuss::toggleCalendar(int which)
{
    QCalendarWidget *cal = DateView[which];
    if (cal->isVisible()) {
        cal->hide();
        return;
    }
    cal->show();
    cal->raise();
    cal->setFocus();
}

Summaries::OverviewFilter FrmCompanyBuss::filter() const
{
    // Must run on the GUI thread, as it reads widgets; the jobs get the resulting copy.
    Summaries::OverviewFilter f;
    f.unit = Option2[0]->isChecked() ? mOften::UnitScope::unit(shared(HubSys::NetworkId)) : mOften::UnitScope::all();
    f.start = Summaries::dayOf(TxT[0]->text());
    f.end = Summaries::dayOf(TxT[1]->text());
    return f;
}

void FrmCompanyBuss::ComputeOverview()
{
    if (m_loading || isClosing())
        return;
    const Summaries::OverviewFilter f = filter();
    // Compared only when both days are valid, so one open end passes, and so do equal days. A
    // start of 2023-07-02 with an end of 2023-07-01 is refused.
    if (f.start.isValid() && f.end.isValid() && f.end < f.start) {
        mOften::ShowMessageBox(word("开始日期>结束日期,请重新输入"), 10, MsgStyle::OkOnly, word("请注意"));
        // Emptying the end date computes the start date alone.
        TxT[1]->clear();
        TxT[1]->setFocus();
        // clear() has already re-entered ComputeOverview through textChanged and started the job
        // without an end date. Going on would start another with the reversed dates still held in
        // f.
        return;
    }
    // The filter travels with the job, so showOverview stores the one these figures belong to even
    // if the boxes have changed meanwhile.
    compute(m_jobs[0], f, [this, f](Overview o) { showOverview(f, std::move(o)); });
}

void FrmCompanyBuss::compute(JobRunner *runner, const Summaries::OverviewFilter &f, std::function<void(Overview)> done)
{
    // On a worker. Day sums out of step with the ledger (a first use, new
    // rules) are rebuilt first by a write job, the window held meanwhile:
    // a read job cannot write them.
    runner->run(
        Jobs::Kind::Read,
        [f](Jobs::Context &ctx) -> std::optional<Overview> {
            // An empty optional is no failure: it tells the callback below that the day sums are
            // stale and the write job is needed.
            if (!Summaries::LedgerDays::inStep(ctx.cn()))
                return std::nullopt;
            return Overview::compute(ctx.cn(), f);
        },
        [this, f, done](std::optional<Overview> o) {
            // Either way done gets one finished Overview, so callers need not know whether a
            // rebuild took place.
            if (o)
                done(std::move(*o));
            else
                m_rebuild->run(
                    Jobs::Kind::Write, [f](Jobs::Context &ctx) { return Overview::compute(ctx.cn(), f); }, done);
        });
}

// Runs when a job has delivered. Result and filter are replaced together, because print() later
// reuses m_filter for the same period and unit.
void FrmCompanyBuss::showOverview(const Summaries::OverviewFilter &f, Overview o)
{
    m_overview = std::move(o);
    m_filter = f;
    ++m_computations;
    const QStringList texts = m_overview.texts();
    for (int i = 0; i < Overview::Boxes; ++i)
        TxtDat[i]->setText(texts.at(i));
    {
        // Keeps the combo silent while its list is cleared and refilled. The blocker ends with
        // this scope, and the months are then filled once, for the final year.
        const QSignalBlocker quiet(Combo1);
        Combo1->clear();
        const QStringList years = Overview::years(f.start, f.end);
        // The list is offered only for a period closed at both ends; otherwise it stays empty and
        // a year can be typed.
        if (f.start.isValid() && f.end.isValid())
            Combo1->addItems(years);
        // value(0) gives an empty text when there are no years, where at(0) would fail.
        Combo1->setEditText(years.value(0));
    }
    FillMonthlyValues();
}

void FrmCompanyBuss::FillMonthlyValues()
{
    if (isClosing())
        return;
    // The second option selects receipts, otherwise sales. Both are in the kept overview, so
    // switching needs no job.
    const QStringList months = m_overview.months(Combo1->currentText(), Option1[1]->isChecked());
    for (int m = 0; m < 12; ++m)
        TxtDat[15 + m]->setText(months.at(m));
}

void FrmCompanyBuss::print()
{
    // The months afresh, both the sales and the receipts.
    compute(m_jobs[1], m_filter, [this](Overview fresh) { print(fresh); });
}

void FrmCompanyBuss::print(const Overview &fresh)
{
    const QString company = shared(HubSys::CompanyName), op = shared(HubSys::OperatorName);
    PrintRequest r;
    r.documentType = word("统计公司经营概况");
    r.tag = 4;
    r.header = QStringList{word("日期:"), TxT[0]->text() + word("到") + TxT[1]->text(), word("打印日期:"),
                           vb::now().date().toString(QStringLiteral("yyyy-MM-dd"))};
    r.title1 = company + word("公司营业报表");
    r.title2 = word("统计公司经营概况");
    r.name = op;
    // In the order of TxtDat, but some wordings differ from the captions on screen, so the two
    // lists cannot be merged without changing the printout.
    const char *printed[15] = {"含税销售额", "含税进货额", "收款总额", "付款总额", "收款率", "付款率",
                               "应收款总额", "应付款总额", "报损金额", "报溢金额", "调拨调出金额", "调拨调入额",
                               "销售退货金额", "进货退货金额", "库存金额"};
    // Fifteen totals go two to a row over eight rows. In row 7, a = 14 and b = 15, so the second
    // pair is left blank instead of reading past the captions and into the January box.
    for (int row = 0; row < 8; ++row) {
        const int a = row * 2, b = a + 1;
        r.block1 << QStringList{word(printed[a]), TxtDat[a]->text().trimmed(), b < 15 ? word(printed[b]) : QString(),
                                b < 15 ? TxtDat[b]->text().trimmed() : QString()};
    }
    const QString year = Combo1->currentText();
    r.block2 << QStringList{year + word("年"), word("销售额"), word("回款总额")};
    // Both series are printed side by side, whichever option is chosen on screen, for the year now
    // in the combo.
    const QStringList sales = fresh.months(year, false), receipts = fresh.months(year, true);
    const char *monthCaptions[12] = {"一  月", "二  月", "三  月", "四  月", "五  月", "六  月",
                                     "七  月", "八  月", "九  月", "十  月", "十一月", "十二月"};
    for (int m = 0; m < 12; ++m)
        r.block2 << QStringList{word(monthCaptions[m]), sales.at(m), receipts.at(m)};
    r.foot1 = QStringList{word("制表人:") + op};
    m_print->print(r);
}

void registerPlumeCompanyBuss()
{
    registerForm<FrmCompanyBuss>(QStringLiteral("PlumeCompanyBuss.clsCompanyBuss"));
}
