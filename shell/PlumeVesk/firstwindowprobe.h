#pragma once
// A measuring aid for the start-up benchmark, off unless the environment
// variable PLUME_BENCH_FIRST_WINDOW names a file: the moment the first window
// of the process is shown (CLOCK_MONOTONIC, nanoseconds) is written into that
// file and the process ends at once. Header-only, so the benchmark's bare
// Qt program measures with exactly the same code.

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>
#include <time.h>
#include <unistd.h>

namespace FirstWindowProbe {

class Filter : public QObject
{
public:
    explicit Filter(QString file) : m_file(std::move(file)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow()) {
                timespec ts{};
                clock_gettime(CLOCK_MONOTONIC, &ts);
                const qint64 ns = qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
                QFile f(m_file);
                if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    f.write(QByteArray::number(ns) + ' ' + w->objectName().toUtf8() + '\n');
                    f.close();
                }
                ::_exit(0);
            }
        }
        return false;
    }

private:
    QString m_file;
};

inline void installIfAsked(QApplication &app)
{
    const QString file = qEnvironmentVariable("PLUME_BENCH_FIRST_WINDOW");
    if (!file.isEmpty())
        app.installEventFilter(new Filter(file));
}

} // namespace FirstWindowProbe
