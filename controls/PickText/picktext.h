#pragma once
// PickText: a text box with an optional drop-down list. The user types into
// the box or presses the arrow button at its right end to open the list and
// choose an entry, which the box then shows.
//
// Inside are two text boxes that always hold the same text (Text1_0 single
// line, shown; Text1_1 multi-line, shown instead when MultiLine is set), the
// arrow button Command1 and the list Combo1, of which only the drop-down list
// is used.

#include "platform/variant.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>
#include <stdexcept>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// A runtime error of the list part, with its number.
class PickTextError : public std::runtime_error
{
public:
    PickTextError(int number, const char *description) : std::runtime_error(description), m_number(number) {}
    int number() const { return m_number; }

private:
    int m_number;
};

class PickText : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText)

public:
    explicit PickText(QWidget *parent = nullptr);
    ~PickText() override;

    // The window handle of the visible text box.
    qint32 hWnd() const;
    // The list keeps its entries in the order they were added.
    bool Sorted() const { return false; }

    bool ShowCob() const { return m_showCob; }
    void setShowCob(bool v);
    QColor BackColor() const;
    void setBackColor(const QColor &c);
    QColor ForeColor() const;
    void setForeColor(const QColor &c);
    // Of the text boxes only: the arrow button and the list stay usable.
    bool Enabled() const;
    void setEnabled(bool v);
    // The font is the widget's own (QWidget::setFont reaches the boxes and
    // the list).
    QFont Font() const;
    int BorderStyle() const;
    int Alignment() const { return 0; }
    int Appearance() const { return 1; }
    int ScrollBars() const { return 0; }

    // Adds Item at Index, or at the end when Index is Empty.
    void AddItem(const QString &Item, const Variant &Index = Variant());
    // Indexes outside the list fail as the list part does (PickTextError):
    // RemoveItem with no entry at Index (5), reading List below -1 or writing
    // it outside the list (381), ListIndex below -1 or past the last entry
    // (380).
    // Removes the entry at Index.
    void RemoveItem(const Variant &Index);
    void Clear();
    int ListCount() const;
    // The entry at Index (from 0); empty text for -1 and past the end.
    QString List(int Index) const;
    void setList(int Index, const QString &item);
    int ListIndex() const;
    void setListIndex(int index);

    bool Locked() const;
    void setLocked(bool v);
    int MaxLength() const { return m_maxLength; }
    void setMaxLength(int v);
    bool MultiLine() const { return m_multiLine; }
    void setMultiLine(bool v);
    QString PasswordChar() const { return m_passwordChar; }
    void setPasswordChar(const QString &c);

    // Reading gives the visible box's text; writing sets both boxes.
    QString Text() const;
    void setText(const QString &t);
    // The selection reads come from the single-line box.
    QString SelText() const;
    void setSelText(const QString &t);
    int SelStart() const;
    void setSelStart(int v);
    int SelLength() const;
    void setSelLength(int v);

    // Stored properties in the order they are written, defaults left out.
    QList<QPair<QString, QVariant>> WriteProperties() const;
    // Restores stored properties; without a stored text the box shows "Text1".
    void ReadProperties(const QVariantMap &bag);

signals:
    void Click();
    void DblClick();
    // A handler may change the key code or character (0 cancels the key).
    void KeyDown(int &KeyCode, int &Shift);
    void KeyPress(int &KeyAscii);
    void KeyUp(int &KeyCode, int &Shift);
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseMove(int Button, int Shift, float X, float Y);
    void MouseUp(int Button, int Shift, float X, float Y);
    // The text changed: once per change, whoever made it.
    void Change();
    // The arrow button was pressed; the list opens after this.
    void DropDown();
    // An entry was chosen; the boxes then show RetStr as the handler leaves it.
    void CobSelected(int &ComboIndex, QString &RetStr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void keyReleaseEvent(QKeyEvent *) override;

private:
    void layoutParts();
    void boxChanged(int index);
    void openList();
    void chosen(int index);
    QWidget *visibleBox() const;
    bool handleKey(QWidget *box, QKeyEvent *e);
    void redirectKey(QKeyEvent *e);

    QComboBox *Combo1;
    QLineEdit *Text1_0;
    QPlainTextEdit *Text1_1;
    QToolButton *Command1;
    bool m_showCob = false;
    bool m_multiLine = false;
    bool m_changeBusy = false;
    bool m_forwarding = false;
    bool m_redirecting = false;
    int m_maxLength = 0;
    QString m_passwordChar;
};

// Registers the ProgID "PickTextActiveX.PickText".
void registerPickText();
