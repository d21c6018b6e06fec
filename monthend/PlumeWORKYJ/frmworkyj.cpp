/*
 * Drives the month-end window: the user picks the end of the period, previews the goods or the
 * money review in a pair of grids, and starts the closing. A calendar pick sets m_end, on which
 * both reviews and the closing depend. One runner reads a review together with the vouchers of its
 * first row, a second reads the vouchers of another chosen row, and a third writes the closing.
 * Jobs work on captured copies and shared pointers, while their completion callbacks update the
 * form.
 */
#include "frmworkyj.h"

#include "common/closingperiod.h"
#include "common/moften.h"
#include "controls/FlexGrid/flexgrid.h"
#include "controls/JobRunner/jobrunner.h"
#include "controls/KVTbutton/kvtbutton.h"

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/rowidentity.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include <memory>

namespace {

// Sizes are in twips. The window opens at the collapsed height and grows when a review has
// something to show.
constexpr int CollapsedHeight = 2730;
constexpr int ExpandedHeight = 7215;
constexpr int FormWidth = 8325;

// VB colours keep blue in the high byte, so this is red 255, green 255, blue 224.
const QColor cream = Units::vbColor(0xE0FFFF);

void place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(Units::twipsToPixels(left), Units::twipsToPixels(top), Units::twipsToPixels(width),
                   Units::twipsToPixels(height));
}

KVTbutton::Button *button(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *b = new KVTbutton::Button(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFont(QFont(QStringLiteral("宋体"), 9));
    place(b, left, top, width, height);
    return b;
}

// Grids start hidden; the review that uses a pair shows it. Which pair is visible later tells the
// calendar handler what to read again.
FlexGrid *grid(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *g = new FlexGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setBackColorFixed(cream);
    place(g, left, top, width, height);
    g->hide();
    return g;
}

// Also serves as the failure handler of the three job runners, so it must stay callable with a
// single text.
void notice(const QString &prompt)
{
    mOften::ShowMessageBox(prompt, 10, 64, QStringLiteral("请注意"));
}

// Row 0 holds the headings. Column 0 is the grid's own narrow margin, so the first bound field is
// column 1.
void captions(FlexGrid *g, const QList<std::pair<int, const char *>> &list)
{
    for (const auto &[col, text] : list)
        g->setTextMatrix(0, col, QString::fromUtf8(text));
}

} // namespace

