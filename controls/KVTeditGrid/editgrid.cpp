#include "editgrid.h"

#include "controls/KVTeditBox/editbox.h"
#include "platform/progid.h"
#include "platform/rowidentity.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/recordset.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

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

namespace {

const QString Arrow = QStringLiteral("→");

// Draws the cells without a focus rectangle.
class NoFocusDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
    }
};

// A cell's text as the value of a field of the given type; false when the
// field cannot take it.
bool cellValue(int fieldType, const QString &text, Variant *out)
{
    const QString t = vb::Trim(text);
    switch (fieldType) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Currency: {
        double x = 0;
        if (!text.isEmpty() && !vb::parseDisplayedNumber(t, &x))
            x = vb::Val(t);
        if (fieldType == FieldType::SmallInt || fieldType == FieldType::Integer) {
            const double r = vb::roundHalfEven(x);
            const double limit = fieldType == FieldType::SmallInt ? 32768.0 : 2147483648.0;
            if (r < -limit || r > limit - 1)
                return false;
        }
        *out = Variant(x);
        return true;
    }
    case FieldType::Date: {
        if (t.isEmpty()) {
            *out = Variant::null();
            return true;
        }
        const QDateTime d = vb::parseDate(t);
        *out = Variant(d);
        return d.isValid();
    }
    case FieldType::Boolean:
        if (t.isEmpty())
            *out = Variant::null();
        else if (vb::IsNumeric(t))
            *out = Variant(vb::Val(t) != 0);
        else if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            *out = Variant(true);
        else if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            *out = Variant(false);
        else
            return false;
        return true;
    case FieldType::UnsignedTinyInt: {
        if (t.isEmpty()) {
            *out = Variant::null();
            return true;
        }
        if (!vb::IsNumeric(t))
            return false;
        const double r = vb::roundHalfEven(vb::Val(t));
        if (r < 0 || r > 255)
            return false;
        *out = Variant(int(r));
        return true;
    }
    case FieldType::LongText:
        *out = Variant(text);
        return true;
    default:
        *out = Variant(t);
        return true;
    }
}

} // namespace

EditGrid::EditGrid(QWidget *parent) : QWidget(parent)
{
    m_model = new EditGridModel(this);
    m_model->background = Units::vbColor(0x80000005);

    MSHFlexGrid1 = new QTableView(this);
    MSHFlexGrid1->setObjectName(QStringLiteral("MSHFlexGrid1"));
    MSHFlexGrid1->setModel(m_model);
    MSHFlexGrid1->setItemDelegate(new NoFocusDelegate(MSHFlexGrid1));
    MSHFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSHFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    MSHFlexGrid1->setWordWrap(false);
    MSHFlexGrid1->setTabKeyNavigation(false);
    QHeaderView *rows = MSHFlexGrid1->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(Units::twipsToPixels(300));
    rows->setDefaultSectionSize(qMax(Units::twipsToPixels(300), fontMetrics().height() + 4));
    QHeaderView *header = MSHFlexGrid1->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    MSHFlexGrid1->installEventFilter(this);
    connect(MSHFlexGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (m_settingCell || !current.isValid())
                    return;
                CommitCellEdit();
                m_row = current.row() + 1;
                m_col = current.column();
                EnterCurrentCell();
                CurrentCellChanged();
            });
    connect(MSHFlexGrid1, &QAbstractItemView::clicked, this, [this] {
        placeCurrent(m_row, m_col); // the press may have selected a cell the grid went back from
        ShowCellEditor();
    });
    for (QScrollBar *bar : {MSHFlexGrid1->horizontalScrollBar(), MSHFlexGrid1->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (!m_settingCell)
                closeEditors();
        });
    connect(header, &QHeaderView::sectionResized, this, [this] {
        if (!EditBox1->isHidden())
            EditBox1->setGeometry(cellRect(m_row, m_col));
    });

    EditBox1 = new EditBox(MSHFlexGrid1->viewport());
    EditBox1->setObjectName(QStringLiteral("EditBox1"));
    EditBox1->hide();
    connect(EditBox1, &EditBox::MoveUp, this, [this] {
        if (m_row >= 2)
            goToCell(m_row - 1, m_col);
    });
    connect(EditBox1, &EditBox::MoveDown, this, [this] {
        if (m_row < dataRows())
            goToCell(m_row + 1, m_col);
    });
    connect(EditBox1, &EditBox::MoveLeft, this, [this] { moveAcross(-1); });
    connect(EditBox1, &EditBox::MoveRight, this, [this] { moveAcross(1); });
    connect(EditBox1, &EditBox::RollBack, this, &EditGrid::editorRollBack);
    connect(EditBox1, &EditBox::CommandClick, this, &EditGrid::editorCommandClick);
    connect(EditBox1, &EditBox::Change, this, &EditGrid::editorChanged);
    connect(EditBox1, &EditBox::LostFocus, this, &EditGrid::editorLostFocus);


    setBackColorSel(Units::vbColor(0x8000000D));
    setBackColorBkg(Units::vbColor(0x8000000F));
    setBackColorFixed(Units::vbColor(0x8000000F));
    FormatGrid();
}

