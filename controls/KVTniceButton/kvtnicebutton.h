#pragma once
// KVTniceButton.Button: the later variant of the push button, used by the
// start menu for its start button and menu entries.

#include "controls/KVTbutton/buttoncore.h"

namespace KVTniceButton {

class Button : public ButtonCore
{
    Q_OBJECT
public:
    explicit Button(QWidget *parent = nullptr) : ButtonCore(ButtonVariant::Nice, parent) {}
};

} // namespace KVTniceButton

// Registers the ProgID "KVTniceButton.Button".
void registerKVTniceButton();
