// Writes the raw peer's frames as a seed corpus for the fuzz target:
//   frameparser_seeds <folder>

#include "rawpeer.h"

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
    for (const QByteArray &stream : RawFrames::sampleStreams()) {
        QFile f(QStringLiteral("%1/seed%2").arg(folder).arg(++n));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QByteArray(1, char(n * 13)) + stream); // first byte: the chunk size
    }
    return 0;
}
