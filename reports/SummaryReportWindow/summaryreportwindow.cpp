/*
 * Builds the windows that show a summary grid above or beside a frame of filters, with a detail
 * grid for the chosen summary row. Four spec functions describe the expense, income, asset and
 * partner reports as data, and one form class reads such a spec. A refresh takes a filter from the
 * boxes, computes a source on a worker, and hands it back to the form, which shows the summary and
 * asks the same source for the detail. Construction loads nothing: start() must run first, because
 * refreshes are ignored while m_loading is set. The partner report differs by a typed name box,
 * unit options and a timer.
 */
#include "summaryreportwindow.h"

#include "common/formlook.h"
#include "common/hoverfocus.h"
#include "common/moften.h"
#include "common/pickerrequest.h"
#include "common/recordlookup.h"
#include "controls/FlexGrid/flexgrid.h"
#include "controls/JobRunner/jobrunner.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "drafts/VoucherTypeTable/vouchertypetable.h"
#include "print/PrintPanel/printhost.h"
#include "shell/KVTtimer/kvttimer.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace SummaryReports {

namespace {

using Summaries::Table;

// Read in Visual Basic's blue, green, red byte order this is red CA, green C0, blue FF, the colour
// the buttons and the text boxes are given below as #CAC0FF.
const qint64 Lilac = 0xFFC0CA; // &HFFC0CA
const char UnderlineGrey[] = "#E0E0E0";
// The partner report opens the first nineteen kinds of the voucher type
// table (transfers to assembly and splitting).
const int PartnerVoucherKinds = 19;

// The spec's rectangles are in twips, not pixels, so they must pass through here and not go to
// setGeometry. A negative y such as the frames' -45 lifts the top edge above the parent's, 3
// pixels at 96 dpi.
void setTwips(QWidget *w, const QRect &r)
{
    FormLook::setTwips(w, r.x(), r.y(), r.width(), r.height());
}

// The bytes are decoded as UTF-8, so the Chinese literals depend on the sources being compiled
// with that encoding.
QString word(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A summary of the engine's type (expense, income) rows; the detail is read
// when a row is chosen.
class TypeSource : public SummarySource
{
public:
    // The summary is computed here, on the connection of the worker that builds the source. The
    // connection itself is not kept: detail() is called later from the window and is given another
    // one.
    TypeSource(Connection &cn, const QString &voucherType, const ReportFilter &f)
        : m_voucherType(voucherType), m_netid(f.netid),
          m_summary(Summaries::typeSummary(cn, {voucherType, f.netid, f.type, f.start, f.end}))
    {
    }
    Table summary() override { return m_summary; }
    // Takes the unit from the filter but no dates, so a summary limited to one month can stand
    // above detail rows of other months. An empty selection asks for the rows without a type.
    Table detail(Connection &cn, const QString &selected) override
    {
        return Summaries::typeDetail(cn, m_voucherType, m_netid, selected);
    }

private:
    QString m_voucherType, m_netid;
    Table m_summary;
};

// Works like TypeSource for fixed assets: the summary is read once in the constructor, and the
// detail is queried by asset name each time a row is chosen, again without the date bounds.
class AssetSource : public SummarySource
{
public:
    AssetSource(Connection &cn, const ReportFilter &f)
        : m_netid(f.netid), m_summary(Summaries::assetSummary(cn, {f.netid, f.type, f.start, f.end}))
    {
    }
    Table summary() override { return m_summary; }
    Table detail(Connection &cn, const QString &selected) override
    {
        return Summaries::assetDetail(cn, m_netid, selected);
    }

private:
    QString m_netid;
    Table m_summary;
};

// The partner balances: the detail comes from the refresh's own rows.
class PartnerSource : public SummarySource
{
public:
    // The first member of the filter is the unit scope: all units when the second option button is
    // checked, else the one unit in f.netid.
    PartnerSource(Connection &cn, const ReportFilter &f)
        : m_balances(Summaries::PartnerBalances::compute(
              cn, {f.allUnits ? mOften::UnitScope::all() : mOften::UnitScope::unit(f.netid), f.type, f.start, f.end}))
    {
    }
    Table summary() override { return m_balances.summary(); }
    // Leaves the connection unused, so choosing a row runs no query of its own here. Both sides of
    // the comparison are trimmed because the total's label carries blanks at its ends, while the
    // window passes the name already trimmed.
    Table detail(Connection &, const QString &selected) override
    {
        // The total row lists the rows without a partner name.
        const QString name = selected.trimmed() == QString::fromUtf8(Summaries::PartnerBalances::TotalRow).trimmed()
                                 ? QString()
                                 : selected;
        return m_balances.detail(name);
    }

private:
    Summaries::PartnerBalances m_balances;
};

// The parts the expense and income summaries share.
SummaryReportSpec typeSpec()
{
    // Sets geometry and field names only. The callers must still fill in the captions, headers,
    // calendars, picker, voucher types and compute, or the window has nothing to run.
    SummaryReportSpec s;
    s.frame = QRect(4575, -45, 5055, 2355);
    s.summaryGrid.place = QRect(90, 45, 4455, 2265);
    s.detailGrid.place = QRect(90, 2400, 9465, 2505);
    s.boxes[0] = QRect(2205, 360, 2055, 270);
    s.boxes[1] = QRect(2205, 855, 2055, 270);
    s.boxes[2] = QRect(2205, 1350, 2055, 270);
    s.typeButton = QRect(720, 270, 1410, 375);
    s.dateButtons[0] = QRect(675, 810, 1455, 375);
    s.dateButtons[1] = QRect(675, 1305, 1455, 375);
    s.refresh = QRect(45, 1935, 1095, 375);
    s.print1 = QRect(1170, 1935, 1410, 375);
    s.print2 = QRect(2610, 1935, 1320, 375);
    s.close = QRect(3960, 1935, 1005, 375);
    s.summaryNameField = QStringLiteral("fylx");
    // Field names stand between tildes and must keep the order of columnTitles, which each caller
    // sets: two names here for two titles, and six below for six.
    s.summaryPrint.fields = QStringLiteral("~fylx~hjfyje~");
    s.detailPrint.fields = QStringLiteral("~djrq~fylx~zymc~fyje~fkfs~bz~");
    return s;
}

} // namespace

// Starts from the shared layout and adds what belongs to expenses. The voucher type text occurs
// twice with different uses: in voucherTypes for opening vouchers and in compute for the query.
SummaryReportSpec expenseSummary()
{
    SummaryReportSpec s = typeSpec();
    s.formName = QStringLiteral("frmZj_fykz");
    s.caption = word("费用开支");
    s.progId = QStringLiteral("PlumeZJFY.clsZJFY");
    s.width = 9750;
    s.height = 5355;
    s.calendars[0] = QPoint(5265, 3225);
    s.calendars[1] = QPoint(5265, 2957);
    s.typeButtonName = QStringLiteral("cmdfylx");
    s.typeButtonCaption = word("费用类型(&L)");
    s.typeTip = word("<—请选择费用类型！");
    s.pickerProgId = QStringLiteral("Plumebasefylx.clsBASEFYLX");
    s.pickerTag = QStringLiteral("fy");
    s.typeLabel = word("费用类型：");
    s.summaryGrid.headers = QStringList{word("费用类型"), QString(), word("累计金额")};
    // Widths begin with column 0, which has no header text, so there is one more width than
    // headers. The 0 hides the second data column, which holds the voucher type, the same on each
    // row of this report.
    s.summaryGrid.widths = {200, 1900, 0, 1900};
    s.detailGrid.headers = QStringList{word("日期"), word("费用类型"), word("经手人"), word("费用金额"), word("付款方式"),
                                       "", "", "", "", "", "", word("备注")};
    // Thirteen widths for column 0 and the twelve detail fields. The six zeros hide fields that
    // stay in the table, so a double click can still read values the user doesn't see.
    s.detailGrid.widths = {200, 1000, 1500, 1100, 1100, 1100, 0, 0, 0, 0, 0, 0, 3000};
    s.summaryPrint.titleSuffix = word("费用开支总表");
    s.summaryPrint.layoutKey = word("总结费用开支总表");
    s.summaryPrint.columnTitles = QStringList{word("费用类型"), word("累计金额")};
    s.detailPrint.titleSuffix = word("费用开支明细");
    s.detailPrint.layoutKey = word("总结费用开支明细");
    s.detailPrint.columnTitles =
        QStringList{word("单据日期"), word("费用类型"), word("职员姓名"), word("费用金额"), word("付款方式"), word("备注")};
    // A double click in the detail opens vouchers of the kinds listed here and ignores others. An
    // empty list would switch to the partner report's rule instead.
    s.voucherTypes = QStringList{word("费用开支")};
    // Runs on a worker thread, so it captures nothing and works from the connection and the filter
    // it is given. It must not touch widgets.
    s.compute = [](Connection &cn, const ReportFilter &f) -> std::unique_ptr<SummarySource> {
        return std::make_unique<TypeSource>(cn, word("费用开支"), f);
    };
    return s;
}

// Differs from the expense report in texts, widths, calendar places and the voucher type; the same
// TypeSource serves both.
SummaryReportSpec incomeSummary()
{
    SummaryReportSpec s = typeSpec();
    s.formName = QStringLiteral("frmZj_ybsr");
    s.caption = word("总结一般收入");
    s.progId = QStringLiteral("PlumeZjYbSr.clsZJYBSR");
    s.width = 9855;
    s.height = 5340;
    s.calendars[0] = QPoint(5235, 2240);
    s.calendars[1] = QPoint(5235, 3315);
    s.typeButtonName = QStringLiteral("cmdSrlx");
    s.typeButtonCaption = word("收入类型(&S)");
    s.typeTip = word("<—请选择收入类型！");
    s.pickerProgId = QStringLiteral("Plumebasesrlx.clsBASESRLX");
    s.pickerTag = QStringLiteral("srlx");
    s.typeLabel = word("收入类型：");
    s.summaryGrid.headers = QStringList{word("收入类型"), QString(), word("累计金额")};
    s.summaryGrid.widths = {200, 2100, 0, 1800};
    s.detailGrid.headers = QStringList{word("日期"), word("收入类型"), word("经手人"), word("收入金额"), word("付款方式"),
                                       "", "", "", "", "", "", word("备注")};
    s.detailGrid.widths = {200, 1000, 1500, 1200, 1000, 1250, 0, 0, 0, 0, 0, 0, 3000};
    s.summaryPrint.titleSuffix = word("收入总表");
    s.summaryPrint.layoutKey = word("总结一般收入总表");
    s.summaryPrint.columnTitles = QStringList{word("收入类型"), word("累计金额")};
    s.detailPrint.titleSuffix = word("收入明细");
    s.detailPrint.layoutKey = word("总结一般收入明细");
    s.detailPrint.columnTitles =
        QStringList{word("单据日期"), word("收入类型"), word("职员姓名"), word("金额"), word("收款方式"), word("备注")};
    s.voucherTypes = QStringList{word("一般收入")};
    s.compute = [](Connection &cn, const ReportFilter &f) -> std::unique_ptr<SummarySource> {
        return std::make_unique<TypeSource>(cn, word("一般收入"), f);
    };
    return s;
}

// Fills the layout itself instead of starting from typeSpec(), since its frame, boxes and buttons
// sit elsewhere. A change to the shared layout therefore does not reach this report.
SummaryReportSpec assetSummary()
{
    SummaryReportSpec s;
    s.formName = QStringLiteral("frmZj_gdzc");
    s.caption = word("固定资产");
    s.progId = QStringLiteral("PlumeZJGDZC.clsZJGDZC");
    s.width = 9585;
    s.height = 5380;
    s.summaryGrid.place = QRect(90, 45, 4215, 2265);
    s.detailGrid.place = QRect(90, 2430, 9315, 2505);
    s.frame = QRect(4380, -45, 5025, 2355);
    s.boxes[0] = QRect(2160, 315, 2280, 270);
    s.boxes[1] = QRect(2160, 810, 2280, 270);
    s.boxes[2] = QRect(2160, 1305, 2280, 270);
    s.typeButton = QRect(630, 270, 1410, 375);
    s.dateButtons[0] = QRect(585, 765, 1455, 375);
    s.dateButtons[1] = QRect(585, 1260, 1455, 375);
    s.refresh = QRect(45, 1935, 1095, 375);
    s.print1 = QRect(1170, 1935, 1410, 375);
    s.print2 = QRect(2610, 1935, 1320, 375);
    s.close = QRect(3960, 1935, 1005, 375);
    s.calendars[0] = QPoint(4830, 2240);
    s.calendars[1] = QPoint(4830, 3225);
    s.typeButtonName = QStringLiteral("cmdzcmc");
    s.typeButtonCaption = word("资产名称(&Z)");
    s.typeTip = word("<—请选择资产名称！");
    s.pickerProgId = QStringLiteral("Plumebasegdzc.clsBASEGDZC");
    s.pickerTag = QStringLiteral("gdzc");
    s.typeLabel = word("固定资产：");
    s.summaryNameField = QStringLiteral("zcmc");
    s.summaryGrid.headers = QStringList{word("资产名称"), word("数量"), word("余额")};
    s.summaryGrid.widths = {200, 1500, 1000, 1500};
    s.detailGrid.headers = QStringList{word("日期"), word("资产名称"), word("单据类型"), word("数量"), word("金额"),
                                       word("经手人"), word("付款方式"), "", "", "", "", "", "", "", "", "", word("备注")};
    // Eighteen widths: column 0 and the seventeen detail fields. Seven are shown, nine are hidden
    // by 0, and the last, the remark, is wide.
    s.detailGrid.widths = {200, 1500, 1000, 1000, 1000, 1000, 1000, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3000};
    s.summaryPrint = {word("固定资产总表"), word("总结固定资产总表"),
                      QStringList{word("资产名称"), word("数量"), word("余额")}, QStringLiteral("~zcmc~hpsl~fyje~")};
    s.detailPrint = {word("固定资产明细"), word("总结固定资产明细"),
                     QStringList{word("日期"), word("固定资产名称"), word("单据类型"), word("数量"), word("金额"),
                                 word("职员姓名"), word("付款方式"), word("备注")},
                     QStringLiteral("~djrq~zcmc~djlx~hpsl~fyje~zymc~fkfs~bz~")};
    // The summary nets these three kinds into one line per asset, so the detail mixes them and
    // each must be listed here to be opened by a double click.
    s.voucherTypes = QStringList{word("资产购置"), word("资产变卖"), word("资产折旧")};
    s.compute = [](Connection &cn, const ReportFilter &f) -> std::unique_ptr<SummarySource> {
        return std::make_unique<AssetSource>(cn, f);
    };
    return s;
}

SummaryReportSpec partnerBalances()
{
    SummaryReportSpec s;
    s.formName = QStringLiteral("frmZj_Money");
    s.caption = word("往来单位应收应付");
    s.progId = QStringLiteral("PlumeZJSF.clsZJSF");
    s.width = 11160;
    s.height = 6750;
    s.summaryGrid.place = QRect(90, 45, 5835, 3075);
    s.detailGrid.place = QRect(90, 3195, 10860, 3075);
    s.frame = QRect(5985, -45, 4980, 3165);
    s.boxes[0] = QRect(1980, 810, 2370, 270);
    s.boxes[1] = QRect(1980, 1350, 2370, 270);
    s.boxes[2] = QRect(1980, 1890, 2370, 270);
    s.typeButton = QRect(540, 765, 1410, 375);
    s.dateButtons[0] = QRect(495, 1305, 1455, 375);
    s.dateButtons[1] = QRect(495, 1845, 1455, 375);
    s.refresh = QRect(0, 2745, 1095, 375);
    s.print1 = QRect(1125, 2745, 1410, 375);
    s.print2 = QRect(2565, 2745, 1320, 375);
    s.close = QRect(3915, 2745, 1005, 375);
    s.calendars[0] = QPoint(6390, 3584);
    s.calendars[1] = QPoint(6390, 4584);
    s.typeButtonName = QStringLiteral("cmdDw");
    s.typeButtonCaption = word("往来单位(&W)");
    s.typeTip = word("<—请选择单位名称！");
    s.pickerProgId = QStringLiteral("Plumebasedw.clsBASEDW");
    s.pickerTag = QStringLiteral("dw");
    s.typeLabel = word("往来单位：");
    s.summaryNameField = QStringLiteral("dwmc");
    s.summaryGrid.headers = QStringList{word("单位名称"), word("应收金额"), word("应付金额")};
    s.summaryGrid.widths = {200, 2500, 1500, 1500};
    s.detailGrid.headers = QStringList{word("日期"), word("单据类型"), word("单号"), word("仓库名称"), word("药品总金额"),
                                       "", "", word("付款金额")};
    s.detailGrid.widths = {200, 1750, 1500, 2000, 2000, 1500, 0, 0, 1500};
    s.summaryPrint = {word("往来单位应收应付"), word("往来单位收付总表"),
                      QStringList{word("单位名称"), word("应收金额"), word("应付金额")},
                      QStringLiteral("~dwmc~ysje~yfje~")};
    s.detailPrint = {word("往来单位应收应付明细"), word("往来单位收付明细"),
                     QStringList{word("单据日期"), word("单据类型"), word("单据编码"), word("仓库名称"), word("药品金额"),
                                 word("付款金额")},
                     QStringLiteral("~djrq~djlx~djbm~ckmc~hjhpje~fkje~")};
    // Switches on the editable name box, the unit options, the timer and the delayed refresh of
    // typed text. voucherTypes is left empty on purpose of the double click: it then looks the
    // kind up in the voucher type table.
    s.partner = true;
    s.compute = [](Connection &cn, const ReportFilter &f) -> std::unique_ptr<SummarySource> {
        return std::make_unique<PartnerSource>(cn, f);
    };
    return s;
}

// The place is relative to the parent, which also owns the button. For the report's own buttons
// the parent is Frame1, so their rectangles count from the frame's corner.
KVTbutton::Button *reportButton(QWidget *parent, const QString &name, const QString &caption, const QRect &twips,
                                const QColor &back)
{
    auto *b = new KVTbutton::Button(parent);
    b->setObjectName(name);
    b->setCaption(caption);
    b->setFont(QFont(QStringLiteral("宋体"), 9));
    b->setBackColor(back);
    setTwips(b, twips);
    return b;
}

// ---- the window -------------------------------------------------------------

SummaryReportForm::SummaryReportForm(const SummaryReportSpec &spec)
    : ComponentForm(Kind::Work, nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                             Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                             Qt::WindowCloseButtonHint),
      m_spec(spec)
{
    // Builds the widgets and connections without reading data. Handlers that use m_print or m_pick
    // are connected before those exist, which works because they run on later user actions.
    setObjectName(m_spec.formName);
    setWindowTitle(m_spec.caption);
    FormLook::place(this, m_spec.width, m_spec.height, 0);
    setFixedSize(size());
    FormLook::paint(this, Lilac);

    auto grid = [this](const char *name, const GridSpec &g) {
        auto *grid = new FlexGrid(this);
        grid->setObjectName(QString::fromLatin1(name));
        setTwips(grid, g.place);
        grid->setBackColor(Qt::white);
        return grid;
    };
    // Moving in the summary grid reloads the detail. Code that rebinds this grid must block its
    // signals, or the reload would start in the middle of the rebinding.
    HFlexDat1 = grid("HFlexDat1", m_spec.summaryGrid);
    HFlexDat2 = grid("HFlexDat2", m_spec.detailGrid);
    connect(HFlexDat1, &FlexGrid::RowColChange, this, [this] { summaryRowChanged(); });
    connect(HFlexDat2, &FlexGrid::DblClick, this, [this] { detailDoubleClicked(); });

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::Box);
    setTwips(Frame1, m_spec.frame);

