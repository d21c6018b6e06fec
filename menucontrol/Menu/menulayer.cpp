#include "menulayer.h"

#include "menudefs.h"
#include "renderer.h"
#include "subclass.h"

#include "platform/windowhandles.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QSet>
#include <QStyleOption>

namespace TMenuEx {

namespace {

constexpr int FrameWidth = 3;      // the pop-up's frame, as the platform draws it
constexpr int CheckColumn = 12;    // added to the width of owner-drawn pop-up entries
constexpr int ColumnGap = 2;       // between columns of a pop-up with a column line
constexpr quint32 Breaks = MF::MENUBREAK | MF::MENUBARBREAK;

class OwnerMenu;
struct WinMenu;

struct Entry
{
    quint32 flags = 0;
    qint32 id = 0; // command identifier, or the pop-up's handle
    QString text;
    bool radio = false;
    bool hilite = false;
    QAction *action = nullptr;
    QAction *spacer = nullptr; // fills the column before a break
    int spacerHeight = 0;
    WinMenu *owner = nullptr;
    bool isPopup() const { return flags & MF::POPUP; }
    bool ownerDrawn() const { return flags & MF::OWNERDRAW; }
};

struct WinMenu
{
    enum Kind { Bar, Popup, System };
    qint32 handle = 0;
    Kind kind = Popup;
    bool adopted = false; // a menu bar the host had before: only our entries are ours
    QPointer<QMenuBar> bar;
    QPointer<QMenu> menu;
    QList<Entry *> entries;
    qint32 defaultId = -1;
    QWidget *widget() const { return bar ? static_cast<QWidget *>(bar.data()) : static_cast<QWidget *>(menu.data()); }
    bool hasBreaks() const
    {
        for (const Entry *e : entries)
            if (e->flags & Breaks)
                return true;
        return false;
    }
    bool hasBarBreaks() const
    {
        for (const Entry *e : entries)
            if (e->flags & MF::MENUBARBREAK)
                return true;
        return false;
    }
};

struct Hit
{
    WinMenu *menu = nullptr;
    int index = -1;
    Entry *entry() const { return menu ? menu->entries.at(index) : nullptr; }
};

} // namespace

class MenuStyle;

struct MenuLayer::Private
{
    MenuLayer *q = nullptr;
    QPointer<QWidget> host;
    PanelPainter panel;
    MenuStyle *style = nullptr;
    QHash<qint32, WinMenu *> menus;
    QHash<const QAction *, Entry *> entryOf;
    QHash<const QWidget *, WinMenu *> menuOfWidget;
    qint32 nextHandle = 0x20000000;
    qint32 systemMenu = 0;
    qint32 hostBar = 0;
    QPointer<QMenu> tracking;
    QPoint trackPos;

    WinMenu *menu(qint32 h) const { return menus.value(h, nullptr); }
    WinMenu *menuOfWidgetPtr(const QWidget *w) const { return menuOfWidget.value(w, nullptr); }
    qint32 hwnd() const { return host ? WindowHandles::handleOf(host) : 0; }

    WinMenu *makeMenu(WinMenu::Kind kind);
    void destroyMenu(WinMenu *m, QSet<WinMenu *> &seen);
    Hit find(WinMenu *m, qint32 position, quint32 flags) const;
    Hit findCommand(WinMenu *m, qint32 id, QSet<const WinMenu *> &seen) const;
    // An entry of the menu itself (not of its pop-ups) by position or
    // identifier.
    static Entry *own(WinMenu *m, qint32 item, bool byPosition);
    Entry *makeEntry(WinMenu *m, quint32 flags, qint32 id, const QString &text);
    void place(WinMenu *m, Entry *e, int index);
    void apply(Entry *e);
    void removeEntry(WinMenu *m, int index);
    void updateSpacer(Entry *e);

    // Notifications to the host window.
    void triggered(QAction *a);
    void hovered(QAction *a);
    void aboutToShow(WinMenu *m);
    qint64 menuChar(WinMenu *m, QChar c);

    // Owner drawing.
    QSize measure(Entry *e);
    void draw(Entry *e, QPainter *p, QRect rect, const QStyleOption *opt, const QWidget *w);
    int columnFrameWidth(WinMenu *m);
    QPoint clientOrigin(const WinMenu *m) const;
};

namespace {

class OwnerMenu : public QMenu
{
public:
    OwnerMenu(MenuLayer::Private *d, WinMenu *m) : d(d), m(m)
    {
        setSeparatorsCollapsible(false);
        QObject::connect(this, &QMenu::aboutToShow, this, [this] { this->d->aboutToShow(this->m); });
    }

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override
    {
        QMenu::initStyleOption(option, action);
        option->styleObject = const_cast<QAction *>(action);
    }

