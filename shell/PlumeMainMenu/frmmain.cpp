/*
 * Builds the full-screen main window and passes work between the hub, the menus and the embedded
 * work windows. Start menu picks, command buttons and the two shortcuts end in RunMenuCommand(),
 * which asks the hub to start components. In the other direction onHubMessage() reacts to the hub;
 * a component list makes onSendProg() adopt windows and refill the window list. m_tag and
 * m_leaving decide whether a timer tick completes the start-up or closes the form. m_comboTag
 * holds the handles behind the combo's entries, so the two must change together.
 */
#include "frmmain.h"

#include "kvteyes.h"

#include "common/rightsstring.h"
#include "controls/PickText/picktext.h"
#include "platform/progid.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "platform/windowhandles.h"
#include "shell/KVTStartMenu/startmenu.h"
#include "core/MenuTable/menuhelp.h"
#include "core/MenuTable/menutable.h"
#include "core/PlumeMemory/hubform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/ComponentList/componentlist.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QActionGroup>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

int px(int twips)
{
    return Units::twipsToPixels(twips);
}

const QString kCaption = QStringLiteral("《岚溪叶》医药GSP达标管理");

QRect screenRect()
{
    // Without a primary screen a 1024 x 768 rectangle stands in, so the layout code has a usable
    // size.
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

// The background picture: drawn here, stretched over the whole screen.
QPixmap backgroundPicture(const QSize &size)
{
    // A pixmap with no area cannot be painted on, so an empty size becomes 1 x 1.
    QPixmap pm(size.isEmpty() ? QSize(1, 1) : size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(58, 110, 165));
    g.setColorAt(1, QColor(16, 48, 96));
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(255, 255, 255, 60));
    QFont f(QStringLiteral("宋体"));
    // One twelfth of the height, but at least 24 pixels: a height of 768 gives 64, a height of 200
    // gives 24 instead of 16.
    f.setPixelSize(std::max(24, pm.height() / 12));
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, kCaption);
    return pm;
}

QLineEdit *statusBox(QWidget *parent, const QString &name)
{
    auto *t = new QLineEdit(parent);
    t->setObjectName(name);
    t->setReadOnly(true);
    t->setEnabled(false);
    t->setFrame(false);
    QPalette pal = t->palette();
    // The box is disabled, and Qt picks colours by widget state; setting all three groups keeps it
    // looking the same in each of them.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, Units::systemColor(15));
        pal.setColor(group, QPalette::Text, Units::vbColor(0x808080));
    }
    t->setPalette(pal);
    t->setFixedHeight(px(285));
    return t;
}

// Keeps an adopted window's frame shown and hidden with the window itself: a
// component shows its form after the load that announced it.
class FrameFollower : public QObject
{
public:
    // The form is the parent, so the follower is deleted with the window it watches. The frame may
    // go earlier, which the QPointer turns into null.
    FrameFollower(QWidget *form, QMdiSubWindow *frame)
        : QObject(form)
        , m_frame(frame)
    {
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt sends these two events when the form itself is shown or hidden, even inside a hidden
        // parent. A plain Show event would not arrive while the frame is hidden, and the frame
        // would stay hidden.
        if (m_frame && event->type() == QEvent::ShowToParent)
            m_frame->show();
        else if (m_frame && event->type() == QEvent::HideToParent)
            m_frame->hide();
        // The form still has to handle the event itself, so it is not consumed.
        return false;
    }

private:
    QPointer<QMdiSubWindow> m_frame;
};

} // namespace

