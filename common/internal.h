#pragma once
// Small pieces shared by the helper module's own sources.

#include <QString>

class QComboBox;

namespace mOften::detail {

// A shared value of the hub as text (Empty reads as the empty text): read
// once and kept in this process until the hub says that it changed
// (clsMemory::readSysKept), since the helpers ask at every call.
QString sharedText(int number);

// Shows `text` in the combo box: as its edit text when it is editable,
// otherwise by selecting the matching item (none when there is no such
// item).
void showComboText(QComboBox *combo, const QString &text);

} // namespace mOften::detail
