/*
 * Gives a host form owner-drawn menus: it answers the form's menu messages by measuring and
 * drawing items, and turns clicks, mnemonics and shortcut keys into signals. Appearance settings
 * are gathered into one MenuLook, which updateLook refreshes and the renderer reads.
 * ReadProperties finds the host, restores settings and images, and at run time ends by attaching
 * message handling and a keyboard hook; from then on WindowProc and keyDown are the two entry
 * points. Both look items up in the menu collection, apply clickRule, and then emit, so a handler
 * sees the new check state. WriteProperties produces the same layout that ReadProperties takes
 * apart.
 */
#include "menuex.h"

#include "keyhook.h"
#include "menudefs.h"
#include "menulayer.h"

#include "platform/installation.h"
#include "platform/progid.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "platform/windowhandles.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <QtEndian>

// Stays outside the namespace because Q_INIT_RESOURCE declares a function of the global namespace
// and can't be used inside another one.
static void initMenuResources() { Q_INIT_RESOURCE(menu); }

namespace TMenuEx {

namespace {

// Held in 64 bits, so that combining it with an index stays positive until signedColour folds it:
// 0x80000004 is 2147483652 here and becomes -2147483644 as a stored colour number.
constexpr qint64 SystemColour = 0x80000000LL;
// Colour numbers are signed 32-bit values.
qint64 signedColour(qint64 v) { return qint64(qint32(quint32(v))); }

// Indexed by ColourSlot and copied whole into m_colours, so the order and the number of entries
// must match that enum. The stored "Color" text uses the same order, so moving an entry would also
// change the meaning of saved forms.
const qint64 DefaultColours[] = {
    0xFFFFFF,                          // HeadColor
    255,                               // HeadMiddleColor
    0,                                 // HeadTextColor
    signedColour(SystemColour | 0x04), // MenuBackColor: menu
    signedColour(SystemColour | 0x0D), // MenuHighlightColor: highlight
    signedColour(SystemColour | 0x0D), // MenuHighlightEndColor: highlight
    signedColour(SystemColour | 0x0E), // MenuHighlightTextColor: highlight text
    signedColour(SystemColour | 0x07), // MenuTextColor: menu text
    0,                                 // TextColor
    0xFFFF,                            // TextEndColor
    255,                               // TextStartColor
};

// attach and detach both walk this list, so a message added here is also released. It needs a case
// in WindowProc to have an effect.
const int HostMessages[] = {WM::COMMAND,    WM::SYSCOMMAND, WM::DRAWITEM,     WM::MEASUREITEM,
                            WM::MENUSELECT, WM::MENUCHAR,   WM::INITMENUPOPUP};

// Writes the low byte first whatever the machine's byte order, so stored properties can move
// between machines: "A" becomes the bytes 41 00.
QByteArray utf16le(const QString &text)
{
    // The buffer may start uninitialised because the loop fills both bytes of each character.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), out.data() + 2 * i);
    return out;
}

QString fromUtf16le(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size() / 2);
    // The test on i + 1 drops an odd last byte instead of reading past the end: 5 bytes give 2
    // characters.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        out.append(QChar(qFromLittleEndian<quint16>(bytes.constData() + i)));
    return out;
}

// The values of a text of values each ended by a character 0; a last value
// without its character 0 is left out.
QStringList terminatedValues(const QString &text)
{
    // Splitting leaves one extra piece after the last character 0: "2", 0, "a", 0 splits into "2",
    // "a" and an empty text. An empty input still gives one piece, so removeLast has something to
    // remove and the result is an empty list.
    QStringList values = text.split(QChar(0));
    values.removeLast();
    return values;
}

QColor translated(qint64 colour) { return Units::vbColor(colour); }

} // namespace

// Builds a control with default settings but without a host. takeHost and attach run later, from
// InitProperties or ReadProperties, once the control has its place on a form.
MenuEx::MenuEx(QWidget *parent) : QWidget(parent)
{
    initMenuResources();
    setObjectName(QStringLiteral("MenuEx"));
    m_layer = new MenuLayer(this);
    // The painter reads m_look each time it is called, so a property change needs no new painter.
    // When the owner draws the items itself, the panel is left to it as well.
    m_layer->setPanelPainter([this](QPainter &p, const QSize &client) {
        if (!m_ownerDrawEvent)
            Render::menuPanel(p, client, m_look);
    });
    m_images = new TMenuEx::Images(this);
    // m_colours has no initialiser of its own, so it must be filled before updateLook reads it at
    // the end of the constructor.
    std::copy(std::begin(DefaultColours), std::end(DefaultColours), m_colours);
    m_checkIcon = builtInIcon(QStringLiteral("check"));
    m_radioIcon = builtInIcon(QStringLiteral("radio"));
    m_disabledIcon = builtInIcon(QStringLiteral("disabled"));
    setFixedSize(28, 28); // 420 x 420 twips
    updateLook();
}

