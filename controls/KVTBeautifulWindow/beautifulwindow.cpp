/*
 * Draws a skinned frame from labels and applies its effects to the form it sits on. The
 * constructor makes the picture pieces; MakeWindow moves and stretches them. Control mostly
 * arrives through eventFilter: a resize or show of the host leads to Refresh, which resizes the
 * frame, and the frame's own resizeEvent calls MakeWindow, while mouse events on the pieces become
 * drags, clicks or a minimise. watchHost keeps m_host equal to the parent widget, and hostFrame
 * turns it into the window or MDI sub-window to act on. Layout positions are in twips and pass
 * through px.
 */
#include "beautifulwindow.h"

#include "platform/progid.h"
#include "platform/units.h"
#include "platform/windowhandles.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWindow>

#include <functional>

namespace {

const QColor Face(207, 207, 207);
const QString DefaultCaption = QStringLiteral("窗口标题");
// This ForeColor counts as the default: WriteProperties leaves it out and ReadProperties falls
// back to it. It exceeds the largest signed 32-bit number, hence the qint64.
constexpr qint64 WindowBackground = 0x80000005;

int px(double twips) { return Units::twipsToPixels(twips); }

QPixmap gradientPiece(QSize size, Qt::Orientation along, const QList<QPair<qreal, QColor>> &stops)
{
    QPixmap p(size);
    QPainter g(&p);
    QLinearGradient grad(0, 0, along == Qt::Horizontal ? size.width() : 0, along == Qt::Vertical ? size.height() : 0);
    for (const auto &s : stops)
        grad.setColorAt(s.first, s.second);
    g.fillRect(p.rect(), grad);
    return p;
}

QPixmap titlePiece()
{
    return gradientPiece(QSize(19, 30), Qt::Vertical,
                         {{0, QColor(75, 134, 194)}, {0.5, QColor(21, 98, 175)}, {1, QColor(13, 63, 112)}});
}

// A 13 x 13 blue button face with a black sign drawn on it.
QPixmap buttonFace(const std::function<void(QPainter &)> &sign)
{
    QPixmap p(13, 13);
    p.fill(QColor(21, 98, 175));
    QPainter g(&p);
    g.setPen(QPen(Qt::black, 1.5));
    sign(g);
    return p;
}

} // namespace

BeautifulWindow::BeautifulWindow(QWidget *parent)
    : QWidget(parent), m_foreColor(WindowBackground)
{
    // Widgets made later lie above earlier siblings, so the order matters: title label and buttons
    // must follow the title pieces, and the bottom row must follow the side borders it partly
    // covers.
    imgTitleLeft = makeImage("imgTitleLeft", titlePiece(), 285, 300, true);
    imgTitleMain = makeImage("imgTitleMain", titlePiece(), 285, 300, true);
    imgTitleRight = makeImage("imgTitleRight", titlePiece(), 285, 300, true);
    const QColor light(220, 220, 220), dark(134, 134, 134);
    imgWindowLeft = makeImage("imgWindowLeft", gradientPiece(QSize(19, 30), Qt::Horizontal, {{0, light}, {1, Face}}), 285, 450, true);
    imgWindowRight = makeImage("imgWindowRight", gradientPiece(QSize(19, 30), Qt::Horizontal, {{0, Face}, {1, dark}}), 285, 450, true);
    const QPixmap bottom = gradientPiece(QSize(19, 30), Qt::Vertical, {{0, Face}, {1, dark}});
    imgWindowBottom = makeImage("imgWindowBottom", bottom, 285, 450, true);
    imgWindowBottomLeft = makeImage("imgWindowBottomLeft", bottom, 285, 450, false);
    imgWindowBottomRight = makeImage("imgWindowBottomRight", bottom, 285, 450, false);
    // eventFilter starts a drag from a press on a member of this list. The title label joins it
    // below because it covers part of the title bar; the three buttons stay out, so a press on
    // them can become a click.
    m_dragPieces = {imgTitleLeft, imgTitleMain, imgTitleRight, imgWindowLeft, imgWindowRight,
                    imgWindowBottom, imgWindowBottomLeft, imgWindowBottomRight};

    lblTitle = new QLabel(DefaultCaption, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9.75);
    f.setBold(true);
    lblTitle->setFont(f);
    QPalette pal = lblTitle->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    lblTitle->setPalette(pal);
    lblTitle->adjustSize();
    lblTitle->installEventFilter(this);
    m_dragPieces.append(lblTitle);

    imgTitleClose = makeImage("imgTitleClose", buttonFace([](QPainter &g) {
                                  g.drawLine(3, 3, 9, 9);
                                  g.drawLine(9, 3, 3, 9);
                              }), 195, 195, false);
    imgTitleClose->setToolTip(QStringLiteral("关闭"));
    imgTitleMinimize = makeImage("imgTitleMinimize", buttonFace([](QPainter &g) { g.drawLine(3, 9, 9, 9); }),
                                 195, 195, false);
    imgTitleMinimize->setToolTip(QStringLiteral("最小化"));
    imgTitleMax = makeImage("imgTitleMax", buttonFace([](QPainter &g) { g.drawRect(3, 3, 6, 6); }), 195, 195, false);
    imgTitleMax->setToolTip(QStringLiteral("还原"));
    imgTitleMax->hide();

    // The first layout writes the host's title and mask and moves all labels, so the host must be
    // known and the labels must exist by now. m_lastWidth is still 0, so the title bar is
    // included.
    watchHost();
    MakeWindow(false);
}

