/*
 * Computes a popup's size and the place of each entry from the menu rows alone, in twips and
 * without widgets. layout stacks the rows from top to bottom and marks what the form has to show
 * for each. The other functions size an entry, test a right, build an entry's path and find the
 * top for a sub-popup.
 */
#include "menulayout.h"

#include "common/rightsstring.h"

#include <cmath>

namespace StartMenuLayout {

int entryWidth(int longestCaption)
{
    const int l = std::max(longestCaption, 6);
    // Up to six characters give 2300 twips; from seven on each counts 240 instead of 300, so seven
    // give 2180.
    return l < 7 ? 500 + l * 300 : 500 + l * 240;
}

Popup layout(const MenuRows &rows)
{
    Popup p;
    if (rows.isEmpty())
        return p;
    const MenuRow &first = rows.first();
    p.myNumber = first.menuIndex;
    int margin = 10;
    if (p.myNumber == 1) {
        p.sideBand = true;
        p.width = SideBandWidth;
        margin = 10 + SideBandWidth;
    }
    const QString path = first.path.trimmed();
    if (!path.isEmpty())
        p.topKey = path;

    int longest = 0;
    for (const MenuRow &r : rows)
        longest = std::max(longest, int(r.caption.size()));
    p.entryWidth = entryWidth(longest);
    p.width += p.entryWidth + 50;

    int y = 10;
    for (int i = 0; i < rows.size(); ++i) {
        const MenuRow &r = rows[i];
        Entry e;
        e.row = i;
        e.top = y;
        e.left = margin;
        if (r.kind.toUpper() == QLatin1String("LINE")) {
            e.separator = true;
            y += SeparatorHeight;
        } else {
            e.icon = (r.icon >= 0 && r.icon <= 44) ? r.icon : 0;
            e.testRight = r.kind.toUpper() == QLatin1String("CALL");
            e.hasArrow = r.kind.toUpper() == QLatin1String("NEXT");
            p.hasSubMenus = p.hasSubMenus || e.hasArrow;
            y += ButtonHeight;
        }
        p.entries.append(e);
    }
    if (p.hasSubMenus)
        p.width += 170;
    p.height = y + 50;
    return p;
}

bool allowed(const QString &rights, const QString &key)
{
    return RightsString::allows(rights, key);
}

QString entryPath(const QString &topKey, const QString &key)
{
    // Key A under an empty topKey gives "|A|"; key B in the popup with topKey "|A|" gives "|A|B|".
    return (topKey.isEmpty() ? QStringLiteral("|") : topKey) + key + QLatin1Char('|');
}

int subPopupTop(int senderTop, int entryTop, int popupHeight, int screenHeight)
{
    // Centres the popup 250 twips below the entry's top: sender 1000, entry 940 and height 2000
    // give 1190.
    int top = int(std::nearbyint(senderTop + entryTop - popupHeight / 2.0 + 250));
    if (top < 0)
        top = 10;
    if (top + popupHeight > screenHeight)
        top = screenHeight - popupHeight - 10;
    return top;
}

} // namespace StartMenuLayout
