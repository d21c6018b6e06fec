#pragma once
// The parts that the voucher frame's window and the quality record window
// share: the window itself, its command buttons and its header boxes.
#include <QColor>
#include <QString>

class QLineEdit;
class QWidget;
namespace KVTbutton {
class Button;
}

namespace VoucherFrame {

// The windows' background, also the boxes'.
QColor formYellow();
// Names and titles the window: fixed size, minimise and close buttons, the
// yellow background.
void setUpFormWindow(QWidget *form, const QString &name, const QString &caption);
// A command button of at least 1100 × 330 twips.
KVTbutton::Button *commandButton(QWidget *parent, const QString &name, const QString &caption);
// Header box `index` (objectName txtdat_<index>): flat, 11 pt, on the yellow.
QLineEdit *headerBox(QWidget *parent, int index);

} // namespace VoucherFrame
