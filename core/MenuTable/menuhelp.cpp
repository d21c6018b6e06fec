/*
 * Maps a menu help command to a page of the help window, then shows it in the window the owner
 * already has or in a new one.
 */
#include "menuhelp.h"

#include "platform/helpwindow.h"

#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace MenuHelp {

bool open(MenuTable::HelpCommand command, QWidget *owner)
{
    HelpWindow::Page page;
    switch (command) {
    case MenuTable::HelpCommand::Contents: page = HelpWindow::Page::Contents; break;
    case MenuTable::HelpCommand::Index: page = HelpWindow::Page::Index; break;
    case MenuTable::HelpCommand::HelpOnHelp: page = HelpWindow::Page::HelpOnHelp; break;
    // None has no page; returning here also keeps page from being read uninitialised.
    default: return false;
    }
    const QString folder = HelpWindow::folder();
    // Checked before a window is made, so a missing page leaves no empty window behind.
    if (!QFileInfo(HelpWindow::pageFile(folder, page)).isFile())
        return false;
    // One help window per owner, reused.
    HelpWindow *window = owner ? owner->findChild<HelpWindow *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!window)
        window = new HelpWindow(folder, owner);
    window->showPage(page);
    return true;
}

} // namespace MenuHelp
