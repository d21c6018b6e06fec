/*
 * Implements a push button that lays out its picture and caption in twips and converts to pixels
 * only when painting. Mouse, keyboard and focus handlers and the property setters change a few
 * shared state fields and ask for a repaint; paintEvent then computes the layout afresh from those
 * fields and draws it. The mouse, Space, Enter, the access key and setValue all end in the same
 * Click signal. The cached letter size feeds every margin and line height, so it has to be
 * measured again whenever the font changes.
 */
#include "buttoncore.h"

#include "platform/units.h"
#include "platform/windowhandles.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>

namespace {

// Layout sizes, including the two constants below, are in twips; dividing by this gives pixels.
constexpr float Twips = float(Units::TwipsPerPixel);
constexpr float EdgeInset = 10;   // edge lines stand this far inside the control
constexpr float PressOffset = 20; // the content moves right and down by this while pressed
const QColor DisabledCaption(224, 224, 224);

float toPixels(float twips) { return twips / Twips; }
int toWholePixels(float twips) { return Units::twipsToPixels(twips); }

// Builds a bit mask: left 1, right 2, middle 4, so left and middle together give 5.
int vbButtons(Qt::MouseButtons b)
{
    int r = 0;
    if (b & Qt::LeftButton)
        r |= 1;
    if (b & Qt::RightButton)
        r |= 2;
    if (b & Qt::MiddleButton)
        r |= 4;
    return r;
}

// Shift 1, Ctrl 2, Alt 4, added together: Ctrl with Alt gives 6.
int vbShift(Qt::KeyboardModifiers m)
{
    int r = 0;
    if (m & Qt::ShiftModifier)
        r |= 1;
    if (m & Qt::ControlModifier)
        r |= 2;
    if (m & Qt::AltModifier)
        r |= 4;
    return r;
}

// WriteProperties leaves out a colour equal to this one and ReadProperties puts it back, so both
// must take it from here.
QColor defaultBackColor() { return Units::systemColor(15); }

} // namespace

ButtonCore::ButtonCore(ButtonVariant variant, QWidget *parent)
    : QWidget(parent), m_variant(variant), m_backColor(defaultBackColor())
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is held, and mouseMoveEvent ignores
    // exactly those, so hovering would do nothing.
    setMouseTracking(true);
    // Tells Qt not to clear the background first; paintEvent keeps its side by filling the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    MeasureLetter();
    // Draw state 0 paints the edges in the background colour, 1 raised and 2 pressed. A flat
    // button rests at 0, the others at 1.
    m_drawState = m_appearance != BtnFlat ? 1 : 0;
    m_firstLeaveCheck.setSingleShot(true);
    m_firstLeaveCheck.setInterval(100);
    connect(&m_firstLeaveCheck, &QTimer::timeout, this, [this] {
        // The first look at the pointer: away from the button it counts as
        // leaving, whether or not it ever came in.
        if (!underMouse()) {
            m_borderStyle = BtnNoBorder;
            m_pointerOutside = true;
            emit MouseLeft();
            Redraw();
        }
    });
    if (m_variant == ButtonVariant::Nice)
        m_firstLeaveCheck.start();
}

ButtonCore::~ButtonCore()
{
    // The shortcut's parent is the form, not the button, so it could outlive the button and stay
    // registered there.
    delete m_shortcut;
}

// Makes the caption follow the object name until setCaption is called from elsewhere. The flag is
// also the guard that keeps a repeated call from connecting a second time while it is set.
void ButtonCore::InitProperties()
{
    if (!m_captionFollowsName) {
        m_captionFollowsName = true;
        connect(this, &QObject::objectNameChanged, this, [this](const QString &name) {
            if (m_captionFollowsName) {
                setCaption(name);
                // setCaption has just cleared the flag, so it is set again or the next rename
                // would be ignored.
                m_captionFollowsName = true;
            }
        });
    }
    setCaption(objectName());
    m_captionFollowsName = true;
}

void ButtonCore::setCaption(const QString &caption)
{
    m_captionFollowsName = false;
    m_caption = caption;
    // The character after the first "&" becomes the access key: "E&xit" gives "x". A caption
    // without "&", or with its only one at the end, has none.
    int amp = caption.indexOf(QLatin1Char('&'));
    m_accessKey = (amp >= 0 && amp + 1 < caption.size()) ? caption.mid(amp + 1, 1) : QString();
    updateShortcut();
    Redraw();
}