// Takes things down in order of use: first the message handling and the hook, so that no event
// reaches a half-destroyed control, then the menus, which are bound to the layer, then the menu
// bar, and last the layer itself.
MenuEx::~MenuEx()
{
    detach();
    delete m_menus.data();
    if (m_layer) {
        if (const qint32 bar = m_layer->GetMenu())
            m_layer->DestroyMenu(bar);
        delete m_layer;
        m_layer = nullptr;
    }
}

Picture MenuEx::builtInIcon(const QString &name)
{
    initMenuResources();
    return Picture::icon(QImage(QStringLiteral(":/tmenuex/icons/%1.png").arg(name)));
}

qint32 MenuEx::hostHandle() const { return m_host ? WindowHandles::handleOf(m_host) : 0; }

void MenuEx::changed(const char *name) { emit PropertyChanged(QString::fromLatin1(name)); }

// Folding to 32 bits first makes both spellings of a system colour store the same number:
// 0x8000000D and -2147483635 end up equal.
void MenuEx::setColour(ColourSlot s, qint64 v, const char *name) { setLooked(m_colours[s], signedColour(v), name); }

// Copies the settings into the look that measuring and drawing use. Code that sets such a field
// directly, as InitProperties and ReadProperties do, must call this afterwards or the menus keep
// the earlier look. The font and the application palette are sampled at the moment of the call.
void MenuEx::updateLook()
{
    MenuLook &l = m_look;
    l.HighlightStyle = m_highlightStyle;
    l.IconStyle = m_iconStyle;
    l.AutoSize = m_autoSize;
    l.Popup = m_popup;
    l.Text = m_text;
    l.TextAlign = m_textAlign;
    l.picture = m_picture;
    l.background = m_background;
    l.tiledBackground = m_tiled;
    l.head = translated(colour(Head));
    l.headMiddle = translated(colour(HeadMiddle));
    l.headText = translated(colour(HeadText));
    l.menuBack = translated(colour(MenuBack));
    l.highlight = translated(colour(Highlight));
    l.highlightEnd = translated(colour(HighlightEnd));
    l.highlightText = translated(colour(HighlightText));
    l.menuText = translated(colour(MenuText));
    l.textColour = translated(colour(TextColour));
    l.textEnd = translated(colour(TextEnd));
    l.textStart = translated(colour(TextStart));
    l.checkIcon = m_checkIcon;
    l.radioIcon = m_radioIcon;
    l.disabledIcon = m_disabledIcon;
    l.setFonts(font(), font());
    l.palette = QApplication::palette();
}

// Creates the collection on first use and binds it to the layer before anyone can add an item. The
// message handlers mostly test m_menus instead, so that a form without menus doesn't get a
// collection just by receiving a message.
TMenuEx::Menus *MenuEx::Menus()
{
    if (!m_menus) {
        m_menus = new TMenuEx::Menus(this);
        m_menus->bindLayer(m_layer);
    }
    return m_menus;
}

void MenuEx::setMenus(TMenuEx::Menus *menus)
{
    // Must come before the delete below: assigning the current collection again would otherwise
    // destroy the very object being assigned.
    if (menus == m_menus)
        return;
    // Only a collection that is a child of this control is deleted here; one with another parent
    // stays with that parent. Null is accepted too, and the next call of Menus() then creates a
    // fresh collection.
    if (m_menus && m_menus->parent() == this)
        delete m_menus.data();
    m_menus = menus;
    if (menus) {
        // A collection without a parent, such as one made through its ProgID, is adopted and so
        // lives no longer than the control.
        if (!menus->parent())
            menus->setParent(this);
        menus->bindLayer(m_layer);
    }
    changed("Menus");
}

void MenuEx::setBackground(const TMenuEx::Picture &p)
{
    setLooked(m_background, p, "Background");
}

void MenuEx::setText(const QString &v)
{
    setLooked(m_text, v, "Text");
}

void MenuEx::setTextAlign(int v) { setLooked(m_textAlign, v, "TextAlign"); }

void MenuEx::setAutoSize(bool v) { setLooked(m_autoSize, v, "AutoSize"); }

void MenuEx::setPopup(bool v) { setLooked(m_popup, v, "Popup"); }

void MenuEx::setHighlightStyle(int v) { setLooked(m_highlightStyle, v, "HighlightStyle"); }

void MenuEx::setIconStyle(int v) { setLooked(m_iconStyle, qBound(0, v, 2), "IconStyle"); }

void MenuEx::setCheckIcon(const TMenuEx::Picture &p)
{
    setLooked(m_checkIcon, p.isNull() ? builtInIcon(QStringLiteral("check")) : p, "CheckIcon");
}

