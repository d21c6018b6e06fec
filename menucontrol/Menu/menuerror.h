#pragma once
// Errors the control raises to its callers: a number, a source and a
// description, as the runtime's error object carries them.

#include <QString>
#include <stdexcept>

namespace TMenuEx {

class MenuError : public std::runtime_error
{
public:
    MenuError(qint32 number, const QString &description, const QString &source = QString())
        : std::runtime_error(description.toStdString()), Number(number), Description(description),
          Source(source)
    {
    }
    qint32 Number;
    QString Description;
    QString Source;
};

// The errors of the runtime's keyed collections.
namespace CollectionError {
inline MenuError invalidArgument() { return MenuError(5, QStringLiteral("Invalid procedure call or argument")); }
inline MenuError outOfRange() { return MenuError(9, QStringLiteral("Subscript out of range")); }
inline MenuError duplicateKey()
{
    return MenuError(457, QStringLiteral("This key is already associated with an element of this collection"));
}
} // namespace CollectionError

} // namespace TMenuEx
