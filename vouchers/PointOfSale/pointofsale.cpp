/*
 * Holds the point of sale's rules and hands them to the voucher frame, which does the numbering
 * and posting. For a posting, spec() turns the kind, prefix and doses into a voucher description,
 * and context() joins that description to the header, the lines and the unit's values on the hub.
 * writeLine() and spec() both use lineSpec(), so lines are entered and posted under the same
 * rules. The settings functions stand apart and work on posset through the process connection.
 */
#include "pointofsale.h"

#include "vouchers/frame/stockvoucher.h"
#include "vouchers/frame/voucherfields.h"

#include "common/stockbook.h"
#include "common/vouchertypes.h"

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/vbhelpers.h"

namespace PointOfSale {

using namespace VoucherFrame;

namespace {

const QString ReturnPrefix = QStringLiteral("XSTH");

// keptCode names the column for the code that goes with the box's name, as ckbm goes with ckmc.
// Without it the field's keptCode keeps its default.
HeaderField headerField(int box, const char *column, const char *keptCode = nullptr)
{
    HeaderField f;
    f.box = box;
    f.column = QString::fromLatin1(column);
    if (keptCode)
        f.keptCode = QString::fromLatin1(keptCode);
    return f;
}

// The doses multiply the quantities and the amount of every row posted;
// hpsl and hpje keep two decimals, as the line writer stores them.
void applyDoses(Recordset &rows, double doses)
{
    // A null stays null instead of turning into 0. The cents flag rounds the product: an hpje of
    // 2.35 at 3 doses gives 7.05, while an shpsl of 0.125 becomes 0.375 with its third decimal
    // kept.
    const auto times = [&rows, doses](const char *column, bool cents) {
        const QString c = QString::fromLatin1(column);
        const Variant v = rows.value(c);
        if (v.isNull())
            return;
        const double x = v.toNumber() * doses;
        rows.setValue(c, cents ? vb::roundHalfAway(x, 2) : x);
    };
    for (rows.MoveFirst(); !rows.Eof(); rows.MoveNext()) {
        times("hpsl", true);
        times("shpsl", false);
        times("hpje", true);
        rows.Update();
    }
    // The loop ends past the last row, so the cursor is put back for whoever reads the rows next.
    rows.MoveFirst();
}

QString text(const VariantList &row, int i) { return row.value(i).toText(); }

} // namespace

bool WarehouseExists(const QString &code, const QString &name)
{
    bool found = false;
    ProcessConnection::get()->forEachRow(QStringLiteral("SELECT 1 FROM BaseCK WHERE ckbm = ? AND ckmc = ? LIMIT 1"),
                                         {vb::Trim(code), vb::Trim(name)}, [&found](const VariantList &) {
                                             found = true;
                                             return false;
                                         });
    return found;
}

std::optional<Settings> loadSettings()
{
    auto cn = ProcessConnection::get();
    std::optional<Settings> s;
    cn->forEachRow(QStringLiteral("SELECT DjBm, Dt, CkBm, CkMC, DwMc, ZyMc, fkfs, bz FROM posset ORDER BY rowid LIMIT 1"), {},
                   [&s](const VariantList &r) {
                       // Settings is filled by position, so the SELECT list and the order of the
                       // struct's fields must change together.
                       s = Settings{text(r, 0), text(r, 1), text(r, 2), text(r, 3),
                                    text(r, 4), text(r, 5), text(r, 6), text(r, 7)};
                       return false;
                   });
    // The check waits until the SELECT on posset has ended, so the DELETE never runs inside that
    // walk.
    if (s && !WarehouseExists(s->warehouseCode, s->warehouseName)) {
        cn->Execute(QStringLiteral("DELETE FROM posset"));
        return std::nullopt;
    }
    return s;
}

// The lookup takes the lowest rowid, as loadSettings() does, so both work on the same row. It
// shares a transaction with the write, and the commit is reached only if neither throws.
void saveSettings(const Settings &s)
{
    auto cn = ProcessConnection::get();
    Transaction tx(*cn);
    Variant first;
    cn->forEachRow(QStringLiteral("SELECT rowid FROM posset ORDER BY rowid LIMIT 1"), {}, [&first](const VariantList &r) {
        first = r.value(0);
        return false;
    });
    VariantList values{s.prefix, s.date, s.warehouseCode, s.warehouseName, s.customer, s.handler, s.payment, s.remark};
    if (first.isEmptyOrNull()) {
        cn->Execute(QStringLiteral("INSERT INTO posset (DjBm, Dt, CkBm, CkMC, DwMc, ZyMc, fkfs, bz) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    values);
    } else {
        // The eight values follow the column order of both statements; the rowid is added as the
        // ninth, for the WHERE.
        values << first;
        cn->Execute(QStringLiteral("UPDATE posset SET DjBm = ?, Dt = ?, CkBm = ?, CkMC = ?, DwMc = ?, ZyMc = ?, fkfs = ?, bz = ? "
                                   "WHERE rowid = ?"),
                    values);
    }
    tx.commit();
}

const QStringList &lineColumns()
{
    static const QStringList columns =
        QStringLiteral("hpmc hpsl hpdj hpje djbm djrq ckmc zymc fkfs fkje bz djid myid ckbm zybm hpbm djlx dwmc dwbm "
                       "netmc netid hpsubdw hpmaindw hpxx hpzk hpjs hpdw hppzwh hpcd hpgg hpyxq hpcxq shpsl shpdj "
                       "hpyszl ph unitid unit")
            .split(QLatin1Char(' '));
    return columns;
}

const LineEditorSpec &lineSpec()
{
    static const LineEditorSpec spec = [] {
        LineEditorSpec l;
        l.columns = lineColumns();
        l.price = PriceKind::TextBox;
        l.batch = BatchKind::Typed;
        l.expiry = true;
        l.storeRecentPrices = false;
        // These numbers count the entry's boxes and are separate from HeaderBox: 2 is the quantity
        // here but the warehouse there.
        l.barcodeBox = 0;
        l.goodsBox = 1;
        l.quantityBox = 2;
        l.priceBox = 3;
        l.discountBox = 4;
        l.expiryBox = 7;
        l.batchBox = -1;
        l.infoBox = -1;
        return l;
    }();
    return spec;
}

// A null batch in the ledger compares as empty text and case is ignored, so "a1" finds "A1". Rows
// of the same djrq are decided by the higher rowid. An expiry stored as text is cut to its first
// ten characters, which drops a time of day.
QString batchExpiry(Connection &cn, const QString &goodsCode, const QString &goodsName, const QString &batch)
{
    // The goods' rows found on the goods index, newest first; the first of
    // the batch that came in with an expiry is read. The text, with the
    // inbound rule written into it, is made once.
    static const QString statement = StockBook::sideStatement(
        StockBook::stocktakeBook(),
        QStringLiteral("SELECT hpyxq FROM warehouse WHERE hpbm = ? AND hpmc = ? AND ifnull(ph, '') = ? COLLATE NOCASE "
                       "AND ifnull(hpyxq, '') <> '' AND %1 > 0 ORDER BY djrq DESC, rowid DESC LIMIT 1"));
    QString expiry;
    cn.forEachRow(statement, {goodsCode, goodsName, batch},
                  [&](const VariantList &r) {
                      const Variant day = r.at(0);
                      expiry = day.type() == Variant::Type::Date ? vb::dayText(day.toDate().date())
                                                                 : vb::Trim(day.toText()).left(10);
                      return false;
                  });
    return expiry;
}

// Neither adds nor stores a row: the caller makes the row current first and calls Update()
// afterwards.
void writeLine(Recordset &lines, const VoucherLines::GoodsLine &line)
{
    VoucherLines::writeGoodsLine(lines, line, lineSpec(), true);
}

// Doses of 0 mean that no doses were given, so the plain sum is answered and not 0. The product is
// not rounded here.
double total(Recordset &lines, double doses)
{
    const double sum = VoucherFields::total(lines, QStringLiteral("hpje"));
    return doses != 0 ? sum * doses : sum;
}

bool paidCovers(double paid, double total)
{
    return vb::roundHalfAway(paid * 100) >= vb::roundHalfAway(total * 100);
}

QString prefixOf(Kind kind, const QString &salePrefix)
{
    return kind == Kind::Sale ? vb::Trim(salePrefix) : ReturnPrefix;
}

VoucherTypeSpec spec(Kind kind, const QString &salePrefix, double doses)
{
    VoucherTypeSpec s;
    const bool sale = kind == Kind::Sale;
    s.typeWord = QString::fromUtf8(sale ? VoucherType::Sale : VoucherType::SaleReturn);
    s.caption = QStringLiteral("Pos机销售");
    s.formName = QStringLiteral("frmWorkPosSale");
    s.prefix = prefixOf(kind, salePrefix);
    s.progId = QStringLiteral("PlumeWorkPosSale.clsWorkPosSale");
    s.dateKind = DateKind::DateTime;
    // The number in the header is therefore a proposal that the posting may replace.
    s.numberTakenInPosting = true;
    HeaderField paid = headerField(PaidBox, "fkje");
    paid.showAsAmount = true;
    s.header = {headerField(WarehouseBox, "ckmc", "ckbm"), headerField(HandlerBox, "zymc", "zybm"),
                headerField(CustomerBox, "dwmc", "dwbm"), headerField(PaymentBox, "fkfs"),
                headerField(RemarkBox, "bz"), paid};
    if (sale) {
        s.postChecks = {PostCheck::NoLine, PostCheck::Lines, PostCheck::Lock};
        s.noLineFocus = -1;
        s.linesIncompleteMessage = QStringLiteral("记录中数量或单价或生产批号为空");
        s.linesIncompleteFocus = -1;
    } else {
        // A return has no Lines check, so a line with a zero price or without a batch can be
        // returned. An empty return sends the focus to the barcode box.
        s.postChecks = {PostCheck::NoLine, PostCheck::Lock};
        s.noLineMessage = QStringLiteral("记录数为空，请增加药品");
        s.noLineFocus = lineSpec().barcodeBox;
    }
    s.line = lineSpec();
    s.followUp = StockVoucher::pointOfSaleFollowUp(sale ? StockVoucher::outboundReview(QString())
                                                        : StockVoucher::returnedGoods(QString()));
    if (doses != 0) {
        // The hook lives on in the returned spec, so it holds its own copy of the doses. With
        // doses of 0 no hook is set and the rows are posted as entered.
        s.hooks.shapeRows = [doses](Recordset &rows, const PostingContext &ctx) {
            applyDoses(rows, doses);
            return QStringList{ctx.djid};
        };
    }
    return s;
}

// Reserves nothing: a posting made in the meantime can take the same number.
QString nextNumber(Kind kind, const QString &salePrefix, const QString &date)
{
    return VoucherPosting::nextNumber(spec(kind, salePrefix), date);
}

PostingContext context(const VoucherTypeSpec &spec, const QString &djid, const Header &h, Recordset *lines)
{
    PostingContext c;
    // The context keeps the address of the spec, so the spec must be a named object that outlives
    // it; a temporary would leave the pointer dangling. The lines are held by pointer too.
    c.spec = &spec;
    c.djid = djid;
    c.number = h.number;
    c.dateText = h.date;
    c.keptDateTime = h.dateTime;
    c.boxes = {{WarehouseBox, h.warehouse}, {HandlerBox, h.handler}, {CustomerBox, h.customer},
               {PaymentBox, h.payment},     {RemarkBox, h.remark},   {PaidBox, h.paid}};
    // The code comes from the settings, since the box holds just the name. The handler and
    // customer codes get no kept value here.
    c.kept = {{QStringLiteral("ckbm"), h.warehouseCode}};
    c.networkId = clsMemory::readSys(HubSys::NetworkId).toText();
    c.networkName = clsMemory::readSys(HubSys::NetworkName).toText();
    c.companyId = clsMemory::readSys(HubSys::CompanyId).toText();
    c.companyName = clsMemory::readSys(HubSys::CompanyName).toText();
    c.lines = lines;
    return c;
}

} // namespace PointOfSale
