#pragma once
// The fixed start menu of the suite: every row with its action, the tree that
// the main window hands to its start button, the right code of a caption, the
// toolbar's caption-to-key mapping, the right code of a ProgID for the
// launcher's command line, and the default-start actions.

#include "menurow.h"

#include <QList>
#include <QString>

namespace MenuTable {

enum class Action { None, Component, Page, Help, Minimise };
enum class HelpCommand { None, Contents, Index, HelpOnHelp };

struct MenuItem
{
    MenuRow row;
    Action action = Action::None;
    QString progId;             // Component rows
    int startType = 0;          // Component rows
    QString tag;                // Component rows
    QString page;               // Page rows: relative to the program folder, "/" separated
    HelpCommand help = HelpCommand::None;
    bool defaultStart = false;  // may be chosen as a default start program
};

// Every row in menu order (147 rows).
const QList<MenuItem> &items();

// The rows of the menu in table order, each a fresh copy.
MenuRows BuildMenuTree();

// The "Call" row with exactly this key (letter case included), or nullptr.
const MenuItem *callItem(const QString &key);

// The right code of a menu caption: the key of its "Call" row, "A10" for
// "注销用户", "A11" for "关闭系统", and the empty text for "转换平台",
// "退出系统", group captions and unknown texts.
QString GetMenuRight(const QString &caption);

// The menu key that a toolbar button with this caption runs; as
// GetMenuRight, except "退出系统" gives "A11" and "关闭系统" gives nothing.
QString ToolbarMenuKey(const QString &caption);

// The right code of the start-menu entry that opens this ProgID (compared
// without case). When several entries open it, the one with the same tag is
// taken, else the first. Empty when no entry opens it.
QString RightCodeForProgId(const QString &progId, const QString &tag = QString());

// The page of a Page row as a full path under the program folder, its file
// and folder names found without regard to case.
QString pagePath(const MenuItem &item);
// `page` ("/"-separated) under `folder` (ending in a separator), each level
// matched without regard to case when it does not exist as named.
QString findPage(const QString &folder, const QString &page);

// The browser component that shows pages.
QString browserProgId();

// Default start programs: the action for a start-menu caption, or nullptr
// when the caption cannot be a default program.
const MenuItem *defaultStartItem(const QString &caption);
// The right code of a default-start caption ("" when it has none).
QString GetMenuTag(const QString &caption);
// The tag a default start uses: only the base-data editors keep their
// working-mode tag; the information inbox keeps its kind.
QString defaultStartTag(const MenuItem &item);

} // namespace MenuTable
