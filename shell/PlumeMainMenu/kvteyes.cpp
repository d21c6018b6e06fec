/*
 * Draws two eyes whose balls point at the mouse pointer, polling the pointer on a timer because it
 * moves outside the widget too, and turns a left click into a signal.
 */
#include "kvteyes.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

KVTeyes::KVTeyes(QWidget *parent)
    : QWidget(parent)
    , m_back(Qt::white)
    , m_ball(Qt::black)
{
    setObjectName(QStringLiteral("Eyes1"));
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const QPoint c = QCursor::pos();
        // Repaints only after the pointer has moved, so an idle desktop costs no drawing.
        if (c != m_lastCursor) {
            m_lastCursor = c;
            update();
        }
    });
    m_timer.start();
}

void KVTeyes::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), m_back);
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    const double w = width() / 2.0;
    for (int i = 0; i < 2; ++i) {
        const QRectF eye(i * w + 2, 2, w - 4, height() - 4);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawEllipse(eye);
        const QPointF centre = eye.center();
        const double dx = cursor.x() - centre.x();
        const double dy = cursor.y() - centre.y();
        const double len = std::hypot(dx, dy);
        const double rx = eye.width() / 4.0;
        const double ry = eye.height() / 4.0;
        // A 26-pixel-wide eye shifts its ball by at most 6.5 and draws it with radius 4.3, so it
        // stays inside. Below one pixel of distance the ball is centred, which avoids dividing by
        // zero.
        const QPointF ball = len < 1 ? centre : centre + QPointF(dx / len * rx, dy / len * ry);
        p.setPen(Qt::NoPen);
        p.setBrush(m_ball);
        p.drawEllipse(ball, eye.width() / 6.0, eye.height() / 6.0);
    }
}

void KVTeyes::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit EyesEvent();
}
