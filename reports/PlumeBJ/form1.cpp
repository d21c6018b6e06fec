#include "form1.h"

#include "reports/StockAlarm/stockalarm.h"
#include "common/stocktotals.h"

#include "shell/KVTsay/kvtsay.h"
#include "shell/KVTtimer/kvttimer.h"
#include "core/Jobs/jobs.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

namespace {

constexpr int kFirstCheckMs = 1000;
constexpr int kPeriodMs = 15000;

Form1::PopupStarter &popupStarter()
{
    static Form1::PopupStarter starter;
    return starter;
}

} // namespace

Form1::Form1() : ComponentForm(Kind::Background, nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("报警程序"));
    setFixedSize(0, 0);
}

Form1::~Form1()
{
    if (m_check)
        m_check->cancel();
    if (m_totals)
        m_totals->cancel();
}

void Form1::setPopupStarter(PopupStarter starter)
{
    popupStarter() = std::move(starter);
}

void Form1::start()
{
    loadLink();
    try {
        StockAlarm::ensureCounter(*ProcessConnection::get());
    } catch (const DataError &) {
        // The next check's rebuild makes them.
    }
    // The stock totals' count takes a while: checked by a job, and the
    // first check waits for it only.
    m_totals = Jobs::start(
        Jobs::Kind::Read, this, [](Jobs::Context &ctx) { return StockTotals::inStep(ctx.cn()); },
        [this](bool inStep) { totalsChecked(inStep); }, [this](const QString &) { totalsEnded(); });
    m_book = std::make_shared<StockAlarm::AlarmBook>(*ProcessConnection::get());
    m_timer = KVTtimer::create();
    connect(m_timer.get(), &KVTtimer::Tick, this, [this] { bjtimer_Tick(); });
    m_timer->setInterval(kFirstCheckMs);
    m_timer->setEnabled(true);
}

void Form1::bjtimer_Tick()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    // The period runs from this tick: the next check starts 15 seconds after
    // this one started. A tick that comes while a check still runs starts
    // the next check as soon as that one ends (one, however many came).
    m_timer->setInterval(kPeriodMs);
    if (m_check || m_totals) {
        m_checkDue = true;
        return;
    }
    startCheck();
}

void Form1::startCheck()
{
    m_check = Jobs::start(
        Jobs::Kind::Read, this,
        [book = m_book](Jobs::Context &ctx) {
            book->setConnection(ctx.cn());
            book->refresh();
            return book->alarms(StockAlarm::readAlarmGoods(ctx.cn()), StockAlarm::ownNetworkId(ctx.cn()));
        },
        [this](const QList<StockAlarm::AlarmRecord> &found) { checked(found); },
        [this](const QString &) {
            // Nothing was changed; the next check does it again.
            checkEnded();
        });
}

void Form1::totalsChecked(bool inStep)
{
    // Out of step: set aside, so that every check reads the rows until the
    // stock query window derives them again (behind its progress dialog).
    // Not derived here: a write job would hold the process connection for
    // seconds, and the suite's own writes on the painting thread (a posting)
    // would be refused meanwhile.
    if (!inStep && !isClosing()) {
        try {
            StockTotals::setAside(*ProcessConnection::get());
        } catch (const DataError &) {
            // Checks read them as they are; the next start sets them aside.
        }
    }
    totalsEnded();
}

void Form1::totalsEnded()
{
    m_totals.reset();
    if (m_checkDue && !m_check && !isClosing()) {
        m_checkDue = false;
        startCheck();
    }
}

void Form1::checked(const QList<StockAlarm::AlarmRecord> &found)
{
    reconcile(found);
    checkEnded();
}

void Form1::reconcile(const QList<StockAlarm::AlarmRecord> &found)
{
    bool fresh = false;
    try {
        fresh = StockAlarm::reconcile(*ProcessConnection::get(), found, vb::now()).inserted > 0;
    } catch (const DataError &) {
        // Nothing was written; the next check does it again.
    }
    if (fresh) {
        const QString text = QStringLiteral("现在发现报警记录");
        if (popupStarter())
            popupStarter()(0, 3, text, 2000);
        else
            KVTsay::startPopup(0, 3, text, 2000);
    }
}

void Form1::checkEnded()
{
    m_check.reset();
    if (m_checkDue && !m_totals && !isClosing()) {
        m_checkDue = false;
        startCheck();
    }
}

void Form1::onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three)
{
    if (HubLabel::is(label, HubLabel::CLOSEBJ))
        closeForm();
    else
        ComponentForm::onHubMessage(label, one, two, three); // Exit closes
}

void Form1::onClosing()
{
    if (m_timer)
        m_timer->setEnabled(false);
    if (m_check)
        m_check->cancel();
    if (m_totals)
        m_totals->cancel();
}

void registerPlumeBJ()
{
    registerForm<Form1>(QStringLiteral("PlumeBJ.clsBJ"));
}
