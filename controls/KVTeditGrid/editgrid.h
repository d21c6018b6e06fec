#pragma once
// EditGrid: the records of a host's recordset as the rows of a grid, edited
// cell by cell in an EditBox laid over the current cell. The host gives the
// column definitions (EditColl), then the recordset (Record); the grid
// writes changed rows, new rows and deletions into that recordset in memory
// and tells the host through UpdateIsOK (before a changed row is written)
// and UpdateDataBase (after every write or deletion). The host alone saves
// the recordset. The grid runs no SQL and shows no messages.
//
// Row 0 is the header row and column 0 the marker column (width 0, "→" on
// the current row); data rows are 1 to Rows - 1. The cell texts live in the
// grid: a row's texts reach its record when the row is written.
//
// Parts (object names): MSHFlexGrid1 (the grid view), EditBox1 (the cell
// editor), Text1 (the long-text box), MonthView1 (the date picker).

#include "clsedit.h"

#include "common/moften.h"
#include "platform/variant.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

class EditBox;
class EditGridModel;
class QCalendarWidget;
class QPlainTextEdit;
class QTableView;
class Recordset;

class EditGrid : public QWidget
{
    Q_OBJECT
public:
    explicit EditGrid(QWidget *parent = nullptr);
    ~EditGrid() override;

    // Public variables of the host.
    // Returned as the first argument of UpdateDataBase.
    QString TableName;
    // The field that identifies a record ("myid").
    QString KeyFieldName;
    // Set True before UpdateIsOK; the host sets it False to refuse the row.
    bool UpdateOK = false;

    // Loads the grid from the recordset, which the grid then shares with
    // the host. Set EditColl and KeyFieldName first.
    void setRecord(std::shared_ptr<Recordset> rs);
    // Keeps the definitions and formats the grid.
    void setEditColl(const EditCollection &coll);
    bool IsEdit() const { return m_isEdit; }
    // Takes effect at the next formatting.
    void setIsEdit(bool v) { m_isEdit = v; }

    // A cell's text. Col is a column number or a field name (without regard
    // to case; the empty text when no column has it). Row 0 gives the
    // header texts; a cell outside the grid the empty text.
    QString TextMatrix(int Row, const Variant &Col) const;
    // The current cell, and the numbers of rows (header row included) and
    // columns (marker column included), as decimal texts.
    QString Row() const { return QString::number(m_row); }
    QString Col() const { return QString::number(m_col); }
    QString Rows() const;
    QString Cols() const;

    // Writes the changed current row (without UpdateIsOK) and adds a new
    // row under it that repeats it, with a new key. Does nothing while a
    // refused row has not been accepted.
    void AddNew();
    // Deletes the current row's record and the row; the only row is
    // replaced by an empty row with a new record.
    void DelData();
    // Sets the cells of the row whose key is KeyValue (the current row
    // first) from (field name, value) pairs. A change of the current row is
    // written with the row; one of another row at once.
    void ModiData(Variant &KeyValue, PairList &BedColl);
    // Commits the open editor and, when the current row has changes, asks
    // the host (UpdateIsOK) and writes it. False when the host refused or a
    // cell could not be stored; the user is then back in the row. Hosts
    // call it before they save or post the recordset.
    bool CommitPendingRow();

    QColor BackColor() const;
    void setBackColor(const QColor &c);
    QColor BackColorSel() const;
    void setBackColorSel(const QColor &c);
    QColor BackColorBkg() const;
    void setBackColorBkg(const QColor &c);
    // One band: there is no unpopulated area; the colour is kept.
    QColor BackColorUnpopulated() const { return m_backColorUnpopulated; }
    void setBackColorUnpopulated(const QColor &c) { m_backColorUnpopulated = c; }
    // One band: the setting is kept and changes nothing shown.
    int BandDisplay() const { return m_bandDisplay; }
    void setBandDisplay(int v) { m_bandDisplay = v; }
    QColor BackColorFixed() const;
    void setBackColorFixed(const QColor &c);

    // Commits and hides the editors and repaints.
    void Refresh();
    // The widget's own enabled state: while False no editor is shown.
    bool Enabled() const { return isEnabled(); }

    // Stored properties in their order, defaults left out, and back.
    QList<QPair<QString, QVariant>> WriteProperties() const;
    void ReadProperties(const QVariantMap &bag);

