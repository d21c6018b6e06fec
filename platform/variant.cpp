/*
 * Holds one value of eight kinds in a union and converts it to text, numbers, dates, objects,
 * QVariant or stream bytes. m_type names the live union member: destroy ends it, and copyFrom and
 * moveFrom start a new one on storage that holds none, so assignment runs destroy first. toInt32,
 * toInt64 and toBool fall back on toNumber, which reads text with vb::Val. Objects cross a stream
 * as a process id and a token, which the one ObjectTokens table maps back while the object lives.
 */
#include "variant.h"
#include "vbhelpers.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QHash>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Process-local tokens for objects sent through the hub.
struct ObjectTokens
{
    QHash<quint64, QPointer<QObject>> byToken;
    QHash<QObject *, quint64> byObject;
    quint64 next = 1;

    // An object keeps one token while it lives, so sending it twice gives the same number. Tokens
    // count up from 1 and are not reused: 0 is free to mean no object, and an old token cannot
    // find a newer object.
    quint64 tokenFor(QObject *o)
    {
        auto it = byObject.find(o);
        if (it != byObject.end() && byToken.value(*it))
            return *it;
        quint64 t = next++;
        byToken.insert(t, o);
        byObject.insert(o, t);
        // Clears both maps as the object dies, because a later object at the same address must not
        // inherit the old entry.
        QObject::connect(o, &QObject::destroyed, [this, o, t]() {
            byObject.remove(o);
            byToken.remove(t);
        });
        return t;
    }
    QObject *objectFor(quint64 t) const { return byToken.value(t).data(); }
};

ObjectTokens &tokens()
{
    static ObjectTokens t;
    return t;
}

// Day zero of the date numbers: toNumber divides the milliseconds since then by 86400000, and
// toDate multiplies back.
const QDateTime kOaEpoch(QDate(1899, 12, 30), QTime(0, 0));

} // namespace

// Recordsets hold a Variant per field of every row: keep it small.
static_assert(sizeof(Variant) <= 32, "Variant grew beyond 32 bytes");

// Storage starts with m_int live, so a plain member can simply be assigned. A QString, QDateTime
// or QPointer must be built with placement new, since assigning would work on an object that was
// never constructed.
Variant::Variant(bool b) : m_type(Type::Boolean) { m_v.m_bool = b; }
Variant::Variant(int i) : m_type(Type::Integer) { m_v.m_int = i; }
Variant::Variant(qint64 i) : m_type(Type::Integer) { m_v.m_int = i; }
Variant::Variant(double d) : m_type(Type::Double) { m_v.m_double = d; }
Variant::Variant(const QString &s) : m_type(Type::Text) { new (&m_v.m_text) QString(s); }
// Without this overload a string literal would become a Boolean, because pointer to bool is a
// built-in conversion and outranks the one to QString.
Variant::Variant(const char *s) : m_type(Type::Text) { new (&m_v.m_text) QString(QString::fromUtf8(s)); }
Variant::Variant(const QDateTime &d) : m_type(Type::Date) { new (&m_v.m_date) QDateTime(d); }
Variant::Variant(QObject *o) : m_type(Type::Object) { new (&m_v.m_object) QPointer<QObject>(o); }

Variant::Variant(const Variant &o)
{
    copyFrom(o);
}

Variant::Variant(Variant &&o) noexcept
{
    moveFrom(o);
}

Variant &Variant::operator=(const Variant &o)
{
    // Self-assignment would otherwise destroy the source before it is copied.
    if (this != &o) {
        destroy();
        copyFrom(o);
    }
    return *this;
}

Variant &Variant::operator=(Variant &&o) noexcept
{
    if (this != &o) {
        destroy();
        moveFrom(o);
    }
    return *this;
}

// The union's own destructor does nothing, so the live member has to be ended by hand. The type
// falls back to Empty, which makes a second call do nothing.
void Variant::destroy() noexcept
{
    switch (m_type) {
    case Type::Text:
        m_v.m_text.~QString();
        break;
    case Type::Date:
        m_v.m_date.~QDateTime();
        break;
    case Type::Object:
        m_v.m_object.~QPointer<QObject>();
        break;
    default:
        break;
    }
    m_type = Type::Empty;
}

