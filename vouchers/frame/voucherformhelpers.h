#pragma once
// Small helpers that the voucher form's files share.
#include "platform/variant.h"
#include "platform/vbhelpers.h"

#include <QHash>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QString>

namespace VoucherFrame {

inline const QString Attention = QStringLiteral("请注意");

inline QString trimmed(const QLineEdit *box) { return box ? vb::Trim(box->text()) : QString(); }

inline QString format3(const Variant &v)
{
    return v.isEmptyOrNull() ? QString() : vb::formatNumber(v.toNumber(), QStringLiteral("0.000"));
}

inline QString dayOf(const Variant &v)
{
    const QDateTime d = v.toDate();
    return d.isValid() ? vb::dayText(d.date()) : QString();
}

// Column titles of the grid from the voucher type's data.
class TitledModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QHash<int, QString> titles;
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return titles.value(section);
        return QIdentityProxyModel::headerData(section, o, role);
    }
};

} // namespace VoucherFrame
