/*
 * Lists medicines to be sold off because of their expiry dates, for one warehouse or with none
 * chosen, and exports the list to a workbook. compute() gathers the inputs on the GUI thread and
 * has a worker read the lines and build the grid's rows; the result goes into m_lines and
 * showLines binds it. m_lines is what the export uses and what decides whether its button is
 * enabled. start() must create the warehouse picker after the link is loaded and before the window
 * can be clicked.
 */
#include "frmzjcs.h"

#include "common/formlook.h"
#include "common/hoverfocus.h"
#include "common/moften.h"
#include "common/pickerrequest.h"
#include "controls/FlexGrid/flexgrid.h"
#include "controls/JobRunner/jobrunner.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/textrule.h"

#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "platform/workbook.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr qint64 kYellow = 0xE0FFFF;

// gridRows fills its values by position in this order, and the titles and widths in showLines
// follow it too.
const QStringList &columns()
{
    static const QStringList c{"hpmc", "hpgg", "hpmaindw", "sshpsl", "hpjs", "ckdd", "hpyxq", "hpcd", "ph", "hpcxq", "bz"};
    return c;
}

// The grid's rows of the lines (one blank row for none), built by the
// list's job on its worker.
std::shared_ptr<Recordset> gridRows(const QList<GspLists::UrgingLine> &lines)
{
    // hpjs has no source in a line and is left Null, so its column stays blank. An empty hpyxq
    // also becomes Null.
    QList<VariantList> rows;
    rows.reserve(lines.size());
    for (const GspLists::UrgingLine &l : lines)
        rows << VariantList{l.hpmc, l.hpgg, l.hpmaindw, l.quantity, Variant::null(), l.ckdd,
                            l.hpyxq.isEmpty() ? Variant::null() : Variant(l.hpyxq), l.hpcd, l.ph, l.hpcxq, l.bz};
    if (rows.isEmpty())
        rows << VariantList(columns().size(), Variant::null());
    auto rs = FlexGrid::rowsRecordset(columns(), rows);
    // The recordset belongs to the thread that made it, and only that thread may hand it over, so
    // the worker does so before returning it. When showLines calls this on the GUI thread, the
    // move changes nothing.
    rs->moveToThread(QCoreApplication::instance()->thread());
    return rs;
}

} // namespace

frmZj_CS::frmZj_CS() : ComponentForm(Kind::Work)
{
    FormLook::fixedWindow(this, QStringLiteral("frmZj_CS"), QStringLiteral("药品催销表"), 9800, 6000, kYellow,
                          FormLook::MinimiseButton::Hidden);
    QLabel *title = FormLook::label(this, QStringLiteral("Label1"), QStringLiteral("有效期使用期药品催销表"), 2700, 45,
                                    4140, 360);
    QFont big(QStringLiteral("宋体"), 18);
    big.setBold(true);
    title->setFont(big);

    HFlexDat = new FlexGrid(this);
    HFlexDat->setObjectName(QStringLiteral("HFlexDat"));
    FormLook::setTwips(HFlexDat, 90, 990, 9510, 4065);
    HFlexDat->setSelectionBehavior(QAbstractItemView::SelectRows);
    HFlexDat->setBackColorFixed(Units::vbColor(kYellow));

    cmdck = new KVTbutton::Button(this);
    cmdck->setObjectName(QStringLiteral("cmdck"));
    cmdck->setCaption(QStringLiteral("仓库(&K)"));
    FormLook::setTwips(cmdck, 135, 5130, 1005, 330);
    TxtDat3 = new QLineEdit(this);
    TxtDat3->setObjectName(QStringLiteral("TxtDat_3"));
    TxtDat3->setReadOnly(true);
    TxtDat3->setFrame(false);
    FormLook::setTwips(TxtDat3, 1215, 5175, 1725, 285);
    auto *underline = new QFrame(this);
    underline->setObjectName(QStringLiteral("Lin_3"));
    underline->setFrameShape(QFrame::HLine);
    FormLook::setTwips(underline, 1215, 5460, 1725, 15);
    (new HoverFocus(this))->add(TxtDat3, nullptr, underline);
    cmdPrint = new KVTbutton::Button(this);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint->setCaption(QStringLiteral("导出到Excel(&P)"));
    FormLook::setTwips(cmdPrint, 6795, 5175, 1590, 375);
    CmdClose = new KVTbutton::Button(this);
    CmdClose->setObjectName(QStringLiteral("CmdClose"));
    CmdClose->setCaption(QStringLiteral("关闭(&C)"));
    FormLook::setTwips(CmdClose, 8505, 5175, 1005, 375);
    connect(cmdPrint, &KVTbutton::Button::Click, this, [this] { cmdPrint_Click(); });
    connect(CmdClose, &KVTbutton::Button::Click, this, [this] { closeForm(); });
    // m_pick is still null when this is connected; it is read at the click, by which time start()
    // has set it.
    connect(cmdck, &KVTbutton::Button::Click, this, [this] { m_pick->ask(QStringLiteral("Plumebaseck.clsBASECK"), QStringLiteral("ck")); });
    m_jobs = new JobRunner(this);
    // Lines from an earlier run are dropped, so after a failure the grid is blank and the export
    // disabled, not showing another warehouse's list.
    m_jobs->setFailed([this](const QString &why) {
        m_lines.clear();
        showLines();
        mOften::ShowMessageBox(why, 10, 0, QStringLiteral("提醒"));
    });
}

