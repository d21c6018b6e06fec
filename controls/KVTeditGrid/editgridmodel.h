#pragma once
// The edit grid's model of its cell texts (private to the grid).
#include <QAbstractTableModel>
#include <QBrush>
#include <QColor>
#include <QStringList>

#include <functional>
#include <vector>

// The cell texts: one list of rows x columns. Model row r is grid row r + 1
// (grid row 0 is the header), model column c is grid column c.
//
// A loaded row may still be pending: only its key is in the list, the rest of
// its texts come from its record the first time anything reads or writes the
// row (painting shows a screenful, so a long voucher loads in the time of its
// keys). From then on the row's texts live here, as for every other row.
class EditGridModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Fills the texts of a pending row; given the record the row was loaded
    // from and the row's texts (with its key already in them).
    using Fill = std::function<void(int record, QString *cells)>;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_cells.size() / m_cols);
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_cols;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        if (role == Qt::DisplayRole)
            return text(index.row(), index.column());
        if (role == Qt::BackgroundRole)
            return QBrush(background);
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return m_headers.value(section);
        return QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    QString text(int row, int col) const
    {
        fillRow(row);
        return m_cells.at(qsizetype(row) * m_cols + col);
    }
    QString header(int col) const { return m_headers.value(col); }
    QStringList headers() const { return m_headers; }
    void setText(int row, int col, const QString &t)
    {
        fillRow(row);
        QString &c = m_cells[qsizetype(row) * m_cols + col];
        if (c == t)
            return;
        c = t;
        const QModelIndex i = index(row, col);
        emit dataChanged(i, i, {Qt::DisplayRole});
    }
    // New headers; the rows keep their texts in the columns that stay.
    void setHeaders(const QStringList &headers)
    {
        fillAll();
        beginResetModel();
        const int cols = int(qMax<qsizetype>(1, headers.size()));
        if (cols != m_cols) {
            const int rows = rowCount();
            QList<QString> cells(qsizetype(rows) * cols);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < qMin(cols, m_cols); ++c)
                    cells[qsizetype(r) * cols + c] = m_cells.at(qsizetype(r) * m_cols + c);
            m_cells = std::move(cells);
            m_cols = cols;
        }
        m_headers = headers;
        endResetModel();
    }
    // Rows whose texts are all given.
    void setCells(QList<QString> &&cells)
    {
        setCells(std::move(cells), {}, Fill());
    }
    // Rows of which only the keys are given; pending[r] is row r's record.
    void setCells(QList<QString> &&cells, std::vector<int> &&pending, Fill fill)
    {
        beginResetModel();
        m_cells = std::move(cells);
        m_pending = std::move(pending);
        m_pendingLeft = m_pending.size();
        m_fill = std::move(fill);
        endResetModel();
    }
    void insertEmptyRow(int row)
    {
        beginInsertRows(QModelIndex(), row, row);
        m_cells.insert(qsizetype(row) * m_cols, m_cols, QString());
        if (!m_pending.empty())
            m_pending.insert(m_pending.begin() + row, -1);
        endInsertRows();
    }
    void removeRowAt(int row)
    {
        beginRemoveRows(QModelIndex(), row, row);
        m_cells.remove(qsizetype(row) * m_cols, m_cols);
        if (!m_pending.empty()) {
            if (m_pending[size_t(row)] >= 0)
                --m_pendingLeft;
            m_pending.erase(m_pending.begin() + row);
        }
        endRemoveRows();
    }
    // Takes every pending row's texts now (before its record may go away).
    void fillAll() const
    {
        for (int r = 0; m_pendingLeft > 0 && r < int(m_pending.size()); ++r)
            fillRow(r);
    }
    void repaintAll()
    {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, m_cols - 1));
    }

    QColor background;

private:
    void fillRow(int row) const
    {
        if (m_pendingLeft == 0 || size_t(row) >= m_pending.size() || m_pending[size_t(row)] < 0)
            return;
        const int record = m_pending[size_t(row)];
        m_pending[size_t(row)] = -1;
        if (--m_pendingLeft == 0)
            m_pending.clear();
        if (m_fill)
            m_fill(record, m_cells.data() + qsizetype(row) * m_cols);
    }

    mutable QList<QString> m_cells;
    mutable std::vector<int> m_pending; // record of a pending row, -1 once filled
    mutable size_t m_pendingLeft = 0;
    Fill m_fill;
    QStringList m_headers;
    int m_cols = 1;
};
