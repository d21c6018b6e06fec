#pragma once
// BeautifulWindow: the skinned frame of a borderless form. It covers the
// whole host form, draws a blue title bar with the window title and grey
// borders, gives the host window rounded corners (a window mask), moves the
// window when the title bar or a border piece is dragged, offers close and
// minimise buttons and can keep the window on top.
//
// A host makes its form frameless, places the frame at (0, 0), closes on
// CloseButtonClick and reads Caption for its hub Start message.
//
// Everything the frame does to a window (caption, rounded mask, on top,
// minimise, drag) it does to the host form, never to the window that holds
// it: when the main window adopts the form, the form's sub-window loses its
// own title bar, is moved inside the main window by the skin's title bar and
// minimised there, and the main window stays as it was.

#include "platform/variant.h"

#include <QList>
#include <QPair>
#include <QPoint>
#include <QVariant>
#include <QWidget>

class QLabel;

class BeautifulWindow : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

public:
    explicit BeautifulWindow(QWidget *parent = nullptr);
    ~BeautifulWindow() override;

    // Lays out the frame. With IsMake false the title bar is laid out again
    // only when the width changed since the last layout; the borders and the
    // window mask always are.
    void MakeWindow(bool IsMake);
    // Gives the window of the handle rounded corners (24-pixel curves) over
    // the size of the frame.
    void DoTransparency(qint32 hwnd);

    QString Caption() const;
    void setCaption(const QString &caption);
    bool MinButton() const { return m_minButton; }
    void setMinButton(bool v);
    bool CloseButton() const { return m_closeButton; }
    void setCloseButton(bool v);
    bool OnTop() const { return m_onTop; }
    void setOnTop(bool v);
    // A colour number (&H00BBGGRR&, or a system colour) for the title text.
    Variant ForeColor() const { return m_foreColor; }
    void setForeColor(const Variant &colour);
    // Sizes the frame to its host form (and so lays it out).
    Variant Refresh();
    bool AutoMin() const { return m_autoMin; }
    void setAutoMin(bool v) { m_autoMin = v; }

    int LastWidth() const { return m_lastWidth; }

    // Stored properties in the order they are written, defaults left out.
    QList<QPair<QString, QVariant>> WriteProperties() const;
    void ReadProperties(const QVariantMap &bag);

signals:
    void CloseButtonClick();
    void MinButtonClick();
    void MaxButtonClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *) override;

private:
    QLabel *makeImage(const char *name, const QPixmap &picture, int widthTwips, int heightTwips, bool stretch);
    void ApplyOnTop();
    void DragHostWindow(QWidget *piece, const QPoint &globalPos);
    void watchHost();
    // The window that the host form is on screen: the host itself when it is
    // a window, its sub-window when the main window adopted it; nullptr when
    // it is a plain child of another form or there is no host.
    QWidget *hostFrame() const;
    void fitAdoptedFrame();

    QLabel *imgTitleLeft, *imgTitleMain, *imgTitleRight;
    QLabel *imgWindowLeft, *imgWindowRight, *imgWindowBottom, *imgWindowBottomLeft, *imgWindowBottomRight;
    QLabel *lblTitle;
    QLabel *imgTitleClose, *imgTitleMinimize, *imgTitleMax;
    QList<QWidget *> m_dragPieces;

    bool m_minButton = true;
    bool m_closeButton = true;
    bool m_onTop = false;
    Variant m_foreColor;
    bool m_autoMin = true;
    int m_lastWidth = 0;
    QWidget *m_host = nullptr;

    bool m_dragging = false;
    QPoint m_dragLast;
    QWidget *m_pressedButton = nullptr;
};

// Registers the ProgID "靓窗.BeautifulWindow".
void registerKVTBeautifulWindow();
