/*
 * Turns rows of Net_Message into static HTML: numbered index pages, and one page per entry that
 * links back to its index page. The settings functions at the top describe three publishers, told
 * apart in the table by their tag. A publish reads the rows in rowid order, settles file names and
 * back links, saves these in one transaction and then writes the files, entry pages before index
 * pages. Index pages are written at each publish, but an entry page only when its name or back
 * link changed or its file is missing or empty. What is remembered between publishes lives in the
 * FileName and BackFileName columns and in the folder itself.
 */
#include "publisher.h"

#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace Publishers {

// The page code below reads the tag, folder, indexPrefix, entryPattern, caption, banner,
// bannerColour and unitAndDate; the other fields play no part in writing pages.
PublisherSpec memo()
{
    PublisherSpec s;
    s.progId = QStringLiteral("PlumePubMemo.clsPubMemo");
    s.formName = QStringLiteral("FrmPubMemo");
    s.widthTwips = 8295;
    s.heightTwips = 7245;
    s.caption = QStringLiteral("单位备忘录");
    // Selects this publisher's rows, so rows stored under another tag are not found after a change
    // here.
    s.tag = QStringLiteral("pub_memo");
    // Relative and without a slash at the end: the constructor puts the program folder before it
    // and adds the slash.
    s.folder = QStringLiteral("MyWeb/Memo");
    s.indexPrefix = QStringLiteral("Memo_");
    // The number goes in before the extension, with a hyphen: Memo-2.htm is an entry, while
    // Memo_2.htm, from indexPrefix, is an index page. The two kinds share a folder, so their names
    // must stay different.
    s.entryPattern = QStringLiteral("Memo.htm");
    s.banner = QStringLiteral("单  位  备  忘  录");
    s.bannerColour = QStringLiteral("#ccccff");
    s.unitHeading = QStringLiteral("单位");
    s.unitAndDate = true;
    s.calendarLeft = 210;
    s.calendarTop = 3390;
    return s;
}

PublisherSpec law()
{
    PublisherSpec s;
    s.progId = QStringLiteral("PlumePubLaw.clsPubLaw");
    s.formName = QStringLiteral("FrmPubLaw");
    s.widthTwips = 8205;
    s.heightTwips = 7305;
    s.caption = QStringLiteral("政策法规");
    s.tag = QStringLiteral("pub_zc");
    s.folder = QStringLiteral("MyWeb/Zc");
    s.indexPrefix = QStringLiteral("Zc_");
    s.entryPattern = QStringLiteral("Zc.htm");
    s.banner = QStringLiteral("政  策  法  规");
    s.bannerColour = QStringLiteral("#deefff");
    s.unitHeading = QStringLiteral("单位");
    // Index pages then list titles only, and entry pages show the date without the unit.
    s.unitAndDate = false;
    s.calendarLeft = 150;
    s.calendarTop = 3450;
    return s;
}

PublisherSpec message()
{
    PublisherSpec s;
    s.progId = QStringLiteral("PlumePubMessage.clsPubMessage");
    s.formName = QStringLiteral("FrmPubMessage");
    s.widthTwips = 8205;
    s.heightTwips = 7320;
    s.caption = QStringLiteral("信息简报");
    s.tag = QStringLiteral("pub_message");
    s.folder = QStringLiteral("MyWeb/Message");
    s.indexPrefix = QStringLiteral("Message_");
    // Entry names need not follow the index prefix: here they are M-1.htm, M-2.htm and so on,
    // beside Message_1.htm.
    s.entryPattern = QStringLiteral("M.htm");
    s.banner = QStringLiteral("信  息  简  报");
    s.bannerColour = QStringLiteral("#00CC99");
    s.unitHeading = QStringLiteral("发布单位");
    s.unitAndDate = true;
    s.calendarLeft = 180;
    s.calendarTop = 3480;
    return s;
}

} // namespace Publishers

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Has to agree with the toUtf8() in writeFile, or browsers would misread the Chinese text.
const QString kCharset = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");

