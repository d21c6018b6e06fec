#pragma once
// The help window: the suite's help pages (HTML in the program folder's
// "help" folder) in a browser with its own back and forward history. It
// stands in for the platform's help viewer.

#include <QString>
#include <QWidget>

class QTextBrowser;

class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    enum class Page { Contents, Index, HelpOnHelp };

    HelpWindow(const QString &folder, QWidget *owner);

    // The help pages' folder: "help" in the program folder.
    static QString folder();

    // The file of a page inside the help folder.
    static QString pageFile(const QString &folder, Page page);

    // Shows the page and brings the window to the front.
    void showPage(Page page);
    QTextBrowser *browser() const { return m_browser; }

private:
    QString m_folder;
    QTextBrowser *m_browser = nullptr;
};
