/*
 * Runs a two-page wizard that deletes one month-end closing. The constructor builds and wires the
 * widgets, and start() sets the texts and the first page's state before showing the window. Going
 * to page two reads the closings in a job; deleting runs a second job and then reads the list
 * again. m_closings ties the steps together: the grid is filled from it in order, and the delete
 * handler turns the selected grid row back into an entry, so the two must stay in step.
 */
#include "frmworkyjf.h"

#include "common/moften.h"
#include "controls/FlexGrid/flexgrid.h"
#include "controls/JobRunner/jobrunner.h"
#include "controls/KVTbutton/kvtbutton.h"

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/units.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

// VB colours keep blue in the high byte, so 0xE0FFFF is red 255, green 255, blue 224.
const QColor cream = Units::vbColor(0xE0FFFF);

// Takes twips relative to the parent widget. At 96 dpi a pixel is 15 twips, so a button of 1100 by
// 400 comes to about 73 by 26 pixels.
void place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(Units::twipsToPixels(left), Units::twipsToPixels(top), Units::twipsToPixels(width),
                   Units::twipsToPixels(height));
}

// The buttons share one row and differ only in their left edge: steps of 1200 with a width of 1100
// leave gaps of 100 twips. Test scripts find a button by its object name.
KVTbutton::Button *button(QWidget *parent, const char *name, int left)
{
    auto *b = new KVTbutton::Button(parent);
    b->setObjectName(QString::fromLatin1(name));
    place(b, left, 3900, 1100, 400);
    return b;
}

QPlainTextEdit *lockedText(QWidget *parent, const char *name, int pointSize)
{
    auto *t = new QPlainTextEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setReadOnly(true);
    QFont f = t->font();
    f.setPointSize(pointSize);
    t->setFont(f);
    return t;
}

// A child widget does not fill its own background by default, so setting the palette colour alone
// would not show on the frames.
void paint(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, cream);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

frmWorkYjF::frmWorkYjF() : ComponentForm(Kind::Work, nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmWorkYjF"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    place(Frame1, 120, 120, 6450, 3600);
    Text1 = lockedText(Frame1, "Text1", 14);
    Text1->setGeometry(0, 0, Frame1->width(), Frame1->height());

    Frame2 = new QFrame(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    // The same rectangle as Frame1: the pages lie on top of each other, and the handlers hide one
    // whenever they show the other.
    place(Frame2, 120, 120, 6450, 3600);
    Text2 = lockedText(Frame2, "Text2", 15);
    // Text and grid share the frame's width of 6450: 2800 for the text, a gap of 100 and 3550 for
    // the grid.
    place(Text2, 0, 0, 2800, 3600);
    HFlexdat = new FlexGrid(Frame2);
    HFlexdat->setObjectName(QStringLiteral("HFlexdat"));
    place(HFlexdat, 2900, 0, 3550, 3600);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    place(Image1, 120, 3840, 1000, 500);

    cmdPrev = button(this, "cmdPrev", 1800);
    cmdnext = button(this, "cmdnext", 3000);
    cmdDel = button(this, "cmdDel", 4200);
    cmdOk = button(this, "cmdOk", 5400);

    connect(cmdnext, &KVTbutton::Button::Click, this, &frmWorkYjF::cmdnext_Click);
    connect(cmdPrev, &KVTbutton::Button::Click, this, &frmWorkYjF::cmdPrev_Click);
    connect(cmdDel, &KVTbutton::Button::Click, this, &frmWorkYjF::cmdDel_Click);
    // A double click does not depend on whether cmdDel is enabled, so the handler has to check the
    // row itself.
    connect(HFlexdat, &FlexGrid::DblClick, this, &frmWorkYjF::cmdDel_Click);
    connect(cmdOk, &KVTbutton::Button::Click, this, [this] { closeForm(); });

    auto failed = [](const QString &error) { mOften::ShowMessageBox(error, 10, 64, QStringLiteral("请注意")); };
    m_reads = new JobRunner(this);
    m_reads->setFailed(failed);
    // A runner apart from m_reads, because the completion of the delete starts the next list read.
    m_delete = new JobRunner(this, JobRunner::Show::Dialog);
    m_delete->setText(QStringLiteral("反月结"));
    m_delete->setFailed(failed);
}

frmWorkYjF::~frmWorkYjF() = default;

void frmWorkYjF::start()
{
    resize(Units::twipsToPixels(6790), Units::twipsToPixels(4860));
    move(Units::twipsToPixels(1140), Units::twipsToPixels(800));
    setWindowTitle(QStringLiteral("反月结向导"));
    cmdPrev->setCaption(QStringLiteral("上一步(&L)"));
    cmdnext->setCaption(QStringLiteral("下一步(&N)"));
    cmdOk->setCaption(QStringLiteral("取消(&C)"));
    cmdDel->setCaption(QStringLiteral("删除(&D)"));
    paint(this);
    paint(Frame1);
    paint(Frame2);
    for (KVTbutton::Button *b : {cmdPrev, cmdnext, cmdOk, cmdDel})
        b->setBackColor(cream);
    Frame1->show();
    Text1->setPlainText(QStringLiteral("    反月结是为了让用户删除月结单据而设立的,做此项操作之前,请先确认将要删除的月结单未曾做过"
                                       "备份操作,如果已做了备份操作,请做恢复工作,再月结,以避免数据丢失。单击‘下一步’继续 "));
    Frame2->hide();
    Text2->setPlainText(QStringLiteral("    请选择一个月结日期，单击‘删除’并确认"));
    // Going back and deleting stay off until showClosingDates has found at least one closing.
    cmdPrev->setEnabled(false);
    cmdnext->setEnabled(true);
    cmdOk->setEnabled(true);
    cmdDel->setEnabled(false);
    HFlexdat->setBackColor(cream);
    HFlexdat->setBackColorFixed(cream);
    loadLink();
    show();
}

void frmWorkYjF::cmdnext_Click()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    // From here until the list arrives Next, Back and Delete are all disabled; showClosingDates
    // decides which of them come back.
    cmdnext->setEnabled(false);
    Frame1->hide();
    Frame2->show();
    ListClosingDates();
}

