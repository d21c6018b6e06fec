// The system initialisation ("系统初始化"): empties the ticked groups of the
// data users entered. Every confirmation is asked first; the deletion then
// runs as a write job (one transaction on the process connection, off the
// painting thread) behind a modal progress dialog, so a failure or a killed
// process deletes nothing and the window stays.

#include "initialisation.h"

#include "common/formlook.h"
#include "common/moften.h"
#include "controls/KVTBeautifulWindow/beautifulwindow.h"
#include "controls/JobRunner/jobrunner.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "platform/messagebox.h"
#include "platform/units.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>

namespace {

constexpr qint64 kBack = 0xCFCFCF;
const QString kCaption = QStringLiteral("系统初始化");

// Box i in Check1 stands for group i of Initialisation::groups(): the caption, the hint, the
// question and the list given to the job all rely on that index.
class frmSysInIt : public ComponentForm
{
public:
    frmSysInIt() : ComponentForm(Kind::Work, nullptr, Qt::Tool | Qt::FramelessWindowHint)
    {
        setObjectName(QStringLiteral("frmSysInIt"));
        setWindowTitle(kCaption);
        FormLook::place(this, 8010, 5925);
        frame = new BeautifulWindow(this);
        frame->setObjectName(QStringLiteral("BeautifulWindow1"));
        frame->setCaption(kCaption);
        frame->setGeometry(rect());
        connect(frame, &BeautifulWindow::CloseButtonClick, this, [this] { closeForm(); });
        auto *panel = new QWidget(frame);
        panel->setObjectName(QStringLiteral("Picture1"));
        FormLook::paint(panel, kBack);
        FormLook::setTwips(panel, 100, 450, 7810, 5375);

        const auto &groups = Initialisation::groups();
        // Column c holds the groups from entry c up to, but not including, entry c + 1, so the
        // columns have 7, 7, 6 and 6 boxes and the last entry is only an end mark. The group list
        // needs at least 26 entries. Group 15 falls in column 2, second row: left 200 + 2 * 1900 =
        // 4000, top 200 + 480 = 680.
        const int firstOfColumn[] = {0, 7, 14, 20, 26};
        for (int column = 0; column < 4; ++column) {
            for (int i = firstOfColumn[column]; i < firstOfColumn[column + 1]; ++i) {
                auto *box = new QCheckBox(groups.at(i).caption, panel);
                box->setObjectName(QStringLiteral("Check1_%1").arg(i));
                FormLook::setTwips(box, 200 + column * 1900, 200 + (i - firstOfColumn[column]) * 480, 1800, 360);
                box->installEventFilter(this);
                Check1.append(box);
            }
        }
        lblHint = FormLook::label(panel, QStringLiteral("Label1"), QString(), 200, 3700, 7400, 600);
        QFont f = lblHint->font();
        f.setPointSize(12);
        lblHint->setFont(f);
        lblHint->setWordWrap(true);
        cmdCancel = new KVTbutton::Button(panel);
        cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
        cmdCancel->setCaption(QStringLiteral("取消(&C)"));
        FormLook::setTwips(cmdCancel, 4600, 4600, 1300, 420);
        cmdDelete = new KVTbutton::Button(panel);
        cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
        cmdDelete->setCaption(QStringLiteral("删除(&D)"));
        FormLook::setTwips(cmdDelete, 6100, 4600, 1300, 420);
        connect(cmdCancel, &KVTbutton::Button::Click, this, [this] {
            for (QCheckBox *b : std::as_const(Check1))
                b->setChecked(false);
            closeForm();
        });
        connect(cmdDelete, &KVTbutton::Button::Click, this, [this] { cmdDelete_Click(); });

        m_jobs = new JobRunner(this, JobRunner::Show::Dialog);
        m_jobs->setText(kCaption);
        // Set once here, as the deletion is the only job this window runs.
        m_jobs->setCancellable(false);
        // Only reports: the window stays open with its ticks, so the user can start again.
        m_jobs->setFailed([](const QString &why) {
            mOften::SayNotDone(why);
        });
    }

