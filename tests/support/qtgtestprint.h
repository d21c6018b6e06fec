#pragma once
// Readable GoogleTest output for Qt values; force-included into every test.
#include <QString>
#include <QVariant>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QVariant &v, std::ostream *os) { *os << "QVariant(" << v.toString().toStdString() << ')'; }
