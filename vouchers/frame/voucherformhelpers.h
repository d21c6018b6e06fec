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

// Shows `text` in the box. A box that shows it already, unedited, with the
// cursor at its end, nothing selected and no focus (so no text being
// composed) is left alone: setText would leave it in that very state,
// after laying the text out again.
inline void showText(QLineEdit *box, const QString &text)
{
    if (box->text() == text && box->cursorPosition() == text.size() && !box->hasSelectedText() && !box->isModified()
        && !box->isUndoAvailable() && !box->isRedoAvailable() && !box->hasFocus())
        return;
    box->setText(text);
}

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
