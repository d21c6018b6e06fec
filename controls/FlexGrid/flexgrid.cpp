#include "flexgrid.h"

#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>

namespace {

QString cellText(const Variant &v)
{
    if (v.isEmptyOrNull())
        return QString();
    if (v.type() == Variant::Type::Date) {
        const QDateTime d = v.toDate();
        return d.time() == QTime(0, 0) ? vb::dayText(d.date()) : vb::dateTimeText(d);
    }
    // Text shows as stored: a code "001" is not the number 1.
    if (v.isText())
        return v.toText();
    return vb::Format(v);
}

} // namespace

class FlexGridModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRecordset(std::shared_ptr<Recordset> rs)
    {
        beginResetModel();
        m_rs = std::move(rs);
        m_rows.reset();
        endResetModel();
    }
    void setRows(std::shared_ptr<const FlexGridRows> rows)
    {
        beginResetModel();
        m_rs.reset();
        m_rows = std::move(rows);
        endResetModel();
    }
    std::shared_ptr<Recordset> recordset() const { return m_rs; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        if (parent.isValid())
            return 0;
        if (m_rows)
            return m_rows->rowCount();
        return !m_rs || !m_rs->isOpen() ? 0 : m_rs->RecordCount();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        if (parent.isValid())
            return 0;
        return qMax(fields() + 1, m_captions.isEmpty() ? 1 : m_captions.lastKey() + 1);
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (role != Qt::DisplayRole || index.column() == 0 || index.column() > fields())
            return QVariant();
        if (m_rows)
            return cellText(m_rows->value(index.row(), index.column() - 1));
        return cellText(m_rs->valueAt(index.row(), index.column() - 1));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QVariant();
        return m_captions.value(section);
    }
    void setCaption(int col, const QString &text)
    {
        const int before = columnCount();
        m_captions.insert(col, text);
        if (columnCount() != before) {
            beginResetModel();
            endResetModel();
        }
        emit headerDataChanged(Qt::Horizontal, col, col);
    }

private:
    int fields() const
    {
        if (m_rows)
            return m_rows->columnCount();
        return m_rs && m_rs->isOpen() ? m_rs->FieldCount() : 0;
    }
    std::shared_ptr<Recordset> m_rs;
    std::shared_ptr<const FlexGridRows> m_rows;
    QMap<int, QString> m_captions;
};

FlexGrid::FlexGrid(QWidget *parent) : QTableView(parent), m_model(new FlexGridModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    setShowGrid(true);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: #e0e0e0; }"));
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { emit RowColChange(); });
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click anywhere on the grid, on a cell or below the rows.
    QTableView::mouseDoubleClickEvent(event);
    emit DblClick();
}

bool FlexGrid::event(QEvent *event)
{
    // On the frame itself (outside the cells' area) too.
    if (event->type() == QEvent::MouseButtonDblClick) {
        emit DblClick();
        return true;
    }
    return QTableView::event(event);
}

void FlexGrid::bind(std::shared_ptr<Recordset> rs)
{
    m_model->setRecordset(std::move(rs));
    if (m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0, qMin(1, m_model->columnCount() - 1)));
    emit RowColChange();
}

std::shared_ptr<Recordset> FlexGrid::recordset() const
{
    return m_model->recordset();
}

void FlexGrid::bindRows(const QStringList &columns, const QList<VariantList> &rows)
{
    bind(rowsRecordset(columns, rows));
}

std::shared_ptr<Recordset> FlexGrid::rowsRecordset(const QStringList &columns, const QList<VariantList> &rows)
{
    auto rs = std::make_shared<Recordset>();
    for (int c = 0; c < columns.size(); ++c) {
        int type = FieldType::Text;
        for (const VariantList &r : rows) {
            const Variant &v = r.value(c);
            if (v.isEmptyOrNull())
                continue;
            if (v.type() == Variant::Type::Double || v.type() == Variant::Type::Integer)
                type = FieldType::Double;
            else if (v.type() == Variant::Type::Date)
                type = FieldType::Date;
            break;
        }
        rs->appendField(columns.at(c), type);
    }
    rs->openInMemory();
    for (const VariantList &r : rows) {
        rs->AddNew();
        for (int c = 0; c < columns.size() && c < r.size(); ++c)
            rs->setValue(c, r.at(c));
        rs->Update();
    }
    if (!rows.isEmpty())
        rs->MoveFirst();
    return rs;
}

void FlexGrid::bindRows(std::shared_ptr<const FlexGridRows> rows)
{
    m_model->setRows(std::move(rows));
    if (m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0, qMin(1, m_model->columnCount() - 1)));
    emit RowColChange();
}

void FlexGrid::setColWidths(const QList<int> &twips)
{
    for (int c = 0; c < twips.size(); ++c) {
        setColumnHidden(c, twips.at(c) == 0);
        if (twips.at(c) > 0)
            setColumnWidth(c, Units::twipsToPixels(twips.at(c)));
    }
}

QString FlexGrid::TextMatrix(int row, int col) const
{
    if (row == 0)
        return m_model->headerData(col, Qt::Horizontal).toString();
    return m_model->data(m_model->index(row - 1, col)).toString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString &text)
{
    if (row == 0)
        m_model->setCaption(col, text);
}

int FlexGrid::Rows() const
{
    return m_model->rowCount() + 1;
}

int FlexGrid::Cols() const
{
    return m_model->columnCount();
}

int FlexGrid::Row() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

void FlexGrid::setRow(int row)
{
    if (row >= 1 && row <= m_model->rowCount())
        setCurrentIndex(m_model->index(row - 1, qMax(0, currentIndex().column())));
}

void FlexGrid::setBackColor(const QColor &c)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, c);
    setPalette(p);
}

void FlexGrid::setBackColorFixed(const QColor &c)
{
    horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: %1; }").arg(c.name()));
}
