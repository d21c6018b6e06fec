/*
 * Shows rooms as rows of coloured tiles, floor by floor, and reports clicks and mouse presses to
 * its host. ShowItems flattens the floors into the entries of RoomListModel, with a separator
 * entry between two floors; RoomDelegate reads each entry back through model roles and asks
 * ListItem for the view mode and the type's picture. Rows therefore count separators as well as
 * rooms, and code that walks them must skip separators or rely on their not being selectable. The
 * colours live in the model's entries, and the next ShowItems replaces those set by setItemColor.
 */
#include "listitem.h"

#include "platform/units.h"

#include <QAbstractListModel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using RoomStates::RoomItem;

namespace {

constexpr int SeparatorRole = Qt::UserRole + 1;
constexpr int TypeRole = Qt::UserRole + 2;

// The pictures 0 to 6 of the room types, drawn in code: a bed with one
// pillow, a briefcase, a bed with two pillows, a door, a heart, a crown and
// a house.
QPixmap drawPicture(int number, int size)
{
    QPixmap pm(size, size);
    // A new pixmap has undefined content; cleared to transparent, it lets the tile's colour show
    // around the picture.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The coordinates below lie on a 16 by 16 grid; at size 24 one unit, and the pen's width with
    // it, becomes 1.5 pixels.
    p.scale(size / 16.0, size / 16.0);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    switch (number) {
    case 0: // one bed, one pillow
    case 2: // one bed, two pillows
        p.setBrush(QColor(90, 120, 200));
        p.drawRect(QRectF(1.5, 7.5, 13, 4));
        p.drawLine(QPointF(1.5, 4), QPointF(1.5, 14));
        p.drawLine(QPointF(14.5, 11.5), QPointF(14.5, 14));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(2.5, 5, 4, 2.5), 1, 1);
        if (number == 2)
            p.drawRoundedRect(QRectF(7, 5, 4, 2.5), 1, 1);
        break;
    case 1: // briefcase
        p.setBrush(QColor(140, 90, 40));
        p.drawRoundedRect(QRectF(1.5, 5.5, 13, 8), 1.5, 1.5);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(5.5, 3, 5, 2.5));
        break;
    case 3: // door
        p.setBrush(QColor(160, 110, 60));
        p.drawRect(QRectF(4, 1.5, 8, 13));
        p.setBrush(QColor(230, 200, 60));
        p.drawEllipse(QPointF(10, 8.5), 0.8, 0.8);
        break;
    case 4: { // heart
        QPainterPath heart;
        heart.moveTo(8, 14);
        heart.cubicTo(1, 9, 1, 3, 5, 3);
        heart.cubicTo(7, 3, 8, 5, 8, 5);
        heart.cubicTo(8, 5, 9, 3, 11, 3);
        heart.cubicTo(15, 3, 15, 9, 8, 14);
        p.setBrush(QColor(220, 40, 80));
        p.drawPath(heart);
        break;
    }
    case 5: { // crown
        const QPointF crown[] = {{1.5, 13}, {1.5, 4}, {5, 8}, {8, 2.5}, {11, 8}, {14.5, 4}, {14.5, 13}};
        p.setBrush(QColor(240, 190, 30));
        p.drawPolygon(crown, 7);
        break;
    }
    case 6: { // house
        const QPointF roof[] = {{1, 8}, {8, 1.5}, {15, 8}};
        p.setBrush(QColor(200, 70, 50));
        p.drawPolygon(roof, 3);
        p.setBrush(QColor(240, 230, 200));
        p.drawRect(QRectF(3, 8, 10, 6.5));
        break;
    }
    default:
        break;
    }
    return pm;
}

// Draws a picture on its first use at a size and hands out the stored pixmap afterwards. The
// number indexes arrays of seven and is not checked here: setTypePictures admits only 0 to 6.
const QPixmap &picture(int number, bool small)
{
    static QPixmap large[7], little[7];
    QPixmap &pm = small ? little[number] : large[number];
    if (pm.isNull())
        pm = drawPicture(number, small ? 16 : 24);
    return pm;
}

} // namespace

