/*
 * Runs JobRunner on real windows with real jobs that read and write the runner_rows table. A Gate
 * holds a worker inside its work, so a test can look at the bar, the dialog or busy() while the
 * job is certainly unfinished, then open the gate or cancel. After that the test waits for
 * finished or for idle() before it checks what is left. Expected row counts take the table to hold
 * just the rows the same test inserted.
 */
#include "jobrunner.h"

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeSuperData/schema.h"
#include "core/PlumeSuperData/worktable.h"
#include "platform/messagebox.h"
#include "core/Jobs/jobtesting.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>


namespace {

// Constructing this namespace-scope object is what registers the table, so nothing needs to refer
// to reg by name.
Schema::Registrar reg(Schema::Table{QStringLiteral("runner_rows"),
                                    {{QStringLiteral("n"), Schema::ColumnType::Integer, {}}}, {}});

Connection &process()
{
    return *ProcessConnection::get();
}

// The connection is a parameter because jobs count on their own ctx.cn(), while the test body
// counts on process().
qint64 count(Connection &cn, const QString &table = QStringLiteral("runner_rows"))
{
    return JobTesting::rowCount(cn, table);
}

// A job's work: counts the rows, reports progress, and waits at the gate.
qint64 work(JobTesting::Gate &gate, Jobs::Context &ctx, qint64 done = 3)
{
    const qint64 n = count(ctx.cn());
    // Reported before the wait, so the bar can show this count while the job is held; a different
    // done value per job tells which one the bar follows.
    ctx.progress(done, 10);
    gate.wait(ctx);
    return n;
}

using JobTesting::Gate;
using JobTesting::idle;

} // namespace

