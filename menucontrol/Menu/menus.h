#pragma once
// The menu tree of the control: one Menus collection of Menu items, mirrored
// into the control's real menus (MenuLayer) on every change.
//
// Every item gets a command identifier from 16385 on (MenuID reads it less
// 16384); identifiers are not reused until Clear. The collection keeps the
// items in the order they were added, keyed by Key (with KeyIndex, when it
// is 0 or more, after a character 0); a command registry finds them by
// identifier and the items that open pop-ups by their pop-up's handle.

#include "platform/variant.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include "keyedlist.h"

namespace TMenuEx {

class Menu;
class MenuLayer;

class Menus : public QObject
{
    Q_OBJECT
public:
    explicit Menus(QObject *parent = nullptr);
    ~Menus() override; // destroys the pop-ups of its items

    // The control's menus this collection mirrors into (none: the model
    // only).
    void bindLayer(MenuLayer *layer);
    MenuLayer *layer() const;

    // Adds an item under the item MainKey names (none, 0 or style Mu_MenuBar:
    // the menu bar), before the item nIndex names (none: at the end).
    // Failures show the error in a box titled "错误" and give nullptr.
    Menu *Add(const Variant &MainKey = 0, const Variant &nIndex = 0, int Style = 0, const QString &Key = QString(),
              int KeyIndex = -1, const Variant &Data = Variant(), const Variant &Image = 0,
              const Variant &HotImage = 0, int Shortcut = 0, const QString &ToolTip = QString(), bool Value = false,
              bool Enabled = true, int BreakStyle = 0, bool OwnerDraw = true, bool RadioCheck = false,
              bool Default = false);
    // Position 1 to Count (numeric) or key; an unknown key shows its error
    // in a box titled "错误" and gives nullptr.
    Menu *Item(const Variant &nIndex, int KeyIndex = -1) const;
    int Count() const;
    // Throws MenuError for an unknown key or position.
    void Remove(const Variant &nIndex, int KeyIndex = -1);
    void Clear();
    QList<Menu *> NewEnum() const;
    // Adds an item to the control's system menu, at the end (Index below 0)
    // or at position Index.
    Menu *Add2Sys(int Index = -1, int Style = 0, const QString &Key = QString(), int KeyIndex = -1,
                  const Variant &Text = Variant(), const Variant &Image = 0, const Variant &HotImage = 0,
                  int Shortcut = 0, const QString &ToolTip = QString(), bool Value = false, bool Enabled = true,
                  int BreakStyle = 0, bool OwnerDraw = true, bool RadioCheck = false);

    // Look-ups of the control (hashed, no message boxes).
    Menu *byCommand(qint32 id) const;        // the command registry
    Menu *byPopup(qint32 hMenu) const;       // the first item whose pop-up this is
    // The item a key or position names, nullptr when none.
    Menu *find(const Variant &nIndex, int KeyIndex = -1) const;
    int indexOf(const Menu *item) const;
    // The collection key of a key and key index.
    static QString composeKey(const QString &key, int keyIndex);

private:
    friend class Menu;
    // What a new item takes.
    struct NewItem
    {
        int style;
        QString key;
        int keyIndex;
        Variant data, image, hotImage;
        int shortcut;
        QString toolTip;
        bool value, enabled;
        int breakStyle;
        bool ownerDraw, radioCheck, isDefault;
        Menu *parent;
    };
    // A new item with the next identifier, in the collection and the
    // registry.
    Menu *enroll(const NewItem &a, const QString &composedKey);
    // A numeric key is refused with a message.
    static bool refusedKey(const QString &key);
    qint32 menuBar();
    Menu *placeholder(qint32 hMenu);
    void reindex();
    void releasePopups(bool keepCommands);
    // Makes the item's pop-up when it has none.
    void givePopup(Menu *item);
    static void box(const QString &text);

