#pragma once
// Input boxes of the settings, office and administration windows: moving the
// pointer over a box gives it the focus while its window is in front and the
// pointer has moved at least 20 twips vertically since the last such change;
// the focused box's label and underline take the focus colours, a box losing
// the focus turns them back (underline &HE0E0E0, label black).

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QList>

class QLabel;
class QWidget;

class HoverFocus : public QObject
{
    Q_OBJECT
public:
    explicit HoverFocus(QObject *parent);

    // Adds a box with its label and underline (either may be null). The
    // label takes `labelColour` while the box has the focus; the underline
    // takes the desktop colour.
    void add(QWidget *box, QLabel *label = nullptr, QWidget *underline = nullptr,
             const QColor &labelColour = QColor());

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QPointer<QWidget> box;
        QPointer<QLabel> label;
        QPointer<QWidget> underline;
        QColor labelColour;
    };
    void mark(const Entry &e, bool focused);
    QList<Entry> m_entries;
    int m_lastY = -100000;
};
