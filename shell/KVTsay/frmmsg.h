#pragma once
// The popup window of the message program.

#include "kvtsay.h"

#include <QPixmap>
#include <QRegion>
#include <QWidget>

class QLabel;
class QTimer;

class frmMsg : public QWidget
{
    Q_OBJECT
public:
    explicit frmMsg(const KVTsay::Popup &popup, QWidget *parent = nullptr);

    // Lays the window out and places it (the window's load); show() follows.
    void load();

    int hWidth() const { return m_hWidth; }
    int hHeight() const { return m_hHeight; }
    bool pulsePhase() const { return m_phase; }
    QString messText() const { return m_messText; }
    // The window region of the current shape; empty when the whole window is
    // used (styles outside 0-9).
    QRegion shapeRegion() const { return m_region; }
    QLabel *label(int index) const { return index == 0 ? m_lab0 : m_lab1; }
    QTimer *closeTimer() const { return m_timerClose; }
    QTimer *pulseTimer() const { return m_timerDo; }

    // One pulse: the region grows by a tenth or returns to its first size.
    void pulse();

    // The region for a style and size, in window pixels.
    static QRegion regionFor(int style, int w, int h);

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void shapeWindow();
    void place();

    int m_winStyle = 0;
    int m_winWhere = 0;
    QString m_messText;
    QString m_messStyle;
    int m_hWidth = 0;
    int m_hHeight = 0;
    int m_hWidthFirst = 0;
    int m_hHeightFirst = 0;
    bool m_phase = false;
    QRegion m_region;
    QLabel *m_lab0 = nullptr;
    QLabel *m_lab1 = nullptr;
    QTimer *m_timerDo = nullptr;
    QTimer *m_timerClose = nullptr;
    QPixmap m_img[4];
};
