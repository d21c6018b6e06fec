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
    attach(std::move(rs));
    endResetModel();
}

void RecordsetModel::attach(std::shared_ptr<Recordset> rs)
{
    m_rs = std::move(rs);
    m_rows = liveRows();
    reconnect();
}

int RecordsetModel::liveRows() const
{
    return m_rs && m_rs->isOpen() ? m_rs->RecordCount() : 0;
}

void RecordsetModel::reset()
{
    beginResetModel();
    m_rows = liveRows();
    endResetModel();
}

void RecordsetModel::reconnect()
{
    for (const auto &c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    if (!m_rs)
        return;
    // The recordset announces a change after making it: the views are told
    // from the count they knew. A count out of step (a change missed) resets.
    m_links << connect(m_rs.get(), &Recordset::rowsReset, this, &RecordsetModel::reset);
    m_links << connect(m_rs.get(), &Recordset::rowInserted, this, [this](int row) {
        if (liveRows() != m_rows + 1 || row < 0 || row > m_rows)
            return reset();
        beginInsertRows(QModelIndex(), row, row);
        ++m_rows;
        endInsertRows();
    });
    // A row removed resets the model: a view whose current row is removed
    // moves it to a neighbour and says so (currentChanged) in the middle of
    // the removal, and the hosts take that for the user choosing a row -
    // they move the recordset while it deletes. A reset moves nothing.
    m_links << connect(m_rs.get(), &Recordset::rowRemoved, this, &RecordsetModel::reset);
    m_links << connect(m_rs.get(), &Recordset::rowsChanged, this, [this](int first, int last) {
        first = qMax(first, 0);
        last = qMin(last, m_rows - 1);
        if (first <= last && columnCount() > 0)
            emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    });
    m_links << connect(m_rs.get(), &Recordset::valueChanged, this, [this](int row, int column) {
        QModelIndex i = index(row, columnOfField(column));
        if (i.isValid())
            emit dataChanged(i, i);
    });
}

int RecordsetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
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
    if (role == Qt::DisplayRole)
        return m_rs->textAt(index.row(), index.column());
    if (role == Qt::EditRole) {
        Variant v = m_rs->valueAt(index.row(), index.column());
        return v.isNull() ? QVariant() : v.toQVariant();
    }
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
