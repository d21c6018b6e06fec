/*
 * Shows one message in a frameless window whose outline is a mask that grows and shrinks. The
 * constructor takes over the popup's values and makes the labels and timers. load() then measures
 * the text, derives the outline's size from it, places and shapes the window and starts both
 * timers. Each tick of the pulse timer changes the size and goes through shapeWindow() again,
 * until a click or the closing timer closes the window. load() is meant to run once, before
 * show(), since a second call would pad the text again.
 */
#include "frmmsg.h"

#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QScreen>
#include <QTimer>
#include <cmath>

namespace {

// At 15 twips per pixel this is 784 by 478 pixels. The window keeps that size, and only the mask
// decides how much of it is seen.
constexpr int DesignWidthTwips = 11760;
constexpr int DesignHeightTwips = 7170;

// setFamilies() replaces the family given to the constructor. The names are tried in order, so the
// later ones serve computers without the first font.
QFont popupFont(int pointSize, bool italic)
{
    QFont f(QStringLiteral("宋体"));
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("Noto Sans CJK SC")});
    f.setPointSize(pointSize);
    f.setItalic(italic);
    return f;
}

// The four background pictures of styles 5 to 9.
QPixmap backgroundPicture(int index)
{
    // The index must be 0 to 3. The picture is made as large as the window, so that as a brush it
    // covers it without repeating.
    static const QColor colours[4][2] = {
        {QColor(255, 236, 179), QColor(255, 183, 77)},
        {QColor(200, 230, 201), QColor(102, 187, 106)},
        {QColor(187, 222, 251), QColor(66, 165, 245)},
        {QColor(248, 187, 208), QColor(236, 64, 122)},
    };
    QPixmap pm(Units::twipsToPixels(DesignWidthTwips), Units::twipsToPixels(DesignHeightTwips));
    QPainter p(&pm);
    QLinearGradient g(0, 0, pm.width(), pm.height());
    g.setColorAt(0, colours[index][0]);
    g.setColorAt(1, colours[index][1]);
    p.fillRect(pm.rect(), g);
    return pm;
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundedPixels(double v)
{
    return int(vb::roundHalfEven(v));
}

} // namespace

