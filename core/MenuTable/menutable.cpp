/*
 * Turns the compiled-in row table into one shared list of menu items and answers lookups by key,
 * caption and ProgID from it. The list is built on first use and not changed afterwards, so the
 * pointers that lookups return stay valid until static objects are destroyed. Captions go through
 * a hash of the "Call" rows, while keys and ProgIDs are found by scanning in table order. Page
 * names are matched against the disk anew at each request.
 */
#include "menutable.h"

#include "platform/installation.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace MenuTable {

namespace {

using Act = Action;
using Help = HelpCommand;

// Holds only literals and numbers; makeItems decodes the texts as UTF-8, where a null pointer
// becomes a null QString.
struct RawRow
{
    const char *key;
    const char *caption;
    int menuIndex;
    const char *kind;
    const char *path;
    int icon;
    Action action;
    const char *progId;
    int startType;
    const char *tag;
    const char *page;
    HelpCommand help;
    bool defaultStart;
};

const RawRow kRows[] = {
#include "menutable_data.inc"
};

const QString kWorkingMode = QStringLiteral("窗体调用");

// Popups of the base-data editors: "基本资料" and its two sub-popups.
bool isBaseDataPopup(int menuIndex)
{
    return menuIndex == 7 || menuIndex == 21 || menuIndex == 22;
}

QList<MenuItem> makeItems()
{
    QList<MenuItem> list;
    for (const RawRow &r : kRows) {
        MenuItem it;
        it.row.key = QString::fromUtf8(r.key);
        it.row.caption = QString::fromUtf8(r.caption);
        it.row.menuIndex = r.menuIndex;
        it.row.kind = QString::fromUtf8(r.kind);
        it.row.path = QString::fromUtf8(r.path);
        it.row.icon = r.icon;
        it.action = r.action;
        it.progId = QString::fromUtf8(r.progId);
        it.startType = r.startType;
        it.tag = QString::fromUtf8(r.tag);
        it.page = QString::fromUtf8(r.page);
        it.help = r.help;
        it.defaultStart = r.defaultStart;
        list.append(it);
    }
    return list;
}

// When two "Call" rows share a caption the later one stays, since insert replaces the earlier
// value. The pointers aim into the static list of items(), so that list must not be changed.
const QHash<QString, const MenuItem *> &callRowsByCaption()
{
    static const QHash<QString, const MenuItem *> map = [] {
        QHash<QString, const MenuItem *> m;
        for (const MenuItem &it : items())
            if (it.row.kind == QLatin1String("Call"))
                m.insert(it.row.caption, &it);
        return m;
    }();
    return map;
}

} // namespace

const QList<MenuItem> &items()
{
    static const QList<MenuItem> list = makeItems();
    return list;
}

MenuRows BuildMenuTree()
{
    MenuRows rows;
    rows.reserve(items().size());
    for (const MenuItem &it : items())
        rows.append(it.row);
    return rows;
}

const MenuItem *callItem(const QString &key)
{
    // The kind is tested as well as the key because a separator may carry the key of a "Call" row,
    // as with B42.
    for (const MenuItem &it : items())
        if (it.row.kind == QLatin1String("Call") && it.row.key == key)
            return &it;
    return nullptr;
}

QString GetMenuRight(const QString &caption)
{
    if (caption == QStringLiteral("注销用户"))
        return QStringLiteral("A10");
    if (caption == QStringLiteral("关闭系统"))
        return QStringLiteral("A11");
    const MenuItem *it = callRowsByCaption().value(caption);
    // A10 and A11 are given only for the two fixed captions above; another caption whose row has
    // one of these keys gives the empty text.
    if (!it || it->row.key == QLatin1String("A10") || it->row.key == QLatin1String("A11"))
        return QString();
    return it->row.key;
}

QString ToolbarMenuKey(const QString &caption)
{
    if (caption == QStringLiteral("退出系统"))
        return QStringLiteral("A11");
    // Must come before GetMenuRight, which would give "A11" for this caption.
    if (caption == QStringLiteral("关闭系统"))
        return QString();
    return GetMenuRight(caption);
}

QString RightCodeForProgId(const QString &progId, const QString &tag)
{
    const MenuItem *first = nullptr;
    for (const MenuItem &it : items()) {
        if (it.action != Action::Component || it.progId.compare(progId, Qt::CaseInsensitive) != 0)
            continue;
        // The tag is compared with letter case, unlike the ProgID. For
        // "PlumeNETTOTALINFO.clsnettotalinfo" the tag "message_gs" gives C46, while an unknown tag
        // falls back to the first row, C43.
        if (it.tag == tag)
            return it.row.key;
        if (!first)
            first = &it;
    }
    return first ? first->row.key : QString();
}

QString pagePath(const MenuItem &item)
{
    return findPage(Installation::programFolderWithSeparator(), item.page);
}

QString findPage(const QString &folder, const QString &page)
{
    // Each level is taken as named when it exists, else as the one entry of
    // the folder whose name differs only in case.
    QString path = folder;
    const QStringList parts = page.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        // path ends in a separator at this point, provided folder does, so the name can be joined
        // directly.
        if (!QFileInfo::exists(path + part)) {
            // With no match the part keeps the name asked for; the levels below it then find no
            // entries either and keep theirs.
            const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString &e : entries)
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    part = e;
                    break;
                }
        }
        path += part;
        if (i + 1 < parts.size())
            path += QLatin1Char('/');
    }
    return path;
}

QString browserProgId()
{
    return QStringLiteral("PlumeNETBROWSER.clsnetbrowser");
}

const MenuItem *defaultStartItem(const QString &caption)
{
    const MenuItem *it = callRowsByCaption().value(caption);
    return it && it->defaultStart ? it : nullptr;
}

QString GetMenuTag(const QString &caption)
{
    const MenuItem *it = defaultStartItem(caption);
    return it ? it->row.key : QString();
}

QString defaultStartTag(const MenuItem &item)
{
    // Drops the working mode outside popups 7, 21 and 22; other tags, such as "message_zh", pass
    // unchanged.
    if (item.tag == kWorkingMode && !isBaseDataPopup(item.row.menuIndex))
        return QString();
    return item.tag;
}

} // namespace MenuTable