    void keyPressEvent(QKeyEvent *e) override
    {
        const QString t = e->text();
        const bool plain = t.size() == 1 && t.at(0).isPrint() && t.at(0) != QLatin1Char(' ')
            && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && !plainMnemonic(t.toUpper())) {
            const qint64 answer = d->menuChar(m, t.at(0));
            const qint64 how = hiWord(answer);
            const int index = int(loWord(answer));
            // The handlers may have destroyed this menu.
            WinMenu *still = d->menuOfWidgetPtr(this);
            if (how == MNC::CLOSE) {
                d->q->closeMenus();
            } else if (still && (how == MNC::EXECUTE || how == MNC::SELECT) && index >= 0
                       && index < still->entries.size()) {
                QAction *a = still->entries.at(index)->action;
                if (how == MNC::EXECUTE)
                    a->trigger();
                setActiveAction(a);
            }
            e->accept();
            return;
        }
        QMenu::keyPressEvent(e);
    }

    void showEvent(QShowEvent *e) override
    {
        QMenu::showEvent(e);
        // Qt puts a menu of several columns at the top of the screen; a menu
        // whose columns come from breaks opens where a one-column one would.
        if (!m->hasBreaks() || actions().isEmpty())
            return;
        QPoint pos = this->pos();
        QAction *first = nullptr;
        for (QAction *a : actions())
            if (!actionGeometry(a).isNull()) {
                first = a;
                break;
            }
        const int firstTop = first ? actionGeometry(first).top() : 0;
        if (d->tracking == this) {
            pos.setY(d->trackPos.y());
        } else if (const Entry *opener = openingEntry()) {
            QWidget *w = opener->owner->widget();
            if (auto *menu = qobject_cast<QMenu *>(w))
                pos.setY(menu->mapToGlobal(menu->actionGeometry(opener->action).topLeft()).y() - firstTop);
            else if (auto *bar = qobject_cast<QMenuBar *>(w))
                pos.setY(bar->mapToGlobal(bar->actionGeometry(opener->action).bottomLeft()).y() + 1);
        }
        if (const QScreen *s = screen()) {
            const QRect area = s->availableGeometry();
            if (pos.y() + height() > area.bottom() + 1)
                pos.setY(area.bottom() + 1 - height());
            pos.setY(qMax(pos.y(), area.top()));
        }
        move(pos);
    }

public:
    // An entry's size as the menu's layout asks the style for it.
    QSize entrySize(QAction *a) const
    {
        QStyleOptionMenuItem opt;
        initStyleOption(&opt, a);
        QSize size(2, 2);
        if (!a->isSeparator()) {
            const QString s = a->text().section(QLatin1Char('\t'), 0, 0);
            size = QSize(opt.fontMetrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, s).width(),
                         qMax(opt.fontMetrics.height(), fontMetrics().height()));
        }
        return style()->sizeFromContents(QStyle::CT_MenuItem, &opt, size, this);
    }

private:
    // A plain (not owner-drawn) entry answers its own mnemonic.
    bool plainMnemonic(const QString &c) const
    {
        for (const Entry *e : m->entries)
            if (!e->ownerDrawn() && e->action->isEnabled() && e->action->isVisible() && mnemonicOf(e->text) == c)
                return true;
        return false;
    }
    // The entry whose pop-up this menu is and which is open now.
    const Entry *openingEntry() const
    {
        for (const WinMenu *other : d->menus) {
            QWidget *w = other->widget();
            if (!w || !w->isVisible())
                continue;
            for (const Entry *e : other->entries) {
                if (!e->isPopup() || e->id != m->handle)
                    continue;
                if (auto *menu = qobject_cast<QMenu *>(w); menu && menu->activeAction() == e->action)
                    return e;
                if (auto *bar = qobject_cast<QMenuBar *>(w); bar && bar->activeAction() == e->action)
                    return e;
            }
        }
        return nullptr;
    }

    MenuLayer::Private *d;
    WinMenu *m;
};

class OwnerMenuBar : public QMenuBar
{
public:
    using QMenuBar::QMenuBar;

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override
    {
        QMenuBar::initStyleOption(option, action);
        option->styleObject = const_cast<QAction *>(action);
    }
};

// Keeps a menu bar of a window without layout as wide as the window.
class BarSizer : public QObject
{
public:
    static BarSizer *of(QMenuBar *bar)
    {
        for (QObject *o : bar->children())
            if (auto *s = dynamic_cast<BarSizer *>(o))
                return s;
        return nullptr;
    }
    BarSizer(QWidget *host, QMenuBar *bar) : QObject(bar), m_host(host), m_bar(bar)
    {
        host->installEventFilter(this);
        fit();
    }
    ~BarSizer() override
    {
        if (m_host)
            m_host->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_host && e->type() == QEvent::Resize)
            fit();
        return false;
    }

