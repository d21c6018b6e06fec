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
inline constexpr char Payment[] = "付款";
inline constexpr char Receipt[] = "收款";
inline constexpr char OpeningBalance[] = "应收应付期初数";
inline constexpr char Expense[] = "费用开支";
inline constexpr char Income[] = "一般收入";
inline constexpr char AssetPurchase[] = "资产购置";
inline constexpr char AssetSale[] = "资产变卖";
inline constexpr char Depreciation[] = "资产折旧";
inline constexpr char PrepaidIncurred[] = "待摊费用发生";
inline constexpr char PrepaidAmortised[] = "待摊费用摊销";
inline constexpr char Journal[] = "记帐凭证";
// Month-end closing rows: the goods balances, the money balances and the
// balance sheet of a closing.
inline constexpr char GoodsClosing[] = "物流月结";
inline constexpr char MoneyClosing[] = "钱流月结";
inline constexpr char BalanceClosing[] = "资产负债";

} // namespace VoucherType

// Roles of an assembly or splitting line (`cklx`).
namespace LineRole {
inline constexpr char Product[] = "成品";
inline constexpr char Material[] = "原料";
} // namespace LineRole
