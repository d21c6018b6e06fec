#pragma once
// pageset, the page setup "页面设置" of the print preview: paper kind and
// orientation, margins, table rules, and the placement and spacing of cell
// texts. It edits copies of the preview's settings; only its confirmation
// writes them back (and the special paper size of the process), asks for new
// pagination at 100 % and raises BasePageSet, on which the preview redraws.

#include "previewdialog.h"
#include "printstate.h"

class ButtonCore;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;

// The rules of the number boxes: 1 and 2 the special paper's width and
// height (cm), 3 and 4 the extra cell width and height (mm), 5 to 8 the
// left, right, top and bottom margins (mm).
namespace PageSetupRules {

// The text of a box after typing: leading zeros dropped, a decimal point
// (also a trailing one) kept; boxes 3 and 4 no more than 50.
QString changed(int box, const QString &text);
// The text of a box that lost the focus: empty gives 0; special paper is
// 20 to 50 wide and 15 to 50 high and at most 70 in width and height
// together (the box just left gives way); boxes 3 and 4 run from 0 to 50 and
// the margins from 8 to 40. `other` is the other size box's text.
QString left(int box, const QString &text, bool specialPaper, const QString &other = QString());
// The pen width of the rules: 2 only with a solid style.
qint16 ruleWidth(int widthIndex, int styleIndex);

} // namespace PageSetupRules

class PageSet : public PreviewDialog
{
    Q_OBJECT
public:
    explicit PageSet(FrmPrint *preview);

    bool OK() const { return m_ok; }
    QTabWidget *SSTab1() const { return m_tabs; }
    QLineEdit *pagetext(int index) const { return m_boxes[index]; }
    QComboBox *paperKind() const { return m_paper; }

    void Confirm();
    void Cancel();

signals:
    // Raised after a confirmation, once the dialog has closed.
    void BasePageSet();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void load();
    bool special() const;
    void showPaperSize();
    void paperChosen();
    void orientationChanged();
    void boxLeft(int box);
    double boxValue(int box) const;
    PaperSizes m_paperSizes;        // the dialog's copy
    QString m_orientation;
    bool m_ok = false;
    bool m_normalising = false;

    QTabWidget *m_tabs = nullptr;
    QRadioButton *m_portrait = nullptr;
    QRadioButton *m_landscape = nullptr;
    QComboBox *m_paper = nullptr;
    QLineEdit *m_boxes[9] = {};
    QSpinBox *m_upDown[4] = {};
    QComboBox *m_lines[4] = {};
    QComboBox *m_spac1 = nullptr;
    QComboBox *m_spac2 = nullptr;
};