BeautifulWindow::~BeautifulWindow() = default;

QLabel *BeautifulWindow::makeImage(const char *name, const QPixmap &picture, int widthTwips, int heightTwips, bool stretch)
{
    auto *img = new QLabel(this);
    img->setObjectName(QString::fromLatin1(name));
    img->setPixmap(picture);
    img->setScaledContents(stretch);
    img->resize(stretch ? QSize(px(widthTwips), px(heightTwips)) : picture.size());
    img->installEventFilter(this);
    return img;
}

void BeautifulWindow::watchHost()
{
    // Runs from the constructor and on ParentChange. An unchanged host is left alone, and a former
    // one loses the filter so that its events no longer resize the frame.
    if (m_host == parentWidget())
        return;
    if (m_host)
        m_host->removeEventFilter(this);
    m_host = parentWidget();
    if (m_host)
        m_host->installEventFilter(this);
}

void BeautifulWindow::MakeWindow(bool IsMake)
{
    // Example: 305 x 258 pixels at 15 twips per pixel give W = 4575 and H = 3870. The middle title
    // piece is then (4575 - 570) / 15 = 267 pixels wide, the width less two ends of 19.
    const int W = width() * Units::TwipsPerPixel;
    const int H = height() * Units::TwipsPerPixel;
    if (IsMake || W != m_lastWidth) {
        if (!IsMake)
            m_lastWidth = W;
        if (m_host) {
            // setCaption changes just the label; the host gets the new text here, at the next
            // width change or forced layout.
            m_host->setWindowTitle(lblTitle->text());
            if (QWidget *frame = hostFrame(); frame && frame != m_host)
                frame->setWindowTitle(lblTitle->text());
        }
        lblTitle->move(px(130), px(60));
        imgTitleLeft->move(0, 0);
        imgTitleRight->move(px(W - 285), 0);
        imgTitleMain->setGeometry(px(285), 0, qMax(0, px(W - 570)), px(300));
        imgTitleClose->move(px(W - 300), px(60));
        // isHidden reports the label's own state, not that of its parents, so the choice is the
        // same before the form is shown. Both buttons use the slot at W - 545.
        if (!imgTitleMinimize->isHidden())
            imgTitleMinimize->move(px(W - 545), px(60));
        else
            imgTitleMax->move(px(W - 545), px(130));
    }
    // The sides start at 20 pixels and are 40 shorter than the frame, so they end 20 above its
    // lower edge. The bottom row is 30 high and covers their last 10. In a small frame qMax keeps
    // the sizes from going negative.
    imgWindowLeft->setGeometry(0, px(300), px(285), qMax(0, px(H - 600)));
    imgWindowRight->setGeometry(px(W - 285), px(300), px(285), qMax(0, px(H - 600)));
    imgWindowBottomLeft->move(0, px(H - 450));
    imgWindowBottom->setGeometry(px(285), px(H - 450), qMax(0, px(W - 570)), px(450));
    imgWindowBottomRight->move(px(W - 285), px(H - 450));
    if (m_host)
        DoTransparency(WindowHandles::handleOf(m_host));
}

QWidget *BeautifulWindow::hostFrame() const
{
    if (!m_host)
        return nullptr;
    if (m_host->isWindow())
        return m_host;
    // Adopted by the main window: its sub-window is the host's frame.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(m_host->parentWidget()))
        return sub;
    return nullptr; // a form placed inside another one: nothing of a window to act on
}