frmMsg::frmMsg(const KVTsay::Popup &popup, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("frmMsg"));
    setWindowTitle(QStringLiteral("KVTmessage"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    resize(Units::twipsToPixels(DesignWidthTwips), Units::twipsToPixels(DesignHeightTwips));

    m_winStyle = popup.style;
    m_winWhere = popup.position;
    m_messText = popup.text;

    m_lab0 = new QLabel(this);
    m_lab0->setObjectName(QStringLiteral("LabMess_0"));
    m_lab0->setFont(popupFont(15, true));
    m_lab1 = new QLabel(this);
    m_lab1->setObjectName(QStringLiteral("LabMess_1"));
    m_lab1->setFont(popupFont(15, false));
    for (QLabel *l : {m_lab0, m_lab1}) {
        l->move(0, 0);
        l->setAutoFillBackground(false);
        // Mouse events over the text reach the label before the window, so eventFilter() has to
        // watch both labels for the closing click.
        l->installEventFilter(this);
    }
    QPalette lp = m_lab1->palette();
    lp.setColor(QPalette::WindowText, Units::vbColor(0x00404080));
    m_lab1->setPalette(lp);

    // Both timers are only prepared here. They start in load(), so time between construction and
    // load() does not count against the display time.
    m_timerDo = new QTimer(this);
    m_timerDo->setObjectName(QStringLiteral("TimerDo"));
    m_timerDo->setInterval(500);
    connect(m_timerDo, &QTimer::timeout, this, &frmMsg::pulse);

    m_timerClose = new QTimer(this);
    m_timerClose->setObjectName(QStringLiteral("TimerClose"));
    m_timerClose->setSingleShot(true);
    m_timerClose->setInterval(popup.displayMs);
    connect(m_timerClose, &QTimer::timeout, this, &QWidget::close);
}

void frmMsg::load()
{
    if (m_messText.isEmpty())
        m_messText = QStringLiteral("没有可显示的消息");
    m_lab1->setFont(popupFont(15, false));
    // The padding counts in the label's measured width and so widens the star, which leaves room
    // for the text between its slanting sides.
    if (m_winStyle == 3) {
        m_messText = QStringLiteral("     ") + m_messText + QStringLiteral("     ");
        m_lab1->setFont(popupFont(12, false));
    }
    // Half the length in spaces, halves rounded to even.
    m_messStyle = QString(int(vb::roundHalfEven(m_messText.size() / 2.0)), QLatin1Char(' ')) + m_messStyle;
    // m_messStyle starts empty, so this label holds nothing but spaces: 14 characters give 7, and
    // 5 characters give 2.
    m_lab0->setText(m_messStyle);
    m_lab0->adjustSize();
    m_lab1->setText(m_messText);
    m_lab1->adjustSize();

    const int labelWidthTwips = Units::pixelsToTwips(m_lab1->width());
    const int labelHeightTwips = Units::pixelsToTwips(m_lab1->height());
    // The factors take twips but the result is used as pixels, so the outline becomes about 1.24
    // times the label's width and 5.5 times its height. A label of 100 by 24 pixels is 1500 by 360
    // twips and gives 124 by 132.
    if (m_hWidth == 0)
        m_hWidth = roundedPixels(labelWidthTwips * 0.0825);
    if (m_hHeight == 0)
        m_hHeight = roundedPixels(labelHeightTwips * 0.366666666666667);
    // The pulse takes its step from these first sizes, not from the current ones.
    m_hWidthFirst = m_hWidth;
    m_hHeightFirst = m_hHeight;

    m_lab0->move(0, Units::twipsToPixels(160));
    // This puts the text near the middle of the outline. For 124 by 132 it is 157 and 814 twips,
    // about 10 and 54 pixels, so a label 24 pixels high is centred on 66, half of 132.
    m_lab1->move(Units::twipsToPixels(m_hWidth / 0.79), Units::twipsToPixels(m_hHeight / 0.162105263157895));

    place();
    shapeWindow();
    m_timerDo->start();
    m_timerClose->start();
}

// Works in twips on the primary screen and uses the label's width, not the window's, so load()
// must have sized the label first. On a 1920 by 1080 screen with a label of 1500 twips, position 5
// gives left 14400 - 750 - 1000 = 12650 and top 8100 - 1000 = 7100, about pixel (843, 473).
void frmMsg::place()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect g = screen->geometry();
    const double sw = Units::pixelsToTwips(g.width());
    const double sh = Units::pixelsToTwips(g.height());
    const double lw = Units::pixelsToTwips(m_lab1->width());
    double top = 0, left = 0;
    switch (m_winWhere) {
    case 1: top = 0; left = 0; break;
    case 2: top = 0; left = sw / 2 - lw / 2 - 1000; break;
    case 3: top = 0; left = sw - lw - 1000; break;
    case 4: top = sh / 2 - 1000; left = 0; break;
    case 5: top = sh / 2 - 1000; left = sw / 2 - lw / 2 - 1000; break;
    case 6: top = sh / 2 - 1000; left = sw - lw - 1000; break;
    default: return; // stays where the platform placed it
    }
    move(g.x() + Units::twipsToPixels(left), g.y() + Units::twipsToPixels(top));
}

