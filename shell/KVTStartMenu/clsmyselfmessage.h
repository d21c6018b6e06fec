#pragma once
// The start-menu library's private message object: the start button, its
// popups and the control talk through it, never through the hub. Say raises
// Message on every listener of the process before it returns.

#include <QObject>
#include <QString>
#include <QVariant>

class clsMySelfMessage : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void Say(const QString &sLabel, const QVariant &one = QString(), const QVariant &two = QString(),
             const QVariant &three = QString())
    {
        emit Message(sLabel, one, two, three);
    }

signals:
    void Message(const QString &sLabel, const QVariant &one, const QVariant &two, const QVariant &three);
};
