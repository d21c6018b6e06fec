#pragma once
// One row of the start menu as the menu table builds it and the host hands it
// to the start-menu control.

#include <QList>
#include <QString>

struct MenuRow
{
    QString key;        // the entry's key, also its right code
    QString caption;    // empty for a separator
    int menuIndex = 0;  // the popup the row belongs to; 1 is the top popup
    QString kind;       // "Next", "Call" or "Line"
    QString path;       // parent path, each ancestor key enclosed in "|"
    int icon = -1;      // picture number; -1 when the row has none
};

using MenuRows = QList<MenuRow>;
