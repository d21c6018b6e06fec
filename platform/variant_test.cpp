/*
 * Fixes how Variant behaves: which kinds stay distinct, how they read as numbers and truth values,
 * what survives the stream, and how values copy and move. The plain stream tests go through
 * roundTrip, which writes a value, reads it back and expects success. The tests of a deleted
 * object and of bad bytes make their own stream, since there the result is not the value written.
 */
#include "platform/variant.h"

#include <QBuffer>
#include <QDataStream>
#include <gtest/gtest.h>

namespace {
Variant roundTrip(const Variant &v)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        v.write(out);
    }
    QDataStream in(bytes);
    bool ok = false;
    Variant r = Variant::read(in, &ok);
    EXPECT_TRUE(ok);
    return r;
}
} // namespace

TEST(Variant, EmptyNullAndTextStayApart)
{
    EXPECT_TRUE(Variant().isEmpty());
    EXPECT_TRUE(Variant::null().isNull());
    // A null QString is still Text; only the type tells it from Empty and Null, as all three give
    // the same text.
    EXPECT_FALSE(Variant(QString()).isEmpty());
    EXPECT_NE(Variant::null(), Variant(QString()));
    EXPECT_NE(Variant(), Variant(QString()));
    EXPECT_EQ(Variant::null().toText(), QString());
}

TEST(Variant, BooleanTrueReadsAsMinusOne)
{
    EXPECT_EQ(Variant(true).toNumber(), -1);
    EXPECT_EQ(Variant(true).toInt32(), -1);
    EXPECT_EQ(Variant(false).toNumber(), 0);
    EXPECT_EQ(Variant(true).toText(), QStringLiteral("True"));
    EXPECT_TRUE(Variant(QStringLiteral("true")).toBool());
    EXPECT_TRUE(Variant(-1).toBool());
    // "0" is neither of the two words, so it is judged by its number.
    EXPECT_FALSE(Variant(QStringLiteral("0")).toBool());
}

TEST(Variant, ReadAsNumberAndRounding)
{
    struct Case { Variant v; double number; qint32 whole; };
    const Case cases[] = {
        {Variant(QStringLiteral("12abc")), 12, 12},
        {Variant(QStringLiteral("  3.5")), 3.5, 4},
        {Variant(QStringLiteral("2.5")), 2.5, 2},  // half to even
        {Variant(QStringLiteral("-2.5")), -2.5, -2},
        {Variant(QStringLiteral("abc")), 0, 0},
        {Variant(), 0, 0},
        {Variant::null(), 0, 0},
        {Variant(7.5), 7.5, 8},
        {Variant(qint64(42)), 42, 42},
    };
    // Halves go to the even neighbour: 2.5 and -2.5 give 2 and -2, while 3.5 and 7.5 give 4 and 8.
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(c.v.toNumber(), c.number) << c.v.debugText().toStdString();
        EXPECT_EQ(c.v.toInt32(), c.whole) << c.v.debugText().toStdString();
    }
    // Starts true so that the check proves toInt32 cleared it: 5e10 is far above 2147483647.
    bool ok = true;
    Variant(5e10).toInt32(&ok);
    EXPECT_FALSE(ok);
}

TEST(Variant, LabelsCompareUpperCased)
{
    EXPECT_EQ(Variant(QStringLiteral("menu_call")).labelKey(), QStringLiteral("MENU_CALL"));
    EXPECT_EQ(Variant(QStringLiteral("Exit")).labelKey(), Variant(QStringLiteral("EXIT")).labelKey());
}

TEST(Variant, StreamsEveryKind)
{
    const Variant values[] = {
        Variant(), Variant::null(), Variant(true), Variant(qint64(-7)), Variant(1.25),
        Variant(QStringLiteral("文本")), Variant(QString()),
        Variant(QDateTime(QDate(2026, 12, 16), QTime(8, 30, 5))),
    };
    for (const Variant &v : values)
        EXPECT_EQ(roundTrip(v), v) << v.debugText().toStdString();
}

TEST(Variant, ObjectCrossesAsSameObjectInProcess)
{
    QObject o;
    Variant r = roundTrip(Variant(&o));
    EXPECT_EQ(r.toObject(), &o);

    auto *gone = new QObject;
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Writing registers the object under a token and deleting it drops that token, so the read
        // finds nothing although it runs in the same process.
        Variant(gone).write(out);
    }
    delete gone;
    QDataStream in(bytes);
    EXPECT_TRUE(Variant::read(in).isNull());
}

TEST(Variant, MalformedStreamIsRejected)
{
    // Tag 9 lies past Object, the last kind at 7, so read refuses it.
    QByteArray bytes("\x09", 1);
    QDataStream in(bytes);
    bool ok = true;
    Variant::read(in, &ok);
    EXPECT_FALSE(ok);
}

// The value is a tagged union: copies, moves and reassignments between kinds
// keep each value whole and release what the old one held.
TEST(Variant, CompactValueCopiesMovesAndReassignsAcrossKinds)
{
    EXPECT_LE(sizeof(Variant), 32u);
    QObject owner;
    // The Integer 1 << 40 needs more than 32 bits, so a copy of only half the number would show.
    const QList<Variant> kinds = {Variant(),        Variant::null(), Variant(true),
                                  Variant(qint64(1) << 40), Variant(2.5), Variant(QString("文本")),
                                  Variant(QDateTime(QDate(2024, 2, 29), QTime(13, 5))), Variant(&owner)};
    // With eight kinds this runs 64 pairs, so each kind is replaced by each other one and by
    // itself.
    for (const Variant &a : kinds) {
        for (const Variant &b : kinds) {
            Variant x = a;      // copy
            EXPECT_EQ(x, a);
            x = b;              // reassign to another kind
            EXPECT_EQ(x, b);
            Variant y = std::move(x);
            EXPECT_EQ(y, b);
            EXPECT_TRUE(x.isEmpty()); // a moved-from value is Empty
            y = a;
            EXPECT_EQ(y.type(), a.type());
            EXPECT_EQ(y.toText(), a.toText());
        }
    }
    // An object reference still lets go of a destroyed object.
    auto *gone = new QObject;
    Variant ref(gone);
    // The copy holds its own QPointer, and both have to turn null.
    Variant copy = ref;
    delete gone;
    EXPECT_EQ(ref.toObject(), nullptr);
    EXPECT_EQ(copy.toObject(), nullptr);
}