void MenuEx::setDisabledIcon(const TMenuEx::Picture &p)
{
    setLooked(m_disabledIcon, p.isNull() ? builtInIcon(QStringLiteral("disabled")) : p, "DisabledIcon");
}

void MenuEx::setRadioIcon(const TMenuEx::Picture &p)
{
    setLooked(m_radioIcon, p.isNull() ? builtInIcon(QStringLiteral("radio")) : p, "RadioIcon");
}

void MenuEx::setOwernDrawEvent(bool v)
{
    // This flag and m_measureEvent are tested directly when an item is drawn or measured and are
    // not part of MenuLook, so these two setters don't refresh the look.
    m_ownerDrawEvent = v;
    changed("OwernDrawEvent");
}

void MenuEx::setMeasureEvent(bool v)
{
    m_measureEvent = v;
    changed("MeasureEvent");
}

void MenuEx::setPicture(const TMenuEx::Picture &p)
{
    setLooked(m_picture, p, "Picture");
}

bool MenuEx::DelSysMenu(int POSITION, qint32 &hwnd)
{
    if (hwnd == 0)
        hwnd = hostHandle();
    // Only the host's own system menu can be changed. The test for 0 is still needed after the
    // substitution above: without a host both handles are 0 and would compare equal.
    if (hwnd == 0 || hwnd != hostHandle())
        return false;
    return m_layer->RemoveMenu(m_layer->GetSystemMenu(), POSITION, MF::BYPOSITION);
}

// ---------------------------------------------------------------------------
// Properties

void MenuEx::takeHost()
{
    // The form the control sits on: the top-level window, or a form inside
    // a sub-window of the main window.
    QWidget *w = parentWidget();
    // Climbs until it meets a window or a widget placed directly in an MDI sub-window. The second
    // test is needed because such a form is not a window itself, and the climb would otherwise end
    // at the main window. A control without a parent gets a null host, and attach then does
    // nothing.
    while (w && !w->isWindow() && !(w->parentWidget() && w->parentWidget()->inherits("QMdiSubWindow")))
        w = w->parentWidget();
    m_host = w;
    m_layer->setHost(w);
}

// Prepares one screen-sized image covered with copies of the background picture. The old image is
// cleared first, so a missing or empty picture leaves no tiling behind.
void MenuEx::tileBackground()
{
    m_tiled = QImage();
    if (m_background.isNull())
        return;
    const int tw = m_background.pixelWidth(), th = m_background.pixelHeight();
    if (tw <= 0 || th <= 0)
        return;
    // There may be no primary screen, hence the fixed size to fall back on.
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1024, 768);
    m_tiled = QImage(screen, QImage::Format_RGB32);
    // The format has no alpha channel, so this white is what transparent parts of the picture
    // show.
    m_tiled.fill(Qt::white);
    QPainter p(&m_tiled);
    // Steps by the picture's size and lets the image edge cut the last copies: on 1920 x 1080, a
    // 500 x 300 picture starts at x = 0, 500, 1000, 1500 and y = 0, 300, 600, 900, which makes 16
    // copies.
    for (int x = 0; x < screen.width(); x += tw)
        for (int y = 0; y < screen.height(); y += th)
            p.drawImage(QRect(x, y, tw, th), m_background.image());
}

// Sets the fields directly rather than through the setters, so the look is rebuilt once at the end
// and no PropertyChanged is emitted for a new control.
void MenuEx::InitProperties()
{
    m_background = TMenuEx::Picture();
    m_picture = TMenuEx::Picture();
    m_text.clear();
    m_textAlign = Mu_Bottom;
    m_autoSize = m_popup = false;
    m_highlightStyle = Mu_Gradient;
    m_iconStyle = Mu_Thin;
    m_ownerDrawEvent = m_measureEvent = false;
    std::copy(std::begin(DefaultColours), std::end(DefaultColours), m_colours);
    takeHost();
    m_checkIcon = builtInIcon(QStringLiteral("check"));
    m_radioIcon = builtInIcon(QStringLiteral("radio"));
    m_disabledIcon = builtInIcon(QStringLiteral("disabled"));
    m_tiled = QImage();
    updateLook();
}