public:
    void fit()
    {
        if (m_host && m_bar)
            m_bar->setGeometry(0, 0, m_host->width(), m_bar->sizeHint().height());
    }

private:
    QPointer<QWidget> m_host;
    QPointer<QMenuBar> m_bar;
};

} // namespace

class MenuStyle : public QProxyStyle
{
public:
    explicit MenuStyle(MenuLayer::Private *d) : d(d) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (WinMenu *m = d->menuOfWidgetPtr(widget)) {
            if (m->kind != WinMenu::Bar) {
                switch (metric) {
                case PM_MenuPanelWidth: return FrameWidth;
                case PM_MenuVMargin: return 0;
                case PM_MenuHMargin: return m->hasBarBreaks() ? ColumnGap : 0;
                case PM_MenuDesktopFrameWidth:
                    // Asked with an option while the menu lays out its
                    // columns: the frame width sets where columns end.
                    if (option && m->hasBreaks())
                        return d->columnFrameWidth(m);
                    break;
                default: break;
                }
            } else if (!m->adopted && metric == PM_MenuBarItemSpacing) {
                return 0;
            }
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *ret) const override
    {
        if (hint == SH_Menu_Scrollable && d->menuOfWidgetPtr(widget))
            return 0; // long menus take columns
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        if (type == CT_MenuItem || type == CT_MenuBarItem) {
            bool spacer = false;
            if (Entry *e = entryFor(option, widget, &spacer)) {
                if (spacer)
                    return QSize(1, e->spacerHeight);
                if (e->ownerDrawn())
                    return d->measure(e);
            }
            return QProxyStyle::sizeFromContents(type, plain(option).get(), size, widget);
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_MenuItem || element == CE_MenuBarItem) {
            bool spacer = false;
            if (Entry *e = entryFor(option, widget, &spacer)) {
                if (spacer)
                    return;
                if (e->ownerDrawn()) {
                    d->draw(e, painter, option->rect, option, widget);
                    return;
                }
            }
            QProxyStyle::drawControl(element, plain(option).get(), painter, widget);
            return;
        }
        if (element == CE_MenuEmptyArea && d->menuOfWidgetPtr(widget) && paintsPanel(d->menuOfWidgetPtr(widget)))
            return; // the panel painted it
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        WinMenu *m = d->menuOfWidgetPtr(widget);
        if (element != PE_PanelMenu || !m || m->kind == WinMenu::Bar)
            return;
        const QPoint origin = d->clientOrigin(m);
        if (paintsPanel(m) && d->panel) {
            painter->save();
            painter->translate(origin);
            d->panel(*painter, QSize(widget->width() - 2 * origin.x(), widget->height() - 2 * origin.y()));
            painter->restore();
        }
        // A line between columns that a bar break starts.
        if (auto *menu = qobject_cast<const QMenu *>(widget)) {
            for (const Entry *e : m->entries) {
                if (!(e->flags & MF::MENUBARBREAK) || e == m->entries.first())
                    continue;
                const QRect r = menu->actionGeometry(e->action);
                if (r.isNull() || r.left() <= origin.x())
                    continue;
                Draw::frame(*painter, QRect(r.left() - ColumnGap, origin.y(), ColumnGap, widget->height() - 2 * origin.y()),
                            5, Draw::BF_LEFT | Draw::BF_RIGHT, option->palette);
            }
        }
    }

private:
    // The pop-up's first entry is owner-drawn: the control paints its
    // background and side band.
    static bool paintsPanel(const WinMenu *m)
    {
        for (const Entry *e : m->entries)
            if (e->action->isVisible())
                return e->ownerDrawn();
        return false;
    }

    Entry *entryFor(const QStyleOption *option, const QWidget *widget, bool *spacer) const
    {
        *spacer = false;
        if (auto *a = qobject_cast<QAction *>(option ? option->styleObject : nullptr)) {
            if (Entry *e = d->entryOf.value(a, nullptr))
                return e;
            // A spacer belongs to the entry after it.
            if (WinMenu *m = d->menuOfWidgetPtr(widget))
                for (Entry *e : m->entries)
                    if (e->spacer == a) {
                        *spacer = true;
                        return e;
                    }
            return nullptr;
        }
        // A menu bar the host had: its options carry no action.
        WinMenu *m = d->menuOfWidgetPtr(widget);
        auto *bar = qobject_cast<const QMenuBar *>(widget);
        auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (!m || !bar || !item)
            return nullptr;
        if (option->rect.isValid())
            return d->entryOf.value(bar->actionAt(option->rect.center()), nullptr);
        for (Entry *e : m->entries)
            if (e->action->text() == item->text)
                return e;
        return nullptr;
    }

