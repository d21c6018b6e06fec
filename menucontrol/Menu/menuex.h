#pragma once
// MenuEx: the control a form places once to get owner-drawn menus with
// pictures, a side band, title bars, colour swatches and shortcut keys.
//
// Its Menus build the form's menu bar and pop-ups, its Images hold the
// pictures items name, and its appearance properties decide how items are
// measured and drawn. After ReadProperties at run time the control attaches
// to its host form (the window it sits on) for the seven menu messages and
// watches the keyboard for shortcuts while the form is the active window.
// It is hidden at run time.
//
// Host, menu bar, menus and command registry belong to the instance: two
// controls on two forms keep their menus apart.
//
// Colours are colour numbers (0x00BBGGRR, or 0x800000nn for a system
// colour); drawing uses them translated to red, green and blue.

#include "drawcontext.h"
#include "menudefs.h"
#include "images.h"
#include "menus.h"
#include "renderer.h"
#include "subclass.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace TMenuEx {

class MenuLayer;
class SystemHook;

class MenuEx : public QWidget, public ISubclass
{
    Q_OBJECT
public:
    explicit MenuEx(QWidget *parent = nullptr);
    ~MenuEx() override;

    // Removes the entry at POSITION of the system menu of window hwnd (0:
    // the host, whose handle is written back).
    bool DelSysMenu(int POSITION, qint32 &hwnd);
    TMenuEx::Menus *Menus();
    void setMenus(TMenuEx::Menus *menus);
    TMenuEx::Picture Background() const { return m_background; }
    void setBackground(const TMenuEx::Picture &p);
    qint64 TextEndColor() const { return colour(TextEnd); }
    void setTextEndColor(qint64 v) { setColour(TextEnd, v, "TextEndColor"); }
    qint64 TextStartColor() const { return colour(TextStart); }
    void setTextStartColor(qint64 v) { setColour(TextStart, v, "TextStartColor"); }
    qint64 TextColor() const { return colour(TextColour); }
    void setTextColor(qint64 v) { setColour(TextColour, v, "TextColor"); }
    QString Text() const { return m_text; }
    void setText(const QString &v);
    int TextAlign() const { return m_textAlign; }
    void setTextAlign(int v);
    qint64 MenuHighlightEndColor() const { return colour(HighlightEnd); }
    void setMenuHighlightEndColor(qint64 v) { setColour(HighlightEnd, v, "MenuHighlightEndColor"); }
    qint64 MenuHighlightColor() const { return colour(Highlight); }
    void setMenuHighlightColor(qint64 v) { setColour(Highlight, v, "MenuHighlightColor"); }
    qint64 MenuHighlightTextColor() const { return colour(HighlightText); }
    void setMenuHighlightTextColor(qint64 v) { setColour(HighlightText, v, "MenuHighlightTextColor"); }
    qint64 MenuTextColor() const { return colour(MenuText); }
    void setMenuTextColor(qint64 v) { setColour(MenuText, v, "MenuTextColor"); }
    qint64 MenuBackColor() const { return colour(MenuBack); }
    void setMenuBackColor(qint64 v) { setColour(MenuBack, v, "MenuBackColor"); }
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool v);
    bool Popup() const { return m_popup; }
    void setPopup(bool v);
    int HighlightStyle() const { return m_highlightStyle; }
    void setHighlightStyle(int v);
    TMenuEx::Images *Images() const { return m_images; }
    // Assigning another collection keeps the control's own.
    void setImages(TMenuEx::Images *) {}
    qint64 HeadColor() const { return colour(Head); }
    void setHeadColor(qint64 v) { setColour(Head, v, "HeadColor"); }
    qint64 HeadMiddleColor() const { return colour(HeadMiddle); }
    void setHeadMiddleColor(qint64 v) { setColour(HeadMiddle, v, "HeadMiddleColor"); }
    int IconStyle() const { return m_iconStyle; }
    void setIconStyle(int v); // above 2 is stored as 2, below 0 as 0
    qint64 HeadTextColor() const { return colour(HeadText); }
    void setHeadTextColor(qint64 v) { setColour(HeadText, v, "HeadTextColor"); }
    // A missing picture sets the built-in icon back.
    TMenuEx::Picture CheckIcon() const { return m_checkIcon; }
    void setCheckIcon(const TMenuEx::Picture &p);
    TMenuEx::Picture DisabledIcon() const { return m_disabledIcon; }
    void setDisabledIcon(const TMenuEx::Picture &p);
    TMenuEx::Picture RadioIcon() const { return m_radioIcon; }
    void setRadioIcon(const TMenuEx::Picture &p);
    bool OwernDrawEvent() const { return m_ownerDrawEvent; }
    void setOwernDrawEvent(bool v);
    bool MeasureEvent() const { return m_measureEvent; }
    void setMeasureEvent(bool v);
    TMenuEx::Picture Picture() const { return m_picture; }
    void setPicture(const TMenuEx::Picture &p);
    // Shows the about box modally.
    void AboutBox();

    // Design time: a new control takes every default and attaches nothing.
    void InitProperties();
    // Stored properties in the order written, defaults left out.
    QList<QPair<QString, QVariant>> WriteProperties() const;
    // Restores stored properties and, at run time, attaches to the host.
    void ReadProperties(const QVariantMap &bag);
    // Run time (the default) or design time.
    bool UserMode() const { return m_userMode; }
    void setUserMode(bool v) { m_userMode = v; }

    // The client of the host window: it pre-processes.
    int MsgResponse() const override { return emrPreprocess; }
    void setMsgResponse(int) override {}
    qint64 WindowProc(qint32 hwnd, int iMsg, qint64 wParam, qint64 lParam) override;

    // The host window's handle; the menus on Qt; the look drawing uses.
    qint32 hostHandle() const;
    MenuLayer *layer() const { return m_layer; }
    const MenuLook &look() const { return m_look; }
    bool isAttached() const { return m_attached; }
    // The built-in state icons.
    static TMenuEx::Picture builtInIcon(const QString &name);