    auto *hover = new HoverFocus(this);
    // Box 0 is the type or partner name, box 1 the start date, box 2 the end date. The spec's
    // boxes, m_tag and Line3 use the same index.
    for (int i = 0; i < 3; ++i) {
        auto *box = new QLineEdit(Frame1);
        box->setObjectName(QStringLiteral("txtDat_%1").arg(i));
        setTwips(box, m_spec.boxes[i]);
        box->setFrame(false);
        // Only the partner name can be typed. The other boxes are filled by the picker or the
        // calendars and emptied by keys in eventFilter.
        box->setReadOnly(!(m_spec.partner && i == 0));
        QFont f = box->font();
        f.setPointSize(11);
        box->setFont(f);
        box->setStyleSheet(QStringLiteral("QLineEdit { color: #0000C0; background: #CAC0FF; }"));
        box->setToolTip(i == 0 ? m_spec.typeTip : word(i == 1 ? "<—请选择开始日期！" : "<—请选择结束日期！"));
        box->installEventFilter(this);
        txtDat[i] = box;
        auto *line = new QFrame(Frame1);
        line->setObjectName(QStringLiteral("Line3_%1").arg(i));
        const QRect r = m_spec.boxes[i];
        FormLook::setTwips(line, r.x(), r.y() + r.height(), r.width(), 15);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(QString::fromLatin1(UnderlineGrey)));
        Line3[i] = line;
        hover->add(box, nullptr, line);
        // textChanged also fires when the code calls setText, unlike textEdited. The locked boxes
        // rely on this for their refresh, and the partner report has to clear m_tag after setting
        // a text itself.
        connect(box, &QLineEdit::textChanged, this, [this, i] { boxChanged(i); });
    }
    if (m_spec.partner) {
        // 17 refused keys; a text holding one of five characters empties
        // the box.
        FormLook::refuseChars(txtDat[0], word("~!*@`^&_+|';:\"<>\\"), word("%|*\"'"));
        const char *captions[2] = {"本地仓库", "远程所有仓库"};
        const QRect places[2] = {QRect(675, 270, 1140, 330), QRect(2475, 270, 1860, 330)};
        for (int i = 0; i < 2; ++i) {
            OptionFw[i] = new QRadioButton(word(captions[i]), Frame1);
            OptionFw[i]->setObjectName(QStringLiteral("OptionFw_%1").arg(i));
            setTwips(OptionFw[i], places[i]);
            // clicked comes from the user and not from setChecked, so the preset of the first
            // option below starts no refresh.
            connect(OptionFw[i], &QRadioButton::clicked, this, [this] { RefreshReport(); });
        }
        OptionFw[0]->setChecked(true);
        // Timer1 and the option buttons exist in the partner report alone; code shared by the
        // reports must test for them before use.
        Timer1 = KVTtimer::create();
        Timer1->setInterval(20000);
        connect(Timer1.get(), &KVTtimer::Tick, this, [this] { RefreshReport(); });
    }

    auto button = [this](const QString &name, const QString &caption, const QRect &place) {
        return reportButton(Frame1, name, caption, place, QColor(0xCA, 0xC0, 0xFF));
    };
    typeButton = button(m_spec.typeButtonName, m_spec.typeButtonCaption, m_spec.typeButton);
    dateButton[0] = button(QStringLiteral("cmdDate1"), word("开始日期(&N)"), m_spec.dateButtons[0]);
    dateButton[1] = button(QStringLiteral("CmdDate2"), word("结束日期(&M)"), m_spec.dateButtons[1]);
    auto *cmdRe = button(QStringLiteral("cmdRe"), word("刷新(&R)"), m_spec.refresh);
    auto *cmdPrint1 = button(QStringLiteral("cmdPrint1"), word("打印总表(&P)"), m_spec.print1);
    auto *CmdPrint2 = button(QStringLiteral("CmdPrint2"), word("打印明细(&X)"), m_spec.print2);
    auto *CmdClose = button(QStringLiteral("CmdClose"), word("关闭(&C)"), m_spec.close);
    connect(typeButton, &KVTbutton::Button::Click, this, [this] { m_pick->ask(m_spec.pickerProgId, m_spec.pickerTag); });
    for (int i = 0; i < 2; ++i) {
        connect(dateButton[i], &KVTbutton::Button::Click, this, [this, i] { toggleCalendar(i); });
        auto *cal = new QCalendarWidget(this);
        cal->setObjectName(QStringLiteral("MonthViewRq%1").arg(i + 1));
        // The calendars are children of the window, not of Frame1, so their points count from the
        // window's corner, unlike those of the buttons that open them.
        FormLook::setTwips(cal, m_spec.calendars[i].x(), m_spec.calendars[i].y(), 4065, 2220);
        cal->hide();
        // clicked covers the mouse and activated the Enter key. A double click can raise both; the
        // second call sets the same text, which fires no textChanged.
        connect(cal, &QCalendarWidget::clicked, this, [this, i](const QDate &d) { dateChosen(i, d); });
        connect(cal, &QCalendarWidget::activated, this, [this, i](const QDate &d) { dateChosen(i, d); });
        MonthViewRq[i] = cal;
    }
    connect(cmdRe, &KVTbutton::Button::Click, this, [this] { RefreshReport(); });
    connect(cmdPrint1, &KVTbutton::Button::Click, this, [this] { printSummary(false); });
    connect(CmdPrint2, &KVTbutton::Button::Click, this, [this] { printSummary(true); });
    connect(CmdClose, &KVTbutton::Button::Click, this, [this] { closeForm(); });

    m_jobs = new JobRunner(this);
    m_jobs->setFailed([](const QString &error) { mOften::ShowMessageBox(error, 10, 48, word("请注意")); });

    m_print = new PrintHost(this);
    // Undoes the pause made by printSummary: the timer runs again, where there is one, and the
    // figures are read afresh.
    m_print->setRefresh([this] {
        if (Timer1)
            Timer1->setEnabled(true);
        RefreshReport();
    });
    m_pick = new PickerRequest(link());
    // In the partner report setText raises m_tag[0] through boxChanged. The tag is cleared
    // afterwards, so leaving the box does not look up a name the picker has just supplied.
    m_pick->on(m_spec.pickerTag, [this](const PickerAnswer &a) {
        txtDat[0]->setText(a.field(1));
        txtDat[0]->setFocus();
        m_tag[0] = false;
        // The locked boxes refresh on their change already.
        if (m_spec.partner)
            RefreshReport();
    });
}

