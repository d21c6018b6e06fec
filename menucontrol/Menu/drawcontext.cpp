/*
 * Carries out a host's own drawing of menu items. Each helper looks up the painter behind hDC and
 * does nothing when there is none, converts its colour numbers with helperColour, and then draws
 * directly or through the shared Draw functions. Coordinates are passed on as given; only
 * DrawBackground uses the item's own rectangle.
 */
#include "drawcontext.h"

#include "renderer.h"

#include <QApplication>
#include <QPainter>

namespace TMenuEx {

QColor helperColour(qint64 colour)
{
    // For example, -1 becomes 0xFFFF, which is yellow in the BGR order of these numbers.
    if (colour < 0)
        colour &= 0xFFFF;
    return rgbColour(colour);
}

void DrawItem::DrawText(const QString &sText, int L, int T, qint64 Color, bool Flag) const
{
    if (QPainter *p = DeviceContexts::painterOf(hDC))
        Draw::stateText(*p, sText, L, T, helperColour(Color), !Flag, QApplication::palette());
}

void DrawItem::DrawBackground(qint64 ColorS, qint64 ColorM, qint64 ColorE, bool HV) const
{
    QPainter *p = DeviceContexts::painterOf(hDC);
    if (!p)
        return;
    const QRect r(Left, Top, Width, Height);
    const QColor s = helperColour(ColorS);
    // A negative middle or end colour means "not given" here, so it is tested before helperColour
    // could turn it into a real colour.
    if (ColorM >= 0 && ColorE >= 0)
        Draw::gradient3(*p, r, s, helperColour(ColorM), helperColour(ColorE), HV);
    else if (ColorM >= 0)
        Draw::gradient(*p, r, s, helperColour(ColorM), HV);
    else if (ColorE >= 0)
        Draw::gradient(*p, r, s, helperColour(ColorE), HV);
    else
        p->fillRect(r, s);
}

void DrawItem::DrawRectangle(int Style, int L, int T, int W, int H, int flags) const
{
    if (QPainter *p = DeviceContexts::painterOf(hDC))
        Draw::frame(*p, QRect(L, T, W, H), Style, flags, QApplication::palette());
}

void DrawItem::DrawImage(const TMenuEx::Picture &Picture, int L, int T, bool Flag) const
{
    QPainter *p = DeviceContexts::painterOf(hDC);
    if (!p || Picture.isNull())
        return;
    Draw::iconState(*p, Picture, QRect(L, T, Picture.pixelWidth(), Picture.pixelHeight()),
                    Flag ? Draw::DSS_NORMAL : Draw::DSS_DISABLED, QColor(), QApplication::palette());
}

void DrawItem::DrawLine(int X1, int Y1, int X2, int Y2, qint64 Color, int DrawMode, int LineWidth) const
{
    QPainter *p = DeviceContexts::painterOf(hDC);
    if (!p)
        return;
    // Qt has no inside-frame pen, so style 6 is drawn solid, as are numbers outside 0 to 6.
    static const Qt::PenStyle styles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
    // The painter is shared with later drawing, so the pen must be put back.
    p->save();
    p->setPen(QPen(helperColour(Color), qMax(1, LineWidth), DrawMode >= 0 && DrawMode <= 6 ? styles[DrawMode] : Qt::SolidLine));
    p->drawLine(X1, Y1, X2, Y2);
    p->restore();
}

void DrawItem::Fill(int L, int T, int W, int H, qint64 Color) const
{
    if (QPainter *p = DeviceContexts::painterOf(hDC))
        p->fillRect(QRect(L, T, W, H), helperColour(Color));
}

} // namespace TMenuEx
