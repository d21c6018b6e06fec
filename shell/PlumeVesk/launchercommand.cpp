/*
 * Turns the texts that ask for a component into values: a command line is split at ";", a Call
 * target at "~", and rightCodeFor finds the code that a ProgID and tag need. The functions share
 * no state and report no errors, so odd input ends as empty text or 0.
 */
#include "launchercommand.h"

#include "core/MenuTable/menutable.h"
#include "platform/vbhelpers.h"

#include <QStringList>
#include <limits>

namespace LauncherCommands {

LauncherCommand parseCommandLine(const QString &text)
{
    QStringList fields = text.split(QLatin1Char(';'));
    // Makes the fixed indexes below valid: "A;2" becomes "A", "2" and three empty fields.
    while (fields.size() < 5)
        fields << QString();
    LauncherCommand c;
    c.progId = vb::Trim(fields[0]);
    c.startType = fields[1].isEmpty() ? QStringLiteral("0") : fields[1];
    c.callerHwnd = toWindowHandle(fields[2]);
    c.tag = vb::Trim(fields[3]);
    c.rightCode = vb::Trim(fields[4]);
    return c;
}

bool isHelpCommand(const LauncherCommand &command)
{
    return command.progId.toLower().left(9) == QLatin1String("plumehelp");
}

CallTarget parseCallTarget(const QString &two)
{
    const QStringList parts = two.split(QLatin1Char('~'));
    CallTarget t;
    t.progId = parts.value(0);
    // "A~2~x" has three parts and keeps start type 0.
    if (parts.size() == 2)
        t.startType = int(vb::roundHalfEven(vb::Val(parts[1])));
    return t;
}

bool isStartTypeNumber(const Variant &startType)
{
    if (startType.isNumeric())
        return true;
    if (startType.isText())
        return vb::IsNumeric(startType.toText());
    return false;
}

QString rightCodeFor(const QString &progId, const QString &tag)
{
    // The main window and the default start programs open a page row
    // through the browser with the page's path as the tag.
    if (progId.compare(MenuTable::browserProgId(), Qt::CaseInsensitive) == 0 && !tag.isEmpty()) {
        // The path must match exactly, case included; other tags fall through to the ProgID's own
        // code.
        for (const MenuTable::MenuItem &item : MenuTable::items())
            if (item.action == MenuTable::Action::Page && MenuTable::pagePath(item) == tag)
                return item.row.key;
    }
    return MenuTable::RightCodeForProgId(progId, tag);
}

qint32 toWindowHandle(const QString &text)
{
    // Clamped before the cast, which is undefined for a double outside the range: "3000000000"
    // gives 2147483647.
    double v = vb::roundHalfEven(vb::Val(text));
    if (v > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (v < std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return qint32(v);
}

} // namespace LauncherCommands