// Attaching comes last, so the first message or key finds settings, images and icons complete.
// setUserMode must therefore be called before this method; a later call neither attaches nor
// detaches.
void MenuEx::ReadProperties(const QVariantMap &bag)
{
    takeHost();
    m_picture = TMenuEx::Picture::fromPng(bag.value(QStringLiteral("Picture")).toByteArray());
    m_background = TMenuEx::Picture::fromPng(bag.value(QStringLiteral("Background")).toByteArray());
    tileBackground();

    m_text = bag.value(QStringLiteral("Text")).toString();
    // The fallback values here and below must equal the ones WriteProperties leaves out as
    // defaults. If they differed, a property omitted on saving would come back changed.
    m_textAlign = bag.value(QStringLiteral("TextAlign"), 0).toInt();
    m_autoSize = bag.value(QStringLiteral("AutoSize"), false).toBool();
    m_popup = bag.value(QStringLiteral("Popup"), false).toBool();
    m_highlightStyle = bag.value(QStringLiteral("HighlightStyle"), 1).toInt();
    m_iconStyle = qBound(0, bag.value(QStringLiteral("IconStyle"), 0).toInt(), 2);
    m_ownerDrawEvent = bag.value(QStringLiteral("OwernDrawEvent"), false).toBool();
    m_measureEvent = bag.value(QStringLiteral("MeasureEvent"), false).toBool();

    // Colours: each value ended by a character 0; a value without it keeps
    // its default, one that is not a number reads 0.
    std::copy(std::begin(DefaultColours), std::end(DefaultColours), m_colours);
    const QStringList colours = terminatedValues(fromUtf16le(bag.value(QStringLiteral("Color")).toByteArray()));
    // For example, the values "16777215" and "red" put 16777215 in slot 0 and 0 in slot 1, while
    // slots 2 to 10 keep their defaults. Values beyond the last slot are ignored.
    for (int i = 0; i < ColourCount && i < colours.size(); ++i)
        m_colours[i] = vb::IsNumeric(colours.at(i)) ? signedColour(qint64(vb::Val(colours.at(i)))) : 0;

    // Images: keys and tags from "ImageKey", pictures from "ImagePic" one
    // after the other. Damaged picture bytes end the reading there; the
    // images read so far stay.
    m_images->Clear();
    const QByteArray pics = bag.value(QStringLiteral("ImagePic")).toByteArray();
    const QStringList keys = terminatedValues(fromUtf16le(bag.value(QStringLiteral("ImageKey")).toByteArray()));
    // The first value is the number of images; a key and a tag follow for each. Image i has its
    // key at 1 + 2i and its tag at 2 + 2i, so the second image (i = 1) uses values 3 and 4.
    const int count = keys.isEmpty() ? 0 : int(vb::Val(keys.first()));
    int offset = 0;
    bool damaged = false;
    for (int i = 0; i < count; ++i) {
        // The count promises more images than there are keys. This is treated like damaged bytes,
        // because the position of the state icons after the images is then unknown.
        if (1 + 2 * i >= keys.size()) {
            damaged = true;
            break;
        }
        TMenuEx::Picture pic;
        // The pictures lie back to back without an index, so the length of each one is the only
        // way to find the next. A negative length means it could not be read, and offset stays
        // where it was.
        const int length = PictureBytes::read(pics, offset, &pic);
        if (length < 0) {
            damaged = true;
            break;
        }
        offset += length;
        // The tag of the last image may be missing from the text; it then becomes an empty Variant
        // while the image itself is kept.
        if (TMenuEx::Image *image = m_images->Add(0, keys.at(1 + 2 * i), pic, -1))
            image->setTag(1 + 2 * i + 1 < keys.size() ? Variant(keys.at(2 + 2 * i)) : Variant());
    }

    // The state icons follow the images; what is missing is built in.
    TMenuEx::Picture *icons[] = {&m_checkIcon, &m_radioIcon, &m_disabledIcon};
    // Check, radio, disabled is the order in which WriteProperties appends the icons; the two must
    // change together.
    const QString names[] = {QStringLiteral("check"), QStringLiteral("radio"), QStringLiteral("disabled")};
    for (int i = 0; i < 3; ++i) {
        TMenuEx::Picture pic;
        // With no bytes left, pic stays null and the built-in icon is taken. Once a read fails,
        // the remaining icons are built in too, since no later offset can be relied on.
        if (!damaged && offset < pics.size()) {
            const int length = PictureBytes::read(pics, offset, &pic);
            if (length < 0)
                damaged = true;
            else
                offset += length;
        }
        *icons[i] = damaged || pic.isNull() ? builtInIcon(names[i]) : pic;
    }
    updateLook();

    // In design mode the control stays visible and unattached, so paintEvent shows its toolbox
    // picture on the form.
    if (m_userMode) {
        hide();
        attach();
    }
}

