#pragma once
// The stock alarm program's window ("报警程序"): a background window that is
// never shown. While it is loaded it checks the alarm lines one second after
// it starts and then every 15 seconds: each check starts 15 seconds after
// the start of the one before, or at once when that one took longer (one
// check, however many periods it took), and shows the notice
// "现在发现报警记录" when a check wrote a new alarm
// record. `CLOSEBJ` and any `Exit` close it (a check under way is dropped).
// The alarm switch tells by the title whether it runs.
//
// A check's totals and alarms are worked out by a job on a worker (a
// rebuild reads every unit's rows); the alarm records are then reconciled
// on the painting thread in one short transaction.
//
// At the start the ledger's stock totals are checked by a job, and the
// checks wait for it only (a summary out of step must not be read); when
// not in step they are set aside, and the checks read the rows until the
// stock query window derives them again.

#include "core/PlumeMemory/componentform.h"

#include <functional>
#include <memory>

class KVTtimer;
namespace StockAlarm {
class AlarmBook;
struct AlarmRecord;
}
namespace Jobs {
class Job;
}

class Form1 : public ComponentForm
{
    Q_OBJECT
public:
    Form1();
    ~Form1() override;
    void start() override;

    // What starts the notice (style, position, text, display time); by
    // default the popup message program. For tests.
    using PopupStarter = std::function<bool(int style, int position, const QString &text, int displayMs)>;
    static void setPopupStarter(PopupStarter starter);

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override;
    void onClosing() override;

private:
    void bjtimer_Tick();
    void checked(const QList<StockAlarm::AlarmRecord> &found);
    void startCheck();
    void checkEnded();
    void totalsChecked(bool inStep);
    void totalsEnded();
    void reconcile(const QList<StockAlarm::AlarmRecord> &found);

    std::shared_ptr<KVTtimer> m_timer;
    std::shared_ptr<StockAlarm::AlarmBook> m_book;   // read and refreshed by the check's job
    std::shared_ptr<Jobs::Job> m_check;
    bool m_checkDue = false; // a tick came while the check ran
    std::shared_ptr<Jobs::Job> m_totals; // the stock totals' check at the start: checks wait for it

public:
    // The check under way (nullptr between checks). For tests.
    Jobs::Job *check() const { return m_check.get(); }
    // The stock totals' check under way. For tests.
    Jobs::Job *totals() const { return m_totals.get(); }
};

void registerPlumeBJ();
