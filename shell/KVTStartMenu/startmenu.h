#pragma once
// The start button of the main window and the cascading menu it opens.
// The host hands over the menu rows (SetMenu), the place the top popup opens
// above (SetPlace, twips) and the operator's rights string (UsePower); a
// chosen "Call" entry raises Click with its key and caption.
//
// The message object, the rights string, the place and the opened flag are
// shared by every StartMenu of the process.

#include "core/MenuTable/menurow.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class ButtonCore;
class clsMySelfMessage;
class frmMenu;

namespace StartMenuShared {
clsMySelfMessage *message();
QString rights();
int placeTop();
int placeLeft();
bool opened();
// The picture set of every popup: 45 icons, the "Next" arrow, the separator
// and the side band, made once per process.
const QPixmap &icon(int number);
const QPixmap &arrow();
const QPixmap &separator();
const QPixmap &sideBand();
// For tests: forget the opened flag, rights and place.
void reset();
} // namespace StartMenuShared

class StartMenu : public QWidget
{
    Q_OBJECT
public:
    explicit StartMenu(QWidget *parent = nullptr);
    ~StartMenu() override;

    void Start() {}
    void SetPlace(int lTop, int lLeft);
    bool SetMenu(const MenuRows &Menu);
    bool Enabled() const;
    void setEnabledState(bool value);
    int BorderStyle() const;
    void setBorderStyle(int value);
    void setUsePower(const QString &rights);

    ButtonCore *startButton() const { return cmdStart; }
    const QList<frmMenu *> &popups() const { return m_popups; }

signals:
    void Click(const QString &sKey, const QString &sCaption);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void onMessage(const QString &label, const QVariant &one, const QVariant &two, const QVariant &three);
    void closeAll();

    ButtonCore *cmdStart = nullptr;
    QList<frmMenu *> m_popups;
};
