#pragma once
// The menus of one control on Qt: the only code that touches QMenu,
// QMenuBar and QAction.
//
// Menus are numbered handles, as the platform's menu functions give them:
// a menu bar (QMenuBar on the host window, made when it has none), pop-ups
// (QMenu) and a system menu of the control's own, opened by Alt+Space. An
// entry is a command (an identifier) or a pop-up (the pop-up's handle, which
// is also its identifier), with the platform's item flags and a text; each
// entry is one QAction. Handles come from a range apart from command
// identifiers and are never reused.
//
// What happens in the menus reaches the host window as the platform's
// messages (GSubclass::SendMessage): a chosen entry WM_COMMAND (WM_SYSCOMMAND
// in the system menu), the highlight WM_MENUSELECT, a pop-up about to open
// WM_INITMENUPOPUP, a character typed in a pop-up without a matching plain
// entry WM_MENUCHAR, and owner-drawn entries WM_MEASUREITEM and WM_DRAWITEM.
//
// Owner-drawn entries are measured and painted through a proxy style on the
// control's menus; a pop-up's background and side band are painted by the
// panel painter the control sets. Column breaks start a new column.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QPainter;
class QStyle;
class QWidget;

namespace TMenuEx {

class MenuLayer : public QObject
{
    Q_OBJECT
public:
    explicit MenuLayer(QObject *parent = nullptr);
    ~MenuLayer() override; // destroys every menu it made

    void setHost(QWidget *host);
    QWidget *host() const;
    qint32 hostHandle() const;

    // Paints a pop-up's background and side band over its client area
    // (origin at the client's top-left corner).
    using PanelPainter = std::function<void(QPainter &, const QSize &client)>;
    void setPanelPainter(PanelPainter painter);

    // The host window's menu bar, 0 when it has none.
    qint32 GetMenu();
    qint32 CreateMenu();
    bool SetMenu(qint32 menuBar);
    qint32 CreatePopupMenu();
    bool DestroyMenu(qint32 menu);
    bool IsMenu(qint32 menu) const;

    // Positions from 0 with MF::BYPOSITION, otherwise identifiers (searched
    // in the menu and its pop-ups). With MF::POPUP, idOrPopup is the pop-up.
    bool AppendMenu(qint32 menu, quint32 flags, qint32 idOrPopup, const QString &text);
    bool InsertMenu(qint32 menu, qint32 position, quint32 flags, qint32 idOrPopup, const QString &text);
    bool ModifyMenu(qint32 menu, qint32 position, quint32 flags, qint32 idOrPopup, const QString &text);
    bool RemoveMenu(qint32 menu, qint32 position, quint32 flags);
    // -1 for no menu.
    int GetMenuItemCount(qint32 menu) const;
    qint32 GetSubMenu(qint32 menu, int position) const;
    // The place (from 0) of the entry with this identifier in the menu
    // itself, -1 when it has none.
    int GetMenuItemPosition(qint32 menu, qint32 item) const;
    bool SetMenuDefaultItem(qint32 menu, qint32 item, bool byPosition);
    // The default entry's identifier, -1 when there is none.
    qint32 GetMenuDefaultItem(qint32 menu) const;
    // Shows a checked entry (by identifier) with a radio mark.
    bool SetMenuItemRadio(qint32 menu, qint32 item, const QString &text);
    bool HiliteMenuItem(qint32 menuBar, qint32 item, quint32 flags);
    bool DrawMenuBar();
    // The control's system menu (made on first use).
    qint32 GetSystemMenu();
    // Shows a pop-up at (x, y) in screen pixels and waits until it closes;
    // the flags align it (4 centre, 8 right, 16 middle, 32 bottom). 0 when
    // it cannot be shown.
    int TrackPopupMenu(qint32 menu, int flags, int x, int y);
    // The host window's frame in screen pixels.
    QRect GetWindowRect() const;
    bool openSystemMenu();
    // Closes every open pop-up of the control.
    void closeMenus();

    // The Qt objects behind a handle (tests, benchmarks and the page).
    QMenu *menuOf(qint32 menu) const;
    QMenuBar *menuBarOf(qint32 menu) const;
    // The action of an entry by identifier, searched from `menu`.
    QAction *actionOf(qint32 menu, qint32 item) const;

    struct Private;

private:
    Private *d;
};

} // namespace TMenuEx
