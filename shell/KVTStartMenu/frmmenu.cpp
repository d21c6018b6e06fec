/*
 * Builds one popup window from menu rows and turns mouse movement over its entries into messages
 * for the rest of the menu. AddMenu collects rows and SetWindow lays them out, creating buttons,
 * arrows and lines when they are first needed and reusing them later. Each button carries its row
 * number in the Tag property, the way back from a button index to a row. Hovering starts a timer
 * whose tick says Menu Selection, a click says Menu Click, and hiding or losing activation drops
 * the timer.
 */
#include "frmmenu.h"

#include "clsmyselfmessage.h"
#include "controls/KVTniceButton/kvtnicebutton.h"
#include "startmenu.h"

#include "platform/units.h"
#include "shell/KVTtimer/kvttimer.h"

#include <QEvent>
#include <QLabel>
#include <QApplication>
#include <QPainter>
#include <QTimer>

using namespace StartMenuLayout;

namespace {

int px(int twips)
{
    return Units::twipsToPixels(twips);
}

const QColor kHotBack = Units::vbColor(0xE5A000);
const QColor kHotFore = Units::vbColor(0xFFFFFF);

} // namespace

frmMenu::frmMenu(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmMenu"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Units::systemColor(15));
    setPalette(pal);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setPixmap(StartMenuShared::sideBand());
    Image1->hide();
    loadButton(0);
}

frmMenu::~frmMenu()
{
    releaseTimer();
}

bool frmMenu::Start()
{
    SetWindow();
    return true;
}

bool frmMenu::AddMenu(const MenuRow &NewMenu)
{
    Menu.append(NewMenu);
    return true;
}

ButtonCore *frmMenu::loadButton(int j)
{
    // A button and its arrow are created together, so But[j] and ImgGo[j] belong to the same
    // entry. The lambdas capture that index, which stays right because neither list is shortened
    // or reordered.
    while (But.size() <= j) {
        const int index = int(But.size());
        ButtonCore *b = new KVTniceButton::Button(this);
        b->setObjectName(QStringLiteral("But_%1").arg(index));
        b->setFlat(true);
        QFont f(QStringLiteral("宋体"));
        f.setPointSizeF(10.5);
        b->setFont(f);
        b->setPictureStyle(BtnPicAtLeft);
        b->hide();
        connect(b, &ButtonCore::MouseIn, this, [this, index] { onMouseIn(index); });
        connect(b, &ButtonCore::MouseLeft, this, [this, index] { onMouseLeft(index); });
        connect(b, &ButtonCore::Click, this, [this, index] {
            // onClick finds its entry through NowButIndex, so the index has to be stored first.
            NowButIndex = index;
            onClick();
        });
        if (!But.isEmpty())
            b->setEnabled(But.first()->isEnabled());
        But.append(b);

        auto *go = new QLabel(this);
        go->setObjectName(QStringLiteral("ImgGo_%1").arg(index));
        go->setPixmap(StartMenuShared::arrow());
        go->setScaledContents(true);
        go->resize(px(240), px(240));
        go->hide();
        ImgGo.append(go);
    }
    return But[j];
}

void frmMenu::SetWindow()
{
    resize(0, 0);
    m_layout = StartMenuLayout::layout(Menu);
    // Without rows the method ends here, and MyNumber and TopKey keep their earlier values.
    if (Menu.isEmpty())
        return;
    MyNumber = m_layout.myNumber;
    if (!m_layout.topKey.isEmpty())
        TopKey = m_layout.topKey;

    // Hide what an earlier call showed: the loop below shows just what the current rows need, and
    // surplus buttons or lines would otherwise stay visible.
    for (QLabel *l : ImgLine)
        l->hide();
    for (int j = 0; j < But.size(); ++j) {
        But[j]->hide();
        ImgGo[j]->hide();
    }

    // The start button sets opened() when clicked. A layout made before that leaves the buttons'
    // enabled state alone; Start() lays out again and applies the rights then.
    const bool applyRights = StartMenuShared::opened();
    const QString rights = StartMenuShared::rights();
    int j = 0;
    int k = 0;
    for (const Entry &e : m_layout.entries) {
        const MenuRow &r = Menu[e.row];
        if (e.separator) {
            while (ImgLine.size() <= k) {
                auto *line = new QLabel(this);
                line->setObjectName(QStringLiteral("ImgLine_%1").arg(ImgLine.size()));
                line->setPixmap(StartMenuShared::separator());
                line->setScaledContents(true);
                line->resize(px(10740), px(SeparatorHeight));
                line->hide();
                ImgLine.append(line);
            }
            ImgLine[k]->move(px(e.left), px(e.top));
            ImgLine[k]->resize(px(m_layout.entryWidth), px(SeparatorHeight));
            ImgLine[k]->show();
            ++k;
            continue;
        }
        ButtonCore *b = loadButton(j);
        // Stored as row plus one, so a button without a Tag reads as 0 and turns into row -1,
        // which the handlers refuse.
        b->setProperty("Tag", e.row + 1);
        b->setCaption(r.caption);
        b->setGeometry(px(e.left), px(e.top), px(m_layout.entryWidth), px(ButtonHeight));
        if (applyRights && e.testRight)
            b->setEnabled(allowed(rights, r.key));
        b->setPicture(StartMenuShared::icon(e.icon));
        b->show();
        if (e.hasArrow) {
            // The arrow begins 30 twips inside the button's right edge, hence the raise() below.
            // At 240 twips wide it ends at the popup's right edge, using the 170 twips that layout
            // adds for sub-menus.
            ImgGo[j]->move(px(e.left + m_layout.entryWidth - 30), px(e.top + ArrowTopOffset));
            ImgGo[j]->show();
            ImgGo[j]->raise();
        }
        ++j;
    }
    if (m_layout.sideBand) {
        Image1->setGeometry(0, 0, px(SideBandWidth), px(m_layout.height));
        Image1->show();
    } else {
        Image1->hide();
    }
    resize(px(m_layout.width), px(m_layout.height));
}

