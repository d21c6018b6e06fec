/*
 * Keeps one guard and one observer for the process; check runs the guard, whose exception reaches
 * the caller, and reportRefusal passes a message to the observer.
 */
#include "nestedloop.h"

namespace NestedLoop {

namespace {
// Created on first use, so installing a guard works even during static initialisation.
Guard &guard()
{
    static Guard g;
    return g;
}
Observer &observer()
{
    static Observer o;
    return o;
}
} // namespace

QString describe(Kind kind)
{
    switch (kind) {
    case Kind::Say:
        return QStringLiteral("广播消息");
    case Kind::MessageBox:
        return QStringLiteral("消息框");
    case Kind::Dialog:
        return QStringLiteral("对话框");
    case Kind::Wait:
        return QStringLiteral("等待");
    }
    return QString();
}

void setGuard(Guard g)
{
    guard() = std::move(g);
}

void check(Kind kind)
{
    if (guard())
        guard()(kind);
}

void setObserver(Observer o)
{
    observer() = std::move(o);
}

void reportRefusal(const QString &message)
{
    if (observer())
        observer()(message);
}

} // namespace NestedLoop