// A name taken from a row stays a plain name inside the member's folder.
bool plainName(const QString &name)
{
    // An empty name is refused too, since added to the folder it would mean the folder itself.
    // Memo-1.htm passes; ../x.htm and a\b.htm do not.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

// programFolder must end with a separator, as the parts are simply joined. m_folder ends with a
// slash, so file names can be added to it directly.
PublisherPages::PublisherPages(const PublisherSpec &spec, const QString &programFolder)
    : m_spec(spec), m_folder(programFolder + spec.folder + QLatin1Char('/'))
{
}

// Pages count from 1. This name is stored as an entry's back link and compared at the next
// publish, and indexPageText builds the same form for its links, so the two must change together.
QString PublisherPages::indexPageName(int page) const
{
    return m_spec.indexPrefix + QString::number(page) + QStringLiteral(".htm");
}

// Goes through the text once, character by character, so the & of an inserted &lt; is not escaped
// again: A&B< becomes A&amp;B&lt;. Single quotes are left as they are, so attribute values filled
// from it need double quotes.
QString PublisherPages::escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

bool PublisherPages::exists(const QString &fileName) const
{
    // A name that is not plain counts as not there, which keeps deleteEntryPage from touching
    // anything outside the folder.
    return plainName(fileName) && QFileInfo::exists(m_folder + fileName);
}

bool PublisherPages::missingOrEmpty(const QString &fileName) const
{
    // One stat of the name in the folder: a publish asks it of every entry.
    struct stat st;
    // The name is checked first, so stat never gets a path that leads out of the folder. A name
    // that is not plain counts as missing here, and writeFile then skips it.
    return !plainName(fileName) || ::stat(QFile::encodeName(m_folder + fileName).constData(), &st) != 0
        || st.st_size == 0;
}

void PublisherPages::writeFile(const QString &fileName, const QString &text)
{
    if (!plainName(fileName))
        return;
    // Written whole under a temporary name, then renamed over the page: a
    // reader sees the old page or the new one, never half of one. The page is
    // not forced to disk: pages are made from the database, a publish
    // rewrites hundreds of them (one sync each cost more than all the
    // writing), and an entry page left empty by a crash is written again by
    // the next publish, as a missing one is.
    const QString target = m_folder + fileName;
    // In the same folder as the page, so the rename stays within one file system.
    const QString part = m_folder + QLatin1Char('.') + fileName + QStringLiteral(".part");
    const QByteArray bytes = text.toUtf8();
    QFile f(part);
    // The flush is part of the test because a buffered write can look complete and fail only when
    // the data is handed to the system, for example on a full disk.
    bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
    // Taken before close(), which can change the file's error state.
    QString reason = f.errorString();
    f.close();
    // std::rename replaces a page that is already there; QFile::rename would refuse to.
    if (ok && std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        ok = false;
        // Read before the remove below, which could change errno.
        reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!ok) {
        // A failed write leaves the old page as it was and no temporary file beside it.
        QFile::remove(part);
        throw PageError(QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(target), reason));
    }
}

// Gives the lowest numbered name that no row holds and no file has, starting at *from if given.
// With memo-1.htm held and Memo-2.htm on disk the result is Memo-3.htm, and *from becomes 3. The
// number found is not skipped next time, so the caller must add the name to held before asking
// again.
QString PublisherPages::nextFreePageName(const QSet<QString> &held, int *from) const
{
    const int dot = m_spec.entryPattern.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? m_spec.entryPattern : m_spec.entryPattern.left(dot);
    const QString ext = dot < 0 ? QString() : m_spec.entryPattern.mid(dot + 1);
    for (int k = from ? std::max(*from, 1) : 1; k <= 10000; ++k) {
        const QString name = base + QLatin1Char('-') + QString::number(k) + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
        // held must contain lower-case names, so that names differing only in case count as the
        // same one.
        if (!held.contains(name.toLower()) && !exists(name)) {
            if (from)
                *from = k;
            return name;
        }
    }
    // Numbers up to 10000 are used up. The entry then keeps an empty name, gets no page and is
    // tried again at the next publish.
    return QString();
}

// The rowid order decides which index page an entry is on: new entries normally join at the end,
// and a deletion moves the later ones up.
QList<PublisherEntry> PublisherPages::readEntries() const
{
    QList<PublisherEntry> out;
    ProcessConnection::get()->forEachRow(
        QStringLiteral("SELECT rowid, Head, Rq, Heart, NetMc, FileName, BackFileName FROM Net_Message "
                       "WHERE Tag = ? ORDER BY rowid"),
        {Variant(m_spec.tag)}, [&](const VariantList &r) {
            PublisherEntry e;
            e.rowId = r.value(0).toInt64();
            e.head = r.value(1).toText();
            e.rq = r.value(2).toText();
            e.heart = r.value(3).toText();
            e.netMc = r.value(4).toText();
            e.fileName = r.value(5).toText();
            e.backFileName = r.value(6).toText();
            out << e;
            return true;
        });
    return out;
}