EditGrid::~EditGrid()
{
    for (const auto &c : std::as_const(m_rsLinks))
        disconnect(c);
}

// The popups are made when they are first needed.
QPlainTextEdit *EditGrid::longTextBox()
{
    if (!Text1) {
        Text1 = new QPlainTextEdit(this);
        Text1->setObjectName(QStringLiteral("Text1"));
        Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
        Text1->resize(Units::twipsToPixels(4065), Units::twipsToPixels(2175));
        Text1->hide();
        Text1->installEventFilter(this);
    }
    return Text1;
}

QCalendarWidget *EditGrid::monthView()
{
    if (!MonthView1) {
        MonthView1 = new QCalendarWidget(this);
        MonthView1->setObjectName(QStringLiteral("MonthView1"));
        MonthView1->hide();
        connect(MonthView1, &QCalendarWidget::clicked, this, &EditGrid::monthViewPicked);
        connect(MonthView1, &QCalendarWidget::activated, this, &EditGrid::monthViewPicked);
        MonthView1->installEventFilter(this);
        for (QWidget *w : MonthView1->findChildren<QWidget *>())
            w->installEventFilter(this);
    }
    return MonthView1;
}

bool EditGrid::inMonthView(const QWidget *w) const
{
    return MonthView1 && w && (w == MonthView1 || MonthView1->isAncestorOf(w));
}

// ---- cells, columns and keys

clsEdit *EditGrid::definition(int col) const
{
    return col >= 1 && col <= m_editColl.size() ? m_editColl.at(col - 1).get() : nullptr;
}

int EditGrid::columnCount() const
{
    return m_model->columnCount();
}

int EditGrid::dataRows() const
{
    return m_model->rowCount();
}

QString EditGrid::Rows() const
{
    return QString::number(dataRows() + 1);
}

QString EditGrid::Cols() const
{
    return QString::number(columnCount());
}

