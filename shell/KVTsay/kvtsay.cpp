/*
 * Carries a popup request from the calling program to the popup program. startPopup() writes the
 * text to a memory file, puts the other values on a line from commandLine() and starts the
 * program. On the other side fromArguments() checks that line through parse() and then fills in
 * the text from its input.
 */
#include "kvtsay.h"

#include "platform/installation.h"
#include "platform/vbhelpers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIODevice>
#include <QProcess>
#include <QStringList>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

namespace KVTsay {

namespace {
// Limits the value while it is still a double, because casting one outside the range of int is
// undefined. Halves go to even, so "2.5" gives 2.
int wholeNumber(const QString &text)
{
    double v = vb::roundHalfEven(vb::Val(text));
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(v);
}
} // namespace

QString commandLine(int style, int position, const QString &text, int displayMs)
{
    QString safeText = text;
    // A "~" left in the text would split it and push the display time out of the fifth field.
    safeText.replace(QLatin1Char('~'), QChar(0xFF5E));
    return QStringList{QString::number(GuardNumber), QString::number(style), QString::number(position),
                       safeText, QString::number(displayMs)}
        .join(QLatin1Char('~'));
}

std::optional<Popup> parse(const QString &line)
{
    if (line.isEmpty())
        return std::nullopt;
    // value() gives an empty string for a missing field, so a short line needs no length check.
    const QStringList fields = line.split(QLatin1Char('~'));
    if (vb::Trim(fields.value(0)) != QString::number(GuardNumber))
        return std::nullopt;
    Popup p;
    p.style = wholeNumber(fields.value(1));
    p.position = wholeNumber(fields.value(2));
    p.text = fields.value(3);
    const QString time = vb::Trim(fields.value(4));
    p.displayMs = vb::IsNumeric(time) ? wholeNumber(time) : 0;
    if (p.displayMs <= 0)
        p.displayMs = FallbackDisplayMs;
    return p;
}

std::optional<Popup> fromArguments(const QStringList &arguments, QIODevice &input)
{
    if (arguments.value(0) != QLatin1String(StdinOption))
        return parse(arguments.join(QLatin1Char(' ')));
    // The line is checked first, so a wrong guard number leaves the input unread. The text read is
    // not split, so a "~" in it survives.
    auto popup = parse(arguments.mid(1).join(QLatin1Char(' ')));
    if (popup)
        popup->text = QString::fromUtf8(input.read(MaxTextBytes));
    return popup;
}

QString programPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/KVTsay");
}

bool startPopup(int style, int position, const QString &text, int displayMs, qint64 *pid)
{
    const QString program = programPath();
    if (!QFileInfo(program).isExecutable())
        return false;
    // The text goes through a file that exists only in memory and in the
    // two processes: the program reads it as its standard input.
    QString safeText = text;
    safeText.replace(QLatin1Char('~'), QChar(0xFF5E));
    const QByteArray bytes = safeText.toUtf8().left(MaxTextBytes);
    const int fd = ::memfd_create("kvtsay-text", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    qint64 written = 0;
    // write() may take fewer bytes than asked, so the loop continues after those written. A result
    // of 0 counts as failure, as it would otherwise loop forever.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        written += n;
    }
    QProcess p;
    p.setProgram(program);
    p.setArguments({QString::fromLatin1(StdinOption), commandLine(style, position, QString(), displayMs)});
    p.setProcessEnvironment(Installation::childEnvironment());
    // Opened anew, at its start.
    p.setStandardInputFile(QStringLiteral("/proc/self/fd/%1").arg(fd));
    const bool started = p.startDetached(pid);
    ::close(fd);
    return started;
}

} // namespace KVTsay
