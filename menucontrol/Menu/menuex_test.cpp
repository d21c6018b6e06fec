// The control on a demo form, offscreen: menus built from the model, choosing
// items by mouse, mnemonic and shortcut, the messages and events, columns,
// the system menu, stored properties and what the drawing puts on screen.

#include "menudefs.h"
#include "menuex.h"
#include "menulayer.h"

#include "platform/messagebox.h"
#include "platform/windowhandles.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace TMenuEx;

namespace {

// The demo form: a text box and the control.
class DemoHost : public QWidget
{
public:
    // The layout and both widgets get the form as parent, so Qt deletes them with it. The control
    // is not added to the layout; only the text box takes part in sizing.
    DemoHost()
    {
        setObjectName(QStringLiteral("frmDemo"));
        auto *layout = new QVBoxLayout(this);
        box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtDemo"));
        layout->addWidget(box);
        menu = new MenuEx(this);
        resize(400, 300);
    }
    QLineEdit *box;
    MenuEx *menu;
};

// The tests drive the control in two ways: through the Qt actions and widgets the layer made for
// its menus, and by messages sent to the form's handle. Each test gets a new form, an empty click
// list and its own message-box answerer.
class MenuExTest : public ::testing::Test
{
protected:
    // The form must be shown and active before a test starts, because shortcuts are answered only
    // while it is the active window.
    void SetUp() override
    {
        host.show();
        QApplication::setActiveWindow(&host);
        host.box->setFocus();
        // A failed assertion here is fatal, so the test body is skipped instead of failing later
        // on keys that went nowhere.
        ASSERT_TRUE(TestEnv::waitUntil([&] { return host.isActiveWindow(); }));
        // An empty property bag starts the control from its defaults.
        host.menu->ReadProperties({});
        // This recorder is connected before a test can add its own MenuClick handler. Qt calls
        // slots in the order of connection, so the text is noted even when a later handler clears
        // the menus.
        connect(&MenuEx::MenuClick, [this](Menu *m) { clicks << m->Data().toText(); });
    }

    // The control is both sender and context object, so the connection ends with the control.
    template<typename Signal, typename F>
    void connect(Signal s, F f)
    {
        QObject::connect(host.menu, s, host.menu, f);
    }
    Menus *menus() { return host.menu->Menus(); }
    MenuLayer *layer() { return host.menu->layer(); }
    // The parent is 0 for the top level, otherwise an index or a key in the collection. The 0 and
    // -1 passed on to Add name no neighbour, so the entry goes to the end. Style Mu_MenuBar with
    // parent 0 puts it in the menu bar.
    Menu *add(const Variant &parent, const QString &text, int style = Mu_Normal, int shortcut = 0,
              const QString &key = QString())
    {
        return menus()->Add(parent, 0, style, key, -1, text, 0, 0, shortcut);
    }
    // An entry that opens a pop-up is looked up by its pop-up handle, others by command number.
    // The search starts at the form's menu yet also finds entries in the pop-ups below it. The
    // result is null once the entry has been removed.
    QAction *actionOf(Menu *m) { return layer()->actionOf(layer()->GetMenu(), m->hMenu() ? m->hMenu() : m->commandId()); }
    QMenu *popupOf(Menu *m) { return layer()->menuOf(m->hMenu()); }
    // Shows the pop-up directly, without a click on the bar. QMenu::popup returns at once, unlike
    // exec, so the test can go on working with the open menu. The check is an EXPECT because a
    // fatal assertion cannot be used in a function that returns a value.
    QMenu *openPopup(Menu *m)
    {
        QMenu *popup = popupOf(m);
        popup->popup(host.mapToGlobal(QPoint(20, 20)));
        EXPECT_TRUE(TestEnv::waitUntil([&] { return popup->isVisible(); }));
        return popup;
    }
    // Keys go to the text box and not to the control, so a shortcut has to work while another
    // widget of the form has the focus.
    void press(int key, Qt::KeyboardModifiers mods)
    {
        QTest::keyClick(host.box, Qt::Key(key), mods);
    }

    DemoHost host;
    QStringList clicks;
    // Answers the message boxes that the control raises and keeps their prompts for checking.
    ScriptedAnswerer answers;
};

} // namespace

// The first menu-bar entry is enough to give the form a QMenuBar, and the layer's menu handle must
// lead to that same bar.
TEST_F(MenuExTest, TheFormGetsAMenuBarAndTheControlHides)
{
    Menu *file = add(0, QStringLiteral("&File"), Mu_MenuBar, 0, QStringLiteral("file"));
    ASSERT_TRUE(file);
    QMenuBar *bar = host.findChild<QMenuBar *>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(layer()->menuBarOf(layer()->GetMenu()), bar);
    EXPECT_FALSE(host.menu->isVisible());
    EXPECT_TRUE(host.menu->isAttached());
    EXPECT_EQ(bar->actions().size(), 1);
    // The menu-bar item is as wide as its text and the bar is drawn by us.
    EXPECT_GT(bar->actionGeometry(bar->actions().first()).width(), 0);
}