int EditGrid::columnOfField(const QString &name) const
{
    for (int i = 1; i <= m_editColl.size(); ++i)
        if (definition(i) && definition(i)->sFieldName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int EditGrid::keyColumn() const
{
    return columnOfField(KeyFieldName);
}

QString EditGrid::cell(int row, int col) const
{
    if (row < 1 || row > dataRows() || col < 0 || col >= columnCount())
        return QString();
    return m_model->text(row - 1, col);
}

void EditGrid::setCell(int row, int col, const QString &text)
{
    if (row >= 1 && row <= dataRows() && col >= 0 && col < columnCount())
        m_model->setText(row - 1, col, text);
}

QString EditGrid::GetRowKey(int row) const
{
    const int kc = keyColumn();
    return kc < 1 ? QString() : cell(row, kc);
}

QString EditGrid::TextMatrix(int Row, const Variant &Col) const
{
    int c = -1;
    if (Col.isNumeric() || (Col.isText() && vb::IsNumeric(Col.toText())))
        c = Col.toInt32();
    else
        c = columnOfField(Col.toText());
    if (c < 0 || c >= columnCount())
        return QString();
    return Row == 0 ? m_model->header(c) : cell(Row, c);
}

QRect EditGrid::cellRect(int row, int col) const
{
    return MSHFlexGrid1->visualRect(m_model->index(row - 1, col));
}

// The column, when it is shown; else the other one.
int EditGrid::shownColumnOr(int col, int otherwise) const
{
    return definition(col) && definition(col)->lColWidth > 0 ? col : otherwise;
}

bool EditGrid::recordsetReady() const
{
    return m_rs && m_rs->isOpen();
}

// ---- set-up

void EditGrid::setEditColl(const EditCollection &coll)
{
    m_editColl = coll;
    FormatGrid();
}

void EditGrid::FormatGrid()
{
    MSHFlexGrid1->setUpdatesEnabled(false);
    MSHFlexGrid1->setSelectionBehavior(m_isEdit ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    QStringList headers{QString()};
    for (const auto &d : std::as_const(m_editColl))
        headers << (d ? d->sFieldShowName : QString());
    if (headers != m_model->headers()) {
        QScopedValueRollback guard(m_settingCell, true);
        m_model->setHeaders(headers);
    }
    ApplyColumnWidths();
    MSHFlexGrid1->setUpdatesEnabled(true);
}

void EditGrid::ApplyColumnWidths()
{
    MSHFlexGrid1->setColumnHidden(0, true);
    for (int c = 1; c < columnCount(); ++c) {
        const clsEdit *d = definition(c);
        const int twips = d ? d->lColWidth : 0;
        MSHFlexGrid1->setColumnHidden(c, twips <= 0);
        if (twips > 0)
            MSHFlexGrid1->setColumnWidth(c, Units::twipsToPixels(twips));
    }
}

void EditGrid::setRecord(std::shared_ptr<Recordset> rs)
{
    closeEditors();
    for (const auto &c : std::as_const(m_rsLinks))
        disconnect(c);
    m_rsLinks.clear();
    m_infoColl.clear();
    m_dataColl1.clear();
    m_rs = std::move(rs);
    m_keyIndexValid = false;
    m_rowDirty = false;
    m_rollBackPending = false;
    m_lastRow = m_lastCol = 0;
    m_markedRow = 0;
    if (!recordsetReady()) {
        QScopedValueRollback guard(m_settingCell, true);
        m_model->setCells({});
        m_row = m_col = 0;
        return;
    }
    m_rsLinks << connect(m_rs.get(), &Recordset::rowsReset, this, [this] {
        if (!m_writingRecords)
            m_keyIndexValid = false;
    });
    m_rsLinks << connect(m_rs.get(), &Recordset::valueChanged, this, [this](int, int column) {
        if (!m_writingRecords && column == m_rs->FieldIndex(KeyFieldName))
            m_keyIndexValid = false;
    });

    if (m_rs->RecordCount() > 0) {
        m_rowState = QStringLiteral("2");
    } else {
        QScopedValueRollback guard(m_writingRecords, true);
        m_rs->AddNew();
        if (m_rs->FieldIndex(KeyFieldName) >= 0)
            m_rs->setValue(KeyFieldName, newKey());
        for (const auto &d : std::as_const(m_editColl)) {
            if (!d || d->DefaultText.isEmpty() || m_rs->FieldIndex(d->sFieldName) < 0)
                continue;
            Variant v;
            if (cellValue(m_rs->FieldType(m_rs->FieldIndex(d->sFieldName)), d->DefaultText, &v))
                m_rs->setValue(d->sFieldName, v);
        }
        m_rs->Update();
        m_keyIndexValid = false;
        m_rowState = QStringLiteral("1");
    }
    loadRows();
    FormatGrid();
    m_textBeforeEdit = cell(1, 1);
    int first = m_col;
    for (int c = 1; c < columnCount(); ++c) {
        if (definition(c) && definition(c)->lColWidth > 0) {
            first = c;
            break;
        }
    }
    placeCurrent(1, first);
    UpdateOK = true;
    ShowCellEditor();
    CurrentCellChanged();
}

void EditGrid::loadRows()
{
    const int records = m_rs->RecordCount();
    const int cols = columnCount();
    const int fields = qMin(m_rs->FieldCount(), cols - 1);
    const int kf = m_rs->FieldIndex(KeyFieldName);
    QList<QString> cells(qsizetype(records) * cols);
    QString *out = cells.data();
    QScopedValueRollback guard(m_settingCell, true);
    if (kf < 0 || kf >= fields) {
        // Without keys a row cannot find its record later: every text now.
        for (int r = 0; r < records; ++r, out += cols)
            for (int f = 0; f < fields; ++f)
                out[f + 1] = m_rs->textAt(r, f);
        m_model->setCells(std::move(cells));
        return;
    }
    std::vector<int> pending(static_cast<size_t>(records));
    for (int r = 0; r < records; ++r, out += cols) {
        out[kf + 1] = m_rs->textAt(r, kf);
        pending[size_t(r)] = r;
    }
    m_model->setCells(std::move(cells), std::move(pending), [this, kf](int record, QString *row) {
        // The record may have moved since the load (a sort, a filter, rows
        // deleted by the host): the key finds it again.
        if (!recordsetReady())
            return;
        const int fields = qMin(m_rs->FieldCount(), columnCount() - 1);
        if (kf >= fields)
            return;
        const QString &key = row[kf + 1];
        if (record >= m_rs->RecordCount() || m_rs->textAt(record, kf) != key)
            record = findRecord(key);
        if (record < 0)
            return;
        for (int f = 0; f < fields; ++f)
            if (f != kf)
                row[f + 1] = m_rs->textAt(record, f);
    });
}

// ---- the editor

void EditGrid::ShowCellEditor()
{
    if (!isEnabled())
        return;
    hideEditor();
    const clsEdit *d = definition(m_col);
    if (!d || !d->bEdit || m_row < 1 || m_row > dataRows())
        return;
    EditBox1->setStyle(d->iStyle);
    if (d->iStyle == clsEdit::StyleList) {
        EditBox1->Clear();
        for (const QString &item : d->Records)
            EditBox1->AddItem(item);
    }
    EditBox1->setBackColor(Qt::white);
    EditBox1->setCheckString(d->bCheckChar);
    EditBox1->setDataType(d->iTypes);
    EditBox1->setLocked(d->iLocked);
    EditBox1->setCaption(d->Caption);
    const QString t = cell(m_row, m_col);
    if (d->iStyle == clsEdit::StyleCheck)
        EditBox1->setText(t == EditBox1->Caption() ? QStringLiteral("1") : QStringLiteral("0"));
    else
        EditBox1->setText(t);
    EditBox1->setGeometry(cellRect(m_row, m_col));
    EditBox1->setPosCol(m_col);
    EditBox1->setPosRow(m_row);
    const quint64 show = m_editorShows;
    QMetaObject::invokeMethod(this, [this, show] {
        if (show != m_editorShows || !isEnabled())
            return;
        EditBox1->show();
        EditBox1->raise();
        if (EditBox1->isVisible())
            EditBox1->setFocus(Qt::OtherFocusReason);
    }, Qt::QueuedConnection);
}

// Hides the editor without taking its text; a queued show is cancelled.
void EditGrid::hideEditor()
{
    ++m_editorShows;
    if (EditBox1->isHidden())
        return;
    QScopedValueRollback guard(m_hidingEditor, true);
    if (EditBox1->isAncestorOf(QApplication::focusWidget()) || EditBox1->hasFocus())
        MSHFlexGrid1->setFocus(Qt::OtherFocusReason);
    EditBox1->hide();
}

void EditGrid::hidePopups()
{
    QScopedValueRollback guard(m_closingPopup, true);
    if (MonthView1)
        MonthView1->hide();
    if (Text1)
        Text1->hide();
}

// Scrolling, a resize of the columns and Refresh: what the editor holds
// goes into its cell first.
void EditGrid::closeEditors()
{
    if (!EditBox1->isHidden())
        CommitCellEdit();
    else
        hideEditor();
    hidePopups();
}

void EditGrid::CommitCellEdit(bool fromFocusLoss)
{
    if (m_committing)
        return;
    QScopedValueRollback guard(m_committing, true);
    const clsEdit *d = definition(m_col);
    if (!EditBox1->isHidden() && d && d->bEdit) {
        ++m_editorShows;
        // Taking the focus away first lets the editor check its value.
        if (EditBox1->isAncestorOf(QApplication::focusWidget()) || EditBox1->hasFocus())
            MSHFlexGrid1->setFocus(Qt::OtherFocusReason);
        EditBox1->hide();
        QString t = EditBox1->Text();
        if (d->iStyle == clsEdit::StyleCheck)
            t = t == QLatin1String("1") ? d->Records.value(0) : d->Records.value(1);
        setCell(m_row, m_col, t);
        if (t != m_textBeforeEdit)
            m_rowDirty = true;
    }
    m_lastRow = m_row;
    m_lastCol = m_col;
    hideEditor();
    EditBox1->setText(QString());
    if (fromFocusLoss)
        EditBox1->setText(cell(m_row, m_col));
}

void EditGrid::editorLostFocus()
{
    if (m_committing || m_hidingEditor)
        return;
    CommitCellEdit(true);
}

void EditGrid::editorRollBack()
{
    // Opening the date picker or the long-text box is no leave.
    if (m_hidingEditor || popupHasFocus())
        return;
    m_rollBackPending = true;
}

bool EditGrid::popupHasFocus() const
{
    QWidget *f = QApplication::focusWidget();
    return f && ((Text1 && f == Text1) || inMonthView(f));
}

void EditGrid::editorChanged(QString &text)
{
    if (!text.isEmpty() && m_row == 1 && dataRows() == 1) {
        QScopedValueRollback guard(m_settingCell, true);
        m_model->insertEmptyRow(1);
    }
}

void EditGrid::editorCommandClick(QString &txt)
{
    const clsEdit *d = definition(m_col);
    if (!d)
        return;
    if (d->iTypes == clsEdit::TypeDate) {
        const QDateTime shown = vb::parseDate(cell(m_row, m_col));
        QCalendarWidget *calendar = monthView();
        calendar->setSelectedDate(shown.isValid() ? shown.date() : vb::now().date());
        calendar->resize(calendar->sizeHint());
        showPopup(calendar);
    } else if (d->iTypes == clsEdit::TypeLongText) {
        longTextBox()->setPlainText(EditBox1->Text());
        showPopup(Text1);
    } else {
        Variant key(GetRowKey(m_row));
        QString field = d->sFieldName;
        QString t = txt;
        emit CommandClick(key, field, t);
    }
}

void EditGrid::showPopup(QWidget *popup)
{
    QRect c = cellRect(m_row, m_col);
    c.moveTopLeft(MSHFlexGrid1->viewport()->mapTo(this, c.topLeft()));
    popup->move(PlacePopupEditor(popup->width(), popup->height(), c.top(), c.top() + c.height(), c.left(),
                                 c.left() + c.width(), height(), width()));
    popup->show();
    popup->raise();
    popup->setFocus(Qt::OtherFocusReason);
}

QPoint EditGrid::PlacePopupEditor(int popupWidth, int popupHeight, int T, int B, int L, int R, int H, int W)
{
    const QPoint centre((W - popupWidth) / 2, (H - popupHeight) / 2);
    if (popupWidth + R < W) {
        if (popupHeight + T < H)
            return QPoint(R, T);
        if (popupHeight < T)
            return QPoint(R, T - popupHeight);
        return centre;
    }
    if (popupWidth < L) {
        if (popupHeight + T < H)
            return QPoint(L - popupWidth, T);
        if (popupHeight < T)
            return QPoint(L - popupWidth, T - popupHeight);
        return centre;
    }
    int top;
    if (popupHeight + B < H)
        top = B;
    else if (popupHeight < T)
        top = T - popupHeight;
    else
        return centre;
    int left = (L + R - popupWidth) / 2;
    if (left < 0)
        left = (W - popupWidth) / 2;
    return QPoint(left, top);
}

// A date clicked or chosen with Enter goes into the cell and the editor.
void EditGrid::monthViewPicked(const QDate &d)
{
    if (!MonthView1 || MonthView1->isHidden())
        return;
    const QString text = vb::formatDate(QDateTime(d, QTime(0, 0)), QStringLiteral("yyyy年mm月dd日"));
    hidePopups();
    setCell(m_row, m_col, text);
    ShowCellEditor();
}

// ---- moving

void EditGrid::placeCurrent(int row, int col)
{
    QScopedValueRollback guard(m_settingCell, true);
    m_row = row;
    m_col = col;
    const QModelIndex i = m_model->index(row - 1, col);
    if (!i.isValid())
        return;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (!m_isEdit)
        flags |= QItemSelectionModel::Rows;
    MSHFlexGrid1->selectionModel()->setCurrentIndex(i, flags);
    MSHFlexGrid1->scrollTo(i);
}

void EditGrid::goToCell(int row, int col)
{
    CommitCellEdit();
    placeCurrent(row, col);
    EnterCurrentCell();
    CurrentCellChanged();
}

// The nearest shown column in the direction; moves never wrap.
void EditGrid::moveAcross(int direction)
{
    for (int c = m_col + direction; c >= 1 && c < columnCount(); c += direction) {
        if (definition(c) && definition(c)->lColWidth > 0) {
            goToCell(m_row, c);
            return;
        }
    }
}

void EditGrid::EnterCurrentCell()
{
    if (m_rollBackPending) {
        m_rollBackPending = false;
        placeCurrent(m_lastRow, m_lastCol);
    }
    if (m_lastRow != m_row && m_rowDirty) {
        QPointer<EditGrid> alive(this);
        leaveRowIfChanged();
        if (!alive)
            return;
    }
    ShowCellEditor();
    if (definition(m_col) && definition(m_col)->bEdit)
        m_textBeforeEdit = cell(m_row, m_col);
}

// The user leaves the changed row LastRow: the host may refuse it; else it
// is written. False (and back in that row) when it was not written.
bool EditGrid::leaveRowIfChanged()
{
    const int oldRow = m_lastRow;
    if (oldRow < 1 || oldRow > dataRows()) {
        m_rowDirty = false;
        return true;
    }
    const QString key = GetRowKey(oldRow);
    UpdateOK = true;
    int r = oldRow;
    QPointer<EditGrid> alive(this);
    emit UpdateIsOK(r);
    if (!alive)
        return false;
    if (!UpdateOK) {
        placeCurrent(m_lastRow, m_lastCol);
        return false;
    }
    int failed = m_lastCol;
    if (WriteGridRow(oldRow, key, true, &failed) == Write::Failed) {
        placeCurrent(oldRow, shownColumnOr(failed, m_lastCol));
        return false;
    }
    m_rowState = QStringLiteral("2");
    m_dataColl1.clear();
    return true;
}

void EditGrid::CurrentCellChanged()
{
    if (m_markedRow >= 1 && m_markedRow <= dataRows())
        setCell(m_markedRow, 0, QString());
    setCell(m_row, 0, Arrow);
    m_markedRow = m_row;
    Variant key(GetRowKey(m_row));
    emit RowColChange(key);
}

bool EditGrid::CommitPendingRow()
{
    CommitCellEdit();
    if (!m_rowDirty)
        return true;
    QPointer<EditGrid> alive(this);
    const bool written = leaveRowIfChanged();
    if (!alive)
        return false;
    ShowCellEditor();
    if (definition(m_col) && definition(m_col)->bEdit)
        m_textBeforeEdit = cell(m_row, m_col);
    if (written)
        CurrentCellChanged();
    return written;
}

// ---- writing into the recordset

QString EditGrid::newKey()
{
    QString key;
    do
        key = RowIdentity::next();
    while (findRecord(key) >= 0);
    return key;
}

int EditGrid::findRecord(const QString &key)
{
    if (!recordsetReady())
        return -1;
    const int kf = m_rs->FieldIndex(KeyFieldName);
    if (kf < 0)
        return -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_keyIndexValid) {
            m_keyIndex.clear();
            const int n = m_rs->RecordCount();
            m_keyIndex.reserve(n);
            for (int i = n - 1; i >= 0; --i) // the first record of a key wins
                m_keyIndex[m_rs->valueAt(i, kf).toText()] = i;
            m_keyIndexValid = true;
        }
        const auto it = m_keyIndex.constFind(key);
        if (it == m_keyIndex.constEnd())
            return -1;
        if (*it < m_rs->RecordCount() && m_rs->valueAt(*it, kf).toText() == key)
            return *it;
        m_keyIndexValid = false;
    }
    return -1;
}

// Writes the cells of a grid row into its record (the record of the key,
// or a new one with a new key). Every cell is converted first: a cell that
// its field cannot take writes nothing and is named in failedCol.
EditGrid::Write EditGrid::WriteGridRow(int row, const QString &key, bool currentRow, int *failedCol)
{
    if (!recordsetReady())
        return Write::Done;
    int record = key.isEmpty() ? -1 : findRecord(key);
    const bool adding = record < 0;
    const QString useKey = adding ? newKey() : key;
    const int kc = keyColumn();

    QList<QPair<int, Variant>> values;
    for (int i = 1; i <= m_editColl.size(); ++i) {
        const clsEdit *d = definition(i);
        const int f = d ? m_rs->FieldIndex(d->sFieldName) : -1;
        if (f < 0)
            continue;
        const QString text = adding && i == kc ? useKey : cell(row, f + 1);
        Variant v;
        if (!cellValue(m_rs->FieldType(f), text, &v)) {
            if (failedCol)
                *failedCol = f + 1;
            return Write::Failed;
        }
        values.append({f, v});
    }

    {
        QScopedValueRollback guard(m_writingRecords, true);
        try {
            if (adding) {
                m_rs->AddNew();
                record = m_rs->AbsolutePosition() - 1;
                if (m_rs->FieldIndex(KeyFieldName) >= 0)
                    m_rs->setValue(KeyFieldName, useKey);
            } else {
                m_rs->setAbsolutePosition(record + 1);
            }
            for (const auto &[f, v] : std::as_const(values))
                m_rs->setValue(f, v);
            m_rs->Update();
        } catch (const std::exception &) {
            m_keyIndexValid = false;
            if (failedCol)
                *failedCol = m_col;
            return Write::Failed;
        }
    }
    QString state = currentRow ? m_rowState : QStringLiteral("2");
    if (adding) {
        if (m_keyIndexValid)
            m_keyIndex.insert(useKey, record);
        setCell(row, kc, useKey);
        state = QStringLiteral("1");
        if (currentRow)
            m_rowState = state;
    }
    m_infoColl = {state, KeyFieldName, useKey};
    m_dataColl1.clear();
    for (int f = 0; f < m_rs->FieldCount(); ++f)
        m_dataColl1.append(Pair{m_rs->FieldName(f), m_rs->value(f)});
    QPointer<EditGrid> alive(this);
    raiseUpdateDataBase();
    if (!alive)
        return Write::Done;
    if (currentRow)
        m_rowDirty = false;
    return Write::Done;
}

void EditGrid::raiseUpdateDataBase()
{
    QString table = TableName;
    QPointer<EditGrid> alive(this);
    emit UpdateDataBase(table, m_infoColl, m_dataColl1);
    if (alive)
        m_dataColl1.clear();
}

void EditGrid::DeleteRowRecord(const QString &key)
{
    const int record = key.isEmpty() ? -1 : findRecord(key);
    if (record >= 0) {
        QScopedValueRollback guard(m_writingRecords, true);
        m_rs->setAbsolutePosition(record + 1);
        m_rs->Delete();
        m_rs->MoveNext();
        m_keyIndexValid = false;
    }
    m_infoColl = {QStringLiteral("3"), KeyFieldName, key};
    m_dataColl1 = {Pair{}};
    raiseUpdateDataBase();
}

// ---- the host's methods

void EditGrid::AddNew()
{
    if (!UpdateOK || !recordsetReady() || m_row < 1)
        return;
    CommitCellEdit();
    if (m_rowDirty) {
        int failed = m_col;
        QPointer<EditGrid> alive(this);
        const Write w = WriteGridRow(m_row, GetRowKey(m_row), true, &failed);
        if (!alive)
            return;
        if (w == Write::Failed) {
            placeCurrent(m_row, shownColumnOr(failed, m_col));
            ShowCellEditor();
            m_textBeforeEdit = cell(m_row, m_col);
            CurrentCellChanged();
            return;
        }
    }
    const QString key = newKey();
    {
        QScopedValueRollback guard(m_writingRecords, true);
        m_rs->AddNew();
        if (m_rs->FieldIndex(KeyFieldName) >= 0)
            m_rs->setValue(KeyFieldName, key);
        m_rs->Update();
        if (m_keyIndexValid)
            m_keyIndex.insert(key, m_rs->AbsolutePosition() - 1);
    }
    const int above = m_row;
    {
        QScopedValueRollback guard(m_settingCell, true);
        m_model->insertEmptyRow(above);
    }
    const int kc = keyColumn();
    for (int c = 1; c < columnCount(); ++c)
        setCell(above + 1, c, c == kc ? key : cell(above, c));
    goToCell(above + 1, m_col);
    m_rowDirty = true;
    m_rowState = QStringLiteral("1");
}

void EditGrid::DelData()
{
    if (!recordsetReady() || m_row < 1 || m_row > dataRows())
        return;
    hideEditor();
    hidePopups();
    const QString key = GetRowKey(m_row);
    QPointer<EditGrid> alive(this);
    DeleteRowRecord(key);
    if (!alive)
        return;
    if (dataRows() < 2) {
        for (int c = 0; c < columnCount(); ++c)
            setCell(m_row, c, QString());
        const QString fresh = newKey();
        {
            QScopedValueRollback guard(m_writingRecords, true);
            m_rs->AddNew();
            if (m_rs->FieldIndex(KeyFieldName) >= 0)
                m_rs->setValue(KeyFieldName, fresh);
            m_rs->Update();
            if (m_keyIndexValid)
                m_keyIndex.insert(fresh, m_rs->AbsolutePosition() - 1);
        }
        setCell(m_row, keyColumn(), fresh);
    } else {
        {
            QScopedValueRollback guard(m_settingCell, true);
            m_model->removeRowAt(m_row - 1);
        }
        m_markedRow = 0;
        placeCurrent(qMin(m_row, dataRows()), m_col);
        CurrentCellChanged();
    }
    m_rowState = QStringLiteral("1");
    // The row that had changes or was refused is gone.
    m_rowDirty = false;
    m_rollBackPending = false;
    m_lastRow = m_row;
    m_lastCol = m_col;
    UpdateOK = true;
    ShowCellEditor();
    m_textBeforeEdit = cell(m_row, m_col);
}

void EditGrid::ModiData(Variant &KeyValue, PairList &BedColl)
{
    const int kc = keyColumn();
    if (kc < 1)
        return;
    const QString key = KeyValue.toText();
    int row = -1;
    if (m_row >= 1 && cell(m_row, kc) == key) {
        row = m_row;
    } else {
        for (int r = 1; r <= dataRows(); ++r) {
            if (cell(r, kc) == key) {
                row = r;
                break;
            }
        }
    }
    if (row < 0)
        return;
    QStringList before;
    for (int c = 0; c < columnCount(); ++c)
        before << cell(row, c);
    bool changed = false;
    for (const Pair &p : std::as_const(BedColl)) {
        const QString value = p.value.toText();
        for (int c = 1; c < columnCount(); ++c) {
            if (!definition(c) || definition(c)->sFieldName != p.name)
                continue;
            changed = changed || cell(row, c) != value;
            setCell(row, c, value);
            if (row == m_row && c == m_col)
                EditBox1->setText(value);
        }
    }
    if (!changed)
        return;
    if (row == m_row) {
        m_rowDirty = true;
        return;
    }
    // Another row is written at once; what it cannot store is taken back.
    if (WriteGridRow(row, key, false) == Write::Failed)
        for (int c = 0; c < columnCount(); ++c)
            setCell(row, c, before.at(c));
}

// ---- look

QColor EditGrid::BackColor() const
{
    return m_model->background;
}

void EditGrid::setBackColor(const QColor &c)
{
    m_model->background = c;
    m_model->repaintAll();
}

QColor EditGrid::BackColorSel() const
{
    return MSHFlexGrid1->palette().color(QPalette::Highlight);
}

void EditGrid::setBackColorSel(const QColor &c)
{
    QPalette p = MSHFlexGrid1->palette();
    p.setColor(QPalette::Highlight, c);
    MSHFlexGrid1->setPalette(p);
}

QColor EditGrid::BackColorBkg() const
{
    return MSHFlexGrid1->palette().color(QPalette::Base);
}

void EditGrid::setBackColorBkg(const QColor &c)
{
    QPalette p = MSHFlexGrid1->palette();
    p.setColor(QPalette::Base, c);
    MSHFlexGrid1->setPalette(p);
}

QColor EditGrid::BackColorFixed() const
{
    return MSHFlexGrid1->horizontalHeader()->palette().color(QPalette::Button);
}

void EditGrid::setBackColorFixed(const QColor &c)
{
    QHeaderView *h = MSHFlexGrid1->horizontalHeader();
    QPalette p = h->palette();
    p.setColor(QPalette::Button, c);
    p.setColor(QPalette::Window, c);
    h->setPalette(p);
}

void EditGrid::Refresh()
{
    closeEditors();
    MSHFlexGrid1->setUpdatesEnabled(true);
    MSHFlexGrid1->viewport()->update();
}

QList<QPair<QString, QVariant>> EditGrid::WriteProperties() const
{
    QList<QPair<QString, QVariant>> out;
    auto put = [&](const char *name, const QVariant &value, const QVariant &defaultValue) {
        if (value != defaultValue)
            out.append({QString::fromLatin1(name), value});
    };
    put("IsEdit", m_isEdit, false);
    put("BackColor", Units::toVbColor(BackColor()), Units::toVbColor(Units::vbColor(0x80000005)));
    put("BackColorbkg", Units::toVbColor(BackColorBkg()), Units::toVbColor(Units::vbColor(0x8000000F)));
    put("BackColorSel", Units::toVbColor(BackColorSel()), qint64(0));
    put("BackColorUnpopulated", Units::toVbColor(m_backColorUnpopulated), qint64(0));
    put("BandDisplay", m_bandDisplay, 0);
    put("BackColorFixed", Units::toVbColor(BackColorFixed()), qint64(0));
    put("Enabled", isEnabled(), true);
    return out;
}

void EditGrid::ReadProperties(const QVariantMap &bag)
{
    auto colour = [&](const char *name, qint64 defaultValue) {
        return Units::vbColor(bag.value(QString::fromLatin1(name), defaultValue).toLongLong());
    };
    m_isEdit = bag.value(QStringLiteral("IsEdit"), false).toBool();
    setBackColor(colour("BackColor", 0x80000005));
    setBackColorBkg(colour("BackColorbkg", 0x8000000F));
    setBackColorSel(colour("BackColorSel", 0));
    m_backColorUnpopulated = colour("BackColorUnpopulated", 0);
    m_bandDisplay = bag.value(QStringLiteral("BandDisplay"), 0).toInt();
    setBackColorFixed(colour("BackColorFixed", 0));
    setEnabled(bag.value(QStringLiteral("Enabled"), true).toBool());
}

// ---- events

void EditGrid::resizeEvent(QResizeEvent *)
{
    MSHFlexGrid1->setGeometry(0, 0, width(), height());
}

void EditGrid::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange && !isEnabled()) {
        hideEditor();
        hidePopups();
    }
    QWidget::changeEvent(e);
}

