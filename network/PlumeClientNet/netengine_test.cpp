// The network client's engines without a network: record texts, the queue's
// merges and versions, routes, applying records, unit texts and the login
// signatures.

#include "loginauth.h"
#include "outbox.h"
#include "recordtext.h"
#include "replication.h"
#include "unitdirectory.h"

#include "core/PlumeSuperData/connection.h"

#include <gtest/gtest.h>

namespace {

using T = Schema::ColumnType;

Connection &db()
{
    static std::shared_ptr<Connection> cn = ProcessConnection::get();
    return *cn;
}

QString one(const QString &sql, const VariantList &params = {})
{
    QString value;
    bool found = false;
    db().forEachRow(sql, params, [&](const VariantList &row) {
        value = row.at(0).isNull() ? QStringLiteral("<null>") : row.at(0).toText();
        found = true;
        return false;
    });
    return found ? value : QStringLiteral("<none>");
}

void addUnit(const QString &id, const QString &net, const QString &apply, const QString &commPower = QString(),
             const QString &online = QString())
{
    db().Execute(QStringLiteral("INSERT INTO Login_Unit (UnitID, NetID, Apply, CommPower, inline) VALUES (?, ?, ?, ?, ?)"),
                 {id, net, apply, commPower, online});
}

UnitContext context(const QString &company, const QString &net, const QString &role, const QString &server)
{
    UnitContext c;
    c.companyId = company;
    c.networkId = net;
    c.netRole = role;
    c.serverUnitId = server;
    return c;
}

} // namespace

// --- record texts --------------------------------------------------------------------

TEST(RecordText, ValuesTravelInOneFormAndATildeCannotShiftThePairs)
{
    const QString text = RecordText::join({{"MyID", "k1"}, {"HpMc", "a~b"}, {"HpDj", "2.5"}});
    EXPECT_EQ(text, QStringLiteral("MyID~k1~HpMc~a～b~HpDj~2.5"));
    const RecordText::Pairs back = RecordText::parse(text);
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back.at(1).second, QStringLiteral("a～b"));
    EXPECT_EQ(RecordText::after(QStringLiteral("1~k~rest~more"), 2), QStringLiteral("rest~more"));
    EXPECT_EQ(RecordText::after(QStringLiteral("1~k"), 2), QString());

    struct Case
    {
        Variant stored;
        T type;
        QString text;
    };
    const Case cases[] = {
        {Variant::null(), T::Double, ""},
        {Variant(2.5), T::Double, "2.5"},
        {Variant(qint64(7)), T::Integer, "7"},
        {Variant(qint64(1)), T::Boolean, "True"},
        {Variant(qint64(0)), T::Boolean, "False"},
        {Variant("2024-1-5 8:03:09"), T::DateTime, "2024-01-05 08:03:09"},
        {Variant("2024/01/05"), T::Date, "2024-01-05"},
        {Variant("x"), T::Text, "x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RecordText::valueText(c.stored, c.type), c.text) << c.text.toStdString();
}

TEST(RecordText, ReceivedValuesAreConvertedByColumnType)
{
    struct Case
    {
        QString text;
        T type;
        bool ok;
        QString stored; // "<null>" for Null
    };
    const Case cases[] = {
        {"", T::Double, true, "<null>"},        {" 2.50 ", T::Double, true, "2.5"},
        {"1,5", T::Double, false, ""},          {"abc", T::Integer, false, ""},
        {"70000", T::SmallInt, false, ""},      {"3", T::Byte, true, "3"},
        {"256", T::Byte, false, ""},            {"", T::DateTime, true, "<null>"},
        {"2024-01-05", T::DateTime, true, "2024-01-05 00:00:00"},
        {"2024-01-05 13:04:05", T::Date, true, "2024-01-05"},
        {"05/01/2024x", T::Date, false, ""},    {"True", T::Boolean, true, "True"},
        {"0", T::Boolean, true, "False"},       {" text ", T::Text, true, "text"},
        {"", T::Text, true, ""},
    };
    for (const Case &c : cases) {
        Variant v;
        ASSERT_EQ(RecordText::convert(c.text, c.type, &v), c.ok) << c.text.toStdString();
        if (c.ok) {
            EXPECT_EQ(v.isNull() ? QStringLiteral("<null>") : v.toText(), c.stored) << c.text.toStdString();
        }
    }
}

// --- the queue ----------------------------------------------------------------------

TEST(Outbox, NewestRecordWinsWhenMerged)
{
    struct Case
    {
        const char *queued;
        const char *incoming;
        const char *mode;
        const char *message;
    };
    // Queued row "old", arriving record "new".
    const Case cases[] = {
        {"1", "2", "1", "new"}, // an addition changed stays an addition, with the new text
        {"2", "2", "2", "new"}, {"3", "2", "3", ""},   // a change does not bring back a deleted row
        {"1", "3", "3", ""},    {"2", "3", "3", ""},   {"3", "1", "1", "new"}, // added again after a deletion
        {"2", "1", "1", "new"}, {"1", "1", "1", "new"}, {"0", "0", "0", "new"},
    };
    for (const Case &c : cases) {
        Outbox::Row queued{"U", "BaseHp", QString::fromLatin1(c.queued), "k",
                           QString::fromLatin1(c.queued) == QLatin1String("3") ? QString() : QStringLiteral("old"), 1};
        const Outbox::Row merged = Outbox::merge(queued, QString::fromLatin1(c.incoming), QStringLiteral("new"));
        EXPECT_EQ(merged.mode, QString::fromLatin1(c.mode)) << c.queued << " then " << c.incoming;
        EXPECT_EQ(merged.message, QString::fromLatin1(c.message)) << c.queued << " then " << c.incoming;
    }
}

TEST(Outbox, ARowLeavesOnlyWithTheAcknowledgementOfTheVersionSent)
{
    Connection &cn = db();
    Outbox::queue(cn, "BaseHp", "1", "k1", "v1", "P");
    Outbox::queue(cn, "BaseHp", "1", "k2", "w1", "P");
    Outbox::queue(cn, "BaseHp", "2", "k1", "v1", "P"); // nothing new: the version stays
    const QList<Outbox::Row> sent = Outbox::pending(cn, "P", 10);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(0).key, QStringLiteral("k1"));
    EXPECT_EQ(sent.at(0).mode, QStringLiteral("1"));

    // k1 changes while in flight: its acknowledgement leaves the new text.
    Outbox::queue(cn, "BaseHp", "2", "k1", "v2", "P");
    EXPECT_FALSE(Outbox::acknowledge(cn, sent.at(0)));
    EXPECT_TRUE(Outbox::acknowledge(cn, sent.at(1)));
    EXPECT_FALSE(Outbox::acknowledge(cn, sent.at(1))); // a duplicate acknowledgement changes nothing
    const QList<Outbox::Row> left = Outbox::pending(cn, "P", 10);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.at(0).mode, QStringLiteral("1"));
    EXPECT_EQ(left.at(0).message, QStringLiteral("v2"));
    EXPECT_GT(left.at(0).version, sent.at(0).version);
}

