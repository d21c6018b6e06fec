#pragma once
// Voucher type words (`djlx` of a voucher line) that the common helpers
// and the ledger's sums name.

namespace VoucherType {

inline constexpr char Purchase[] = "进货";
inline constexpr char PurchaseReturn[] = "进货退货";
inline constexpr char Sale[] = "销售";
inline constexpr char SaleReturn[] = "销售退货";
inline constexpr char StocktakeSurplus[] = "盘点报溢";
inline constexpr char StocktakeLoss[] = "盘点报损";
inline constexpr char OpeningStock[] = "药品期初数";
inline constexpr char Assembly[] = "药品组装";
inline constexpr char Splitting[] = "药品拆分";
inline constexpr char TransferIn[] = "调拨调入";
inline constexpr char TransferOut[] = "调拨调出";
// Month-end closing rows: the goods balances and the money balances.
inline constexpr char GoodsClosing[] = "物流月结";
inline constexpr char MoneyClosing[] = "钱流月结";

} // namespace VoucherType

// Roles of an assembly or splitting line (`cklx`).
namespace LineRole {
inline constexpr char Product[] = "成品";
inline constexpr char Material[] = "原料";
} // namespace LineRole
