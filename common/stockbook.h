#pragma once
// StockBook: the one stock engine of the ledger. Every stock figure (the
// batch list, the month-end goods review and stock value, the stock query,
// the alarm, the stocktake's book stock, the company overview) is this
// engine run with a variant: a table of voucher kinds (which rows count on
// which side, with which quantity, and which enter the average cost), the
// columns an item is keyed by, how a closing row that carries no quantity
// counts, and how the pairing rounds. A variant is data; the engine is one
// grouped, parameterised query over `warehouse` plus the pairing in memory.
//
// Per item (key), over the rows of the caller's condition:
//   inbound   quantity and signed amount of the rows counted inbound
//   outbound  the same for the rows counted outbound
//   cost      quantity and amount of the rows that make the average cost:
//             the inbound rows (purchase returns negated) and the carried
//             running inbound totals of closing rows (`shpsl`, `shpdj`)
// The signed amount of a row is `hpje` when `hpsl` > 0, −`hpje` when
// `hpsl` < 0 and |`hpje`| when `hpsl` is 0. Key columns read Null as the
// empty text and group without regard to case (as the ledger compares).
//
// The pairing (book): an item with inbound rows or cost rows has
//   cost  = cost amount / cost quantity, to 0.001 (0 for no quantity);
//   stock = inbound − outbound (to 0.01 when the variant says and the item
//           went out), the inbound quantity when it never went out;
//   value = stock × cost when stock > 0 (to 0.01 when the variant says);
//   book  = inbound amount (to 0.001) − outbound amount.
// An item that only went out has stock −outbound (to 0.01), cost outbound
// amount / outbound quantity (0.001; 0 when the stock rounds to 0), value 0
// and book −outbound amount; such items follow the others.
//
// Adding a variant: write a function returning a `StockVariant` (below, beside
// the others) with its kinds, key and rounding; build the caller's
// condition with `kinds(variant)` inside it (for ClosingPeriod, as its
// `own` condition, so the index serves every unit's branch); call `sums`
// and then `book`, or read the sums directly when the variant needs no
// pairing (the batch list). A difference that the flags below cannot say
// becomes a new flag or side, never a second engine.

#include "core/PlumeSuperData/condition.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

class Connection;