SummaryReportForm::~SummaryReportForm() = default;

// The form may already be closing when loadLink() returns, and then it is not shown. m_loading
// must be cleared before the first refresh, which would otherwise return at once.
void SummaryReportForm::start()
{
    loadLink();
    if (isClosing())
        return;
    show();
    m_loading = false;
    RefreshReport();
}

// Stops further ticks and drops the source; without a source summaryRowChanged() does nothing.
void SummaryReportForm::onClosing()
{
    if (Timer1)
        Timer1->setEnabled(false);
    m_source.reset();
}

bool SummaryReportForm::timerOn() const
{
    return Timer1 && Timer1->Enabled();
}

// Reads the boxes on the window's thread, so that the worker gets plain values. OptionFw[1] is
// looked at only after the partner test, because it is not created otherwise. An invalid date
// leaves that side of the range open.
ReportFilter SummaryReportForm::filter() const
{
    ReportFilter f;
    f.netid = shared(HubSys::NetworkId);
    f.allUnits = m_spec.partner && OptionFw[1]->isChecked();
    f.type = txtDat[0]->text().trimmed();
    f.start = Summaries::dayOf(txtDat[1]->text());
    f.end = Summaries::dayOf(txtDat[2]->text());
    return f;
}

// Safe to call from the timer, the buttons and the box handlers alike, as it ignores calls during
// loading and closing.
void SummaryReportForm::RefreshReport()
{
    if (isClosing() || m_loading)
        return;
    // The summary on a worker; the rows shown so far stay until it comes.
    struct Computed
    {
        std::shared_ptr<SummarySource> source;
        Table summary;
    };
    // The spec's function and the filter are copied into the job, so later typing cannot change a
    // running query. The source travels back with its summary, which keeps the detail and the
    // summary from the same computation.
    m_jobs->run(
        Jobs::Kind::Read,
        [compute = m_spec.compute, f = filter()](Jobs::Context &ctx) {
            Computed c;
            c.source = compute(ctx.cn(), f);
            c.summary = c.source->summary();
            return c;
        },
        [this](Computed c) {
            // The source must be in place before summaryRowChanged() asks it for rows. That call
            // is made by hand because showSummary() blocks the grid's own signal.
            m_source = std::move(c.source);
            m_summary = std::move(c.summary);
            ++m_refreshes;
            showSummary();
            summaryRowChanged();
        });
}