QList<QPair<QString, QVariant>> MenuEx::WriteProperties() const
{
    QList<QPair<QString, QVariant>> out;
    // Keeps the order of the calls, which a map would lose. The value is computed even when it is
    // then left out as a default.
    auto put = [&](const char *key, const QVariant &value, bool isDefault) {
        if (!isDefault)
            out.append({QString::fromLatin1(key), value});
    };
    put("Background", m_background.toPng(), m_background.isNull());
    put("Text", m_text, m_text.isEmpty());
    put("TextAlign", m_textAlign, m_textAlign == 0);
    put("AutoSize", m_autoSize, !m_autoSize);
    put("Popup", m_popup, !m_popup);
    put("HighlightStyle", m_highlightStyle, m_highlightStyle == 1);
    put("IconStyle", m_iconStyle, m_iconStyle == 0);
    QString colours;
    for (int i = 0; i < ColourCount; ++i)
        colours += QString::number(m_colours[i]) + QChar(0);
    put("Color", utf16le(colours), false);
    // Pictures go into one byte array and keys with tags into one text. Both loops follow the same
    // image order, because ReadProperties pairs them by position alone.
    if (m_images->Count() > 0) {
        QByteArray pics;
        int offset = 0;
        QString keys = QString::number(m_images->Count()) + QChar(0);
        for (TMenuEx::Image *image : m_images->NewEnum()) {
            offset += PictureBytes::write(image->picture(), pics, offset, -1);
            // Key and tag must not contain a character 0 themselves: it ends a value, so all later
            // pairs would shift.
            keys += image->Key() + QChar(0) + image->Tag().toText() + QChar(0);
        }
        for (const TMenuEx::Picture *icon : {&m_checkIcon, &m_radioIcon, &m_disabledIcon})
            offset += PictureBytes::write(*icon, pics, offset, -1);
        // Cuts the array to the bytes counted, so that the reader's comparison of offset with the
        // size ends right after the third icon.
        pics.truncate(offset);
        put("ImagePic", pics, false);
        put("ImageKey", utf16le(keys), false);
    }
    put("OwernDrawEvent", m_ownerDrawEvent, !m_ownerDrawEvent);
    put("MeasureEvent", m_measureEvent, !m_measureEvent);
    put("Picture", m_picture.toPng(), m_picture.isNull());
    return out;
}

// ---------------------------------------------------------------------------
// The host window

void MenuEx::attach()
{
    // A repeated call leaves the existing hook and message handling in place instead of adding a
    // second set, which would report each key twice.
    if (m_attached || !m_host)
        return;
    const qint32 hwnd = hostHandle();
    for (int msg : HostMessages) {
        // Each message is tried by itself: a MenuError for one of them doesn't stop the others,
        // and the control counts as attached all the same.
        try {
            GSubclass::AttachMessage(this, hwnd, msg);
        } catch (const MenuError &) {
        }
    }
    m_hook = new SystemHook(this);
    connect(m_hook, &SystemHook::KeyDown, this, [this](int k, int s) { keyDown(k, s, false); });
    // A system key arrives without a shift state, so 0 is passed and the last argument tells
    // keyDown not to compare modifiers.
    connect(m_hook, &SystemHook::SystemKeyDown, this, [this](int k) { keyDown(k, 0, true); });
    m_hook->SetHook();
    m_attached = true;
}

void MenuEx::detach()
{
    if (!m_attached)
        return;
    delete m_hook;
    m_hook = nullptr;
    const qint32 hwnd = hostHandle();
    for (int msg : HostMessages)
        GSubclass::DetachMessage(this, hwnd, msg);
    m_attached = false;
}

// Looks for a command with this id first and for a pop-up with this handle second, so the command
// wins if a number fits both.
TMenuEx::Menu *MenuEx::identify(qint32 id) const
{
    if (!m_menus)
        return nullptr;
    if (TMenuEx::Menu *m = m_menus->byCommand(id))
        return m;
    return m_menus->byPopup(id);
}

// Chooses the object handed to signal handlers: the one the collection holds under the item's
// index, or the item itself if there is none.
TMenuEx::Menu *MenuEx::eventItem(TMenuEx::Menu *m) const
{
    if (!m || !m_menus)
        return nullptr;
    TMenuEx::Menu *at = m_menus->find(m->Index());
    return at ? at : m;
}

// Returns the items in collection order, which clickRule needs to tell neighbours. Handle 0 gives
// an empty list; otherwise it would match parents that have no pop-up.
QList<TMenuEx::Menu *> MenuEx::childrenOf(qint32 hMenu) const
{
    QList<TMenuEx::Menu *> out;
    if (!m_menus || !hMenu)
        return out;
    for (TMenuEx::Menu *m : m_menus->NewEnum())
        if (m->Parent() && m->Parent()->hMenu() == hMenu)
            out.append(m);
    return out;
}

// Updates the check state before the click is reported. A check item toggles; a group item is
// switched on and the rest of its group off, like radio buttons. Other styles are left alone.
void MenuEx::clickRule(TMenuEx::Menu *m)
{
    if (m->Style() == Mu_Check) {
        m->setValue(!m->Value());
    } else if (m->Style() == Mu_CheckGroup && m->Parent()) {
        const QList<TMenuEx::Menu *> kids = childrenOf(m->Parent()->hMenu());
        int f = -1;
        for (int i = 0; i < kids.size(); ++i)
            if (kids.at(i)->commandId() == m->commandId())
                f = i;
        if (f < 0)
            return;
        // A group is an unbroken run of Mu_CheckGroup siblings, and any other style ends it. With
        // siblings plain, group, group, group, separator, group and a click on number 2, first
        // becomes 1 and last 3: item 2 is set, 1 and 3 are cleared, and item 5 is untouched.
        int first = f, last = f;
        while (first > 0 && kids.at(first - 1)->Style() == Mu_CheckGroup)
            --first;
        while (last + 1 < kids.size() && kids.at(last + 1)->Style() == Mu_CheckGroup)
            ++last;
        for (int i = first; i <= last; ++i)
            kids.at(i)->setValue(i == f);
    }
}