// Builds the widgets, runners and connections; captions, colours and window size are set in
// start().
frmWorkYJ::frmWorkYJ() : ComponentForm(Kind::Work, nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmWorkYJ"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::NoFrame);
    Frame1->setAutoFillBackground(true);
    place(Frame1, 45, 45, 8235, 6990);

    Text1 = new QPlainTextEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setFont(QFont(QStringLiteral("宋体"), 10.5));
    place(Text1, 360, 90, 6000, 1635);
    const QString crlf = QStringLiteral("\r\n");
    Text1->setPlainText(QStringLiteral("     将进行指定会计期的结帐处理，该会计期可以是任一时间") + crlf +
                        QStringLiteral("段。") + crlf +
                        QStringLiteral("     你可以在结帐前点击“物流审核”按钮或“钱流审核”，分别") + crlf +
                        QStringLiteral("对原始单据进行审核，也可以直接点击“结帐”按钮进行结帐处理") + crlf +
                        QStringLiteral("。") + crlf +
                        QStringLiteral("     其中钱流结帐后，付款金额为正数表示应收款，付款金额为负数表示应付款。") + crlf);

    LabelDw = new QLabel(Frame1);
    LabelDw->setObjectName(QStringLiteral("LabelDw"));
    place(LabelDw, 375, 1935, 2295, 330);

    cmdDate2 = button(Frame1, "cmdDate2", 2700, 1890, 780, 240);
    txtDat_1 = new QLineEdit(Frame1);
    txtDat_1->setObjectName(QStringLiteral("txtDat_1"));
    txtDat_1->setReadOnly(true);
    place(txtDat_1, 3600, 1890, 2550, 270);
    Lin_1 = new QFrame(Frame1);
    Lin_1->setObjectName(QStringLiteral("Lin_1"));
    Lin_1->setFrameShape(QFrame::HLine);

    cmdCheckwl = button(Frame1, "cmdCheckwl", 6525, 180, 1320, 375);
    cmdCheckQl = button(Frame1, "cmdCheckQl", 6525, 810, 1365, 375);
    cmdYj = button(Frame1, "cmdYj", 6660, 1350, 1185, 330);
    cmdClose = button(Frame1, "cmdClose", 6705, 1845, 1050, 285);

    MonthViewRq2 = new QCalendarWidget(Frame1);
    MonthViewRq2->setObjectName(QStringLiteral("MonthViewRq2"));
    place(MonthViewRq2, 2340, 2340, 4065, 2220);
    MonthViewRq2->hide();

    // Grids 1 and 2 show the goods review and its vouchers, 3 and 4 the money review and its
    // vouchers. The pairs share the same area, so one must be hidden while the other shows.
    HFlexDat1 = grid(Frame1, "HFlexDat1", 90, 2340, 7980, 1995);
    HFlexDat2 = grid(Frame1, "HFlexDat2", 225, 4815, 7980, 2220);
    HFlexDat3 = grid(Frame1, "HFlexDat3", 90, 2340, 7980, 1995);
    HFlexDat4 = grid(Frame1, "HFlexDat4", 90, 4455, 7980, 2220);

    // The reviews read on a worker with a bar over the foot of the window;
    // the closing run writes in one transaction on the process connection,
    // off the painting thread, behind a modal dialog that shows its steps.
    m_reads = new JobRunner(this);
    m_reads->setFailed(notice);
    m_details = new JobRunner(this);
    m_details->setFailed(notice);
    m_run = new JobRunner(this, JobRunner::Show::Dialog);
    m_run->setText(QStringLiteral("月结"));
    m_run->setFailed(notice);

    connect(cmdDate2, &KVTbutton::Button::Click, this, &frmWorkYJ::cmdDate2_Click);
    connect(MonthViewRq2, &QCalendarWidget::clicked, this, &frmWorkYJ::MonthViewRq2_DateClick);
    connect(cmdCheckwl, &KVTbutton::Button::Click, this, &frmWorkYJ::cmdCheckwl_Click);
    connect(cmdCheckQl, &KVTbutton::Button::Click, this, &frmWorkYJ::cmdCheckQl_Click);
    connect(cmdYj, &KVTbutton::Button::Click, this, &frmWorkYJ::cmdYj_Click);
    connect(cmdClose, &KVTbutton::Button::Click, this, [this] { closeForm(); });
    connect(HFlexDat1, &FlexGrid::RowColChange, this, &frmWorkYJ::HFlexDat1_RowColChange);
    connect(HFlexDat3, &FlexGrid::RowColChange, this, &frmWorkYJ::HFlexDat3_RowColChange);
    txtDat_1->installEventFilter(this);
    // Without tracking, Qt sends mouse moves only while a button is held, and the hover cue in
    // eventFilter() would not work.
    txtDat_1->setMouseTracking(true);
}

frmWorkYJ::~frmWorkYJ() = default;