frmZj_CS::~frmZj_CS() = default;

void frmZj_CS::start()
{
    FormLook::place(this, 9800, 6000, 0);
    // Replaces the horizontal position chosen by place() and keeps the vertical one.
    move(Units::twipsToPixels(1104), y());
    loadLink();
    m_pick = new PickerRequest(link());
    m_pick->setParent(this);
    // Handles the answer to the request the warehouse button sends under the same key, "ck".
    m_pick->on(QStringLiteral("ck"), [this](const PickerAnswer &a) {
        const QString name = a.field(1), network = a.field(2);
        // A warehouse of another network is refused with a message, and the box and list stay as
        // they were.
        if (!TextRule::same(vb::Trim(network), shared(HubSys::NetworkId))) {
            mOften::ShowMessageBox(name + QStringLiteral("不是本公司的仓库"), 10, 0, QStringLiteral("请注意"));
            return;
        }
        TxtDat3->setText(name);
        TxtDat3->setFocus();
        // The box has no change signal connected, so the list is recomputed by hand, after setText
        // because compute() reads the name from the box.
        compute();
    });
    // Gives the window its titles, a blank row and a disabled export button until the job
    // delivers.
    showLines();
    compute();
    show();
}

void frmZj_CS::compute()
{
    // Everything the job needs is copied here, since the worker must not touch widgets. The date
    // is taken once, so the whole list is judged by the same day.
    const GspLists::Unit unit{shared(HubSys::CompanyId), shared(HubSys::NetworkId), QString(), QString()};
    const QString warehouse = TxtDat3->text();
    const QDate today = vb::now().date();
    // Carries the plain lines for the export together with the rows for the grid, so the GUI
    // thread need not build them.
    struct Listed
    {
        QList<GspLists::UrgingLine> lines;
        std::shared_ptr<Recordset> rows;
    };
    m_jobs->run(
        Jobs::Kind::Read,
        [unit, warehouse, today](Jobs::Context &ctx) {
            Listed l;
            l.lines = GspLists::urgingList(ctx.cn(), unit, warehouse, today);
            l.rows = gridRows(l.lines);
            return l;
        },
        [this](Listed l) {
            // Stored before showLines, which looks at m_lines to enable the export.
            m_lines = std::move(l.lines);
            showLines(std::move(l.rows));
        });
}

void frmZj_CS::showLines(std::shared_ptr<Recordset> rows)
{
    // Judged by the lines, not the grid, because the grid has a blank row even when the list is
    // empty.
    cmdPrint->setEnabled(!m_lines.isEmpty());
    // Without rows from a job, at the start and after a failure, they are built here from m_lines.
    HFlexDat->bind(rows ? std::move(rows) : gridRows(m_lines));
    const QStringList titles{"品名", "规格", "单位", "数量", "件数", "储存地点", "有效期、使用期", "生产企业", "", "", "备注"};
    for (int c = 0; c < titles.size(); ++c)
        HFlexDat->setTextMatrix(0, c + 1, titles.at(c));
    // Entry 0 is the grid's own column, so the zeros at 9 and 10 hide ph and hpcxq, whose titles
    // are empty.
    HFlexDat->setColWidths({200, 1500, 1000, 1000, 1000, 1000, 2000, 2000, 2000, 0, 0, 2000});
}

void frmZj_CS::cmdPrint_Click()
{
    HandlerGuard guard(this);
    // The guard refuses the click when the handler may not run; without lines there is nothing to
    // write.
    if (!guard || m_lines.isEmpty())
        return;
    try {
        // The file is written first and then opened; a WorkbookError from either step ends in the
        // same message.
        WorkbookFiles::open(FooterList::write(GspLists::urgingSheet(m_lines)));
    } catch (const WorkbookError &) {
        mOften::ShowMessageBox(QStringLiteral("请安装Excel 2000"), 10, 0, QStringLiteral("提醒"));
    }
}

void registerPlumeZJCS()
{
    registerForm<frmZj_CS>(QStringLiteral("PlumeZJCS.clsZJCS"));
}