void PublisherPages::writeIndexPages()
{
    makeFolder();
    QList<PublisherEntry> entries = readEntries();
    // The loop that writes index pages would do nothing for an empty list and leave the old page
    // one with its deleted entries, so that page is removed here.
    if (entries.isEmpty()) {
        if (exists(indexPageName(1)))
            QFile::remove(m_folder + indexPageName(1));
        return;
    }

    // Collected from the whole list before any name is given out. A later row may own a name whose
    // file is lost, and an earlier row without a name must not get it.
    QSet<QString> held;
    for (const PublisherEntry &e : std::as_const(entries))
        if (!e.fileName.isEmpty())
            held.insert(e.fileName.toLower());

    // Names and back links first, saved together; then the files.
    const int pages = (int(entries.size()) + EntriesPerPage - 1) / EntriesPerPage;
    // Both lists hold positions in entries. A row whose file is merely missing is only in toWrite;
    // one that found no free name is only in changed; a new or moved entry with a name is in both.
    QList<int> changed;
    QList<int> toWrite;
    int firstFree = 1; // names below it are held or taken by files
    for (int i = 0; i < entries.size(); ++i) {
        PublisherEntry &e = entries[i];
        // The position counts from zero: 19 is still on page 1, 20 is the first on page 2.
        const QString page = indexPageName(i / EntriesPerPage + 1);
        // The back link is printed in the entry page, so an entry that moved to another index page
        // needs its file written again although its name stays.
        if (e.backFileName != page || e.fileName.isEmpty()) {
            if (e.fileName.isEmpty()) {
                e.fileName = nextFreePageName(held, &firstFree);
                if (!e.fileName.isEmpty())
                    held.insert(e.fileName.toLower());
            }
            e.backFileName = page;
            changed << i;
            if (!e.fileName.isEmpty())
                toWrite << i;
        } else if (missingOrEmpty(e.fileName)) {
            // Reached only when the row itself is up to date, so this entry needs a new file but
            // no update in the database.
            toWrite << i;
        }
    }
    if (!changed.isEmpty()) {
        // Committed before any file is written. If writing then fails for a new entry, its row
        // already has the name, and the next publish finds the file missing and writes it.
        Connection &cn = *ProcessConnection::get();
        Transaction tx(cn);
        for (int i : std::as_const(changed))
            cn.Execute(QStringLiteral("UPDATE Net_Message SET FileName = ?, BackFileName = ? WHERE rowid = ?"),
                       {Variant(entries[i].fileName), Variant(entries[i].backFileName), Variant(entries[i].rowId)});
        tx.commit();
    }
    for (int i : std::as_const(toWrite)) {
        const PublisherEntry &e = entries[i];
        if (!e.fileName.isEmpty())
            writeFile(e.fileName, entryPageText(vb::Trim(e.head), vb::Trim(e.heart), vb::Trim(e.rq), vb::Trim(e.netMc),
                                                e.backFileName));
    }
    // Index pages come after the entry pages they link to. The page count is rounded up: 21
    // entries give (21 + 19) / 20 = 2, and mid(20, 20) returns the single entry left for page 2.
    for (int n = 1; n <= pages; ++n)
        writeFile(indexPageName(n),
                  indexPageText(n, pages, entries.mid((n - 1) * EntriesPerPage, EntriesPerPage)));
}

// Writes the page of a single entry from the values given, without trimming them and without
// touching the database. The folder is made first, so a failure there is thrown even when the file
// name is empty.
void PublisherPages::writeEntryPage(const QString &fileName, const QString &title, const QString &text,
                                    const QString &date, const QString &unit, const QString &indexName)
{
    makeFolder();
    if (fileName.isEmpty())
        return;
    writeFile(fileName, entryPageText(title, text, date, unit, indexName));
}

void PublisherPages::makeFolder() const
{
    // mkpath also succeeds when the folder is already there; it fails, for instance, when a file
    // has that name.
    if (!QDir().mkpath(m_folder))
        throw PageError(QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(m_folder)));
}

