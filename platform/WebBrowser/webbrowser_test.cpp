// The browser control against files and a local HTTP server.

#include "webbrowser.h"

#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Answers every request for a path with a fixed response; "/slow" never
// answers.
class PageServer : public QTcpServer
{
public:
    PageServer()
    {
        // No port is given, so the system picks a free one, and url() has to ask serverPort() for
        // it after this call.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the queue is
            // emptied each time. The socket is also the context of its own readyRead connection,
            // which ends with it.
            while (QTcpSocket *s = nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
        });
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path); }
    QHash<QByteArray, QPair<QByteArray, QByteArray>> pages; // path -> (content type, body)

private:
    void answer(QTcpSocket *s)
    {
        const QByteArray request = s->readAll();
        // The second word of the request line is the path: "GET /gbk HTTP/1.1" gives "/gbk".
        const QByteArray path = request.split(' ').value(1);
        // Returning without a write leaves the connection open, so the control stays busy until
        // Stop is called.
        if (path == "/slow")
            return;
        const auto page = pages.value(path, {"text/plain", "none"});
        const QByteArray status = pages.contains(path) ? "200 OK" : "404 Not Found";
        // The length is counted in bytes of the encoded body, not in characters: two Chinese
        // characters in GBK count as 4.
        s->write("HTTP/1.1 " + status + "\r\nContent-Type: " + page.first + "\r\nContent-Length: " +
                 QByteArray::number(page.second.size()) + "\r\nConnection: close\r\n\r\n" + page.second);
        // The socket closes only after the bytes still queued by write() have gone out.
        s->disconnectFromHost();
    }
};

QByteArray gbk(const QString &text)
{
    // Whether GBK is available depends on the Qt build. Without it the result is empty, which the
    // first test checks before it relies on this helper.
    QStringEncoder e("GBK");
    return e.isValid() ? QByteArray(e.encode(text)) : QByteArray();
}

// The count is the spy's total since it was made, not the signals since the last wait, so a test
// passes a higher number for each page shown.
bool waitShown(WebBrowser &b, QSignalSpy &spy, int count)
{
    return TestEnv::waitUntil([&] { return spy.count() >= count && !b.Busy(); }, 10000);
}

TEST(WebBrowser, PagesAreDecodedByHeaderMetaOrContent)
{
    const QString text = QStringLiteral("中文网页");
    ASSERT_FALSE(gbk(text).isEmpty()) << "no GBK codec";
    // Header, meta (both forms), none (valid UTF-8, else GBK), gb2312 read as GBK.
    EXPECT_EQ(WebBrowser::decodePage(gbk(text), "text/html; charset=GBK"), text);
    // The whole text comes back with the meta element still in it, so the expected value repeats
    // the markup.
    EXPECT_EQ(WebBrowser::decodePage("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">" + gbk(text),
                                     "text/html"),
              QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">") + text);
    EXPECT_EQ(WebBrowser::decodePage("<meta charset='utf-8'>" + text.toUtf8(), ""),
              QStringLiteral("<meta charset='utf-8'>") + text);
    EXPECT_EQ(WebBrowser::decodePage(text.toUtf8(), "text/html"), text);
    // Same header as above, but these bytes fail as UTF-8: the first character is D6 D0 in GBK,
    // and D0 cannot follow D6 there. That failure is what selects GBK.
    EXPECT_EQ(WebBrowser::decodePage(gbk(text), "text/html"), text);
}

