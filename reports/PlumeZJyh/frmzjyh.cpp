/*
 * Lists goods maintenance lines in a grid, takes edits to them through four boxes and posts the
 * result. OpenRecord picks the mode from the call tag and starts a worker's read; its result lands
 * in m_lines, and showLines binds the grid to it. selectLine copies the selected line into the
 * boxes, cmdChange_Click writes them back, and askAndPost hands a copy of m_lines to the write
 * job. Grid row r stands for m_lines[r - 1], which selection and editing both rely on.
 * HandlerGuard keeps handlers from running inside one another while a message box is open.
 */
#include "frmzjyh.h"

#include "reports/StockLots/footerlist.h"

#include "common/formlook.h"
#include "common/hoverfocus.h"
#include "common/moften.h"
#include "controls/FlexGrid/flexgrid.h"
#include "controls/JobRunner/jobrunner.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/rowidentity.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "platform/workbook.h"

#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr qint64 kYellow = 0xE0FFFF;
// The one tag that opens the record for editing; it is compared exactly, after trimming if the tag
// had two parts.
const QString kEditTag = QStringLiteral("窗体调用");

// The order is shared by the values in gridRows and by the titles and widths in showLines, so a
// new column must go into all of them at the same place. The grid column is the position here plus
// one: hpxx at position 9 is column 10.
const QStringList &columns()
{
    static const QStringList c{"index", "djrq", "hpmc", "hpgg", "hpsl",  "hpcd", "ph",   "hpyxq", "ckdd", "hpxx",
                               "info",  "hpmaindw", "netid", "netmc", "djlx", "djid", "bz", "unitid", "unit"};
    return c;
}

// Enter in a box moves on to the next, from the last back to the first.
class EnterMoves : public QObject
{
public:
    EnterMoves(QList<QLineEdit *> boxes, QObject *parent) : QObject(parent), m_boxes(std::move(boxes)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            const int at = int(m_boxes.indexOf(static_cast<QLineEdit *>(watched)));
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && at >= 0) {
                // The modulo leads from the last box to the first: with four boxes, (3 + 1) % 4 is
                // 0.
                m_boxes.at((at + 1) % m_boxes.size())->setFocus();
                // True consumes the key, so the box doesn't handle Enter as well.
                return true;
            }
        }
        return false;
    }

private:
    QList<QLineEdit *> m_boxes;
};

// The grid's rows of the lines (one blank row for none). Built by the
// list's job on its worker, or here after a line changed.
std::shared_ptr<Recordset> gridRows(const QList<GspLists::MaintenanceLine> &lines, const GspLists::Unit &u,
                                    const QString &djid)
{
    QList<VariantList> rows;
    rows.reserve(lines.size());
    // The values follow columns() one for one. An empty expiry becomes null, and the unit, the
    // record type and the djid are the same in every row.
    for (const GspLists::MaintenanceLine &l : lines)
        rows << VariantList{qint64(l.index), l.djrq, l.hpmc, l.hpgg, l.hpsl, l.hpcd, l.ph,
                            l.hpyxq.isEmpty() ? Variant::null() : Variant(l.hpyxq), l.ckdd, l.hpxx, l.info,
                            l.hpmaindw, u.networkId, u.networkName, QStringLiteral("商品养护"), djid, l.bz,
                            u.companyId, u.companyName};
    // With no lines the grid still gets a row to select; its name is an empty text and the other
    // cells are null.
    if (rows.isEmpty()) {
        VariantList placeholder;
        for (const QString &c : columns())
            placeholder << (c == QLatin1String("hpmc") ? Variant(QString()) : Variant::null());
        rows << placeholder;
    }
    auto rs = FlexGrid::rowsRecordset(columns(), rows);
    // A QObject can be moved only from the thread it lives in, so the worker must do this before
    // it hands the rows over. For a call on the main thread nothing changes.
    rs->moveToThread(QCoreApplication::instance()->thread());
    return rs;
}

} // namespace