TEST_F(MenuExTest, ChoosingAppliesTheCheckStyles)
{
    Menu *file = add(0, QStringLiteral("File"), Mu_MenuBar);
    // Parent 1 is the index of the first entry added, here File. The tests below use the same
    // short form.
    Menu *a = add(1, QStringLiteral("A"));
    Menu *b = add(1, QStringLiteral("B"), Mu_CheckGroup);
    Menu *c = add(1, QStringLiteral("C"), Mu_CheckGroup);
    Menu *d = add(1, QStringLiteral("D"), Mu_CheckGroup);
    Menu *e = add(1, QStringLiteral("E"));
    Menu *f = add(1, QStringLiteral("F"), Mu_Check);
    ASSERT_TRUE(file->hMenu());
    EXPECT_EQ(file->Children(), 6);
    // Setting the value in code raises no click: the list checked below holds C alone.
    b->setValue(true);
    // B, C and D are neighbours in one group, so choosing C clears B and leaves the entries
    // outside the group as they were.
    actionOf(c)->trigger();
    EXPECT_EQ(clicks, QStringList({"C"}));
    EXPECT_FALSE(a->Value());
    EXPECT_FALSE(b->Value());
    EXPECT_TRUE(c->Value());
    EXPECT_FALSE(d->Value());
    EXPECT_FALSE(e->Value());
    EXPECT_TRUE(actionOf(c)->isChecked());
    // F is a check entry of its own: it turns on without touching the group, and choosing D
    // afterwards clears C but not F.
    actionOf(f)->trigger();
    actionOf(d)->trigger();
    EXPECT_TRUE(f->Value());
    EXPECT_TRUE(d->Value());
    EXPECT_FALSE(c->Value());
    EXPECT_EQ(clicks, QStringList({"C", "F", "D"}));
}

