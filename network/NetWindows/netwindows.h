#pragma once
// What the network's settings and message windows share.

#include <QString>

class ComponentForm;
class DataError;

namespace NetWindows {

// A settings window opens only for an operator who is logged in with a
// rights string that allows the start-menu entry opening its ProgID: else
// "请确定你是否有此权限" ("提示", information) is shown and true returned (the
// window then closes). Any Call reaches a component, so the window asks
// itself.
bool refusedRight(ComponentForm *form, const QString &progId);

// The message of a write that failed and was rolled back.
void failedWrite(const DataError &error);

} // namespace NetWindows