QRegion frmMsg::regionFor(int style, int w, int h)
{
    enum class Shape { None, Ellipse, Rounded, Star };
    Shape shape = Shape::None;
    switch (style) {
    case 0: case 2: case 4: case 5: case 6: case 7: case 8: shape = Shape::Ellipse; break;
    case 1: shape = Shape::Rounded; break;
    case 3: case 9: shape = Shape::Star; break;
    default: break;
    }
    const QRect box(QPoint(6, 6), QPoint(w - 1, h - 1)); // from (6,6) to (w,h), right and bottom open
    switch (shape) {
    case Shape::None:
        return QRegion();
    case Shape::Ellipse:
        return QRegion(box, QRegion::Ellipse);
    case Shape::Rounded: {
        QPainterPath path;
        path.addRoundedRect(QRectF(box), 32, 32);
        return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
    }
    case Shape::Star: {
        // The corners are fractions of the full size, without the 6 pixel inset of the other
        // shapes. For 120 by 120 the top is (60, 0), the right arm (120, 40) and the notch between
        // the feet (60, 90). The last point repeats the first to close the outline.
        const QPolygon star{QPoint(w / 2, 0),          QPoint(w * 2 / 3, h / 3),    QPoint(w, h / 3),
                            QPoint(w * 9 / 12, h * 7 / 12), QPoint(w, h),            QPoint(w / 2, h * 9 / 12),
                            QPoint(0, h),              QPoint(w * 3 / 12, h * 7 / 12), QPoint(0, h / 3),
                            QPoint(w / 3, h / 3),      QPoint(w / 2, 0)};
        return QRegion(star, Qt::WindingFill);
    }
    }
    return QRegion();
}

// Runs at load and at every pulse, so it must give the same colours each time and change only the
// mask with the current size. A style outside 0 to 9 leaves the palette alone and shows the whole
// window.
void frmMsg::shapeWindow()
{
    QColor back, text0, text1;
    bool colours = true;
    int picture = -1;
    switch (m_winStyle) {
    case 0: back = Units::vbColor(0x0000FFFF); text0 = Units::vbColor(0x00FF00FF); text1 = Units::vbColor(0x000000FF); break;
    case 1: back = Units::vbColor(0x00FFFF00); text0 = Units::vbColor(0x00008080); text1 = Units::vbColor(0x00404080); break;
    case 2: back = Units::vbColor(0x00C0E0FF); text0 = Units::vbColor(0x0000FF00); text1 = Units::vbColor(0x00FF0000); break;
    case 3: case 4: back = Units::vbColor(0x0000FF00); text0 = text1 = Units::vbColor(0x00FF00FF); break;
    // Styles 5 to 8 map to pictures 0 to 3. Style 9 shares picture 3 with style 8 and differs by
    // its star outline.
    case 5: case 6: case 7: case 8: colours = false; picture = m_winStyle - 5; break;
    case 9: colours = false; picture = 3; break;
    default: colours = false; break;
    }
    if (colours) {
        QPalette p = palette();
        p.setColor(QPalette::Window, back);
        setPalette(p);
        setAutoFillBackground(true);
        for (auto [label, colour] : {std::pair{m_lab0, text0}, std::pair{m_lab1, text1}}) {
            QPalette lp = label->palette();
            lp.setColor(QPalette::WindowText, colour);
            lp.setColor(QPalette::Window, back);
            label->setPalette(lp);
        }
    } else if (picture >= 0) {
        // Made at the first use and kept, so the pulses do not paint the gradient anew.
        if (m_img[picture].isNull())
            m_img[picture] = backgroundPicture(picture);
        QPalette p = palette();
        p.setBrush(QPalette::Window, QBrush(m_img[picture]));
        setPalette(p);
        setAutoFillBackground(true);
    }
    m_region = regionFor(m_winStyle, m_hWidth, m_hHeight);
    if (m_region.isEmpty())
        clearMask();
    else
        setMask(m_region);
    update();
    raise();
}

// Both steps use the first size, so the shrinking undoes the growing exactly: 124 goes to 136 and
// back to 124. A tenth of the current size would take 14 off 136 and end at 122.
void frmMsg::pulse()
{
    m_phase = !m_phase;
    const int sign = m_phase ? 1 : -1;
    m_hWidth += sign * roundedPixels(m_hWidthFirst * 0.1);
    m_hHeight += sign * roundedPixels(m_hHeightFirst * 0.1);
    shapeWindow();
}

void frmMsg::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        close();
}

// A release of any button on a label closes the window, while the window's own handler asks for
// the left one. Returning true ends the event here, so it is not handled a second time.
bool frmMsg::eventFilter(QObject *watched, QEvent *e)
{
    if ((watched == m_lab0 || watched == m_lab1) && e->type() == QEvent::MouseButtonRelease) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}