// Expects storage without a live text, date or object. The type is set last, once the member
// exists.
void Variant::copyFrom(const Variant &o)
{
    switch (o.m_type) {
    case Type::Text:
        new (&m_v.m_text) QString(o.m_v.m_text);
        break;
    case Type::Date:
        new (&m_v.m_date) QDateTime(o.m_v.m_date);
        break;
    case Type::Object:
        new (&m_v.m_object) QPointer<QObject>(o.m_v.m_object);
        break;
    default:
        std::memcpy(static_cast<void *>(&m_v), &o.m_v, sizeof(qint64)); // the widest plain member
        break;
    }
    m_type = o.m_type;
}

void Variant::moveFrom(Variant &o) noexcept
{
    switch (o.m_type) {
    case Type::Text:
        new (&m_v.m_text) QString(std::move(o.m_v.m_text));
        break;
    case Type::Date:
        new (&m_v.m_date) QDateTime(std::move(o.m_v.m_date));
        break;
    case Type::Object:
        new (&m_v.m_object) QPointer<QObject>(std::move(o.m_v.m_object));
        break;
    default:
        std::memcpy(static_cast<void *>(&m_v), &o.m_v, sizeof(qint64));
        break;
    }
    m_type = o.m_type;
    // A moved-from member still needs its destructor; this runs it and leaves the source Empty.
    o.destroy();
}

Variant Variant::null()
{
    Variant v;
    v.m_type = Type::Null;
    return v;
}

