#pragma once
// Look-ups behind typed codes and names, and the details that vouchers
// print: warehouses, partners, goods and staff by code or name, accounts of
// the chart within a category, the names on an account's path, a partner's
// and the own company's details, goods by bar code and a batch's expiry.
//
// A value missing in the row (Null) reads as the empty text or 0.

#include <QString>

namespace mOften {

// What a look-up of a master record hands back. ResolveBaseRecord writes
// only what its table gives (the code; the extra of BaseCK, BaseDW and
// BaseHP; the goods fields of BaseHP) and leaves the rest as the caller set
// it; FindGoodsByBarcode writes the code, the extra and the goods fields.
struct BaseRecord
{
    QString code;
    QString extra;          // BaseCK: NetId; BaseDW: XkZh; BaseHP: HpSubDw (unit conversion)
    QString mainUnit;       // HpDw
    double price = 0;       // HpDj
    double discount = 0;    // HpZk, percent
    QString packSize;  // HpGG
    double urgingDays = 0;  // leading number of Hpcxq
    QString approvalNumber; // Hppzwh
    QString manufacturer;   // Hpcd
    QString acceptanceKind; // HpYsZl
    QString salesUnit;      // xsdw
};

// Resolves typed text in one of the master tables BaseCK (ckbm, ckmc),
// BaseDW (dwbm, dwmc), BaseHP (hpbm, hpmc) and BaseZY (zybm, zymc); the
// table is named without regard to case, any other table or column pair
// resolves nothing. A code held by exactly one row resolves to it; a code
// held by several resolves nothing (and never falls back to the name);
// otherwise the first row of that name. Returns the name, empty when
// nothing resolved (then `record` is untouched).
QString ResolveBaseRecord(const QString &typed, const QString &codeColumn, const QString &nameColumn,
                          const QString &table, BaseRecord &record);

// Resolves an account of BaseHjkm by code (exactly one) or name (the
// first) within a category:
//   "付款方式"  under 银行存款 (directly under the top-level 资产合计), and every account named 现金;
//   "费用类型"  under 营业费用, 管理费用 and 财务费用 (directly under 支出类);
//   "收入类型"  under 营业外收入 (directly under 收入类);
//   "固定资产"  under 固定资产 (directly under 资产合计);
//   any other   the whole chart.
// An account is under an anchor when it is the anchor or the anchor's
// MyID is one of the segments of its Kmzl path. An anchor missing from the
// chart allows nothing. On success writes the account code and the names
// of its top-level and level-2 accounts (its own name when it is itself at
// level 2; both empty for a top-level account) and returns its name.
QString ResolveAccount(const QString &typed, const QString &category, QString &code, QString &topName,
                       QString &level2Name);

// The names of the first two accounts of a Kmzl path ("id1\id2\…"). Both
// names are emptied first. An empty path answers false; a path of one
// identity answers whether that account exists; a longer one answers true
// (a missing account leaves its name empty).
bool GetAccountPathNames(const QString &path, QString &firstName, QString &secondName);
// The name of the first account of a path; an empty path gives the default
// name, an unknown first account leaves `name` unchanged. Always true.
bool GetAccountNameByPath(const QString &path, const QString &defaultName, QString &name);

// Address, telephone and licence number of the first partner of that name;
// no such partner leaves them unchanged.
void GetPartnerDetails(const QString &partnerName, QString &address, QString &telephone, QString &licence);
// The own company's name, address, telephone and licence number from the
// first row of Login_Self; no row leaves them unchanged.
void GetOwnCompanyDetails(QString &companyName, QString &address, QString &telephone, QString &licence);

// The goods of a bar code. Exactly one goods item: fills `record` and
// returns its name. None or several: clears every field of `record` (texts
// empty, numbers 0) and returns the empty text.
QString FindGoodsByBarcode(const QString &barcode, BaseRecord &record);

// The goods of a BaseHp MyID (the goods picker's answer): fills `record` and
// returns its name; an identity no row has leaves `record` and returns "".
QString FindGoodsById(const QString &myId, BaseRecord &record);
// The expiry date ("yyyy-mm-dd") and approval number of the first inbound
// row of the goods and batch, of any unit; empty texts when the batch was
// never received.
void GetBatchDetails(const QString &goodsCode, const QString &goodsName, const QString &batch, QString &expiry,
                     QString &approvalNumber);

} // namespace mOften
