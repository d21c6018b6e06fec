/*
 * Tests that put rows into Net_Message, run the page writer over them and then check both the HTML
 * files in the folder and the names the run wrote back to the rows. The fixture holds the memo
 * settings, the program folder and one page writer built from the two, with small helpers to add
 * and remove rows and to read columns and files. Heads such as E21 show the order of insertion,
 * which decides an entry's index page and its file number. A test that changes rows must call
 * writeIndexPages again before it looks at files.
 */
#include "publisher.h"

#include "platform/installation.h"
#include "core/PlumeSuperData/connection.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class PageWriter : public ::testing::Test
{
protected:
    // Declared ahead of pages, as home is: members are initialised in the order of declaration,
    // and pages is built from both.
    PublisherSpec spec = Publishers::memo();
    QString home = Installation::programFolderWithSeparator();
    PublisherPages pages{spec, home};

    // FileName starts as an empty string, which the writer takes as "no page yet", and
    // BackFileName is not set at all. The tag is read from spec at the time of the call, so a test
    // can send rows to another publisher by changing spec first.
    void add(const QString &head, const QString &netMc = QStringLiteral("总部"), const QString &rq = QStringLiteral("2024-01-05"),
             const QString &heart = QStringLiteral("正文"))
    {
        ProcessConnection::get()->Execute(
            QStringLiteral("INSERT INTO Net_Message (MyID, Tag, Head, Rq, Heart, NetMc, FileName) VALUES (?, ?, ?, ?, ?, ?, '')"),
            {Variant(head), Variant(spec.tag), Variant(head), Variant(rq), Variant(heart), Variant(netMc)});
    }
    void addMany(int n)
    {
        // One transaction for the whole run of inserts. The rows go in from E1 upwards, so in an
        // empty table En is the nth entry by rowid.
        Transaction tx(*ProcessConnection::get());
        for (int i = 1; i <= n; ++i)
            add(QStringLiteral("E%1").arg(i));
        tx.commit();
    }
    void remove(const QString &head)
    {
        ProcessConnection::get()->Execute(QStringLiteral("DELETE FROM Net_Message WHERE Head = ?"), {Variant(head)});
    }
    // The column name is built into the SQL because a placeholder can stand only for a value. No
    // matching row gives an empty string.
    QString column(const QString &head, const char *col)
    {
        QString out;
        ProcessConnection::get()->forEachRow(
            QStringLiteral("SELECT %1 FROM Net_Message WHERE Head = ?").arg(QString::fromLatin1(col)), {Variant(head)},
            [&](const VariantList &r) {
                out = r.value(0).toText();
                return false;
            });
        return out;
    }
    // A page that is missing or can't be opened reads as an empty string, so use exists() where
    // that difference matters.
    QString file(const QString &name)
    {
        QFile f(pages.folder() + name);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(f.readAll());
    }
    bool exists(const QString &name) { return QFileInfo::exists(pages.folder() + name); }
    // The four navigation cells of an index page.
    QStringList navigation(const QString &name)
    {
        QStringList out;
        // Matches both the linked form, ending in 页</a>, and the plain one, ending in 页</td>. The
        // page counters such as <td>第1页</td> also hold 页</ but start without the space in "<td >",
        // so they are left out.
        for (const QString &line : file(name).split(QStringLiteral("\r\n")))
            if (line.contains(QStringLiteral("页</")) && line.startsWith(QStringLiteral("<td >")))
                out << line;
        return out;
    }
};

} // namespace

