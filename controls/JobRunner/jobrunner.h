#pragma once
// JobRunner: how a window runs its long work (docs/jobs.md).
//
// One runner per window (a child of it). run() starts the work as a job on a
// worker and returns at once; the window keeps painting, its progress shows
// within 100 ms (a bar at the foot of the window, or a modal dialog for work
// the user waits on), and the result comes back on the painting thread.
// A second run() while one runs (a second 刷新) cancels the first, whose
// result never arrives, and starts again. Closing the window cancels the
// job: it leaves no job, no open read transaction and no work table.
//
//   m_jobs = new JobRunner(this);
//   void frmReport::cmdRefresh_Click()
//   {
//       const Query q = queryFromBoxes();             // read the boxes here
//       m_jobs->run(Jobs::Kind::Read,
//                   [q](Jobs::Context &ctx) { return Engine::rows(ctx.cn(), q, ctx); },
//                   [this](Engine::Rows rows) { fillGrid(rows); });
//   }

#include "core/Jobs/jobs.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QLabel;
class QWidget;

class JobRunner : public QObject
{
    Q_OBJECT
public:
    enum class Show {
        Bar,     // a progress bar at the foot of the window (or the window's own bar)
        Dialog   // a modal progress dialog: nothing else of the suite takes input meanwhile
    };

    // bar: the window's own progress bar, filled while a job runs (shown
    // for the job when the window keeps it hidden; nullptr: the runner lays
    // one over the foot of the window).
    explicit JobRunner(QWidget *window, Show show = Show::Bar, QProgressBar *bar = nullptr);
    ~JobRunner() override;

    // Starts `work` on a worker (see Jobs::start); `done` gets its result on
    // the painting thread. A failure is shown in a box titled "请注意"
    // unless setFailed() says otherwise. A running job is cancelled first.
    // A write job's start that the connection refuses (another write job
    // runs) is shown the same way.
    template <typename WorkFn, typename DoneFn>
    void run(Jobs::Kind kind, WorkFn work, DoneFn done)
    {
        launch(kind, [&] {
            return Jobs::start(kind, this, std::move(work),
                               [this, done = std::move(done)](auto result) mutable {
                                   ended();
                                   done(std::move(result));
                                   emit finished();
                               },
                               [this](const QString &error) { failed(error); });
        });
    }

    // Stops the running job; nothing of it arrives.
    void cancel();
    bool busy() const { return m_job && m_job->running() && !m_job->cancelled(); }

    // The dialog's caption and the text beside the bar when the job names no
    // phase.
    void setText(const QString &text);
    // The dialog offers 取消 (default: for read jobs only).
    void setCancellable(bool cancellable);
    // Who hears a failure (default: a box titled "请注意").
    void setFailed(std::function<void(const QString &)> failed) { m_failed = std::move(failed); }

    // The progress shown now (tests and the benchmarks look at it).
    QProgressBar *progressBar() const { return m_bar; }
    QDialog *dialog() const { return m_dialog; }

    // How soon the bar shows after a start (a job that ends sooner shows
    // nothing).
    static constexpr int ShowAfterMs = 100;
    // How often the bar follows the job's count.
    static constexpr int UpdateMs = 50;

signals:
    void started();
    // After the result was handed to `done` (or the failure reported); not
    // after a cancel.
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void launch(Jobs::Kind kind, const std::function<std::shared_ptr<Jobs::Job>()> &start);
    void ended();
    void failed(const QString &error);
    void showProgress();
    void update();
    void hideProgress();
    void placeBar();
    void makeDialog();

    QPointer<QWidget> m_window;
    Show m_show;
    QPointer<QProgressBar> m_bar;
    bool m_ownBar = false;
    bool m_hideBarAfter = false;     // the bar was hidden when the job began
    QPointer<QDialog> m_dialog;
    QLabel *m_label = nullptr;
    QString m_text;
    int m_cancellable = -1;          // -1: for read jobs
    std::shared_ptr<Jobs::Job> m_job;
    QTimer m_showTimer;
    QTimer m_updateTimer;
    std::function<void(const QString &)> m_failed;
};