ItemLook MenuEx::itemLook(TMenuEx::Menu *m) const
{
    ItemLook it;
    it.style = m->Style();
    // Data serves two purposes: text for a caption and a number for a colour. Both readings are
    // filled in, and the renderer can pick by style.
    it.data = m->Data().toText();
    it.colour = m->Data().toInt64();
    it.enabled = m->Enabled();
    it.value = m->Value();
    it.radioCheck = m->RadioCheck();
    it.isDefault = m->Default();
    it.shortcut = m->Shortcut();
    it.width = m->Width();
    it.height = m->Height();
    // An image name that is not in the collection leaves the picture in the look at its default.
    if (TMenuEx::Image *image = m_images->find(m->Image()))
        it.image = image->picture();
    if (TMenuEx::Image *image = m_images->find(m->HotImage()))
        it.hotImage = image->picture();
    return it;
}

// Fills width and height of the record, either from the MeasureItem signal or from the renderer.
// An id that matches no item leaves the record unchanged.
void MenuEx::measure(MeasureItemRecord &rec)
{
    TMenuEx::Menus *menus = Menus();
    const qint32 id = rec.itemID;
    if (m_measureEvent) {
        TMenuEx::Menu *a = menus->byPopup(id), *b = menus->byCommand(id);
        // The id can match a pop-up handle and a command id at once; the item with the lower index
        // is then taken. With a pop-up at index 5 and a command at index 3, the command is
        // reported.
        TMenuEx::Menu *m = a && (!b || a->Index() < b->Index()) ? a : b;
        if (!m)
            return;
        TMenuEx::MeasureItem mi;
        emit MeasureItem(eventItem(m), &mi);
        rec.itemWidth = mi.ItemWidth;
        rec.itemHeight = mi.ItemHeight;
        return;
    }
    QSize size;
    if (TMenuEx::Menu *p = menus->byPopup(id)) {
        // A menu-bar item keeps its look when it opens a pop-up.
        size = p->Style() == Mu_MenuBar ? Render::measureItem(m_look, itemLook(p))
                                        : Render::measureText(m_look, p->Data().toText(), 21,
                                                              Render::bandWidth(m_look), false);
    } else if (TMenuEx::Menu *c = menus->byCommand(id); c && !c->hMenu()) {
        size = Render::measureItem(m_look, itemLook(c));
    } else {
        return;
    }
    rec.itemWidth = size.width();
    rec.itemHeight = size.height();
}

// Draws one item, or hands the job to the DrawItem signal. The signal gets a position with width
// and height instead of edges: left 2 and right 150 become Left 2 and Width 148.
void MenuEx::draw(DrawItemRecord &rec)
{
    TMenuEx::Menu *m = identify(rec.itemID);
    if (!m)
        return;
    if (m_ownerDrawEvent) {
        TMenuEx::DrawItem di;
        di.hDC = rec.hDC;
        di.Data = rec.itemData;
        di.hwnd = rec.hwndItem;
        di.Action = rec.itemAction;
        di.Left = rec.left;
        di.Top = rec.top;
        di.Width = rec.right - rec.left;
        di.Height = rec.bottom - rec.top;
        di.Selected = rec.itemState & ODS::SELECTED;
        di.Checked = rec.itemState & ODS::CHECKED;
        di.Enabled = !(rec.itemState & ODS::GRAYED);
        emit DrawItem(eventItem(m), &di);
        return;
    }
    QPainter *p = DeviceContexts::painterOf(rec.hDC);
    if (!p)
        return;
    // The painter belongs to the device context, not to this method, so its state is put back for
    // whatever is drawn with it next.
    p->save();
    Render::item(*p, QRect(rec.left, rec.top, rec.right - rec.left, rec.bottom - rec.top), rec.itemState, m_look,
                 itemLook(m));
    p->restore();
}

