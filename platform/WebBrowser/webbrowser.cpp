/*
 * A text browser that does its own loading: local files are read at once, http and https pages are
 * fetched in the background, and both end in display() or showError(). Navigate, GoBack, GoForward
 * and Refresh go through open(), which first stops a page still on its way, so m_reply is the one
 * page request that counts. m_location is the address shown, with the history on either side in
 * m_back and m_forward. Images of web addresses are fetched separately, kept in m_images and
 * dropped as soon as other content is shown.
 */
#include "webbrowser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocument>

namespace {

const int TransferTimeoutMs = 30000;

// The rule that keeps web pages away from local files, in loadResource and linkClicked, rests on
// this test.
bool isWeb(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString charsetOf(const QString &text)
{
    // Used for both the Content-Type header and <meta> tags, so quotes around the name are
    // optional: charset="gb2312" gives gb2312.
    static const QRegularExpression re(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9._:-]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

// One step of a path, matched without regard to case in `folder`.
QString entryWithoutCase(const QString &folder, const QString &name)
{
    // The exact name wins when a folder holds several that differ only in case, and the folder is
    // listed only when there is none.
    if (QFileInfo::exists(folder + QLatin1Char('/') + name))
        return name;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return QString();
}

} // namespace

WebBrowser::WebBrowser(QWidget *parent) : QTextBrowser(parent), m_net(new QNetworkAccessManager(this))
{
    // Otherwise QTextBrowser would follow a clicked link itself, past open() and the history kept
    // here.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // Set on the manager, so it holds for image requests as well as for pages.
    m_net->setTransferTimeout(TransferTimeoutMs);
    connect(this, &QTextBrowser::anchorClicked, this, &WebBrowser::linkClicked);
}

WebBrowser::~WebBrowser()
{
    if (m_reply)
        m_reply->abort();
    dropImages();
}

void WebBrowser::dropImages()
{
    const auto images = m_images;
    m_images.clear();
    // A finished image request deletes itself but stays in the map, so its pointer may be null by
    // now.
    for (const QPointer<QNetworkReply> &r : images)
        if (r) {
            // Disconnected first, because abort() emits finished and would run imageFinished for a
            // page that is going away.
            r->disconnect(this);
            r->abort();
            r->deleteLater();
        }
}

QString WebBrowser::LocationName() const
{
    const QString title = documentTitle().trimmed();
    return title.isEmpty() ? m_location : title;
}

void WebBrowser::Navigate(const QString &address)
{
    open(address.trimmed(), true);
}

void WebBrowser::GoBack()
{
    if (m_back.isEmpty())
        return;
    // Put at the front, so that GoForward takes the nearest page first. With A and B behind and C
    // shown, going back opens B and leaves A behind and C ahead. open() is told not to record, as
    // the lists are already right.
    m_forward.prepend(m_location);
    open(m_back.takeLast(), false);
}

void WebBrowser::GoForward()
{
    if (m_forward.isEmpty())
        return;
    m_back.append(m_location);
    open(m_forward.takeFirst(), false);
}

void WebBrowser::Refresh()
{
    if (!m_location.isEmpty())
        open(m_location, false);
}

void WebBrowser::Stop()
{
    if (!m_reply)
        return;
    QNetworkReply *r = m_reply;
    // Cleared and disconnected before the abort, which emits finished; otherwise a page stopped on
    // purpose would be shown as an error.
    m_reply = nullptr;
    r->disconnect(this);
    r->abort();
    r->deleteLater();
    emit busyChanged(false);
}

void WebBrowser::open(const QString &address, bool record)
{
    if (address.isEmpty())
        return;
    Stop();
    // m_location is still the page being left, as it changes only when something new is shown. A
    // new address drops the forward list; opening the same address again changes no history.
    if (record && !m_location.isEmpty() && m_location != address) {
        m_back.append(m_location);
        m_forward.clear();
    }
    const QString path = localPath(address);
    if (!path.isEmpty()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            showError(address, f.errorString());
            return;
        }
        const QString suffix = QFileInfo(path).suffix().toLower();
        const QString type = suffix == QLatin1String("htm") || suffix == QLatin1String("html")
                                 ? QStringLiteral("text/html")
                                 : suffix == QLatin1String("txt") ? QStringLiteral("text/plain") : QString();
        // Any other suffix leaves the type empty, and display() then judges by the first bytes.
        display(address, f.readAll(), type, QUrl::fromLocalFile(path));
        return;
    }
    // Completes what a user typed, for example by adding http to a bare host name.
    QUrl url = QUrl::fromUserInput(address);
    if (!isWeb(url)) {
        showError(address, url.isLocalFile() ? QStringLiteral("找不到文件") : QStringLiteral("不支持的地址"));
        return;
    }
    // Kept apart from m_location until the reply comes, because the old page stays on screen while
    // loading.
    m_pending = address;
    QNetworkRequest request(url);
    // Follows redirects from http to https but not from https back to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_net->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
    setBusy(reply);
}

void WebBrowser::setBusy(QNetworkReply *reply)
{
    m_reply = reply;
    emit busyChanged(true);
}

void WebBrowser::finished(QNetworkReply *reply)
{
    reply->deleteLater();
    // A reply that is no longer the current one is only deleted, so it can't replace a newer page.
    if (reply != m_reply)
        return;
    // Cleared before the page is shown, so a Stop() called by a listener during that has nothing
    // left to abort.
    m_reply = nullptr;
    const QString address = m_pending;
    if (reply->error() != QNetworkReply::NoError) {
        showError(address, reply->errorString());
    } else {
        // The reply's own URL is the one after redirects, which relative links and images must be
        // resolved against. The address asked for is still what goes into the history.
        display(address, reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toString(), reply->url());
    }
    emit busyChanged(false);
}

void WebBrowser::display(const QString &address, const QByteArray &bytes, const QString &contentType,
                         const QUrl &base)
{
    // Cuts off the parameters: "text/html; charset=gbk" becomes text/html, while decodePage still
    // gets the full value.
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    const bool html = type == QLatin1String("text/html") || type == QLatin1String("application/xhtml+xml") ||
                      (type.isEmpty() && bytes.left(1024).toLower().contains("<html"));
    m_location = address;
    dropImages();
    clear();
    // Has to be set before setHtml, since loadResource resolves image names against it.
    document()->setBaseUrl(base);
    if (html) {
        setHtml(decodePage(bytes, contentType));
    } else if (type.startsWith(QLatin1String("text/")) || type.isEmpty()) {
        setPlainText(decodePage(bytes, contentType));
    } else if (type.startsWith(QLatin1String("image/")) && !QImage::fromData(bytes).isNull()) {
        // Stored under the same URL that the one-tag page below refers to, so the image is found
        // without another request.
        document()->addResource(QTextDocument::ImageResource, base, QImage::fromData(bytes));
        setHtml(QStringLiteral("<img src=\"%1\">").arg(base.toString().toHtmlEscaped()));
    } else {
        showError(address, QStringLiteral("不能显示的内容（%1）").arg(type));
        // showError has already sent both completion signals; going on would send them twice.
        return;
    }
    emit downloadComplete();
    emit navigateComplete(m_location);
}

// The failed address becomes the current one, so Refresh tries it again. Listeners get the same
// two signals as after a page that loaded.
void WebBrowser::showError(const QString &address, const QString &reason)
{
    m_location = address;
    dropImages();
    clear();
    setHtml(errorPage(address, reason));
    emit downloadComplete();
    emit navigateComplete(m_location);
}

QString WebBrowser::errorPage(const QString &address, const QString &reason)
{
    // Both values go in with one arg() call, so percent signs in an address, as in %20, are not
    // taken for markers.
    return QStringLiteral("<html><head><title>无法显示该网页</title></head><body><h3>无法显示该网页</h3>"
                          "<p>%1</p><p>%2</p></body></html>")
        .arg(address.toHtmlEscaped(), reason.toHtmlEscaped());
}

// The header's charset comes first, then the page's own <meta> tag. With no usable name the bytes
// are tried as UTF-8, and as GBK if that finds errors.
QString WebBrowser::decodePage(const QByteArray &bytes, const QString &contentType)
{
    QString charset = charsetOf(contentType);
    if (charset.isEmpty()) {
        // A <meta charset=…> or <meta http-equiv … content="…; charset=…">
        // in the page's head.
        static const QRegularExpression meta(QStringLiteral("<meta[^>]*>"), QRegularExpression::CaseInsensitiveOption);
        // Latin-1 turns each byte into one character, so the ASCII tags can be searched before the
        // real encoding is known.
        const QString head = QString::fromLatin1(bytes.left(4096));
        for (auto it = meta.globalMatch(head); it.hasNext() && charset.isEmpty();)
            charset = charsetOf(it.next().captured(0));
    }
    if (charset.compare(QLatin1String("gb2312"), Qt::CaseInsensitive) == 0)
        charset = QStringLiteral("GBK"); // its superset, as browsers read it
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.toLatin1().constData());
        // A name Qt has no decoder for is passed over, and the guess below decides.
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GBK");
    // Without a GBK decoder in this Qt, the UTF-8 text is returned with its bad bytes replaced.
    return gbk.isValid() ? QString(gbk.decode(bytes)) : text;
}

