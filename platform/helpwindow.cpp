/*
 * Shows local help pages in a window built around one text browser. A page value is turned into a
 * file path under the folder given at construction, and the browser loads it before the window is
 * shown and raised.
 */
#include "helpwindow.h"
#include "installation.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpWindow::HelpWindow(const QString &folder, QWidget *owner) : QWidget(owner, Qt::Window), m_folder(folder)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("帮助"));
    resize(720, 540);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setOpenLinks(true);
    // A link to the web is not handed to the desktop's browser.
    m_browser->setOpenExternalLinks(false);
    m_browser->setSearchPaths({folder});
    layout->addWidget(m_browser);
}

QString HelpWindow::pageFile(const QString &folder, Page page)
{
    switch (page) {
    case Page::Contents: return folder + QStringLiteral("/contents.html");
    case Page::Index: return folder + QStringLiteral("/index.html");
    case Page::HelpOnHelp: return folder + QStringLiteral("/helponhelp.html");
    }
    return QString();
}

void HelpWindow::showPage(Page page)
{
    m_browser->setSource(QUrl::fromLocalFile(pageFile(m_folder, page)));
    show();
    // show() does nothing for a window already open behind others, so it is raised and activated
    // as well.
    raise();
    activateWindow();
}

QString HelpWindow::folder()
{
    // No separator at the end, since pageFile() adds its own.
    return Installation::programFolderWithSeparator() + QStringLiteral("help");
}
