/*
 * Builds the sales performance window and keeps one result table, m_rows, behind everything it
 * shows. The constructor only creates and wires controls; start then loads the link, sets the
 * current month and shows an empty grid. The OK button runs QuerySalesRows, whose job reads the
 * month and whose result handler replaces m_rows and rebinds the grid. Printing and opening a
 * voucher both work from m_rows and do not query again. The salesman's name arrives separately, as
 * a picker answer in onHubMessage, and takes effect at the next query.
 */
#include "frmzjxsyj.h"

#include "common/formlook.h"
#include "common/moften.h"
#include "common/pickerrequest.h"
#include "controls/FlexGrid/flexgrid.h"
#include "controls/JobRunner/jobrunner.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "reports/SummaryReportWindow/summaryreportwindow.h"
#include "drafts/VoucherTypeTable/vouchertypetable.h"
#include "platform/messagebox.h"
#include "platform/units.h"
#include "print/PrintPanel/printhost.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSpinBox>

namespace {

// Read as blue, green, red this is RGB 255, 255, 224, the same colour as the QColor given to the
// buttons.
const qint64 LightYellow = 0xE0FFFF;

QString word(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

FrmZjXsYj::FrmZjXsYj()
    : ComponentForm(Kind::Work, nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                             Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmZjXsYj"));
    setWindowTitle(word("销售业绩统计表"));
    FormLook::place(this, 10395, 6660);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    FormLook::setTwips(Frame1, 90, 0, 10215, 945);
    auto *Label2 = FormLook::label(Frame1, QStringLiteral("Label2"), word("业务员销售业绩统计表"), 2820, 120, 4380, 465);
    QFont big(QStringLiteral("宋体"));
    big.setPointSizeF(21.75);
    Label2->setFont(big);
    // The boxes are read-only: year and month are written by the spin boxes and start, the
    // salesman by the picker's answer.
    auto box = [this](int i, int left, int width) {
        auto *b = new QLineEdit(Frame1);
        b->setObjectName(QStringLiteral("TxtDat_%1").arg(i));
        b->setReadOnly(true);
        FormLook::setTwips(b, left, 645, width, 270);
        TxtDat[i] = b;
    };
    box(0, 270, 870);
    box(1, 1740, 510);
    box(2, 7920, 1965);
    TxtDat[0]->setAlignment(Qt::AlignCenter);
    TxtDat[1]->setAlignment(Qt::AlignCenter);
    // The range is set before the signal is connected, so the jump to the lower limit does not
    // reach the text box. Without wrapping, month 12 stays 12 on a further step up and the year is
    // left alone.
    auto upDown = [this](const char *name, int left, int width, int lo, int hi, QLineEdit *target) {
        auto *s = new QSpinBox(Frame1);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(lo, hi);
        s->setWrapping(false);
        FormLook::setTwips(s, left, 615, width + 300, 285);
        connect(s, &QSpinBox::valueChanged, this, [target](int v) { target->setText(QString::number(v)); });
        return s;
    };
    UpDown1 = upDown("UpDown1", 1170, 240, 1900, 3000, TxtDat[0]);
    UpDown2 = upDown("UpDown2", 2250, 270, 1, 12, TxtDat[1]);
    QFont label(QStringLiteral("宋体"));
    label.setPointSize(12);
    FormLook::label(Frame1, QStringLiteral("LabDw_0"), word("年"), 1470, 660, 270, 285)->setFont(label);
    FormLook::label(Frame1, QStringLiteral("LabDw_1"), word("月销售业绩统计表"), 2850, 660, 2600, 285)->setFont(label);

    auto button = [](QWidget *parent, const char *name, const char *caption, int l, int t, int w, int h) {
        return SummaryReports::reportButton(parent, QString::fromLatin1(name), word(caption), QRect(l, t, w, h),
                                            QColor(255, 255, 224));
    };
    auto *CmdMan = button(Frame1, "CmdMan", "业务员(&M)", 6720, 600, 1155, 315);
    // The staff picker; its answer is taken in onHubMessage (Two compared
    // without case).
    m_pick = new PickerRequest(link());
    connect(CmdMan, &KVTbutton::Button::Click, this,
            [this] { m_pick->ask(QStringLiteral("PlumeBasezy.clsbasezy"), QStringLiteral("zy")); });

    HFlexDat1 = new FlexGrid(this);
    HFlexDat1->setObjectName(QStringLiteral("HFlexDat1"));
    FormLook::setTwips(HFlexDat1, 120, 1020, 10185, 5055);
    connect(HFlexDat1, &FlexGrid::DblClick, this, [this] { openVoucher(); });
    CmdOK = button(this, "CmdOK", "确定(&O)", 6345, 6195, 1005, 375);
    CmdPrint = button(this, "CmdPrint", "打印(&P)", 7695, 6195, 1005, 375);
    CmdClose = button(this, "CmdClose", "关闭(&X)", 9015, 6195, 1005, 375);
    connect(CmdOK, &KVTbutton::Button::Click, this, [this] { QuerySalesRows(); });
    connect(CmdPrint, &KVTbutton::Button::Click, this, [this] { print(); });
    connect(CmdClose, &KVTbutton::Button::Click, this, [this] { closeForm(); });
    FormLook::paint(this, LightYellow);

    m_print = new PrintHost(this);
    m_print->setRefresh([this] { QuerySalesRows(); });
    m_jobs = new JobRunner(this);
    // A job's error ends here as a message. The grid keeps its rows, because m_rows is assigned
    // only in start and in the result handler of QuerySalesRows.
    m_jobs->setFailed([](const QString &error) { mOften::ShowMessageBox(error, 10, MsgStyle::OkOnly, word("请注意")); });
}

FrmZjXsYj::~FrmZjXsYj() = default;

void FrmZjXsYj::start()
{
    loadLink();
    // Loading the link can leave the form closing; returning here keeps it from being filled and
    // shown.
    if (isClosing())
        return;
    const QDate today = vb::now().date();
    UpDown1->setValue(today.year());
    UpDown2->setValue(today.month());
    // The texts are set directly as well, because a spin box is silent when its value does not
    // change: in January UpDown2 already stands at 1, and TxtDat[1] would stay empty.
    TxtDat[0]->setText(QString::number(today.year()));
    TxtDat[1]->setText(QString::number(today.month()));
    m_rows = Summaries::salesmanBlank();
    SetUpSalesGrid();
    show();
}

// Runs again after each query, since the titles and widths have to be set on the newly bound rows.
// Grid row 0 holds the titles, so grid row r shows row r - 1 of m_rows.
void FrmZjXsYj::SetUpSalesGrid()
{
    HFlexDat1->bindRows(m_rows.fields, m_rows.rows);
    const std::pair<int, const char *> titles[] = {{1, "日期"}, {4, "商品编码"}, {5, "商品名称"}, {6, "规格"}, {7, "单位"},
                                                   {8, "数量"}, {9, "平均单价"}, {10, "金额"},  {11, "备注"}};
    for (const auto &[col, title] : titles)
        HFlexDat1->setTextMatrix(0, col, word(title));
    // Widths count from column 0. Columns 2 and 3 get width 0 and no title, which hides them while
    // their data stays in the table.
    HFlexDat1->setColWidths({200, 2000, 0, 0, 1500, 1500, 1500, 800, 1200, 1500, 1500, 2100});
}

void FrmZjXsYj::QuerySalesRows()
{
    if (isClosing())
        return;
    // An empty box reads as 0, and year 0 is no valid QDate, so without a proper month no job
    // starts.
    const int year = TxtDat[0]->text().toInt(), month = TxtDat[1]->text().toInt();
    if (!QDate(year, month, 1).isValid())
        return;
    // The reading step works with copies of year, month and salesman and with the job's own
    // connection; it must not touch widgets, as it runs on a worker. Only the result handler uses
    // the form.
    m_jobs->run(
        Jobs::Kind::Read,
        [year, month, salesman = TxtDat[2]->text()](Jobs::Context &ctx) {
            return Summaries::salesmanMonth(ctx.cn(), year, month, salesman);
        },
        [this, year, month](Summaries::Table rows) {
            m_rows = std::move(rows);
            SetUpSalesGrid();
            // Stored together with the rows, so that the printed title names the month that was
            // read. If March was read and the spin box has since moved to April, the title still
            // says 3月.
            m_queryYear = year;
            m_queryMonth = month;
        });
}

void FrmZjXsYj::print()
{
    const QString company = shared(HubSys::CompanyName);
    PrintRequest r;
    r.documentType = word("销售业绩");
    r.records = FlexGrid::rowsRecordset(m_rows.fields, m_rows.rows);
    r.header = QStringList{word("业务员:"), TxtDat[2]->text()};
    r.columnTitles = QStringList{word("日  期"), word("商品编码"), word("商品名称"), word("规格"), word("单位"),
                                 word("数量"),   word("单价"),     word("金额"),     word("备 注")};
    // Nine field names in the order of the nine column titles: hpsl is sixth and so is 数量. Both
    // lists must change together, or values print under the wrong title.
    r.fields = QStringLiteral("~djrq~hpbm~hpmc~hpgg~hpdw~hpsl~hpdj~hpje~hpxx~");
    r.title1 = company + word("关于业务员销售业绩统计表");
    r.title2 = QStringLiteral("%1年%2月销售业绩统计表").arg(m_queryYear).arg(m_queryMonth);
    r.name = shared(HubSys::OperatorName);
    m_print->print(r);
}

void FrmZjXsYj::openVoucher()
{
    // The id is taken from the bound table, one row above the grid's number because of the title
    // row: grid row 3 is table row 2. A line without a djid opens nothing.
    const QString djid = m_rows.value(HFlexDat1->Row() - 1, QStringLiteral("djid")).toText();
    if (djid.trimmed().isEmpty())
        return;
    // The prefix before the id asks for the voucher read-only; the target component is looked up
    // by the voucher type 销售.
    say(QStringLiteral("Call"), link()->hwnd(),
        VoucherTypeTable::componentFor(word("销售"), VoucherTypeTable::List::Drafts), word("不可修改~") + djid);
}

void FrmZjXsYj::onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three)
{
    // Each Select message ends in this branch, also one for another window or tag; other labels go
    // on to the base class. The name is the second field of the answer, so 12~Name puts Name in
    // the box.
    if (HubLabel::is(label, HubLabel::Select)) {
        if (one.toNumber() != link()->hwnd() || two.toText().toUpper() != QLatin1String("ZY"))
            return;
        // An answer without a second field changes nothing.
        const QStringList fields = three.toText().split(QLatin1Char('~'));
        if (fields.size() > 1)
            TxtDat[2]->setText(fields.at(1));
        return;
    }
    ComponentForm::onHubMessage(label, one, two, three);
}

void FrmZjXsYj::resizeEvent(QResizeEvent *event)
{
    ComponentForm::resizeEvent(event);
    // CmdOK is created after Frame1 and the grid, so a null pointer here means the layout has
    // nothing complete to move.
    if (isMinimized() || !CmdOK)
        return;
    const int w = Units::pixelsToTwips(width()), h = Units::pixelsToTwips(height());
    // Keeps the fixed-width heading centred: at a width of 10395 twips its left edge is (10395 -
    // 10215) / 2 = 90, the place given in the constructor.
    Frame1->move(Units::twipsToPixels((w - 10215) / 2), Frame1->y());
    // What remains for the grid after its top offset and the button row. A height of 6660 gives
    // 4665: the grid ends at 1020 + 4665 = 5685 and the buttons start at 4665 + 1140 = 5805,
    // leaving a gap of 120.
    const int gridH = h - 375 - 1620;
    FormLook::setTwips(HFlexDat1, 120, 1020, w - 300, qMax(gridH, 300));
    for (KVTbutton::Button *b : {CmdOK, CmdPrint, CmdClose})
        b->move(b->x(), Units::twipsToPixels(gridH + 1140));
}

void registerPlumeZjXsYj()
{
    registerForm<FrmZjXsYj>(QStringLiteral("PlumeZjXsYj.clsZjXsYj"));
}