// A file found without regard to case, its links followed inside the
// control, history back and forward, a missing file's error page.
TEST(WebBrowser, FilesLinksHistoryAndErrors)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("MyWeb");
    QFile a(dir.filePath("MyWeb/Index.htm"));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    // The title's GBK bytes stand before the meta element that names their charset, so the charset
    // must be found before any text is decoded. The link's case also differs from the file's name,
    // Second.htm.
    a.write("<html><head><title>" + gbk(QStringLiteral("首页")) +
            "</title><meta charset=gbk><script>alert(1)</script></head><body><a href='second.HTM'>next</a></body></html>");
    a.close();
    QFile b(dir.filePath("MyWeb/Second.htm"));
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("<html><head><title>Second</title></head><body><h1>Two</h1></body></html>");
    b.close();

    WebBrowser browser;
    QSignalSpy done(&browser, &WebBrowser::navigateComplete);
    browser.Navigate(dir.filePath("myweb/INDEX.HTM"));
    // No wait is needed: a file is loaded and shown before Navigate returns, unlike a page over
    // HTTP.
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(browser.LocationName(), QStringLiteral("首页"));
    // The address stays as it was asked for, not as the file is spelled on disk.
    EXPECT_EQ(browser.LocationURL(), dir.filePath("myweb/INDEX.HTM"));
    EXPECT_FALSE(browser.toPlainText().contains("alert"));

    // Emitting the signal stands in for a mouse click. The relative link has to be resolved
    // against the folder of the page shown.
    emit browser.anchorClicked(QUrl("second.HTM"));
    EXPECT_EQ(browser.LocationName(), QStringLiteral("Second"));
    browser.GoBack();
    EXPECT_EQ(browser.LocationName(), QStringLiteral("首页"));
    browser.GoForward();
    EXPECT_EQ(browser.LocationName(), QStringLiteral("Second"));
    browser.GoForward(); // nothing ahead: stays
    EXPECT_EQ(browser.LocationName(), QStringLiteral("Second"));

    browser.Navigate(dir.filePath("nothing.htm"));
    EXPECT_EQ(browser.LocationName(), QStringLiteral("无法显示该网页"));
    EXPECT_TRUE(browser.toPlainText().contains(dir.filePath("nothing.htm")));
}

// Over HTTP: a GBK page by its header, a page not found, content that is not
// shown (nothing is saved), Stop on a page that never comes.
TEST(WebBrowser, PagesOverHttp)
{
    PageServer server;
    // The page itself names no charset, so only the header can tell.
    server.pages["/gbk"] = {"text/html; charset=GBK", "<title>" + gbk(QStringLiteral("标题")) + "</title>" +
                                                          gbk(QStringLiteral("正文"))};
    server.pages["/zip"] = {"application/zip", "PK"};
    WebBrowser browser;
    QSignalSpy done(&browser, &WebBrowser::navigateComplete);
    QSignalSpy busy(&browser, &WebBrowser::busyChanged);

    browser.Navigate(server.url("/gbk"));
    EXPECT_TRUE(browser.Busy());
    ASSERT_TRUE(waitShown(browser, done, 1));
    EXPECT_EQ(browser.LocationName(), QStringLiteral("标题"));
    EXPECT_TRUE(browser.toPlainText().contains(QStringLiteral("正文")));
    // One signal for the start of the load and one for its end.
    EXPECT_EQ(busy.count(), 2);
    // A web page's link to a file of this computer is not followed.
    emit browser.anchorClicked(QUrl::fromLocalFile(QDir::currentPath()));
    EXPECT_EQ(browser.LocationName(), QStringLiteral("无法显示该网页"));
    // The refusal is shown at once and counts as a completed navigation, which is why the next
    // wait asks for 3.
    EXPECT_EQ(done.count(), 2);

    browser.Navigate(server.url("/missing"));
    ASSERT_TRUE(waitShown(browser, done, 3));
    // The server's 404 carries a plain text body, yet the error page is shown in place of that
    // text.
    EXPECT_EQ(browser.LocationName(), QStringLiteral("无法显示该网页"));

    browser.Navigate(server.url("/zip"));
    ASSERT_TRUE(waitShown(browser, done, 4));
    EXPECT_EQ(browser.LocationName(), QStringLiteral("无法显示该网页"));

    browser.Navigate(server.url("/slow"));
    EXPECT_TRUE(browser.Busy());
    browser.Stop();
    EXPECT_FALSE(browser.Busy());
    // A stopped load completes nothing: the count stays at 4 and the address is still that of the
    // page before, here the error page for "/zip".
    EXPECT_EQ(done.count(), 4);
    EXPECT_EQ(browser.LocationURL(), server.url("/zip"));
}

} // namespace
