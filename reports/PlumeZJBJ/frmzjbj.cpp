/*
 * Lists stock alarm records in two grids, new above acknowledged, and marks the new ones as
 * acknowledged when the window closes. RefreshLists reads both lists into m_new and m_old and
 * binds them to the grids, at the start and then on each timer tick. Printing and acknowledging
 * work from those stored rows, not from the grids, so they concern what was last loaded. Printing
 * stops the timer, and the print host's refresh callback starts it again.
 */
#include "frmzjbj.h"

#include "common/formlook.h"
#include "controls/FlexGrid/flexgrid.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "print/PrintPanel/printhost.h"
#include "shell/KVTtimer/kvttimer.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QApplication>

namespace {

constexpr qint64 kLavender = 0xFFC0CA; // red 202, green 192, blue 255
constexpr int kReloadMs = 10000;

// Rows are addressed by position in this order by the SELECT, the grids, the print recordset and
// the UPDATE. Titles and widths in RefreshLists must follow any change made here.
const QStringList &columns()
{
    static const QStringList c{"bjrq", "ckmc", "hpbm", "hpmc", "hpdw", "hpsl", "bjss", "tag", "bjxs"};
    return c;
}

// The placeholder row: an empty goods name, every other column Null.
VariantList placeholder()
{
    VariantList row;
    for (const QString &c : columns())
        row << (c == QLatin1String("hpmc") ? Variant(QString()) : Variant::null());
    return row;
}

// Never returns an empty list: no match or a failed read gives the placeholder row. A tag of
// spaces counts as empty, while a Null tag equals nothing in SQL and appears in neither list.
QList<VariantList> readList(const QString &tag)
{
    QList<VariantList> rows;
    try {
        ProcessConnection::get()->forEachRow(
            QStringLiteral("SELECT %1 FROM Zj_BjRecord WHERE trim(tag) = ?").arg(columns().join(QStringLiteral(", "))),
            {tag}, [&](const VariantList &r) {
                rows << r;
                return true;
            });
    } catch (const DataError &) {
        // The error may come after some rows were read; a partial list is dropped.
        rows.clear();
    }
    if (rows.isEmpty())
        rows << placeholder();
    return rows;
}

// Repainting is off until titles and widths are set, so the grid does not flicker at every reload.
// Titles start at column 1, as column 0 is the grid's own; widths count from column 0 and so have
// one entry more.
void showList(FlexGrid *grid, const QList<VariantList> &rows, const QStringList &titles, const QList<int> &widths)
{
    grid->setUpdatesEnabled(false);
    grid->bindRows(columns(), rows);
    for (int c = 0; c < titles.size(); ++c)
        grid->setTextMatrix(0, c + 1, titles.at(c));
    grid->setColWidths(widths);
    grid->setUpdatesEnabled(true);
}

FlexGrid *makeGrid(QWidget *parent, const QString &name, int top, int height)
{
    auto *grid = new FlexGrid(parent);
    grid->setObjectName(name);
    FormLook::setTwips(grid, 135, top, 8340, height);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setBackColorFixed(Units::vbColor(kLavender));
    return grid;
}

KVTbutton::Button *makeButton(QWidget *parent, const QString &name, const QString &caption, int left, int width)
{
    auto *b = new KVTbutton::Button(parent);
    b->setObjectName(name);
    b->setCaption(caption);
    FormLook::setTwips(b, left, 2385, width, 375);
    return b;
}

} // namespace

frmZj_Bj::frmZj_Bj() : ComponentForm(Kind::Work)
{
    FormLook::fixedWindow(this, QStringLiteral("frmZj_Bj"), QStringLiteral("库存报警"), 8640, CollapsedTwips, kLavender,
                          FormLook::MinimiseButton::Shown);
    HFlexDat1 = makeGrid(this, QStringLiteral("HFlexDat1"), 90, 2130);
    HFlexDat2 = makeGrid(this, QStringLiteral("HFlexDat2"), 2925, 2940);
    cmdPrint1 = makeButton(this, QStringLiteral("cmdPrint1"), QStringLiteral("打印新记录(&X)"), 2790, 1680);
    CmdPrint2 = makeButton(this, QStringLiteral("CmdPrint2"), QStringLiteral("打印旧记录(&P)"), 4590, 1530);
    cmdEdit = makeButton(this, QStringLiteral("cmdEdit"), QStringLiteral("展开(&O)"), 6210, 1095);
    CmdClose = makeButton(this, QStringLiteral("CmdClose"), QStringLiteral("关闭(&C)"), 7380, 1005);
    connect(cmdPrint1, &KVTbutton::Button::Click, this, [this] { printList(true); });
    connect(CmdPrint2, &KVTbutton::Button::Click, this, [this] { printList(false); });
    connect(cmdEdit, &KVTbutton::Button::Click, this, [this] { cmdEdit_Click(); });
    connect(CmdClose, &KVTbutton::Button::Click, this, [this] { closeForm(); });

    m_print = new PrintHost(this);
    // printList leaves the timer off once a print has begun; this callback turns it on again and
    // catches up on changes made meanwhile.
    m_print->setRefresh([this] {
        Timer1->setEnabled(true);
        RefreshLists();
    });
    Timer1 = KVTtimer::create();
    connect(Timer1.get(), &KVTtimer::Tick, this, [this] { RefreshLists(); });
}

