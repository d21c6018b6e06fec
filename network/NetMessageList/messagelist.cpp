/*
 * Fills a table widget from a query and keeps the grid rows, the texts in m_rows and the rowids in
 * m_rowids in step by index. load() rebuilds all three and remembers its query, so that
 * deleteCurrent() can delete by rowid and run the same query again. Both value() and
 * deleteCurrent() use the grid's current row as the index, so the grid must not be sorted on its
 * own.
 */
#include "network/NetMessageList/messagelist.h"

#include "common/moften.h"
#include "network/NetWindows/netwindows.h"
#include "platform/messagebox.h"
#include "platform/units.h"
#include "core/PlumeSuperData/connection.h"

#include <QHeaderView>
#include <QTableWidget>

MessageList::MessageList(QWidget *parent, const QString &name, const QList<Column> &columns, int fixedTwips)
    : QObject(parent), m_grid(new QTableWidget(parent)), m_columns(columns)
{
    m_grid->setObjectName(name);
    // Column 0 is the fixed one and holds no data, so the field at index i stands in grid column i
    // + 1, here and in load().
    m_grid->setColumnCount(int(columns.size()) + 1);
    QStringList titles{QString()};
    for (const Column &c : columns)
        titles << c.title;
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setColumnWidth(0, Units::twipsToPixels(fixedTwips));
    for (int i = 0; i < columns.size(); ++i) {
        m_grid->setColumnWidth(i + 1, Units::twipsToPixels(columns.at(i).widthTwips));
        m_grid->setColumnHidden(i + 1, columns.at(i).widthTwips == 0);
    }
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (row != previous)
            emit rowChanged();
    });
}

void MessageList::load(const QString &sql, const VariantList &params)
{
    m_sql = sql;
    m_params = params;
    m_rows.clear();
    m_rowids.clear();
    ProcessConnection::get()->forEachRow(sql, params, [&](const VariantList &r) {
        QStringList row;
        for (int i = 0; i < m_columns.size(); ++i)
            row << r.value(i).toText();
        m_rows.append(row);
        // The rowid follows the listed fields: with three columns it is value 3. A query in
        // another order would make deleteCurrent() delete by a wrong number.
        m_rowids.append(r.value(int(m_columns.size())).toInt64());
        return true;
    });
    // Refilling can move the current cell several times. The block keeps the grid quiet until the
    // function ends; rowChanged comes from this object, so it still goes out, once, for the
    // finished list.
    const QSignalBlocker block(m_grid);
    m_grid->setRowCount(0);
    const int shown = m_rows.isEmpty() ? 1 : int(m_rows.size());
    m_grid->setRowCount(shown);
    for (int r = 0; r < m_rows.size(); ++r)
        for (int c = 0; c < m_columns.size(); ++c)
            m_grid->setItem(r, c + 1, new QTableWidgetItem(m_rows.at(r).at(c)));
    m_grid->setCurrentCell(0, 1);
    emit rowChanged();
}

bool MessageList::isPlaceholder() const
{
    return m_rows.isEmpty();
}

QString MessageList::value(const QString &field) const
{
    // On the placeholder the current row is 0 while m_rows is empty, so the range check gives the
    // empty answer.
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_rows.size())
        return QString();
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns.at(c).field.compare(field, Qt::CaseInsensitive) == 0)
            return m_rows.at(row).at(c);
    return QString();
}

bool MessageList::deleteCurrent()
{
    const int row = m_grid->currentRow();
    if (isPlaceholder() || row < 0 || row >= m_rowids.size())
        return false;
    if (mOften::ShowMessageBox(QStringLiteral("真的删除吗？"), 10, MsgStyle::YesNo | MsgStyle::Question,
                               QStringLiteral("请确认"))
        != MsgAnswer::Yes)
        return false;
    try {
        ProcessConnection::get()->Execute(QStringLiteral("DELETE FROM Net_Message WHERE rowid = ?"),
                                          {m_rowids.at(row)});
    } catch (const DataError &e) {
        NetWindows::failedWrite(e);
        return false;
    }
    load(m_sql, m_params);
    return true;
}