int frmMenu::topTwips() const
{
    return Units::pixelsToTwips(y());
}

int frmMenu::leftTwips() const
{
    return Units::pixelsToTwips(x());
}

void frmMenu::moveTwips(int left, int top)
{
    move(px(left), px(top));
}

void frmMenu::paintEvent(QPaintEvent *)
{
    // Light top and left edge, dark bottom and right edge.
    QPainter p(this);
    const int w = width() - 1;
    const int h = height() - 1;
    p.setPen(Units::systemColor(5));
    p.drawLine(0, 0, w, 0);
    p.drawLine(0, 0, 0, h);
    p.setPen(Units::vbColor(0x404040));
    p.drawLine(0, h, w, h);
    p.drawLine(w, 0, w, h);
}

void frmMenu::onMouseIn(int j)
{
    if (j < 0 || j >= But.size())
        return;
    // onMouseLeft does not touch the colours, so the last hovered entry stays highlighted until
    // another one is entered and resets it here.
    if (m_highlighted >= 0 && m_highlighted < But.size() && m_highlighted != j) {
        But[m_highlighted]->setForeColor(Qt::black);
        But[m_highlighted]->setBackColor(Units::systemColor(15));
    }
    But[j]->setForeColor(kHotFore);
    But[j]->setBackColor(kHotBack);
    m_highlighted = j;
    NowButIndex = j;
    if (!sTime) {
        sTime = KVTtimer::create();
        connect(sTime.get(), &KVTtimer::Tick, this, &frmMenu::onTick);
    }
    // Stopped and started again so that the wait counts from the entry just reached, not from the
    // one before.
    sTime->setEnabled(false);
    sTime->setInterval(250);
    sTime->setEnabled(true);
}

void frmMenu::onMouseLeft(int j)
{
    // If the next button's enter arrives before this leave, NowButIndex already names the new
    // button and its timer must keep running.
    if (j == NowButIndex && sTime)
        sTime->setEnabled(false);
}

void frmMenu::onTick()
{
    // Stopped before the message goes out, so a hover is reported once however long the mouse
    // rests on the entry.
    if (sTime)
        sTime->setEnabled(false);
    if (NowButIndex < 0 || NowButIndex >= But.size())
        return;
    const int row = But[NowButIndex]->property("Tag").toInt() - 1;
    if (row < 0 || row >= Menu.size())
        return;
    const StartMenuLayout::Entry *entry = nullptr;
    for (const auto &e : m_layout.entries)
        if (e.row == row)
            entry = &e;
    // StartMenu::onMessage reads this list by position: 0 is the popup's number, 1 to 3 its top,
    // left and width, 5 the entry's top and 7 the TopKey. Keep the order, and at least eight
    // items, or the message is misread or dropped.
    const QVariantList sender = {MyNumber,
                                 topTwips(),
                                 leftTwips(),
                                 m_layout.width,
                                 m_layout.height,
                                 entry ? entry->top : 0,
                                 entry ? entry->left : 0,
                                 TopKey};
    StartMenuShared::message()->Say(QStringLiteral("Menu Selection"), entryPath(TopKey, Menu[row].key),
                                    Menu[row].caption, sender);
}

void frmMenu::onClick()
{
    if (NowButIndex < 0 || NowButIndex >= But.size())
        return;
    const int row = But[NowButIndex]->property("Tag").toInt() - 1;
    if (row < 0 || row >= Menu.size() || Menu[row].kind != QLatin1String("Call"))
        return;
    // A disabled entry raises no Click; the hover may still point at it.
    if (!But[NowButIndex]->isEnabled())
        return;
    // A copy, because a reference into Menu would dangle if a listener ended the menu during Say.
    const MenuRow chosen = Menu[row];
    // The listeners close this popup (and may end the menu) before Say returns.
    StartMenuShared::message()->Say(QStringLiteral("Menu Click"), chosen.key, chosen.caption, QString());
}

void frmMenu::changeEvent(QEvent *event)
{
    // Losing activation cancels a pending hover report; the next mouse entry creates a new timer.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        releaseTimer();
    QWidget::changeEvent(event);
}

void frmMenu::hideEvent(QHideEvent *event)
{
    releaseTimer();
    QWidget::hideEvent(event);
}

void frmMenu::releaseTimer()
{
    // Hiding, deactivation and destruction can lead here one after another; after the first the
    // pointer is empty and nothing is left to release.
    if (!sTime)
        return;
    sTime->setEnabled(false);
    // Disconnected before the timer is let go, because it outlives this call and must not tick
    // into a popup that is being destroyed.
    sTime->disconnect(this);
    // The tick that hides this popup may still be running inside the timer:
    // let go of it once that has returned.
    QTimer::singleShot(0, qApp, [t = std::move(sTime)] {});
    sTime.reset();
}
