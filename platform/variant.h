#pragma once
// The dynamically typed value that crosses the hub, fills recordset fields and
// carries the arguments of hub messages.

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QVariant>

class QDataStream;

class Variant
{
public:
    enum class Type { Empty, Null, Boolean, Integer, Double, Text, Date, Object };

    Variant() noexcept {}                   // Empty
    Variant(bool b);
    Variant(int i);
    Variant(qint64 i);
    Variant(double d);
    Variant(const QString &s);
    Variant(const char *s);
    Variant(const QDateTime &d);
    Variant(QObject *o);                    // in-process object reference

    Variant(const Variant &o);
    Variant(Variant &&o) noexcept;
    Variant &operator=(const Variant &o);
    Variant &operator=(Variant &&o) noexcept;
    ~Variant() { destroy(); }

    static Variant null();
    static Variant empty() { return Variant(); }

    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Type::Empty; }
    bool isNull() const { return m_type == Type::Null; }
    bool isEmptyOrNull() const { return isEmpty() || isNull(); }
    bool isNumeric() const { return m_type == Type::Integer || m_type == Type::Double || m_type == Type::Boolean; }
    bool isText() const { return m_type == Type::Text; }
    bool isObject() const { return m_type == Type::Object; }

    // Text as the runtime's string conversion gives it: Empty and Null give "",
    // Booleans "True"/"False", numbers their general text (15 digits), dates
    // "yyyy-mm-dd hh:mm:ss" (or "yyyy-mm-dd" at midnight).
    QString toText() const;
    // "Read as a number": text by its leading number (Val), Empty/Null 0,
    // True -1, dates as days since 1899-12-30.
    double toNumber() const;
    // Rounded to a 32-bit whole number (half to even, as the runtime's CLng);
    // ok is set false on overflow.
    qint32 toInt32(bool *ok = nullptr) const;
    qint64 toInt64() const;
    bool toBool() const;                    // non-zero / "True" / numeric text
    QDateTime toDate() const;               // invalid when not a date
    QObject *toObject() const;              // nullptr unless a live object

    // Labels are compared upper-cased.
    QString labelKey() const { return toText().toUpper(); }

    // Strict equality of type and value (objects by identity).
    bool operator==(const Variant &o) const;
    bool operator!=(const Variant &o) const { return !(*this == o); }

    QVariant toQVariant() const;
    static Variant fromQVariant(const QVariant &v);

    // Streaming for the hub. An object is written as a token of this process;
    // read back in the same process it is the same live object, read in
    // another process it is Null.
    void write(QDataStream &out) const;
    static Variant read(QDataStream &in, bool *ok = nullptr);

    QString debugText() const;

private:
    // A tagged value: one of these lives in the union, chosen by m_type
    // (32 bytes in all, where a value with a member of each kind took 72).
    union Storage {
        Storage() noexcept : m_int(0) {}
        ~Storage() {}
        bool m_bool;
        qint64 m_int;
        double m_double;
        QString m_text;
        QDateTime m_date;
        QPointer<QObject> m_object;
    };
    void destroy() noexcept;
    void copyFrom(const Variant &o);
    void moveFrom(Variant &o) noexcept;

    Storage m_v;
    Type m_type = Type::Empty;
};

using VariantList = QList<Variant>;

Q_DECLARE_METATYPE(Variant)
