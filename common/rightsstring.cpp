#include "common/rightsstring.h"

namespace RightsString {

const QStringList &codes()
{
    // Every start-menu entry that acts when clicked, in the order the rights
    // strings of the suite have always been written (readers do not depend
    // on the order, but stored strings compare equal this way).
    static const QStringList list = QStringLiteral(
        "A11;A10;"
        "B6;B7;B9;B10;B11;B13;B14;B15;B17;B18;B19;B21;B22;B23;B25;B26;B27;B28;B29;"
        "B35;B36;B37;B38;B42;B43;B44;B45;B46;B48;B49;B50;B52;B54;B55;B56;B57;B58;"
        "B59;B61;B62;B64;B65;B66;B68;B69;B71;B73;B74;B75;"
        "C1;C3;C4;C5;C6;C7;C9;C10;C11;C13;C14;C15;C16;C17;C18;C19;C21;C22;C23;"
        "C24;C25;C26;C27;C28;C29;C30;C31;C32;C33;C34;C35;C36;C37;C38;C39;C40;"
        "C41;C42;C43;C45;C46;C47;C48;C50;C51;C52;C53;C54;C55;C56;C57;C58;C59;"
        "C60;C61").split(QLatin1Char(';'));
    return list;
}

bool allows(const QString &rights, const QString &code)
{
    if (code.isEmpty())
        return true;
    const QString key = code + QLatin1Char('=');
    qsizetype from = 0;
    while ((from = rights.indexOf(key, from)) >= 0) {
        if (from == 0 || rights.at(from - 1) == QLatin1Char(';')) {
            const qsizetype value = from + key.size();
            return !(value < rights.size() && rights.at(value) == QLatin1Char('0'));
        }
        from += key.size();
    }
    return true;
}

} // namespace RightsString

namespace mOften {

QString BuildRightsString(int allowed)
{
    const QString value = allowed == -1 ? QStringLiteral("=1") : QStringLiteral("=0");
    QStringList entries;
    entries.reserve(RightsString::codes().size());
    for (const QString &code : RightsString::codes())
        entries.append(code + value);
    return entries.join(QLatin1Char(';'));
}

QString BuildRightsString(bool allowed)
{
    return BuildRightsString(allowed ? -1 : 0);
}

} // namespace mOften