// Builds the controls and connects the buttons; no data is read until start().
frmZj_yh::frmZj_yh() : ComponentForm(Kind::Work)
{
    FormLook::fixedWindow(this, QStringLiteral("frmZj_yh"), QStringLiteral("商品养护记录"), 11070, ExpandedTwips, kYellow);
    FormLook::label(this, QStringLiteral("Label1"), QStringLiteral("库存商品养护检查记录"), 3800, 60, 4000, 400);
    Ima = FormLook::label(this, QStringLiteral("Ima"), QStringLiteral("收讫"), 9400, 60, 1000, 500);
    Ima->setStyleSheet(QStringLiteral("color: red; border: 2px solid red; font-weight: bold;"));
    Ima->setAlignment(Qt::AlignCenter);

    HFlexDat = new FlexGrid(this);
    HFlexDat->setObjectName(QStringLiteral("HFlexDat"));
    FormLook::setTwips(HFlexDat, 90, 540, 10860, 4200);
    HFlexDat->setSelectionBehavior(QAbstractItemView::SelectRows);
    HFlexDat->setBackColorFixed(Units::vbColor(kYellow));
    connect(HFlexDat, &FlexGrid::RowColChange, this, [this] { selectLine(); });

    FrameEdit = new QFrame(this);
    FrameEdit->setObjectName(QStringLiteral("FrameEdit"));
    FormLook::setTwips(FrameEdit, 90, 5400, 10860, 500);
    const QStringList captions{"存 放 地 点:", "外观及包装质量情况:", "处 理 意 见:", "备  注:"};
    // Label and box pairs repeat every 2700 twips. The last box begins at 1360 + 3 * 2700 = 9460
    // and ends at 10760, just inside the frame's 10860.
    for (int i = 0; i < 4; ++i) {
        LabDw << FormLook::label(FrameEdit, QStringLiteral("LabDw_%1").arg(i), captions.at(i), 60 + i * 2700, 90,
                                 1300, 300);
        auto *box = new QLineEdit(FrameEdit);
        box->setObjectName(QStringLiteral("TxtDat_%1").arg(i));
        box->setMaxLength(10);
        box->setFrame(false);
        FormLook::setTwips(box, 1360 + i * 2700, 60, 1300, 330);
        TxtDat << box;
    }
    auto *moves = new EnterMoves(TxtDat, this);
    auto *hover = new HoverFocus(this);
    for (int i = 0; i < 4; ++i) {
        TxtDat.at(i)->installEventFilter(moves);
        hover->add(TxtDat.at(i), LabDw.at(i), nullptr, Units::systemColor(1));
    }

    auto button = [this](const QString &name, const QString &caption, int left) {
        auto *b = new KVTbutton::Button(this);
        b->setObjectName(name);
        b->setCaption(caption);
        FormLook::setTwips(b, left, 4830, 1300, 375);
        return b;
    };
    cmdChange = button(QStringLiteral("cmdChange"), QStringLiteral("修改(&E)"), 3400);
    cmdSave = button(QStringLiteral("cmdSave"), QStringLiteral("过帐(&G)"), 4800);
    cmdPrint = button(QStringLiteral("cmdPrint"), QStringLiteral("导出到Excel(&P)"), 6200);
    CmdEdit = button(QStringLiteral("CmdEdit"), QStringLiteral("收敛(&O)"), 7900);
    CmdClose = button(QStringLiteral("CmdClose"), QStringLiteral("关闭(&C)"), 9300);
    connect(cmdChange, &KVTbutton::Button::Click, this, [this] { cmdChange_Click(); });
    connect(cmdSave, &KVTbutton::Button::Click, this, [this] { cmdSave_Click(); });
    connect(cmdPrint, &KVTbutton::Button::Click, this, [this] { cmdPrint_Click(); });
    connect(CmdEdit, &KVTbutton::Button::Click, this, [this] { CmdEdit_Click(); });
    connect(CmdClose, &KVTbutton::Button::Click, this, [this] { closeForm(); });
    // Reads have their own runner, so OpenRecord can cancel one without touching a posting. If a
    // read fails, the reason is shown and the blank list stays.
    m_jobs = new JobRunner(this);
    m_jobs->setFailed([](const QString &why) { mOften::ShowMessageBox(why, 10, 0, QStringLiteral("提醒")); });
}

frmZj_yh::~frmZj_yh() = default;

// The link must be loaded before OpenRecord, which takes the tag from it. The record opens before
// show(), so the window appears with its headings and a blank row.
void frmZj_yh::start()
{
    FormLook::place(this, 11070, ExpandedTwips, 0);
    move(Units::twipsToPixels(500), y());
    loadLink();
    OpenRecord();
    show();
}

// Read on the window's thread and passed to the jobs by value, so that a worker doesn't ask the
// window for it.
GspLists::Unit frmZj_yh::unit() const
{
    return GspLists::Unit{shared(HubSys::CompanyId), shared(HubSys::NetworkId), shared(HubSys::NetworkName),
                          shared(HubSys::CompanyName)};
}