// The form the button sits on: its top-level window, or the form inside an
// MDI child window, so that forms in the main window each keep their own
// access keys.
QWidget *ButtonCore::formRoot()
{
    return WindowHandles::formOf(this);
}

// The access key works while the focus is anywhere on the button's form and
// the button is enabled and not hidden.
void ButtonCore::updateShortcut()
{
    const QKeySequence key = m_accessKey.isEmpty()
        ? QKeySequence() : QKeySequence(QStringLiteral("Alt+") + m_accessKey.toUpper());
    QWidget *root = formRoot();
    // A shortcut belongs to one form and one key, so a change of either replaces it; otherwise
    // only its enabled state is updated below.
    if (m_shortcut && (m_shortcut->parent() != root || m_shortcut->key() != key)) {
        delete m_shortcut;
        m_shortcut = nullptr;
    }
    if (!m_shortcut && !key.isEmpty()) {
        m_shortcut = new QShortcut(key, root);
        m_shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(m_shortcut, &QShortcut::activated, this, &ButtonCore::onAccessKey);
    }
    // isHidden tells whether the button itself was hidden, so the shortcut stays enabled when only
    // a parent is out of sight.
    if (m_shortcut)
        m_shortcut->setEnabled(isEnabled() && !isHidden());
}

void ButtonCore::setStretch(bool v)
{
    m_stretch = v;
    Redraw();
}

// Besides the edge lines this sets the outline around the whole control. Hover and focus handlers
// write m_borderStyle directly and so switch the edges without touching the outline.
void ButtonCore::setBorderStyle(int v)
{
    m_borderStyle = v;
    Redraw();
    // Setting this after Redraw is fine, because update only queues the paint.
    m_outlineVisible = (v == BtnBorder);
}

void ButtonCore::setAppearance(int v)
{
    m_appearance = v;
    m_drawState = v != BtnFlat ? 1 : 0;
    Redraw();
}

void ButtonCore::setStyle(int v)
{
    m_style = v;
    Redraw();
}

void ButtonCore::setForeColor(const QColor &c)
{
    // Kept even while disabled: the caption takes it when the button is
    // enabled again.
    m_foreColor = c;
    Redraw();
}

void ButtonCore::setBackColor(const QColor &c)
{
    m_backColor = c;
    Redraw();
}

void ButtonCore::setPictureStyle(int v)
{
    m_pictureStyle = v;
    Redraw();
}

void ButtonCore::setPicture(const QPixmap &p)
{
    m_picture = p;
    Redraw();
}

// Acts as a trigger rather than a stored state: true raises Click, false does nothing. A mouse
// grab is given up first, so a handler that opens a window does not find the mouse still held.
void ButtonCore::setValue(bool v)
{
    if (!v)
        return;
    m_captured = false;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    emit Click();
}

void ButtonCore::setFlat(bool v)
{
    m_flat = v;
}

// Accepted only until the first showEvent sets m_runMode; after that the call changes nothing and
// returns false.
bool ButtonCore::setClickEnable(bool v)
{
    if (m_runMode)
        return false;
    m_clickEnable = v;
    return true;
}

QColor ButtonCore::outlineColor() const
{
    return Units::systemColor(m_variant == ButtonVariant::Classic ? 8 : 5);
}

QColor ButtonCore::captionColor() const
{
    return isEnabled() ? m_foreColor : DisabledCaption;
}

void ButtonCore::Redraw()
{
    update();
}

// Caches the width of "A" and the line height in twips. Side margins are half that width and the
// top and bottom margins a quarter of that height.
void ButtonCore::MeasureLetter()
{
    QFontMetricsF fm(font());
    m_letterWidth = float(fm.horizontalAdvance(QStringLiteral("A")) * Twips);
    m_letterHeight = float(fm.height() * Twips);
}

float ButtonCore::textWidth(const QString &s) const
{
    return float(QFontMetricsF(font()).horizontalAdvance(s) * Twips);
}

// The limits themselves count as inside: in a button 80 pixels wide, x = 80 is still in.
bool ButtonCore::pointerInside(const QPointF &pos) const
{
    return !(pos.x() < 0 || pos.y() < 0 || pos.x() > width() || pos.y() > height());
}

