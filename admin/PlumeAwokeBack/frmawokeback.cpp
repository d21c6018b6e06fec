// The reminder background ("提醒时刻后台"): an unseen window that checks the
// clock against today's reminder times every 20 seconds and raises the
// reminder popup when one falls in the current minute.

#include "common/reminders.h"
#include "platform/vbhelpers.h"
#include "shell/KVTtimer/kvttimer.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <cstdio>

namespace {

class frmAwokeBack : public ComponentForm
{
public:
    frmAwokeBack() : ComponentForm(Kind::Background, nullptr, Qt::Tool | Qt::FramelessWindowHint)
    {
        setObjectName(QStringLiteral("frmAwokeBack"));
        setWindowTitle(QStringLiteral("提醒时刻后台"));
        isWakeUpTimer = KVTtimer::create();
        isWakeUpTimer->setInterval(20000);
        QObject::connect(isWakeUpTimer.get(), &KVTtimer::Tick, this, [this] { isWakeUpTimer_Tick(); });
    }

    void start() override
    {
        resize(0, 0);
        show();
        loadLink();
        isWakeUpTimer->setEnabled(true);
        rebuild();
    }

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override
    {
        // Only leaving the system closes it: it survives a change of operator.
        if (HubLabel::is(label, HubLabel::Exit)) {
            if (two.toText().compare(QLatin1String("Exit"), Qt::CaseInsensitive) == 0)
                closeForm();
            return;
        }
        ComponentForm::onHubMessage(label, one, two, three);
    }

    void onClosing() override { isWakeUpTimer->setEnabled(false); }

private:
    void rebuild()
    {
        try {
            m_day = mOften::RebuildTodayReminderTimes(memo());
        } catch (const DataError &e) {
            std::fprintf(stderr, "提醒时刻没有读出：%s\n", e.message().toLocal8Bit().constData());
        }
    }

    void isWakeUpTimer_Tick()
    {
        clsMemory *memo = this->memo();
        if (!memo)
            return;
        const QDateTime now = vb::now();
        // Yesterday's list does not ring today.
        if (now.date() != m_day)
            rebuild();
        if (Reminders::Due(memo->Sys(HubSys::TodayReminderTimes).toText(), now))
            say(QString::fromLatin1(HubLabel::Call), Variant(int(link()->hwnd())),
                Variant(QStringLiteral("PlumeTimerAwoke.clsTimerAwoke")), Variant(QString()));
    }

    std::shared_ptr<KVTtimer> isWakeUpTimer;
    QDate m_day;
};

} // namespace

void registerPlumeAwokeBack()
{
    registerForm<frmAwokeBack>(QStringLiteral("PlumeAwokeBack.clsAwokeBack"));
}
