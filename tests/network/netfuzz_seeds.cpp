// Writes the seeds of the network's fuzz entry as a corpus folder:
//   netfuzz_seeds <folder>

#include "netfuzzseeds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    int n = 0;
    for (const QByteArray &seed : NetFuzz::seeds()) {
        QFile f(QStringLiteral("%1/seed%2").arg(folder).arg(++n));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(seed);
    }
    return 0;
}