// The caption wraps character by character: every line but the last starts
// at the left of the box and is filled until the next character would reach
// its right edge; the last line is centred. The first "&" of a line drops
// out and underlines the character after it.
QList<ButtonCore::CaptionPiece> ButtonCore::layoutCaption(float left, float top, float width, float height) const
{
    QList<CaptionPiece> out;
    if (m_caption.isEmpty() || width <= 0)
        return out;
    // Joins plain text to the piece before it when that is plain and on the same line, so a
    // wrapped line becomes one piece instead of one per character. An underlined character always
    // stands alone, since it needs its own font.
    auto print = [&](const QString &text, float x, float y, bool underlined) {
        if (text.isEmpty())
            return;
        if (!underlined && !out.isEmpty()) {
            CaptionPiece &prev = out.last();
            if (!prev.underlined && prev.y == y) {
                prev.text += text;
                return;
            }
        }
        out.append({text, x, y, underlined});
    };
    // Rounds up with a little tolerance. A caption 2500 wide in a box of 1000 gives 2.5 + 0.99, so
    // 3 lines; one of 1005 gives 1.995 and stays on a single line.
    const int lines = int(textWidth(m_caption) / width + 0.99f);
    if (lines <= 0)
        return out;
    const float block = lines * m_letterHeight;
    // Centres the block, but starts at the top when it is too tall, so the first lines stay
    // visible. Two lines of 200 in a box of height 1000 start 300 below its top.
    float y = block > height ? top : top + height / 2 - block / 2;
    QString rest = m_caption;
    for (int i = 1; i <= lines; ++i) {
        if (i < lines) {
            float x = left;
            while (!rest.isEmpty()) {
                bool underlined = false;
                if (rest.at(0) == QLatin1Char('&')) {
                    rest.remove(0, 1);
                    if (rest.isEmpty())
                        break;
                    underlined = true;
                }
                const QString ch = rest.left(1);
                rest.remove(0, 1);
                print(ch, x, y, underlined);
                x += textWidth(ch);
                // Looks ahead by one character, so the break comes before the one that would touch
                // the right edge. That character stays in rest and opens the next line.
                if (!rest.isEmpty() && x + textWidth(rest.left(1)) >= left + width) {
                    y += m_letterHeight;
                    break;
                }
            }
        } else {
            float x = left + width / 2 - textWidth(rest) / 2;
            const int amp = rest.indexOf(QLatin1Char('&'));
            if (amp < 0) {
                print(rest, x, y, false);
                break;
            }
            // The centring above measured the "&" as well, though it is not drawn, which puts the
            // start too far left. Half a letter width to the right makes up for it approximately.
            x += m_letterWidth / 2;
            const QString before = rest.left(amp);
            print(before, x, y, false);
            x += textWidth(before);
            const QString after = rest.mid(amp + 1);
            if (after.isEmpty())
                break;
            print(after.left(1), x, y, true);
            x += textWidth(after.left(1));
            print(after.mid(1), x, y, false);
        }
    }
    return out;
}