// The counts sit at the page limit: 20 entries still fit one page, the 21st opens a second, and 40
// fill two without opening a third.
TEST_F(PageWriter, PagesOfTwentyWithExactNavigation)
{
    struct Case
    {
        int entries;
        QList<QStringList> navigation; // per page
    };
    const QString one = QStringLiteral("<td ><a href=\"Memo_1.htm\" target=\"_self\">%1</a></td>");
    const QString two = QStringLiteral("<td ><a href=\"Memo_2.htm\" target=\"_self\">%1</a></td>");
    const QString plain = QStringLiteral("<td >%1</td>");
    const QList<Case> cases = {
        {20, {{plain.arg("首页"), plain.arg("上页"), plain.arg("下页"), plain.arg("尾页")}}},
        {21,
         {{plain.arg("首页"), plain.arg("上页"), two.arg("下页"), two.arg("尾页")},
          {one.arg("首页"), one.arg("上页"), plain.arg("下页"), plain.arg("尾页")}}},
        {40,
         {{plain.arg("首页"), plain.arg("上页"), two.arg("下页"), two.arg("尾页")},
          {one.arg("首页"), one.arg("上页"), plain.arg("下页"), plain.arg("尾页")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entries);
        // Rows and files must both go between cases. With Memo-1.htm to Memo-20.htm left from the
        // first case, the next one would start numbering at 21 and E20 would not get Memo-20.htm.
        ProcessConnection::get()->Execute(QStringLiteral("DELETE FROM Net_Message"));
        QDir(pages.folder()).removeRecursively();
        addMany(c.entries);
        pages.writeIndexPages();
        for (int p = 1; p <= c.navigation.size(); ++p)
            EXPECT_EQ(navigation(pages.indexPageName(p)), c.navigation[p - 1]) << p;
        EXPECT_FALSE(exists(pages.indexPageName(int(c.navigation.size()) + 1)));
        EXPECT_TRUE(file(QStringLiteral("Memo_1.htm")).contains(QStringLiteral("<td>共%1页</td>").arg(c.navigation.size())));
        // E20 is the last entry of page one: its index is 19, and 19 / 20 + 1 = 1.
        EXPECT_EQ(column(QStringLiteral("E20"), "BackFileName"), QStringLiteral("Memo_1.htm"));
        EXPECT_EQ(column(QStringLiteral("E20"), "FileName"), QStringLiteral("Memo-20.htm"));
        EXPECT_TRUE(exists(QStringLiteral("Memo-%1.htm").arg(c.entries)));
    }
}

TEST_F(PageWriter, EntryMovedToPageOneGetsItsNewBackLink)
{
    addMany(21);
    pages.writeIndexPages();
    ASSERT_EQ(column(QStringLiteral("E21"), "BackFileName"), QStringLiteral("Memo_2.htm"));
    ASSERT_TRUE(file(QStringLiteral("Memo-21.htm")).contains(QStringLiteral("<a href=\"Memo_2.htm\">返回</a>")));
    // An entry page edited by hand stays while its entry stays on its page.
    QFile hand(pages.folder() + QStringLiteral("Memo-5.htm"));
    ASSERT_TRUE(hand.open(QIODevice::WriteOnly));
    hand.write("by hand");
    hand.close();

    // E21 moves from index 20 to 19 and so from page two to page one, which changes its back link
    // and has its page written again. E5 moves from index 4 to 3 but stays on page one, so the
    // hand-edited file is left alone.
    remove(QStringLiteral("E3"));
    pages.writeIndexPages();
    EXPECT_EQ(column(QStringLiteral("E21"), "BackFileName"), QStringLiteral("Memo_1.htm"));
    EXPECT_TRUE(file(QStringLiteral("Memo-21.htm")).contains(QStringLiteral("<a href=\"Memo_1.htm\">返回</a>")));
    EXPECT_EQ(file(QStringLiteral("Memo-5.htm")), QStringLiteral("by hand"));
    // The old page 2 stays on disk, and nothing links to it.
    EXPECT_TRUE(exists(QStringLiteral("Memo_2.htm")));
    EXPECT_FALSE(file(QStringLiteral("Memo_1.htm")).contains(QStringLiteral("Memo_2.htm")));
}

TEST_F(PageWriter, LastEntryDeletedRemovesOnlyPageOne)
{
    addMany(21);
    pages.writeIndexPages();
    // The rows go without deleteEntryPage being called, so what is missing afterwards was removed
    // by the publish itself.
    ProcessConnection::get()->Execute(QStringLiteral("DELETE FROM Net_Message"));
    pages.writeIndexPages();
    EXPECT_FALSE(exists(QStringLiteral("Memo_1.htm")));
    EXPECT_TRUE(exists(QStringLiteral("Memo_2.htm")));
    EXPECT_TRUE(exists(QStringLiteral("Memo-1.htm")));
}

TEST_F(PageWriter, PageNumbersReusedButNeverShared)
{
    addMany(3);
    pages.writeIndexPages();
    // A freed number is used again.
    pages.deleteEntryPage(column(QStringLiteral("E2"), "FileName"));
    // Both the file and the row have to go before number 2 is free: a name counts as taken while a
    // row holds it or a file has it.
    remove(QStringLiteral("E2"));
    add(QStringLiteral("N1"));
    pages.writeIndexPages();
    EXPECT_EQ(column(QStringLiteral("N1"), "FileName"), QStringLiteral("Memo-2.htm"));

    // A page deleted by hand: its number is still its entry's; the new entry
    // takes the next free one, and the lost page comes back.
    QFile::remove(pages.folder() + QStringLiteral("Memo-1.htm"));
    add(QStringLiteral("N2"));
    pages.writeIndexPages();
    EXPECT_EQ(column(QStringLiteral("N2"), "FileName"), QStringLiteral("Memo-4.htm"));
    // E1 kept its name and back link, so only the check for a missing file can have brought this
    // page back.
    EXPECT_TRUE(file(QStringLiteral("Memo-1.htm")).contains(QStringLiteral("E1")));
}

TEST_F(PageWriter, EmptiedPageIsWrittenAgainAndNoPartFileStays)
{
    addMany(2);
    pages.writeIndexPages();
    // What a crash between the write and the disk can leave: an empty page.
    QFile emptied(pages.folder() + QStringLiteral("Memo-2.htm"));
    ASSERT_TRUE(emptied.open(QIODevice::WriteOnly | QIODevice::Truncate));
    emptied.close();
    // E2's row has not changed and its file exists, so the file size of zero is the one reason to
    // write it again.
    pages.writeIndexPages();
    EXPECT_TRUE(file(QStringLiteral("Memo-2.htm")).contains(QStringLiteral("E2")));
    // The temporary name starts with a dot, as in .Memo-2.htm.part, so the listing needs
    // QDir::Hidden to show it.
    EXPECT_EQ(QDir(pages.folder()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part")), QStringList());
}

TEST_F(PageWriter, ValuesEscapedAndDeclaredAsUtf8)
{
    add(QStringLiteral("<script>alert(1)</script>"), QStringLiteral("A&B"), QStringLiteral("2024-01-05"),
        QStringLiteral("第一行\n\"第二行\""));
    add(QStringLiteral("无日期"), QString(), QString());
    pages.writeIndexPages();
    const QString index = file(QStringLiteral("Memo_1.htm"));
    EXPECT_TRUE(index.startsWith(QStringLiteral("<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" "
                                                "content=\"text/html; charset=utf-8\">\r\n<title>")));
    EXPECT_FALSE(index.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(index.contains(
        QStringLiteral("<LI><a href=\"Memo-1.htm\" style=\"FONT-SIZE: 11pt\" target=\"_self\">&lt;script&gt;alert(1)&lt;/script&gt;</a>"
                       "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<font color=\"#0000FF\" size=\"2\">A&amp;B&nbsp;&lt;2024-01-05&gt;</font>\r\n")));
    // No unit, no date.
    EXPECT_TRUE(index.contains(QStringLiteral("size=\"2\">&lt;&gt;</font>\r\n")));
    // The list stays open.
    EXPECT_TRUE(index.endsWith(QStringLiteral("</TD></tr>\r\n</table>\r\n</body>\r\n</html>\r\n")));
    const QString entry = file(QStringLiteral("Memo-1.htm"));
    // Only the markup characters are replaced; the line break in the text goes into the page as it
    // is.
    EXPECT_TRUE(entry.contains(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;第一行\n&quot;第二行&quot;</td>")));
    EXPECT_TRUE(entry.contains(QStringLiteral("align=\"right\"><br><br>A&amp;B<br>2024-01-05</td>")));
    // With no unit, its <br> is dropped together with the name, which leaves the two fixed breaks
    // and an empty date.
    EXPECT_TRUE(file(QStringLiteral("Memo-2.htm")).contains(QStringLiteral("align=\"right\"><br><br></td>")));
}

TEST_F(PageWriter, LawsListTitlesOnly)
{
    PublisherPages law(Publishers::law(), home);
    // add() takes the tag from spec, so this makes the new row one of the law publisher's. The
    // fixture's pages object is not used here.
    spec = Publishers::law();
    add(QStringLiteral("法规一"));
    law.writeIndexPages();
    // Opened directly because file() reads from the memo folder.
    QFile f(law.folder() + QStringLiteral("Zc_1.htm"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString index = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(index.contains(
        QStringLiteral("<LI><a href=\"Zc-1.htm\" style=\"FONT-SIZE: 11pt\" target=\"_self\">法规一</a>\r\n")));
    // A unit is passed in and must not show up: with unitAndDate off only the date is printed.
    EXPECT_TRUE(law.entryPageText("t", "x", "2024-01-05", "总部", "Zc_1.htm")
                    .contains(QStringLiteral("align=\"right\"><br><br>2024-01-05</td>")));
}

TEST_F(PageWriter, UnwritableFolderIsReported)
{
    add(QStringLiteral("E1"));
    QDir().mkpath(home + QStringLiteral("MyWeb"));
    // This works only while MyWeb/Memo is not yet a folder, since a folder can't be opened for
    // writing. So nothing is published earlier in this test.
    QFile blocker(home + QStringLiteral("MyWeb/Memo"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    EXPECT_THROW(pages.writeIndexPages(), PageError);
}
