#pragma once
// HoverFocus: the focus that follows the mouse over a form's boxes. A
// watched box takes the focus when the pointer moves over it at a height
// (form coordinates, twips) at least 20 twips from the last one recorded,
// while the form's window is the foreground window of the suite
// (ActiveWindow_Hwnd); the height is then recorded. The hub is asked only
// once the pointer moved far enough.
//
//   m_hover = new HoverFocus(this);          // in a ComponentForm
//   for (QLineEdit *b : boxes) m_hover->watch(b);

#include <QObject>

class ComponentForm;
class QWidget;

class HoverFocus : public QObject
{
    Q_OBJECT
public:
    explicit HoverFocus(ComponentForm *form);
    // Watches the box's mouse moves (mouse tracking is switched on).
    void watch(QWidget *box);
    // The last recorded height, twips (0 before the first).
    int lastHeight() const { return m_lastY; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ComponentForm *m_form;
    int m_lastY = 0;
};
