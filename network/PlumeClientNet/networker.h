#pragma once
// The protocol workers: one exchange of the network client waiting for its
// answer on one connection. Every worker is the same object; its kind is a
// row of data (rating of its messages, tick interval, the tick on which it
// gives up). Replies are acted on when they arrive; the ticks of its timer
// only count towards the expiry.

#include "outbox.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class KVTtimer;

enum class WorkerKind { Login, System, Data, SendFile, CorrectData };

struct WorkerRow
{
    WorkerKind kind;
    const char *name;
    qint16 rating;  // of the messages it sends
    int tickMs;     // its timer's interval
    int expiryTick; // gives up on this tick
};

const WorkerRow &workerRow(WorkerKind kind);

class Worker : public QObject
{
    Q_OBJECT
public:
    Worker(WorkerKind kind, int entry, qint64 job, QObject *parent = nullptr);
    ~Worker() override;

    const WorkerRow &row() const { return *m_row; }
    WorkerKind kind() const { return m_row->kind; }
    int entry() const { return m_entry; }
    qint64 job() const { return m_job; }

    // Starts counting ticks; `expire` runs once, on the expiry tick.
    void arm(std::function<void(Worker &)> expire);
    void stop();
    int ticks() const { return m_ticks; }

    // What the exchange sent and waits for.
    QString code;       // the job's code: "130", "210", a table name, ...
    QString wireTag;    // the tag its message went out with
    QString data;       // the data it sent (System workers resend it)
    QStringList fields; // link checks: the message checked
    Outbox::Row record; // Data and link-check workers: the queued row sent
    bool checksRecord = false; // link check: of a record (else of "210"/"212")

private:
    void onTick();

    const WorkerRow *m_row;
    int m_entry;
    qint64 m_job;
    int m_ticks = 0;
    std::shared_ptr<KVTtimer> m_timer;
    std::function<void(Worker &)> m_expire;
};
