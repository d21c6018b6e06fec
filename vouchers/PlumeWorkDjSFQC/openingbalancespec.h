#pragma once
// The opening receivables and payables voucher: one line per partner with
// its signed opening balance, one such line per partner in the network.
#include "vouchers/frame/voucherspec.h"

namespace OpeningBalance {

VoucherFrame::VoucherTypeSpec spec();

// The stored balance of a line from its receivable and payable boxes
// (trimmed texts): both given, their difference; one alone, itself (the
// payable negative; 0 when it is no number). Both empty give no balance.
std::optional<double> balance(const QString &receivable, const QString &payable);
// What the two boxes show of a stored balance: a positive one in the
// receivable box, a negative one as its size in the payable box, 0 in both.
QPair<QString, QString> shownBalance(const Variant &stored);

// 1 when a posted opening line of the network carries the partner code,
// else 0.
int Checkdw(const QString &partnerCode, const QString &networkId);

} // namespace OpeningBalance