// One row per room, and one separator row between two floors.
class RoomListModel : public QAbstractListModel
{
public:
    struct Entry
    {
        bool separator = false;
        RoomItem item;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_entries.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_entries.size())
            return QVariant();
        const Entry &e = m_entries.at(index.row());
        switch (role) {
        case Qt::DisplayRole: return e.separator ? QString() : e.item.number;
        // An unset colour is answered with an empty QVariant, not with an invalid QColor, so that
        // the delegate's isValid() test can fall back to the palette.
        case Qt::BackgroundRole: return e.item.color.isValid() ? QVariant(e.item.color) : QVariant();
        case TypeRole: return e.item.type;
        case SeparatorRole: return e.separator;
        default: return QVariant();
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Without flags a separator cannot be selected; SelectedItems and setItemColor count on
        // this, as they do not test for separators.
        if (!index.isValid() || m_entries.at(index.row()).separator)
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    // Builds the new rows first, then either swaps them in or resets the model, which clears the
    // view's selection. Floors of two rooms and one room give four rows: room, room, separator,
    // room.
    void show(const RoomStates::RoomItems &floors)
    {
        QList<Entry> entries;
        for (int f = 0; f < floors.size(); ++f) {
            if (f > 0)
                entries.append(Entry{true, {}});
            for (const RoomItem &item : floors.at(f))
                entries.append(Entry{false, item});
        }
        // The same rooms at another hour: only the colours change, and the
        // selection stays.
        bool same = entries.size() == m_entries.size();
        // Starting from the size comparison keeps at() within both lists.
        for (int i = 0; same && i < entries.size(); ++i)
            same = entries.at(i).separator == m_entries.at(i).separator
                   && entries.at(i).item.number == m_entries.at(i).item.number
                   && entries.at(i).item.type == m_entries.at(i).item.type;
        if (same) {
            m_entries = std::move(entries);
            // An empty list has no valid first or last index to report.
            if (!m_entries.isEmpty())
                emit dataChanged(index(0), index(int(m_entries.size()) - 1), {Qt::BackgroundRole});
            return;
        }
        beginResetModel();
        m_entries = std::move(entries);
        endResetModel();
    }

    // The reference points into m_entries, so it must not be kept across a call of show().
    const Entry &entry(int row) const { return m_entries.at(row); }

    void setColor(int row, const QColor &color)
    {
        m_entries[row].item.color = color;
        emit dataChanged(index(row), index(row), {Qt::BackgroundRole});
    }

private:
    QList<Entry> m_entries;
};

namespace {

// Draws a room tile (its colour, picture and number) or a floor separator.
class RoomDelegate : public QStyledItemDelegate
{
public:
    RoomDelegate(ListItem *list, QListView *view) : QStyledItemDelegate(view), m_list(list), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // A separator asks for nearly the whole width, so wrapping gives it a line of its own and
        // the next floor starts below it. With a viewport of 500 and a spacing of 3 it is 500 - 6
        // - 2 = 492 wide; qMax keeps the width positive in a very narrow viewport.
        if (index.data(SeparatorRole).toBool())
            return QSize(qMax(1, m_view->viewport()->width() - 2 * m_view->spacing() - 2), 7);
        return m_list->ViewMode() ? QSize(78, 24) : QSize(58, 50);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        if (index.data(SeparatorRole).toBool()) {
            p->setPen(QPen(option.palette.color(QPalette::Dark), 1));
            p->drawLine(r.left(), r.center().y(), r.right(), r.center().y());
            return;
        }
        const QVariant bg = index.data(Qt::BackgroundRole);
        p->fillRect(r.adjusted(1, 1, -1, -1), bg.isValid() ? bg.value<QColor>() : option.palette.color(QPalette::Base));
        const bool selected = option.state & QStyle::State_Selected;
        p->setPen(QPen(selected ? option.palette.color(QPalette::Highlight) : QColor(90, 90, 90), selected ? 3 : 1));
        p->setBrush(Qt::NoBrush);
        // drawRect with a one pixel pen reaches one pixel further right and down than its
        // rectangle, hence -2 here against -1 in the fill.
        p->drawRect(r.adjusted(1, 1, -2, -2));