// Removes the file only. As long as a row still holds the name, the next publish writes the page
// again, so the row has to be deleted or changed as well.
void PublisherPages::deleteEntryPage(const QString &fileName)
{
    if (exists(fileName))
        QFile::remove(m_folder + fileName);
}

// n runs from 1 to pages, and entries holds just the entries of page n, already cut out by the
// caller.
QString PublisherPages::indexPageText(int n, int pages, const QList<PublisherEntry> &entries) const
{
    const QString &p = m_spec.indexPrefix;
    // The arg calls follow one another, so the prefix must not contain a marker such as %1, which
    // a later call would fill in.
    auto link = [&](int page, const char *word) {
        return QStringLiteral("<td ><a href=\"%1%2.htm\" target=\"_self\">%3</a></td>")
            .arg(p)
            .arg(page)
            .arg(QString::fromUtf8(word));
    };
    auto plain = [](const char *word) { return QStringLiteral("<td >%1</td>").arg(QString::fromUtf8(word)); };
    // One text appended line by line: a publish makes hundreds of pages.
    QString out;
    // Only a guess to save reallocations: 20 entries reserve 4096 + 5120 = 9216 characters, and
    // longer pages still grow as needed.
    out.reserve(4096 + 256 * entries.size());
    auto add = [&out](QStringView line) {
        out += line;
        out += kCrLf;
    };
    for (const QString &line : indexHead())
        add(line);
    add(QStringLiteral("<TR align=middle bgColor=%1>").arg(m_spec.bannerColour));
    add(QStringLiteral("<TD ><B><font size=\"3\" color=\"#CC0033\">%1</font></B></TD></TR></table>").arg(m_spec.banner));
    add(u"<br><div align=\"right\">");
    add(u"<table border=\"0\" width=\"45%\" cellpadding=\"5\" cellspacing=\"0\" height=\"11\">");
    add(u"<TR align=middle bgColor=#ffffff style=\"FONT-SIZE: 10pt\">");
    // A cell is a link only if it leads to another page. On page 1 of 2 the first two are plain
    // and the last two both link to page 2; with a single page the four are plain.
    add(n == 1 ? plain("首页") : link(1, "首页"));
    add(n == 1 ? plain("上页") : link(n - 1, "上页"));
    add(n < pages ? link(n + 1, "下页") : plain("下页"));
    add(n < pages ? link(pages, "尾页") : plain("尾页"));
    add(QStringLiteral("<td>第%1页</td>").arg(n));
    add(QStringLiteral("<td>共%1页</td>").arg(pages));
    // The 20 is fixed text, so a change to EntriesPerPage has to be made here too.
    add(u"<td>每页20条</td>");
    add(u"</TR></table></div>");
    add(u"<table border=\"0\" width=\"95%\" align=\"center\" cellpadding=\"5\" cellspacing=\"0\" >");
    add(u"<TR><TD bgColor=#ffffff>");
    add(u"<ul style=\"line-height: 120%\">");
    for (const PublisherEntry &e : entries) {
        // Appended piece by piece instead of through arg(), so a percent sign in a title can't be
        // taken for a marker.
        out += u"<LI><a href=\"";
        out += escaped(e.fileName);
        out += u"\" style=\"FONT-SIZE: 11pt\" target=\"_self\">";
        out += escaped(vb::Trim(e.head));
        out += u"</a>";
        if (m_spec.unitAndDate) {
            out += u"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<font color=\"#0000FF\" size=\"2\">";
            // Without a unit its name and the space after it are left out, but the angle brackets
            // stay, even around an empty date.
            if (!e.netMc.isEmpty()) {
                out += escaped(e.netMc);
                out += u"&nbsp;";
            }
            out += u"&lt;";
            out += escaped(e.rq);
            out += u"&gt;</font>";
        }
        out += kCrLf;
    }
    // The list opened above stays open, as the pages always had it.
    add(u"</TD></tr>");
    add(u"</table>");
    add(u"</body>");
    add(u"</html>");
    return out;
}

