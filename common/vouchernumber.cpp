#include "vouchernumber.h"

#include "internal.h"
#include "vouchertypes.h"

#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

namespace mOften {

namespace {

// The own unit, read from the hub once and again after the hub says it
// changed: a number is worked out or checked many times a session.
QString ownUnit()
{
    return detail::sharedText(HubSys::CompanyId);
}

// The look-ups read through the process connection's streaming reader: a
// number or a count needs no recordset.
bool numberUsed(const QString &number, const QString &unitId)
{
    const QString sql = QStringLiteral("SELECT 1 FROM warehouse WHERE djbm = ? AND unitid = ? LIMIT 1");
    return ProcessConnection::get()->forEachRow(sql, {vb::Trim(number), unitId},
                                                [](const VariantList &) { return false; }) > 0;
}

// The day's count of posted vouchers of the types, plus one, stepping past
// numbers already taken.
QString nextNumber(const QString &prefix, const QStringList &types, const QString &dateText)
{
    const QDate day = vb::IsDate(dateText) ? vb::parseDate(dateText).date() : vb::now().date();
    const QString unitId = ownUnit();

    QString typeMarks = QStringLiteral("?");
    VariantList params{types.first()};
    for (int i = 1; i < types.size(); ++i) {
        typeMarks += QStringLiteral(", ?");
        params.append(types.at(i));
    }
    params << unitId << vb::dayText(day) + QStringLiteral(" 00:00:00") << vb::dayText(day) + QStringLiteral(" 23:59:59");

    const QString sql = QStringLiteral("SELECT count(DISTINCT djid) FROM warehouse WHERE djlx IN (%1) AND unitid = ? "
                                       "AND djrq >= ? AND djrq <= ?")
                            .arg(typeMarks);
    qint64 count = 0;
    ProcessConnection::get()->forEachRow(sql, params, [&](const VariantList &row) {
        count = row.at(0).toInt64();
        return false;
    });

    const QString stem = prefix + day.toString(QStringLiteral("yyyyMMdd"));
    QString number;
    do
        number = stem + QString::number(++count);
    while (numberUsed(number, unitId));
    return number;
}

} // namespace

QString GetNextVoucherNumber(const QString &prefix, const QString &voucherType, const QString &dateText)
{
    if (voucherType.isEmpty())
        return QString();
    return nextNumber(prefix, {voucherType}, dateText);
}

QString GetNextTransferNumber(const QString &prefix, const QString &dateText)
{
    return nextNumber(prefix, {QString::fromUtf8(VoucherType::TransferIn), QString::fromUtf8(VoucherType::TransferOut)},
                      dateText);
}

bool IsVoucherNumberUsed(const QString &number)
{
    return numberUsed(number, ownUnit());
}

double SumLineAmounts(clsSuperData &data)
{
    auto rs = data.Rs();
    if (rs->RecordCount() == 0)
        return 0;
    double sum = 0;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        const Variant amount = rs->value(QStringLiteral("hpje"));
        if (!amount.isEmptyOrNull())
            sum += amount.toNumber();
    }
    rs->MoveFirst();
    return sum;
}

} // namespace mOften
