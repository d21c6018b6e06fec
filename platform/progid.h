#pragma once
// Class creation by ProgID. Each component registers a factory for its public
// class under its ProgID; ProgIDs are compared without regard to case.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

// Creating an unregistered ProgID throws this, as creating a missing
// component did.
class ComponentNotFound : public std::runtime_error
{
public:
    explicit ComponentNotFound(const QString &progId);
    QString progId;
};

// Any other failure while a component is being created.
class ComponentError : public std::runtime_error
{
public:
    explicit ComponentError(const QString &message);
};

namespace ProgIdRegistry {

// A factory creates the public class. The object lives as long as its form
// is loaded: the creator keeps no reference (the factory gives it an owner,
// normally its form, or deletes it later itself). The result may be nullptr
// when the class closed at once.
using Factory = std::function<QObject *()>;

void registerClass(const QString &progId, Factory factory);
void unregisterClass(const QString &progId);
bool isRegistered(const QString &progId);
QStringList registeredProgIds();

// Creates the class; throws ComponentNotFound for an unknown ProgID and lets
// every other exception of the factory through.
QObject *create(const QString &progId);

} // namespace ProgIdRegistry
