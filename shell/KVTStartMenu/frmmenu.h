#pragma once
// One popup of the start menu: a frameless tool window that lists the rows of
// one MenuIndex. It reports a hovered entry after 250 ms ("Menu Selection")
// and a clicked "Call" entry ("Menu Click") on the library's message object.

#include "menulayout.h"
#include "core/MenuTable/menurow.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <QWidget>

class ButtonCore;
class KVTtimer;
class QLabel;

class frmMenu : public QWidget
{
    Q_OBJECT
public:
    explicit frmMenu(QWidget *parent = nullptr);
    ~frmMenu() override;

    MenuRows Menu;
    int MyNumber = 0;
    QString TopKey;
    int NowButIndex = 0;

    bool Start();
    bool AddMenu(const MenuRow &NewMenu);
    void SetWindow();

    // Size and place in twips.
    int widthTwips() const { return m_layout.width; }
    int heightTwips() const { return m_layout.height; }
    int topTwips() const;
    int leftTwips() const;
    void moveTwips(int left, int top);

    // The entry buttons and separator pictures loaded so far.
    const QList<ButtonCore *> &buttons() const { return But; }
    const StartMenuLayout::Popup &currentLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    ButtonCore *loadButton(int j);
    void onMouseIn(int j);
    void onMouseLeft(int j);
    void onClick();
    void onTick();
    void releaseTimer();

    StartMenuLayout::Popup m_layout;
    QList<ButtonCore *> But;
    QList<QLabel *> ImgGo;
    QList<QLabel *> ImgLine;
    QLabel *Image1 = nullptr;
    std::shared_ptr<KVTtimer> sTime;
    int m_highlighted = 0;
};