frmMain::frmMain() : ComponentForm(Kind::Background, nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    // However it closes, the launcher closes on this ByeBack.
    setCloseValue(Variant(QStringLiteral("Unload")));
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kCaption);
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Units::systemColor(1));
    setPalette(pal);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Work windows become child windows of this area; its background is Image1.
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    layout->addWidget(m_mdi, 1);
    m_image1 = new QLabel(this);
    m_image1->setObjectName(QStringLiteral("Image1"));
    // The label stays hidden; its size records for which screen size layoutBackground() last drew
    // the picture.
    m_image1->hide();

    m_eyes = new KVTeyes(m_mdi);
    m_eyes->setGeometry(px(90), px(60), px(555), px(285));
    m_eyes->setBackColor(Units::vbColor(0xFFCF80));
    m_eyes->setInterval(200);
    m_eyes->setEyeballColor(Units::vbColor(0xFF00));
    // A shortcut to one menu command: the right is looked up by the menu caption, the command is
    // run by its key.
    connect(m_eyes, &KVTeyes::EyesEvent, this, [this] {
        if (HasMenuRight(QStringLiteral("操作日志")))
            RunMenuCommand(QStringLiteral("B69"));
    });

    // The command bar: its first button holds the start button and the window list.
    m_toolbar1 = new QToolBar(this);
    m_toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar1->setFixedHeight(px(420));
    m_toolbar1->setMovable(false);
    m_toolbar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar1->setIconSize(QSize(16, 16));
    m_toolbar1->installEventFilter(this);
    m_firstButton = new QWidget(m_toolbar1);
    // The width is the combo's left edge, 960, plus its width, 1635, plus a margin of 60: 2655
    // twips in all.
    m_firstButton->setFixedSize(px(960 + 1635 + 60), px(420));
    m_butStart = new StartMenu(m_firstButton);
    m_butStart->setObjectName(QStringLiteral("ButStart"));
    m_butStart->setGeometry(px(30), px(30), px(915), px(345));
    m_butStart->setBorderStyle(0);
    connect(m_butStart, &StartMenu::Click, this,
            [this](const QString &key, const QString &) { RunMenuCommand(key); });
    m_combo = new PickText(m_firstButton);
    m_combo->setObjectName(QStringLiteral("Combo1"));
    m_combo->setGeometry(px(960), px(60), px(1635), px(285));
    m_combo->setShowCob(true);
    QFont songti(QStringLiteral("宋体"));
    songti.setPointSize(9);
    m_combo->setFont(songti);
    m_combo->setLocked(true);
    m_combo->setListIndex(-1);
    m_combo->setText(QString());
    connect(m_combo, &PickText::CobSelected, this, [this](int index, const QString &text) {
        if (index == -1 || text.isEmpty())
            return;
        // The entry's index is also the position of its handle. With "12;34;" index 1 activates
        // window 34; the empty part after the last semicolon matches no entry.
        const QStringList handles = m_comboTag.split(QLatin1Char(';'));
        if (index < handles.size())
            ActivateWindow(Variant(handles[index]).toInt32());
    });
    // Added first, this widget is action 0 of the bar. The loops over the configured buttons start
    // at 1 so that they leave it in place.
    m_toolbar1->addWidget(m_firstButton);
    connect(m_toolbar1, &QToolBar::actionTriggered, this, [this](QAction *a) {
        // The action's data is the Key of its toolbar row, which is translated to a menu key here;
        // an empty result runs nothing.
        const QString key = MenuTable::ToolbarMenuKey(a->data().toString());
        if (!key.isEmpty())
            RunMenuCommand(key);
    });
    layout->addWidget(m_toolbar1);

    // The status bar.
    m_toolbar2 = new QWidget(this);
    m_toolbar2->setObjectName(QStringLiteral("Toolbar2"));
    m_toolbar2->setFixedHeight(px(375));
    m_toolbar2->setAutoFillBackground(true);
    m_text1 = statusBox(m_toolbar2, QStringLiteral("Text1"));
    m_text3 = statusBox(m_toolbar2, QStringLiteral("Text3"));
    m_text2 = statusBox(m_toolbar2, QStringLiteral("Text2"));
    // Only the position is fixed here: ShowStatusTexts() sets the width from the text, and
    // layoutBackground() moves Text2 to the right edge of the screen.
    m_text1->move(px(660), px(45));
    m_text3->setGeometry(px(6120), px(45), px(2355), px(285));
    m_text2->resize(px(2085), px(285));
    layout->addWidget(m_toolbar2);

    m_timerExit.setInterval(1000);
    // One tick per start: start() uses it to complete the start-up, the Exit message to close the
    // form.
    m_timerExit.setSingleShot(true);
    connect(&m_timerExit, &QTimer::timeout, this, &frmMain::onTimerExit);
}

frmMain::~frmMain()
{
    // Destroyed without closing (the end of a test): the launcher still
    // hears the ByeBack it closes on.
    if (!isClosing())
        link()->unload(Variant(QStringLiteral("Unload")));
}

Variant frmMain::sysValue(int number)
{
    // Without a memory object the result is a default Variant, which spares the callers a null
    // check.
    clsMemory *m = memo();
    return m ? m->Sys(number) : Variant();
}

void frmMain::start()
{
    // While the phase is "One", resizeEvent() ignores the size changes made by the load steps
    // below.
    m_tag = QStringLiteral("One");
    layoutBackground();
    setGeometry(screenRect());
    loadLink();   // GetStore, then StartBack with MyIndex, handle and caption
    BuildToolbar();
    ShowStatusTexts();
    say(QString::fromLatin1(HubLabel::GetProg), QString(), QString(), QString());
    // Must be set before the timer's tick, because a tick that finds any other phase closes the
    // form. It also precedes showMaximized(), so that the resulting resize is laid out.
    m_tag = QStringLiteral("1");
    // The button has no menu yet; the first tick supplies it and enables the button.
    m_butStart->setEnabledState(false);
    m_timerExit.start();
    showMaximized();
}

