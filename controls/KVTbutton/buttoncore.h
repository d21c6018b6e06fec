#pragma once
// The owner-drawn push button shared by the two button libraries
// (KVTbutton.Button and KVTniceButton.Button). Both libraries subclass this
// one implementation and differ only in the few points that ButtonVariant
// carries.
//
// Lengths are twips (15 to the pixel) as in the forms: the layout is worked
// out in twips with single precision and converted to pixels only when
// painting.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QVariant>
#include <QWidget>

class QShortcut;

enum BtnPictureStyle { BtnPicAtTop = 0, BtnPicAtBottom = 1, BtnPicAtLeft = 2, BtnPicAtRight = 3, BtnPicFullCtrl = 4 };
enum BtnAppearance { BtnFlat = 0, Btn3d = 1 };
enum BtnBorderStyle { BtnNoBorder = 0, BtnBorder = 1 };
enum BtnStyle { BtnNoPicture = 0, BtnPicture = 1 };

// What tells the two libraries apart.
enum class ButtonVariant {
    // KVTbutton: outline in the window-text colour; hover watch stopped at start.
    Classic,
    // KVTniceButton: outline in the window-background colour; the hover watch
    // runs from creation, so the first check with the pointer away raises
    // MouseLeft once even before any MouseIn.
    Nice,
};

class ButtonCore : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

public:
    // One piece of caption text printed at (x, y) (its top-left, twips).
    struct CaptionPiece
    {
        QString text;
        float x = 0;
        float y = 0;
        bool underlined = false;
    };
    // Where the picture and the caption go for the current state.
    struct Layout
    {
        QRectF pictureBox;          // where the picture is painted (after centring)
        bool drawsPicture = false;
        QRectF captionBox;          // the box the caption is printed in
        QList<CaptionPiece> pieces; // the caption as printed
    };

    ~ButtonCore() override;

    ButtonVariant variant() const { return m_variant; }

    // Enabled: the widget's own enabled state (QWidget::setEnabled); the
    // caption shows light grey while disabled.
    bool Enabled() const { return isEnabled(); }

    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    // The character after the first "&" of the caption, or empty.
    QString accessKey() const { return m_accessKey; }

    bool Stretch() const { return m_stretch; }
    void setStretch(bool v);
    // Reading gives the current edge state (pointer and focus change it).
    int BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int v);
    int Appearance() const { return m_appearance; }
    void setAppearance(int v);
    int Style() const { return m_style; }
    void setStyle(int v);
    // Font: the widget's own font (QWidget::font / setFont); the letter
    // measures follow every change.
    QFont Font() const { return font(); }
    QColor ForeColor() const { return m_foreColor; }
    void setForeColor(const QColor &c);
    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor &c);
    int PictureStyle() const { return m_pictureStyle; }
    void setPictureStyle(int v);
    QPixmap Picture() const { return m_picture; }
    void setPicture(const QPixmap &p);
    // True releases a held pointer and raises Click; False does nothing.
    void setValue(bool v);
    bool Flat() const { return m_flat; }
    void setFlat(bool v);
    bool ClickEnable() const { return m_clickEnable; }
    // Settable only while the host builds its form (before the button is
    // first shown). Afterwards nothing changes and false is returned: the
    // property cannot be set at run time (error 382).
    bool setClickEnable(bool v);

    int DrawState() const { return m_drawState; }
    bool PointerOutside() const { return m_pointerOutside; }
    // True until the later library's first look at the pointer (100 ms after
    // creation) has been taken.
    bool firstLookPending() const { return m_firstLeaveCheck.isActive(); }
    float LetterWidth() const { return m_letterWidth; }
    float LetterHeight() const { return m_letterHeight; }
    // The rectangle outline over the whole control is shown.
    bool outlineVisible() const { return m_outlineVisible; }
    QColor outlineColor() const;
    // The colour the caption is printed in now.
    QColor captionColor() const;

    // The layout the next paint will use.
    Layout currentLayout() const;

    // Stored properties of a placed button, in the order they are written,
    // leaving out values equal to their defaults.
    QList<QPair<QString, QVariant>> WriteProperties() const;
    // Restores stored properties; a missing key keeps the default.
    void ReadProperties(const QVariantMap &bag);
    // A new instance (one without stored properties, such as one created by
    // its ProgID): its caption is the display name the host gives it, its
    // objectName, and follows that name until a caption is set.
    void InitProperties();

signals:
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseMove(int Button, int Shift, float X, float Y);
    void MouseUp(int Button, int Shift, float X, float Y);
    void MouseIn();
    void MouseLeft();
    void Click();

protected:
    ButtonCore(ButtonVariant variant, QWidget *parent);

    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void keyReleaseEvent(QKeyEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;
    void changeEvent(QEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void Redraw();
    void MeasureLetter();
    void pointerLeft();
    void onAccessKey();
    QWidget *formRoot();
    void updateShortcut();
    bool pointerInside(const QPointF &pos) const;
    float textWidth(const QString &s) const;
    QList<CaptionPiece> layoutCaption(float left, float top, float width, float height) const;

    const ButtonVariant m_variant;
    QString m_caption;
    bool m_captionFollowsName = false;
    QString m_accessKey;
    QPointer<QShortcut> m_shortcut;
    bool m_stretch = false;
    int m_style = BtnPicture;
    int m_appearance = Btn3d;
    int m_borderStyle = BtnNoBorder;
    bool m_outlineVisible = false;
    QColor m_backColor;
    QColor m_foreColor = QColor(0, 0, 0);
    QPixmap m_picture;
    int m_pictureStyle = BtnPicAtLeft;
    bool m_flat = false;
    bool m_clickEnable = true;
    bool m_runMode = false;
    int m_drawState = 1;
    bool m_pointerOutside = true;
    bool m_captured = false; // a flat button is "hot" while it holds the pointer
    float m_letterWidth = 0;
    float m_letterHeight = 0;
    QTimer m_firstLeaveCheck;
};