    // The option without the action, for the base style.
    static std::unique_ptr<QStyleOption> plain(const QStyleOption *option)
    {
        std::unique_ptr<QStyleOption> copy;
        if (auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option))
            copy = std::make_unique<QStyleOptionMenuItem>(*item);
        else
            copy = std::make_unique<QStyleOption>(*option);
        copy->styleObject = nullptr;
        return copy;
    }

    MenuLayer::Private *d;
};

// ---------------------------------------------------------------------------

WinMenu *MenuLayer::Private::makeMenu(WinMenu::Kind kind)
{
    auto *m = new WinMenu;
    m->handle = ++nextHandle;
    m->kind = kind;
    if (kind == WinMenu::Bar) {
        m->bar = new OwnerMenuBar;
        m->bar->setStyle(style);
        menuOfWidget.insert(m->bar, m);
    } else {
        auto *menu = new OwnerMenu(this, m);
        menu->setStyle(style);
        m->menu = menu;
        menuOfWidget.insert(menu, m);
    }
    menus.insert(m->handle, m);
    return m;
}

void MenuLayer::Private::destroyMenu(WinMenu *m, QSet<WinMenu *> &seen)
{
    if (seen.contains(m))
        return;
    seen.insert(m);
    // Pop-ups inside go with it, and no other menu keeps an entry for it.
    for (Entry *e : m->entries)
        if (e->isPopup())
            if (WinMenu *sub = menus.value(e->id, nullptr))
                destroyMenu(sub, seen);
    while (!m->entries.isEmpty())
        removeEntry(m, int(m->entries.size()) - 1);
    for (WinMenu *other : std::as_const(menus)) {
        if (other == m)
            continue;
        for (int i = int(other->entries.size()) - 1; i >= 0; --i)
            if (other->entries.at(i)->isPopup() && other->entries.at(i)->id == m->handle)
                removeEntry(other, i);
    }
    menus.remove(m->handle);
    if (QWidget *w = m->widget())
        menuOfWidget.remove(w);
    if (!m->adopted) {
        // A menu may be open, or still inside its own event handling (a
        // handler of the entry just chosen may destroy it): it goes once
        // control is back in the event loop.
        for (QWidget *w : {static_cast<QWidget *>(m->menu.data()), static_cast<QWidget *>(m->bar.data())}) {
            if (!w)
                continue;
            w->hide();
            w->deleteLater();
        }
    }
    if (systemMenu == m->handle)
        systemMenu = 0;
    if (hostBar == m->handle)
        hostBar = 0;
    delete m;
}

Hit MenuLayer::Private::findCommand(WinMenu *m, qint32 id, QSet<const WinMenu *> &seen) const
{
    if (seen.contains(m))
        return {};
    seen.insert(m);
    for (int i = 0; i < m->entries.size(); ++i) {
        const Entry *e = m->entries.at(i);
        if (e->id == id)
            return {m, i};
        if (e->isPopup())
            if (WinMenu *sub = menus.value(e->id, nullptr)) {
                const Hit h = findCommand(sub, id, seen);
                if (h.menu)
                    return h;
            }
    }
    return {};
}

Hit MenuLayer::Private::find(WinMenu *m, qint32 position, quint32 flags) const
{
    if (!m)
        return {};
    if (flags & MF::BYPOSITION)
        return position >= 0 && position < m->entries.size() ? Hit{m, int(position)} : Hit{};
    QSet<const WinMenu *> seen;
    return findCommand(m, position, seen);
}

Entry *MenuLayer::Private::own(WinMenu *m, qint32 item, bool byPosition)
{
    if (!m)
        return nullptr;
    if (byPosition)
        return item >= 0 && item < m->entries.size() ? m->entries.at(item) : nullptr;
    for (Entry *e : m->entries)
        if (e->id == item)
            return e;
    return nullptr;
}

Entry *MenuLayer::Private::makeEntry(WinMenu *m, quint32 flags, qint32 id, const QString &text)
{
    auto *e = new Entry;
    e->flags = flags & ~MF::BYPOSITION;
    e->id = id;
    e->text = text;
    e->owner = m;
    e->action = new QAction(q);
    entryOf.insert(e->action, e);
    QAction *a = e->action;
    QObject::connect(a, &QAction::triggered, q, [this, a] { triggered(a); });
    QObject::connect(a, &QAction::hovered, q, [this, a] { hovered(a); });
    return e;
}

