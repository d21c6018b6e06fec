/*
 * Keeps the control's menu items as a keyed, ordered list and copies each change into the numbered
 * menus of a MenuLayer. Add and Add2Sys build an item through enroll, then write its entry under
 * the parent's handle; setters on an item store the value and rewrite that entry. An item starts
 * as a plain command and gets a pop-up when a first child is put under it, from when its entry is
 * known by the pop-up's handle. The layer has to be bound before items are added, since binding
 * does not replay earlier ones; without a layer the list works alone.
 */
#include "menus.h"

#include "menudefs.h"
#include "menulayer.h"

#include "platform/messagebox.h"
#include "platform/vbhelpers.h"

#include <QCursor>
#include <cmath>

namespace TMenuEx {

namespace {

const QString ErrorTitle = QStringLiteral("错误");

// Text that reads as a number counts as numeric, so "3" names position 3 just as the number 3
// does.
bool isNumeric(const Variant &v)
{
    return v.isNumeric() || (v.isText() && vb::IsNumeric(v.toText()));
}

// Decides whether an argument means "none": empty, null, 0 and the text "0" all do.
bool isZero(const Variant &v) { return v.isEmptyOrNull() || (isNumeric(v) && v.toNumber() == 0); }

} // namespace

// ---------------------------------------------------------------------------
// Menus

Menus::Menus(QObject *parent) : QObject(parent) {}

// No surviving entries need rewriting here, as no new identifiers will be given out. If the layer
// was destroyed first, m_layer has become null and nothing is touched.
Menus::~Menus() { releasePopups(false); }

void Menus::bindLayer(MenuLayer *layer) { m_layer = layer; }
MenuLayer *Menus::layer() const { return m_layer; }

void Menus::box(const QString &text) { MsgBox(text, MsgStyle::Critical, ErrorTitle); }

// The character 0 keeps key and index apart: "File" with 2 becomes "File", character 0, "2", while
// "File" with -1 stays "File". An empty key stays empty whatever the index, which callers take as
// "no key".
QString Menus::composeKey(const QString &key, int keyIndex)
{
    if (key.isEmpty() || keyIndex < 0)
        return key;
    return key + QChar(0) + QString::number(keyIndex);
}

// Asking for the bar can create it: a host without one gets a new bar at this point. The result is
// 0 only when no layer is bound or none could be made.
qint32 Menus::menuBar()
{
    if (!m_layer)
        return 0;
    qint32 bar = m_layer->GetMenu();
    if (!bar) {
        bar = m_layer->CreateMenu();
        m_layer->SetMenu(bar);
    }
    return bar;
}

// Gives an item directly in the menu bar or system menu a parent whose m_hMenu can be read like
// that of a nested item. It is in neither the list nor the registry, and as a child object of the
// collection it lives as long as the collection does. Each call makes a new one, so two items in
// the same menu have different parent objects with equal handles.
Menu *Menus::placeholder(qint32 hMenu)
{
    auto *p = new Menu(this);
    p->m_owner = this;
    p->m_hMenu = hMenu;
    return p;
}

// Index counts from 1, matching the positions callers pass in; it has to run after each insertion
// or removal.
void Menus::reindex()
{
    int i = 0;
    for (Menu *m : m_items.items())
        m->m_index = ++i;
}

// The old entry is still found by m_id, and the rewrite makes it answer to the new handle. Code
// that later looks for the entry therefore uses m_hMenu when it is set and m_id otherwise. Calling
// this again for an item with a pop-up does nothing.
void Menus::givePopup(Menu *item)
{
    MenuLayer *l = m_layer;
    if (!l || item->m_hMenu)
        return;
    item->m_hMenu = l->CreatePopupMenu();
    m_popups.insert(item->m_hMenu, item);
    // Its entry in its own menu becomes the pop-up's.
    if (Menu *parent = item->m_parent)
        l->ModifyMenu(parent->m_hMenu, item->m_id, MF::BYCOMMAND | MF::POPUP | item->itemFlags(false), item->m_hMenu,
                      item->menuText());
}

Menu *Menus::byCommand(qint32 id) const { return m_registry.value(id, nullptr); }
// Handle 0 means "no pop-up" on an item, so it is turned away before the look-up.
Menu *Menus::byPopup(qint32 hMenu) const { return hMenu >= 1 ? m_popups.value(hMenu, nullptr) : nullptr; }
int Menus::indexOf(const Menu *item) const { return m_items.indexOf(item); }
int Menus::Count() const { return m_items.count(); }
QList<Menu *> Menus::NewEnum() const { return m_items.items(); }

Menu *Menus::find(const Variant &nIndex, int KeyIndex) const
{
    if (isNumeric(nIndex)) {
        const double v = nIndex.toNumber();
        // Only whole numbers name a position: 3 looks up the third item, 2.5 gives nullptr.
        return v == std::floor(v) ? m_items.at(int(v)) : nullptr;
    }
    if (nIndex.isObject())
        return nullptr;
    return m_items.find(composeKey(nIndex.toText(), KeyIndex));
}

Menu *Menus::Item(const Variant &nIndex, int KeyIndex) const
{
    Menu *m = find(nIndex, KeyIndex);
    // A position that finds nothing gives nullptr silently; only a failed key shows the box.
    if (!m && !isNumeric(nIndex))
        box(CollectionError::invalidArgument().Description);
    return m;
}

// Look-ups read numeric text as a position, so an item keyed "12" could not be reached by its key.
bool Menus::refusedKey(const QString &key)
{
    if (!vb::IsNumeric(key))
        return false;
    box(QStringLiteral("无效的关键字！"));
    return true;
}

// Uses m_nextId without advancing it; the caller does that once the entry is written, and must, or
// the next item would replace this one in the registry.
Menu *Menus::enroll(const NewItem &a, const QString &composed)
{
    auto *m = new Menu(this);
    m->m_owner = this;
    m->m_style = a.style;
    m->m_key = a.key;
    m->m_keyIndex = a.keyIndex;
    m->m_data = a.data;
    m->m_image = a.image;
    m->m_hotImage = a.hotImage;
    m->m_shortcut = a.style >= Mu_Normal && a.style <= Mu_Color ? a.shortcut : 0;
    m->m_toolTip = a.toolTip;
    m->m_value = a.value;
    m->m_enabled = a.enabled;
    m->m_breakStyle = a.breakStyle;
    m->m_ownerDraw = a.ownerDraw;
    m->m_radioCheck = a.radioCheck;
    m->m_default = a.isDefault;
    m->m_id = m_nextId;
    m->m_parent = a.parent;
    m_items.insert(m, composed);
    m_registry.insert(m->m_id, m);
    return m;
}

Menu *Menus::Add(const Variant &MainKey, const Variant &nIndex, int Style, const QString &Key, int KeyIndex,
                 const Variant &Data, const Variant &Image, const Variant &HotImage, int Shortcut,
                 const QString &ToolTip, bool Value, bool Enabled, int BreakStyle, bool OwnerDraw,
                 bool RadioCheck, bool Default)
{
    if (refusedKey(Key))
        return nullptr;
    // Cuts the key at its first character 0, so that a caller's text cannot pass for a key already
    // joined with an index.
    const QString key = Key.section(QChar(0), 0, 0);
    const QString composed = composeKey(key, KeyIndex);
    if (!composed.isEmpty() && m_items.contains(composed)) {
        box(CollectionError::duplicateKey().Description);
        return nullptr;
    }

    // A MainKey that finds nothing is treated like none, and the menu bar's handle becomes the
    // parent's.
    Menu *parentItem = Style == Mu_MenuBar || isZero(MainKey) ? nullptr : find(MainKey);
    Menu *parent = parentItem ? parentItem : placeholder(menuBar());
    // An unknown nIndex is no error: the item goes to the end.
    Menu *before = isZero(nIndex) ? nullptr : find(nIndex);

    if (Style == Mu_Color || Style == MU_Head)
        OwnerDraw = true;
    // An item that opens a pop-up carries no shortcut. Clearing it before givePopup keeps the
    // shortcut text out of the rewritten entry.
    if (parentItem)
        parentItem->m_shortcut = 0;
    // A swatch without a value starts at 0, so its Data always has a number to read.
    Variant data = Data;
    if (Style == Mu_Color && data.toText().isEmpty())
        data = 0;
    if (Style > Mu_Color)
        Value = false;

    Menu *m = enroll({Style, key, KeyIndex, data, Image, HotImage, Shortcut, ToolTip, Value, Enabled, BreakStyle,
                      OwnerDraw, RadioCheck, Default && Style != Mu_MenuBar, parent},
                     composed);

    MenuLayer *l = m_layer;
    const quint32 flags = m->itemFlags(true);
    if (l && Style == Mu_MenuBar) {
        l->AppendMenu(parent->m_hMenu, flags, m->m_id, m->m_data.toText());
        l->DrawMenuBar();
    } else if (l && parentItem) {
        givePopup(parentItem);
        if (before)
            l->InsertMenu(parentItem->m_hMenu, before->m_id, MF::BYCOMMAND | flags, m->m_id, m->menuText());
        else
            l->AppendMenu(parentItem->m_hMenu, flags, m->m_id, m->menuText());
    }
    // An owner-drawn entry gets no radio mark from the layer. This and the default below go by
    // identifier, so they have to follow the writing of the entry.
    if (l && !m->m_ownerDraw && m->m_value && m->m_radioCheck)
        l->SetMenuItemRadio(parent->m_hMenu, m->m_id, m->menuText());
    if (l && m->m_default)
        l->SetMenuDefaultItem(parent->m_hMenu, m->m_id, false);

    ++m_nextId;
    reindex();
    return m;
}

Menu *Menus::Add2Sys(int Index, int Style, const QString &Key, int KeyIndex, const Variant &Text, const Variant &Image,
                     const Variant &HotImage, int Shortcut, const QString &ToolTip, bool Value, bool Enabled,
                     int BreakStyle, bool OwnerDraw, bool RadioCheck)
{
    if (refusedKey(Key))
        return nullptr;
    const QString composed = composeKey(Key, KeyIndex);
    // Unlike Add, a duplicate key here gives nullptr without a message.
    if (!composed.isEmpty() && m_items.contains(composed))
        return nullptr;
    MenuLayer *l = m_layer;
    Menu *m = enroll({Style, Key, KeyIndex, Text, Image, HotImage, Shortcut, ToolTip, Value, Enabled, BreakStyle,
                      OwnerDraw, RadioCheck, false, placeholder(l ? l->GetSystemMenu() : 0)},
                     composed);
    if (l) {
        // BYPOSITION makes Index a place in the system menu rather than an identifier. The
        // separator flag is added by hand because itemFlags(false) leaves it out.
        quint32 flags = MF::BYPOSITION | m->itemFlags(false);
        if (Style == Mu_Separator)
            flags |= MF::SEPARATOR;
        if (Index < 0)
            l->AppendMenu(m->m_parent->m_hMenu, flags, m->m_id, m->menuText());
        else
            l->InsertMenu(m->m_parent->m_hMenu, Index, flags, m->m_id, m->menuText());
    }
    ++m_nextId;
    reindex();
    return m;
}

void Menus::Remove(const Variant &nIndex, int KeyIndex)
{
    Menu *m = nullptr;
    if (isNumeric(nIndex)) {
        m = m_items.at(int(nIndex.toNumber()));
        if (!m)
            throw CollectionError::outOfRange();
    } else {
        m = m_items.find(composeKey(nIndex.toText(), KeyIndex));
        if (!m)
            throw CollectionError::invalidArgument();
    }
    // The menus are changed while the item's parent, handle and identifier can still be read;
    // nothing reads the item after it leaves the list.
    if (MenuLayer *l = m_layer) {
        if (Menu *parent = m->m_parent)
            l->RemoveMenu(parent->m_hMenu, m->m_hMenu ? m->m_hMenu : m->m_id, MF::BYCOMMAND);
        // Its pop-up goes; children under it keep their items, without
        // entries in any menu.
        if (m->m_hMenu)
            l->DestroyMenu(m->m_hMenu);
    }
    m_registry.remove(m->m_id);
    // The entry is dropped only if it belongs to this item; for an item without a pop-up the
    // look-up of 0 finds nothing.
    if (m_popups.value(m->m_hMenu) == m)
        m_popups.remove(m->m_hMenu);
    m_items.removeAt(m_items.indexOf(m));
    reindex();
}

// Takes each pop-up's entry out of its parent before destroying the pop-up, so no entry is left
// pointing at a dead handle. With keepCommands, plain entries still present in their menu are
// rewritten with identifier 0.
void Menus::releasePopups(bool keepCommands)
{
    MenuLayer *l = m_layer;
    if (!l)
        return;
    for (Menu *m : m_items.items()) {
        Menu *parent = m->m_parent;
        if (m->m_hMenu) {
            if (parent)
                l->RemoveMenu(parent->m_hMenu, m->m_hMenu, MF::BYCOMMAND);
            l->DestroyMenu(m->m_hMenu);
        } else if (keepCommands && parent && l->GetMenuItemPosition(parent->m_hMenu, m->m_id) >= 0) {
            // An entry that stays (in the menu bar or the system menu)
            // no longer stands for a command: identifiers start again.
            l->ModifyMenu(parent->m_hMenu, m->m_id, MF::BYCOMMAND | m->itemFlags(true), 0, m->menuText());
        }
    }
}

// The pop-ups go first because releasePopups walks the list. Numbering restarts at 16385, so an
// old entry still carrying 16385 would otherwise be taken for the next item added.
void Menus::Clear()
{
    releasePopups(true);
    m_items.clear();
    m_registry.clear();
    m_popups.clear();
    m_nextId = 16385;
    if (m_layer)
        m_layer->DrawMenuBar();
}

// ---------------------------------------------------------------------------
// Menu

Menu::Menu(QObject *parent) : QObject(parent) {}

MenuLayer *Menu::layer() const { return m_owner ? m_owner->layer() : nullptr; }

// Builds the flags from the item's state: a disabled, checked, owner-drawn item gives OWNERDRAW,
// GRAYED, DISABLED and CHECKED together. With withSeparator false, separators and heads get no
// flag for their style. The break style is a set of bits, so both breaks can be asked for at once.
quint32 Menu::itemFlags(bool withSeparator) const
{
    quint32 f = 0;
    if (m_ownerDraw)
        f |= MF::OWNERDRAW;
    if (!m_enabled)
        f |= MF::GRAYED | MF::DISABLED;
    if (m_value)
        f |= MF::CHECKED;
    if (withSeparator) {
        if (m_style == Mu_Separator)
            f |= MF::SEPARATOR;
        if (m_style == MU_Head)
            f |= MF::SEPARATOR | MF::GRAYED | MF::DISABLED;
    }
    if (m_breakStyle & Mu_MenuBarbreak)
        f |= MF::MENUBARBREAK;
    if (m_breakStyle & Mu_MenuBreak)
        f |= MF::MENUBREAK;
    return f;
}

QString Menu::menuText() const { return m_data.toText() + decodeShortcut(m_shortcut).Text; }

// Items with styles from Mu_Color to Mu_MenuBar keep their entry as it was written; for them a
// setter changes only the stored value. For the others, radio mark and default are set again after
// the rewrite.
void Menu::refresh()
{
    if (m_style >= Mu_Color && m_style <= Mu_MenuBar)
        return;
    MenuLayer *l = layer();
    Menu *parent = m_parent;
    if (!l || !parent)
        return;
    l->ModifyMenu(parent->m_hMenu, m_id, MF::BYCOMMAND | itemFlags(false), m_id, menuText());
    if (!m_ownerDraw && m_value && m_radioCheck)
        l->SetMenuItemRadio(parent->m_hMenu, m_id, menuText());
    if (m_default)
        l->SetMenuDefaultItem(parent->m_hMenu, m_id, false);
}

Variant Menu::Data() const
{
    // The leading number of the text is rounded, so "12.6" reads as 13.
    if (m_style == Mu_Color)
        return Variant(qint64(std::llround(vb::Val(m_data.toText()))));
    return m_data;
}

void Menu::setData(const Variant &v) { change(m_data, v); }
void Menu::setEnabled(bool v) { change(m_enabled, v); }

void Menu::setValue(bool v) { change(m_value, v); }

void Menu::setRadioCheck(bool v) { change(m_radioCheck, v); }

void Menu::setOwnerDraw(bool v) { change(m_ownerDraw, v); }

void Menu::setBreakStyle(int v) { change(m_breakStyle, v); }

// Other styles ignore the call. The entry is not rewritten, so the new shortcut text appears with
// the next change that does so.
void Menu::setShortcut(int v)
{
    if (m_style >= Mu_Normal && m_style <= Mu_Color)
        m_shortcut = v;
}

// Asks the real menu, not m_default: once another item becomes the default this gives false,
// though m_default may still be true.
bool Menu::Default() const
{
    MenuLayer *l = layer();
    Menu *parent = m_parent;
    return l && parent && l->GetMenuDefaultItem(parent->m_hMenu) == m_id;
}

// The menu's default is cleared only if this item holds it, so another item's default survives.
// Default() being true also proves that layer and parent exist. Setting to true is left to
// refresh.
void Menu::setDefault(bool v)
{
    if (m_style == Mu_MenuBar)
        v = false;
    m_default = v;
    // An item set back to not default stops being its menu's default.
    if (!v && Default())
        layer()->SetMenuDefaultItem(m_parent->m_hMenu, -1, false);
    refresh();
}

int Menu::Children() const
{
    MenuLayer *l = layer();
    if (!m_hMenu)
        return -1;
    return l ? l->GetMenuItemCount(m_hMenu) : -1;
}

Menu *Menu::Child(const Variant &nIndex, int KeyIndex)
{
    // The list is kept between calls and rebuilt when its size differs from the pop-up's entry
    // count. Without a pop-up Children() is -1, which no size equals, so the message comes up on
    // every call. A hidden child still counts as a child but has no entry, so the list is then
    // rebuilt each time.
    if (!m_childrenBuilt || Children() != m_children.count()) {
        m_children.clear();
        m_childrenBuilt = true;
        if (!m_hMenu) {
            MsgBox(QStringLiteral("这菜单不包含子菜单！"), MsgStyle::Critical);
            return nullptr;
        }
        if (m_owner) {
            for (Menu *m : m_owner->m_items.items()) {
                Menu *parent = m->m_parent;
                // Compares handles, not objects, because items in the same bar or system menu each
                // have a parent object of their own.
                if (!parent || parent->m_hMenu != m_hMenu)
                    continue;
                QString key;
                if (!m->m_key.isEmpty())
                    key = m->m_keyIndex > 0 ? m->m_key + QChar(0) + QString::number(m->m_keyIndex) : m->m_key;
                // Two children keyed alike: the second is found by position.
                m_children.insert(m, m_children.contains(key) ? QString() : key);
            }
        }
    }
    if (isNumeric(nIndex))
        return m_children.at(int(nIndex.toNumber()));
    return m_children.find(Menus::composeKey(nIndex.toText(), KeyIndex));
}

// Each axis is decided separately: with the window's left edge at 200, x = 30 opens at 230, while
// x = -1 takes the pointer's x. The result is -1 without a layer or for a negative answer.
int Menu::PopupMenu(int flags, int x, int y)
{
    MenuLayer *l = layer();
    if (!l)
        return -1;
    const QRect window = l->GetWindowRect();
    const QPoint cursor = QCursor::pos();
    const int px = x < 0 ? cursor.x() : x + window.left();
    const int py = y < 0 ? cursor.y() : y + window.top();
    Menu *parent = m_parent;
    const qint32 menu = m_hMenu ? m_hMenu : (parent ? parent->m_hMenu : 0);
    const int r = l->TrackPopupMenu(menu, flags, px, py);
    return r < 0 ? -1 : r;
}

// An unknown target changes nothing and still gives true.
bool Menu::MoveTo(const Variant &MainKey, int POSITION)
{
    Menu *target = m_owner ? m_owner->find(MainKey) : nullptr;
    if (!target)
        return true;
    MenuLayer *l = layer();
    if (l) {
        m_owner->givePopup(target);
        // Out of the old menu first, so that the search by identifier
        // cannot meet the new entry instead.
        Menu *old = m_parent;
        if (old && old->m_hMenu != l->GetMenu())
            l->RemoveMenu(old->m_hMenu, m_hMenu ? m_hMenu : m_id, MF::BYCOMMAND);
        // A hidden item only has its new parent and position recorded; Show puts the entry there
        // later.
        if (m_shown) {
            quint32 flags = itemFlags(true);
            if (m_hMenu)
                flags |= MF::POPUP;
            const qint32 id = m_hMenu ? m_hMenu : m_id;
            if (POSITION < 0)
                l->AppendMenu(target->m_hMenu, flags, id, menuText());
            else
                l->InsertMenu(target->m_hMenu, POSITION, flags | MF::BYPOSITION, id, menuText());
        }
    }
    m_position = POSITION;
    m_parent = target;
    // Has to follow the change of m_parent, so that the rewrite, radio mark and default reach the
    // new menu.
    refresh();
    return true;
}

// A POSITION below 0 keeps the place remembered by Hide or MoveTo; if that is below 0 too, the
// entry goes to the end. Gives false when the item is already shown.
bool Menu::Show(int POSITION)
{
    if (m_shown)
        return false;
    if (POSITION >= 0)
        m_position = POSITION;
    MenuLayer *l = layer();
    Menu *parent = m_parent;
    if (l && parent) {
        quint32 flags = itemFlags(true);
        if (m_hMenu)
            flags |= MF::POPUP;
        const qint32 id = m_hMenu ? m_hMenu : m_id;
        if (m_position < 0)
            l->AppendMenu(parent->m_hMenu, flags, id, menuText());
        else
            l->InsertMenu(parent->m_hMenu, m_position, flags | MF::BYPOSITION, id, menuText());
        l->DrawMenuBar();
    }
    m_shown = true;
    return true;
}

bool Menu::Hide()
{
    if (!m_shown)
        return false;
    MenuLayer *l = layer();
    Menu *parent = m_parent;
    if (!l || !parent)
        return false;
    const qint32 id = m_hMenu ? m_hMenu : m_id;
    // Read before the removal, after which the place is lost: the third entry stores 2, and a
    // plain Show() inserts it at 2 again.
    m_position = l->GetMenuItemPosition(parent->m_hMenu, id);
    const bool ok = l->RemoveMenu(parent->m_hMenu, id, MF::BYCOMMAND);
    // If the removal fails the item still counts as shown, so Show cannot add a second entry.
    if (ok)
        m_shown = false;
    l->DrawMenuBar();
    return ok;
}

} // namespace TMenuEx