void frmWorkYJ::start()
{
    LabelDw->setText(QStringLiteral("该会计期从上一次做结帐起"));
    Frame1->setPalette(QPalette(cream));
    Frame1->setBackgroundRole(QPalette::Window);
    QPalette p = Frame1->palette();
    // The frame paints this colour because the constructor turned on autoFillBackground.
    p.setColor(QPalette::Window, cream);
    Frame1->setPalette(p);
    for (KVTbutton::Button *b : {cmdDate2, cmdCheckwl, cmdCheckQl, cmdClose, cmdYj})
        b->setBackColor(cream);
    cmdDate2->setCaption(QStringLiteral("到:"));
    cmdCheckwl->setCaption(QStringLiteral("物流审核(&W)"));
    cmdCheckQl->setCaption(QStringLiteral("钱流审核(&Q)"));
    cmdClose->setCaption(QStringLiteral("关闭(&C)"));
    cmdYj->setCaption(QStringLiteral("结帐(&J)"));
    setWindowTitle(QStringLiteral("月结"));

    QFont dateFont = txtDat_1->font();
    dateFont.setPointSize(11);
    txtDat_1->setFont(dateFont);
    txtDat_1->setFrame(false);
    txtDat_1->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: #0000ff; }").arg(cream.name()));
    const QRect box = txtDat_1->geometry();
    // QRect::bottom() is the last pixel row inside the box, so the line lies over the box's lower
    // edge.
    Lin_1->setGeometry(box.left(), box.bottom(), box.width(), 1);
    Lin_1->setStyleSheet(QStringLiteral("color: #e0e0e0"));

    resize(Units::twipsToPixels(FormWidth), Units::twipsToPixels(CollapsedHeight));
    move(Units::twipsToPixels(1140), Units::twipsToPixels(1200));

    // One id serves this window's closing: it goes into the closing header and into the message
    // sent to the network.
    m_batchId = RowIdentity::next();
    // Widths start with the margin column, and a zero hides a column; here it is column 9, hjhpje,
    // which gets no caption either.
    HFlexDat1->setColWidths({200, 800, 1200, 800, 800, 1000, 1200, 1200, 500, 0, 1200});
    // Columns 11 to 13, which are djid, netid and cklx, are bound but hidden.
    HFlexDat2->setColWidths({200, 1800, 1500, 1500, 1000, 1000, 1000, 1000, 1000, 500, 1000, 0, 0, 0, 1000});
    loadLink();
    show();
}

// Gives up the form's hold on the reviews. A detail job still running has its own shared pointer,
// and the closing job its own copy of the batch id, so neither depends on these members.
void frmWorkYJ::onClosing()
{
    m_batchId.clear();
    m_goods.reset();
    m_money.reset();
}

// The date box's cues: a green underline and the whole text selected while
// it has the focus; the pointer over it gives it the focus when this form is
// the foreground window.
bool frmWorkYJ::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtDat_1) {
        switch (event->type()) {
        case QEvent::FocusIn:
            Lin_1->setStyleSheet(QStringLiteral("color: #00c000"));
            txtDat_1->selectAll();
            break;
        case QEvent::FocusOut:
            Lin_1->setStyleSheet(QStringLiteral("color: #e0e0e0"));
            break;
        case QEvent::MouseMove:
            if (memo() && memo()->ActiveWindow_Hwnd() == link()->hwnd())
                txtDat_1->setFocus();
            break;
        default:
            break;
        }
    }
    // The event is passed on after the cue, so the box still handles focus and mouse as usual.
    return ComponentForm::eventFilter(watched, event);
}

// Gives an empty text when there is no memo.
QString frmWorkYJ::netid()
{
    return memo() ? memo()->Sys(HubSys::NetworkId).toText() : QString();
}

void frmWorkYJ::cmdDate2_Click()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    // The button works as a toggle: a second click puts the calendar away and leaves the date as
    // it was.
    if (MonthViewRq2->isVisible()) {
        MonthViewRq2->hide();
        return;
    }
    const QDateTime shown = vb::parseDate(txtDat_1->text());
    // Opens on the date in the box, or on today when the box holds none.
    MonthViewRq2->setSelectedDate(shown.isValid() ? shown.date() : vb::now().date());
    MonthViewRq2->move(Units::twipsToPixels(3420), Units::twipsToPixels(90));
    MonthViewRq2->show();
    // The calendar overlaps the grids, which were created after it and would otherwise cover it.
    MonthViewRq2->raise();
}

void frmWorkYJ::refusePick(const QString &last)
{
    notice(QStringLiteral("上次做结帐的日期是 ") + last + QStringLiteral("  ，请输入一个大于该日期的日期！"));
}