void MenuLayer::Private::place(WinMenu *m, Entry *e, int index)
{
    QWidget *w = m->widget();
    QAction *before = index >= 0 && index < m->entries.size()
        ? (m->entries.at(index)->spacer ? m->entries.at(index)->spacer : m->entries.at(index)->action)
        : nullptr;
    if (index < 0 || index > m->entries.size())
        index = int(m->entries.size());
    m->entries.insert(index, e);
    e->owner = m;
    apply(e);
    if (w) {
        if (e->spacer)
            w->insertAction(before, e->spacer);
        w->insertAction(before, e->action);
    }
}

void MenuLayer::Private::updateSpacer(Entry *e)
{
    const bool wanted = (e->flags & Breaks) && e->owner && e->owner->kind != WinMenu::Bar;
    if (wanted && !e->spacer) {
        e->spacer = new QAction(q);
        e->spacer->setSeparator(true);
        if (QWidget *w = e->owner->widget(); w && w->actions().contains(e->action))
            w->insertAction(e->action, e->spacer);
    } else if (!wanted && e->spacer) {
        delete e->spacer;
        e->spacer = nullptr;
    }
}

void MenuLayer::Private::apply(Entry *e)
{
    QAction *a = e->action;
    const QSignalBlocker block(a);
    const bool separator = e->flags & MF::SEPARATOR;
    a->setSeparator(separator);
    a->setEnabled(!(e->flags & (MF::GRAYED | MF::DISABLED)));
    const bool checked = e->flags & MF::CHECKED;
    a->setCheckable(checked);
    a->setChecked(checked);
    if (e->radio && checked && !a->actionGroup()) {
        auto *group = new QActionGroup(a);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        group->addAction(a);
    } else if ((!e->radio || !checked) && a->actionGroup()) {
        QActionGroup *group = a->actionGroup();
        group->removeAction(a);
        delete group;
    }
    QString text;
    if (!separator) {
        if (!e->ownerDrawn()) {
            text = e->text;
        } else {
            // Owner-drawn entries answer mnemonics through WM_MENUCHAR in
            // pop-ups; in the menu bar Qt opens them by Alt and the letter.
            text = e->text.section(QLatin1Char('\t'), 0, 0);
            if (e->owner && e->owner->kind != WinMenu::Bar)
                text.replace(QLatin1String("&"), QLatin1String("&&"));
        }
    }
    a->setText(text);
    WinMenu *sub = e->isPopup() ? menus.value(e->id, nullptr) : nullptr;
    a->setMenu(sub && sub->menu ? sub->menu.data() : static_cast<QMenu *>(nullptr));
    updateSpacer(e);
    if (e->owner && e->owner->menu)
        e->owner->menu->update();
}

void MenuLayer::Private::removeEntry(WinMenu *m, int index)
{
    Entry *e = m->entries.takeAt(index);
    entryOf.remove(e->action);
    if (m->defaultId == e->id)
        m->defaultId = -1;
    // The action may be the one being triggered right now: it leaves its
    // menus at once and is deleted later.
    for (QAction *a : {e->spacer, e->action}) {
        if (!a)
            continue;
        for (QObject *o : a->associatedObjects())
            if (auto *w = qobject_cast<QWidget *>(o))
                w->removeAction(a);
        a->deleteLater();
    }
    delete e;
}

QPoint MenuLayer::Private::clientOrigin(const WinMenu *m) const
{
    if (m->kind == WinMenu::Bar)
        return QPoint(0, 0);
    return QPoint(FrameWidth + (m->hasBarBreaks() ? ColumnGap : 0), FrameWidth);
}

QSize MenuLayer::Private::measure(Entry *e)
{
    MeasureItemRecord rec;
    rec.itemID = e->id;
    GSubclass::SendMessage(hwnd(), WM::MEASUREITEM, 0, reinterpret_cast<qint64>(&rec));
    if (rec.itemWidth <= 0 || rec.itemHeight <= 0)
        return QSize(0, 0);
    const bool popup = e->owner && e->owner->kind != WinMenu::Bar;
    return QSize(rec.itemWidth + (popup ? CheckColumn : 0), rec.itemHeight);
}

