// The backup and restore wizard ("数据整理与备份"): database backup and
// restore, month-end archive and its restore, over the copy engine. Each
// operation runs as a job (docs/jobs.md) behind a modal progress dialog: a
// backup reads on a worker while the windows keep painting; a restore and
// the removal of archived rows hold the process connection in one write
// transaction.

#include "backupengine.h"

#include "common/formlook.h"
#include "common/moften.h"
#include "controls/JobRunner/jobrunner.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "platform/filedialog.h"
#include "platform/installation.h"
#include "platform/messagebox.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>

#include <algorithm>

namespace {

constexpr qint64 kBack = 0xFFC0CA;
const QString kCaption = QStringLiteral("数据整理与备份");
// These two repeat the captions the constructor gives cmdNext and cmdCancel; cmdBack_Click puts
// them back after a later page has changed them, so the texts must stay in step.
const QString kNext = QStringLiteral("下一步(&N)");
const QString kCancel = QStringLiteral("取消(&C)");

// The column order is the order in which readClosings fills the cells: the date in column 0, the
// djid in column 1. The second column has no caption and a width of 0, so only the date is meant
// to be seen.
const QList<FormLook::GridColumn> &closingColumns()
{
    static const QList<FormLook::GridColumn> list = {{QStringLiteral("djrq"), QStringLiteral("单据日期"), 2400},
                                                     {QStringLiteral("djid"), QString(), 0}};
    return list;
}

// Three pages share one set of buttons: page 0 picks backup or restore, page 1 picks month end or
// the whole database, page 2 lists the month-end closings. The database path runs from page 1 and
// does not reach page 2. The radio buttons hold the choices, m_page holds the position, and both
// kinds of job go through read and write.
class FrmSysDataBackUp : public ComponentForm
{
public:
    FrmSysDataBackUp() : ComponentForm(Kind::Work, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    {
        FormLook::fixedWindow(this, QStringLiteral("FrmSysDataBackUp"), kCaption, 6780, 4605, kBack);
        // The three frames lie exactly on top of each other, so showPage must leave just one of
        // them visible.
        for (int i = 0; i < 3; ++i) {
            Frame1[i] = new QWidget(this);
            Frame1[i]->setObjectName(QStringLiteral("Frame1_%1").arg(i));
            FormLook::setTwips(Frame1[i], 120, 120, 6540, 3300);
            Text1[i] = new QTextEdit(Frame1[i]);
            Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
            Text1[i]->setReadOnly(true);
            // The last page needs room for the grid: its text ends at 1100, the grid starts at
            // 1200 and is 2100 high, which ends at 3300, the height of the frame.
            FormLook::setTwips(Text1[i], 0, 0, 6540, i == 2 ? 1100 : 2000);
        }
        QFont big = Text1[0]->font();
        big.setPointSize(15);
        Text1[0]->setFont(big);
        Text1[0]->setPlainText(QStringLiteral("    您要操作的是'数据备份'还是'数据恢复'，请选择，然后单击下一步"));
        // Index 0 means backup here and month end in the second pair; backingUp and monthEnd test
        // just that index. Each pair has a frame of its own as parent, and Qt makes radio buttons
        // exclusive among siblings, so a choice on one page does not clear the other.
        Option1[0] = option(Frame1[0], "Option1_0", "  备  份", 2200);
        Option1[1] = option(Frame1[0], "Option1_1", "  恢  复", 2700);
        Option2[0] = option(Frame1[1], "Option2_0", "  月  结", 2200);
        Option2[1] = option(Frame1[1], "Option2_1", "  数 据 库", 2700);
        MSHFlexGrid1 = new QTableWidget(Frame1[2]);
        MSHFlexGrid1->setObjectName(QStringLiteral("MSHFlexGrid1"));
        FormLook::setupGrid(MSHFlexGrid1, closingColumns());
        FormLook::setTwips(MSHFlexGrid1, 0, 1200, 6540, 2100);

        cmdBack = button("cmdBack", "上一步(&L)", 2100);
        cmdNext = button("cmdNext", "下一步(&N)", 3600);
        cmdCancel = button("cmdCancel", "取消(&C)", 5100);

        for (int i = 0; i < 2; ++i) {
            connect(Option1[i], &QRadioButton::clicked, this, [this] { Option1_Click(); });
            connect(Option2[i], &QRadioButton::clicked, this, [this] { Option2_Click(); });
        }
        connect(cmdBack, &KVTbutton::Button::Click, this, [this] { cmdBack_Click(); });
        connect(cmdNext, &KVTbutton::Button::Click, this, [this] { cmdNext_Click(); });
        connect(cmdCancel, &KVTbutton::Button::Click, this, [this] { closeForm(); });
        // A double click starts the operation without passing through cmdNext_Click, which is why
        // runMonthEnd takes a guard of its own.
        connect(MSHFlexGrid1, &QTableWidget::cellDoubleClicked, this, [this] { runMonthEnd(); });

        m_jobs = new JobRunner(this, JobRunner::Show::Dialog);
        m_jobs->setText(kCaption);
        // Reached when a job of either kind fails. The attached file is let go before the message
        // opens; after a failed backup m_attached is false and letGo does nothing. cmdNext is
        // enabled so that the user can try again.
        m_jobs->setFailed([this](const QString &why) {
            letGo();
            report(why);
            cmdNext->setEnabled(true);
        });
    }

    void start() override
    {
        show();
        loadLink();
        say(QString::fromLatin1(HubLabel::CLOSEBJ));
        // Nothing is ticked yet, so cmdNext stays disabled until Option1_Click runs.
        showPage(0);
        cmdBack->setEnabled(false);
        cmdNext->setEnabled(false);
    }

private:
    QRadioButton *option(QWidget *page, const char *name, const char *caption, int top)
    {
        auto *o = new QRadioButton(QString::fromUtf8(caption), page);
        o->setObjectName(QString::fromLatin1(name));
        FormLook::setTwips(o, 2400, top, 2000, 360);
        return o;
    }

    KVTbutton::Button *button(const char *name, const char *caption, int left)
    {
        auto *b = new KVTbutton::Button(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setCaption(QString::fromUtf8(caption));
        FormLook::setTwips(b, left, 3900, 1300, 420);
        return b;
    }

    // Changes only the position and the visible frame. Captions and enabled states are left to the
    // caller, since they also depend on the choices made.
    void showPage(int page)
    {
        m_page = page;
        for (int i = 0; i < 3; ++i)
            Frame1[i]->setVisible(i == page);
    }

    // Also false while neither button is ticked; the answer counts only after a choice on page 0,
    // which cmdNext waits for.
    bool backingUp() const { return Option1[0]->isChecked(); }
    bool monthEnd() const { return Option2[0]->isChecked(); }
    bool chosen2() const { return Option2[0]->isChecked() || Option2[1]->isChecked(); }

    // Writes the texts of both later pages at once, so going back and changing the direction also
    // changes what they say.
    void Option1_Click()
    {
        if (backingUp()) {
            Text1[1]->setPlainText(QStringLiteral(
                "    数据备份向导可以让您轻松对贵公司的单据备份到另一个数据库，也可以对每次的月结之前的单据备份到另一个数据库，"
                "请单击选择您备份项目，再单击'下一步'"));
            Text1[2]->setPlainText(
                QStringLiteral("    请您选择要备份月结的日期，我们将把这个日期之前且是贵公司的单据转存到其他地方"));
        } else {
            Text1[1]->setPlainText(QStringLiteral(
                "    数据恢复向导可以让您轻松对贵公司的曾经备份的单据还原到数据库，也可以对每次的月结备份的单据还原，"
                "请单击选择您备份项目，再单击'下一步'"));
            Text1[2]->setPlainText(
                QStringLiteral("    请您选择要恢复的月结的日期，我们将把这个日期之前且是贵公司的单据恢复到数据库"));
        }
        cmdNext->setEnabled(true);
    }

    QString runCaption() const { return backingUp() ? QStringLiteral("备份(&B)") : QStringLiteral("恢复(&R)"); }

    void Option2_Click()
    {
        cmdNext->setEnabled(true);
        // Month end still has the list of closings ahead of it, while the database operation
        // starts from this page, so the button names the operation itself.
        cmdNext->setCaption(monthEnd() ? kNext : runCaption());
    }

    // Going back always enables cmdNext, which showClosings may have disabled: a page that was
    // left forwards already has its choice. The caption kNext is also right for page 1, as only
    // the month-end path leads to page 2.
    void cmdBack_Click()
    {
        cmdCancel->setCaption(kCancel);
        cmdNext->setCaption(kNext);
        cmdNext->setEnabled(true);
        if (m_page == 1) {
            showPage(0);
            cmdBack->setEnabled(false);
        } else if (m_page == 2) {
            showPage(1);
        }
    }

    void cmdNext_Click()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        if (m_page == 0) {
            showPage(1);
            // The second pair keeps its tick when the user goes back to page 0, so the button is
            // set from the kept choice. With the database still ticked and the direction changed
            // to restore, it reads 恢复(&R) at once.
            cmdNext->setEnabled(chosen2());
            cmdNext->setCaption(chosen2() && !monthEnd() ? runCaption() : kNext);
            cmdBack->setEnabled(true);
        } else if (m_page == 1) {
            if (monthEnd())
                showClosings();
            else
                runDatabase();
        } else {
            if (readClosings())
                runMonthEndNow();
        }
    }

    // False means there is nothing to run: the query failed and was reported, or it found no
    // closing.
    bool readClosings()
    {
        try {
            // Row i of the grid shows entry i of this list, and runMonthEndNow looks the date up
            // by row, so the two must be filled together.
            m_closings = Backup::closings(memo()->Sys(HubSys::NetworkId).toText());
        } catch (const DataError &e) {
            report(e.message());
            return false;
        }
        MSHFlexGrid1->setRowCount(0);
        // An empty list still gives one blank row: max(1, 0) is 1.
        MSHFlexGrid1->setRowCount(std::max<int>(1, int(m_closings.size())));
        for (int i = 0; i < m_closings.size(); ++i) {
            MSHFlexGrid1->setItem(i, 0, new QTableWidgetItem(m_closings.at(i).first));
            MSHFlexGrid1->setItem(i, 1, new QTableWidgetItem(m_closings.at(i).second));
        }
        if (!m_closings.isEmpty() && MSHFlexGrid1->currentRow() < 0)
            MSHFlexGrid1->selectRow(0);
        return !m_closings.isEmpty();
    }

    void showClosings()
    {
        const bool any = readClosings();
        showPage(2);
        if (!any) {
            mOften::ShowMessageBox(QStringLiteral("很抱歉，贵公司至今还未做过月结，我们不能继续下去"), 10, MsgStyle::OkOnly,
                                   QStringLiteral("请注意:"));
            cmdBack->setEnabled(true);
            cmdNext->setEnabled(false);
            cmdCancel->setCaption(QStringLiteral("取消"));
            return;
        }
        // Page 2 is the last one, so the button now names the operation it starts.
        cmdNext->setCaption(runCaption());
    }

    void runMonthEnd()
    {
        HandlerGuard guard(this);
        if (!guard || m_page != 2)
            return;
        runMonthEndNow();
    }

    void runMonthEndNow()
    {
        const int row = MSHFlexGrid1->currentRow();
        // Covers the blank row of an empty list too: row 0 is not below a size of 0, so nothing
        // runs.
        if (row < 0 || row >= m_closings.size())
            return;
        // A copy of the date goes into the jobs, which therefore do not depend on the grid or on
        // m_closings while they run.
        const QString date = m_closings.at(row).first;
        const QString file = chooseFile();
        if (file.isEmpty())
            return;
        if (backingUp()) {
            // The archive is written first; only then do its rows leave the
            // ledger.
            read(file, [date](Backup::Engine &e, const QString &f) { e.writeArchive(f, date); }, [this, file, date] {
                // Passed to read as its `then`, so a refused or failed archive leaves the ledger
                // alone. The write job attaches the same file that was just written.
                write(file, Backup::FileKind::Neither,
                      [date](Backup::Engine &e, Connection &cn) { e.removeArchived(cn, date); });
            });
        } else {
            write(file, Backup::FileKind::MonthEndArchive,
                  [date](Backup::Engine &e, Connection &cn) { e.restoreMonthAttached(cn, date); });
        }
    }

    void runDatabase()
    {
        const QString file = chooseFile();
        if (file.isEmpty()) {
            cmdNext->setEnabled(true);
            return;
        }
        // A backup has to ask for finishedState itself; write calls it for a restore.
        if (backingUp())
            read(file, [](Backup::Engine &e, const QString &f) { e.backupDatabase(f); }, [this] { finishedState(); });
        else
            write(file, Backup::FileKind::DatabaseBackup,
                  [](Backup::Engine &e, Connection &cn) { e.restoreDatabaseAttached(cn); });
    }

    QString chooseFile()
    {
        const QString filter = QStringLiteral("*.mdb (*.mdb)");
        return backingUp() ? FileDialogs::getSaveFileName(this, kCaption, mOften::GetAppPath(), filter)
                           : FileDialogs::getOpenFileName(this, kCaption, mOften::GetAppPath(), filter);
    }

    // What an operation needs, read on the painting thread before its job.
    bool settings(Backup::Settings *out)
    {
        try {
            out->liveFile = ProcessConnection::databasePath();
            out->key = Installation::databaseKey();
        } catch (const InstallationError &e) {
            // The reason is shown here, so callers only return on false.
            report(e.message());
            return false;
        }
        // The same id that readClosings passes when it lists the closings.
        out->networkId = memo()->Sys(HubSys::NetworkId).toText();
        out->netRole = memo()->Sys(HubSys::NetRole).toText();
        return true;
    }

    // The engine of a job, its progress going to the job.
    static Backup::Engine engineFor(const Backup::Settings &s, Jobs::Context &ctx, const QString &doing)
    {
        // Both callbacks hold ctx by reference, so the engine must not outlive the job's body. The
        // second one answers whether to go on: it turns false once the job is cancelled. The
        // function is static because it runs inside the job and must not touch the window.
        return Backup::Engine(
            s,
            [&ctx, doing](const QString &table, qint64 done, qint64 total) {
                ctx.phase(doing + table);
                ctx.progress(done, total);
            },
            [&ctx] { return !ctx.cancelled(); });
    }

    // A backup or an archive file written by a read job (the engine reads
    // through a connection of its own); `then` when it went through.
    void read(const QString &file, std::function<void(Backup::Engine &, const QString &)> work,
              std::function<void()> then)
    {
        Backup::Settings s;
        if (!settings(&s))
            return;
        try {
            // Checked before the job starts, so a bad target is answered by a message box with no
            // progress dialog opened.
            Backup::Engine(s).checkTarget(file);
        } catch (const Backup::BackupError &e) {
            refused(e);
            return;
        }
        // One runner serves both kinds of job and keeps this setting, so read and write each set
        // it before they run. A month-end backup needs both: true for the archive, then false for
        // the removal.
        m_jobs->setCancellable(true);
        m_jobs->run(
            Jobs::Kind::Read,
            [s, file, work](Jobs::Context &ctx) {
                Backup::Engine engine = engineFor(s, ctx, QStringLiteral("正在备份 "));
                work(engine, file);
                return true;
            },
            [then](bool) { then(); });
    }

    // A restore, or the removal of archived rows, by a write job on the
    // process connection, with the file attached to it first (a file of the
    // wrong kind or layout is refused here, before anything runs).
    void write(const QString &file, Backup::FileKind kind, std::function<void(Backup::Engine &, Connection &)> work)
    {
        Backup::Settings s;
        if (!settings(&s))
            return;
        try {
            Backup::Engine(s).attach(*ProcessConnection::get(), file, kind);
        } catch (const Backup::BackupError &e) {
            refused(e);
            return;
        } catch (const DataError &e) {
            report(e.message());
            return;
        }
        // Set only after attach has succeeded and before the job starts, so that either ending of
        // the job finds it and a refused file is not detached.
        m_attached = true;
        m_jobs->setCancellable(false);
        m_jobs->run(
            Jobs::Kind::Write,
            [s, work](Jobs::Context &ctx) {
                Backup::Engine engine = engineFor(s, ctx, QStringLiteral("正在恢复 "));
                work(engine, ctx.cn());
                return true;
            },
            [this](bool) {
                // The file is detached first; only then does the window show the operation as
                // done.
                letGo();
                finishedState();
            });
    }

    // The file attached for a write job goes once the job has ended.
    void letGo()
    {
        if (!m_attached)
            return;
        // Cleared before the attempt, so a detach that throws is not tried again from here.
        m_attached = false;
        try {
            Backup::Engine::detach(*ProcessConnection::get());
        } catch (const DataError &) {
            // Still held by a job that was cancelled: the next attach lets
            // it go.
        }
    }

    void refused(const Backup::BackupError &e)
    {
        // These two kinds get a box with their own message, told apart by the colon in the title;
        // the tests compare these texts. Other kinds go through report.
        const bool missing = e.kind() == Backup::BackupError::Kind::FileNotFound;
        if (missing || e.kind() == Backup::BackupError::Kind::WrongKind)
            mOften::ShowMessageBox(e.message(), 10, MsgStyle::OkOnly,
                                   missing ? QStringLiteral("请注意:") : QStringLiteral("请注意"));
        else
            report(e.message());
        // Lets the user press the button again and pick another file.
        cmdNext->setEnabled(true);
    }

    void finishedState()
    {
        cmdBack->setEnabled(false);
        cmdNext->setEnabled(false);
        // Only the caption changes; the button still closes the form.
        cmdCancel->setCaption(QStringLiteral("完成(&O)"));
    }

    void report(const QString &why)
    {
        mOften::SayNotDone(why);
    }

    // The widgets are children of the form or of one of its pages, so Qt deletes them with it and
    // these pointers own nothing.
    QWidget *Frame1[3] = {};
    QTextEdit *Text1[3] = {};
    QRadioButton *Option1[2] = {};
    QRadioButton *Option2[2] = {};
    QTableWidget *MSHFlexGrid1 = nullptr;
    KVTbutton::Button *cmdBack = nullptr;
    KVTbutton::Button *cmdNext = nullptr;
    KVTbutton::Button *cmdCancel = nullptr;
    // The date and the djid of each closing, in grid row order.
    QList<QPair<QString, QString>> m_closings;
    int m_page = 0;
    JobRunner *m_jobs = nullptr;
    // True from a successful attach in write until letGo.
    bool m_attached = false;
};

} // namespace

// The form class is local to this file, so this function is how the rest of the program gets at
// it; the form can be created by the registered name once this has run.
void registerPlumeSysDataBackUp()
{
    registerForm<FrmSysDataBackUp>(QStringLiteral("PlumeSysDataBackUp.clsSysDataBackUp"));
}
