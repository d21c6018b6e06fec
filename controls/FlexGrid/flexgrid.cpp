#include "flexgrid.h"

#include "platform/units.h"
#include "platform/vbhelpers.h"

#include "core/PlumeSuperData/recordsetmodel.h"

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

// Column 0 is the grid's fixed column; the fields follow it. A bound
// recordset's changes reach the view as the model over it announces them.
class FlexGridModel : public RecordsetModel
{
public:
    using RecordsetModel::RecordsetModel;

    void setRows(std::shared_ptr<const FlexGridRows> rows)
    {
        beginResetModel();
        m_table = std::move(rows);
        attach(nullptr);
        endResetModel();
    }
    void bindRecordset(std::shared_ptr<Recordset> rs)
    {
        beginResetModel();
        m_table.reset();
        attach(std::move(rs));
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        if (parent.isValid())
            return 0;
        return m_table ? m_table->rowCount() : RecordsetModel::rowCount(parent);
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
        if (m_table)
            return cellText(m_table->value(index.row(), index.column() - 1));
        const std::shared_ptr<Recordset> &rs = recordset();
        if (index.row() >= rs->RecordCount())
            return QVariant();
        return cellText(rs->valueAt(index.row(), index.column() - 1));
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

protected:
    int columnOfField(int field) const override { return field + 1; }

private:
    int fields() const
    {
        if (m_table)
            return m_table->columnCount();
        const std::shared_ptr<Recordset> &rs = recordset();
        return rs && rs->isOpen() ? rs->FieldCount() : 0;
    }
    std::shared_ptr<const FlexGridRows> m_table;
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
    m_model->bindRecordset(std::move(rs));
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