// Works in twips from the current size, font, picture and draw state and stores nothing, so no
// cached layout can go stale. The order matters: place the boxes, shift them while pressed, widen
// the caption box, then wrap the caption in it.
ButtonCore::Layout ButtonCore::currentLayout() const
{
    Layout l;
    const float W = width() * Twips;
    const float H = height() * Twips;
    // The box inside the margins. With a letter of 120 by 240, both margins are 60 and the box is
    // 120 smaller than the control in each direction.
    float cl = m_letterWidth / 2, ct = m_letterHeight / 4;
    float cw = W - m_letterWidth, ch = H - 2 * (m_letterHeight / 4);
    const float d = m_drawState == 2 ? PressOffset : 0;
    const float PW = m_picture.isNull() ? 0 : m_picture.width() * Twips;
    const float PH = m_picture.isNull() ? 0 : m_picture.height() * Twips;

    QRectF pic(0, 0, PW, PH);
    QRectF cap(cl, ct, cw, ch);
    if (m_style == BtnPicture) {
        switch (m_pictureStyle) {
        case BtnPicAtTop:
            pic = QRectF(cl, ct, cw, PH);
            // setTop keeps the bottom edge and so alters the height, which the next line then
            // sets. With a control height of 1500, margins of 60 and a picture height of 480, the
            // caption starts at 600 and is 1380 - 480 - 60 = 840 high, ending at 1440, one margin
            // above the bottom.
            cap.setTop(2 * ct + PH);
            cap.setHeight(ch - PH - ct);
            break;
        case BtnPicAtBottom:
            pic = QRectF(cl, H - ct - PH, cw, PH);
            cap.setHeight(ch - PH - ct);
            break;
        case BtnPicAtLeft:
            pic = QRectF(cl, ct, PW, ch);
            // The same split sideways: margin, picture, margin, caption. setLeft keeps the right
            // edge, so the width has to be set after it.
            cap.setLeft(2 * cl + PW);
            cap.setWidth(cw - PW - cl);
            break;
        case BtnPicAtRight:
            pic = QRectF(W - cl - PW, ct, PW, ch);
            cap.setWidth(cw - PW - cl);
            break;
        case BtnPicFullCtrl:
            // The picture takes the whole box inside the margins, and the caption keeps that box
            // too and lies over it.
            pic = QRectF(cl, ct, W - 2 * cl, H - 2 * ct);
            break;
        default:
            break;
        }
    }
    pic.translate(d, d);
    cap.translate(d, d);

    if (m_pictureStyle != BtnPicFullCtrl)
        cap = QRectF(cap.left() - 100, cap.top(), cap.width() + 200, cap.height());
    l.captionBox = cap;
    l.pieces = layoutCaption(float(cap.left()), float(cap.top()), float(cap.width()), float(cap.height()));

    l.drawsPicture = m_style == BtnPicture && !m_picture.isNull();
    // Unstretched, the picture returns to its own size along the direction in which its box was
    // extended, centred there. For one 480 wide in a box starting at 60 and 1000 wide, the left
    // edge is 60 + 500 - 240 = 320. The pressed shift is already in the box and carries over.
    if (l.drawsPicture && !m_stretch) {
        const qreal cx = pic.left() + pic.width() / 2 - PW / 2;
        const qreal cy = pic.top() + pic.height() / 2 - PH / 2;
        switch (m_pictureStyle) {
        case BtnPicAtTop:
        case BtnPicAtBottom:
            pic = QRectF(cx, pic.top(), PW, pic.height());
            break;
        case BtnPicAtLeft:
        case BtnPicAtRight:
            pic = QRectF(pic.left(), cy, pic.width(), PH);
            break;
        case BtnPicFullCtrl:
            pic = QRectF(cx, cy, PW, PH);
            break;
        default:
            break;
        }
    }
    l.pictureBox = pic;
    return l;
}