void SummaryReportForm::showSummary()
{
    // The blank row is added to m_summary itself, not just to the grid, so it is also what
    // printSummary() passes on for an empty report.
    if (m_summary.rows.isEmpty()) // one blank row
        m_summary.rows << VariantList(m_summary.fields.size(), Variant(QString()));
    const QSignalBlocker quiet(HFlexDat1);
    HFlexDat1->bindRows(m_summary.fields, m_summary.rows);
    HFlexDat1->setColWidths(m_spec.summaryGrid.widths);
    // Row 0 holds the headers and column 0 no data, so header 0 goes to column 1.
    for (int c = 0; c < m_spec.summaryGrid.headers.size(); ++c)
        HFlexDat1->setTextMatrix(0, c + 1, m_spec.summaryGrid.headers.at(c));
}

// Reads the detail on the window's own thread and connection, not as a job. Row 0 is the header,
// so the row is raised to at least 1. If the read fails, the message is shown and the detail grid
// is not rebound.
void SummaryReportForm::summaryRowChanged()
{
    if (!m_source || isClosing())
        return;
    const int row = qMax(HFlexDat1->Row(), 1);
    m_selected = HFlexDat1->TextMatrix(row, 1).trimmed();
    try {
        m_detail = m_source->detail(*ProcessConnection::get(), m_selected);
    } catch (const DataError &e) {
        mOften::ShowMessageBox(e.message(), 10, 48, word("请注意"));
        return;
    }
    showDetail();
}