// Finds the item of the open pop-up whose mnemonic was typed. It relies on WM::INITMENUPOPUP
// having stored that pop-up in m_lastPopup, which turns null if the item is deleted. The first
// enabled match wins.
qint64 MenuEx::menuChar(qint64 wParam)
{
    if (hiWord(wParam) & MF::SYSMENU)
        return 0;
    TMenuEx::Menu *popup = m_lastPopup;
    if (!popup)
        return 0;
    // Upper case makes the comparison independent of Shift and Caps Lock, provided mnemonicOf also
    // yields upper case.
    const QString typed = QString(QChar(char16_t(loWord(wParam)))).toUpper();
    for (TMenuEx::Menu *child : childrenOf(popup->hMenu())) {
        if (mnemonicOf(child->Data().toText()) != typed || child->Style() > Mu_Color || !child->Enabled())
            continue;
        // Chosen by its mnemonic as by a click.
        clickRule(child);
        emit MenuClick(eventItem(child));
        m_layer->HiliteMenuItem(m_layer->GetMenu(), child->commandId(), MF::BYCOMMAND | MF::HILITE);
        // The action goes in the high word, where the menu code expects it; this one closes the
        // menu. The 0 returned elsewhere leaves the character unhandled.
        return makeWParam(0, MNC::CLOSE);
    }
    return 0;
}

// Dispatches the messages named in HostMessages. Measuring and drawing answer through the record
// that lParam points to, so the return value matters only for WM::MENUCHAR.
qint64 MenuEx::WindowProc(qint32, int iMsg, qint64 wParam, qint64 lParam)
{
    switch (iMsg) {
    case WM::MEASUREITEM:
        measure(*reinterpret_cast<MeasureItemRecord *>(lParam));
        break;
    case WM::DRAWITEM:
        draw(*reinterpret_cast<DrawItemRecord *>(lParam));
        break;
    case WM::COMMAND:
        // lParam is 0 when a command comes from a menu and holds a window handle when it comes
        // from a child control. Ids up to 16383 are left to the form's own commands.
        if (lParam == 0 && loWord(wParam) > 16383)
            if (TMenuEx::Menu *m = identify(qint32(loWord(wParam)))) {
                clickRule(m);
                emit MenuClick(eventItem(m));
            }
        break;
    case WM::SYSCOMMAND:
        // The predefined system commands start at 0xF000, which is 61440, so this limit keeps
        // Close, Move and the like from being taken for added items.
        if (loWord(wParam) < 60000 && loWord(wParam) > 0)
            if (TMenuEx::Menu *m = identify(qint32(loWord(wParam)))) {
                clickRule(m);
                emit SystemMenuClick(eventItem(m));
            }
        break;
    case WM::MENUSELECT: {
        const qint64 item = loWord(wParam);
        TMenuEx::Menu *m = nullptr;
        if (!m_menus)
            break;
        // The low word is a position if the entry opens a pop-up and a command id otherwise.
        // Command ids here start at 16384, so a smaller number is taken as a position in the menu
        // that lParam names.
        if (item < 16384)
            m = m_menus->byPopup(m_layer->GetSubMenu(qint32(lParam), int(item)));
        else
            m = m_menus->byCommand(qint32(item));
        // Titles, separators and disabled items can be passed over by the mouse but are not
        // reported as selected.
        if (!m || m->Style() == MU_Head || m->Style() == Mu_Separator || !m->Enabled())
            break;
        m_lastSelected = m->Index();
        emit MenuSelect(eventItem(m));
        break;
    }
    case WM::INITMENUPOPUP:
        if (m_menus)
            if (TMenuEx::Menu *m = m_menus->byPopup(qint32(wParam))) {
                // Remembered for menuChar, which is told the typed character but looks for it in
                // this pop-up.
                m_lastPopup = m;
                emit MenuPopup(eventItem(m));
            }
        break;
    case WM::MENUCHAR:
        return menuChar(wParam);
    default:
        break;
    }
    return 0;
}

void MenuEx::keyDown(int keyCode, int shift, bool system)
{
    // The hook can report keys while another window of the application is active; those must not
    // trigger this form's shortcuts.
    if (!m_host || QApplication::activeWindow() != m_host->window())
        return;
    // Key 32 is the space bar, so this is Alt+Space.
    if (system && keyCode == 32)
        m_layer->openSystemMenu();
    if (!m_menus)
        return;
    // Matches are collected before any handler runs, because a MenuClick handler may add or delete
    // items. The guarded pointers turn null for deleted ones, which the second loop skips.
    QList<QPointer<TMenuEx::Menu>> items;
    for (TMenuEx::Menu *m : m_menus->NewEnum())
        if (m->Shortcut() && (m->Shortcut() & 0xFF) == keyCode)
            items.append(m);
    for (const QPointer<TMenuEx::Menu> &m : items) {
        if (!m || m->Style() > Mu_Color || !m->Enabled())
            continue;
        // The low byte of a shortcut is the key and the next byte the modifiers, capped at 7.
        // Shortcut 0x0243 needs key 0x43 with shift 2; a modifier byte of 9 is compared as 7.
        // System keys skip this test, having no shift state.
        if (!system && qMin((m->Shortcut() >> 8) & 0xFF, 7) != shift)
            continue;
        clickRule(m);
        emit MenuClick(eventItem(m));
    }
}