void BeautifulWindow::fitAdoptedFrame()
{
    // The skin is the title bar: the sub-window shows none of its own.
    auto *sub = m_host ? qobject_cast<QMdiSubWindow *>(m_host->parentWidget()) : nullptr;
    // Changing window flags hides a widget, so a visible sub-window is shown again. If that show
    // brings the host's filter back here, the flag is already set and nothing more happens.
    if (sub && !(sub->windowFlags() & Qt::FramelessWindowHint)) {
        const bool shown = sub->isVisible();
        sub->setWindowFlags(sub->windowFlags() | Qt::FramelessWindowHint);
        if (shown)
            sub->show();
    }
}

void BeautifulWindow::DoTransparency(qint32 hwnd)
{
    QWidget *target = WindowHandles::widgetOf(hwnd);
    if (!target)
        return;
    const int w = px(width() * Units::TwipsPerPixel);
    const int h = px(height() * Units::TwipsPerPixel);
    const int d = qMin(24, qMin(w, h)); // the corner curves: an ellipse 24 pixels across
    const int r = d / 2;
    // Two crossing bars leave out the four corner squares, and the circles fill the rounded part
    // of these. For 305 x 258, d is 24 and r is 12, with bars (0, 12, 305, 234) and (12, 0, 281,
    // 258). If a side is under 24, d shrinks to it.
    QRegion region(0, r, w, qMax(0, h - d));
    region += QRegion(r, 0, qMax(0, w - d), h);
    region += QRegion(0, 0, d, d, QRegion::Ellipse);
    region += QRegion(w - d, 0, d, d, QRegion::Ellipse);
    region += QRegion(0, h - d, d, d, QRegion::Ellipse);
    region += QRegion(w - d, h - d, d, d, QRegion::Ellipse);
    if (target->mask() != region) {
        target->setMask(region);
        target->update();
    }
}

QString BeautifulWindow::Caption() const
{
    return lblTitle->text();
}

void BeautifulWindow::setCaption(const QString &caption)
{
    lblTitle->setText(caption);
    lblTitle->adjustSize();
}

void BeautifulWindow::setMinButton(bool v)
{
    // Visibility comes first, because MakeWindow reads it to decide which button gets the slot.
    imgTitleMinimize->setVisible(v);
    m_minButton = v;
    MakeWindow(true);
}

void BeautifulWindow::setCloseButton(bool v)
{
    imgTitleClose->setVisible(v);
    m_closeButton = v;
    MakeWindow(true);
}

void BeautifulWindow::setOnTop(bool v)
{
    m_onTop = v;
    ApplyOnTop();
}

void BeautifulWindow::ApplyOnTop()
{
    // The host's own window, or its sub-window inside the main window (on
    // top of the other sub-windows there); never the main window.
    QWidget *w = hostFrame();
    // The show below can bring the host's filter back here; the flag then matches and the round
    // ends. Without a frame window the wish waits in m_onTop until the host is shown or
    // reparented.
    if (!w || bool(w->windowFlags() & Qt::WindowStaysOnTopHint) == m_onTop)
        return;
    // Setting a window flag hides the window, so visibility and geometry are read first and
    // restored afterwards.
    const bool wasVisible = w->isVisible();
    const QRect geometry = w->geometry();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, m_onTop);
    if (wasVisible) {
        w->setGeometry(geometry);
        w->show();
        w->activateWindow();
    }
}

void BeautifulWindow::setForeColor(const Variant &colour)
{
    QPalette pal = lblTitle->palette();
    pal.setColor(QPalette::WindowText, Units::vbColor(colour.toInt64()));
    lblTitle->setPalette(pal);
    m_foreColor = colour;
}

Variant BeautifulWindow::Refresh()
{
    // A changed size leads to resizeEvent and so to the layout; an equal size causes none. For a
    // hidden frame Qt holds the resize event back until it is shown.
    if (m_host)
        resize(m_host->size());
    return Variant();
}

void BeautifulWindow::DragHostWindow(QWidget *piece, const QPoint &globalPos)
{
    if (QWidget::mouseGrabber() == piece)
        piece->releaseMouse();
    QWidget *w = hostFrame();
    if (!w)
        return;
    if (w->isWindow()) {
        // When the window system takes over the move, m_dragging stays false and the MouseMove
        // branch does nothing. Otherwise eventFilter moves the window step by step from the
        // position saved below.
        if (QWindow *handle = w->windowHandle(); handle && handle->startSystemMove())
            return;
    }
    // An adopted form moves inside the main window; without a window
    // manager move loop a window is moved by the frame itself.
    m_dragging = true;
    m_dragLast = globalPos;
}