// As in showSummary(), an empty result becomes one row of empty texts. Its voucher type and id are
// blank, so a double click on it opens nothing.
void SummaryReportForm::showDetail()
{
    if (m_detail.rows.isEmpty())
        m_detail.rows << VariantList(m_detail.fields.size(), Variant(QString()));
    const QSignalBlocker quiet(HFlexDat2);
    HFlexDat2->bindRows(m_detail.fields, m_detail.rows);
    HFlexDat2->setColWidths(m_spec.detailGrid.widths);
    for (int c = 0; c < m_spec.detailGrid.headers.size(); ++c)
        HFlexDat2->setTextMatrix(0, c + 1, m_spec.detailGrid.headers.at(c));
}

// Grid row 1 is m_detail row 0. The values come from the table and not from the cells, as the
// voucher id may lie in a column that isn't shown.
void SummaryReportForm::detailDoubleClicked()
{
    const int row = HFlexDat2->Row() - 1;
    const QString djlx = m_detail.value(row, m_spec.djlxField).toText();
    const QString djid = m_detail.value(row, m_spec.djidField).toText();
    if (djlx.trimmed().isEmpty() || djid.trimmed().isEmpty())
        return;
    QString target;
    if (!m_spec.voucherTypes.isEmpty()) {
        if (m_spec.voucherTypes.contains(djlx))
            target = VoucherTypeTable::componentFor(djlx, VoucherTypeTable::List::Drafts);
    } else if (const VoucherTypeTable::Row *r = VoucherTypeTable::find(djlx, VoucherTypeTable::List::Drafts)) {
        // The difference of the two pointers is the row's index in the table: index 18 still
        // opens, 19 does not. This needs find() to return a pointer into the same array that
        // rows() gives, and the table's order to stay as it is.
        if (r - VoucherTypeTable::rows().constData() < PartnerVoucherKinds)
            target = r->progId;
    }
    // The last argument is the text for "not to be changed", a tilde and the voucher id.
    if (!target.isEmpty())
        say(QStringLiteral("Call"), link()->hwnd(), target, word("不可修改") + QLatin1Char('~') + djid);
}

