/*
 * Keeps the message as UTF-8 in std::runtime_error and converts it back to QString on request.
 */
#include "connection.h"

DataError::DataError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString()), m_kind(kind)
{
}

QString DataError::message() const
{
    return QString::fromStdString(what());
}
