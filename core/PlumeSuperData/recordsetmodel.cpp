#include "recordsetmodel.h"

RecordsetModel::RecordsetModel(QObject *parent) : QAbstractTableModel(parent) {}

RecordsetModel::RecordsetModel(std::shared_ptr<Recordset> rs, bool editable, QObject *parent)
    : QAbstractTableModel(parent), m_editable(editable)
{
    setRecordset(std::move(rs));
}

void RecordsetModel::setRecordset(std::shared_ptr<Recordset> rs)
{
    beginResetModel();
    m_rs = std::move(rs);
    reconnect();
    endResetModel();
}

void RecordsetModel::reconnect()
{
    for (const auto &c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    if (!m_rs)
        return;
    m_links << connect(m_rs.get(), &Recordset::rowsReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    m_links << connect(m_rs.get(), &Recordset::valueChanged, this, [this](int row, int column) {
        QModelIndex i = index(row, column);
        emit dataChanged(i, i);
    });
}

int RecordsetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_rs || !m_rs->isOpen())
        return 0;
    return m_rs->RecordCount();
}

int RecordsetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_rs)
        return 0;
    return m_rs->FieldCount();
}

QVariant RecordsetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_rs || !m_rs->isOpen() || index.row() >= m_rs->RecordCount())
        return QVariant();
    Variant v = m_rs->valueAt(index.row(), index.column());
    if (role == Qt::DisplayRole)
        return v.toText();
    if (role == Qt::EditRole)
        return v.isNull() ? QVariant() : v.toQVariant();
    return QVariant();
}

bool RecordsetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_editable || role != Qt::EditRole || !index.isValid() || !m_rs || !m_rs->isOpen())
        return false;
    try {
        m_rs->setValueAt(index.row(), index.column(), Variant::fromQVariant(value));
    } catch (const DataError &) {
        return false;
    }
    return true;
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal && m_rs && section < m_rs->FieldCount())
        return m_rs->FieldName(section);
    if (orientation == Qt::Vertical)
        return section + 1;
    return QVariant();
}

Qt::ItemFlags RecordsetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_editable && index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}