// Turns a picked day into the end of the period. A refused pick changes neither m_end nor the box,
// so an earlier accepted date stays in force.
void frmWorkYJ::MonthViewRq2_DateClick(const QDate &day)
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    MonthViewRq2->hide();
    const QDateTime now = vb::now();
    // The picked day gets the present time of day. Year-first texts of fixed width sort like the
    // times they stand for, so the comparisons below can work on strings.
    QString candidate = vb::dayText(day) + QLatin1Char(' ') + now.toString(QStringLiteral("HH:mm:ss"));
    const QString nowText = vb::dateTimeText(now);
    // A period never ends in the future.
    const QString end = candidate > nowText ? nowText : candidate;
    // The newest closing read now: one replicated from another unit of the
    // network since the window opened counts.
    const QString last = mOften::ClosingPeriod::newestClosing(*ProcessConnection::get(), netid());
    // An end equal to the newest closing is refused as well, since the period holds rows strictly
    // after it. A unit with no closing yet accepts any end.
    if (!last.isEmpty() && end <= last) {
        refusePick(last);
        return;
    }
    m_end = end;
    // The box shows the picked day alone; m_end keeps the time and may have been cut back to now.
    txtDat_1->setText(candidate.left(10));
    // A review on screen is read again for the new end. At most one of the two conditions holds,
    // because each review hides the other's grids.
    if (HFlexDat2->isVisible())
        runGoodsReview();
    if (HFlexDat4->isVisible())
        runMoneyReview();
}

// Checks both the box and m_end, because the box shows a day while the queries use m_end.
bool frmWorkYJ::reviewCanRun()
{
    if (!vb::IsDate(txtDat_1->text()) || m_end.isEmpty()) {
        notice(QStringLiteral("请输入日期！"));
        return false;
    }
    return endStillOpen();
}

// Asks the ledger again instead of trusting the check made at the pick, as another closing may
// have arrived in between.
bool frmWorkYJ::endStillOpen()
{
    const QString last = mOften::ClosingPeriod::newestClosing(*ProcessConnection::get(), netid());
    if (!last.isEmpty() && m_end <= last) {
        refusePick(last);
        return false;
    }
    return true;
}

// Grows from the exact collapsed height and otherwise does nothing, so repeated reviews leave the
// window alone.
void frmWorkYJ::expand()
{
    if (height() == Units::twipsToPixels(CollapsedHeight))
        resize(width(), Units::twipsToPixels(ExpandedHeight));
}

void frmWorkYJ::cmdCheckwl_Click()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    runGoodsReview();
}

namespace {

// Used when a detail list brings no column names, as for a review without items. The order must
// match GoodsFlowReview::vouchers(), because captions and widths go by position.
const QStringList GoodsDetailColumns = {"djrq", "djlx", "djbm", "ckmc", "hpmc", "ph", "shpsl", "shpje", "hpdw", "zymc",
                                        "djid", "netid", "cklx", "dwmc"};
const QStringList MoneyDetailColumns = {"djrq", "djlx", "dwmc", "hjhpje", "fkje", "djbm", "djid", "ckmc", "zymc"};

// The item of a goods review's row (1-based; none out of range).
QStringList goodsKey(const MonthEnd::GoodsFlowReview &review, int row)
{
    // Grid row 1 is balance 0. An empty review still shows one blank row, and counting balances
    // instead of grid rows gives that row no key.
    return row >= 1 && row <= review.balances().size() ? review.balances().at(row - 1).key : QStringList();
}

// An empty key must not reach vouchers(), where it would set no item condition and list the
// vouchers of all goods.
MonthEnd::DetailRows goodsDetail(Connection &cn, const MonthEnd::GoodsFlowReview &review, const QStringList &key)
{
    return key.isEmpty() ? MonthEnd::DetailRows{} : review.vouchers(cn, key);
}

// A review with the vouchers of its first row, read by one job.
template <class Review>
struct Reviewed
{
    // Shared and const, so the form and a running detail job can read one review without a copy,
    // even after the form has moved on to a newer one.
    std::shared_ptr<const Review> review;
    MonthEnd::DetailRows first;
};

} // namespace