// Calendar 0 belongs to box 1 and calendar 1 to box 2, as box 0 is the name. The same button opens
// and closes it.
void SummaryReportForm::toggleCalendar(int which)
{
    QCalendarWidget *cal = MonthViewRq[which];
    QLineEdit *box = txtDat[which + 1];
    if (cal->isVisible()) {
        cal->hide();
        box->setFocus();
        return;
    }
    const QDate d = Summaries::dayOf(box->text());
    // Starts at today when the box holds no valid date. Selecting a date from code raises neither
    // clicked nor activated, so this does not count as a choice.
    cal->setSelectedDate(d.isValid() ? d : vb::now().date());
    cal->show();
    cal->raise();
    cal->setFocus();
}

// In the locked reports setText alone brings the refresh, and choosing the date already shown
// brings none. In the partner report it sets m_tag, which settle() later clears without a second
// refresh, since the box isn't empty.
void SummaryReportForm::dateChosen(int which, const QDate &day)
{
    MonthViewRq[which]->hide();
    QLineEdit *box = txtDat[which + 1];
    box->setText(day.toString(QStringLiteral("yyyy-MM-dd")));
    box->setFocus();
    // The partner report refreshes at once; the others on the change.
    if (m_spec.partner)
        RefreshReport();
}

// In the partner report a change only marks the box, so that typing a name does not run a query
// for each key. Enter or leaving the box then calls settle().
void SummaryReportForm::boxChanged(int box)
{
    if (m_loading)
        return;
    if (m_spec.partner) {
        m_tag[box] = true;
        return;
    }
    RefreshReport();
}

