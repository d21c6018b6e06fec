#pragma once
// The layout of one start-menu popup in twips, worked out from its rows: the
// figures that the popup form then applies to its windows.

#include "core/MenuTable/menurow.h"

#include <QList>
#include <QString>

namespace StartMenuLayout {

constexpr int ButtonHeight = 465;
constexpr int SeparatorHeight = 120;
constexpr int SideBandWidth = 300;
constexpr int ArrowTopOffset = 130;

struct Entry
{
    int row = 0;             // 0-based row of the popup
    bool separator = false;
    int top = 0;
    int left = 0;
    int icon = 0;            // picture shown: 0..44
    bool hasArrow = false;   // a "Next" entry
    bool testRight = false;  // a "Call" entry whose right is tested
};

struct Popup
{
    int myNumber = 0;
    QString topKey;
    bool sideBand = false;
    int entryWidth = 0;
    int width = 0;
    int height = 0;
    bool hasSubMenus = false;
    QList<Entry> entries;
};

// Entry width for the longest caption of a popup (at least six characters).
int entryWidth(int longestCaption);

// Lays out a popup from its rows; an empty list gives an empty popup.
Popup layout(const MenuRows &rows);

// Whether a rights string lets a "Call" entry with this key run.
bool allowed(const QString &rights, const QString &key);

// The path of an entry as "Menu Selection" says it: the popup's TopKey ("|"
// when empty), the key and "|".
QString entryPath(const QString &topKey, const QString &key);

// Where a sub-popup opens: the top in twips, kept on a screen of the given
// height (twips).
int subPopupTop(int senderTop, int entryTop, int popupHeight, int screenHeight);

} // namespace StartMenuLayout