    QPointer<MenuLayer> m_layer;
    KeyedList<Menu> m_items;
    QHash<qint32, Menu *> m_registry;
    QHash<qint32, Menu *> m_popups;
    int m_nextId = 16385;
};

class Menu : public QObject
{
    Q_OBJECT
public:
    explicit Menu(QObject *parent = nullptr);

    int Height() const { return m_height; }
    void setHeight(int v) { m_height = v; }
    int Width() const { return m_width; }
    void setWidth(int v) { m_width = v; }
    QString ToolTip() const { return m_toolTip; }
    void setToolTip(const QString &v) { m_toolTip = v; }
    Variant HotImage() const { return m_hotImage; }
    void setHotImage(const Variant &v) { m_hotImage = v; }
    int KeyIndex() const { return m_keyIndex; }
    void setKeyIndex(int v) { m_keyIndex = v; }
    // Entries of this item's pop-up; -1 without one.
    int Children() const;
    // A child by position or key; shows "这菜单不包含子菜单！" for an item
    // without pop-up.
    Menu *Child(const Variant &nIndex, int KeyIndex = -1);
    int Shortcut() const { return m_shortcut; }
    void setShortcut(int v); // kept for styles 0 to 3 only
    bool Default() const;
    void setDefault(bool v);
    bool RadioCheck() const { return m_radioCheck; }
    void setRadioCheck(bool v);
    bool OwnerDraw() const { return m_ownerDraw; }
    void setOwnerDraw(bool v);
    Variant Tag() const { return m_tag; }
    void setTag(const Variant &v) { m_tag = v; }
    int BreakStyle() const { return m_breakStyle; }
    void setBreakStyle(int v);
    // The command identifier less 16384.
    int MenuID() const { return m_id - 16384; }
    Menu *Parent() const { return m_parent; }
    void setParentMenu(Menu *parent) { m_parent = parent; }
    qint32 hMenu() const { return m_hMenu; }
    int Style() const { return m_style; }
    void setStyle(int v) { m_style = v; }
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool v);
    bool Value() const { return m_value; }
    void setValue(bool v);
    Variant Image() const { return m_image; }
    void setImage(const Variant &v) { m_image = v; }
    int Index() const { return m_index; }
    void setIndex(int v) { m_index = v; }
    QString Key() const { return m_key; }
    void setKey(const QString &v) { m_key = v; }
    // A colour swatch's Data reads as the whole number its text starts with.
    Variant Data() const;
    void setData(const Variant &v);

    // Shows the item's pop-up (or its parent's menu) at (x, y) relative to
    // the host window, or at the mouse pointer for coordinates below 0.
    int PopupMenu(int flags = 0, int x = -1, int y = -1);
    // Moves the item under the item MainKey names.
    bool MoveTo(const Variant &MainKey, int POSITION = -1);
    bool Show(int POSITION = -1);
    bool Hide();

    // The command identifier.
    qint32 commandId() const { return m_id; }
    // The item's text in its menu: Data and the shortcut text.
    QString menuText() const;

private:
    friend class Menus;
    quint32 itemFlags(bool withSeparator) const;
    void refresh();
    // Stores a value shown in the menu and rewrites the entry.
    template<typename T>
    void change(T &field, const T &v)
    {
        field = v;
        refresh();
    }
    MenuLayer *layer() const;

    Menus *m_owner = nullptr;
    int m_height = 20;
    int m_width = 80;
    QString m_toolTip;
    Variant m_hotImage = 0;
    int m_keyIndex = -1;
    int m_shortcut = 0;
    bool m_default = false;
    bool m_radioCheck = false;
    bool m_ownerDraw = true;
    Variant m_tag;
    int m_breakStyle = 0;
    QPointer<Menu> m_parent;
    qint32 m_hMenu = 0;
    qint32 m_id = 0;
    int m_style = 0;
    bool m_enabled = true;
    bool m_value = false;
    Variant m_image = 0;
    int m_index = 0;
    QString m_key;
    Variant m_data;
    bool m_shown = true;
    int m_position = 0;
    KeyedList<Menu> m_children;
    bool m_childrenBuilt = false;
};

} // namespace TMenuEx