// Finishes an edit in the partner report. A typed code or name is replaced by the partner's name
// and the report is refreshed; an unknown one empties the box and opens the picker. Date boxes
// skip the lookup and refresh here only when emptied, as a chosen date has refreshed already.
void SummaryReportForm::settle(int box, bool fromEnter)
{
    QLineEdit *b = txtDat[box];
    if (box == 0 && !b->text().trimmed().isEmpty()) {
        mOften::BaseRecord record;
        const QString name = mOften::ResolveBaseRecord(b->text(), QStringLiteral("dwbm"), QStringLiteral("dwmc"),
                                                       QStringLiteral("Basedw"), record);
        if (!name.isEmpty()) {
            // setText may raise the tag again through boxChanged(), so the tag is cleared after
            // it. The box is not empty now, so the check at the end adds no second refresh.
            b->setText(name);
            m_tag[box] = false;
            RefreshReport();
        } else {
            b->clear();
            m_pick->ask(m_spec.pickerProgId, m_spec.pickerTag);
            // When the focus is leaving, the refresh waits for the picker's answer. After Enter
            // the code runs on, and the emptied box gives a refresh over all partners meanwhile.
            if (!fromEnter) {
                m_tag[box] = false;
                return;
            }
        }
    }
    m_tag[box] = false;
    if (b->text().isEmpty())
        RefreshReport();
}