TEST_F(MenuExTest, ShortcutsFireWhileTheFormIsActive)
{
    add(0, QStringLiteral("Edit"), Mu_MenuBar);
    Menu *print = add(1, QStringLiteral("Print"), Mu_Normal, Mu_Ctrl_P);
    add(1, QStringLiteral("Preview"), Mu_Normal, Mu_CtrlShift_P);
    Menu *bold = add(1, QStringLiteral("Bold"), Mu_Check, Mu_Ctrl_B);
    bool boldWhenClicked = false;
    // Notes the value at the moment of the event, to show that the check mark has changed before
    // the handler runs.
    connect(&MenuEx::MenuClick, [&](Menu *m) {
        if (m == bold)
            boldWhenClicked = m->Value();
    });

    press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(clicks, QStringList({"Print"}));
    clicks.clear();
    // A disabled entry keeps its shortcut but does not answer it. It is enabled again because the
    // next steps count on it.
    print->setEnabled(false);
    press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(clicks.isEmpty());
    print->setEnabled(true);

    // Two entries may share a shortcut. One key press then chooses both, in the order they were
    // added.
    add(1, QStringLiteral("Print again"), Mu_Normal, Mu_Ctrl_P);
    press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(clicks, QStringList({"Print", "Print again"}));
    clicks.clear();
    // Alt with the letter reaches the three entries on P, including the one whose own shortcut is
    // Ctrl+Shift+P, again in the order they were added.
    press(Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(clicks, QStringList({"Print", "Preview", "Print again"}));
    clicks.clear();

    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(boldWhenClicked);
    EXPECT_TRUE(bold->Value());

    // With another window active, nothing may fire, whether the key arrives at the first form's
    // text box or at the new window.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(TestEnv::waitUntil([&] { return other.isActiveWindow(); }));
    clicks.clear();
    press(Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(&other, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(clicks.isEmpty());
}

TEST_F(MenuExTest, MessagesRaiseSelectPopupAndNothingForOthers)
{
    QStringList selected, popups;
    connect(&MenuEx::MenuSelect, [&](Menu *m) { selected << m->Data().toText(); });
    connect(&MenuEx::MenuPopup, [&](Menu *m) { popups << m->Data().toText(); });
    Menu *file = add(0, QStringLiteral("File"), Mu_MenuBar);
    Menu *open = add(1, QStringLiteral("Open"));
    Menu *line = add(1, QString(), Mu_Separator);
    Menu *title = add(1, QStringLiteral("Title"), MU_Head);
    Menu *off = add(1, QStringLiteral("Off"));
    off->setEnabled(false);
    Menu *more = add(1, QStringLiteral("More"));
    // The child gives More a pop-up of its own, which changes how a selection message names it: by
    // position instead of command number.
    add(more->Index(), QStringLiteral("Inner"));

    actionOf(open)->hover();
    actionOf(more)->hover(); // an entry that opens a pop-up: by its position
    const qint32 hwnd = host.menu->hostHandle();
    // A separator, a heading and a disabled entry have command numbers too, so the messages are
    // well formed; MenuSelect must still stay silent for them.
    for (Menu *m : {line, title, off})
        GSubclass::SendMessage(hwnd, WM::MENUSELECT, makeWParam(m->commandId(), 0), file->hMenu());
    EXPECT_EQ(selected, QStringList({"Open", "More"}));

    openPopup(file);
    EXPECT_EQ(popups, QStringList({"File"}));
    layer()->closeMenus();

    // Commands of 16383 or less, or from a control, are the form's own.
    GSubclass::SendMessage(hwnd, WM::COMMAND, 16383, 0);
    // The last argument is 1234 here, which marks the command as coming from a control. The same
    // number with 0, sent next, counts as a menu choice.
    GSubclass::SendMessage(hwnd, WM::COMMAND, open->commandId(), 1234);
    EXPECT_TRUE(clicks.isEmpty());
    GSubclass::SendMessage(hwnd, WM::COMMAND, open->commandId(), 0);
    EXPECT_EQ(clicks, QStringList({"Open"}));
}

TEST_F(MenuExTest, AMnemonicChoosesAsAClickDoes)
{
    Menu *file = add(0, QStringLiteral("File"), Mu_MenuBar);
    add(1, QStringLiteral("&Open"));
    Menu *bold = add(1, QStringLiteral("&Bold"), Mu_Check);
    // Written out in full because the last argument, false, is one the helper does not pass. It
    // makes this the plain entry of the second half.
    Menu *plain = menus()->Add(1, 0, Mu_Normal, QString(), -1, QStringLiteral("&Plain"), 0, 0, 0, QString(), false,
                               true, 0, false);
    ASSERT_TRUE(plain);
    QMenu *popup = openPopup(file);
    QTest::keyClick(popup, Qt::Key_B);
    // The recorded text keeps its ampersand: the data holds the text as given, not as displayed.
    EXPECT_EQ(clicks, QStringList({"&Bold"}));
    EXPECT_TRUE(bold->Value());
    EXPECT_TRUE(TestEnv::waitUntil([&] { return !popup->isVisible(); }));

    // A plain entry answers its own mnemonic.
    popup = openPopup(file);
    QTest::keyClick(popup, Qt::Key_P);
    // The click of a plain entry may arrive after the key call has returned, so the test waits for
    // the second click before it looks at the text.
    EXPECT_TRUE(TestEnv::waitUntil([&] { return clicks.size() == 2; }));
    EXPECT_EQ(clicks.last(), QStringLiteral("&Plain"));
}

TEST_F(MenuExTest, RemoveAndClearLeaveNothingDangling)
{
    Menu *file = add(0, QStringLiteral("File"), Mu_MenuBar);
    Menu *x = add(1, QStringLiteral("X"));
    Menu *y = add(1, QStringLiteral("Y"));
    // Z is added under Y so that Y owns a pop-up, whose handle can be checked after the removal.
    Menu *z = add(y->Index(), QStringLiteral("Z"));
    ASSERT_TRUE(y->hMenu());
    // Removing File takes one entry out of the collection, from four to three. X, Y and Z stay as
    // objects, while their actions and pop-ups are gone.
    menus()->Remove(file->Index());
    EXPECT_EQ(menus()->Count(), 3);
    EXPECT_EQ(actionOf(x), nullptr);
    EXPECT_FALSE(layer()->IsMenu(y->hMenu()));
    // These calls reach entries that no longer have an item on screen. What counts is that they
    // return; either result of Hide will do.
    x->setEnabled(false);
    y->setData(QStringLiteral("Y2"));
    EXPECT_TRUE(z->Hide() || true);
    // Without a pop-up the count is -1, not 0.
    EXPECT_EQ(y->Children(), -1);
    EXPECT_EQ(host.findChild<QMenuBar *>()->actions().size(), 0);

    // A menu-bar entry that stays after Clear stands for nothing.
    Menu *lone = add(0, QStringLiteral("Lone"), Mu_MenuBar);
    QAction *kept = actionOf(lone);
    ASSERT_TRUE(kept);
    menus()->Clear();
    Menu *fresh = add(0, QStringLiteral("Fresh"), Mu_MenuBar);
    // Numbering starts again at 16385 after Clear. The action kept from before must therefore not
    // be matched by number to a new menu, which the trigger below checks.
    EXPECT_EQ(fresh->commandId(), 16385);
    clicks.clear();
    kept->trigger();
    EXPECT_TRUE(clicks.isEmpty());
    actionOf(fresh)->trigger();
    EXPECT_EQ(clicks, QStringList({"Fresh"}));
    // Clear empties the collection but not the bar: the entry for Lone is still there beside
    // Fresh.
    EXPECT_EQ(host.findChild<QMenuBar *>()->actions().size(), 2);

    // A handler may change the menus while a menu is choosing.
    Menu *again = add(0, QStringLiteral("Again"), Mu_MenuBar);
    Menu *child = add(again->Index(), QStringLiteral("Child"));
    connect(&MenuEx::MenuClick, [&](Menu *) { menus()->Clear(); });
    // The handler makes the pop-up go away while it is still dealing with the key. The QPointer
    // turns null when the pop-up is deleted, so the test can wait for that without touching a dead
    // object.
    QPointer<QMenu> popup = openPopup(again);
    popup->setActiveAction(actionOf(child));
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_TRUE(TestEnv::waitUntil([&] { return popup.isNull(); }));
    EXPECT_EQ(clicks.last(), QStringLiteral("Child"));
    EXPECT_EQ(menus()->Count(), 0);
}

TEST_F(MenuExTest, TheTreeMovesHidesAndShows)
{
    Menu *file = add(0, QStringLiteral("File"), Mu_MenuBar);
    // The style is Mu_Normal, so this top-level entry does not appear in the bar. It serves as a
    // parent, reached by its key.
    Menu *edit = menus()->Add(0, 0, Mu_Normal, QStringLiteral("edit"), -1, QStringLiteral("Edit"), 0, 0, Mu_Ctrl_E);
    Menu *a = add(file->Index(), QStringLiteral("a"), Mu_Normal, 0, QStringLiteral("a"));
    Menu *c = add(file->Index(), QStringLiteral("c"));
    // Names C as the neighbour and passes 0 where the helper passes -1, which places B before C in
    // the pop-up although it is added last.
    Menu *b = menus()->Add(file->Index(), c->Index(), Mu_Normal, QStringLiteral("b"), 0, QStringLiteral("b"));
    QMenu *popup = popupOf(file);
    ASSERT_TRUE(popup);
    auto texts = [&](QMenu *m) {
        QStringList out;
        for (QAction *act : m->actions())
            if (!act->isSeparator())
                out << act->text();
        return out;
    };
    EXPECT_EQ(texts(popup), QStringList({"a", "b", "c"}));

    // Children in the collection's order; the key with index 0 is found by
    // the key alone.
    EXPECT_EQ(file->Child(2), c);
    // The collection holds File, Edit, a, c, b, so File's children count a as 1, c as 2 and b as
    // 3, while the pop-up shows a, b, c.
    EXPECT_EQ(file->Child(3), b);
    EXPECT_EQ(file->Child(QStringLiteral("b")), b);
    EXPECT_EQ(file->Child(QStringLiteral("b"), 0), nullptr);
    EXPECT_EQ(file->Child(QStringLiteral("a")), a);
    // Entry a has no pop-up yet, so asking for a child gives null and raises the message checked
    // next.
    EXPECT_EQ(a->Child(1), nullptr);
    EXPECT_EQ(answers.last().prompt, QStringLiteral("这菜单不包含子菜单！"));

    EXPECT_TRUE(b->Hide());
    // Hiding a hidden entry changes nothing and reports false. Show puts the entry back between
    // its old neighbours, not at the end.
    EXPECT_FALSE(b->Hide());
    EXPECT_EQ(texts(popup), QStringList({"a", "c"}));
    EXPECT_TRUE(b->Show());
    EXPECT_EQ(texts(popup), QStringList({"a", "b", "c"}));

    // A child clears its parent's shortcut; moving from the menu bar leaves
    // the bar entry.
    EXPECT_EQ(edit->Shortcut(), Mu_Ctrl_E);
    // The first child turns Edit into an entry that opens a pop-up, and such an entry holds no
    // shortcut.
    add(QStringLiteral("edit"), QStringLiteral("undo"));
    EXPECT_EQ(edit->Shortcut(), 0);
    QMenuBar *bar = host.findChild<QMenuBar *>();
    const int before = int(bar->actions().size());
    Menu *top = add(0, QStringLiteral("Top"), Mu_MenuBar);
    EXPECT_EQ(int(bar->actions().size()), before + 1);
    EXPECT_TRUE(top->MoveTo(QStringLiteral("edit")));
    EXPECT_EQ(int(bar->actions().size()), before + 1);
    EXPECT_EQ(top->Parent(), edit);
    EXPECT_EQ(edit->Children(), 2);
    // Moving under an earlier sibling keeps the item.
    EXPECT_TRUE(c->MoveTo(QStringLiteral("a")));
    EXPECT_EQ(texts(popup), QStringList({"a", "b"}));
    EXPECT_EQ(a->Children(), 1);

    // An entry that opens a pop-up keeps its grey state in the menu.
    file->setEnabled(false);
    EXPECT_FALSE(file->Enabled());
    EXPECT_TRUE(actionOf(file)->isEnabled());

    // Default as the menu reads it.
    b->setDefault(true);
    EXPECT_TRUE(b->Default());
    EXPECT_EQ(popup->defaultAction(), actionOf(b));
    b->setDefault(false);
    EXPECT_FALSE(b->Default());
}

TEST_F(MenuExTest, BreaksStartColumns)
{
    Menu *file = add(0, QStringLiteral("File"), Mu_MenuBar);
    QList<Menu *> items;
    // Breaks at 3 and 5 split the eight items into columns of 0 to 2, 3 to 4 and 5 to 7.
    for (int i = 0; i < 8; ++i)
        items << menus()->Add(1, 0, Mu_Normal, QString(), -1, QStringLiteral("item %1").arg(i), 0, 0, 0, QString(),
                              false, true, i == 3 ? Mu_MenuBreak : (i == 5 ? Mu_MenuBarbreak : 0));
    // Opened from the menu bar, below its entry.
    QMenuBar *bar = host.findChild<QMenuBar *>();
    const QRect entry = bar->actionGeometry(actionOf(file));
    QTest::mouseClick(bar, Qt::LeftButton, {}, entry.center());
    QMenu *popup = popupOf(file);
    ASSERT_TRUE(TestEnv::waitUntil([&] { return popup->isVisible(); }));
    const QRect first = popup->actionGeometry(actionOf(items.at(0)));
    const QRect second = popup->actionGeometry(actionOf(items.at(3)));
    const QRect third = popup->actionGeometry(actionOf(items.at(5)));
    // Rows are 20 pixels high, the unit for the sums below.
    EXPECT_EQ(first.height(), 20);
    EXPECT_EQ(second.top(), first.top());
    EXPECT_GT(second.left(), first.left());
    EXPECT_EQ(third.top(), first.top());
    // The third column starts beyond the end of the second, not right at it, since its break also
    // draws a bar between them.
    EXPECT_GT(third.left(), second.left() + second.width());
    // Item 7 is the third row of its column, two rows of 20 pixels below the top.
    EXPECT_EQ(popup->actionGeometry(actionOf(items.at(7))).top(), first.top() + 40);
    // Three rows high, where a one-column menu would open.
    EXPECT_LE(popup->height(), 3 * 20 + 6 + 2);
    // QRect's bottom is the last row inside the rectangle, so one more is the first row below the
    // entry.
    EXPECT_EQ(popup->y(), bar->mapToGlobal(entry.bottomLeft()).y() + 1);
    layer()->closeMenus();

    // Shown by the program at a place in the form.
    int y = -1;
    // PopupMenu returns only when the menu has closed. The timer is set beforehand so that it
    // fires inside that call, notes the position and hides the menu; without it the test would
    // hang.
    QTimer::singleShot(0, [&] {
        y = popup->y();
        popup->hide();
    });
    EXPECT_EQ(file->PopupMenu(0, 20, 30), 1);
    // The 30 is measured from the top of the form's window, not from the screen.
    EXPECT_EQ(y, layer()->GetWindowRect().top() + 30);
}

TEST_F(MenuExTest, TwoControlsKeepTheirMenusApart)
{
    Menu *mine = add(0, QStringLiteral("Mine"), Mu_MenuBar);
    QStringList theirs;
    {
        DemoHost second;
        second.show();
        // The fixture prepares its own form only, so the second control has to read its defaults
        // here.
        second.menu->ReadProperties({});
        QObject::connect(second.menu, &MenuEx::MenuClick, [&](Menu *m) { theirs << m->Data().toText(); });
        Menu *other = second.menu->Menus()->Add(0, 0, Mu_MenuBar, QString(), -1, QStringLiteral("Other"));
        // Both controls count from the same first number, so a command number says nothing without
        // the control it belongs to. The trigger below goes through the second control's own
        // layer.
        EXPECT_EQ(other->commandId(), mine->commandId());
        second.menu->layer()->actionOf(second.menu->layer()->GetMenu(), other->commandId())->trigger();
        EXPECT_EQ(theirs, QStringList({"Other"}));
        EXPECT_TRUE(clicks.isEmpty());
    }
    // The second control's end leaves the first one's menus alive.
    actionOf(mine)->trigger();
    EXPECT_EQ(clicks, QStringList({"Mine"}));
    EXPECT_EQ(host.findChild<QMenuBar *>()->actions().size(), 1);
}

TEST_F(MenuExTest, TheSystemMenuIsTheControlsOwn)
{
    QStringList system;
    connect(&MenuEx::SystemMenuClick, [&](Menu *m) { system << m->Data().toText(); });
    Menu *one = menus()->Add2Sys(-1, Mu_Normal, QStringLiteral("one"), -1, QStringLiteral("One"));
    // Position 0 inserts at the front and -1 appends, so Zero comes before One.
    menus()->Add2Sys(0, Mu_Normal, QString(), -1, QStringLiteral("Zero"));
    QMenu *sys = layer()->menuOf(layer()->GetSystemMenu());
    ASSERT_TRUE(sys);
    ASSERT_EQ(sys->actions().size(), 2);
    EXPECT_EQ(sys->actions().first()->text(), QStringLiteral("Zero"));
    layer()->actionOf(layer()->GetSystemMenu(), one->commandId())->trigger();
    EXPECT_EQ(system, QStringList({"One"}));
    EXPECT_TRUE(clicks.isEmpty());

    press(Qt::Key_Space, Qt::AltModifier);
    EXPECT_TRUE(TestEnv::waitUntil([&] { return sys->isVisible(); }));
    sys->hide();

    qint32 hwnd = 0;
    // The handle goes in as 0 and comes back as the form's own.
    EXPECT_TRUE(host.menu->DelSysMenu(0, hwnd));
    EXPECT_EQ(hwnd, WindowHandles::handleOf(&host));
    EXPECT_EQ(sys->actions().size(), 1);
    // One entry is still left at position 0, so it is the foreign handle that makes the call fail.
    hwnd = 12345;
    EXPECT_FALSE(host.menu->DelSysMenu(0, hwnd));
}

// ---------------------------------------------------------------------------
// Stored properties

namespace {

// Gives the characters as little-endian pairs of bytes on any machine, without a terminator. "17"
// becomes 31 00 37 00 in hexadecimal, and a character 0 inside the text is kept.
QByteArray utf16(const QString &s)
{
    QByteArray out;
    for (QChar c : s) {
        char two[2];
        qToLittleEndian<quint16>(c.unicode(), two);
        out.append(two, 2);
    }
    return out;
}

QImage filled(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// The map sorts its keys, so the order of writing has to be checked on the list before it is
// turned into a bag.
QVariantMap bagOf(const QList<QPair<QString, QVariant>> &list)
{
    QVariantMap bag;
    for (const auto &p : list)
        bag.insert(p.first, p.second);
    return bag;
}

} // namespace

TEST_F(MenuExTest, PropertiesRoundTrip)
{
    MenuEx &m = *host.menu;
    m.setText(QStringLiteral("Plume"));
    m.setTextAlign(Mu_Top);
    m.setPopup(true);
    m.setHighlightStyle(Mu_Inset);
    m.setIconStyle(5);
    // A style beyond the range is brought down to 2, the highest value.
    EXPECT_EQ(m.IconStyle(), 2);
    m.setHeadColor(0x123456);
    m.setMenuBackColor(0x8000000F);
    m.setMeasureEvent(true);
    Images other;
    m.setImages(&other);
    EXPECT_EQ(m.Images(), host.menu->Images());
    m.Images()->Add(0, QStringLiteral("a"), Picture::icon(filled(16, 16, qRgb(200, 0, 0))))->setTag(QStringLiteral("x"));
    m.Images()->Add(0, QStringLiteral("b"), Picture::icon(filled(32, 32, qRgb(0, 0, 200))));
    const Picture check = Picture::icon(filled(16, 16, qRgb(0, 90, 0)));
    m.setCheckIcon(check);
    m.setPicture(Picture::bitmap(filled(20, 60, qRgb(9, 9, 9))));

    const auto written = m.WriteProperties();
    QStringList keys;
    for (const auto &p : written)
        keys << p.first;
    EXPECT_EQ(keys, QStringList({"Text", "TextAlign", "Popup", "HighlightStyle", "IconStyle", "Color", "ImagePic",
                                 "ImageKey", "MeasureEvent", "Picture"}));
    const QVariantMap bag = bagOf(written);
    // The text is the image count, then a key and a tag for each image, with a character 0 between
    // the parts; b has no tag, so the text ends in two of them. The length of 9 is given because
    // the text would otherwise stop at the first 0.
    EXPECT_EQ(bag.value("ImageKey").toByteArray(), utf16(QString::fromUtf16(u"2\u0000a\u0000x\u0000b\u0000\u0000", 9)));
    // A 16 x 16 icon takes 885 bytes and a 32 x 32 one 3429. The two images come first and the
    // three state icons follow, 6969 bytes in all.
    EXPECT_EQ(bag.value("ImagePic").toByteArray().size(), 885 + 3429 + 3 * 885);

    DemoHost second;
    second.menu->ReadProperties(bag);
    MenuEx &r = *second.menu;
    EXPECT_EQ(r.Text(), QStringLiteral("Plume"));
    EXPECT_EQ(r.TextAlign(), Mu_Top);
    EXPECT_TRUE(r.Popup());
    EXPECT_FALSE(r.AutoSize());
    EXPECT_EQ(r.HighlightStyle(), Mu_Inset);
    EXPECT_EQ(r.IconStyle(), 2);
    EXPECT_EQ(r.HeadColor(), 0x123456);
    // Colours with the top bit set come back as negative numbers: 0x8000000F reads as -2147483633.
    EXPECT_EQ(r.MenuBackColor(), qint64(qint32(0x8000000F)));
    EXPECT_EQ(r.MenuHighlightColor(), qint64(qint32(0x8000000D)));
    EXPECT_TRUE(r.MeasureEvent());
    ASSERT_EQ(r.Images()->Count(), 2);
    EXPECT_EQ(r.Images()->Item(1)->Key(), QStringLiteral("a"));
    EXPECT_EQ(r.Images()->Item(1)->Tag().toText(), QStringLiteral("x"));
    EXPECT_EQ(r.Images()->Item(QStringLiteral("b"))->Width(), 32);
    EXPECT_EQ(r.Images()->Item(1)->picture(), m.Images()->Item(1)->picture());
    EXPECT_EQ(r.CheckIcon(), check);
    // This icon was not set on the first control, so the built-in one must survive being written
    // and read.
    EXPECT_EQ(r.RadioIcon(), MenuEx::builtInIcon(QStringLiteral("radio")));
    EXPECT_EQ(r.Picture().image().size(), QSize(20, 60));
}

TEST_F(MenuExTest, ReadingFallsBackOnDefaults)
{
    MenuEx &m = *host.menu;
    m.setCheckIcon(Picture::icon(filled(16, 16, qRgb(0, 90, 0))));
    QVariantMap bag = bagOf(m.WriteProperties());
    // No images: neither picture list is stored, and the state icons come
    // back built in.
    EXPECT_FALSE(bag.contains("ImagePic"));
    EXPECT_FALSE(bag.contains("ImageKey"));
    // The third colour lacks its character 0 and the second is no number.
    bag.insert("Color", utf16(QString::fromUtf16(u"17\u0000red\u0000255", 10)));
    DemoHost second;
    second.menu->ReadProperties(bag);
    EXPECT_EQ(second.menu->CheckIcon(), MenuEx::builtInIcon(QStringLiteral("check")));
    EXPECT_EQ(second.menu->HeadColor(), 17);
    EXPECT_EQ(second.menu->HeadMiddleColor(), 0);
    EXPECT_EQ(second.menu->HeadTextColor(), 0);
    EXPECT_EQ(second.menu->TextStartColor(), 255);

    // Damaged picture bytes: the images read before stay, the rest and the
    // state icons are left out.
    m.Images()->Add(0, QStringLiteral("a"), Picture::icon(filled(16, 16, qRgb(1, 2, 3))));
    m.Images()->Add(0, QStringLiteral("b"), Picture::icon(filled(16, 16, qRgb(4, 5, 6))));
    bag = bagOf(m.WriteProperties());
    // Keeps the first record of 885 bytes whole and cuts the second after 100 bytes, while the key
    // list still speaks of two images.
    bag.insert("ImagePic", bag.value("ImagePic").toByteArray().left(885 + 100));
    DemoHost third;
    third.menu->ReadProperties(bag);
    EXPECT_EQ(third.menu->Images()->Count(), 1);
    EXPECT_EQ(third.menu->CheckIcon(), MenuEx::builtInIcon(QStringLiteral("check")));
    QByteArray unknownKind = bagOf(m.WriteProperties()).value("ImagePic").toByteArray();
    // The first record fills bytes 0 to 884, so byte 885 opens the second one and tells its kind.
    // With an unknown kind, reading stops after one image.
    unknownKind[885] = 9;
    bag.insert("ImagePic", unknownKind);
    DemoHost fourth;
    fourth.menu->ReadProperties(bag);
    EXPECT_EQ(fourth.menu->Images()->Count(), 1);
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

// Compares channel by channel, limits included, and ignores alpha. Gradients are sampled a pixel
// or so from their ends, where the colour has already moved a little.
bool near(QRgb c, int r, int g, int b, int tolerance = 40)
{
    return qAbs(qRed(c) - r) <= tolerance && qAbs(qGreen(c) - g) <= tolerance && qAbs(qBlue(c) - b) <= tolerance;
}

} // namespace

TEST_F(MenuExTest, TheSideBandRunsRedToYellowBesideTheItems)
{
    host.menu->setText(QStringLiteral("ABC"));
    // A plain white background lets the test find the exact column where the band stops.
    host.menu->setMenuBackColor(0xFFFFFF);
    Menu *file = add(0, QStringLiteral("File"), Mu_MenuBar);
    Menu *first = add(1, QStringLiteral("first"));
    // The extra entries make the menu tall enough for the band's text and for the 40 rows searched
    // below.
    for (int i = 0; i < 6; ++i)
        add(1, QStringLiteral("more %1").arg(i));
    QMenu *popup = openPopup(file);
    const QImage shot = popup->grab().toImage();
    const int frame = 3;
    const int bottom = popup->height() - frame - 1;
    EXPECT_TRUE(near(shot.pixel(frame + 1, frame), 255, 0, 0)) << std::hex << shot.pixel(frame + 1, frame);
    EXPECT_TRUE(near(shot.pixel(frame + 1, bottom), 255, 255, 0)) << std::hex << shot.pixel(frame + 1, bottom);
    // The first item starts at the band text's height + 4.
    const int textHeight = QFontMetrics(host.menu->font()).height();
    const QRect r = popup->actionGeometry(actionOf(first));
    // An item's rectangle begins at the frame and so includes the band beside it.
    EXPECT_EQ(r.left(), frame);
    const int y = r.top() + 1;
    // The band is the text height plus 4 wide: offset textHeight + 3 is its last column, and the
    // next one is already background.
    EXPECT_TRUE(near(shot.pixel(frame + textHeight + 3, y), 255, 0, 0, 60)) << std::hex << shot.pixel(frame + textHeight + 3, y);
    EXPECT_EQ(shot.pixel(frame + textHeight + 4, y), qRgb(255, 255, 255));
    // The band's text reads upwards and ends two pixels above the bottom.
    bool dark = false;
    for (int x = frame; x < frame + textHeight + 4; ++x)
        for (int yy = bottom - 40; yy < bottom - 2; ++yy)
            dark = dark || qGray(shot.pixel(x, yy)) < 60;
    EXPECT_TRUE(dark);
}

// Draws single items straight into an image, without a form or a menu, so exact pixels can be
// checked. The look is shared by the steps, and each changes what it needs before drawing.
TEST(MenuDrawing, SwatchRingsAndPlainItems)
{
    MenuLook look;
    look.menuBack = Qt::white;
    look.menuText = Qt::black;
    look.highlight = Qt::blue;
    look.highlightEnd = Qt::blue;
    look.setFonts(QApplication::font(), QApplication::font());
    look.palette = QApplication::palette();
    ItemLook swatch;
    swatch.style = Mu_Color;
    swatch.data = QStringLiteral("255");
    // The low byte of a colour number is red, so 255 is pure red.
    swatch.colour = 255;
    QImage img(80, 20, QImage::Format_RGB32);
    // One item on a white 80 x 20 picture.
    auto draw = [&](int state, const ItemLook &item) {
        img.fill(Qt::white);
        QPainter p(&img);
        Render::item(p, QRect(0, 0, 80, 20), state, look, item);
    };
    draw(0, swatch);
    EXPECT_EQ(img.pixel(3, 10), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(4, 10), qRgb(0, 255, 255)); // cyan ring, inset 4
    EXPECT_EQ(img.pixel(5, 10), qRgb(255, 0, 0));
    // The ring mirrors the left side: the last column is 79, and 79 less 4 is 75.
    EXPECT_EQ(img.pixel(75, 10), qRgb(0, 255, 255));
    swatch.isDefault = true;
    draw(0, swatch);
    EXPECT_EQ(img.pixel(1, 10), qRgb(255, 255, 255));
    for (int x = 2; x <= 4; ++x)
        EXPECT_EQ(img.pixel(x, 10), qRgb(0, 255, 255)) << x; // a 3-pixel ring, inset 2
    EXPECT_EQ(img.pixel(5, 10), qRgb(255, 0, 0));

    // An unchecked enabled item without pictures: no icon, text from
    // r.left + h + 4; selected with the standard highlight, filled.
    ItemLook plain;
    plain.data = QStringLiteral("WWW");
    look.highlightText = Qt::white;
    draw(ODS::SELECTED, plain);
    EXPECT_EQ(img.pixel(2, 2), qRgb(0, 0, 255));
    int firstInk = -1;
    for (int x = 2; x < 78 && firstInk < 0; ++x)
        for (int y = 2; y < 18; ++y)
            if (qBlue(img.pixel(x, y)) > 200 && qRed(img.pixel(x, y)) > 150) {
                firstInk = x;
                break;
            }
    // The text starts at 0 + 20 + 4 = 24. The room up to 30 allows for the blank edge of the first
    // letter.
    EXPECT_GE(firstInk, 24);
    EXPECT_LT(firstInk, 30);

    // A disabled item without pictures shows the disabled icon as it is
    // and embossed text.
    ItemLook disabled;
    disabled.data = QStringLiteral("WWW");
    disabled.enabled = false;
    look.disabledIcon = Picture::icon(filled(16, 16, qRgb(200, 0, 0)));
    draw(ODS::GRAYED, disabled);
    EXPECT_EQ(img.pixel(5, 5), qRgb(200, 0, 0));
    bool light = false, dark = false;
    for (int x = 24; x < 60; ++x)
        for (int y = 2; y < 18; ++y) {
            light = light || img.pixel(x, y) == look.palette.color(QPalette::Light).rgb();
            dark = dark || img.pixel(x, y) == look.palette.color(QPalette::Dark).rgb();
        }
    EXPECT_TRUE(dark);
    // Embossed text uses the palette's light and dark colours. Where the light one is white it
    // cannot be told from the background, so that case is accepted.
    EXPECT_TRUE(light || look.palette.color(QPalette::Light) == QColor(Qt::white));

    // The raised highlight: no fill, a raised frame.
    look.HighlightStyle = Mu_Raised;
    draw(ODS::SELECTED, plain);
    // Still white inside, so nothing was filled; the frame is light on the left and dark on the
    // right.
    EXPECT_EQ(img.pixel(40, 1), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(0, 10), look.palette.color(QPalette::Light).rgb());
    EXPECT_EQ(img.pixel(79, 10), look.palette.color(QPalette::Dark).rgb());
    look.HighlightStyle = Mu_Gradient;

    // Image.Draw at the picture's own size for W and H of 0.
    Images images;
    Image *image = images.Add(0, QString(), Picture::icon(filled(12, 10, qRgb(0, 0, 99))));
    img.fill(Qt::white);
    {
        QPainter p(&img);
        ScopedDeviceContext dc(&p);
        image->Draw(dc.handle(), 30, 5);
    }
    // A 12 x 10 picture at 30, 5 covers columns 30 to 41 and rows 5 to 14, so column 42 and row 15
    // must stay white.
    EXPECT_EQ(img.pixel(30, 5), qRgb(0, 0, 99));
    EXPECT_EQ(img.pixel(41, 14), qRgb(0, 0, 99));
    EXPECT_EQ(img.pixel(42, 14), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(41, 15), qRgb(255, 255, 255));

    // A checked item shows the check icon in a sunken square.
    ItemLook checked;
    checked.data = QStringLiteral("x");
    checked.value = true;
    look.checkIcon = Picture::icon(filled(16, 16, qRgb(0, 128, 0)));
    draw(0, checked);
    // Dark at the top left and light at the bottom right makes the square look sunken. Its side is
    // the item height, so the far corner is 19, 19.
    EXPECT_EQ(img.pixel(0, 0), look.palette.color(QPalette::Dark).rgb());
    EXPECT_EQ(img.pixel(19, 19), look.palette.color(QPalette::Light).rgb());
    EXPECT_EQ(img.pixel(5, 5), qRgb(0, 128, 0));
}

TEST_F(MenuExTest, TheHostCanDrawAndMeasureItself)
{
    host.menu->setOwernDrawEvent(true);
    host.menu->setMeasureEvent(true);
    Menu *file = add(0, QStringLiteral("File"), Mu_MenuBar);
    Menu *red = add(1, QStringLiteral("red"));
    Menu *grad = add(1, QStringLiteral("gradient"));
    Menu *unset = add(1, QStringLiteral("unset"));
    Menu *vertical = add(1, QStringLiteral("vertical"));
    connect(&MenuEx::MeasureItem, [&](Menu *m, MeasureItem *mi) {
        // The entry left out here keeps no size, and its rectangle in the menu is empty.
        if (m != unset) {
            mi->ItemWidth = 100;
            mi->ItemHeight = 30;
        }
    });
    connect(&MenuEx::DrawItem, [&](Menu *m, DrawItem *di) {
        EXPECT_EQ(di->Action, 1);
        EXPECT_TRUE(di->Enabled);
        if (m == red)
            di->Fill(di->Left, di->Top, di->Width, di->Height, -2147483633LL); // keeps 0x000F
        else if (m == grad)
            di->DrawBackground(255, 65535);
        else if (m == vertical) {
            // The last argument, false, makes the gradient run from top to bottom.
            di->DrawBackground(255, -1, 65535, false);
            // The last argument, false, asks for the disabled look, found below by the palette's
            // dark colour.
            di->DrawText(QStringLiteral("W"), di->Left + 60, di->Top + 5, 0, false);
        }
    });
    QMenu *popup = openPopup(file);
    const QRect r1 = popup->actionGeometry(actionOf(red));
    const QRect r2 = popup->actionGeometry(actionOf(grad));
    EXPECT_EQ(r1.height(), 30);
    // The menu adds 12 pixels to the width the handler gave, while the height is taken as it is.
    EXPECT_EQ(r1.width(), 112);
    EXPECT_TRUE(popup->actionGeometry(actionOf(unset)).isEmpty());
    const QImage shot = popup->grab().toImage();
    EXPECT_EQ(shot.pixel(r1.center()), qRgb(15, 0, 0));
    EXPECT_TRUE(near(shot.pixel(r2.left() + 1, r2.center().y()), 255, 0, 0, 20));
    EXPECT_TRUE(near(shot.pixel(r2.right() - 1, r2.center().y()), 255, 255, 0, 20));
    const QRect r3 = popup->actionGeometry(actionOf(vertical));
    EXPECT_TRUE(near(shot.pixel(r3.left() + 10, r3.top() + 1), 255, 0, 0, 30));
    EXPECT_TRUE(near(shot.pixel(r3.left() + 10, r3.bottom() - 1), 255, 255, 0, 30));
    bool embossed = false;
    for (int x = r3.left() + 60; x < r3.left() + 75; ++x)
        for (int y = r3.top() + 5; y < r3.bottom(); ++y)
            embossed = embossed || shot.pixel(x, y) == QApplication::palette().color(QPalette::Dark).rgb();
    EXPECT_TRUE(embossed);
}

TEST_F(MenuExTest, TheAboutBoxNamesTheControl)
{
    QString title;
    // Starts as true so that the check at the end fails unless the dialog was found and looked at.
    bool link = true;
    // The box runs its own event loop, so the timer is set first; it reads the dialog from inside
    // that loop and closes it, which lets AboutBox return.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QDialog *>(w); box && box->objectName() == QStringLiteral("frmAbout")) {
                title = box->windowTitle();
                link = box->findChild<QWidget *>(QStringLiteral("lblLink")) != nullptr;
                box->accept();
            }
    });
    host.menu->AboutBox();
    EXPECT_EQ(title, QStringLiteral("关于 TMenuEx"));
    EXPECT_FALSE(link);
}
