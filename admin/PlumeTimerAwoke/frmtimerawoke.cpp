// The reminder popup ("潭云舟提醒时刻"): a small topmost notice that closes
// after 6 seconds or when clicked.

#include "common/formlook.h"
#include "platform/units.h"
#include "shell/KVTtimer/kvttimer.h"
#include "core/PlumeMemory/componentform.h"

#include <QEvent>
#include <QLabel>

namespace {

// start() arms a timer and shows the notice; a tick or a released mouse button then leads to
// closeForm(), and onClosing() stops the timer.
class FrmTimerAwoke : public ComponentForm
{
public:
    FrmTimerAwoke()
        : ComponentForm(Kind::Work, nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setObjectName(QStringLiteral("FrmTimerAwoke"));
        setWindowTitle(QStringLiteral("潭云舟提醒时刻"));
        ImaTimer = FormLook::label(this, QStringLiteral("ImaTimer"), QString(), 0, 0, 3210, 1755);
        ImaTimer->setAutoFillBackground(true);
        FormLook::paint(ImaTimer, 0xC0FFFF);
        ImaTimer->setFrameShape(QFrame::Box);
        QFont f(QStringLiteral("宋体"), 9);
        f.setBold(true);
        Lab1 = FormLook::label(this, QStringLiteral("Lab1"), QString(), 1440, 120, 1700, 280);
        Lab2 = FormLook::label(this, QStringLiteral("Lab2"), QString(), 1440, 420, 1700, 280);
        // ImaTimer is as large as the form that start() sizes, 3210 by 1755 twips, so clicks land
        // on the labels and not on the form itself. Each label therefore needs the filter; without
        // it a click there would not reach eventFilter().
        for (QLabel *l : {ImaTimer, Lab1, Lab2}) {
            l->setFont(f);
            l->installEventFilter(this);
        }
        eTimer = KVTtimer::create();
        // With the form as context object the connection ends when the form is destroyed, so the
        // lambda cannot run on a dead form.
        QObject::connect(eTimer.get(), &KVTtimer::Tick, this, [this] { closeForm(); });
    }

    void start() override
    {
        loadLink();
        resize(Units::twipsToPixels(3210), Units::twipsToPixels(1755));
        move(Units::twipsToPixels(8500), Units::twipsToPixels(450));
        // The interval is set before the timer is enabled, so that the count runs with the six
        // seconds from its start.
        eTimer->setInterval(6000);
        eTimer->setEnabled(true);
        Lab1->setText(QStringLiteral("提醒您:"));
        Lab2->setText(QStringLiteral("您有活动安排!"));
        show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            closeForm();
        return ComponentForm::eventFilter(watched, event);
    }
    void onClosing() override { eTimer->setEnabled(false); }

private:
    QLabel *ImaTimer = nullptr;
    QLabel *Lab1 = nullptr;
    QLabel *Lab2 = nullptr;
    std::shared_ptr<KVTtimer> eTimer;
};

} // namespace

void registerPlumeTimerAwoke()
{
    registerForm<FrmTimerAwoke>(QStringLiteral("PlumeTimerAwoke.clsTimerAwoke"));
}
