/*
 * Builds the two-entry tray menu and forwards its choices as signals, adding an icon only where
 * the desktop offers a tray.
 */
#include "traymenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>

TrayMenu::TrayMenu(QWidget *owner, const QString &tip, const QString &loginCaption, const QString &loginName)
    : QObject(owner), m_tip(fitTip(tip))
{
    m_menu = new QMenu(QStringLiteral("Popup"), owner);
    m_menu->setObjectName(QStringLiteral("mnuTray"));
    m_about = m_menu->addAction(QStringLiteral("版权声明"));
    m_about->setObjectName(QStringLiteral("mnuTrayAbout"));
    m_menu->addSeparator();
    m_login = m_menu->addAction(loginCaption);
    m_login->setObjectName(loginName);
    connect(m_about, &QAction::triggered, this, &TrayMenu::aboutChosen);
    connect(m_login, &QAction::triggered, this, &TrayMenu::loginChosen);

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        QIcon icon = owner->windowIcon();
        // An icon must exist for the tray to show anything, so a window without one borrows the
        // style's computer icon.
        if (icon.isNull())
            icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
        m_icon = new QSystemTrayIcon(icon, this);
        m_icon->setToolTip(m_tip);
        m_icon->setContextMenu(m_menu);
        m_icon->show();
    }
}

TrayMenu::~TrayMenu()
{
    // Harmless after an earlier remove(), which leaves the pointer null.
    remove();
}

bool TrayMenu::iconShown() const
{
    return m_icon && m_icon->isVisible();
}

void TrayMenu::remove()
{
    if (m_icon) {
        m_icon->hide();
        // Deletion waits for the event loop, so a call that comes from the icon's or menu's own
        // signal can return first.
        m_icon->deleteLater();
        m_icon = nullptr;
    }
}

QString TrayMenu::fitTip(const QString &tip)
{
    // A tip of 70 characters loses its last 7.
    return tip.left(63);
}
