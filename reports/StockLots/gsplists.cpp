/*
 * Builds two lists from the unit's stock lots, the maintenance list and the urging list, and lays
 * both out as sheets with a footer. Both start from lotRows(), which takes the ledger rows from
 * the unit's newest closing on; these are summed and paired into lots, and the lots are then
 * filtered by quantity and dates. The maintenance list also reads the checks posted earlier, and
 * postMaintenance() writes the rows that later lists find as such checks. Dates are compared as
 * wall clock seconds or as yyyy-MM-dd texts, without a time zone.
 */
#include "gsplists.h"

#include "common/closingperiod.h"
#include "common/textnumbers.h"

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/textrule.h"

#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"

#include <QHash>
#include <QSet>

#include <limits>
#include <string>
#include <unordered_map>

namespace GspLists {

using mOften::ClosingPeriod;
using mOften::UnitScope;

namespace {

// Year first and zero padded, so comparing two such texts compares the days; urgingList() relies
// on it.
const QString kDate = QStringLiteral("yyyy-MM-dd");

QString maintenanceType()
{
    return QStringLiteral("商品养护");
}

// Maintenance lots' key: djrq, hpmc, hpgg, hpcd, hpyxq, ckdd, hpxx, info,
// hpmaindw, ph, bz.
const StockLots::BatchColumns &maintenanceColumns()
{
    // Positions in the key above: a batch is hpmc, hpmaindw, hpgg, ph and hpyxq, with hpcd at 3 as
    // the producer. A change in the key's order must be followed here and in the column numbers
    // maintenanceList() uses.
    static const StockLots::BatchColumns c{{1, 8, 2, 9, 4}, 3};
    return c;
}

// Urging lots' key: hpmc, hpgg, hpmaindw, ckdd, hpyxq, hpcd, ph, hpcxq, bz.
const StockLots::BatchColumns &urgingColumns()
{
    // The same five fields and the producer as for maintenance, at their places in the urging key.
    static const StockLots::BatchColumns c{{0, 2, 1, 6, 4}, 5};
    return c;
}

// What a posted check recorded: the quantity decides whether the lot is listed again, and the four
// texts replace those of the stock.
struct EarlierCheck
{
    qint64 when = 0; // wallSeconds of its day
    double hpsl = 0;
    QString ckdd, hpxx, info, bz;
};

char16_t unit(QChar c)
{
    return c.unicode();
}

// The two overloads let digits() and wallSeconds() read UTF-16 texts and the bytes of a key alike.
// The cast keeps a byte above 127 from being sign-extended.
char16_t unit(char c)
{
    return static_cast<unsigned char>(c);
}

// The digits of text[from, from + n) as a number, or -1.
template<typename View>
int digits(View text, int from, int n)
{
    // There is no check of the length here; the caller makes sure that from + n lies within the
    // text.
    int v = 0;
    for (int i = from; i < from + n; ++i) {
        const char16_t c = unit(text[i]);
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// A stored moment as the wall clock reads it, in seconds ("yyyy-mm-dd
// hh:mm:ss", else its day at midnight); false for a text that is no date.
// Kept without a time zone: the list only compares moments, and a local
// time asks the system's zone on every conversion, once for each row read.
template<typename View>
bool wallSeconds(View text, qint64 &seconds)
{
    if (text.size() < 10 || unit(text[4]) != u'-' || unit(text[7]) != u'-')
        return false;
    const QDate day(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
    if (!day.isValid())
        return false;
    int time = 0;
    // A time counts only when complete with its seconds: "2023-05-01 10:00" has 16 characters and
    // is read as midnight.
    if (text.size() >= 19 && unit(text[10]) == u' ' && unit(text[13]) == u':' && unit(text[16]) == u':') {
        const QTime t(digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2));
        if (t.isValid())
            time = t.msecsSinceStartOfDay() / 1000;
    }
    // Days times 86400 plus the time of day, the same scale as the QDateTime overload below; the
    // two must stay alike, as their results are compared.
    seconds = day.toJulianDay() * 86400 + time;
    return true;
}

qint64 wallSeconds(const QDateTime &t)
{
    return t.date().toJulianDay() * 86400 + t.time().msecsSinceStartOfDay() / 1000;
}

} // namespace

// The rows of one unit and company from the newest closing on, narrowed by the variant's kinds and
// by `more`. A row without unitid matches only an empty company id.
QList<Condition> lotRows(Connection &cn, const StockBook::StockVariant &variant, const Unit &unit,
                         const Condition &more)
{
    const Condition own = StockBook::kinds(variant) &&
                          Condition::sql(TextRule::sql(QStringLiteral("ifnull(unitid, '')")) + QStringLiteral(" = ?"),
                                         {unit.companyId}) && more;
    // The own unit's newest closing, found by seeks on the index.
    return ClosingPeriod::review(cn, unit.networkId, QString()).fromBranches(UnitScope::unit(unit.networkId), own);
}

namespace {
QList<StockBook::Sums> lotSums(Connection &cn, const StockBook::StockVariant &v, const Unit &unit,
                               const Condition &more = Condition())
{
    return StockBook::sums(cn, v, lotRows(cn, v, unit, more));
}
} // namespace

// Lists the lots with stock that were received at least 90 days ago, unless an earlier check
// excludes them. Stock and checks are matched through the ids that one KeyIds object gives to
// equal batches and producers, so both have to go through the same `ids`.
QList<MaintenanceLine> maintenanceList(Connection &cn, const Unit &unit, const QDateTime &now)
{
    StockLots::KeyIds ids(maintenanceColumns());
    const QList<StockLots::Lot> lots = StockLots::pair(lotSums(cn, StockBook::maintenanceLots(), unit), ids);
    // The batch fills the upper 32 bits and the producer the lower. Without the cast to quint32 a
    // negative producer id would spread into the batch's half.
    auto batchAndProducer = [](int batch, int producer) { return (qint64(batch) << 32) | quint32(producer); };

    // The earlier checks of the own company, the latest of each batch and
    // producer, and of each batch whatever the producer.
    QHash<qint64, EarlierCheck> byProducer, byBatch;
    // The order matters: insert() replaces an earlier entry, so the last row read, the newest
    // check, is the one that stays.
    cn.forEachRow(QStringLiteral("SELECT djrq, hpmc, hpgg, hpsl, hpcd, ph, hpyxq, ckdd, hpxx, info, hpmaindw, bz "
                                 "FROM warehouse WHERE djlx = ? AND %1 = ? ORDER BY djrq, rowid")
                      .arg(TextRule::sql(QStringLiteral("ifnull(unitid, '')"))),
                  {maintenanceType(), unit.companyId}, [&](const VariantList &r) {
                      // In the key's order: djrq, hpmc, hpgg, hpcd, hpyxq, ckdd, hpxx, info, hpmaindw, ph, bz.
                      const StockBook::Key key(QStringList{r.at(0).toText(), r.at(1).toText(), r.at(2).toText(),
                                                           r.at(4).toText(), r.at(6).toText().left(10),
                                                           r.at(7).toText(), r.at(8).toText(), r.at(9).toText(),
                                                           r.at(10).toText(), r.at(5).toText(), r.at(11).toText()});
                      EarlierCheck c{0, r.at(3).toNumber(), r.at(7).toText(), r.at(8).toText(), r.at(9).toText(),
                                     r.at(11).toText()};
                      // A check without a readable date thus counts as older than 90 days and
                      // cannot hold the lot back by its date.
                      if (!wallSeconds(QStringView(r.at(0).toText()), c.when))
                          c.when = std::numeric_limits<qint64>::min(); // no date: before every moment
                      const StockBook::Key::Parts parts = key.parts();
                      const int batch = ids.batch(parts);
                      byBatch.insert(batch, c);
                      byProducer.insert(batchAndProducer(batch, ids.producer(parts)), c);
                      return true;
                  });

    // Counted with the time of day: at 10:00 on 2023-07-01 the limit is 10:00 on 2023-04-02. A lot
    // received at that very moment is listed, one received a minute later is not.
    const qint64 due = wallSeconds(now) - 90 * 86400;
    ShownTexts shown(11);
    auto text = [&shown](const StockBook::Key::Parts &key, int column) {
        return shown.text(column, std::string_view(key[column].data(), size_t(key[column].size())));
    };
    QList<MaintenanceLine> out;
    out.reserve(lots.size());
    for (const StockLots::Lot &lot : lots) {
        qint64 received = 0;
        if (lot.quantity <= 0)
            continue;
        const StockBook::Key::Parts key = lot.key.parts();
        // A lot whose receipt date cannot be read is left out too.
        if (!wallSeconds(key[0], received) || received > due)
            continue;
        MaintenanceLine l;
        l.hpmc = text(key, 1);
        l.hpgg = text(key, 2);
        l.hpcd = text(key, 3);
        l.hpyxq = text(key, 4).left(10);
        l.ckdd = text(key, 5);
        l.hpxx = text(key, 6);
        l.info = text(key, 7);
        l.hpmaindw = text(key, 8);
        l.ph = QString::fromUtf8(key[9]);
        l.bz = text(key, 10);
        l.hpsl = lot.quantity;
        // A lot without a producer takes the newest check of its batch, whoever the producer was;
        // otherwise the producer has to match as well.
        const bool anyProducer = lot.producer == StockLots::KeyIds::noProducer;
        const auto &checks = anyProducer ? byBatch : byProducer;
        const auto it = checks.constFind(anyProducer ? lot.batch : batchAndProducer(lot.batch, lot.producer));
        if (it != checks.cend()) {
            // The lot stays in when its last check is older than the limit and recorded at least
            // the present quantity. After a check of 50 made 100 days ago, a lot of 40 is listed
            // and one of 60 is not.
            if (!(it->when < due) || lot.quantity > it->hpsl)
                continue;
            // The place, condition, opinion and note of the last check are carried over in place
            // of those from the stock rows.
            l.ckdd = it->ckdd;
            l.hpxx = it->hpxx;
            l.info = it->info;
            l.bz = it->bz;
        }
        // Numbered after the filters, so the list runs from 1 without gaps.
        l.index = int(out.size()) + 1;
        l.djrq = now.date().toString(kDate);
        out << std::move(l);
    }
    return out;
}

// Writes the list as one voucher; the commit comes after the last line, so the lines enter the
// ledger together.
void postMaintenance(Connection &cn, const QString &djid, const QList<MaintenanceLine> &lines, const Unit &unit)
{
    Transaction tx(cn);
    // Holds the identities already given out in this posting, for next() to take into account.
    QSet<QString> taken;
    for (const MaintenanceLine &l : lines) {
        const QString myid = RowIdentity::next(taken);
        taken.insert(myid);
        // The type and the company id are what maintenanceList() later searches by, and the day is
        // stored with midnight as its time. An empty expiry is stored as null.
        cn.Execute(QStringLiteral("INSERT INTO warehouse (djid, myid, djlx, \"index\", djrq, hpmc, hpgg, hpsl, hpmaindw, "
                                  "hpcd, ph, hpyxq, ckdd, hpxx, info, bz, netid, netmc, unitid, unit) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {djid, myid, maintenanceType(), qint64(l.index), l.djrq.left(10) + QStringLiteral(" 00:00:00"),
                    l.hpmc, l.hpgg, l.hpsl, l.hpmaindw, l.hpcd, l.ph,
                    l.hpyxq.isEmpty() ? Variant::null() : Variant(l.hpyxq), l.ckdd, l.hpxx, l.info, l.bz,
                    unit.networkId, unit.networkName, unit.companyId, unit.companyName});
    }
    tx.commit();
}

// Reads a posted voucher back in the order of its line numbers, with rowid deciding between equal
// ones. An id without maintenance rows gives an empty list.
QList<MaintenanceLine> postedMaintenance(Connection &cn, const QString &djid)
{
    QList<MaintenanceLine> out;
    cn.forEachRow(QStringLiteral("SELECT \"index\", djrq, hpmc, hpgg, hpsl, hpcd, ph, hpyxq, ckdd, hpxx, info, "
                                 "hpmaindw, bz FROM warehouse WHERE djlx = ? AND djid = ? ORDER BY \"index\", rowid"),
                  {maintenanceType(), djid}, [&](const VariantList &r) {
                      MaintenanceLine l;
                      l.index = int(r.at(0).toNumber());
                      l.djrq = r.at(1).toText().left(10);
                      l.hpmc = r.at(2).toText();
                      l.hpgg = r.at(3).toText();
                      l.hpsl = r.at(4).toNumber();
                      l.hpcd = r.at(5).toText();
                      l.ph = r.at(6).toText();
                      l.hpyxq = r.at(7).toText().left(10);
                      l.ckdd = r.at(8).toText();
                      l.hpxx = r.at(9).toText();
                      l.info = r.at(10).toText();
                      l.hpmaindw = r.at(11).toText();
                      l.bz = r.at(12).toText();
                      out << l;
                      return true;
                  });
    return out;
}

// The expiry day less the lead in days: 2023-12-31 with a lead of 30 gives 2023-12-01. A lead of
// 1.5 reaches back to noon of 2023-12-29 and gives that day. Without a valid expiry or a lead the
// result is empty.
QString urgeDay(const QString &expiry, const Variant &lead)
{
    const QDate day = QDate::fromString(expiry.trimmed().left(10), kDate);
    if (!day.isValid() || lead.isEmptyOrNull() || lead.toText().trimmed().isEmpty())
        return QString();
    const qint64 seconds = qint64(vb::roundHalfAway(lead.toNumber() * 86400.0));
    // On the wall clock: a lead of whole days is that many days, whatever
    // daylight saving does meanwhile.
    return QDateTime(day, QTime(0, 0), Qt::UTC).addSecs(-seconds).date().toString(kDate);
}

// Lists the lots with stock whose urge day has come, today included. A lot for which no urge day
// can be computed is listed as well. A blank `warehouse` means no restriction by warehouse.
QList<UrgingLine> urgingList(Connection &cn, const Unit &unit, const QString &warehouse, const QDate &today)
{
    // Applied to the rows before they are summed, so stock without an expiry never enters a lot
    // here.
    Condition more = Condition::sql(QStringLiteral("ifnull(hpyxq, '') <> ''"));
    if (!warehouse.trimmed().isEmpty())
        more &= Condition::sql(TextRule::sql(QStringLiteral("trim(ifnull(ckmc, ''))")) + QStringLiteral(" = ?"),
                               {warehouse.trimmed()});
    StockLots::KeyIds ids(urgingColumns());
    const QList<StockLots::Lot> lots = StockLots::pair(lotSums(cn, StockBook::urgingLots(), unit, more), ids);
    const QString todayText = today.toString(kDate);
    ShownTexts shown(9);
    auto text = [&shown](const StockBook::Key::Parts &key, int column) {
        return shown.text(column, std::string_view(key[column].data(), size_t(key[column].size())));
    };
    // The urge day and the lead by the lot's expiry and lead texts (few of
    // them).
    struct Urge
    {
        QString day;
        Variant lead;
    };
    std::unordered_map<std::string, Urge> urgeDays;
    std::string asked;
    QList<UrgingLine> out;
    out.reserve(lots.size());
    for (const StockLots::Lot &lot : lots) {
        if (lot.quantity <= 0)
            continue;
        const StockBook::Key::Parts key = lot.key.parts();
        asked.assign(key[4].data(), size_t(key[4].size()));
        // The zero byte keeps the two texts apart; joined directly, "ab" with "c" and "a" with
        // "bc" would share one entry.
        asked.push_back('\0');
        asked.append(key[7].data(), size_t(key[7].size()));
        auto known = urgeDays.find(asked);
        if (known == urgeDays.end()) {
            const QString expiry = QString::fromUtf8(key[4]).left(10);
            // An empty lead becomes null and leaves the urge day empty, while a text that is no
            // number is read as 0 and makes the expiry day itself the urge day.
            const Variant lead = key[7].isEmpty() ? Variant::null() : Variant(QString::fromUtf8(key[7]).toDouble());
            known = urgeDays.emplace(asked, Urge{urgeDay(expiry, lead), lead}).first;
        }
        const QString &urge = known->second.day;
        // Both are yyyy-MM-dd texts, so the text order is the order of the days.
        if (!urge.isEmpty() && urge > todayText)
            continue;
        UrgingLine l;
        l.hpmc = text(key, 0);
        l.hpgg = text(key, 1);
        l.hpmaindw = text(key, 2);
        l.ckdd = text(key, 3);
        l.hpyxq = text(key, 4).left(10);
        l.hpcd = text(key, 5);
        l.ph = QString::fromUtf8(key[6]);
        l.hpcxq = known->second.lead;
        l.bz = text(key, 8);
        l.quantity = lot.quantity;
        out << std::move(l);
    }
    return out;
}

namespace {
Variant textOrNull(const QString &text)
{
    return text.isEmpty() ? Variant::null() : Variant(text);
}
} // namespace

FooterList::Sheet maintenanceSheet(const QList<MaintenanceLine> &lines)
{
    FooterList::Sheet s;
    s.name = QStringLiteral("库存商品养护检查记录");
    s.title = s.name;
    s.titles = QStringList{"序号", "检查日期", "品名", "规格", "数量", "生产企业", "生产批号/中药自定义号", "有效期",
                           "存放地点", "外观及包装质量情况", "处理意见", "备注"};
    // Counted from 1, these are 检查日期 and 有效期. The values of each line below must keep the order of
    // the titles, or the wrong columns would be written as dates.
    s.dateColumns = {2, 8};
    s.footer = QStringLiteral("养护员：");
    s.footerColumn = 10;
    for (const MaintenanceLine &l : lines)
        s.lines << VariantList{qint64(l.index), l.djrq, l.hpmc, l.hpgg, l.hpsl, l.hpcd, l.ph, textOrNull(l.hpyxq),
                               l.ckdd, l.hpxx, l.info, l.bz};
    return s;
}

FooterList::Sheet urgingSheet(const QList<UrgingLine> &lines)
{
    FooterList::Sheet s;
    s.name = QStringLiteral("药品催销表");
    s.title = QStringLiteral("有效期使用期药品催销表");
    s.titles = QStringList{"品名", "规格", "单位", "数量", "件数", "储存地点", "有效期、使用期", "生产企业", "备注"};
    s.dateColumns = {7};
    s.footer = QStringLiteral("仓库负责人：");
    s.footerColumn = 4;
    // 件数 has no value in an urging line; the null keeps its column in place, so the later values
    // stay under their titles and the expiry in column 7.
    for (const UrgingLine &l : lines)
        s.lines << VariantList{l.hpmc, l.hpgg, l.hpmaindw, l.quantity, Variant::null(), l.ckdd, textOrNull(l.hpyxq),
                               l.hpcd, l.bz};
    return s;
}

} // namespace GspLists