void frmWorkYJ::runGoodsReview()
{
    // The grids are switched before the date is checked. If the check fails for want of a date,
    // the visible pair makes the next accepted pick start this review.
    HFlexDat1->show();
    HFlexDat2->show();
    HFlexDat3->hide();
    HFlexDat4->hide();
    HFlexDat1->move(Units::twipsToPixels(90), Units::twipsToPixels(2340));
    HFlexDat2->move(Units::twipsToPixels(90), Units::twipsToPixels(4455));
    if (!reviewCanRun())
        return;
    // Drops a pending voucher read of the previous review, which could otherwise fill the lower
    // grid after the new review is shown.
    m_details->cancel();
    // Unit and end are copied when the job starts, so the worker does not touch the form and a
    // later pick cannot change a read under way.
    m_reads->run(
        Jobs::Kind::Read,
        [unit = netid(), end = m_end](Jobs::Context &ctx) {
            Reviewed<MonthEnd::GoodsFlowReview> r;
            r.review = std::make_shared<const MonthEnd::GoodsFlowReview>(
                MonthEnd::GoodsFlowReview::run(ctx.cn(), unit, end));
            r.first = goodsDetail(ctx.cn(), *r.review, goodsKey(*r.review, 1));
            return r;
        },
        [this](Reviewed<MonthEnd::GoodsFlowReview> r) {
            // Must be set before showGoodsReview(), which reads its rows from m_goods.
            m_goods = std::move(r.review);
            showGoodsReview(r.first);
        });
}

void frmWorkYJ::showGoodsReview(const MonthEnd::DetailRows &first)
{
    QList<VariantList> rows;
    // Rows keep the order of balances(), on which goodsKey() relies. The base unit, key part 5,
    // moves behind the cost to fit the field names bound below.
    for (const MonthEnd::GoodsBalance &b : m_goods->balances())
        rows << VariantList{b.key.at(0), b.key.at(1), b.key.at(2), b.key.at(3), b.key.at(4), b.quantity, b.cost,
                            b.key.at(5), b.book, b.value};
    if (rows.isEmpty())
        rows << VariantList{QString(), QString(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(),
                            Variant(), Variant()};
    {
        // Binding may move the current row; with signals blocked this does not start a voucher
        // read halfway through.
        const QSignalBlocker quiet(HFlexDat1);
        HFlexDat1->bindRows({"hpbm", "hpmc", "hpgg", "ckmc", "ph", "sshpsl", "sshpdj", "hpmaindw", "hjhpje", "sshpje"},
                            rows);
    }
    captions(HFlexDat1, {{1, "编码"}, {2, "药品名称"}, {3, "规格"}, {4, "仓库名称"}, {5, "批号"}, {6, "库存量"},
                         {7, "成本单价"}, {8, "单位"}, {10, "库存金额"}});
    HFlexDat1->setColWidths({200, 800, 1200, 800, 800, 1000, 1200, 1200, 500, 0, 1200});
    // The first row's vouchers came with the review; another row's are read
    // when it is chosen.
    if (HFlexDat1->Row() <= 1)
        showGoodsDetail(first);
    else
        HFlexDat1_RowColChange();
    if (m_goods->balances().isEmpty())
        notice(QStringLiteral("指定的期间内没有任何单据！"));
    else
        expand();
}

// Reads the vouchers of the chosen item on the worker. The row is turned into a key here, before
// the job starts, so moving on in the grid does not affect it.
void frmWorkYJ::HFlexDat1_RowColChange()
{
    // There is no review before the first one finishes and after onClosing().
    if (!m_goods)
        return;
    m_details->run(
        Jobs::Kind::Read,
        [review = m_goods, key = goodsKey(*m_goods, HFlexDat1->Row())](Jobs::Context &ctx) {
            return goodsDetail(ctx.cn(), *review, key);
        },
        [this](const MonthEnd::DetailRows &list) { showGoodsDetail(list); });
}

void frmWorkYJ::showGoodsDetail(MonthEnd::DetailRows list)
{
    // An empty list becomes one blank row of 14 cells, one for each bound column.
    if (list.rows.isEmpty())
        list.rows << VariantList(14);
    HFlexDat2->bindRows(list.columns.isEmpty() ? GoodsDetailColumns : list.columns, list.rows);
    captions(HFlexDat2, {{1, "日期"}, {2, "单据类型"}, {3, "单据编号"}, {4, "仓库名称"}, {5, "药品名称"}, {6, "批号"},
                         {7, "药品总数"}, {8, "药品总金额"}, {9, "单位"}, {10, "经手人"}, {14, "单位名称"}});
    HFlexDat2->setColWidths({200, 1800, 1500, 1500, 1000, 1000, 1000, 1000, 1000, 500, 1000, 0, 0, 0, 1000});
}

void frmWorkYJ::cmdCheckQl_Click()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    runMoneyReview();
}