QString frmMain::operatorRights()
{
    return sysValue(HubSys::OperatorRights).toText();
}

bool frmMain::HasMenuRight(const QString &caption)
{
    // The rights string is read from the hub at each call, so a change there takes effect without
    // any reset here.
    return RightsString::allows(operatorRights(), MenuTable::GetMenuRight(caption));
}

QList<QToolButton *> frmMain::toolbarButtons() const
{
    QList<QToolButton *> list;
    const QList<QAction *> actions = m_toolbar1->actions();
    // Separators have no QToolButton as their widget, so the cast leaves them out of the list.
    for (int i = 1; i < actions.size(); ++i)
        if (auto *b = qobject_cast<QToolButton *>(m_toolbar1->widgetForAction(actions[i])))
            list.append(b);
    return list;
}

void frmMain::BuildToolbar()
{
    // The bar is built again on later hub messages, so the buttons of the previous build go first.
    // The copied list keeps its indexes valid while actions are removed.
    const QList<QAction *> actions = m_toolbar1->actions();
    for (int i = 1; i < actions.size(); ++i) {
        m_toolbar1->removeAction(actions[i]);
        delete actions[i];
    }
    try {
        clsSuperData data;
        // The ascending order matters because each insert position below counts the actions
        // already on the bar. "Index" is quoted as it is an SQL keyword.
        data.SetData(QStringLiteral("SELECT * FROM TSDZ_ToolBar WHERE Tag = 1 ORDER BY \"Index\""));
        auto rs = data.Rs();
        QActionGroup *group = nullptr;
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString key = rs->value(QStringLiteral("Key")).toText();
            auto *a = new QAction(rs->value(QStringLiteral("Caption")).toText(), m_toolbar1);
            a->setData(key);
            a->setObjectName(key);
            a->setIcon(QIcon(StartMenuShared::icon(rs->value(QStringLiteral("Image")).toInt32())));
            // Button styles: 0 plain, 1 check, 2 one of a group (consecutive
            // rows of style 2), 3 separator, 4 placeholder.
            const int style = rs->value(QStringLiteral("Style")).toInt32();
            a->setCheckable(style == 1 || style == 2);
            a->setSeparator(style == 3 || style == 4);
            if (style == 2) {
                // The group is owned by the first action of its run and is deleted with it when
                // the bar is rebuilt.
                if (!group)
                    group = new QActionGroup(a);
                group->addAction(a);
            } else {
                // Any other style ends the run: styles 2, 2, 0, 2 make two groups, the second with
                // a single button.
                group = nullptr;
            }
            // At position Index + 1 of the bar (the start button is the
            // first); a position past the end is the end.
            const QList<QAction *> now = m_toolbar1->actions();
            // The lower limit of 1 keeps position 0 for the start button. With only that button
            // present, Index 1 equals the size, so insertAction() gets a null and appends.
            const int at = qMax(1, rs->value(QStringLiteral("Index")).toInt32());
            m_toolbar1->insertAction(at < now.size() ? now.at(at) : nullptr, a);
            if (QWidget *w = m_toolbar1->widgetForAction(a))
                w->setObjectName(QStringLiteral("ToolButton_") + key);
            // A button without the matching right stays on the bar but is disabled.
            a->setEnabled(HasMenuRight(key));
        }
    } catch (const std::exception &e) {
        // The main window shows no messages; the command bar keeps the start button.
        qWarning("toolbar not built: %s", e.what());
    }
}

