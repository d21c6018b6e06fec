#pragma once
// EditBox: the cell editor of the editable grid. By its Style it shows a
// text box (0), a text box with a picture button (1), a text box with a
// drop-down list (2) or a check box (3); it filters what is typed by
// DataType and CheckString, turns the arrow keys at the edges of its value
// into move events, reports Enter and the button through CommandClick and a
// refused value through RollBack when it loses the focus. It reads and
// writes no data.
//
// Parts (object names): Text1 (QLineEdit), Command1 (the button, 255 twips
// wide), Combo1 (PickText with its drop button), Check1 (QCheckBox).

#include "platform/variant.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>

class PickText;
class QCheckBox;
class QLineEdit;
class QToolButton;

class EditBox : public QWidget
{
    Q_OBJECT
public:
    // The values of DataType and Style.
    enum Type : int { TypeText = 0, TypeUnsigned = 1, TypeSigned = 2, TypeDate = 3, TypeLongText = 4 };
    enum StyleKind : int { StyleText = 0, StyleButton = 1, StyleList = 2, StyleCheck = 3 };

    explicit EditBox(QWidget *parent = nullptr);
    ~EditBox() override;

    // Writing Style, Text or Locked lays the parts out again; the shown part
    // appears once the event loop has run (a queued show).
    Variant Style() const { return m_style; }
    void setStyle(const Variant &v);
    // The value being edited; for the check box "1" (ticked) or "0".
    QString Text() const { return m_text; }
    void setText(const QString &t);
    Variant DataType() const { return m_dataType; }
    void setDataType(const Variant &v) { m_dataType = v; }
    // Characters that may not be typed. While it holds the number 0 (its
    // initial value) nothing is refused.
    Variant CheckString() const { return m_checkString; }
    void setCheckString(const Variant &v) { m_checkString = v; }
    // The grid cell being edited; kept for the host only.
    Variant PosRow() const { return m_posRow; }
    void setPosRow(const Variant &v) { m_posRow = v; }
    Variant PosCol() const { return m_posCol; }
    void setPosCol(const Variant &v) { m_posCol = v; }
    bool Locked() const { return m_locked; }
    void setLocked(bool v);
    // Used by the next layout.
    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor &c) { m_backColor = c; }
    // Kept with the stored properties; it changes nothing shown.
    qint16 BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(qint16 v) { m_borderStyle = v; }
    QString Caption() const;
    void setCaption(const QString &c);
    // The list position that Ctrl with Up or Down steps in the list style.
    int ListCursor() const { return m_listCursor; }

    // The list part's entries.
    void AddItem(const QString &Item, const Variant &Index = Variant());
    void Clear();
    void Remove(const Variant &Index);

    // Stored properties in their order, defaults left out, and back.
    QList<QPair<QString, QVariant>> WriteProperties() const;
    void ReadProperties(const QVariantMap &bag);

signals:
    void CommandClick(QString &txt);
    // Text changed through the user: typing, pasting, a list choice, a click
    // on the check box.
    void Change(QString &TextData);
    void MoveLeft();
    void MoveRight();
    void MoveUp();
    void MoveDown();
    // The value was refused as the editor lost the focus.
    void RollBack();
    // The editor lost the focus to another control of its window (after
    // the value was checked).
    void LostFocus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    int styleNumber() const { return m_style.toInt32(); }
    int typeNumber() const { return m_dataType.toInt32(); }
    bool refusesCharacters() const { return m_checkString.isText(); }
    QString refusedCharacters() const { return m_checkString.toText(); }
    QWidget *shownPart() const;
    void layoutParts();
    void showPartLater(QWidget *part);
    void passFocus();
    void focusLeft(QFocusEvent *e);
    bool textKey(QKeyEvent *e);
    bool textKeyRelease(QKeyEvent *e);
    bool checkKey(QKeyEvent *e);
    void listKeyDown(int &KeyCode, int &Shift);
    void listKeyPress(int &KeyAscii);
    bool refusesKey(const QString &current, int &keyAscii, int caret) const;
    bool breaksTypeRule(const QString &text) const;
    void textEdited(const QString &t);
    void listChanged();
    void checkClicked(bool ticked);
    void raiseChange();
    void raiseCommandClick();
    void leaving();

    QLineEdit *Text1;
    QToolButton *Command1;
    PickText *Combo1;
    QCheckBox *Check1;

    Variant m_style = Variant(0);
    Variant m_dataType = Variant(0);
    Variant m_checkString = Variant(0);
    Variant m_posRow = Variant(0);
    Variant m_posCol = Variant(0);
    QString m_text;
    bool m_locked = false;
    QColor m_backColor;
    qint16 m_borderStyle = 0;
    int m_listCursor = 0;
    bool m_listShortcut = false;
    // Set while the editor writes its own parts (no Change is raised).
    bool m_writingParts = false;
    // Counts layouts: a queued show of an older layout does nothing.
    quint64 m_layoutCount = 0;
};

// Registers the ProgID "KVTeditBox.EditBox".
void registerKVTeditBox();
