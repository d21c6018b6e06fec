#pragma once
// Form measures and colours as the forms state them: twips and &H00BBGGRR&
// colour numbers, with the system colours (&H800000nn&).

#include <QColor>
#include <QPixmap>
#include <QtGlobal>

namespace Units {

constexpr int TwipsPerPixel = 15;

// Rounded to the nearest pixel (halves away from zero).
int twipsToPixels(double twips);
int pixelsToTwips(int pixels);

// &H00BBGGRR& to a colour; a number with the high bit set names a system
// colour by its index (&H8000000F& button face, &H80000005& window, ...).
QColor vbColor(qint64 value);
// A colour back to &H00BBGGRR&.
qint64 toVbColor(const QColor &c);
QColor systemColor(int index);

// The system's drop-down arrow glyph (the small black triangle of a combo
// box's button), drawn on a transparent square of `size` pixels.
QPixmap dropArrowPixmap(int size = 16);

} // namespace Units
