#pragma once
// The context objects a host gets when it draws or measures items itself
// (OwernDrawEvent, MeasureEvent): DrawItem carries the draw record and
// drawing helpers on the request's painter (hDC), MeasureItem the size the
// host gives. A new object is made for each request.
//
// Colours of the helpers are colour numbers (0x00BBGGRR); a negative value
// keeps only its low 16 bits.

#include "picture.h"

#include <QObject>

namespace TMenuEx {

class DrawItem : public QObject
{
    Q_OBJECT
public:
    explicit DrawItem(QObject *parent = nullptr) : QObject(parent) {}

    qint32 hDC = 0;
    int Action = 0;
    bool Selected = false;
    bool Enabled = true;
    bool Checked = false;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    qint64 Data = 0;
    qint32 hwnd = 0;

    // Text at (L, T) in the painter's font, "&" underlining the next
    // character; embossed when Flag is false.
    void DrawText(const QString &sText, int L, int T, qint64 Color = 0, bool Flag = true) const;
    // Fills the item: ColorS alone, or a gradient to ColorM and/or ColorE
    // (those below 0 left out), horizontal when HV is true.
    void DrawBackground(qint64 ColorS, qint64 ColorM = -1, qint64 ColorE = -1, bool HV = true) const;
    // Frame style Style around (L, T) to (L + W, T + H) on the sides of
    // flags (15: all four).
    void DrawRectangle(int Style, int L, int T, int W, int H, int flags = 15) const;
    // An icon at its own size, embossed when Flag is false.
    void DrawImage(const Picture &Picture, int L, int T, bool Flag = true) const;
    // Pen styles 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot,
    // 5 none, 6 inside frame.
    void DrawLine(int X1, int Y1, int X2, int Y2, qint64 Color, int DrawMode = 0, int LineWidth = 1) const;
    void Fill(int L, int T, int W, int H, qint64 Color) const;
};

class MeasureItem : public QObject
{
    Q_OBJECT
public:
    explicit MeasureItem(QObject *parent = nullptr) : QObject(parent) {}
    int ItemWidth = 0;
    int ItemHeight = 0;
};

// A helper's colour: a negative number keeps its low 16 bits.
QColor helperColour(qint64 colour);

} // namespace TMenuEx