// Follows the same steps as runGoodsReview() with the other pair of grids, and also hands over the
// partner chosen last.
void frmWorkYJ::runMoneyReview()
{
    HFlexDat1->hide();
    HFlexDat2->hide();
    HFlexDat3->show();
    HFlexDat4->show();
    HFlexDat3->move(Units::twipsToPixels(90), Units::twipsToPixels(2340));
    if (!reviewCanRun())
        return;
    m_details->cancel();
    m_reads->run(
        Jobs::Kind::Read,
        [unit = netid(), end = m_end, partner = m_partner](Jobs::Context &ctx) {
            Reviewed<MonthEnd::MoneyFlowReview> r;
            r.review = std::make_shared<const MonthEnd::MoneyFlowReview>(
                MonthEnd::MoneyFlowReview::run(ctx.cn(), unit, end));
            const QList<MonthEnd::PartnerBalance> &b = r.review->balances();
            // The first balance's partner is read along with the review. When there are no
            // balances, the last chosen partner is used. A Null name becomes empty text, which
            // vouchers() takes as the rows without a partner.
            r.first = r.review->vouchers(ctx.cn(), b.isEmpty() ? partner : b.first().dwmc.toText());
            return r;
        },
        [this](Reviewed<MonthEnd::MoneyFlowReview> r) {
            m_money = std::move(r.review);
            showMoneyReview(r.first);
        });
}

void frmWorkYJ::showMoneyReview(const MonthEnd::DetailRows &first)
{
    QList<VariantList> rows;
    for (const MonthEnd::PartnerBalance &b : m_money->balances())
        rows << VariantList{b.dwmc, b.kmzc, b.kmmc, b.receivable, b.payable};
    if (rows.isEmpty())
        rows << VariantList{QString(), Variant(), Variant(), Variant(), Variant()};
    {
        const QSignalBlocker quiet(HFlexDat3);
        HFlexDat3->bindRows({"dwmc", "kmzc", "kmmc", "ysje", "yfje"}, rows);
    }
    captions(HFlexDat3, {{1, "单位名称"}, {3, "款项类型"}, {4, "应收金额"}, {5, "应付金额"}});
    // Column 2, kmzc, is bound but hidden; the visible account column is kmmc.
    HFlexDat3->setColWidths({200, 2500, 0, 1000, 1500, 1500});
    // The vouchers that came along belong to the first balance, so m_partner must follow it. If
    // the grid stands on a later row, that row's vouchers are read instead.
    if (HFlexDat3->Row() <= 1) {
        if (!m_money->balances().isEmpty())
            m_partner = m_money->balances().first().dwmc.toText();
        showMoneyDetail(first);
    } else {
        HFlexDat3_RowColChange();
    }
    if (m_money->balances().isEmpty())
        notice(QStringLiteral("指定的期间内没有任何单据！"));
    else
        expand();
}

