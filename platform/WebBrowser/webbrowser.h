#pragma once
// WebBrowser: the browser control of the suite's browser window. It shows
// pages in Qt's rich-text subset (headings, tables, lists, fonts, colours,
// images, links) from http and https addresses (QNetworkAccessManager) or
// from files (found without regard to case); scripts, forms, frames,
// plugins, media and layout CSS are left out. It downloads nothing and hands
// no address to the desktop: a link opens in the control itself (a page
// from the web reaches no file of this computer, by link or image), and content
// that is neither a page, text nor an image shows the error page.
//
// The text of a page is decoded by the charset of its Content-Type header,
// else of its <meta> element, else as UTF-8 when it is valid UTF-8, else as
// GBK (the suite's pages are written in code page 936).
//
// In place of a busy flag polled by the host, the control tells the host by
// signals: busyChanged when a load starts and ends, navigateComplete and
// downloadComplete when a page is shown (also the error page).

#include <QPointer>
#include <QStringList>
#include <QTextBrowser>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

class WebBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit WebBrowser(QWidget *parent = nullptr);
    ~WebBrowser() override;

    // Opens an address: "http://…", "https://…", "file:…" or a file path.
    void Navigate(const QString &address);
    void GoBack();
    void GoForward();
    void Refresh();
    void Stop();

    bool Busy() const { return !m_reply.isNull(); }
    // The page's title, else its address.
    QString LocationName() const;
    // The address shown.
    QString LocationURL() const { return m_location; }

    // The text of a page from its bytes: the charset of the Content-Type
    // header, else of a <meta> element, else UTF-8 when valid, else GBK.
    static QString decodePage(const QByteArray &bytes, const QString &contentType);
    // The error page: "无法显示该网页", the address and the reason.
    static QString errorPage(const QString &address, const QString &reason);
    // A file path for an address of a file, found without regard to case
    // when it is not there as written; empty when the address is no file.
    static QString localPath(const QString &address);

signals:
    void busyChanged(bool busy);
    void navigateComplete(const QString &address);
    void downloadComplete();

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void open(const QString &address, bool record);
    void display(const QString &address, const QByteArray &bytes, const QString &contentType, const QUrl &base);
    void showError(const QString &address, const QString &reason);
    void finished(QNetworkReply *reply);
    void imageFinished(QNetworkReply *reply, const QUrl &name);
    void setBusy(QNetworkReply *reply);
    void linkClicked(const QUrl &link);
    void dropImages();

    QNetworkAccessManager *m_net;
    QPointer<QNetworkReply> m_reply;
    QString m_pending;       // the address being loaded
    bool m_pendingRecord = false;
    QString m_location;
    QStringList m_back;
    QStringList m_forward;
    QHash<QUrl, QPointer<QNetworkReply>> m_images;
};
