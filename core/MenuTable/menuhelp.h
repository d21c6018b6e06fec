#pragma once
// Opens a page of the suite's help for a help entry of the start menu, owned
// by the given window. Nothing happens when the help pages are missing.

#include "menutable.h"

class QWidget;

namespace MenuHelp {

// True when the page exists and was shown.
bool open(MenuTable::HelpCommand command, QWidget *owner);

} // namespace MenuHelp