    // Where a popup of popupWidth x popupHeight goes beside the cell
    // (top T, bottom B, left L, right R) in a control of height H and width
    // W: right of the cell, else left of it, else under or over it, else
    // in the centre. Returns the top-left corner.
    static QPoint PlacePopupEditor(int popupWidth, int popupHeight, int T, int B, int L, int R, int H, int W);

signals:
    // Part of the event set; the grid never raises it.
    void Resize();
    // The button of a cell was pressed (or Enter in a button cell), in a
    // column that is not a date or long-text column.
    void CommandClick(Variant &Key, QString &FieldName, QString &txt);
    // A row was written into the recordset (InfoColl state "1" or "2") or
    // deleted from it ("3"). InfoColl: state, KeyFieldName, key.
    // DataColl1: every field of the record after the write, in field order;
    // one empty pair for a deletion.
    void UpdateDataBase(QString &TableName, QStringList &InfoColl, PairList &DataColl1);
    // The user is leaving the changed row OldRow; set UpdateOK False to
    // keep the user there.
    void UpdateIsOK(int &OldRow);
    // The current cell changed; KeyValue is the key of the current row.
    void RowColChange(Variant &KeyValue);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *) override;

private:
    enum class Write { Done, Failed };

    clsEdit *definition(int col) const;
    int columnCount() const;
    int dataRows() const;
    int keyColumn() const;
    int columnOfField(const QString &name) const;
    QString cell(int row, int col) const;
    void setCell(int row, int col, const QString &text);
    QString GetRowKey(int row) const;
    int shownColumnOr(int col, int otherwise) const;
    bool recordsetReady() const;

    void FormatGrid();
    void ApplyColumnWidths();
    void loadRows();
    void ShowCellEditor();
    void CommitCellEdit(bool fromFocusLoss = false);
    void EnterCurrentCell();
    void CurrentCellChanged();
    void goToCell(int row, int col);
    void placeCurrent(int row, int col);
    bool leaveRowIfChanged();
    Write WriteGridRow(int row, const QString &key, bool currentRow, int *failedCol = nullptr);
    void DeleteRowRecord(const QString &key);
    void raiseUpdateDataBase();
    QString newKey();
    int findRecord(const QString &key);
    void moveAcross(int direction);
    void editorCommandClick(QString &txt);
    void editorChanged(QString &text);
    void editorLostFocus();
    void editorRollBack();
    QPlainTextEdit *longTextBox();
    QCalendarWidget *monthView();
    bool inMonthView(const QWidget *w) const;
    void showPopup(QWidget *popup);
    bool popupHasFocus() const;
    void hideEditor();
    void hidePopups();
    void closeEditors();
    void monthViewPicked(const QDate &d);
    QRect cellRect(int row, int col) const;

    QTableView *MSHFlexGrid1;
    EditGridModel *m_model;
    EditBox *EditBox1;
    QPlainTextEdit *Text1 = nullptr;
    QCalendarWidget *MonthView1 = nullptr;

    std::shared_ptr<Recordset> m_rs;
    EditCollection m_editColl;
    bool m_isEdit = false;
    int m_row = 0;
    int m_col = 0;
    int m_lastCol = 0;
    int m_lastRow = 0;
    QString m_textBeforeEdit;
    bool m_rollBackPending = false;
    QStringList m_infoColl;
    PairList m_dataColl1;
    bool m_rowDirty = false;
    QString m_rowState;
    int m_markedRow = 0;

    QColor m_backColorUnpopulated;
    int m_bandDisplay = 0;

    // Keys of the recordset's records -> their visible position; rebuilt
    // when the recordset's rows or keys change under it.
    QHash<QString, int> m_keyIndex;
    bool m_keyIndexValid = false;
    bool m_writingRecords = false;
    QList<QMetaObject::Connection> m_rsLinks;

    // Guards against the re-entry that focus moves cause.
    bool m_committing = false;
    bool m_settingCell = false;
    bool m_hidingEditor = false;
    bool m_closingPopup = false;
    quint64 m_editorShows = 0;
};

// Registers "KVTeditGrid.EditGrid" and "KVTeditGrid.clsEdit".
void registerKVTeditGrid();