void MenuLayer::Private::draw(Entry *e, QPainter *p, QRect rect, const QStyleOption *opt, const QWidget *w)
{
    WinMenu *m = menuOfWidgetPtr(w);
    const QPoint origin = m ? clientOrigin(m) : QPoint();
    int state = 0;
    const bool selected = m && m->kind == WinMenu::Bar ? (opt->state & (QStyle::State_Selected | QStyle::State_Sunken))
                                                       : (opt->state & QStyle::State_Selected);
    if (selected || e->hilite)
        state |= ODS::SELECTED;
    if (e->flags & (MF::GRAYED | MF::DISABLED))
        state |= ODS::GRAYED | ODS::DISABLED;
    if (e->flags & MF::CHECKED)
        state |= ODS::CHECKED;
    p->save();
    p->translate(origin);
    rect.translate(-origin);
    ScopedDeviceContext dc(p);
    DrawItemRecord rec;
    rec.itemID = e->id;
    rec.itemState = state;
    rec.hwndItem = m ? m->handle : 0;
    rec.hDC = dc.handle();
    rec.left = rect.left();
    rec.top = rect.top();
    rec.right = rect.left() + rect.width();
    rec.bottom = rect.top() + rect.height();
    GSubclass::SendMessage(hwnd(), WM::DRAWITEM, 0, reinterpret_cast<qint64>(&rec));
    p->restore();
}

int MenuLayer::Private::columnFrameWidth(WinMenu *m)
{
    // Column heights between breaks; each shorter column is filled up to
    // the tallest by the spacer before the next break, and the columns end
    // at the tallest one.
    QList<int> heights{0};
    QList<Entry *> starts;
    bool first = true;
    for (Entry *e : m->entries) {
        if (!e->action->isVisible())
            continue;
        if (!first && (e->flags & Breaks)) {
            heights.append(0);
            starts.append(e);
        } else if (e->spacer) {
            e->spacerHeight = 0;
        }
        const QSize s = m->menu ? static_cast<OwnerMenu *>(m->menu.data())->entrySize(e->action) : measure(e);
        if (!s.isEmpty()) {
            heights.last() += s.height();
            first = false;
        }
    }
    const int tallest = *std::max_element(heights.begin(), heights.end());
    for (int i = 0; i < starts.size(); ++i)
        starts.at(i)->spacerHeight = tallest - heights.at(i);
    const int screenHeight = m->menu && m->menu->screen() ? m->menu->screen()->availableGeometry().height() : 768;
    return qMax(0, (screenHeight - 2 * FrameWidth - tallest) / 2);
}

void MenuLayer::Private::triggered(QAction *a)
{
    Entry *e = entryOf.value(a, nullptr);
    if (!e)
        return;
    // The menu shows what its flags say, not what Qt toggled.
    {
        const QSignalBlocker block(a);
        a->setChecked(e->flags & MF::CHECKED);
    }
    const bool system = e->owner && e->owner->kind == WinMenu::System;
    GSubclass::SendMessage(hwnd(), system ? WM::SYSCOMMAND : WM::COMMAND, e->id, 0);
}

void MenuLayer::Private::hovered(QAction *a)
{
    Entry *e = entryOf.value(a, nullptr);
    if (!e || !e->owner)
        return;
    quint32 flags = e->flags;
    if (e->owner->kind == WinMenu::System)
        flags |= MF::SYSMENU;
    const qint64 item = e->isPopup() ? e->owner->entries.indexOf(e) : e->id;
    GSubclass::SendMessage(hwnd(), WM::MENUSELECT, makeWParam(item, flags), e->owner->handle);
}

void MenuLayer::Private::aboutToShow(WinMenu *m)
{
    int position = 0;
    for (const WinMenu *other : std::as_const(menus))
        for (int i = 0; i < other->entries.size(); ++i)
            if (other->entries.at(i)->isPopup() && other->entries.at(i)->id == m->handle)
                position = i;
    GSubclass::SendMessage(hwnd(), WM::INITMENUPOPUP, m->handle,
                           makeWParam(position, m->kind == WinMenu::System ? 1 : 0));
}

qint64 MenuLayer::Private::menuChar(WinMenu *m, QChar c)
{
    const quint32 flags = m->kind == WinMenu::System ? MF::SYSMENU : MF::POPUP;
    return GSubclass::SendMessage(hwnd(), WM::MENUCHAR, makeWParam(c.unicode(), flags), m->handle);
}

// ---------------------------------------------------------------------------

MenuLayer::MenuLayer(QObject *parent) : QObject(parent), d(new Private)
{
    d->q = this;
    d->style = new MenuStyle(d);
    d->style->setParent(this);
}

MenuLayer::~MenuLayer()
{
    QSet<WinMenu *> seen;
    while (!d->menus.isEmpty())
        d->destroyMenu(*d->menus.begin(), seen);
    delete d;
}

