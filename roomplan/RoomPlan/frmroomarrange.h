#pragma once
// FrmRoomArrange ("房间编排"): the rooms of the site by floor, coloured by
// their state at a chosen hour of the coming seven days; the hour-by-hour
// states of one chosen room; recolouring the selected rooms from the front
// desk menu (display only); and, when opened with a booking identity as its
// tag, the assignment of vacant rooms to that booking (roomassign.h).

#include "roomstates.h"
#include "core/PlumeMemory/componentform.h"

#include <QAbstractButton>

class ListItem;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class RoomPlanHub;
namespace KVTniceButton {
class Button;
}

// One hour cell of the frame: a small command button painted in its state's
// colour.
class HourCell : public QAbstractButton
{
    Q_OBJECT
public:
    using QAbstractButton::QAbstractButton;
    QColor color() const { return m_color; }
    void setColor(const QColor &c);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_color;
};

class FrmRoomArrange : public ComponentForm
{
    Q_OBJECT
public:
    FrmRoomArrange();
    ~FrmRoomArrange() override;
    void start() override;

    // The booking identity handed over as the tag.
    QString bookingId() const { return m_tag; }
    // The room rows shown (empty when there are none).
    const QList<RoomStates::Room> &rooms() const { return m_rooms; }
    // The hour whose states the list shows (from 1).
    int shownHour() const { return m_hour; }
    // Hour cell k, nullptr while it has not been made.
    HourCell *cell(int k) const { return k >= 0 && k < Comm.size() ? Comm.at(k) : nullptr; }

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override;

private:
    void Accept_Message(const QString &label, const Variant &one, const Variant &two, const Variant &three);
    void assignRooms();
    void loadRooms();
    void showHour(int hour);
    void Comm_Click(int index);
    void ListItem1_ItemSelected(const RoomStates::RoomItem &item);
    void ListItem1_ItemMouse(int button, int shift, int x, int y);
    void menu11_Click(int index);
    HourCell *makeCell(int k);
    void placeMarker(int k);

    RoomPlanHub *m_hub = nullptr;
    QString m_tag;
    QList<RoomStates::Room> m_rooms;
    int m_hour = 1;

    ListItem *ListItem1;
    QListWidget *List1, *List2;
    QList<KVTniceButton::Button *> Button;
    QGroupBox *Frame1;
    QList<HourCell *> Comm;
    QLabel *Image1;
    QList<QLabel *> Label1;
    QMenu *menu1;
};

void registerRoomPlan();
