#pragma once
// Test doubles of the page layouts: a measurer with fixed measures and a
// surface that records every text and rule with its place, so that tests
// assert placements instead of pixels.

#include "layoutengine.h"

#include "core/PlumeSuperData/recordset.h"

#include <QList>
#include <QString>
#include <cmath>

// An in-memory list of n records: hpbm "B<i>", hpmc "药品<i>", hpje 10.5 × i.
inline std::shared_ptr<Recordset> goodsRecords(int n)
{
    auto rs = std::make_shared<Recordset>();
    rs->appendField(QStringLiteral("hpbm"), FieldType::Text);
    rs->appendField(QStringLiteral("hpmc"), FieldType::Text);
    rs->appendField(QStringLiteral("hpje"), FieldType::Currency);
    rs->openInMemory();
    for (int i = 1; i <= n; ++i) {
        rs->AddNew();
        rs->setValue(0, QStringLiteral("B%1").arg(i));
        rs->setValue(1, QStringLiteral("药品%1").arg(i));
        rs->setValue(2, 10.5 * i);
        rs->Update();
    }
    return rs;
}

// Line heights: 300 twips at 15 points, 260 at 13, 200 at 10, 360 at 18,
// otherwise 20 a point. Widths: 20 twips a point for a character outside
// ASCII, 10 a point for an ASCII character.
class FixedMeasurer : public TextMeasurer
{
public:
    double textWidth(const QString &text, double points) override
    {
        double w = 0;
        for (QChar c : text)
            w += (c.unicode() < 128 ? 10 : 20) * points;
        return w;
    }
    double lineHeight(double points) override
    {
        if (points == 15)
            return 300;
        if (points == 13)
            return 260;
        if (points == 10)
            return 200;
        if (points == 18)
            return 360;
        return 20 * points;
    }
};

class RecordingSurface : public PrintSurface
{
public:
    struct Text
    {
        double x, y;
        QString text;
        double size;
    };
    struct Rule
    {
        double x1, y1, x2, y2;
        int style, width;
    };

    void setFontSize(double points) override { m_size = points; }
    void drawText(double x, double y, const QString &text) override { texts.append({x, y, text, m_size}); }
    void setPen(int style, int width) override
    {
        m_style = style;
        m_width = width;
    }
    void drawLine(double x1, double y1, double x2, double y2) override
    {
        rules.append({x1, y1, x2, y2, m_style, m_width});
    }
    void fillBackground(double x1, double y1, double x2, double y2) override
    {
        fills.append({x1, y1, x2, y2, 0, 0});
    }

    // The first text drawn with this content, or nullptr.
    const Text *find(const QString &text) const
    {
        for (const Text &t : texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }
    bool has(const QString &text) const { return find(text) != nullptr; }
    // Horizontal rules (y1 == y2) and vertical rules (x1 == x2).
    QList<Rule> horizontal() const
    {
        QList<Rule> out;
        for (const Rule &r : rules)
            if (r.y1 == r.y2)
                out.append(r);
        return out;
    }
    QList<Rule> vertical() const
    {
        QList<Rule> out;
        for (const Rule &r : rules)
            if (r.x1 == r.x2 && r.y1 != r.y2)
                out.append(r);
        return out;
    }

    QList<Text> texts;
    QList<Rule> rules;
    QList<Rule> fills;

private:
    double m_size = 0;
    int m_style = 0;
    int m_width = 1;
};