// ---------------------------------------------------------------------------

void MenuEx::paintEvent(QPaintEvent *)
{
    // An attached control is hidden and has nothing to show. At design time, or without a host, it
    // draws its picture in a frame matching the fixed size of 28 x 28.
    if (m_userMode && m_attached)
        return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), builtInIcon(QStringLiteral("toolbox")).image());
    Draw::frame(p, QRect(0, 0, 28, 28), 2, Draw::BF_RECT, palette());
}

namespace {

// The about box's link: blue under the mouse, black elsewhere.
class LinkLabel : public QLabel
{
public:
    LinkLabel(const QString &address, QWidget *parent) : QLabel(address, parent), m_address(address)
    {
        setObjectName(QStringLiteral("lblLink"));
        setCursor(Qt::PointingHandCursor);
        setMouseTracking(true);
        setHot(false);
    }
    void setHot(bool hot) { setStyleSheet(hot ? QStringLiteral("color: blue") : QStringLiteral("color: black")); }

protected:
    void enterEvent(QEnterEvent *) override { setHot(true); }
    // fromUserInput completes an address that was configured without a scheme, so the desktop can
    // open it.
    void mousePressEvent(QMouseEvent *) override { QDesktopServices::openUrl(QUrl::fromUserInput(m_address)); }

private:
    QString m_address;
};

class AboutDialog : public QDialog
{
public:
    explicit AboutDialog(QWidget *parent) : QDialog(parent)
    {
        const QString title = QStringLiteral("TMenuEx");
        setObjectName(QStringLiteral("frmAbout"));
        setWindowTitle(QStringLiteral("关于 ") + title);
        // Without tracking, the dialog would get move events only while a button is held, and
        // mouseMoveEvent could not reset the link's colour.
        setMouseTracking(true);
        auto *icon = new QLabel(this);
        icon->setPixmap(QPixmap::fromImage(MenuEx::builtInIcon(QStringLiteral("toolbox")).image()));
        auto *lblTitle = new QLabel(title, this);
        lblTitle->setObjectName(QStringLiteral("lblTitle"));
        auto *lblVersion = new QLabel(QStringLiteral("版本 1.0.0"), this);
        lblVersion->setObjectName(QStringLiteral("lblVersion"));
        auto *ok = new QPushButton(QStringLiteral("确定"), this);
        ok->setObjectName(QStringLiteral("cmdOK"));
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        auto *text = new QVBoxLayout;
        text->addWidget(lblTitle);
        text->addWidget(lblVersion);
        const QString address = Installation::setting(QStringLiteral("menu_contact_address"));
        // Without a configured address there is no link and m_link stays null, which is why
        // mouseMoveEvent tests it.
        if (!address.isEmpty()) {
            m_link = new LinkLabel(address, this);
            text->addWidget(m_link);
        }
        auto *top = new QHBoxLayout;
        top->addWidget(icon, 0, Qt::AlignTop);
        top->addLayout(text, 1);
        // Passing the dialog as parent installs this as its layout; the nested layouts become
        // owned by it when added.
        auto *all = new QVBoxLayout(this);
        all->addLayout(top);
        all->addWidget(ok, 0, Qt::AlignRight);
    }

protected:
    void mouseMoveEvent(QMouseEvent *) override
    {
        if (m_link)
            m_link->setHot(false);
    }

private:
    LinkLabel *m_link = nullptr;
};

} // namespace

// Blocks until the dialog is closed, so the dialog can live on the stack.
void MenuEx::AboutBox()
{
    AboutDialog box(window());
    box.exec();
}

} // namespace TMenuEx

// Must run before objects are requested by these names. Each factory returns a new object without
// a parent, so whoever asks for it has to give it an owner; setMenus does this for a Menus
// collection.
void registerMenu()
{
    using namespace TMenuEx;
    ProgIdRegistry::registerClass(QStringLiteral("TMenuEx.MenuEx"), [] { return new MenuEx; });
    ProgIdRegistry::registerClass(QStringLiteral("TMenuEx.Menus"), [] { return new Menus; });
    ProgIdRegistry::registerClass(QStringLiteral("TMenuEx.Menu"), [] { return new Menu; });
    ProgIdRegistry::registerClass(QStringLiteral("TMenuEx.Images"), [] { return new Images; });
    ProgIdRegistry::registerClass(QStringLiteral("TMenuEx.Image"), [] { return new Image; });
    ProgIdRegistry::registerClass(QStringLiteral("TMenuEx.DrawItem"), [] { return new DrawItem; });
    ProgIdRegistry::registerClass(QStringLiteral("TMenuEx.MeasureItem"), [] { return new MeasureItem; });
    ProgIdRegistry::registerClass(QStringLiteral("TMenuEx.ISubclass"), [] { return new Subclass; });
}