QString Variant::toText() const
{
    switch (m_type) {
    case Type::Empty:
    case Type::Null:
    case Type::Object:
        return QString();
    case Type::Boolean:
        return m_v.m_bool ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Integer:
        return QString::number(m_v.m_int);
    case Type::Double:
        return vb::generalNumberText(m_v.m_double);
    case Type::Text:
        return m_v.m_text;
    case Type::Date:
        if (m_v.m_date.time() == QTime(0, 0))
            return m_v.m_date.toString(QStringLiteral("yyyy-MM-dd"));
        return m_v.m_date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return QString();
}

double Variant::toNumber() const
{
    switch (m_type) {
    case Type::Empty:
    case Type::Null:
    case Type::Object:
        return 0;
    case Type::Boolean:
        return m_v.m_bool ? -1 : 0;
    case Type::Integer:
        return double(m_v.m_int);
    case Type::Double:
        return m_v.m_double;
    case Type::Text:
        return vb::Val(m_v.m_text);
    case Type::Date:
        return double(kOaEpoch.msecsTo(m_v.m_date)) / 86400000.0;
    }
    return 0;
}

qint32 Variant::toInt32(bool *ok) const
{
    double d = vb::roundHalfEven(toNumber());
    // Tested after rounding, so 2147483647.4 still fits. NaN fails both comparisons and is treated
    // as overflow.
    bool inRange = d >= double(std::numeric_limits<qint32>::min()) && d <= double(std::numeric_limits<qint32>::max());
    if (ok)
        *ok = inRange;
    if (!inRange)
        return 0;
    return qint32(d);
}

qint64 Variant::toInt64() const
{
    // A double holds every whole number exactly only up to 2^53, so an Integer is returned without
    // that detour.
    if (m_type == Type::Integer)
        return m_v.m_int;
    double d = vb::roundHalfEven(toNumber());
    if (!std::isfinite(d))
        return 0;
    return qint64(d);
}

bool Variant::toBool() const
{
    // The words are tested first because Val reads "True" as 0. Other text goes by its number:
    // "-1" is true, "yes" is false.
    if (m_type == Type::Text) {
        QString t = m_v.m_text.trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    if (m_type == Type::Boolean)
        return m_v.m_bool;
    return toNumber() != 0;
}

QDateTime Variant::toDate() const
{
    switch (m_type) {
    case Type::Date:
        return m_v.m_date;
    case Type::Text:
        return vb::parseDate(m_v.m_text);
    case Type::Integer:
    case Type::Double:
        // 2.5 adds 216000000 ms, two days and twelve hours. llround keeps a product a hair below a
        // whole millisecond from losing it.
        return kOaEpoch.addMSecs(qint64(std::llround(toNumber() * 86400000.0)));
    default:
        return QDateTime();
    }
}

QObject *Variant::toObject() const
{
    // The QPointer turns null when the object is destroyed while the type stays Object, so
    // isObject alone does not prove that there is one.
    return m_type == Type::Object ? m_v.m_object.data() : nullptr;
}

bool Variant::operator==(const Variant &o) const
{
    // Nothing is converted: Integer 1 and Double 1 differ. As Text, a null and an empty QString
    // are equal.
    if (m_type != o.m_type)
        return false;
    switch (m_type) {
    case Type::Empty:
    case Type::Null:
        return true;
    case Type::Boolean:
        return m_v.m_bool == o.m_v.m_bool;
    case Type::Integer:
        return m_v.m_int == o.m_v.m_int;
    case Type::Double:
        return m_v.m_double == o.m_v.m_double;
    case Type::Text:
        return m_v.m_text == o.m_v.m_text;
    case Type::Date:
        return m_v.m_date == o.m_v.m_date;
    case Type::Object:
        return m_v.m_object == o.m_v.m_object;
    }
    return false;
}

QVariant Variant::toQVariant() const
{
    switch (m_type) {
    case Type::Empty:
        return QVariant();
    case Type::Null:
        return QVariant::fromValue(nullptr);
    case Type::Boolean:
        return QVariant(m_v.m_bool);
    case Type::Integer:
        return QVariant(m_v.m_int);
    case Type::Double:
        return QVariant(m_v.m_double);
    case Type::Text:
        return QVariant(m_v.m_text);
    case Type::Date:
        return QVariant(m_v.m_date);
    case Type::Object:
        return QVariant::fromValue(m_v.m_object.data());
    }
    return QVariant();
}

Variant Variant::fromQVariant(const QVariant &v)
{
    // This test must come first: an invalid QVariant is also null, yet has to become Empty, as
    // toQVariant made it. The next test leaves QString out so that a null string stays Text.
    if (!v.isValid())
        return Variant();
    if (v.isNull() && v.typeId() != QMetaType::QString)
        return Variant::null();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return Variant(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return Variant(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Variant(v.toDouble());
    case QMetaType::QDateTime:
        return Variant(v.toDateTime());
    case QMetaType::QDate:
        return Variant(QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QObjectStar:
        return Variant(v.value<QObject *>());
    default:
        if (v.canConvert<Variant>() && v.userType() == qMetaTypeId<Variant>())
            return v.value<Variant>();
        return Variant(v.toString());
    }
}

void Variant::write(QDataStream &out) const
{
    // The byte is the kind's position in Type, so reordering the enum changes the stream format;
    // the names in debugText follow the same order.
    out << quint8(m_type);
    switch (m_type) {
    case Type::Empty:
    case Type::Null:
        break;
    case Type::Boolean:
        out << m_v.m_bool;
        break;
    case Type::Integer:
        out << m_v.m_int;
        break;
    case Type::Double:
        out << m_v.m_double;
        break;
    case Type::Text:
        out << m_v.m_text;
        break;
    case Type::Date:
        out << m_v.m_date.toString(Qt::ISODateWithMs);
        break;
    case Type::Object: {
        QObject *o = m_v.m_object.data();
        // A destroyed object is written as token 0, which read cannot find and turns into Null.
        out << qint64(QCoreApplication::applicationPid()) << (o ? tokens().tokenFor(o) : quint64(0));
        break;
    }
    }
}

Variant Variant::read(QDataStream &in, bool *ok)
{
    quint8 t = 0;
    in >> t;
    Variant v;
    bool good = true;
    switch (Type(t)) {
    case Type::Empty:
        break;
    case Type::Null:
        v = Variant::null();
        break;
    case Type::Boolean: {
        bool b = false;
        in >> b;
        v = Variant(b);
        break;
    }
    case Type::Integer: {
        qint64 i = 0;
        in >> i;
        v = Variant(i);
        break;
    }
    case Type::Double: {
        double d = 0;
        in >> d;
        v = Variant(d);
        break;
    }
    case Type::Text: {
        QString s;
        in >> s;
        v = Variant(s);
        break;
    }
    case Type::Date: {
        QString s;
        in >> s;
        v = Variant(QDateTime::fromString(s, Qt::ISODateWithMs));
        break;
    }
    case Type::Object: {
        qint64 pid = 0;
        quint64 token = 0;
        in >> pid >> token;
        QObject *o = nullptr;
        // Another process may have used the same token number for its own object, so the process
        // id decides first.
        if (pid == QCoreApplication::applicationPid())
            o = tokens().objectFor(token);
        v = o ? Variant(o) : Variant::null();
        break;
    }
    default:
        good = false;
    }
    // A stream that ends early leaves the default values above in place, so only the status tells.
    // The caller then gets Empty, with ok false.
    if (in.status() != QDataStream::Ok)
        good = false;
    if (ok)
        *ok = good;
    return good ? v : Variant();
}

QString Variant::debugText() const
{
    static const char *names[] = {"Empty", "Null", "Boolean", "Integer", "Double", "Text", "Date", "Object"};
    return QStringLiteral("%1(%2)").arg(QLatin1String(names[int(m_type)]), toText());
}