// A unit's next batch comes from the front of its rows in the index, in the
// order they were queued, however long the queue (no sort of every row).
TEST(Outbox, TheNextBatchIsReadInQueueOrderFromTheIndex)
{
    Connection &cn = db();
    cn.Execute(QStringLiteral("DELETE FROM ts_send"));
    for (int i = 0; i < 30; ++i)
        Outbox::queue(cn, "BaseHp", "1", QStringLiteral("b%1").arg(i), "v", i % 3 ? "P" : "Q");
    QStringList keys;
    for (const Outbox::Row &row : Outbox::pending(cn, "P", 4))
        keys << row.key;
    EXPECT_EQ(keys, QStringList({"b1", "b2", "b4", "b5"}));
    QString plan;
    cn.forEachRow(QStringLiteral("EXPLAIN QUERY PLAN ") + Outbox::pendingQuery(), {QStringLiteral("P"), 4},
                  [&](const VariantList &row) {
                      plan += row.last().toText() + QLatin1Char(';');
                      return true;
                  });
    EXPECT_TRUE(plan.contains(QStringLiteral("ix_ts_send_unitid"))) << plan.toStdString();
    EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << plan.toStdString();
}

TEST(Outbox, QueuedCopiesAndReaddressing)
{
    Connection &cn = db();
    Outbox::queue(cn, "BaseHp", "2", "a", "mine", "C");
    Outbox::queue(cn, "BaseHp", "3", "b", "", "C");
    // The sender's own version arrives: a change drops the queued change but
    // not the queued deletion; a deletion drops either.
    Outbox::dropQueuedCopy(cn, "basehp", "2", "a", "C");
    Outbox::dropQueuedCopy(cn, "BaseHp", "2", "b", "C");
    EXPECT_EQ(Outbox::count(cn, "C"), 1);
    Outbox::dropQueuedCopy(cn, "BaseHp", "3", "b", "C");
    EXPECT_EQ(Outbox::count(cn, "C"), 0);

    // Re-addressing to a new server merges with what waits for it, older first.
    Outbox::queue(cn, "BaseHp", "1", "x", "new server's", "N");
    Outbox::queue(cn, "BaseHp", "2", "x", "old server's, later", "O");
    Outbox::queue(cn, "BaseHp", "1", "y", "only old", "O");
    Outbox::readdress(cn, "O", "N");
    EXPECT_EQ(Outbox::count(cn, "O"), 0);
    EXPECT_EQ(Outbox::count(cn, "N"), 2);
    const std::optional<Outbox::Row> x = Outbox::current(cn, "N", "BaseHp", "x");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->mode, QStringLiteral("1"));
    EXPECT_EQ(x->message, QStringLiteral("old server's, later"));

    // Units by the text rule: "n" is the unit "N" (nothing moves), a
    // full-width "ｎ" is not "Ｎ".
    Outbox::readdress(cn, "N", "n");
    EXPECT_EQ(Outbox::count(cn, "N"), 2);
    Outbox::queue(cn, "BaseHp", "1", "z", "", QStringLiteral("Ｎ"));
    Outbox::readdress(cn, QStringLiteral("Ｎ"), QStringLiteral("ｎ"));
    EXPECT_EQ(Outbox::count(cn, QStringLiteral("ｎ")), 1);
}

