#pragma once
// The HTML publishers (unit memo, laws and policies, information bulletin):
// what tells one member from the others, and the page writer that publishes
// a member's entries as numbered index pages of 20 entries and one page per
// entry in the member's folder under MyWeb.

#include <QList>
#include <QSet>
#include <QStringList>
#include <QString>
#include <stdexcept>

struct PublisherSpec
{
    QString progId;
    QString formName;
    int widthTwips = 0;
    int heightTwips = 0;
    QString caption;      // window and entry page title
    QString tag;          // Net_Message.Tag of the member's entries
    QString folder;       // under the program folder, "/"-separated
    QString indexPrefix;  // "Memo_" -> Memo_1.htm
    QString entryPattern; // "Memo.htm" -> Memo-1.htm
    QString banner;
    QString bannerColour;
    QString unitHeading;  // heading of grid column 3
    // Unit memo and bulletin: the index line shows unit and date, the entry
    // page a unit line, Add and Change ask about an entry with the same
    // title, text and date in the own network, and Change needs a date. Laws
    // and policies: title only, no unit line, a second entry of the same
    // title is refused.
    bool unitAndDate = true;
    int calendarLeft = 0;
    int calendarTop = 0;
};

// The three members.
namespace Publishers {
PublisherSpec memo();
PublisherSpec law();
PublisherSpec message();
} // namespace Publishers

// One entry as the page writer reads it.
struct PublisherEntry
{
    qint64 rowId = 0;
    QString head;
    QString rq;
    QString heart;
    QString netMc;
    QString fileName;
    QString backFileName;
};

// A page that could not be written: the system's reason.
class PageError : public std::runtime_error
{
public:
    explicit PageError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

class PublisherPages
{
public:
    static constexpr int EntriesPerPage = 20;

    // `programFolder` ends with a separator.
    PublisherPages(const PublisherSpec &spec, const QString &programFolder);

    QString folder() const { return m_folder; }
    QString indexPageName(int page) const;

    // Rewrites the member's index pages from its rows (in the order the list
    // shows them), giving new and moved entries their page names and back
    // links (saved in one transaction), and writes each entry page that is
    // new, moved or missing. With no entries only index page 1 is deleted.
    // Throws PageError when a file cannot be written.
    void writeIndexPages();

    // Writes one entry page; nothing for an empty name.
    void writeEntryPage(const QString &fileName, const QString &title, const QString &text, const QString &date,
                        const QString &unit, const QString &indexName);

    // Deletes an entry's page when it exists.
    void deleteEntryPage(const QString &fileName);

    // The lowest entry page name (base-k.ext, k = from to 10000) whose file
    // does not exist and that no entry holds (`held`, lower-case); empty when
    // none. `from`, when given, becomes that k: names are handed out in one
    // write without looking at the lower ones again.
    QString nextFreePageName(const QSet<QString> &held, int *from = nullptr) const;

    // The page texts, lines ended by CR LF.
    QString indexPageText(int page, int pages, const QList<PublisherEntry> &entries) const;
    QString entryPageText(const QString &title, const QString &text, const QString &date, const QString &unit,
                          const QString &indexName) const;

    // The member's entries in list order.
    QList<PublisherEntry> readEntries() const;

    // `& < > "` as entities.
    static QString escaped(const QString &text);

private:
    bool exists(const QString &fileName) const;
    // No page of that name, or an empty one (left by a crash).
    bool missingOrEmpty(const QString &fileName) const;
    void makeFolder() const;
    // The index pages' first lines, the same on every page.
    static const QStringList &indexHead();
    void writeFile(const QString &fileName, const QString &text);

    PublisherSpec m_spec;
    QString m_folder; // with a trailing separator
};