bool BeautifulWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host) {
        if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
            fitAdoptedFrame();
            ApplyOnTop();
        }
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            Refresh();
        return false;
    }
    auto *piece = qobject_cast<QWidget *>(watched);
    const bool isButton = piece == imgTitleClose || piece == imgTitleMinimize || piece == imgTitleMax;
    const bool isDragPiece = m_dragPieces.contains(piece);
    if (!isButton && !isDragPiece)
        return QWidget::eventFilter(watched, event);

    auto *me = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (isDragPiece) {
            DragHostWindow(piece, me->globalPosition().toPoint());
        } else if (me->button() == Qt::LeftButton) {
            m_pressedButton = piece;
        }
        return true;
    case QEvent::MouseMove:
        if (m_dragging) {
            if (QWidget *w = hostFrame()) {
                const QPoint now = me->globalPosition().toPoint();
                // Global positions are used because the piece travels with the window, which would
                // shift local ones. A cursor step from (400, 300) to (410, 305) moves the window
                // by (10, 5).
                w->move(w->pos() + (now - m_dragLast));
                m_dragLast = now;
            }
        }
        return isDragPiece;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        if (isButton && me->button() == Qt::LeftButton && m_pressedButton == piece
            && piece->rect().contains(me->position().toPoint())) {
            // The second press of a double click arrives as MouseButtonDblClick, which does not
            // set m_pressedButton again, so its release gives no second click.
            m_pressedButton = nullptr;
            if (piece == imgTitleClose) {
                emit CloseButtonClick();
            } else if (piece == imgTitleMinimize) {
                if (m_autoMin) {
                    if (QWidget *w = hostFrame())
                        w->showMinimized();
                }
                else
                    emit MinButtonClick();
            } else {
                emit MaxButtonClick();
            }
        }
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void BeautifulWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Face);
}

void BeautifulWindow::resizeEvent(QResizeEvent *)
{
    MakeWindow(false);
}

void BeautifulWindow::changeEvent(QEvent *e)
{
    // A frame built without a parent, as the registered factory does, finds its host here.
    if (e->type() == QEvent::ParentChange)
        watchHost();
    QWidget::changeEvent(e);
}

QList<QPair<QString, QVariant>> BeautifulWindow::WriteProperties() const
{
    QList<QPair<QString, QVariant>> out;
    auto put = [&](const char *key, const QVariant &value, bool isDefault) {
        if (!isDefault)
            out.append({QString::fromLatin1(key), value});
    };
    // The third argument says whether the value is the default. Flags that default to true can
    // pass themselves; OnTop defaults to false and is negated.
    put("Caption", Caption(), Caption() == DefaultCaption);
    put("MinButton", m_minButton, m_minButton);
    put("CloseButton", m_closeButton, m_closeButton);
    put("OnTop", m_onTop, !m_onTop);
    put("ForeColor", m_foreColor.toInt64(), m_foreColor.toInt64() == WindowBackground);
    put("AutoMin", m_autoMin, m_autoMin);
    return out;
}

void BeautifulWindow::ReadProperties(const QVariantMap &bag)
{
    // Unlike setMinButton and setCloseButton, this runs no layout: the caption read here reaches
    // the host's title at the next title layout.
    setCaption(bag.value(QStringLiteral("Caption"), DefaultCaption).toString());
    m_minButton = bag.value(QStringLiteral("MinButton"), true).toBool();
    imgTitleMinimize->setVisible(m_minButton);
    m_closeButton = bag.value(QStringLiteral("CloseButton"), true).toBool();
    imgTitleClose->setVisible(m_closeButton);
    m_onTop = bag.value(QStringLiteral("OnTop"), false).toBool();
    ApplyOnTop();
    setForeColor(Variant(bag.value(QStringLiteral("ForeColor"), WindowBackground).toLongLong()));
    m_autoMin = bag.value(QStringLiteral("AutoMin"), true).toBool();
}

void registerKVTBeautifulWindow()
{
    ProgIdRegistry::registerClass(QStringLiteral("靓窗.BeautifulWindow"), [] { return new BeautifulWindow; });
}