// Sets the mode and starts the read; both start() and activate() come through here, so everything
// left from an earlier record is reset first.
void frmZj_yh::OpenRecord()
{
    QString tag = link()->CallTag();
    m_djid.clear();
    const QStringList parts = tag.split(QLatin1Char('~'));
    // "不可修改~D1" gives the tag "不可修改" and the djid "D1". A tag with no "~", or with more than one,
    // stays whole and leaves the djid empty.
    if (parts.size() == 2) {
        tag = parts.at(0).trimmed();
        m_djid = parts.at(1).trimmed();
    }
    m_edit = tag == kEditTag;
    cmdChange->setEnabled(m_edit);
    cmdSave->setEnabled(m_edit);
    for (QLineEdit *box : std::as_const(TxtDat))
        box->setEnabled(m_edit);
    Ima->setVisible(!m_edit);
    m_lines.clear();
    // Cancelled here and not just before the new run, because the return below starts none: a read
    // still under way would otherwise fill a list meant to be empty.
    m_jobs->cancel();
    showLines();
    if (!m_edit && m_djid.isEmpty())
        return;
    // A record opened for editing gets a new identity at each opening, even if the tag brought a
    // djid.
    if (m_edit)
        m_djid = RowIdentity::next();
    // Copies for the worker, which must not touch the window's members; they may change, or the
    // window may close, while it reads.
    const bool edit = m_edit;
    const QString djid = m_djid;
    const GspLists::Unit u = unit();
    const QDateTime now = vb::now();
    // Lines and grid rows travel together, so the grid matches m_lines when both arrive.
    struct Listed
    {
        QList<GspLists::MaintenanceLine> lines;
        std::shared_ptr<Recordset> rows;
    };
    m_jobs->run(
        Jobs::Kind::Read,
        [edit, djid, u, now](Jobs::Context &ctx) {
            Listed l;
            l.lines = edit ? GspLists::maintenanceList(ctx.cn(), u, now) : GspLists::postedMaintenance(ctx.cn(), djid);
            l.rows = gridRows(l.lines, u, djid);
            return l;
        },
        [this](Listed l) {
            // m_lines comes first: showLines decides from it whether export is enabled, and
            // selectLine fills the boxes from it.
            m_lines = std::move(l.lines);
            showLines(std::move(l.rows));
        });
}

void frmZj_yh::showLines(std::shared_ptr<Recordset> rows)
{
    cmdPrint->setEnabled(!m_lines.isEmpty());
    // Rows built by the worker are bound as they are; otherwise they are made here, which gives
    // the blank row when m_lines is empty.
    HFlexDat->bind(rows ? std::move(rows) : gridRows(m_lines, unit(), m_djid));
    const QStringList titles{"序号", "检查日期", "品名", "规格", "数量", "生产企业", "生产批号/中药自定义号", "有效期",
                             "存放地点", "外观及包装质量情况", "处理意见", "", "", "", "", "", "备注", "", "单位名称"};
    for (int c = 0; c < titles.size(); ++c)
        HFlexDat->setTextMatrix(0, c + 1, titles.at(c));
    // Twenty widths for nineteen columns, as the first belongs to the fixed column 0. Width 0
    // hides the unit of measure, the network, the record's type and id and the company.
    HFlexDat->setColWidths({200, 600, 1500, 1500, 1000, 1000, 2000, 2000, 1500, 2000, 2000, 2000, 0, 0, 0, 0, 0, 2000,
                            0, 0});
    HFlexDat->setRow(1);
    // Called directly, so the boxes are refilled even if row 1 was current already and no row
    // change is signalled.
    selectLine();
}

void frmZj_yh::selectLine()
{
    m_current = m_lines.isEmpty() ? -1 : HFlexDat->Row() - 1;
    if (m_current < 0 || m_current >= m_lines.size()) {
        m_current = -1;
        for (QLineEdit *box : std::as_const(TxtDat))
            box->clear();
        return;
    }
    const GspLists::MaintenanceLine &l = m_lines.at(m_current);
    TxtDat.at(0)->setText(l.ckdd);
    TxtDat.at(1)->setText(l.hpxx);
    TxtDat.at(2)->setText(l.info);
    TxtDat.at(3)->setText(l.bz);
}

// Takes the boxes into the selected line in memory; nothing reaches the database before the
// posting.
void frmZj_yh::cmdChange_Click()
{
    HandlerGuard guard(this);
    if (!guard || !m_edit || m_current < 0)
        return;
    GspLists::MaintenanceLine &l = m_lines[m_current];
    const QString texts[4] = {TxtDat.at(0)->text().trimmed(), TxtDat.at(1)->text().trimmed(),
                              TxtDat.at(2)->text().trimmed(), TxtDat.at(3)->text().trimmed()};
    // Without a change the selection stays where it is; after one it goes back to the first row.
    if (texts[0] == l.ckdd && texts[1] == l.hpxx && texts[2] == l.info && texts[3] == l.bz)
        return;
    l.ckdd = texts[0];
    l.hpxx = texts[1];
    l.info = texts[2];
    l.bz = texts[3];
    // The changed line's cells alone: a list may hold tens of thousands of
    // lines, too many to lay out again on a click.
    if (const std::shared_ptr<Recordset> rs = HFlexDat->recordset()) {
        // The recordset counts rows from 0 like m_lines, so m_current serves both. Columns are
        // looked up by name, independent of their order.
        const std::pair<const char *, QString> cells[] = {{"ckdd", l.ckdd}, {"hpxx", l.hpxx}, {"info", l.info}, {"bz", l.bz}};
        for (const auto &[column, text] : cells)
            rs->setValueAt(m_current, rs->FieldIndex(QString::fromLatin1(column)), text);
        HFlexDat->viewport()->update();
    }
    HFlexDat->setRow(1);
    selectLine();
}