void ButtonCore::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_backColor);

    if (!m_flat && m_borderStyle != BtnNoBorder) {
        QColor topLeft, bottomRight;
        if (m_drawState == 0) {
            topLeft = bottomRight = m_backColor;
        } else if (m_drawState == 2) {
            // Swapping the light and dark sides makes the button look sunken.
            topLeft = Units::systemColor(16);
            bottomRight = QColor(255, 255, 255);
        } else {
            topLeft = QColor(255, 255, 255);
            bottomRight = Units::systemColor(16);
        }
        const int W = width() * Units::TwipsPerPixel, H = height() * Units::TwipsPerPixel;
        const int l = toWholePixels(EdgeInset), t = toWholePixels(EdgeInset);
        const int r = toWholePixels(W - EdgeInset), b = toWholePixels(H - EdgeInset);
        p.setPen(topLeft);
        p.drawLine(l, t, r, t);
        p.drawLine(l, t, l, b);
        p.setPen(bottomRight);
        p.drawLine(l, b, r, b);
        p.drawLine(r, t, r, b);
    }

    const Layout l = currentLayout();
    auto drawPicture = [&] {
        if (!l.drawsPicture)
            return;
        const QRectF &r = l.pictureBox;
        p.drawPixmap(QRectF(toPixels(r.left()), toPixels(r.top()), toPixels(r.width()), toPixels(r.height())),
                     m_picture, QRectF(m_picture.rect()));
    };
    auto drawCaption = [&] {
        QFont f = font();
        p.setPen(captionColor());
        for (const CaptionPiece &piece : l.pieces) {
            f.setUnderline(piece.underlined);
            p.setFont(f);
            // Pieces store the top of their line, while drawText expects the baseline, so the
            // ascent is added.
            const qreal ascent = QFontMetricsF(f).ascent();
            p.drawText(QPointF(toPixels(piece.x), toPixels(piece.y) + ascent), piece.text);
        }
    };
    // A picture that fills the control goes underneath, or it would cover the caption. In the
    // other styles the picture comes last and stays whole where the widened caption box runs into
    // it.
    if (m_pictureStyle == BtnPicFullCtrl) {
        drawPicture();
        drawCaption();
    } else {
        drawCaption();
        drawPicture();
    }

    if (m_outlineVisible) {
        p.setPen(outlineColor());
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen draws the right and bottom lines just beyond the rectangle's size, so it
        // is shrunk by one to keep them inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void ButtonCore::resizeEvent(QResizeEvent *)
{
    Redraw();
}

void ButtonCore::mousePressEvent(QMouseEvent *e)
{
    if (!m_clickEnable)
        return;
    m_drawState = 2;
    Redraw();
    if (m_appearance == BtnFlat && !m_captured)
        m_captured = true;
    const QPointF pos = e->position();
    emit MouseDown(vbButtons(e->button()), vbShift(e->modifiers()), float(pos.x() * Twips), float(pos.y() * Twips));
}

void ButtonCore::mouseMoveEvent(QMouseEvent *e)
{
    // While a button is held nothing happens, not even MouseMove.
    if (e->buttons() != Qt::NoButton)
        return;
    const QPointF pos = e->position();
    const bool inside = pointerInside(pos);
    // For a flat button m_captured marks that it is already raised. The first move raises it, and
    // a move outside lowers it and clears the mark, so further moves inside change nothing here.
    if (m_appearance == BtnFlat) {
        if (!m_captured) {
            m_captured = true;
            m_drawState = 1;
            Redraw();
        } else if (!inside) {
            m_captured = false;
            m_drawState = 0;
            Redraw();
        }
    }
    if (inside) {
        m_borderStyle = BtnBorder;
        // enterEvent shares this flag, so whichever handler runs first raises MouseIn and the
        // other stays silent.
        if (m_pointerOutside) {
            m_pointerOutside = false;
            emit MouseIn();
        }
        Redraw();
    }
    emit MouseMove(0, vbShift(e->modifiers()), float(pos.x() * Twips), float(pos.y() * Twips));
}

void ButtonCore::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_clickEnable)
        return;
    const QPointF pos = e->position();
    const bool outside = !pointerInside(pos);
    // Only a flat button released outside goes back to its resting look.
    m_drawState = (m_appearance != BtnFlat || !outside) ? 1 : 0;
    Redraw();
    // A Click or MouseUp handler may delete the button, so each signal is followed by a check
    // before members are used again. Click comes before MouseUp, and a release outside raises
    // neither.
    QPointer<ButtonCore> alive(this);
    if (!outside) {
        emit Click();
        if (!alive)
            return;
        emit MouseUp(vbButtons(e->button()), vbShift(e->modifiers()), float(pos.x() * Twips), float(pos.y() * Twips));
        if (!alive)
            return;
    }
    m_captured = false;
}

void ButtonCore::enterEvent(QEnterEvent *)
{
    if (!isEnabled())
        return;
    if (m_appearance == BtnFlat && !m_captured) {
        m_captured = true;
        m_drawState = 1;
    }
    m_borderStyle = BtnBorder;
    if (m_pointerOutside) {
        m_pointerOutside = false;
        emit MouseIn();
    }
    Redraw();
}

void ButtonCore::leaveEvent(QEvent *)
{
    pointerLeft();
}

void ButtonCore::pointerLeft()
{
    // While a mouse button is held the flat look is kept, and the release handler then decides the
    // state.
    if (m_appearance == BtnFlat && m_captured && QApplication::mouseButtons() == Qt::NoButton) {
        m_captured = false;
        m_drawState = 0;
    }
    // MouseLeft is raised once per visit: after the first report the flag stays set until the
    // pointer comes in again.
    if (m_pointerOutside)
        return;
    // This departure is being reported now, so the pending first look must not report it a second
    // time.
    m_firstLeaveCheck.stop();
    m_borderStyle = BtnNoBorder;
    m_pointerOutside = true;
    emit MouseLeft();
    Redraw();
}

void ButtonCore::keyPressEvent(QKeyEvent *e)
{
    if (m_clickEnable && e->key() == Qt::Key_Space) {
        // Space only presses the button in; the click follows on release. Enter, below, clicks at
        // once.
        m_drawState = 2;
        Redraw();
        return;
    }
    if (m_clickEnable && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        emit Click();
        return;
    }
    QWidget::keyPressEvent(e);
}

