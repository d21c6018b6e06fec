/*
 * Runs the start menu: a button and a list of popups that talk through one message object per
 * process. SetMenu sorts the rows into popups by menu index and lays them out hidden. onMessage
 * then opens the first popup on Start Click, opens and hides sub-popups on Menu Selection, and on
 * Menu Click closes them all and emits Click. Rights, place and the opened flag are shared by the
 * whole process, so the place and the rights should be set before the start button is used.
 */
#include "startmenu.h"

#include "clsmyselfmessage.h"
#include "frmmenu.h"
#include "menulayout.h"
#include "controls/KVTniceButton/kvtnicebutton.h"

#include "platform/units.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace {

struct SharedState
{
    QPointer<clsMySelfMessage> message;
    QString rights;
    int top = 0;
    int left = 0;
    bool opened = false;
};

SharedState &state()
{
    static SharedState s;
    return s;
}

int screenHeightTwips()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? Units::pixelsToTwips(screen->geometry().height()) : 0;
}

// The pictures are drawn here once per process and shared by all popups.
QList<QPixmap> makeIcons()
{
    QList<QPixmap> icons;
    // The 45 pictures cover the icon numbers 0 to 44 that layout lets through. Hue and shape
    // follow from the number: picture 4 has hue 188 and, as 4 % 3 is 1, the rounded square.
    for (int i = 0; i < 45; ++i) {
        QPixmap pm(24, 24);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = QColor::fromHsv((i * 47) % 360, 150, 210);
        QLinearGradient g(0, 0, 0, 24);
        g.setColorAt(0, c.lighter(140));
        g.setColorAt(1, c.darker(120));
        p.setBrush(g);
        p.setPen(c.darker(160));
        if (i % 3 == 0)
            p.drawEllipse(3, 3, 18, 18);
        else if (i % 3 == 1)
            p.drawRoundedRect(3, 3, 18, 18, 4, 4);
        else
            p.drawPolygon(QPolygon({QPoint(12, 2), QPoint(22, 20), QPoint(2, 20)}));
        icons.append(pm);
    }
    return icons;
}

} // namespace

namespace StartMenuShared {

clsMySelfMessage *message()
{
    SharedState &s = state();
    // qApp owns the object, so the application must exist by now. The QPointer turns null when the
    // object is deleted, and the next call makes a new one.
    if (!s.message)
        s.message = new clsMySelfMessage(qApp);
    return s.message;
}

QString rights()
{
    return state().rights;
}

int placeTop()
{
    return state().top;
}

int placeLeft()
{
    return state().left;
}

bool opened()
{
    return state().opened;
}

const QPixmap &icon(int number)
{
    // Built on first use, not at program start, because a QPixmap needs the application object.
    static const QList<QPixmap> icons = makeIcons();
    return icons.at(number >= 0 && number < icons.size() ? number : 0);
}

const QPixmap &arrow()
{
    static const QPixmap pm = [] {
        QPixmap a(16, 16);
        a.fill(Qt::transparent);
        QPainter p(&a);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::black);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygon({QPoint(5, 3), QPoint(11, 8), QPoint(5, 13)}));
        return a;
    }();
    return pm;
}

const QPixmap &separator()
{
    static const QPixmap pm = [] {
        QPixmap a(716, 8);
        a.fill(Qt::transparent);
        QPainter p(&a);
        p.setPen(Units::vbColor(0x808080));
        p.drawLine(0, 3, 715, 3);
        p.setPen(Qt::white);
        p.drawLine(0, 4, 715, 4);
        return a;
    }();
    return pm;
}

const QPixmap &sideBand()
{
    static const QPixmap pm = [] {
        QPixmap a(20, 337);
        QPainter p(&a);
        QLinearGradient g(0, 0, 0, 337);
        g.setColorAt(0, QColor(0, 160, 229));
        g.setColorAt(1, QColor(0, 40, 120));
        p.fillRect(a.rect(), g);
        return a;
    }();
    return pm;
}

// Clears the shared values but keeps the message object, so a StartMenu that is listening stays
// connected.
void reset()
{
    state().rights.clear();
    state().top = 0;
    state().left = 0;
    state().opened = false;
}

} // namespace StartMenuShared

StartMenu::StartMenu(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StartMenu"));
    resize(Units::twipsToPixels(3390), Units::twipsToPixels(1050));
    cmdStart = new KVTniceButton::Button(this);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdStart->setCaption(QStringLiteral("开始"));
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(10.5);
    cmdStart->setFont(f);
    cmdStart->setBorderStyle(1);
    connect(cmdStart, &ButtonCore::Click, this, [] {
        // Set before the message goes out: the popup opened by it reads the flag to decide whether
        // to apply the rights.
        state().opened = true;
        StartMenuShared::message()->Say(QStringLiteral("Start Click"));
    });
    connect(StartMenuShared::message(), &clsMySelfMessage::Message, this, &StartMenu::onMessage);
    // Created without a parent, so it is a window of its own and the destructor has to delete it.
    m_popups.append(new frmMenu);
}