bool EditGrid::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == MSHFlexGrid1 && type == QEvent::FocusIn) {
        if (!m_committing && !m_hidingEditor && !m_closingPopup) {
            hideEditor();
            QScopedValueRollback guard(m_closingPopup, true);
            if (Text1)
                Text1->hide();
        }
    } else if (Text1 && watched == Text1) {
        if (type == QEvent::FocusIn) {
            Text1->selectAll();
        } else if (type == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (!m_closingPopup && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                ShowCellEditor();
        } else if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            return true; // the box closes when the key is released
        } else if (type == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            const QString text = Text1->toPlainText();
            setCell(m_row, m_col, text);
            EditBox1->setText(text);
            hidePopups();
            ShowCellEditor();
            return true;
        }
    } else if (type == QEvent::FocusOut && inMonthView(qobject_cast<QWidget *>(watched))) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        QWidget *to = QApplication::focusWidget();
        if (!m_closingPopup && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason
            && !inMonthView(to))
            hidePopups();
    }
    return QWidget::eventFilter(watched, event);
}

void registerKVTeditGrid()
{
    ProgIdRegistry::registerClass(QStringLiteral("KVTeditGrid.EditGrid"), [] { return new EditGrid; });
    ProgIdRegistry::registerClass(QStringLiteral("KVTeditGrid.clsEdit"), [] { return new clsEdit; });
}