        const QPixmap pm = m_list->pictureOf(index.data(TypeRole).toString());
        const QString text = index.data(Qt::DisplayRole).toString();
        QFont font = option.font;
        font.setBold(selected);
        p->setFont(font);
        p->setPen(Qt::black);
        // In a small tile the 16 pixel picture starts 4 from the left and the number at 4 + 16 + 3
        // = 23, or at 4 when the type has no picture. In a large tile the 24 pixel picture ends at
        // height 28 and the number begins at 30.
        if (m_list->ViewMode()) {
            int x = r.left() + 4;
            if (!pm.isNull()) {
                p->drawPixmap(x, r.top() + (r.height() - pm.height()) / 2, pm);
                x += pm.width() + 3;
            }
            p->drawText(QRect(x, r.top(), r.right() - x - 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
        } else {
            if (!pm.isNull())
                p->drawPixmap(r.left() + (r.width() - pm.width()) / 2, r.top() + 4, pm);
            p->drawText(QRect(r.left() + 2, r.top() + 30, r.width() - 4, r.height() - 32),
                        Qt::AlignHCenter | Qt::AlignVCenter, text);
        }
    }

private:
    ListItem *m_list;
    QListView *m_view;
};

int buttonCode(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int shiftCode(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

} // namespace

ListItem::ListItem(QWidget *parent) : QWidget(parent)
{
    m_view = new QListView(this);
    m_view->setObjectName(QStringLiteral("List"));
    m_model = new RoomListModel(this);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new RoomDelegate(this, m_view));
    m_view->setViewMode(QListView::ListMode);
    // List mode by itself gives one column from top to bottom; this flow together with wrapping
    // makes rows of tiles.
    m_view->setFlow(QListView::LeftToRight);
    m_view->setWrapping(true);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setMovement(QListView::Static);
    m_view->setSpacing(3);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Separators and rooms differ in size, so the view must ask for the size of each item.
    m_view->setUniformItemSizes(false);
    // Mouse and resize events of the item area go to the viewport; a filter on the view itself
    // would not see them.
    m_view->viewport()->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    connect(m_view, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && !m_model->entry(index.row()).separator)
            emit ItemSelected(m_model->entry(index.row()).item);
    });
}

ListItem::~ListItem() = default;

// Keeps the text as given for TypePictures(), but maps only its usable entries: "A=1; B=9;=3;C"
// leaves just A, since 9 is out of range, "=3" has no word and C has no number. When a word occurs
// twice, the later entry wins.
void ListItem::setTypePictures(const QString &list)
{
    m_typePictures = list;
    m_pictureOfType.clear();
    for (const QString &entry : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        bool ok = false;
        const int n = entry.mid(eq + 1).trimmed().toInt(&ok);
        if (ok && n >= 0 && n <= 6)
            m_pictureOfType.insert(entry.left(eq).trimmed(), n);
    }
    m_view->viewport()->update();
}

QPixmap ListItem::pictureOf(const QString &type) const
{
    const auto it = m_pictureOfType.constFind(type);
    return it == m_pictureOfType.cend() ? QPixmap() : picture(*it, m_viewMode);
}

void ListItem::ShowItems(const RoomStates::RoomItems &items)
{
    m_model->show(items);
}

QList<RoomItem> ListItem::SelectedItems() const
{
    QList<RoomItem> selected;
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_view->selectionModel()->isRowSelected(row, QModelIndex()))
            selected.append(m_model->entry(row).item);
    return selected;
}

// Counts the selected rows in the same order as SelectedItems, so an index into that list names
// the same room while the selection stays as it is. With rows 2 and 5 selected, index 1 colours
// row 5; an index out of range changes nothing.
void ListItem::setItemColor(int selectedIndex, const QColor &color)
{
    int n = 0;
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_view->selectionModel()->isRowSelected(row, QModelIndex()) && n++ == selectedIndex) {
            m_model->setColor(row, color);
            return;
        }
}

QList<RoomItem> ListItem::items() const
{
    QList<RoomItem> all;
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (!m_model->entry(row).separator)
            all.append(m_model->entry(row).item);
    return all;
}

void ListItem::setViewMode(bool mode)
{
    if (mode == m_viewMode)
        return;
    m_viewMode = mode;
    // The modes have different tile sizes, so a repaint alone would leave the tiles at their old
    // places.
    m_view->doItemsLayout();
    m_view->viewport()->update();
}

// The delegate fills rooms that have no colour of their own with Base, so those tiles change too.
void ListItem::setBackColor(const QColor &color)
{
    QPalette pal = m_view->palette();
    pal.setColor(QPalette::Base, color);
    m_view->setPalette(pal);
}

// Watches without consuming, so the view still handles the press afterwards. The filter runs
// first, which means that ItemMouse is emitted before the press changes the selection. Presses on
// separators and on empty space are reported as well.
bool ListItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(event);
            // The event's position counts from the viewport's corner and is moved to that of this
            // widget.
            const QPoint at = m_view->viewport()->mapTo(this, me->position().toPoint());
            emit ItemMouse(buttonCode(me->button()), shiftCode(me->modifiers()), Units::pixelsToTwips(at.x()),
                           Units::pixelsToTwips(at.y()));
        } else if (event->type() == QEvent::Resize) {
            // The floor separators span the whole width.
            m_view->doItemsLayout();
        }
    }
    return QWidget::eventFilter(watched, event);
}
