#pragma once
// The rights page's menus as one table: eight top menus (caption and
// function key), their submenus, separators and leaves, each leaf with the
// right code it edits.

#include <QList>
#include <QString>

namespace RightsMenus {

enum class Kind { Menu, Submenu, EndSubmenu, Separator, Leaf };

struct Entry
{
    Kind kind;
    QString caption;
    QString code;   // leaves
    int fKey = 0;   // top menus: 2 to 9 (F2 … F9)
};

// Every entry in menu order.
const QList<Entry> &entries();

// The right code of a caption (exact comparison, blanks included): the
// leaves above, and the captions no menu of the page carries ("关闭系统",
// "注销用户", "版权声明", "内容", "索引", "搜索"); empty for any other text.
QString codeOf(const QString &caption);

// The left edge (twips) of the pop-up of a top menu opened by its key.
int popupLeftTwips(int fKey);

} // namespace RightsMenus