// --- routes and target sets ---------------------------------------------------------------

TEST(Routes, RecordsToOneUnitGoHopByHopNeverToThisUnit)
{
    // Network N1: proxy P, clients C, C2. N2: proxy Q (its client D). Top T (N0).
    addUnit("T", "N0", "2");
    addUnit("P", "N1", "2");
    addUnit("C", "N1", "3");
    addUnit("C2", "N1", "3");
    addUnit("Q", "N2", "2");
    addUnit("D", "N2", "3");
    addUnit("X", "N9", "1");
    struct Case
    {
        UnitContext at;
        const char *destination;
        const char *hop;
    };
    const Case cases[] = {
        {context("C", "N1", "3", "P"), "D", "P"},   // a client unit: always its server
        {context("P", "N1", "2", "T"), "C2", "C2"}, // a proxy: its own clients directly
        {context("P", "N1", "2", "T"), "D", "T"},   // other networks through its server
        {context("T", "N0", "2", "T"), "D", "Q"},   // the top: a client through its network's proxy
        {context("T", "N0", "2", "T"), "Q", "Q"},   // the top: a proxy directly
        {context("T", "N0", "2", "T"), "X", ""},    // no role: no route
        {context("T", "N0", "2", "T"), "Z", ""},    // unknown unit
        {context("C", "N1", "3", "C"), "D", ""},    // never to this unit itself
        {context("Q", "N2", "2", "T"), "D", "D"},
        // network ids by the text rule: ASCII case only
        {context("P", "n1", "2", "T"), "C2", "C2"},
        {context("P", "Ｎ1", "2", "T"), "C2", "T"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UnitDirectory::routeToUnit(db(), c.at, QString::fromLatin1(c.destination)), QString::fromLatin1(c.hop))
            << c.at.companyId.toStdString() << " -> " << c.destination;

    auto ids = [](const QList<UnitDirectory::Unit> &units) {
        QStringList l;
        for (const auto &u : units)
            l << u.UnitID;
        return l.join(QLatin1Char(','));
    };
    const UnitContext p = context("P", "N1", "2", "T");
    EXPECT_EQ(ids(UnitDirectory::targetSet(db(), p, "SERVERID")), QStringLiteral("T"));
    EXPECT_EQ(ids(UnitDirectory::targetSet(db(), p, "lan")), QStringLiteral("C,C2"));
    EXPECT_EQ(ids(UnitDirectory::targetSet(db(), context("T", "N0", "2", "T"), "CLIENT")), QStringLiteral("P,Q"));
}

// --- applying records -------------------------------------------------------------------------

TEST(Replication, ApplyingARecordByColumnTypeKeepsTheMessagesKey)
{
    Replication::Catalog catalog;
    catalog.load(db());
    const Replication::TableInfo *hp = catalog.find(" basehp ");
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(catalog.find("Login_Self"), nullptr);
    EXPECT_EQ(catalog.find("Sys_DatabaseInfo"), nullptr);

    // An addition naming another key, an unknown column and an unreadable number.
    const QString text = "MyID~other~hpBm~B01~HpMc~Goods~HpDj~~HpZk~abc~Nonsense~1~HpXh~ x ";
    ASSERT_TRUE(Replication::applyRecord(db(), *hp, "1", "K1", text));
    EXPECT_EQ(one("SELECT COUNT(*) FROM BaseHp"), QStringLiteral("1"));
    EXPECT_EQ(one("SELECT hpBm FROM BaseHp WHERE MyID = 'K1'"), QStringLiteral("B01"));
    EXPECT_EQ(one("SELECT HpDj FROM BaseHp WHERE MyID = 'K1'"), QStringLiteral("<null>"));
    EXPECT_EQ(one("SELECT HpZk FROM BaseHp WHERE MyID = 'K1'"), QStringLiteral("<null>"));
    EXPECT_EQ(one("SELECT HpXh FROM BaseHp WHERE MyID = 'K1'"), QStringLiteral("x"));

    // The same text again overwrites; a change of a missing row and a
    // deletion of a missing row are not applied; mode 9 never.
    ASSERT_TRUE(Replication::applyRecord(db(), *hp, "1", "K1", "HpMc~Goods 2~HpDj~3.5"));
    EXPECT_EQ(one("SELECT COUNT(*) FROM BaseHp"), QStringLiteral("1"));
    EXPECT_EQ(one("SELECT HpDj FROM BaseHp WHERE MyID = 'K1'"), QStringLiteral("3.5"));
    EXPECT_FALSE(Replication::applyRecord(db(), *hp, "2", "K2", "HpMc~x"));
    EXPECT_FALSE(Replication::applyRecord(db(), *hp, "3", "K2", ""));
    EXPECT_FALSE(Replication::applyRecord(db(), *hp, "9", "K1", "HpMc~x"));
    // A record to one unit carries its destination first.
    ASSERT_TRUE(Replication::applyRecord(db(), *hp, "0", "K3", "UNIT~HpMc~Sent"));
    EXPECT_EQ(one("SELECT HpMc FROM BaseHp WHERE MyID = 'K3'"), QStringLiteral("Sent"));
    ASSERT_TRUE(Replication::applyRecord(db(), *hp, "3", "K1", ""));
    EXPECT_EQ(one("SELECT COUNT(*) FROM BaseHp WHERE MyID = 'K1'"), QStringLiteral("0"));

    // Built back into a record text, dates in one form and "~" made full-width.
    db().Execute("INSERT INTO warehouse (myid, djid, djrq, hpmc) VALUES ('L1', 'V1', '2024-3-4 5:06:07', 'a~b')");
    const QString built = Replication::buildRecordText(db(), *catalog.find("warehouse"), "L1");
    EXPECT_TRUE(built.contains("djrq~2024-03-04 05:06:07~")) << built.toStdString();
    EXPECT_TRUE(built.contains("hpmc~a～b")) << built.toStdString();
    EXPECT_EQ(Replication::buildRecordText(db(), *catalog.find("warehouse"), "none"), QString());
}

TEST(Replication, UsersNeverBringTheirLoginMarkAndGrantsLeaveThemOut)
{
    Replication::Catalog catalog;
    catalog.load(db());
    const QString all = catalog.allTablesPermission(true);
    EXPECT_TRUE(Replication::permits(all, "BaseHp"));
    EXPECT_TRUE(Replication::permits(all, " WAREHOUSE"));
    EXPECT_FALSE(Replication::permits(all, "Login_User"));
    EXPECT_FALSE(Replication::permits(catalog.allTablesPermission(false), "BaseHp"));
    EXPECT_FALSE(all.contains("Net_Message")); // not "multi"

    const Replication::TableInfo *users = catalog.find("login_user");
    ASSERT_NE(users, nullptr);
    db().Execute("INSERT INTO Login_User (UserID, UserName, Tag) VALUES ('u1', 'Wang', '1')");
    ASSERT_TRUE(Replication::applyRecord(db(), *users, "2", "u1", "UserName~Li~Tag~0"));
    EXPECT_EQ(one("SELECT UserName FROM Login_User WHERE UserID = 'u1'"), QStringLiteral("Li"));
    EXPECT_EQ(one("SELECT Tag FROM Login_User WHERE UserID = 'u1'"), QStringLiteral("1"));
}

// --- unit texts ---------------------------------------------------------------------------------

TEST(UnitTexts, RecordsWriteOnlyTheirColumnsAndNeverTheOwnUnit)
{
    const UnitContext c = context("ME", "N1", "2", "ME");
    UnitDirectory::Unit u;
    u.UnitID = "U1";
    u.Unit = "Branch";
    u.NetID = "N1";
    u.Apply = "3";
    u.inline_ = "1";
    u.UserName = "Wang";
    const QString record = UnitDirectory::unitRecord(u);
    EXPECT_TRUE(UnitDirectory::applyUnitText(db(), c, record + "~CommPower~;BaseHp=1;Login_User=1;", ";BaseHp=1;"));
    EXPECT_EQ(one("SELECT CommPower FROM Login_Unit WHERE UnitID = 'U1'"), QStringLiteral(";BaseHp=1;"));
    EXPECT_EQ(one("SELECT Unit FROM Login_Unit WHERE UnitID = 'U1'"), QStringLiteral("Branch"));

    // An empty user name leaves an online unit's, empties an offline one's.
    u.UserName.clear();
    UnitDirectory::applyUnitText(db(), c, UnitDirectory::unitRecord(u), QString());
    EXPECT_EQ(one("SELECT UserName FROM Login_Unit WHERE UnitID = 'U1'"), QStringLiteral("Wang"));
    u.inline_.clear();
    UnitDirectory::applyUnitText(db(), c, UnitDirectory::unitRecord(u), QString());
    EXPECT_EQ(one("SELECT UserName FROM Login_Unit WHERE UnitID = 'U1'"), QString());

    // This unit's own record from a peer's list is never stored.
    u.UnitID = "me";
    EXPECT_FALSE(UnitDirectory::applyUnitText(db(), c, UnitDirectory::unitRecord(u), QString()));
    EXPECT_EQ(one("SELECT COUNT(*) FROM Login_Unit WHERE UnitID = 'ME'"), QStringLiteral("0"));

    // Status words in any case.
    addUnit("A", "N1", "3", QString(), "1");
    addUnit("B", "N2", "3", QString(), "1");
    addUnit("P2", "N2", "2", QString(), "1");
    UnitDirectory::applyUnitText(db(), c, "A~lan", QString());
    EXPECT_EQ(one("SELECT inline FROM Login_Unit WHERE UnitID = 'A'"), QString());
    EXPECT_EQ(one("SELECT inline FROM Login_Unit WHERE UnitID = 'B'"), QStringLiteral("1"));
    UnitDirectory::applyUnitText(db(), c, "P2~Client", QString());
    EXPECT_EQ(one("SELECT inline FROM Login_Unit WHERE UnitID = 'B'"), QString());
    EXPECT_EQ(one("SELECT COUNT(*) FROM Login_Unit WHERE UnitID = 'NONE'"), QStringLiteral("0"));
    EXPECT_TRUE(UnitDirectory::applyUnitText(db(), c, "NONE~LAN", QString()));
}

// --- login signatures -----------------------------------------------------------------------------

TEST(LoginAuth, OnlyTheSecretOverTheExchangesNoncesChecks)
{
    const QString secret = "s3cret";
    const QString n1 = LoginAuth::newNonce();
    const QString n2 = LoginAuth::newNonce();
    EXPECT_NE(n1, n2);
    const QString other = LoginAuth::sign(secret, "140", "N~U~ID~2~Net", {n1}, n2);
    QString got;
    EXPECT_TRUE(LoginAuth::verify(secret, "140", "N~U~ID~2~Net", {n1}, other, &got));
    EXPECT_EQ(got, n2);
    struct Case
    {
        QString secret, code, data;
        QStringList earlier;
        QString other;
    };
    const Case bad[] = {
        {"other", "140", "N~U~ID~2~Net", {n1}, other},               // wrong secret
        {secret, "131", "N~U~ID~2~Net", {n1}, other},                // another code
        {secret, "140", "N~U~ID~3~Net", {n1}, other},                // data changed
        {secret, "140", "N~U~ID~2~Net", {LoginAuth::newNonce()}, other}, // replayed into another exchange
        {secret, "140", "N~U~ID~2~Net", {n2}, LoginAuth::sign(secret, "140", "N~U~ID~2~Net", {n2}, n2)}, // nonce reused
        {"", "140", "N~U~ID~2~Net", {n1}, other},                    // no secret: nothing checks
        {secret, "140", "N~U~ID~2~Net", {n1}, "garbage"},
    };
    for (const Case &c : bad)
        EXPECT_FALSE(LoginAuth::verify(c.secret, c.code, c.data, c.earlier, c.other, nullptr));
}
