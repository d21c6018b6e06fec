/*
 * Shows rooms coloured by their state at one hour and, for a chosen room, a row of cells with one
 * state per hour. The constructor builds the controls; start() then connects the hub, assigns
 * rooms if a tag came with it, and loads the rows into m_rooms, in that order, so the list is read
 * after the assignment has been stored. From then on the click handlers work from m_rooms without
 * querying again, and do nothing while it is empty. Cells count from 0 but hours from 1, so cell
 * 24 stands for hour 25.
 */
#include "frmroomarrange.h"

#include "listitem.h"
#include "roomassign.h"
#include "roomplandata.h"
#include "roomplanhub.h"

#include "common/moften.h"
#include "controls/KVTniceButton/kvtnicebutton.h"
#include "core/PlumeMemory/hublabels.h"

#include "platform/progid.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

using namespace RoomStates;

namespace {

int px(int twips)
{
    return Units::twipsToPixels(twips);
}

// Designed places in the frame, in twips.
constexpr int LabelLeft = 60, LabelTop = 330, LabelWidth = 860, LabelHeight = 180;
constexpr int MarkerTop = 510, MarkerSize = 225;
constexpr int CellLeft = 60, CellTop = 750;
constexpr int FrameHeight = 1185;

QPixmap markerPixmap()
{
    const int size = px(MarkerSize);
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 0, 0));
    // The triangle points down at the cell row. At 15 twips to the pixel size is 15, giving
    // corners (1,2), (14,2) and (7.5,13), which stay inside the pixmap.
    const QPointF arrow[] = {{1, 2}, {size - 1.0, 2}, {size / 2.0, size - 2.0}};
    p.drawPolygon(arrow, 3);
    return pm;
}

} // namespace

void HourCell::setColor(const QColor &c)
{
    if (c == m_color)
        return;
    m_color = c;
    update();
}

void HourCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A cell that has not been given a colour yet holds an invalid QColor and is painted like an
    // ordinary button.
    p.fillRect(rect(), m_color.isValid() ? m_color : palette().color(QPalette::Button));
    if (isDown()) {
        p.setPen(palette().color(QPalette::Dark));
        // A one-pixel outline drawn on rect() itself would fall outside the widget at the right
        // and bottom, hence the -1.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

FrmRoomArrange::FrmRoomArrange() : ComponentForm(Kind::Work)
{
    setObjectName(QStringLiteral("FrmRoomArrange"));
    setWindowTitle(QStringLiteral("房间编排"));

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QMenuBar(this);
    layout->setMenuBar(bar);

    // 前台操作: also the list's pop-up menu.
    menu1 = bar->addMenu(QStringLiteral("前台操作"));
    menu1->setObjectName(QStringLiteral("menu1"));
    const QStringList words = menuWords();
    // The loop number is captured by value and later indexes menuWords() again in menu11_Click, so
    // the menu must keep the order of that list.
    for (int i = 0; i < words.size(); ++i) {
        QAction *a = menu1->addAction(words.at(i));
        a->setObjectName(QStringLiteral("menu11_%1").arg(i));
        connect(a, &QAction::triggered, this, [this, i] { menu11_Click(i); });
    }
    QMenu *menu2 = bar->addMenu(QStringLiteral("视图切换"));
    menu2->setObjectName(QStringLiteral("menu2"));
    const QStringList modes = {QStringLiteral("模式一"), QStringLiteral("模式二")};
    for (int i = 0; i < modes.size(); ++i) {
        QAction *a = menu2->addAction(modes.at(i));
        a->setObjectName(QStringLiteral("menu21_%1").arg(i));
        connect(a, &QAction::triggered, this, [this, i] {
            HandlerGuard guard(this);
            if (guard)
                ListItem1->setViewMode(i == 1);
        });
    }
    QAction *close = bar->addAction(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("menu3"));
    connect(close, &QAction::triggered, this, [this] { closeForm(); });

    // The list with the legend below it; the two lists on the right.
    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    ListItem1 = new ListItem(this);
    ListItem1->setObjectName(QStringLiteral("ListItem1"));
    ListItem1->setBackColor(QColor(128, 128, 255));
    connect(ListItem1, &ListItem::ItemSelected, this, &FrmRoomArrange::ListItem1_ItemSelected);
    connect(ListItem1, &ListItem::ItemMouse, this, &FrmRoomArrange::ListItem1_ItemMouse);
    left->addWidget(ListItem1, 1);
    auto *legend = new QHBoxLayout;
    const QStringList legendTexts = legendWords();
    for (int i = 0; i < legendTexts.size(); ++i) {
        auto *b = new KVTniceButton::Button(this);
        b->setObjectName(QStringLiteral("Button_%1").arg(i));
        b->setCaption(legendTexts.at(i));
        // The legend takes its colours from colorOfWord, as menu11_Click does, so a word has one
        // colour in both places.
        b->setBackColor(colorOfWord(legendTexts.at(i)));
        b->setFixedSize(px(900), px(375));
        legend->addWidget(b);
        Button << b;
    }
    legend->addStretch(1);
    left->addLayout(legend);
    top->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List2 = new QListWidget(this);
    List2->setObjectName(QStringLiteral("List2"));
    List1->setFixedWidth(px(1800));
    List2->setFixedWidth(px(1800));
    right->addWidget(List1, 1);
    right->addWidget(List2, 1);
    top->addLayout(right);
    layout->addLayout(top, 1);

    // The hour row: day labels, the marker and the cells, placed by hand.
    Frame1 = new QGroupBox(QStringLiteral("房间时间状态图"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFixedHeight(px(FrameHeight));
    // Wide enough for the last possible cell, number HoursShown - 1, plus a right margin equal to
    // the left one. The cells are not in a layout, so nothing else would reserve this width.
    Frame1->setMinimumWidth(px(cellLeft(CellLeft, HoursShown - 1) + CellWidth + CellLeft));
    layout->addWidget(Frame1);
    // The seven day labels start on top of each other with only the first visible; loadRooms
    // spreads them out once there are rooms to show.
    for (int i = 0; i < 7; ++i) {
        auto *l = new QLabel(Frame1);
        l->setObjectName(QStringLiteral("Label1_%1").arg(i));
        l->setGeometry(px(LabelLeft), px(LabelTop), px(LabelWidth), px(LabelHeight));
        l->setVisible(i == 0);
        Label1 << l;
    }
    Image1 = new QLabel(Frame1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(markerPixmap());
    Image1->setGeometry(px(CellLeft - CellWidth), px(MarkerTop), px(MarkerSize), px(MarkerSize));
    // Cell 0 must exist from the start, because loadRooms calls placeMarker(0), which reads it
    // without a check.
    makeCell(0);
}

FrmRoomArrange::~FrmRoomArrange() = default;

// Returns cell k, first making every missing cell up to it, so that a position in Comm is also the
// cell's number. With only cell 0 present, makeCell(3) makes 1, 2 and 3. k must not be negative.
HourCell *FrmRoomArrange::makeCell(int k)
{
    while (Comm.size() <= k) {
        const int i = int(Comm.size());
        auto *c = new HourCell(Frame1);
        c->setObjectName(QStringLiteral("Comm_%1").arg(i));
        c->setFocusPolicy(Qt::NoFocus);
        // Cells keep cell 0's top; each is placed from its own number.
        c->setGeometry(px(cellLeft(CellLeft, i)), px(CellTop), px(CellWidth), px(CellHeight));
        connect(c, &QAbstractButton::clicked, this, [this, i] { Comm_Click(i); });
        // Later cells stay hidden until ListItem1_ItemSelected has coloured them and shows them
        // itself.
        c->setVisible(i == 0);
        Comm << c;
    }
    return Comm.at(k);
}

void FrmRoomArrange::start()
{
    // 1. The hub object, listened to from now on; the hand-over record.
    m_hub = new RoomPlanHub(link(), this);
    connect(m_hub, &RoomPlanHub::Message, this, &FrmRoomArrange::Accept_Message);
    Variant index, caller, tag;
    m_hub->GetStore(index, caller, tag);
    m_tag = tag.toText();
    // 2. The booking's rooms, before the window counts as started.
    if (!m_tag.isEmpty())
        assignRooms();
    // Accept_Message is already connected, so an Exit may have closed the form during the steps
    // above; loading and showing it would then be wrong.
    if (isClosing())
        return;
    // 3. Start.
    loadLink();
    // 4. - 8.
    ListItem1->setTypePictures(typePictures());
    loadRooms();
    showMaximized();
}

void FrmRoomArrange::onHubMessage(const QString &, const Variant &, const Variant &, const Variant &)
{
    // Exit is heard through the room arrangement's hub object from the start
    // of the load on (Accept_Message).
}

void FrmRoomArrange::Accept_Message(const QString &label, const Variant &, const Variant &, const Variant &)
{
    if (HubLabel::is(label, HubLabel::Exit))
        closeForm();
}

// Lists the rooms found for the booking in List2 and tells the user when they were not saved. If
// assign throws, result.assigned is still empty, so nothing is listed, and start() carries on with
// the loading.
void FrmRoomArrange::assignRooms()
{
    RoomAssign::Result result;
    try {
        result = RoomAssign::assign(m_tag, vb::now());
    } catch (const DataError &e) {
        result.error = e.message();
    }
    // The numbers stay listed even when the booking then fails.
    List2->addItems(result.assigned);
    if (!result.saved)
        mOften::ShowMessageBox(QStringLiteral("自动分配失败，请手动分配"), 10, 0, QStringLiteral("请注意"));
}

void FrmRoomArrange::loadRooms()
{
    m_rooms.clear();
    {
        // The inner block ends the query objects before the list and labels are filled from
        // m_rooms.
        RoomPlanData data;
        // Floor 0 and the row 999 are left out. The rows come by floor, and the list keeps that
        // order.
        data.SetData(QStringLiteral("SELECT MyID, Hm, Lc, Lx, Fjzt FROM baseroom"
                                    " WHERE Lvzl = ? AND Lc <> ? AND MyID <> ? ORDER BY Lc, rowid"),
                     {QStringLiteral("Sub"), 0, QStringLiteral("999")});
        auto rs = data.Rs();
        m_rooms.reserve(rs->RecordCount());
        // Columns are matched to the Room fields by position, so the SELECT list, these indexes
        // and the struct have to change together.
        for (int row = 0; row < rs->RecordCount(); ++row)
            m_rooms.append(Room{rs->textAt(row, 0), rs->textAt(row, 1), rs->valueAt(row, 2).toInt64(),
                                rs->textAt(row, 3), rs->textAt(row, 4)});
    }
    // No rooms: the list stays empty, the labels and the hour row as designed.
    if (m_rooms.isEmpty())
        return;
    showHour(1);
    const QDate today = vb::now().date();
    // At 15 twips to the pixel a label is 57 wide and the gap 53, so the days stand 110 pixels
    // apart and the seventh label lies 660 to the right of the first.
    const int step = Label1.at(0)->width() + px(800);
    for (int i = 0; i < Label1.size(); ++i) {
        Label1.at(i)->setText(today.addDays(i).toString(QStringLiteral("MM月dd日")));
        Label1.at(i)->move(Label1.at(0)->x() + i * step, Label1.at(0)->y());
        Label1.at(i)->show();
    }
    placeMarker(0);
    // The frame stays hidden until a room is selected, since its cells mean nothing without one.
    Frame1->hide();
}

void FrmRoomArrange::showHour(int hour)
{
    m_hour = hour;
    ListItem1->ShowItems(itemsForHour(m_rooms, hour));
}

// Only the x position changes: the marker goes one cell width to the left of cell k. The cell must
// already exist.
void FrmRoomArrange::placeMarker(int k)
{
    const HourCell *c = Comm.at(k);
    Image1->move(c->x() - c->width(), Image1->y());
}

void FrmRoomArrange::Comm_Click(int index)
{
    HandlerGuard guard(this);
    if (!guard || m_rooms.isEmpty())
        return;
    placeMarker(index);
    // Cells count from 0 and hours from 1, so cell 0 shows hour 1.
    showHour(index + 1);
}

void FrmRoomArrange::ListItem1_ItemSelected(const RoomItem &item)
{
    HandlerGuard guard(this);
    if (!guard || m_rooms.isEmpty())
        return;
    const QList<RoomItem> selected = ListItem1->SelectedItems();
    Frame1->setTitle(QStringLiteral(" 房间时间状态图(1-24小时)") + (selected.isEmpty() ? QString() : selected.first().number));
    Frame1->show();
    const Room *room = nullptr;
    // The first row with this number wins if it occurs twice. Without a match the cells keep what
    // they showed before.
    for (const Room &r : m_rooms)
        if (r.number == item.number) {
            room = &r;
            break;
        }
    if (!room)
        return;
    Frame1->setProperty("Tag", room->id);
    // One cell per hour of the string; cells left from a longer string go.
    const int hours = int(qMin<qsizetype>(room->states.size(), HoursShown));
    for (int k = 0; k < hours; ++k) {
        HourCell *c = makeCell(k);
        c->setColor(colorOf(room->states.at(k)));
        c->setToolTip(cellToolTip(k));
        c->show();
    }
    // Surplus cells are hidden, not deleted, which keeps the numbering of Comm intact and lets the
    // next longer string use them again.
    for (int k = hours; k < Comm.size(); ++k)
        Comm.at(k)->hide();
}

void FrmRoomArrange::ListItem1_ItemMouse(int button, int, int x, int y)
{
    // Button 2 is the right one. The list reports the position in twips, while mapToGlobal needs
    // pixels.
    if (button == 2)
        menu1->popup(ListItem1->mapToGlobal(QPoint(px(x), px(y))));
}

void FrmRoomArrange::menu11_Click(int index)
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    // Display only: the state strings stay as stored.
    const QColor color = colorOfWord(menuWords().at(index));
    const int n = int(ListItem1->SelectedItems().size());
    // i counts within the selection, not within the whole list: if only the second room is
    // selected, i is 0 and that room changes colour.
    for (int i = 0; i < n; ++i)
        ListItem1->setItemColor(i, color);
}

void registerRoomPlan()
{
    // The ProgID is the name by which the window gets created, so callers depend on its exact
    // spelling.
    registerForm<FrmRoomArrange>(QStringLiteral("RoomPlan.clsRoomArrange"));
    ProgIdRegistry::registerClass(QStringLiteral("项目列表.ListItem"), [] { return new ListItem; });
}
