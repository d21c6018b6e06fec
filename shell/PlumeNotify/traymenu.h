#pragma once
// The suite's icon in the desktop's tray with its small menu ("版权声明", a
// separator, and the login entry), shared by the launcher and the tray
// notify component. The menu always exists, so it can be driven without a
// tray; the icon is only shown where the desktop has a tray. A left click
// on the icon does nothing.

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

class TrayMenu : public QObject
{
    Q_OBJECT
public:
    // owner: the window whose menu this is (the menu is its child);
    // tip: the icon's tooltip; loginCaption/loginName: the caption and
    // objectName of the second entry.
    TrayMenu(QWidget *owner, const QString &tip, const QString &loginCaption, const QString &loginName);
    ~TrayMenu() override;

    QMenu *menu() const { return m_menu; }
    QAction *aboutAction() const { return m_about; }
    QAction *loginAction() const { return m_login; }
    // True while the icon is in the tray.
    bool iconShown() const;
    QString tip() const { return m_tip; }

    // Takes the icon out of the tray (the unload of the owning window).
    void remove();

    // The tip as the tray's fixed field holds it: at most 63 characters.
    static QString fitTip(const QString &tip);

signals:
    void aboutChosen();
    void loginChosen();

private:
    QMenu *m_menu = nullptr;
    QAction *m_about = nullptr;
    QAction *m_login = nullptr;
    QSystemTrayIcon *m_icon = nullptr;
    QString m_tip;
};
