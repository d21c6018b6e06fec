#pragma once
// FlexGrid: the hierarchical flex grid of the report and month-end forms, on
// a QTableView. Column 0 is the grid's fixed column (empty); a bound
// recordset's fields follow from column 1, as the forms count columns; row 0
// is the header row, the records follow from row 1.
//
//   grid->bind(rs);                        // the DataSource
//   grid->setColWidths({200, 800, 1200});  // twips; 0 hides a column
//   grid->setTextMatrix(0, 1, "编码");      // a header caption
//   connect(grid, &FlexGrid::RowColChange, ...);
//
// Values show as text: numbers in their general form, dates as
// "yyyy-mm-dd hh:mm:ss" (a day alone as "yyyy-mm-dd"). The grid only shows
// the recordset; it never writes it.

#include "core/PlumeSuperData/recordset.h"

#include <QTableView>
#include <memory>

class FlexGridModel;

// Rows a form holds itself (a long list narrowed in memory as the user
// types): the grid asks only for the cells it shows, so nothing is copied
// or formatted for rows off the screen.
class FlexGridRows
{
public:
    virtual ~FlexGridRows() = default;
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    // The value of a cell, counted from 0 (grid column 1 is column 0).
    virtual Variant value(int row, int column) const = 0;
};

class FlexGrid : public QTableView
{
    Q_OBJECT
public:
    explicit FlexGrid(QWidget *parent = nullptr);

    // Shows the recordset (nullptr: nothing), from its first record.
    void bind(std::shared_ptr<Recordset> rs);
    std::shared_ptr<Recordset> recordset() const;
    // Shows rows held in memory: an in-memory recordset of the named columns
    // (each typed by its first value that is not Null).
    void bindRows(const QStringList &columns, const QList<VariantList> &rows);
    // The in-memory recordset bindRows shows (a copy to hand on, e.g. to a
    // print preview that must keep its rows whatever the grid shows next).
    static std::shared_ptr<Recordset> rowsRecordset(const QStringList &columns, const QList<VariantList> &rows);
    // Shows rows the form holds (nullptr: nothing); recordset() is then null.
    void bindRows(std::shared_ptr<const FlexGridRows> rows);

    // Column widths in twips from column 0; 0 hides the column.
    void setColWidths(const QList<int> &twips);
    // The text of a cell; row 0 gives the header captions.
    Q_INVOKABLE QString TextMatrix(int row, int col) const;
    // Sets a header caption (row 0); other rows are the recordset's.
    Q_INVOKABLE void setTextMatrix(int row, int col, const QString &text);

    int Rows() const; // the header row included
    int Cols() const; // the fixed column included
    // The current row (1 for the first record; 0 when there is none).
    int Row() const;
    void setRow(int row);

    // Colours of the body and the fixed cells.
    void setBackColor(const QColor &c);
    void setBackColorFixed(const QColor &c);

signals:
    // The current cell moved (also when a new recordset is bound).
    void RowColChange();
    void DblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    FlexGridModel *m_model;
};