namespace StockBook {

enum class Side {
    In,         // inbound
    InNegated,  // inbound, quantity and amount negated (purchase returns)
    Out,        // outbound
    BySign,     // hpsl > 0 inbound, hpsl < 0 outbound, 0 on neither side (opening stock)
    ByRole,     // trimmed cklx "成品" inbound, "原料" outbound, else neither (assembly, splitting)
    ByMaterial, // trimmed cklx "原料" outbound, any other role inbound (assembly, splitting)
    Closing,    // hpsl > 0 inbound, hpsl < 0 outbound, hpsl = 0 by the variant's tie
    Neither     // selected, counted on no side
};

enum class Quantity {
    Base,    // shpsl, the quantity in the base unit
    AbsBase, // |shpsl| (opening stock stores a signed quantity)
    AbsLine, // |hpsl| (a closing row's balance; its shpsl is the running inbound total)
    Line,    // hpsl with its sign (a closing row's balance counted inbound)
    LineSign // |shpsl| with the sign of hpsl (opening stock counted on one side)
};

enum class Cost {
    None,    // never in the average cost
    Counted, // when counted inbound: its counted quantity and amount
    Carried  // a closing row: its stored running inbound quantity shpsl and amount shpdj;
             // a row that stores either counts as a cost row even at 0 (the
             // item had inbound rows before the closing), one that stores
             // neither does not
};

struct Kind
{
    const char *type;
    Side side;
    Quantity quantity;
    Cost cost;
};

// A closing row with hpsl 0.
enum class ClosingTie {
    ByAmount,       // inbound when hpje >= 0, outbound when hpje < 0
    Neither,        // on neither side
    ByNonZeroAmount, // inbound when hpje > 0, outbound when hpje < 0, neither at 0
    // inbound when the row carries an inbound total (shpsl or shpdj stored:
    // the item had inbound rows before the closing), outbound otherwise, so
    // that the item is paired as it would be without the closing
    ByInbound
};

struct StockVariant
{
    const char *name;
    QList<Kind> kinds;
    QStringList key;          // the columns an item is keyed by
    ClosingTie tie = ClosingTie::ByAmount;
    bool roundPairedStock = true; // stock in − out to 0.01 when the item went out
    bool roundValue = true;       // stock × cost to 0.01
    bool trimKeys = false;        // key columns compared without surrounding blanks
    // Counted rows enter the average cost with their posted amount hpje
    // rather than the signed amount.
    bool costAtPostedAmount = false;
};

// The variants, each with the use it serves.
// Month-end goods review: per goods, pack size, warehouse, batch and
// base unit; the stock of an item that went out is not rounded.
const StockVariant &goodsReview();
// Month-end stock value: per goods, pack size and base unit
// (warehouses and batches together); the value is not rounded.
const StockVariant &stockValue();
// The batch list of a goods item: per batch, over the own unit's rows;
// transfers move stock between the unit's own warehouses and count on
// neither side; no cost.
const StockVariant &batchList();
// The stocktake's book stock: per warehouse, goods code, goods name and
// batch (trimmed), transfers counted, no cost; the stock is in − out.
const StockVariant &stocktakeBook();
// The stocktake's inbound prices: the inbound rows of every warehouse per
// goods code, goods name, batch and expiry (trimmed); a closing row counts
// when its balance is positive, opening stock of either sign with the sign
// of its quantity, a purchase return as negative inbound (as the closings'
// running inbound totals count it).
const StockVariant &stocktakePrice();

// The stock query: per goods code, name, pack size and base unit (every
// warehouse of the scope together); stock and value to 0.01. A closing row
// without quantity counts inbound when it carries an inbound total and
// outbound otherwise (ClosingTie::ByInbound), so that an item is paired as it
// would be without the closing.
const StockVariant &stockQuery();
// The stock query's older build: per goods code, name and base unit (pack
// sizes together); the average cost takes the posted amounts. Purchase
// returns lower the inbound side and the cost, as the closings' running
// inbound totals do, so that the cost is the same with or without closings.
const StockVariant &olderStockQuery();

// The stock alarm: the signed stock per unit (netid), warehouse, goods code
// and base unit. Every row counts with its sign: opening stock by the sign
// of hpsl with its base quantity (the voucher stores that unsigned),
// assembly and splitting inbound unless the line is a material ("原料"),
// a closing row its balance hpsl; no rounding (the alarm rounds its totals).
const StockVariant &alarm();
// Stock lots of the own unit for the GSP lists: inbound and outbound sums per
// lot, to be paired per batch (reports/StockLots). Opening stock and
// closing rows count by their sign with their magnitude; transfers count.
// The maintenance record keys a lot by inbound moment, goods, pack size,
// producer, expiry, storage place, the three check texts, base unit and
// batch, and counts a closing row of no quantity by its amount (>= 0 in).
const StockVariant &maintenanceLots();
// The expiry urging list keys a lot by goods, pack size, base unit, storage
// place, expiry, producer, batch, urge lead and remark; a closing row of no
// quantity and no amount counts on neither side.
const StockVariant &urgingLots();

// djlx IN (the variant's types), for the caller's condition.
Condition kinds(const StockVariant &variant);

// The key of an item: its texts as read (Null as the empty text; without
// surrounding blanks where the variant trims them), as UTF-8 bytes, each
// text followed by a zero byte. A pass keeps every item's key in one store
// that its items share, so that an item costs no text of its own until a
// caller asks for one (a line shown): callers that only compare or number
// keys read the bytes (`part`).
class Key
{
public:
    Key() = default;
    // A key of these texts, in a store of its own.
    explicit Key(const QStringList &texts);
    // The key at `from` in a pass's store: `size` bytes holding `count` texts.
    Key(const QByteArray &store, qsizetype from, qsizetype size, int count)
        : m_store(store), m_from(from), m_size(size), m_count(count)
    {
    }

    int size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // Text i's bytes (UTF-8; empty when there is no text i).
    QByteArrayView part(int i) const;
    // Text i (empty when there is no text i).
    QString value(int i) const { return QString::fromUtf8(part(i)); }
    QString at(int i) const { return value(i); }
    QStringList texts() const;
    // Every text's bytes, in order (one walk over the key).
    using Parts = QVarLengthArray<QByteArrayView, 16>;
    Parts parts() const;
    // Every text, each followed by a zero byte.
    QByteArrayView bytes() const { return QByteArrayView(m_store).sliced(m_from, m_size); }

