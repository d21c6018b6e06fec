#pragma once
// KVTbutton.Button: the push button of nearly every form of the suite.

#include "controls/KVTbutton/buttoncore.h"

namespace KVTbutton {

class Button : public ButtonCore
{
    Q_OBJECT
public:
    explicit Button(QWidget *parent = nullptr) : ButtonCore(ButtonVariant::Classic, parent) {}
};

} // namespace KVTbutton

// Registers the ProgID "KVTbutton.Button".
void registerKVTbutton();