    void start() override
    {
        show();
        loadLink();
        mOften::ShowMessageBox(QStringLiteral("此功能用于系统的初始化操作，用于删除用户输入的的数据，请谨慎操作！"), 10,
                               MsgStyle::OkOnly, QStringLiteral("请注意"));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An object that is not a check box casts to null, which is not in the list, so i is -1
        // and the event goes on to the base class.
        const int i = Check1.indexOf(qobject_cast<QCheckBox *>(watched));
        if (i >= 0) {
            // The box with the focus is coloured and its hint shown. When the focus moves between
            // boxes, Qt sends FocusOut before FocusIn, so the hint is cleared first and the new
            // one remains.
            if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
                const bool in = event->type() == QEvent::FocusIn;
                QPalette pal = Check1.at(i)->palette();
                pal.setColor(QPalette::WindowText, in ? Units::systemColor(1) : QColor(Qt::black));
                Check1.at(i)->setPalette(pal);
                lblHint->setText(in ? Initialisation::groups().at(i).hint : QString());
            } else if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent *>(event)->key();
                // Qt reports the main key as Return and the keypad key as Enter; both move to the
                // next box and wrap at the end: with 26 boxes, (25 + 1) % 26 is 0. Returning true
                // keeps the key from any further handling.
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    Check1.at((i + 1) % Check1.size())->setFocus();
                    return true;
                }
            }
        }
        return ComponentForm::eventFilter(watched, event);
    }

private:
    // Collects the ticked groups the user has confirmed, then hands their indexes to one write
    // job. The window closes only when that job has gone through.
    void cmdDelete_Click()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        // Every question first: nothing is deleted while a box is open.
        QList<int> chosen;
        const auto &groups = Initialisation::groups();
        for (int i = 0; i < Check1.size(); ++i) {
            if (!Check1.at(i)->isChecked())
                continue;
            const Initialisation::Group &g = groups.at(i);
            // A group with no confirmation text is taken without a question. Any answer but Yes
            // leaves out just this group; the loop goes on with the others.
            if (!g.confirmation.isEmpty() && MsgBox(g.confirmation, g.confirmStyle, QStringLiteral("请注意")) != MsgAnswer::Yes)
                continue;
            chosen << i;
        }
        // Read here and copied into the job, which runs off the painting thread and so does not
        // reach back into the form.
        const QString operatorId = memo()->Sys(HubSys::OperatorId).toText();
        m_jobs->run(
            Jobs::Kind::Write,
            [chosen, operatorId](Jobs::Context &ctx) {
                QString current;
                Initialisation::Run(ctx.cn(), chosen, operatorId,
                                    [&](const QString &table, qint64 done, qint64 total) {
                                        // Progress arrives many times for one table, so the phase
                                        // text is set only when the name changes. The assignment
                                        // inside the expression remembers the new name while the
                                        // text is built.
                                        if (table != current)
                                            ctx.phase(QStringLiteral("正在删除 ") + (current = table));
                                        ctx.progress(done, total);
                                    });
                return true;
            },
            [this](bool) { closeForm(); });
    }

    BeautifulWindow *frame = nullptr;
    // Filled in group order by the constructor and not reordered later; positions in it are used
    // as group indexes.
    QList<QCheckBox *> Check1;
    QLabel *lblHint = nullptr;
    KVTbutton::Button *cmdCancel = nullptr;
    KVTbutton::Button *cmdDelete = nullptr;
    JobRunner *m_jobs = nullptr;
};

} // namespace

// Makes the form available by name; the class itself is local to this file.
void registerPlumeSysInIt()
{
    registerForm<frmSysInIt>(QStringLiteral("PlumeSysInIt.clsSysInIt"));
}