void frmMain::ShowStatusTexts()
{
    static const char *weekdays[] = {"星期天", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    const QDateTime today = vb::now();
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday; the remainder turns Sunday into 0, the
    // first entry, and leaves 1 to 6 unchanged.
    const QString weekday = QString::fromUtf8(weekdays[today.date().dayOfWeek() % 7]);
    QString unit;
    // A failed read only leaves the unit empty; the date and the operator's name are still shown.
    try {
        clsSuperData data;
        data.SetData(QStringLiteral("SELECT Unit FROM Login_User WHERE UserID = ?"),
                     {sysValue(HubSys::OperatorId)});
        if (!data.Rs()->Eof())
            unit = data.Rs()->value(QStringLiteral("Unit")).toText();
    } catch (const std::exception &e) {
        qWarning("operator's unit not read: %s", e.what());
    }
    m_text1->setText(unit);
    m_text2->setText(today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("    ") + weekday);
    m_text3->setText(QStringLiteral("操作员:") +
                     sysValue(HubSys::OperatorName).toText());
    // Allows 180 twips per character: ten characters get 1800 twips, and an empty unit shrinks the
    // box to no width.
    m_text1->resize(px(180 * int(unit.size())), px(285));
}

void frmMain::layoutBackground()
{
    // The picture is laid over the whole screen, stretched to its size.
    const QRect screen = screenRect();
    // The picture is redrawn only when the screen size has changed; the date box below is placed
    // at each call.
    if (m_image1->size() != screen.size()) {
        m_image1->setGeometry(0, 0, screen.width(), screen.height());
        m_mdi->setBackground(QBrush(backgroundPicture(screen.size())));
    }
    m_text2->move(screen.width() - m_text2->width(), px(45));
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Sizes met during loading, or that do not fill the screen, are skipped, since the layout is
    // computed from the screen and not from the window.
    if (m_tag == QLatin1String("One") || !(isMaximized() || isFullScreen() || geometry() == screenRect()))
        return;
    layoutBackground();
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_toolbar1 && event->type() == QEvent::MouseButtonDblClick) {
        if (HasMenuRight(QStringLiteral("设置工具栏")))
            RunMenuCommand(QStringLiteral("B58"));
        // The double-click is consumed with or without the right, so the bar itself does not see
        // it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::RunMenuCommand(const QString &key)
{
    const MenuTable::MenuItem *item = MenuTable::callItem(key);
    // A key with no menu item behind it is ignored without a message.
    if (!item)
        return;
    switch (item->action) {
    case MenuTable::Action::Component:
        // The component is not created here: the message carries its program id, start type and
        // tag to the hub.
        say(QString::fromLatin1(HubLabel::MENU_CALL), item->progId, item->startType, item->tag);
        break;
    case MenuTable::Action::Page: {
        const QString path = MenuTable::pagePath(*item);
        // A page whose file does not exist is skipped; otherwise the browser component gets the
        // path in place of a tag.
        if (QFileInfo(path).isFile())
            say(QString::fromLatin1(HubLabel::MENU_CALL), MenuTable::browserProgId(), 0, path);
        break;
    }
    case MenuTable::Action::Help:
        MenuHelp::open(item->help, this);
        break;
    case MenuTable::Action::Minimise:
        showMinimized();
        break;
    case MenuTable::Action::None:
        break;
    }
}

void frmMain::restoreIfMinimised()
{
    if (isMinimized())
        showMaximized();
}

void frmMain::onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &)
{
    if (HubLabel::is(label, HubLabel::Active)) {
        // The main window comes back first, because an embedded window cannot be seen while it is
        // minimised.
        restoreIfMinimised();
        ActivateWindow(one.toInt32());
    } else if (HubLabel::is(label, HubLabel::Exit)) {
        if (two.toText().toUpper() == QLatin1String("EXIT")) {
            // Closed by the next tick, also when the menu has not been built yet.
            m_leaving = true;
            hide();
            // Starting a running timer begins its 1000 ms anew, so a pending start-up tick becomes
            // the closing tick; m_leaving makes it close instead of building the menu.
            m_timerExit.start();
        }
    } else if (HubLabel::is(label, HubLabel::SENDPROG)) {
        onSendProg(one);
    } else if (HubLabel::is(label, HubLabel::StartMenuBegin)) {
        m_butStart->setEnabledState(true);
        // Rights, buttons and status texts are all read again, so that they agree with the
        // operator now held by the hub.
        m_butStart->setUsePower(operatorRights());
        BuildToolbar();
        ShowStatusTexts();
    } else if (HubLabel::is(label, HubLabel::STARTMENUEND)) {
        m_butStart->setEnabledState(false);
        // Takes away the configured buttons and leaves the start button; StartMenuBegin builds
        // them again.
        const QList<QAction *> actions = m_toolbar1->actions();
        for (int i = 1; i < actions.size(); ++i) {
            m_toolbar1->removeAction(actions[i]);
            delete actions[i];
        }
    } else if (HubLabel::is(label, HubLabel::SETTOOLBAR)) {
        BuildToolbar();
    }
}

void frmMain::onTimerExit()
{
    m_timerExit.stop();
    // The first tick finds "1", builds the menu and empties the phase, so a later tick closes the
    // form. An exit that arrives before the first tick still finds "1", which is why m_leaving is
    // tested too.
    if (m_tag != QLatin1String("1") || m_leaving) {
        closeForm();
        return;
    }
    const QRect screen = screenRect();
    m_butStart->SetMenu(MenuTable::BuildMenuTree());
    // QRect::bottom() is one less than top plus height, hence the + 1. At 15 twips per pixel the
    // bars are 28 and 25 pixels high, so a 768 pixel screen gives 715 pixels, or 10725 twips.
    m_butStart->SetPlace(Units::pixelsToTwips(screen.bottom() + 1 - m_toolbar1->height() - m_toolbar2->height()), 30);
    m_butStart->setUsePower(operatorRights());
    m_butStart->setEnabledState(true);
    m_tag.clear();
}

void frmMain::onSendProg(const Variant &one)
{
    // Anything other than a component list in the Variant ends the call and leaves the current
    // list and windows as they are.
    auto *list = qobject_cast<ComponentList *>(one.toObject());
    if (!list)
        return;
    // Kept for later refills through a QPointer, so a list that has since been deleted reads as
    // null in FillWindowList().
    m_list = list;
    const qint32 own = WindowHandles::handleOf(this);
    // Handles from the last fill of the window list were dealt with by an earlier message and are
    // not adopted again.
    QList<qint32> listed;
    for (const QString &h : m_comboTag.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        listed.append(Variant(h).toInt32());
    // Copy: adopting a window may run handlers that change the live list.
    const QList<ComponentEntry> entries = list->entries();
    for (const ComponentEntry &e : entries) {
        if (e.startState.toUpper() == QLatin1String("STARTBACK"))
            continue;
        if (e.windowHwnd == 0 || e.windowHwnd == own || listed.contains(e.windowHwnd))
            continue;
        QWidget *w = WindowHandles::widgetOf(e.windowHwnd);
        // A widget whose top-level window is this form is already embedded; a second frame would
        // take it out of its first.
        if (!w || w->window() == this)
            continue;
        // Read before addSubWindow(), because giving a widget a new parent hides it and the
        // original state would be lost.
        const bool shown = !w->isHidden();
        QMdiSubWindow *sub = m_mdi->addSubWindow(w);
        sub->setWindowTitle(w->windowTitle());
        sub->setWindowIcon(w->windowIcon());
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // The form closes by itself; its frame goes with it.
        connect(w, &QObject::destroyed, sub, &QObject::deleteLater);
        new FrameFollower(w, sub);
        // The frame of a form that is still hidden stays hidden too, until the follower sees the
        // form being shown.
        if (shown)
            sub->show();
        // Guards against the same handle occurring twice within one list.
        listed.append(e.windowHwnd);
    }
    restoreIfMinimised();
    FillWindowList();
}

void frmMain::FillWindowList()
{
    m_combo->Clear();
    m_combo->setText(QString());
    // Cleared together with the combo, so that even when there is no list no old handle remains
    // behind an entry.
    m_comboTag.clear();
    if (!m_list)
        return;
    Variant myIndex, callHwnd, callTag;
    if (clsMemory *m = memo())
        m->GetStore(myIndex, callHwnd, callTag);
    for (const ComponentEntry &e : m_list->entries()) {
        if (e.startState.toUpper() == QLatin1String("STARTBACK"))
            continue;
        m_combo->AddItem(e.windowCaption);
        // One handle is appended for each entry added, in the same order, because the selection
        // handler finds the window by index alone.
        m_comboTag += QString::number(e.windowHwnd) + QLatin1Char(';');
        // The entry with the stored index supplies the displayed text; without a match the text
        // stays empty.
        if (e.myIndex == myIndex.toInt32())
            m_combo->setText(e.windowCaption);
    }
}

void frmMain::ActivateWindow(qint32 hwnd)
{
    // Handle 0 stands for no window, and the main window is not one of its own children, so both
    // are ignored.
    if (hwnd == 0 || hwnd == WindowHandles::handleOf(this))
        return;
    QWidget *w = WindowHandles::widgetOf(hwnd);
    if (!w)
        return;
    // An adopted window is activated through its frame: the main window comes to the front first,
    // then the frame within the area.
    for (QMdiSubWindow *sub : m_mdi->subWindowList()) {
        if (sub->widget() == w) {
            if (sub->isMinimized())
                sub->showNormal();
            raise();
            activateWindow();
            m_mdi->setActiveSubWindow(sub);
            sub->raise();
            return;
        }
    }
    // Reached for a window without a frame in the area, which is then raised and activated
    // directly.
    if (w->isMinimized())
        w->showNormal();
    w->raise();
    w->activateWindow();
}

void registerPlumeMainMenu()
{
    registerForm<frmMain>(QStringLiteral("PlumeMainMenu.clsmainMenu"));
}
