#include "kvtsay.h"

#include "platform/installation.h"
#include "platform/vbhelpers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <limits>

namespace KVTsay {

namespace {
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
    safeText.replace(QLatin1Char('~'), QChar(0xFF5E));
    return QStringList{QString::number(GuardNumber), QString::number(style), QString::number(position),
                       safeText, QString::number(displayMs)}
        .join(QLatin1Char('~'));
}

std::optional<Popup> parse(const QString &line)
{
    if (line.isEmpty())
        return std::nullopt;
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

QString programPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/KVTsay");
}

bool startPopup(int style, int position, const QString &text, int displayMs)
{
    const QString program = programPath();
    if (!QFileInfo(program).isExecutable())
        return false;
    QProcess p;
    p.setProgram(program);
    p.setArguments({commandLine(style, position, text, displayMs)});
    p.setProcessEnvironment(Installation::childEnvironment());
    return p.startDetached();
}

} // namespace KVTsay