const QStringList &PublisherPages::indexHead()
{
    // Built once, at the first call, and shared by the publishers, so nothing in it may depend on
    // m_spec. The table opened in the last line is closed by the banner row in indexPageText.
    static const QStringList head = {
        QStringLiteral("<html>"), QStringLiteral("<head>"), kCharset, QStringLiteral("<title>潭云舟</title>"),
        QStringLiteral("<base target=\"main\">"), QStringLiteral("<STYLE type=text/css>"),
        QStringLiteral("A:link {COLOR: #000000; FONT-SIZE: 9pt; LINE-HEIGHT: 14pt; TEXT-DECORATION: none}"),
        QStringLiteral("A:hover {COLOR: #ff6600; FONT-SIZE: 9pt; LINE-HEIGHT: 14pt; TEXT-DECORATION: none}"),
        QStringLiteral("A:visited {COLOR: #ff6600; FONT-SIZE: 9pt; LINE-HEIGHT: 14pt; TEXT-DECORATION: none}"),
        QStringLiteral("A:active {FONT-SIZE: 9pt; LINE-HEIGHT: 14pt; TEXT-DECORATION: none}"),
        QStringLiteral("</STYLE>"), QStringLiteral("</head>"), QStringLiteral("<body>"),
        QStringLiteral("<table border=\"0\" width=\"100%\" align=\"center\" cellpadding=\"5\" cellspacing=\"0\" >")};
    return head;
}

// Only builds the text and writes nothing. Title, text, date, unit and index name are escaped
// here, so callers pass them raw; text escaped beforehand would show its entities on the page.
QString PublisherPages::entryPageText(const QString &title, const QString &text, const QString &date,
                                      const QString &unit, const QString &indexName) const
{
    // With unit A&B this gives <br><br>A&amp;B<br>2024-01-05. Without a unit it gives
    // <br><br>2024-01-05, the same as for a publisher that shows no units.
    QString right;
    if (m_spec.unitAndDate)
        right = QStringLiteral("<br>") + (unit.isEmpty() ? QString() : QStringLiteral("<br>") + escaped(unit))
            + QStringLiteral("<br>") + escaped(date);
    else
        right = QStringLiteral("<br><br>") + escaped(date);
    // Each line has one marker at most and is filled once, so a percent sign in a title or text
    // stays as typed. The 100% in the widths is no marker, since no digit follows it.
    QStringList l;
    l << QStringLiteral("<html>") << QStringLiteral("<head>") << kCharset
      << QStringLiteral("<title>%1</title>").arg(escaped(m_spec.caption)) << QStringLiteral("<STYLE type=text/css>")
      << QStringLiteral("A:link {COLOR: #000000; FONT-SIZE: 11pt; LINE-HEIGHT: 14pt; TEXT-DECORATION: none}")
      << QStringLiteral("A:hover {COLOR: #ff6600; FONT-SIZE: 11pt; LINE-HEIGHT: 14pt; TEXT-DECORATION: none}")
      << QStringLiteral("A:visited {COLOR: #ff6600; FONT-SIZE: 11pt; LINE-HEIGHT: 14pt; TEXT-DECORATION: none}")
      << QStringLiteral("A:active {FONT-SIZE: 9pt; LINE-HEIGHT: 14pt; TEXT-DECORATION: none}")
      << QStringLiteral("</STYLE>") << QStringLiteral("</head>") << QStringLiteral("<body>")
      << QStringLiteral("<table border=\"0\" width=\"90%\" align=\"center\" cellpadding=\"5\" cellspacing=\"0\">")
      << QStringLiteral("<caption align=\"center\"><h3><font color=\"#000080\">%1</font></h3></caption>")
             .arg(escaped(title))
      << QStringLiteral("<tr>")
      << QStringLiteral("<td width=\"100%\"  valign=\"middle\" align=\"left\">&nbsp;&nbsp;&nbsp;&nbsp;%1</td>")
             .arg(escaped(text))
      << QStringLiteral("</tr>") << QStringLiteral("<tr>")
      << QStringLiteral("<td width=\"100%\"  valign=\"middle\" align=\"right\">%1</td>").arg(right)
      << QStringLiteral("</tr>") << QStringLiteral("<tr>")
      << QStringLiteral("<td width=\"100%\"  valign=\"middle\" align=\"center\"><br><br><br><a href=\"%1\">返回</a></td>")
             .arg(escaped(indexName))
      << QStringLiteral("</tr>") << QStringLiteral("</table>") << QStringLiteral("</body>")
      << QStringLiteral("</html>");
    return l.join(kCrLf) + kCrLf;
}
