#pragma once
// ListItem (项目列表.ListItem): the room list of the room arrangement. It
// shows rooms grouped by floor, each with the picture of its type, its
// number as text and its colour as background; several rooms can be
// selected.
//
//   TypePictures   the type words and picture numbers, "单人房=0;双人房=2;…"
//   ShowItems      shows the floors' room items (number, colour, type)
//   SelectedItems  the selected rooms in list order
//   setItemColor   draws the i-th selected room in a colour
//   ViewMode       false: large tiles, picture above the number;
//                  true: small tiles, picture beside the number
//   ItemSelected   a room was clicked (the room, its number first)
//   ItemMouse      a mouse button went down: button (1 left, 2 right,
//                  4 middle), shift state (1 Shift, 2 Ctrl, 4 Alt), x, y in
//                  twips from the control's corner
//
// The view inside is a QListView (its objectName is "List"), so the rooms
// can be found and chosen like any list's entries.

#include "roomstates.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>

class QListView;
class RoomListModel;

class ListItem : public QWidget
{
    Q_OBJECT
public:
    explicit ListItem(QWidget *parent = nullptr);
    ~ListItem() override;

    QString TypePictures() const { return m_typePictures; }
    void setTypePictures(const QString &list);

    void ShowItems(const RoomStates::RoomItems &items);
    QList<RoomStates::RoomItem> SelectedItems() const;
    void setItemColor(int selectedIndex, const QColor &color);

    bool ViewMode() const { return m_viewMode; }
    void setViewMode(bool mode);

    void setBackColor(const QColor &color);

    // The picture shown for a room type (null for a type without one).
    QPixmap pictureOf(const QString &type) const;
    // The view, for tests and for the host's pop-up position.
    QListView *view() const { return m_view; }
    // All rooms in list order, as shown now.
    QList<RoomStates::RoomItem> items() const;

signals:
    void ItemSelected(const RoomStates::RoomItem &item);
    void ItemMouse(int button, int shift, int x, int y);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QListView *m_view = nullptr;
    RoomListModel *m_model = nullptr;
    QString m_typePictures;
    QHash<QString, int> m_pictureOfType;
    bool m_viewMode = false;
};
