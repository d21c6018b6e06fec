#pragma once
// A list grid of Net_Message rows: shown columns (with their widths in
// twips), hidden ones, whole rows selected. With no row it shows one empty
// placeholder row that is never stored and on which nothing acts. The
// current row's values are read by column name; deleting asks first.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/variant.h"

class QTableWidget;
class QWidget;

class MessageList : public QObject
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString title;
        int widthTwips = 0; // 0 hides it
    };
    // The grid gets a fixed first column of `fixedTwips` before the columns.
    MessageList(QWidget *parent, const QString &name, const QList<Column> &columns, int fixedTwips);
    QTableWidget *grid() const { return m_grid; }

    // Loads the rows of `sql`: the columns' fields in their order, then the
    // row's rowid.
    void load(const QString &sql, const VariantList &params = {});
    // True while the grid shows only the placeholder.
    bool isPlaceholder() const;
    // A value of the current row (empty on the placeholder).
    QString value(const QString &field) const;
    // "真的删除吗？" ("请确认", Yes/No), then the current row is deleted from
    // Net_Message and the list loaded again. False when there was nothing to
    // delete, No was answered or the write failed.
    bool deleteCurrent();

signals:
    // The current row changed (also after each load).
    void rowChanged();

private:
    QTableWidget *m_grid;
    QList<Column> m_columns;
    QList<QStringList> m_rows;
    QList<qint64> m_rowids;
    QString m_sql;
    VariantList m_params;
};
