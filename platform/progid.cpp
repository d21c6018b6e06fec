#include "progid.h"

#include <QHash>

ComponentNotFound::ComponentNotFound(const QString &id)
    : std::runtime_error("component not registered: " + id.toStdString()), progId(id)
{
}

ComponentError::ComponentError(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace ProgIdRegistry {

namespace {
struct Entry
{
    QString progId;
    Factory factory;
};
QHash<QString, Entry> &table()
{
    static QHash<QString, Entry> t;
    return t;
}
} // namespace

void registerClass(const QString &progId, Factory factory)
{
    table().insert(progId.toUpper(), Entry{progId, std::move(factory)});
}

void unregisterClass(const QString &progId)
{
    table().remove(progId.toUpper());
}

bool isRegistered(const QString &progId)
{
    return table().contains(progId.trimmed().toUpper());
}

QStringList registeredProgIds()
{
    QStringList out;
    for (const Entry &e : table())
        out << e.progId;
    out.sort(Qt::CaseInsensitive);
    return out;
}

QObject *create(const QString &progId)
{
    auto it = table().constFind(progId.trimmed().toUpper());
    if (it == table().constEnd() || !it->factory)
        throw ComponentNotFound(progId);
    Factory f = it->factory; // the factory may re-enter the registry
    return f();
}

} // namespace ProgIdRegistry
