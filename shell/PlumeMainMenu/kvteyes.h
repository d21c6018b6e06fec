#pragma once
// A pair of eyes in the main window's corner that follow the pointer. Its one
// event, EyesEvent (a click), opens the operations log.

#include <QColor>
#include <QTimer>
#include <QWidget>

class KVTeyes : public QWidget
{
    Q_OBJECT
public:
    explicit KVTeyes(QWidget *parent = nullptr);

    void setInterval(int ms) { m_timer.setInterval(ms); }
    void setBackColor(const QColor &c) { m_back = c; update(); }
    void setEyeballColor(const QColor &c) { m_ball = c; update(); }

signals:
    void EyesEvent();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QTimer m_timer;
    QColor m_back;
    QColor m_ball;
    QPoint m_lastCursor;
};