// An empty result means the address is not a local path. A local path that doesn't exist is still
// returned, so opening it fails with a proper reason.
QString WebBrowser::localPath(const QString &address)
{
    QString path = address;
    const QUrl url(address);
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (!QDir::isAbsolutePath(path) || isWeb(url))
        return QString();
    path = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (QFileInfo::exists(path))
        return path;
    // Step by step from the root, each name without regard to case.
    QString found = QStringLiteral("/");
    // If the disk has /web/A.htm, the path /Web/a.HTM becomes /web and then /web/A.htm.
    for (const QString &name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString entry = entryWithoutCase(found, name);
        if (entry.isEmpty())
            return path; // not there: the error page names it
        found = QDir(found).filePath(entry);
    }
    return found;
}

// Called by the document when it needs a resource. An image from the web is first returned as
// missing, so the text shows at once, and imageFinished adds it later.
QVariant WebBrowser::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return QVariant(); // style sheets and anything else are left out
    const QUrl url = document()->baseUrl().resolved(name);
    // A page from the web reaches no file of this computer.
    if (url.isLocalFile() && !isWeb(document()->baseUrl())) {
        const QString path = localPath(url.toString());
        QImage image(path);
        return image.isNull() ? QVariant() : QVariant(image);
    }
    // The document may ask for the same image again at each layout. The map entry stays until the
    // page changes, even after a failure, so one URL is requested only once per page.
    if (!isWeb(url) || m_images.contains(url))
        return QVariant(); // (also a file named by a web page)
    // Fetched in the background; the page is laid out again when it comes.
    QNetworkReply *reply = m_net->get(QNetworkRequest(url));
    m_images.insert(url, reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, name] { imageFinished(reply, name); });
    return QVariant();
}

void WebBrowser::imageFinished(QNetworkReply *reply, const QUrl &name)
{
    reply->deleteLater();
    const QImage image = QImage::fromData(reply->readAll());
    if (reply->error() != QNetworkReply::NoError || image.isNull())
        return;
    // Stored under the name as the page wrote it, not the resolved URL, because the document looks
    // it up by that name.
    document()->addResource(QTextDocument::ImageResource, name, image);
    // The whole text is laid out again, as the real size of the image can move what follows it.
    document()->markContentsDirty(0, document()->characterCount());
    viewport()->update();
}

void WebBrowser::linkClicked(const QUrl &link)
{
    const QUrl target = document()->baseUrl().resolved(link);
    // A link to a local file is followed only from a page that is not from the web; from a web
    // page it ends at the error page.
    if (target.isLocalFile() && !isWeb(document()->baseUrl()))
        Navigate(target.toLocalFile());
    else if (isWeb(target))
        Navigate(target.toString());
    else
        showError(target.toString(), QStringLiteral("不支持的地址"));
}