void MenuLayer::setHost(QWidget *host) { d->host = host; }
QWidget *MenuLayer::host() const { return d->host; }
qint32 MenuLayer::hostHandle() const { return d->hwnd(); }
void MenuLayer::setPanelPainter(PanelPainter painter) { d->panel = std::move(painter); }

qint32 MenuLayer::GetMenu()
{
    if (!d->host)
        return 0;
    if (d->hostBar && d->menus.contains(d->hostBar))
        return d->hostBar;
    QMenuBar *bar = nullptr;
    if (auto *mw = qobject_cast<QMainWindow *>(d->host.data()))
        bar = qobject_cast<QMenuBar *>(mw->menuWidget());
    else if (d->host->layout())
        bar = qobject_cast<QMenuBar *>(d->host->layout()->menuBar());
    if (!bar)
        bar = d->host->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar)
        return 0;
    if (WinMenu *ours = d->menuOfWidgetPtr(bar))
        return d->hostBar = ours->handle;
    // The host's own menu bar: our entries join it.
    auto *m = new WinMenu;
    m->handle = ++d->nextHandle;
    m->kind = WinMenu::Bar;
    m->adopted = true;
    m->bar = bar;
    bar->setStyle(d->style);
    d->menus.insert(m->handle, m);
    d->menuOfWidget.insert(bar, m);
    return d->hostBar = m->handle;
}

qint32 MenuLayer::CreateMenu() { return d->makeMenu(WinMenu::Bar)->handle; }
qint32 MenuLayer::CreatePopupMenu() { return d->makeMenu(WinMenu::Popup)->handle; }

bool MenuLayer::SetMenu(qint32 menuBar)
{
    WinMenu *m = d->menu(menuBar);
    if (!d->host || !m || m->kind != WinMenu::Bar || !m->bar)
        return false;
    QMenuBar *bar = m->bar;
    if (auto *mw = qobject_cast<QMainWindow *>(d->host.data())) {
        mw->setMenuBar(bar);
    } else if (d->host->layout()) {
        d->host->layout()->setMenuBar(bar);
    } else {
        bar->setParent(d->host);
        new BarSizer(d->host, bar);
    }
    bar->show();
    d->hostBar = menuBar;
    return true;
}

bool MenuLayer::DestroyMenu(qint32 menu)
{
    WinMenu *m = d->menu(menu);
    if (!m)
        return false;
    QSet<WinMenu *> seen;
    d->destroyMenu(m, seen);
    return true;
}

bool MenuLayer::IsMenu(qint32 menu) const { return d->menus.contains(menu); }

bool MenuLayer::AppendMenu(qint32 menu, quint32 flags, qint32 idOrPopup, const QString &text)
{
    WinMenu *m = d->menu(menu);
    if (!m || ((flags & MF::POPUP) && !d->menus.contains(idOrPopup)))
        return false;
    d->place(m, d->makeEntry(m, flags, idOrPopup, text), -1);
    return true;
}

bool MenuLayer::InsertMenu(qint32 menu, qint32 position, quint32 flags, qint32 idOrPopup, const QString &text)
{
    WinMenu *m = d->menu(menu);
    if (!m || ((flags & MF::POPUP) && !d->menus.contains(idOrPopup)))
        return false;
    int index;
    WinMenu *target = m;
    if (flags & MF::BYPOSITION) {
        index = position < 0 || position >= m->entries.size() ? -1 : int(position);
    } else {
        const Hit h = d->find(m, position, flags);
        if (!h.menu)
            return false;
        target = h.menu;
        index = h.index;
    }
    d->place(target, d->makeEntry(target, flags, idOrPopup, text), index);
    return true;
}

bool MenuLayer::ModifyMenu(qint32 menu, qint32 position, quint32 flags, qint32 idOrPopup, const QString &text)
{
    const Hit h = d->find(d->menu(menu), position, flags);
    Entry *e = h.entry();
    if (!e || ((flags & MF::POPUP) && !d->menus.contains(idOrPopup)))
        return false;
    e->flags = flags & ~MF::BYPOSITION;
    e->id = idOrPopup;
    e->text = text;
    e->radio = false;
    d->apply(e);
    return true;
}

bool MenuLayer::RemoveMenu(qint32 menu, qint32 position, quint32 flags)
{
    const Hit h = d->find(d->menu(menu), position, flags);
    if (!h.menu)
        return false;
    d->removeEntry(h.menu, h.index);
    return true;
}

int MenuLayer::GetMenuItemCount(qint32 menu) const
{
    const WinMenu *m = d->menu(menu);
    return m ? int(m->entries.size()) : -1;
}

qint32 MenuLayer::GetSubMenu(qint32 menu, int position) const
{
    const WinMenu *m = d->menu(menu);
    if (!m || position < 0 || position >= m->entries.size())
        return 0;
    const Entry *e = m->entries.at(position);
    return e->isPopup() ? e->id : 0;
}