frmZj_Bj::~frmZj_Bj() = default;

void frmZj_Bj::start()
{
    for (int i = 0; i < 3; ++i)
        QApplication::beep();
    FormLook::place(this, 8640, CollapsedTwips, 0);
    loadLink();
    // Filled before show(), so the window does not appear with empty grids.
    RefreshLists();
    Timer1->setInterval(kReloadMs);
    Timer1->setEnabled(true);
    show();
}

void frmZj_Bj::RefreshLists()
{
    // A tick may still arrive while the form closes. Reloading then could replace the rows that
    // closing is to acknowledge.
    if (isClosing())
        return;
    m_new = readList(QString());
    m_old = readList(QStringLiteral("已报警"));
    // tag is read because acknowledge() must match it, but it is hidden: its title is empty and
    // its width, the ninth entry counting column 0, is 0.
    showList(HFlexDat1, m_new, {"报警日期", "仓库名称", "药品编码", "药品名称", "单位", "库存数量", "报警上限", "", "报警下限"},
             {200, 2000, 1300, 1000, 1300, 500, 900, 900, 0, 900});
    showList(HFlexDat2, m_old,
             {"最近报警日期", "仓库名称", "药品编码", "药品名称", "单位", "库存数量", "报警上限", "", "报警下限"},
             {200, 1800, 1200, 1000, 1200, 500, 800, 800, 0, 800});
}

void frmZj_Bj::printList(bool fresh)
{
    HandlerGuard guard(this);
    // With a preview already open the click does nothing, and the timer is left running.
    if (!guard || PrintHost::busy())
        return;
    const QString company = shared(HubSys::CompanyName);
    PrintRequest r;
    r.documentType = fresh ? QStringLiteral("总结报警新") : QStringLiteral("总结报警旧");
    r.records = FlexGrid::rowsRecordset(columns(), fresh ? m_new : m_old);
    r.columnTitles = {"报警日期", "仓库名称", "药品编码", "药品名称", "药品单位", "库存数量", "报警上限", "报警下限"};
    // Eight fields for eight titles; the recordset has a ninth column, tag, which is not printed.
    r.fields = QStringLiteral("~bjrq~ckmc~hpbm~hpmc~hpdw~hpsl~bjss~bjxs~");
    r.title1 = company;
    r.title2 = company + (fresh ? QStringLiteral("药品数量最新报警记录") : QStringLiteral("药品数量旧报警记录"));
    r.name = shared(HubSys::OperatorName);
    r.tag = 1;
    // Stopped before printing so the lists are not reloaded under it. When print() returns false,
    // the timer is started again here.
    Timer1->setEnabled(false);
    if (!m_print->print(r))
        Timer1->setEnabled(true);
}

// The old list's grid exists all along; only the height of the window decides whether it is seen.
// The size is fixed, so it is set again with the width unchanged.
void frmZj_Bj::cmdEdit_Click()
{
    m_expanded = !m_expanded;
    cmdEdit->setCaption(m_expanded ? QStringLiteral("收敛(&O)") : QStringLiteral("展开(&O)"));
    const QRect g = geometry();
    setFixedSize(g.width(), Units::twipsToPixels(m_expanded ? ExpandedTwips : CollapsedTwips));
}

// Writes back m_new as last loaded, not what the table holds now, so a record that came in after
// the last reload stays new.
void frmZj_Bj::acknowledge()
{
    if (m_new.isEmpty())
        return;
    const int hpbm = int(columns().indexOf(QStringLiteral("hpbm")));
    const int hpmc = int(columns().indexOf(QStringLiteral("hpmc")));
    // The placeholder stands alone in its list, so looking at the first row is enough.
    if (m_new.first().value(hpbm).toText().isEmpty() || m_new.first().value(hpmc).toText().isEmpty())
        return; // the placeholder row
    QStringList match;
    // IS also matches Null with Null, where = would never find a row with an empty column, such as
    // one without a unit.
    for (const QString &c : columns())
        match << c + QStringLiteral(" IS ?");
    const QString sql = QStringLiteral("UPDATE Zj_BjRecord SET bjrq = ?, tag = ? WHERE ") + match.join(QStringLiteral(" AND "));
    // Taken once, so all rows of one closing carry the same time.
    const QString now = vb::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    try {
        auto cn = ProcessConnection::get();
        Transaction tx(*cn);
        for (const VariantList &row : std::as_const(m_new)) {
            // Two values for SET come first, then the nine column values for WHERE in the order of
            // columns(), eleven in all. The old tag is matched while the new one is written.
            VariantList params{now, QStringLiteral("已报警")};
            for (const Variant &v : row)
                params << (v.isEmpty() ? Variant::null() : v);
            // An update that finds nothing is no error. Of two identical records the first pass
            // stamps both and the second matches none.
            cn->Execute(sql, params);
        }
        tx.commit();
    } catch (const DataError &) {
        // A record that can no longer be written stays as the table has it.
    }
}

void frmZj_Bj::onClosing()
{
    // The timer stops first, so m_new stays as loaded while it is written.
    if (Timer1)
        Timer1->setEnabled(false);
    acknowledge();
}

void registerPlumeZJBJ()
{
    registerForm<frmZj_Bj>(QStringLiteral("PlumeZJBJ.clsZJBJ"));
}
