/*
 * Joins a moment's date, its hundredths of a second since midnight and a random number into an
 * identity. The overloads of next end in one loop that redraws until the text is new. The
 * generator and the set of issued identities are shared by next, random and seed, which touch them
 * only under one mutex.
 */
#include "rowidentity.h"
#include "vbhelpers.h"

#include <QRandomGenerator>

#include <mutex>

namespace RowIdentity {

namespace {
// Shared by the painting thread and a write job's worker.
struct State
{
    std::mutex lock;
    QRandomGenerator gen{QRandomGenerator::securelySeeded()};
    QString lastPrefix;
    QSet<QString> issued; // identities issued under lastPrefix
};
State &state()
{
    static State s;
    return s;
}
} // namespace

QString prefix(const QDateTime &at, DateForm form)
{
    return prefix(at.date(), at.time(), form);
}

QString prefix(const QDate &d, const QTime &time, DateForm form)
{
    QString date;
    switch (form) {
    case DateForm::Padded:
        date = d.toString(QStringLiteral("yyyyMMdd"));
        break;
    case DateForm::Unpadded:
        date = QString::number(d.year()) + QString::number(d.month()) + QString::number(d.day());
        break;
    case DateForm::MonthSeconds:
        date = d.toString(QStringLiteral("yyyyMMddMM")) + time.toString(QStringLiteral("ss"));
        break;
    case DateForm::DateTime:
        date = d.toString(QStringLiteral("yyyyMMdd")) + time.toString(QStringLiteral("hhmmss"));
        break;
    }
    double seconds = time.msecsSinceStartOfDay() / 1000.0;
    // At 08:30:05.120 this is 30605.12 * 100, giving "3060512". Shortly after midnight the text is
    // shorter and may hold a point: 1.234 seconds give "123.4".
    return date + vb::singleText(float(seconds * 100.0));
}

QString next(const QSet<QString> &taken, DateForm form)
{
    State &s = state();
    const std::lock_guard<std::mutex> hold(s.lock);
    // The mutex is not recursive, so a clock set through vb::setClock must not call next, random
    // or seed itself.
    const vb::LocalMoment at = vb::localNow(); // an identity is made at every new row
    QString p = prefix(at.date, at.time, form);
    // Only the identities of the current prefix are remembered; emptying the set here keeps it
    // from growing as long as the process runs.
    if (p != s.lastPrefix) {
        s.lastPrefix = p;
        s.issued.clear();
    }
    for (;;) {
        quint32 r = s.gen.bounded(1u, 100000000u);
        QString id = p + QString::number(r);
        if (s.issued.contains(id) || taken.contains(id))
            continue;
        s.issued.insert(id);
        return id;
    }
}

QString next(DateForm form)
{
    return next(QSet<QString>(), form);
}

quint32 random(quint32 low, quint32 high)
{
    State &s = state();
    const std::lock_guard<std::mutex> hold(s.lock);
    return s.gen.bounded(low, high);
}

void seed(quint32 value)
{
    State &s = state();
    const std::lock_guard<std::mutex> hold(s.lock);
    s.gen.seed(value);
}

} // namespace RowIdentity