// The asking is a function of its own so that its guard is released on return. Only then can the
// guard here be taken, and an Active that came during the question be carried out.
void frmZj_yh::cmdSave_Click()
{
    askAndPost();
    if (m_reopenPending && !isClosing()) {
        m_reopenPending = false;
        HandlerGuard guard(this);
        if (guard)
            activate();
    }
}

void frmZj_yh::askAndPost()
{
    HandlerGuard guard(this);
    if (!guard || !m_edit || m_lines.isEmpty())
        return;
    // Only the answer 6, Yes, goes on.
    if (mOften::ShowMessageBox(QStringLiteral("是否真的要过帐"), 10, 4, QStringLiteral("请注意")) != 6)
        return;
    // Closed, or opened again by Active, while the question was open.
    if (isClosing() || m_reopenPending)
        return;
    // Written by a write job behind a modal dialog: a record of tens of
    // thousands of lines is long work. A failure leaves the window as it was.
    if (!m_postJobs) {
        m_postJobs = new JobRunner(this, JobRunner::Show::Dialog);
        m_postJobs->setText(windowTitle());
        m_postJobs->setFailed([](const QString &why) { mOften::ShowMessageBox(why, 10, 0, QStringLiteral("提醒")); });
    }
    // The job works on copies of the identity, the lines and the unit, so it needs nothing from
    // the window while it writes. The window closes only on success.
    m_postJobs->run(
        Jobs::Kind::Write,
        [djid = m_djid, lines = m_lines, u = unit()](Jobs::Context &ctx) {
            ctx.phase(QStringLiteral("正在过帐……"));
            GspLists::postMaintenance(ctx.cn(), djid, lines, u);
            return true;
        },
        [this](bool) { closeForm(); });
}

void frmZj_yh::activate()
{
    // Before OpenRecord, which would otherwise read the tag of the previous opening.
    link()->readStore();
    say(QString::fromLatin1(HubLabel::Start), link()->MyIndex(), link()->hwnd(), windowTitle());
    OpenRecord();
    showNormal();
    raise();
}

void frmZj_yh::cmdPrint_Click()
{
    HandlerGuard guard(this);
    if (!guard || m_lines.isEmpty())
        return;
    try {
        // A WorkbookError from writing the sheet or from opening it ends in the same message.
        WorkbookFiles::open(FooterList::write(GspLists::maintenanceSheet(m_lines)));
    } catch (const WorkbookError &) {
        mOften::ShowMessageBox(QStringLiteral("请安装Excel 2000"), 10, 0, QStringLiteral("提醒"));
    }
}

void frmZj_yh::CmdEdit_Click()
{
    m_expanded = !m_expanded;
    FrameEdit->setVisible(m_expanded);
    CmdEdit->setCaption(m_expanded ? QStringLiteral("收敛(&O)") : QStringLiteral("展开(&O)"));
    // The window has a fixed size, so the new height must be set as fixed too. Collapsing takes
    // away 6390 - 5460 = 930 twips, the part with the edit frame.
    setFixedSize(width(), Units::twipsToPixels(m_expanded ? ExpandedTwips : CollapsedTwips));
}

// Handles Active itself and leaves other labels to the base class. An Active for another window's
// hwnd ends here without effect.
void frmZj_yh::onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three)
{
    if (HubLabel::is(label, HubLabel::Active)) {
        if (one.toText() != QString::number(link()->hwnd()))
            return;
        HandlerGuard guard(this);
        if (!guard) {
            // A handler (the posting's question) runs: it posts nothing now,
            // and the record opens again once it returns.
            m_reopenPending = true;
            return;
        }
        if (m_postJobs && m_postJobs->busy())
            return;   // the record is being posted: the window closes after it
        // The guard is still held, so no button handler can start while the record opens again.
        activate();
        return;
    }
    ComponentForm::onHubMessage(label, one, two, three);
}

void registerPlumeZJyh()
{
    registerForm<frmZj_yh>(QStringLiteral("PlumeZJYH.clsZJYH"));
}
