#include "jobrunner.h"

#include "common/moften.h"
#include "core/PlumeMemory/componentform.h"
#include "platform/messagebox.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

namespace {

// The bar laid over the foot of a window.
constexpr int BarHeight = 18;

// A dialog that the close box and Esc do not close: it goes when the job
// ends, or through its 取消.
class ProgressDialog : public QDialog
{
public:
    using QDialog::QDialog;
    std::function<void()> onCancel;

protected:
    void reject() override
    {
        if (onCancel)
            onCancel();
    }
};

} // namespace

JobRunner::JobRunner(QWidget *window, Show show, QProgressBar *bar)
    : QObject(window), m_window(window), m_show(show), m_bar(bar)
{
    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(ShowAfterMs);
    connect(&m_showTimer, &QTimer::timeout, this, &JobRunner::showProgress);
    m_updateTimer.setInterval(UpdateMs);
    connect(&m_updateTimer, &QTimer::timeout, this, &JobRunner::update);
    if (window)
        window->installEventFilter(this);
}

JobRunner::~JobRunner()
{
    cancel();
    if (m_dialog)
        delete m_dialog.data();
}

void JobRunner::setText(const QString &text)
{
    m_text = text;
    if (m_dialog)
        m_dialog->setWindowTitle(text);
}

void JobRunner::setCancellable(bool cancellable)
{
    m_cancellable = cancellable ? 1 : 0;
}

void JobRunner::launch(Jobs::Kind kind, const std::function<std::shared_ptr<Jobs::Job>()> &start)
{
    // A second refresh: the running job stops and its result never comes.
    if (m_job)
        m_job->cancel();
    m_job.reset();
    try {
        m_job = start();
    } catch (const DataError &e) {
        hideProgress();
        failed(e.message());
        return;
    }
    const bool cancellable = m_cancellable < 0 ? kind == Jobs::Kind::Read : m_cancellable == 1;
    emit started();
    if (m_show == Show::Dialog) {
        // Work the user waits on: the dialog takes the input from the first
        // moment, so nothing else starts meanwhile.
        makeDialog();
        if (QPushButton *button = m_dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel")))
            button->setVisible(cancellable);
        showProgress();
    } else if (!m_showTimer.isActive() && !(m_bar && m_bar->isVisible())) {
        m_showTimer.start();
    }
    update();
    m_updateTimer.start();
}

void JobRunner::cancel()
{
    if (m_job)
        m_job->cancel();
    m_job.reset();
    hideProgress();
}

void JobRunner::ended()
{
    m_job.reset();
    hideProgress();
}

void JobRunner::failed(const QString &error)
{
    ended();
    if (m_failed)
        m_failed(error);
    else
        mOften::ShowMessageBox(error, 10, MsgStyle::Exclamation, QStringLiteral("请注意"));
    emit finished();
}

void JobRunner::makeDialog()
{
    if (m_dialog)
        return;
    auto *dialog = new ProgressDialog(m_window);
    dialog->setObjectName(QStringLiteral("frmJobProgress"));
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(m_text);
    dialog->onCancel = [this] {
        QPushButton *button = m_dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
        if (button && button->isVisible())
            cancel();
    };
    auto *layout = new QVBoxLayout(dialog);
    m_label = new QLabel(dialog);
    m_label->setObjectName(QStringLiteral("lblPhase"));
    layout->addWidget(m_label);
    auto *bar = new QProgressBar(dialog);
    bar->setObjectName(QStringLiteral("ProgressBar1"));
    bar->setMinimumWidth(320);
    layout->addWidget(bar);
    auto *button = new QPushButton(QStringLiteral("取消"), dialog);
    button->setObjectName(QStringLiteral("cmdCancel"));
    connect(button, &QPushButton::clicked, this, &JobRunner::cancel);
    layout->addWidget(button, 0, Qt::AlignRight);
    m_dialog = dialog;
    m_bar = bar;
}

void JobRunner::showProgress()
{
    if (!m_job)
        return;
    if (m_show == Show::Dialog) {
        makeDialog();
        m_dialog->show();
        m_dialog->raise();
    } else {
        if (!m_bar && m_window) {
            m_bar = new QProgressBar(m_window);
            m_bar->setObjectName(QStringLiteral("JobProgress"));
            m_ownBar = true;
        }
        if (!m_bar)
            return;
        // A window's own bar that it shows all the time stays so after the
        // job; one it keeps hidden is shown for the job only.
        if (!m_bar->isVisible()) {
            m_hideBarAfter = true;
            placeBar();
            m_bar->show();
            m_bar->raise();
        }
    }
    update();
}

void JobRunner::update()
{
    if (!m_job || !m_bar)
        return;
    const Jobs::Progress p = m_job->progress();
    if (p.total <= 0) {
        m_bar->setRange(0, 0);   // busy: the count is not known
    } else {
        // QProgressBar counts in int: larger totals are scaled down.
        const qint64 scale = p.total / INT_MAX + 1;
        m_bar->setRange(0, int(p.total / scale));
        m_bar->setValue(int(qBound<qint64>(0, p.done, p.total) / scale));
    }
    const QString text = p.phase.isEmpty() ? m_text : p.phase;
    if (m_label)
        m_label->setText(text);
    if (!text.isEmpty() && m_show == Show::Bar) {
        m_bar->setFormat(text + QStringLiteral(" %p%"));
        m_bar->setTextVisible(true);
    }
}

void JobRunner::hideProgress()
{
    m_showTimer.stop();
    m_updateTimer.stop();
    if (m_dialog) {
        const bool shown = m_dialog->isVisible();
        m_dialog->hide();
        // The window that waited takes the input back, with the focus it had.
        if (shown && m_window && m_window->isVisible())
            m_window->window()->activateWindow();
    } else if (m_bar && m_hideBarAfter)
        m_bar->hide();
    else if (m_bar)
        m_bar->reset();
    m_hideBarAfter = false;
}

void JobRunner::placeBar()
{
    if (m_ownBar && m_bar && m_window)
        m_bar->setGeometry(0, m_window->height() - BarHeight, m_window->width(), BarHeight);
}

bool JobRunner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
            placeBar();
            break;
        case QEvent::Close:
            // Once the window has handled it: one that refused to close
            // keeps its job.
            QTimer::singleShot(0, this, [this] {
                if (m_window && !m_window->isVisible())
                    cancel();
            });
            break;
        case QEvent::Hide:
            // A form of the suite closes by hiding itself first.
            if (auto *form = qobject_cast<ComponentForm *>(m_window.data()); form && form->isClosing())
                cancel();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
