/*
 * Builds the widgets that voucher windows have in common, so that they look alike. The window and
 * its header boxes take their background from the same colour function.
 */
#include "formparts.h"

#include "controls/KVTbutton/kvtbutton.h"
#include "platform/units.h"

#include <QLineEdit>

namespace VoucherFrame {

// The value is in VB's order, blue first: blue E0, green FF, red FF.
QColor formYellow() { return Units::vbColor(0xE0FFFF); }

void setUpFormWindow(QWidget *form, const QString &name, const QString &caption)
{
    form->setObjectName(name);
    form->setWindowTitle(caption);
    // Replaces all window flags at once; Qt hides a widget that is already visible when they
    // change, so call this before showing it.
    form->setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint);
    QPalette pal = form->palette();
    pal.setColor(QPalette::Window, formYellow());
    form->setPalette(pal);
    form->setAutoFillBackground(true);
}

KVTbutton::Button *commandButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new KVTbutton::Button(parent);
    b->setObjectName(name);
    b->setCaption(caption);
    b->setMinimumSize(Units::twipsToPixels(1100), Units::twipsToPixels(330));
    return b;
}

QLineEdit *headerBox(QWidget *parent, int index)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QStringLiteral("txtdat_%1").arg(index));
    box->setFrame(false);
    QFont f = box->font();
    f.setPointSize(11);
    box->setFont(f);
    QPalette p = box->palette();
    // A line edit paints its background with the Base role, not Window.
    p.setColor(QPalette::Base, formYellow());
    box->setPalette(p);
    return box;
}

} // namespace VoucherFrame