signals:
    void MenuClick(TMenuEx::Menu *Item);
    void MenuSelect(TMenuEx::Menu *Item);
    void SystemMenuClick(TMenuEx::Menu *Item);
    void MenuPopup(TMenuEx::Menu *Item);
    void DrawItem(TMenuEx::Menu *Item, TMenuEx::DrawItem *DrawItem);
    void MeasureItem(TMenuEx::Menu *Item, TMenuEx::MeasureItem *MeasureItem);
    // A property changed (for the host's property store).
    void PropertyChanged(const QString &name);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    enum ColourSlot {
        Head, HeadMiddle, HeadText, MenuBack, Highlight, HighlightEnd, HighlightText, MenuText, TextColour,
        TextEnd, TextStart, ColourCount
    };
    qint64 colour(ColourSlot s) const { return m_colours[s]; }
    void setColour(ColourSlot s, qint64 v, const char *name);
    void updateLook();
    void takeHost();
    void tileBackground();
    void attach();
    void detach();
    TMenuEx::Menu *identify(qint32 id) const;
    TMenuEx::Menu *eventItem(TMenuEx::Menu *m) const;
    void clickRule(TMenuEx::Menu *m);
    QList<TMenuEx::Menu *> childrenOf(qint32 hMenu) const;
    ItemLook itemLook(TMenuEx::Menu *m) const;
    void measure(MeasureItemRecord &rec);
    void draw(DrawItemRecord &rec);
    qint64 menuChar(qint64 wParam);
    void keyDown(int keyCode, int shift, bool system);
    void changed(const char *name);
    // Stores a property that the drawing uses and reports the change.
    template<typename T>
    void setLooked(T &field, const T &v, const char *name)
    {
        field = v;
        updateLook();
        changed(name);
    }

    MenuLayer *m_layer = nullptr;
    SystemHook *m_hook = nullptr;
    QPointer<QWidget> m_host;
    QPointer<TMenuEx::Menus> m_menus;
    TMenuEx::Images *m_images = nullptr;
    qint64 m_colours[ColourCount];
    QString m_text;
    int m_textAlign = Mu_Bottom;
    bool m_autoSize = false;
    bool m_popup = false;
    int m_highlightStyle = Mu_Gradient;
    int m_iconStyle = Mu_Thin;
    bool m_ownerDrawEvent = false;
    bool m_measureEvent = false;
    TMenuEx::Picture m_background;
    TMenuEx::Picture m_picture;
    TMenuEx::Picture m_checkIcon, m_radioIcon, m_disabledIcon;
    QImage m_tiled;
    MenuLook m_look;
    bool m_userMode = true;
    bool m_attached = false;
    QPointer<TMenuEx::Menu> m_lastPopup;
    int m_lastSelected = 0;
};

} // namespace TMenuEx

// Registers the ProgIDs "TMenuEx.MenuEx", "TMenuEx.Menus", "TMenuEx.Menu",
// "TMenuEx.Images", "TMenuEx.Image", "TMenuEx.DrawItem",
// "TMenuEx.MeasureItem" and "TMenuEx.ISubclass".
void registerMenu();
