#pragma once
// The two real drawing surfaces of the page layouts (the preview's page image
// and the printer's page, PDF included) over one QPainter class, and the text
// measurer over a device's font metrics. Both use the one face of printed
// pages, a CJK face that holds every Chinese text of the hosts.

#include "layoutengine.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPen>
#include <memory>

class QPaintDevice;
class QPainter;

namespace PrintFont {
// The face of printed pages at a size in points.
QFont face(double points);
// A line of text is the em box of its ideographs ("我"): one em high, 20
// twips a point, its top 0.88 em above the baseline (the face's ideographic
// em box). Texts are placed by the top of that box.
constexpr double EmBoxAscent = 0.88;
}

// Draws on a painter whose device has `devicePixelsPerTwip` pixels a twip
// (1/15 on screen, resolution / 1440 on a printer). The painter's transform
// maps twips to device pixels; rules keep their width in device pixels.
class PainterSurface : public PrintSurface
{
public:
    PainterSurface(QPainter &painter, double devicePixelsPerTwip);

    void setFontSize(double points) override;
    void drawText(double x, double y, const QString &text) override;
    void setPen(int style, int width) override;
    void drawLine(double x1, double y1, double x2, double y2) override;
    void fillBackground(double x1, double y1, double x2, double y2) override;

private:
    QPainter &m_painter;
    double m_ascent = 0;
    QHash<int, QPair<QFont, double>> m_fonts; // by size in twips: font and ascent
};

// Measures widths with the font metrics of a device (the preview's image or
// the printer) and gives twips; the line height is the em box (EmBoxAscent).
// Each text is measured once per size.
class FontMeasurer : public TextMeasurer
{
public:
    explicit FontMeasurer(QPaintDevice *device);

    double textWidth(const QString &text, double points) override;
    double lineHeight(double points) override;

private:
    struct Size
    {
        Size(const QFont &font, QPaintDevice *device);
        QFontMetricsF metrics;
        QHash<QString, double> widths;
    };
    Size &sizeOf(double points);

    QPaintDevice *m_device;
    double m_twipsPerPixel = 15;
    QHash<qint64, std::shared_ptr<Size>> m_sizes;
    qint64 m_lastKey = -1;
    Size *m_last = nullptr;
};