// Leaves m_closings as it is, since the next click on 下一步 reads the list anew.
void frmWorkYjF::cmdPrev_Click()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    cmdnext->setEnabled(true);
    Frame2->hide();
    Frame1->show();
    cmdPrev->setEnabled(false);
    cmdDel->setEnabled(false);
}

void frmWorkYjF::ListClosingDates()
{
    // Read before the job starts and captured by value, so the job body touches no member of the
    // form. Without a memo the id is empty.
    const QString netid = memo() ? memo()->Sys(HubSys::NetworkId).toText() : QString();
    m_reads->run(
        Jobs::Kind::Read, [netid](Jobs::Context &ctx) { return MonthEnd::ListClosings(ctx.cn(), netid); },
        [this](QList<MonthEnd::ClosingEntry> closings) {
            m_closings = std::move(closings);
            showClosingDates();
        });
}

// Entry n of m_closings goes to grid row n + 1, as row 0 holds the headings. The delete handler
// relies on this order.
void frmWorkYjF::showClosingDates()
{
    QList<VariantList> rows;
    for (const MonthEnd::ClosingEntry &c : m_closings)
        rows << VariantList{c.moment, c.batchId};
    if (!rows.isEmpty()) {
        cmdPrev->setEnabled(true);
        cmdDel->setEnabled(true);
    } else {
        Text2->setPlainText(QStringLiteral("当前数据库已无月结,请按退出键或取消键退出"));
        cmdPrev->setEnabled(false);
        cmdnext->setEnabled(false);
        cmdDel->setEnabled(false);
        // Gives the grid one blank row to show. m_closings stays empty, so a double click on that
        // row finds nothing to delete.
        rows << VariantList{QString(), QString()};
    }
    HFlexdat->bindRows({"djrq", "djid"}, rows);
    HFlexdat->setTextMatrix(0, 1, QStringLiteral("单据日期"));
    // The widths start with the grid's own column 0, ahead of the two bound ones. The batch id
    // gets width 0 and is therefore not visible.
    HFlexdat->setColWidths({200, 2400, 0});
}

void frmWorkYjF::cmdDel_Click()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    // Valid rows run from 1 to the number of closings: with three closings, rows 1 to 3 stand for
    // entries 0 to 2, and the heading row 0 is turned away.
    const int row = HFlexdat->Row();
    if (row < 1 || row > m_closings.size())
        return;
    // Copied before the question is asked, so the delete applies to the entry that was selected
    // then, even if the list changes meanwhile.
    const QString moment = m_closings.at(row - 1).moment;
    if (moment.isEmpty())
        return;
    // 4 asks with Yes and No, and 7 is the result for No. isClosing() is tested after the box
    // because the form may have begun to close while the box was open.
    if (mOften::ShowMessageBox(QStringLiteral("是否真的删除这些月结单"), 10, 4, QStringLiteral("警告")) == 7 || isClosing())
        return;
    const QString netid = memo()->Sys(HubSys::NetworkId).toText();
    // One transaction on the process connection, off the painting thread,
    // behind a modal dialog. The network hears of every deleted row after
    // the commit, on a hub object of its own: an Exit meanwhile closes the
    // form, not the telling.
    auto hub = std::make_shared<clsMemory>();
    m_delete->run(
        Jobs::Kind::Write,
        [hub, netid, moment](Jobs::Context &ctx) {
            // The closing is addressed by unit and moment, not by its batch id. The callback
            // shares ownership of the hub, which keeps it alive even if the form goes first.
            return MonthEnd::DeleteClosing(ctx.cn(), netid, moment, [hub](const QString &myid) {
                hub->Say(QString::fromLatin1(HubLabel::Net), QString::fromLatin1(HubNet::Deleted),
                         QStringLiteral("warehouse"), myid);
            });
        },
        [this](int) {
            // A form that is closing needs neither a new caption nor another read; the rows are
            // already deleted by then.
            if (isClosing())
                return;
            // Until now the button cancelled the wizard; after a delete it can only leave it, so
            // the caption changes from 取消 to 退出.
            cmdOk->setCaption(QStringLiteral("退出"));
            ListClosingDates();
        });
}

// Has to run before anything asks for the form by this name.
void registerPlumeWORKYJF()
{
    registerForm<frmWorkYjF>(QStringLiteral("PlumeWORKYJF.clsWORKYJF"));
}