int MenuLayer::GetMenuItemPosition(qint32 menu, qint32 item) const
{
    WinMenu *m = d->menu(menu);
    const Entry *e = Private::own(m, item, false);
    return e ? int(m->entries.indexOf(e)) : -1;
}

bool MenuLayer::SetMenuDefaultItem(qint32 menu, qint32 item, bool byPosition)
{
    WinMenu *m = d->menu(menu);
    if (!m)
        return false;
    Entry *e = Private::own(m, item, byPosition);
    if (!e && item != -1)
        return false;
    m->defaultId = e ? e->id : -1;
    if (m->menu)
        m->menu->setDefaultAction(e ? e->action : nullptr);
    return true;
}

qint32 MenuLayer::GetMenuDefaultItem(qint32 menu) const
{
    const WinMenu *m = d->menu(menu);
    return m ? m->defaultId : -1;
}

bool MenuLayer::SetMenuItemRadio(qint32 menu, qint32 item, const QString &text)
{
    const Hit h = d->find(d->menu(menu), item, MF::BYCOMMAND);
    Entry *e = h.entry();
    if (!e)
        return false;
    e->radio = true;
    e->text = text;
    d->apply(e);
    return true;
}

bool MenuLayer::HiliteMenuItem(qint32 menuBar, qint32 item, quint32 flags)
{
    WinMenu *m = d->menu(menuBar);
    Entry *e = Private::own(m, item, flags & MF::BYPOSITION);
    if (!e)
        return false;
    e->hilite = flags & MF::HILITE;
    if (QWidget *w = m->widget())
        w->update();
    return true;
}

bool MenuLayer::DrawMenuBar()
{
    WinMenu *m = d->menu(d->hostBar);
    if (!m || !m->bar)
        return false;
    m->bar->updateGeometry();
    if (BarSizer *sizer = BarSizer::of(m->bar))
        sizer->fit();
    else if (d->host && d->host->layout())
        d->host->layout()->activate();
    m->bar->update();
    return true;
}

qint32 MenuLayer::GetSystemMenu()
{
    if (!d->systemMenu)
        d->systemMenu = d->makeMenu(WinMenu::System)->handle;
    return d->systemMenu;
}

int MenuLayer::TrackPopupMenu(qint32 menu, int flags, int x, int y)
{
    WinMenu *m = d->menu(menu);
    if (!m || !m->menu || m->entries.isEmpty())
        return 0;
    QMenu *q = m->menu;
    const QSize size = q->sizeHint();
    if (flags & PM_CENTERALIGN)
        x -= size.width() / 2;
    else if (flags & PM_RIGHTALIGN)
        x -= size.width();
    if (flags & PM_HORIZONTAL) // vertical centre
        y -= size.height() / 2;
    else if (flags & PM_VERTICAL) // bottom
        y -= size.height();
    d->tracking = q;
    d->trackPos = QPoint(x, y);
    q->exec(QPoint(x, y));
    d->tracking = nullptr;
    return 1;
}

QRect MenuLayer::GetWindowRect() const
{
    if (!d->host)
        return QRect();
    QWidget *w = d->host;
    const QPoint margin = w->geometry().topLeft() - w->frameGeometry().topLeft();
    return QRect(w->mapToGlobal(QPoint(0, 0)) - margin, w->frameGeometry().size());
}

bool MenuLayer::openSystemMenu()
{
    WinMenu *m = d->menu(d->systemMenu);
    if (!m || !m->menu || m->entries.isEmpty() || !d->host)
        return false;
    m->menu->popup(d->host->mapToGlobal(QPoint(0, 0)));
    return true;
}

void MenuLayer::closeMenus()
{
    for (WinMenu *m : std::as_const(d->menus)) {
        if (m->menu && m->menu->isVisible())
            m->menu->hide();
        if (m->bar && m->bar->activeAction())
            m->bar->setActiveAction(nullptr);
    }
}

QMenu *MenuLayer::menuOf(qint32 menu) const
{
    const WinMenu *m = d->menu(menu);
    return m ? m->menu.data() : nullptr;
}

QMenuBar *MenuLayer::menuBarOf(qint32 menu) const
{
    const WinMenu *m = d->menu(menu);
    return m ? m->bar.data() : nullptr;
}

QAction *MenuLayer::actionOf(qint32 menu, qint32 item) const
{
    const Hit h = d->find(d->menu(menu), item, MF::BYCOMMAND);
    return h.menu ? h.entry()->action : nullptr;
}

} // namespace TMenuEx