TEST(JobRunner, ProgressShowsSoonWhileTheWindowKeepsRunningAndTheResultComesBack)
{
    process().Execute(QStringLiteral("INSERT INTO runner_rows (n) VALUES (1), (2)"));
    QWidget window;
    window.resize(400, 300);
    window.show();
    // The runner is a child of window yet lives on the stack. Declared after it, the runner is
    // destroyed first and leaves its parent; in the other order the window would delete it as a
    // child.
    JobRunner runner(&window);
    QSignalSpy finished(&runner, &JobRunner::finished);
    Gate gate;
    // No count gives -1, so it means that no result has arrived yet.
    qint64 rows = -1;
    QThread *handedOn = nullptr;

    // A hub message that asks for the work starts it and returns at once.
    clsMemory memo;
    QObject::connect(&memo, &clsMemory::Message, &window, [&](const QString &label) {
        if (label == QLatin1String("frmyj"))
            runner.run(Jobs::Kind::Read, [&gate](Jobs::Context &ctx) { return work(gate, ctx); }, [&](qint64 n) {
                handedOn = QThread::currentThread();
                rows = n;
            });
    });
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(memo.Say("frmyj"));
    // The gate is still shut here, so a Say that waited for the work could not return in this
    // time.
    EXPECT_LT(clock.elapsed(), 100);
    EXPECT_TRUE(runner.busy());

    // The bar shows within 200 ms with the job's count; the painting
    // thread's timers keep running meanwhile.
    ASSERT_TRUE(TestEnv::waitUntil([&] { return runner.progressBar() && runner.progressBar()->isVisible(); }, 200));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    ASSERT_TRUE(TestEnv::waitUntil([&] { return runner.progressBar()->value() == 3; }));
    EXPECT_EQ(runner.progressBar()->maximum(), 10);
    EXPECT_EQ(runner.progressBar()->parentWidget(), &window);
    // The condition is never true, so this spends the full 100 ms; the 10 ms ticker could fire
    // about ten times, and asking for four leaves room for a slow machine.
    TestEnv::waitUntil([] { return false; }, 100);
    EXPECT_GE(ticks, 4);
    EXPECT_EQ(rows, -1);

    gate.open = true;
    // run() emits finished last, after ended() has hidden the bar and dropped the job and after
    // the callback has set rows, so the checks below need no further wait.
    ASSERT_TRUE(TestEnv::waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(handedOn, QCoreApplication::instance()->thread());
    EXPECT_FALSE(runner.progressBar()->isVisible());
    EXPECT_FALSE(runner.busy());
}

TEST(JobRunner, ASecondRefreshCancelsTheRunningJobAndStartsAgain)
{
    QWidget window;
    window.show();
    JobRunner runner(&window);
    Gate first, second;
    QStringList results;
    runner.run(Jobs::Kind::Read, [&first](Jobs::Context &ctx) { return work(first, ctx, 1); },
               [&](qint64) { results << QStringLiteral("first"); });
    ASSERT_TRUE(TestEnv::waitUntil([&] { return first.reached == 1; }));
    runner.run(Jobs::Kind::Read, [&second](Jobs::Context &ctx) { return work(second, ctx, 7); },
               [&](qint64) { results << QStringLiteral("second"); });
    // The first gate is never opened: only the cancel made by the second run gets that job out of
    // its wait and brings the active count down to one.
    ASSERT_TRUE(TestEnv::waitUntil([&] { return second.reached == 1 && Jobs::activeCount() == 1; }));
    // The bar follows the new job.
    ASSERT_TRUE(TestEnv::waitUntil([&] { return runner.progressBar() && runner.progressBar()->value() == 7; }));
    second.open = true;
    ASSERT_TRUE(idle());
    EXPECT_EQ(results, QStringList{"second"});
}

TEST(JobRunner, ClosingTheWindowLeavesNoJobNoReadTransactionNoWorkTable)
{
    process().Execute(QStringLiteral("INSERT INTO runner_rows (n) VALUES (1)"));
    class Report : public ComponentForm
    {
    public:
        Report() : ComponentForm(Kind::Work) {}
        // As a member, the runner is destroyed before the QWidget base deletes its children, so it
        // is not deleted twice.
        JobRunner jobs {this};
    };
    // The two windows reach cancel() by different paths: a ComponentForm on its Hide event while
    // isClosing() holds, a plain window through the zero timer set on Close, which cancels once
    // the window is no longer visible.
    for (const bool asForm : {true, false}) {
        SCOPED_TRACE(asForm ? "a form of the suite" : "a plain window closed by its close box");
        // A form of the suite is destroyed by itself once closed.
        QPointer<Report> form = asForm ? new Report : nullptr;
        std::unique_ptr<QWidget> plain(asForm ? nullptr : new QWidget);
        QWidget *window = asForm ? static_cast<QWidget *>(form.data()) : plain.get();
        JobRunner *jobs = asForm ? &form->jobs : new JobRunner(plain.get());
        window->show();
        Gate gate;
        bool handed = false;
        jobs->run(
            Jobs::Kind::Read,
            [&gate](Jobs::Context &ctx) {
                WorkTable table(QStringLiteral("Zj_report"), {{QStringLiteral("n"), Schema::ColumnType::Integer, {}}});
                ctx.cn().Execute(QStringLiteral("INSERT INTO ") + table.name() + QStringLiteral(" SELECT n FROM runner_rows"));
                return work(gate, ctx);
            },
            [&](qint64) { handed = true; });
        // The window must close while the job has its work table filled and its read under way;
        // closed sooner, there might be nothing to leave behind.
        ASSERT_TRUE(TestEnv::waitUntil([&] { return gate.reached == 1; }));
        if (asForm)
            form->closeForm();
        else
            window->close();
        ASSERT_TRUE(idle());
        EXPECT_FALSE(handed);
        // No read transaction: the log empties at once.
        EXPECT_TRUE(process().checkpoint());
        // No work table on the connection the next job gets.
        EXPECT_EQ(Jobs::idleReaders(), 1);
        qint64 temps = -1;
        // SQLite lists temporary tables per connection, so the count has to run as a read job on
        // the idle reader, not on process(). The -1 in temps tells a job that never ran from a
        // count of zero.
        Jobs::start(Jobs::Kind::Read, nullptr,
                    [](Jobs::Context &ctx) { return count(ctx.cn(), QStringLiteral("sqlite_temp_master")); },
                    [&](qint64 n) { temps = n; });
        ASSERT_TRUE(idle());
        EXPECT_EQ(temps, 0);
        if (asForm) {
            EXPECT_TRUE(TestEnv::waitUntil([&] { return form.isNull(); }));
        }
    }
}

TEST(JobRunner, WorkTheUserWaitsOnShowsAModalDialogAtOnce)
{
    QWidget window;
    window.show();
    JobRunner runner(&window, JobRunner::Show::Dialog);
    runner.setText(QStringLiteral("月结"));
    Gate gate;
    bool done = false;
    runner.run(
        Jobs::Kind::Write,
        [&gate](Jobs::Context &ctx) {
            ctx.cn().Execute(QStringLiteral("INSERT INTO runner_rows (n) VALUES (5)"));
            return work(gate, ctx);
        },
        [&](qint64) { done = true; });
    // No wait is needed: in Dialog mode launch() makes and shows the dialog before run() returns,
    // without the delay the bar has.
    ASSERT_TRUE(runner.dialog());
    EXPECT_TRUE(runner.dialog()->isVisible());
    EXPECT_EQ(runner.dialog()->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(runner.dialog()->windowTitle(), QStringLiteral("月结"));
    // A write job offers no cancel, and Esc does not close the dialog.
    EXPECT_FALSE(runner.dialog()->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->isVisible());
    // QDialog turns Esc into reject(), which here only calls onCancel; that cancels the job only
    // while cmdCancel is visible, and for a write job it is hidden.
    runner.dialog()->reject();
    ASSERT_TRUE(TestEnv::waitUntil([&] { return gate.reached == 1; }));
    EXPECT_TRUE(runner.dialog()->isVisible());
    EXPECT_TRUE(runner.busy());
    gate.open = true;
    ASSERT_TRUE(idle());
    EXPECT_TRUE(done);
    EXPECT_FALSE(runner.dialog()->isVisible());
    EXPECT_EQ(count(process()), 1);

    // A read job waited on offers 取消, which stops it.
    Gate second;
    // The dialog of the first job is used again, and launch() sets the button's visibility anew
    // for each job, so it now appears for a read.
    runner.run(Jobs::Kind::Read, [&second](Jobs::Context &ctx) { return work(second, ctx); }, [](qint64) {
        ADD_FAILURE() << "cancelled";
    });
    QPushButton *cancel = runner.dialog()->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
    ASSERT_TRUE(cancel->isVisible());
    ASSERT_TRUE(TestEnv::waitUntil([&] { return second.reached == 1; }));
    cancel->click();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(runner.dialog()->isVisible());
}

TEST(JobRunner, AFailureIsShownInTheSuitesBox)
{
    // No setFailed() is given, so the error goes to ShowMessageBox; the answerer must exist before
    // the job fails, as the prompt, title and style are read from it.
    ScriptedAnswerer answers;
    QWidget window;
    JobRunner runner(&window);
    QSignalSpy finished(&runner, &JobRunner::finished);
    runner.run(Jobs::Kind::Read, [](Jobs::Context &ctx) { return count(ctx.cn(), QStringLiteral("missing_table")); },
               [](qint64) { ADD_FAILURE() << "no result"; });
    // failed() emits finished after the box has been answered, so the box is already recorded when
    // this wait ends.
    ASSERT_TRUE(TestEnv::waitUntil([&] { return finished.count() == 1; }));
    ASSERT_EQ(answers.count(), 1);
    EXPECT_TRUE(answers.last().prompt.contains(QStringLiteral("missing_table")));
    EXPECT_EQ(answers.last().title, QStringLiteral("请注意"));
    EXPECT_EQ(answers.last().style, MsgStyle::Exclamation);
}

TEST(JobRunner, AWindowsOwnBarThatItAlwaysShowsStaysShown)
{
    QWidget window;
    auto *bar = new QProgressBar(&window);
    window.show();
    ASSERT_TRUE(bar->isVisible());
    JobRunner runner(&window, JobRunner::Show::Bar, bar);
    Gate gate;
    runner.run(Jobs::Kind::Read, [&gate](Jobs::Context &ctx) { return work(gate, ctx, 4); }, [](qint64) {});
    // The bar is visible from the start, so launch() skips the show timer and the update timer
    // alone brings the count of 4.
    ASSERT_TRUE(TestEnv::waitUntil([&] { return bar->value() == 4; }));
    gate.open = true;
    ASSERT_TRUE(idle());
    // m_hideBarAfter is set only when the runner itself shows a hidden bar. Here it stays false,
    // so hideProgress() resets the bar instead of hiding it; with the range 0 to 10 the value is
    // then -1.
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), bar->minimum() - 1);   // reset
}