    friend bool operator==(const Key &a, const Key &b) { return a.bytes() == b.bytes(); }
    friend bool operator!=(const Key &a, const Key &b) { return !(a == b); }
    friend bool operator==(const Key &a, const QStringList &b) { return a.texts() == b; }

private:
    QByteArray m_store;
    qsizetype m_from = 0, m_size = 0;
    int m_count = 0;
};

struct Sums
{
    Key key;
    double inQty = 0, inAmount = 0;
    double outQty = 0, outAmount = 0;
    double costQty = 0, costAmount = 0;
    int inRows = 0, outRows = 0, costRows = 0;
    QList<double> extras; // the caller's extra sums, in their order
};

// A further per-row number summed per item beside the stock sums, as an SQL
// expression over the row's columns (its values bound in order); Null adds
// nothing.
struct Extra
{
    QString expression;
    VariantList params;
};

// One grouped pass: the sums of every item over the rows of `rows` (which
// must select the variant's types), in key order. Items whose rows count
// nowhere are left out. `source` is the table the rows are read from, a text
// of the program: "warehouse NOT INDEXED" reads a range of rowids (the rows
// appended since a rowid) without the voucher type indexes.
QList<Sums> sums(Connection &cn, const StockVariant &variant, const Condition &rows, const QList<Extra> &extras = {},
                 const QString &source = QStringLiteral("warehouse"));
// The same over rows given as disjoint branches (a unit's range each, as
// ClosingPeriod's *Branches give them): each branch is read on its own, so
// that an index range serves it, and the rows are summed in one pass.
QList<Sums> sums(Connection &cn, const StockVariant &variant, const QList<Condition> &branches,
                 const QList<Extra> &extras = {}, const QString &source = QStringLiteral("warehouse"));
// Where a pass's rows are held to the variant's types: by its text (the
// caller's condition holds `kinds`), or by the pass itself, which then passes
// over every row whose type the variant does not count, as `kinds` would
// leave it out. Over one goods item's rows (the batch list) the test in
// memory costs less than SQLite's IN test of each row.
enum class Types { InText, InPass };
// What a pass reads: the quantities and amounts, or the quantities alone
// (the batch list: the row's amount is read only where a rule of the
// variant tells a side by it, and the sums' amounts and costs stay 0).
enum class Reads { QuantitiesAndAmounts, Quantities };
// The same pass from its text and values as passSql made them, for a caller
// that makes the text once and runs it with other values (a window's batch
// list); `extras` and `reads` are those the text was made with.
QList<Sums> sumsOfPass(Connection &cn, const StockVariant &variant, const QString &sql, const VariantList &params,
                       const QList<Extra> &extras = {}, Types types = Types::InText,
                       Reads reads = Reads::QuantitiesAndAmounts);
// The text of the pass `sums` reads (its parameters appended to `params`):
// per branch the kinds' columns (djlx, hpsl, shpsl, hpje, shpdj, cklx), the
// key columns and the extras, joined by UNION ALL; empty for no branch.
QString passSql(const StockVariant &variant, const QList<Condition> &branches, const QList<Extra> &extras,
                const QString &source, VariantList &params, Reads reads = Reads::QuantitiesAndAmounts);
// The same sums grouped by SQL itself, the kinds' rules written as SQL
// (sideSql and the others): the reference that `sums` is compared with.
QList<Sums> sumsInSql(Connection &cn, const StockVariant &variant, const Condition &rows,
                      const QList<Extra> &extras = {}, const QString &source = QStringLiteral("warehouse"));

struct Line
{
    Key key;
    double stock = 0;
    double cost = 0;
    double value = 0;
    double book = 0;
    bool outOnly = false;
    Sums sums;
};

// The pairing: the items with inbound or cost rows in key order, then the
// items that only went out in key order.
QList<Line> book(const StockVariant &variant, const QList<Sums> &sums);
// The sum of the lines' values.
double totalValue(const QList<Line> &lines);

// The SQL of a row's side (+1, −1 or 0) and signed amount under a variant,
// for engines that read rows one by one (the cost of sales); parameters are
// appended in the order of the text.
QString sideSql(const StockVariant &variant, VariantList &params);
// A fragment of the program's SQL with its values written into it as
// literals, for a statement made once and run again: only for values that
// are the program's own words (voucher types, line roles), never outside
// input. The statement then binds only the values that change, and SQLite
// compares constants. The fragment holds no quoted text: each "?" is a
// value's place.
QString writtenSql(const QString &fragment, const VariantList &values);
// A statement around a variant's side rule, for a look-up made once and run
// again: `text` with "%1" standing for sideSql written with its values.
QString sideStatement(const StockVariant &variant, const QString &text);
QString quantitySql(const StockVariant &variant, VariantList &params);
QString signedAmountSql();
QString costQuantitySql(const StockVariant &variant, VariantList &params);
QString costAmountSql(const StockVariant &variant, VariantList &params);

} // namespace StockBook