// Watches the three boxes and passes each event on, so the line edits still handle their keys.
// Other widgets go straight to the base class.
bool SummaryReportForm::eventFilter(QObject *watched, QEvent *event)
{
    int box = -1;
    for (int i = 0; i < 3; ++i)
        if (watched == txtDat[i])
            box = i;
    if (box < 0 || isClosing())
        return ComponentForm::eventFilter(watched, event);
    QLineEdit *b = txtDat[box];
    if (event->type() == QEvent::KeyPress && m_spec.partner) {
        const auto *k = static_cast<QKeyEvent *>(event);
        // Settling on the press clears the tag before the release moves the focus, so the FocusOut
        // that follows does not settle the same text again.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && m_tag[box])
            settle(box, true);
    } else if (event->type() == QEvent::KeyRelease) {
        const auto *k = static_cast<QKeyEvent *>(event);
        // Enter goes round the boxes: 0 to 1, 1 to 2, 2 back to 0. Backspace empties a locked box
        // but edits normally in the partner name; Delete empties either kind. The clearing reaches
        // boxChanged() like other changes.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            txtDat[(box + 1) % 3]->setFocus();
        else if ((k->key() == Qt::Key_Backspace && b->isReadOnly()) || k->key() == Qt::Key_Delete)
            b->clear();
    } else if (event->type() == QEvent::FocusIn) {
        if (b->isReadOnly() || m_spec.partner)
            mOften::SelectAllText(b);
    } else if (event->type() == QEvent::FocusOut && m_spec.partner && m_tag[box]) {
        settle(box, false);
    }
    return ComponentForm::eventFilter(watched, event);
}

// Returns label and value cells in groups of four: eight cells, or twelve with the partner
// report's unit line in front. For the detail an empty type box is replaced by the name of the
// chosen summary row.
QStringList SummaryReportForm::printHeader(bool detail) const
{
    QString type = txtDat[0]->text();
    if (detail) {
        type = type.trimmed();
        if (type.isEmpty())
            type = m_selected;
    }
    QStringList header;
    if (m_spec.partner)
        header << word("仓库类型：") << (OptionFw[0]->isChecked() ? OptionFw[0] : OptionFw[1])->text() << QString()
               << QString();
    header << m_spec.typeLabel << type << QString() << QString() << word("开始日期：") << txtDat[1]->text()
           << word("结束日期：") << txtDat[2]->text();
    return header;
}

void SummaryReportForm::printSummary(bool detail)
{
    // Tested before the timer is stopped; the other way round a refused print would leave it off,
    // as the print host's refresh is what starts it again.
    if (PrintHost::busy())
        return;
    if (Timer1)
        Timer1->setEnabled(false);
    const PrintSpec &p = detail ? m_spec.detailPrint : m_spec.summaryPrint;
    // Prints the rows last loaded for the grids, without a new query. They may be older than the
    // texts now in the boxes, which the header uses.
    const Table &rows = detail ? m_detail : m_summary;
    const QString company = shared(HubSys::CompanyName);
    PrintRequest r;
    r.documentType = p.layoutKey;
    r.records = FlexGrid::rowsRecordset(rows.fields, rows.rows);
    r.header = printHeader(detail);
    r.columnTitles = p.columnTitles;
    r.fields = p.fields;
    r.title1 = company;
    r.title2 = company + p.titleSuffix;
    r.name = shared(HubSys::OperatorName);
    m_print->print(r);
}

void SummaryReportForm::onHubMessage(const QString &label, const Variant &one, const Variant &two,
                                     const Variant &three)
{
    // Select comes through the picker request, PrintSave and PrintOff
    // through the print host.
    ComponentForm::onHubMessage(label, one, two, three);
}

} // namespace SummaryReports
