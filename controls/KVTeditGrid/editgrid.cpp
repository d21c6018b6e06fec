// The grid's construction and life: its parts, the cells, columns and keys,
// the column headers and widths, colours and stored properties, resizing and
// the enabled state. The other concerns have files of their own:
// editgridrecords (loading and writing the recordset), editgridrows (moving
// between cells and rows, the host's row methods), editgrideditor (the cell
// editor and its popups) and editgridmodel.h (the cell texts).
#include "editgrid.h"
#include "editgridmodel.h"

#include "controls/KVTeditBox/editbox.h"
#include "platform/progid.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/recordset.h"

#include <QEvent>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

// Draws the cells without a focus rectangle.
class NoFocusDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // Painting works on a copy of the view's option, so dropping the focus state here hides
        // the rectangle and leaves the view's current cell and its selection colour as they are.
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
    }
};

} // namespace

// The order of the steps counts. The model is set before selectionModel() is asked for, because
// setModel gives the view a new selection model, and EditBox1 is made before FormatGrid, whose
// column widths can raise sectionResized and so reach the handler that uses EditBox1.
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
    // 300 twips are 20 pixels at 15 twips each; a font 18 pixels high needs 18 + 4 = 22 and so
    // makes the rows taller.
    rows->setDefaultSectionSize(qMax(Units::twipsToPixels(300), fontMetrics().height() + 4));
    QHeaderView *header = MSHFlexGrid1->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    // Without this the style's own minimum width would override a narrow lColWidth.
    header->setMinimumSectionSize(0);
    MSHFlexGrid1->installEventFilter(this);
    connect(MSHFlexGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // While m_settingCell is set the current cell is being changed by the grid's own
                // code, as by the new headers in FormatGrid, and that is not a move to react to.
                if (m_settingCell || !current.isValid())
                    return;
                // The commit comes first, while m_row and m_col still name the cell being left.
                // Model row 0 is grid row 1; the columns need no shift, since the marker column is
                // in the model too.
                CommitCellEdit();
                m_row = current.row() + 1;
                m_col = current.column();
                EnterCurrentCell();
                CurrentCellChanged();
            });
    // clicked follows the press that changed the current cell, so m_row and m_col are settled by
    // now. It also comes for a click on the cell that is already current, where currentChanged
    // stays silent.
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
        // isHidden() and not isVisible(): an open editor follows its column even while the window
        // around it is not shown.
        if (!EditBox1->isHidden())
            EditBox1->setGeometry(cellRect(m_row, m_col));
    });

    // The viewport is the parent because cellRect gives viewport coordinates, which setGeometry
    // can then take as they are.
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
    // The host may keep the recordset longer than the grid. Qt would cut the links of a dying
    // receiver only in ~QObject, when the members of EditGrid are already gone.
    for (const auto &c : std::as_const(m_rsLinks))
        disconnect(c);
}

// ---- cells, columns and keys

clsEdit *EditGrid::definition(int col) const
{
    // Null for the marker column, for a column past the list and for an empty place in the list,
    // so callers must test the result.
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
    // The first match wins when two columns have the same field. An empty name finds a column
    // whose field name is empty.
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
    // A numeric text counts as a column number: "15" is column 15, even if a field had that name.
    // An unknown name leaves -1 and ends in the empty text below.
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
    // The list is copied but its definitions are shared, so a width or caption the host changes
    // later shows after the next FormatGrid.
    m_editColl = coll;
    FormatGrid();
}

// Brings the view in line with m_isEdit and the definitions; this is why a change by setIsEdit
// waits until here.
void EditGrid::FormatGrid()
{
    MSHFlexGrid1->setUpdatesEnabled(false);
    MSHFlexGrid1->setSelectionBehavior(m_isEdit ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    // The leading empty text is the marker column's. A null definition still gets a header, or the
    // columns after it would lose their match with definition().
    QStringList headers{QString()};
    for (const auto &d : std::as_const(m_editColl))
        headers << (d ? d->sFieldShowName : QString());
    if (headers != m_model->headers()) {
        // New headers can make the view change its current cell, and the guard keeps the
        // currentChanged and scroll handlers out of it.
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

// ---- look

QColor EditGrid::BackColor() const
{
    return m_model->background;
}

void EditGrid::setBackColor(const QColor &c)
{
    // The cells' colour lives in the model and not in a palette, so the model has to ask for the
    // repaint.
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
        // A value equal to its default is left out, so the defaults below must be the ones
        // ReadProperties falls back on. For the selection colour that is 0 and not the
        // constructor's 0x8000000D.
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
    // isEnabled() also turns false when a parent is disabled, and the event comes for that too.
    if (e->type() == QEvent::EnabledChange && !isEnabled()) {
        hideEditor();
        hidePopups();
    }
    QWidget::changeEvent(e);
}

void registerKVTeditGrid()
{
    // The new objects have no parent, so the one who creates them through the registry has to own
    // them.
    ProgIdRegistry::registerClass(QStringLiteral("KVTeditGrid.EditGrid"), [] { return new EditGrid; });
    ProgIdRegistry::registerClass(QStringLiteral("KVTeditGrid.clsEdit"), [] { return new clsEdit; });
}