void ButtonCore::keyReleaseEvent(QKeyEvent *e)
{
    if (m_clickEnable && e->key() == Qt::Key_Space) {
        // Holding Space makes the system send repeated releases, each of which would otherwise
        // count as a click.
        if (e->isAutoRepeat())
            return;
        m_drawState = 1;
        Redraw();
        emit Click();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void ButtonCore::onAccessKey()
{
    if (m_clickEnable)
        setFocus(Qt::ShortcutFocusReason);
    // Let queued work (a pending repaint, a focus change) run first.
    QPointer<ButtonCore> alive(this);
    QCoreApplication::processEvents();
    // The events just processed may have deleted the button.
    if (alive)
        emit Click();
}

void ButtonCore::focusInEvent(QFocusEvent *e)
{
    // Focus and hover share this field and the last event wins: a focused button loses its edges
    // when the pointer leaves, and one that loses focus under the pointer gets them back with the
    // next move.
    m_borderStyle = BtnBorder;
    Redraw();
    QWidget::focusInEvent(e);
}

void ButtonCore::focusOutEvent(QFocusEvent *e)
{
    m_borderStyle = BtnNoBorder;
    Redraw();
    QWidget::focusOutEvent(e);
}

// A new font is measured before the repaint is requested. A new parent can mean another form, so
// the shortcut moves there; enabling or disabling switches the shortcut and the caption colour.
void ButtonCore::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange)
        MeasureLetter();
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::ParentChange)
        updateShortcut();
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange)
        Redraw();
    QWidget::changeEvent(e);
}

void ButtonCore::showEvent(QShowEvent *e)
{
    // From the first showing on, setClickEnable refuses changes. The shortcut is looked at again
    // because the button may have reached its final form only now.
    m_runMode = true;
    updateShortcut();
    QWidget::showEvent(e);
}

void ButtonCore::hideEvent(QHideEvent *e)
{
    updateShortcut();
    QWidget::hideEvent(e);
}

// Lists only values that differ from their defaults. ReadProperties must fall back to the same
// defaults, or a property left out here would come back changed.
QList<QPair<QString, QVariant>> ButtonCore::WriteProperties() const
{
    QList<QPair<QString, QVariant>> out;
    auto put = [&](const char *key, const QVariant &value, bool isDefault) {
        if (!isDefault)
            out.append({QString::fromLatin1(key), value});
    };
    // The font counts as default when it equals the parent's, or the application's for a button
    // without a parent.
    const QFont ambient = parentWidget() ? parentWidget()->font() : QApplication::font();
    put("Caption", m_caption, m_caption.isEmpty());
    put("Stretch", m_stretch, !m_stretch);
    put("Appearance", m_appearance, m_appearance == Btn3d);
    put("BorderStyle", m_borderStyle, m_borderStyle == BtnNoBorder);
    put("Style", m_style, m_style == BtnPicture);
    put("Font", font(), font() == ambient);
    put("BackColor", m_backColor, m_backColor == defaultBackColor());
    put("PictureStyle", m_pictureStyle, m_pictureStyle == BtnPicAtLeft);
    put("Picture", m_picture, m_picture.isNull());
    put("ForeColor", m_foreColor, m_foreColor == QColor(0, 0, 0));
    put("Flat", m_flat, !m_flat);
    put("ClickEnable", m_clickEnable, m_clickEnable);
    return out;
}

void ButtonCore::ReadProperties(const QVariantMap &bag)
{
    const QFont ambient = parentWidget() ? parentWidget()->font() : QApplication::font();
    // Goes through the setter, so the access key is set up as well and the caption stops following
    // the object name.
    setCaption(bag.value(QStringLiteral("Caption"), QString()).toString());
    setStretch(bag.value(QStringLiteral("Stretch"), false).toBool());
    setAppearance(bag.value(QStringLiteral("Appearance"), int(Btn3d)).toInt());
    setBorderStyle(bag.value(QStringLiteral("BorderStyle"), int(BtnNoBorder)).toInt());
    setStyle(bag.value(QStringLiteral("Style"), int(BtnPicture)).toInt());
    setFont(bag.value(QStringLiteral("Font"), ambient).value<QFont>());
    setForeColor(bag.value(QStringLiteral("ForeColor"), QColor(0, 0, 0)).value<QColor>());
    setBackColor(bag.value(QStringLiteral("BackColor"), defaultBackColor()).value<QColor>());
    setPictureStyle(bag.value(QStringLiteral("PictureStyle"), int(BtnPicAtLeft)).toInt());
    setPicture(bag.value(QStringLiteral("Picture"), QPixmap()).value<QPixmap>());
    m_flat = bag.value(QStringLiteral("Flat"), false).toBool();
    // Written directly, because setClickEnable would refuse the stored value once the button has
    // been shown.
    m_clickEnable = bag.value(QStringLiteral("ClickEnable"), true).toBool();
}