void frmWorkYJ::HFlexDat3_RowColChange()
{
    if (!m_money)
        return;
    const int row = HFlexDat3->Row();
    // A row outside the balances keeps the former partner, whose vouchers are then read again.
    // Rows of one partner under different accounts give the same list, because vouchers() goes by
    // partner alone.
    if (row >= 1 && row <= m_money->balances().size())
        m_partner = m_money->balances().at(row - 1).dwmc.toText();
    m_details->run(
        Jobs::Kind::Read,
        [review = m_money, partner = m_partner](Jobs::Context &ctx) { return review->vouchers(ctx.cn(), partner); },
        [this](const MonthEnd::DetailRows &list) { showMoneyDetail(list); });
}

void frmWorkYJ::showMoneyDetail(MonthEnd::DetailRows list)
{
    // One blank row of nine cells stands in for an empty list.
    if (list.rows.isEmpty())
        list.rows << VariantList(9);
    HFlexDat4->bindRows(list.columns.isEmpty() ? MoneyDetailColumns : list.columns, list.rows);
    captions(HFlexDat4, {{1, "日期"}, {2, "单据类型"}, {3, "单位名称"}, {4, "药品总金额"}, {5, "付款金额"}, {9, "经手人"}});
    // Columns 6 to 8, which are djbm, djid and ckmc, are hidden.
    HFlexDat4->setColWidths({200, 1700, 1500, 1900, 1000, 1000, 0, 0, 0, 1000});
}

// Checks only that a date was picked. Whether the end still lies after the newest closing is
// decided inside RunClosing(), which throws ClosingRefused if it does not.
void frmWorkYJ::cmdYj_Click()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    if (!vb::IsDate(txtDat_1->text()) || m_end.isEmpty()) {
        notice(QStringLiteral("请输入日期！"));
        return;
    }
    const int answer = mOften::ShowMessageBox(QStringLiteral("即将进行结帐......\r\n\r\n真的进行结帐处理吗？"), 10, 36,
                                              QStringLiteral("请确认"));
    // The answer 7 leaves without closing. isClosing() is asked after the box, because the form
    // may have begun to close while it was open.
    if (answer == 7 || isClosing())
        return;

    // The header is filled before the job starts, and the job takes a copy, so the worker reads
    // nothing from the form or the memo.
    MonthEnd::ClosingHeader h;
    h.batchId = m_batchId;
    h.end = m_end;
    h.netid = netid();
    h.netmc = memo()->Sys(HubSys::NetworkName).toText();
    h.unit = memo()->Sys(HubSys::CompanyName).toText();
    h.unitid = memo()->Sys(HubSys::CompanyId).toText();
    h.operatorName = memo()->Sys(HubSys::OperatorName).toText();

    // The network hears of the rows after the commit, on a hub object of
    // its own: said whatever became of the window.
    auto hub = std::make_shared<clsMemory>();
    // Copied because onClosing() clears m_batchId, while the message after the commit still needs
    // it.
    const QString batch = m_batchId;
    m_run->run(
        Jobs::Kind::Write,
        [h, hub, batch](Jobs::Context &ctx) {
            // A refusal is turned into a result instead of a failure: the job returns the text of
            // the closing that stands in the way.
            try {
                MonthEnd::RunClosing(
                    ctx.cn(), h,
                    [hub, batch] {
                        hub->Say(QString::fromLatin1(HubLabel::Net), QString::fromLatin1(HubNet::Added),
                                 QStringLiteral("warehouse"), batch);
                    },
                    [&ctx](MonthEnd::ClosingStep s) { ctx.progress(int(s), MonthEnd::ClosingSteps); });
            } catch (const MonthEnd::ClosingRefused &e) {
                // Nothing was written.
                return e.lastClosing();
            }
            // An empty text tells the callback that the closing went through.
            return QString();
        },
        [this](const QString &refusedBy) {
            // After a refusal the window stays open so that a later date can be picked; after a
            // completed closing it shuts.
            if (!refusedBy.isEmpty())
                refusePick(refusedBy);
            else
                closeForm();
        });
}

// Ties the form class to the name it is requested by, so the text must stay the same as the one
// callers use.
void registerPlumeWORKYJ()
{
    registerForm<frmWorkYJ>(QStringLiteral("PlumeWORKYJ.clsWORKYJ"));
}
