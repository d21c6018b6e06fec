#include "common/formlook.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

// The companion of the focused box is written in navy and takes back its own
// colours, an explicit one included, when the box loses the focus; marking or
// unmarking twice changes nothing.
TEST(FormLook, AFocusedBoxsCompanionIsNavyAndTakesBackItsOwnColours)
{
    QWidget window;
    auto *caption = new QLabel(QStringLiteral("数量"), &window);
    QPalette red = caption->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    caption->setPalette(red);
    auto *button = new QPushButton(QStringLiteral("商品"), &window);
    const QColor buttonText = button->palette().color(QPalette::ButtonText);
    const QColor navy(0x00, 0x00, 0x80);

    for (int twice = 0; twice < 2; ++twice) {
        FormLook::markFocused(caption, true);
        FormLook::markFocused(button, true);
    }
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), navy);
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), navy);
    EXPECT_TRUE(caption->styleSheet().isEmpty());

    for (int twice = 0; twice < 2; ++twice) {
        FormLook::markFocused(caption, false);
        FormLook::markFocused(button, false);
    }
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), buttonText);
}