StartMenu::~StartMenu()
{
    closeAll();
    qDeleteAll(m_popups);
    m_popups.clear();
}

void StartMenu::resizeEvent(QResizeEvent *)
{
    cmdStart->setGeometry(0, 0, std::max(0, width() - Units::twipsToPixels(10)), height());
}

void StartMenu::SetPlace(int lTop, int lLeft)
{
    state().top = lTop;
    state().left = lLeft;
}

bool StartMenu::SetMenu(const MenuRows &Menu)
{
    if (Menu.isEmpty())
        return false;
    // Popup n is kept at position n - 1, which relies on menu indexes that run on from 1 without
    // gaps: rows with 1, 1, 2 fill the first popup twice and then append the second. Rows are
    // added to those a popup already holds.
    for (const MenuRow &row : Menu) {
        const int n = row.menuIndex;
        if (n < 1)
            continue;
        if (m_popups.size() < n) {
            m_popups.append(new frmMenu);
            m_popups.last()->AddMenu(row);
            continue;
        }
        frmMenu *at = m_popups[n - 1];
        // The place is held by a popup of another index, so a new one goes in before it: with
        // popups for 1 and 3, a row for 2 moves the 3 to its proper position.
        if (!at->Menu.isEmpty() && at->Menu.first().menuIndex != n)
            m_popups.insert(n - 1, new frmMenu);
        m_popups[n - 1]->AddMenu(row);
    }
    // Laid out once all rows are in, since the width depends on the longest caption. This also
    // sets MyNumber and TopKey, which onMessage compares before a sub-popup has ever been shown.
    for (frmMenu *p : m_popups) {
        p->SetWindow();
        p->hide();
    }
    return true;
}

bool StartMenu::Enabled() const
{
    return cmdStart->isEnabled();
}

void StartMenu::setEnabledState(bool value)
{
    cmdStart->setEnabled(value);
}

int StartMenu::BorderStyle() const
{
    return cmdStart->BorderStyle();
}

void StartMenu::setBorderStyle(int value)
{
    cmdStart->setBorderStyle(value);
}

void StartMenu::setUsePower(const QString &rights)
{
    // Takes effect when a popup is next laid out; one already on screen keeps its buttons as they
    // are.
    state().rights = rights;
}

void StartMenu::closeAll()
{
    for (frmMenu *p : m_popups)
        p->hide();
}

void StartMenu::onMessage(const QString &label, const QVariant &one, const QVariant &two,
                          const QVariant &three)
{
    const QString key = label.toUpper();
    if (key == QLatin1String("START CLICK")) {
        if (m_popups.isEmpty())
            return;
        frmMenu *top = m_popups.first();
        // Laid out first because the height is needed next: the popup's bottom edge goes to the
        // stored top, so top 9000 and height 2500 open it at 6500.
        top->Start();
        top->moveTwips(state().left, state().top - top->heightTwips());
        top->show();
        top->raise();
    } else if (key == QLatin1String("MENU SELECTION")) {
        const QVariantList sender = three.toList();
        if (sender.size() < 8)
            return;
        const int s = sender[0].toInt();
        const QString senderPath = sender[7].toString();
        const QString path = one.toString();
        for (frmMenu *p : m_popups) {
            // The first popup and the one under the mouse stay as they are.
            if (p->MyNumber == 1 || p->MyNumber == s)
                continue;
            // A popup whose TopKey equals the hovered entry's path is that entry's sub-menu; it
            // opens at the sender's right edge.
            if (p->TopKey == path) {
                p->Start();
                const int top = StartMenuLayout::subPopupTop(sender[1].toInt(), sender[5].toInt(),
                                                             p->heightTwips(), screenHeightTwips());
                p->moveTwips(sender[2].toInt() + sender[3].toInt(), top);
                p->show();
                p->raise();
                continue;
            }
            // A popup stays open if one of its keys lies on the sender's path: for "|A|B|" those
            // holding A or B remain and the others are hidden. The bars around the key keep A from
            // matching "|AB|".
            bool ancestor = false;
            for (const MenuRow &r : p->Menu)
                if (senderPath.contains(QLatin1Char('|') + r.key + QLatin1Char('|')))
                    ancestor = true;
            if (!ancestor)
                p->hide();
        }
    } else if (key == QLatin1String("MENU CLICK")) {
        // Closed before Click is emitted, because the popups stay on top and would cover a window
        // opened by the handler.
        closeAll();
        emit Click(one.toString(), two.toString());
    }
}
