/*
 * Lets the user edit the page setup of a print preview and writes it back to the preview's
 * PrintState when confirmed. The rules in PageSetupRules work on plain texts and indexes; the
 * dialog applies one while a box is being typed in and the other when it is left. Until Confirm,
 * changes live only in the widgets and in m_paperSizes, a working copy of the process-wide paper
 * sizes, so Cancel has nothing to undo. The flag m_normalising is shared by the methods that write
 * to the boxes and keeps the textChanged handler from reacting to them.
 */
#include "pageset.h"

#include "frmprint.h"

#include "controls/KVTbutton/kvtbutton.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>

namespace PageSetupRules {

namespace {
QString numberText(double v) { return vb::generalNumberText(v); }
} // namespace

// Correction while typing: it tidies leading zeros and caps the spacing boxes, but applies no
// lower limit, since a half-typed number may still be too small. "007.5" becomes "7.5", ".5"
// becomes "0.5", and "60" in box 3 or 4 becomes "50".
QString changed(int box, const QString &text)
{
    // An emptied box stays empty while it is edited; without this, clearing it would put a "0" in
    // front of the next digit.
    if (text.isEmpty())
        return text;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // Only the part before the point loses zeros, and its last character is kept, so "00" ends as
    // "0" and "0.05" is unchanged.
    QString whole = point < 0 ? text : text.left(point);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    const QString out = point < 0 ? whole : whole + text.mid(point);
    if ((box == 3 || box == 4) && vb::Val(out) > 50)
        return QStringLiteral("50");
    return out;
}

// Correction when a box is left, where the full range of each kind of box applies. `other` is the
// text of the opposite paper dimension and matters only for boxes 1 and 2 with special paper.
QString left(int box, const QString &text, bool specialPaper, const QString &other)
{
    if (vb::Trim(text).isEmpty())
        return QStringLiteral("0");
    double v = vb::Val(text);
    if (box == 1 || box == 2) {
        // The sizes of fixed paper kinds are only reformatted, not limited.
        if (!specialPaper)
            return numberText(v);
        if (box == 1 && v < 20)
            v = 20;
        if (box == 2 && v < 15)
            v = 15;
        if (v > 50)
            v = 50;
        // Width and height together may not exceed 70, and the box being left gives way: 45
        // entered beside 30 becomes 40.
        const double o = vb::Val(other);
        if (v + o > 70)
            v = 70 - o;
    } else if (box == 3 || box == 4) {
        v = std::clamp(v, 0.0, 50.0);
    } else {
        v = std::clamp(v, 8.0, 40.0);
    }
    return numberText(v);
}

// Turns the two combo indexes into a pen width. Only a solid rule (style 0) may be 2 wide: indexes
// (1, 0) give 2, while (1, 2) give 1. A combo without a selection, index -1, counts as width 1 or
// as solid.
qint16 ruleWidth(int widthIndex, int styleIndex)
{
    const int width = widthIndex + 1;
    const int style = std::max(0, styleIndex);
    return qint16(width > 1 && style >= 1 ? 1 : std::max(1, width));
}

} // namespace PageSetupRules

namespace {

// The blanks around the names are part of the item texts, so comparisons with PrintText constants
// must trim first.
const QStringList PaperKinds{QStringLiteral(" A4 "), QStringLiteral(" A3 "), QStringLiteral(" 特殊纸 ")};
// The position in this list is the style number stored in the settings and passed to the pen, so
// the order must not change.
const QStringList LineStyles{QStringLiteral("实线"), QStringLiteral("虚线"), QStringLiteral("点线"),
                             QStringLiteral("点划线"), QStringLiteral("双点划线"), QStringLiteral("无")};

QLabel *label(const QString &name, const QString &text, QWidget *parent, int x, int y)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->move(x, y);
    return l;
}

QComboBox *combo(const QString &name, const QStringList &items, QWidget *parent, QRect geometry)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    c->setGeometry(geometry);
    return c;
}

} // namespace

// load() fills the widgets that build() creates, so the order is fixed.
PageSet::PageSet(FrmPrint *preview)
    : PreviewDialog(preview, QStringLiteral("pageset"), QStringLiteral("页面设置"), 5130, 3690)
{
    build();
    load();
}

void PageSet::build()
{

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    m_tabs->setGeometry(6, 6, width() - 12, height() - 50);

    // Paper.
    auto *paper = new QWidget;
    m_portrait = new QRadioButton(QStringLiteral("竖向"), paper);
    m_portrait->setObjectName(QStringLiteral("HS_0"));
    m_portrait->move(16, 12);
    m_landscape = new QRadioButton(QStringLiteral("横向"), paper);
    m_landscape->setObjectName(QStringLiteral("HS_1"));
    m_landscape->move(110, 12);
    label(QStringLiteral("Label5"), QStringLiteral("纸型"), paper, 16, 48);
    m_paper = combo(QStringLiteral("Combo1"), PaperKinds, paper, QRect(60, 44, 120, 24));
    label(QStringLiteral("Label6"), QStringLiteral("纸张大小 (单位：cm)"), paper, 16, 84);
    label(QStringLiteral("Label13"), QStringLiteral("宽"), paper, 16, 118);
    label(QStringLiteral("Label14"), QStringLiteral("高"), paper, 150, 118);

    // Margins.
    auto *margins = new QWidget;
    // Left, right, top, bottom: boxes 5 to 8, m_upDown and the border arrays in load() and
    // Confirm() all rely on this same order.
    const char *marginLabels[] = {"左边距", "右边距", "上边距", "下边距"};
    for (int i = 0; i < 4; ++i) {
        const int x = 16 + (i % 2) * 150, y = 20 + (i / 2) * 50;
        label(QStringLiteral("Label%1").arg(i + 1), QString::fromUtf8(marginLabels[i]), margins, x, y + 4);
        auto *upDown = new QSpinBox(margins);
        upDown->setObjectName(QStringLiteral("UpDown%1").arg(i + 1));
        upDown->setRange(8, 40);
        // Just wide enough for the arrows. The number box of the same margin ends where this
        // begins: for x = 16 it spans 66 to 116.
        upDown->setGeometry(x + 100, y, 18, 24);
        m_upDown[i] = upDown;
    }

    // Rules.
    auto *lines = new QWidget;
    const char *lineLabels[] = {"表格横线宽度", "表格竖线宽度", "表格横线类型", "表格竖线类型"};
    for (int i = 0; i < 4; ++i) {
        const int y = 12 + i * 34;
        label(QStringLiteral("Label%1").arg(i + 9), QString::fromUtf8(lineLabels[i]), lines, 16, y + 4);
        m_lines[i] = combo(QStringLiteral("comboline%1").arg(i + 1),
                           i < 2 ? QStringList{QStringLiteral("1"), QStringLiteral("2")} : LineStyles, lines,
                           QRect(130, y, 120, 24));
    }

    // Spacing.
    auto *spacing = new QWidget;
    label(QStringLiteral("LabelV"), QStringLiteral("垂直对齐方式"), spacing, 16, 16);
    m_spac1 = combo(QStringLiteral("spac1"),
                    {PrintText::AlignTop, PrintText::AlignCentre, PrintText::AlignBottom}, spacing,
                    QRect(130, 12, 120, 24));
    label(QStringLiteral("LabelH"), QStringLiteral("水平对齐方式"), spacing, 16, 50);
    m_spac2 = combo(QStringLiteral("spac2"),
                    {PrintText::AlignLeft, PrintText::AlignCentre, PrintText::AlignRight}, spacing,
                    QRect(130, 46, 120, 24));
    label(QStringLiteral("Label15"), QStringLiteral("单元格比实际宽度长(mm)"), spacing, 16, 84);
    label(QStringLiteral("Label16"), QStringLiteral("单元格比实际高度长(mm)"), spacing, 16, 118);

    // The number boxes: 1, 2 paper size; 3, 4 spacing; 5 to 8 margins.
    for (int box = 1; box <= 8; ++box) {
        QWidget *tab = box <= 2 ? paper : box <= 4 ? spacing : margins;
        auto *edit = new QLineEdit(tab);
        edit->setObjectName(QStringLiteral("pagetext_%1").arg(box));
        if (box <= 2)
            edit->setGeometry(40 + (box - 1) * 134, 114, 70, 24);
        else if (box <= 4)
            edit->setGeometry(200, 80 + (box - 3) * 34, 60, 24);
        else
            edit->setGeometry(16 + ((box - 5) % 2) * 150 + 50, 20 + ((box - 5) / 2) * 50, 50, 24);
        edit->installEventFilter(this);
        // Setting the corrected text emits textChanged again; m_normalising makes that nested call
        // return at once.
        connect(edit, &QLineEdit::textChanged, this, [this, box, edit](const QString &text) {
            if (m_normalising)
                return;
            const QString fixed = PageSetupRules::changed(box, text);
            if (fixed != text) {
                m_normalising = true;
                edit->setText(fixed);
                m_normalising = false;
            }
            if (box >= 5) {
                const int v = int(vb::Val(fixed));
                // Unblocked, the spin box would write its whole number back into the box, turning
                // a typed "12.5" into "12". Values outside 8 to 40, such as the first digit of
                // "15", leave the arrows where they were.
                QSignalBlocker block(m_upDown[box - 5]);
                if (v >= 8 && v <= 40)
                    m_upDown[box - 5]->setValue(v);
            }
        });
        m_boxes[box] = edit;
    }
    for (int i = 0; i < 4; ++i)
        connect(m_upDown[i], &QSpinBox::valueChanged, this, [this, i](int v) {
            m_boxes[i + 5]->setText(QString::number(v));
        });

    m_tabs->addTab(paper, QStringLiteral("纸   型"));
    m_tabs->addTab(margins, QStringLiteral("边   距"));
    m_tabs->addTab(lines, QStringLiteral("线   型"));
    m_tabs->addTab(spacing, QStringLiteral("间   隔"));
    m_tabs->setCurrentIndex(1);

    // activated fires for a user's choice only, so load() can select a paper kind without running
    // paperChosen().
    connect(m_paper, &QComboBox::activated, this, &PageSet::paperChosen);
    // One connection covers both directions, because the two buttons exclude each other and
    // choosing landscape unchecks portrait.
    connect(m_portrait, &QRadioButton::toggled, this, &PageSet::orientationChanged);

    auto *ok = new KVTbutton::Button(this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setCaption(QStringLiteral("确   定"));
    ok->setGeometry(width() / 2 - 130, height() - 38, 100, 28);
    connect(ok, &ButtonCore::Click, this, &PageSet::Confirm);
    auto *cancel = new KVTbutton::Button(this);
    cancel->setObjectName(QStringLiteral("cmdCanCle"));
    cancel->setCaption(QStringLiteral("取   消"));
    cancel->setGeometry(width() / 2 + 30, height() - 38, 100, 28);
    connect(cancel, &ButtonCore::Click, this, &PageSet::Cancel);
}

// Copies the preview's state into the widgets. The paper sizes are taken as already turned to the
// stored orientation, since Confirm() stores them swapped.
void PageSet::load()
{
    const PrintState &st = preview()->state();
    m_ok = false;
    m_paperSizes = PaperSizes::process();

    // With the handler off, the arrows have to be set by hand beside each margin.
    m_normalising = true;
    const int borders[4] = {st.borderLeft, st.borderRight, st.borderTop, st.borderBottom};
    for (int i = 0; i < 4; ++i) {
        const int mm = PrintStateOps::twipsToWholeMm(borders[i]);
        m_boxes[i + 5]->setText(QString::number(mm));
        QSignalBlocker block(m_upDown[i]);
        m_upDown[i]->setValue(mm);
    }
    m_normalising = false;

    m_orientation = st.settings.selectH;
    {
        QSignalBlocker block(m_portrait);
        (m_orientation == PrintText::Portrait ? m_portrait : m_landscape)->setChecked(true);
    }
    QString kind = vb::Trim(st.settings.pageLx);
    if (kind.isEmpty())
        kind = PrintText::A4;
    // An unknown paper kind matches nothing and leaves the first entry, A4, selected.
    for (int i = 0; i < PaperKinds.size(); ++i)
        if (vb::Trim(PaperKinds[i]) == kind)
            m_paper->setCurrentIndex(i);
    showPaperSize();

    const PrintLayout &s = st.settings;
    // Stored widths count from 1 and indexes from 0; the clamps keep out-of-range settings on an
    // existing entry.
    m_lines[0]->setCurrentIndex(std::clamp(s.hLineWidth - 1, 0, 1));
    m_lines[1]->setCurrentIndex(std::clamp(s.sLineWidth - 1, 0, 1));
    m_lines[2]->setCurrentIndex(std::clamp(int(s.hLineLx), 0, 5));
    m_lines[3]->setCurrentIndex(std::clamp(int(s.sLineLx), 0, 5));
    // findText gives -1 for an unknown alignment, which then falls back to the first entry.
    m_spac1->setCurrentIndex(std::max(0, m_spac1->findText(s.fAlign)));
    m_spac2->setCurrentIndex(std::max(0, m_spac2->findText(s.lAlign)));
    // m_normalising is off here, so these pass through the typing rule: a stored 60 is shown as
    // 50.
    m_boxes[3]->setText(vb::generalNumberText(st.gridWidth));
    m_boxes[4]->setText(vb::generalNumberText(st.gridHeight));
}

// Reads the combo rather than the settings, so it follows a choice not yet confirmed.
bool PageSet::special() const
{
    return vb::Trim(m_paper->currentText()) == PrintText::Special;
}

// Shows the working copy's size for the selected kind. Only special paper can be edited; the other
// kinds are read-only.
void PageSet::showPaperSize()
{
    const QString kind = vb::Trim(m_paper->currentText());
    double w = 0, h = 0;
    if (kind == PrintText::A4) {
        w = m_paperSizes.a4Width;
        h = m_paperSizes.a4Height;
    } else if (kind == PrintText::A3) {
        w = m_paperSizes.a3Width;
        h = m_paperSizes.a3Height;
    } else {
        w = m_paperSizes.specialWidth;
        h = m_paperSizes.specialHeight;
    }
    m_normalising = true;
    m_boxes[1]->setText(vb::generalNumberText(w));
    m_boxes[2]->setText(vb::generalNumberText(h));
    m_normalising = false;
    m_boxes[1]->setReadOnly(!special());
    m_boxes[2]->setReadOnly(!special());
}

void PageSet::paperChosen()
{
    showPaperSize();
    if (special())
        m_boxes[1]->setFocus();
}

void PageSet::orientationChanged()
{
    const QString chosen = m_portrait->isChecked() ? PrintText::Portrait : PrintText::Landscape;
    if (chosen == m_orientation)
        return;
    m_orientation = chosen;
    // All three kinds are turned, not just the selected one, so that choosing another paper
    // afterwards shows it in the same orientation. Switching back swaps them again and restores
    // the sizes.
    std::swap(m_paperSizes.a4Width, m_paperSizes.a4Height);
    std::swap(m_paperSizes.a3Width, m_paperSizes.a3Height);
    std::swap(m_paperSizes.specialWidth, m_paperSizes.specialHeight);
    showPaperSize();
}

double PageSet::boxValue(int box) const
{
    return vb::Val(m_boxes[box]->text());
}

// Applies the leaving rule to one box. With special paper it also saves both dimensions to
// m_paperSizes, which lets them survive a change of paper kind or orientation, as showPaperSize()
// refills the boxes from there.
void PageSet::boxLeft(int box)
{
    const QString other = box == 1 ? m_boxes[2]->text() : box == 2 ? m_boxes[1]->text() : QString();
    const QString fixed = PageSetupRules::left(box, m_boxes[box]->text(), special(), other);
    m_normalising = true;
    m_boxes[box]->setText(fixed);
    m_normalising = false;
    if (special()) {
        m_paperSizes.specialWidth = boxValue(1);
        m_paperSizes.specialHeight = boxValue(2);
    }
}

// Returning true swallows a refused key. Keys without text, such as the arrows, pass, and FocusOut
// is passed on after boxLeft() so the line edit still handles it.
bool PageSet::eventFilter(QObject *watched, QEvent *event)
{
    for (int box = 1; box <= 8; ++box) {
        if (watched != m_boxes[box])
            continue;
        if (event->type() == QEvent::KeyPress) {
            // Digits, backspace and one decimal point.
            const QString text = static_cast<QKeyEvent *>(event)->text();
            if (!text.isEmpty() && text != QStringLiteral("\b")) {
                const QChar c = text.at(0);
                const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
                const bool point = c == QLatin1Char('.') && !m_boxes[box]->text().contains(QLatin1Char('.'));
                if (text.size() != 1 || (!digit && !point))
                    return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            boxLeft(box);
        }
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void PageSet::Confirm()
{
    // A box may still hold unchecked text here, so each is corrected before it is read. Fixed
    // paper skips boxes 1 and 2. With special paper the width is corrected first, against the
    // height as typed: 50 by 45 becomes 25 by 45.
    for (int box = special() ? 1 : 3; box <= 8; ++box)
        boxLeft(box);
    PrintState &st = preview()->state();
    PrintLayout &s = st.settings;
    int *borders[4] = {&st.borderLeft, &st.borderRight, &st.borderTop, &st.borderBottom};
    for (int i = 0; i < 4; ++i)
        *borders[i] = int(qint16(vb::roundHalfEven(boxValue(i + 5) / 25.4 * 1440)));
    s.selectH = m_portrait->isChecked() ? PrintText::Portrait : PrintText::Landscape;
    s.pageLx = vb::Trim(m_paper->currentText());
    s.hLineLx = qint16(std::max(0, m_lines[2]->currentIndex()));
    s.hLineWidth = PageSetupRules::ruleWidth(m_lines[0]->currentIndex(), m_lines[2]->currentIndex());
    s.sLineLx = qint16(std::max(0, m_lines[3]->currentIndex()));
    s.sLineWidth = PageSetupRules::ruleWidth(m_lines[1]->currentIndex(), m_lines[3]->currentIndex());
    s.fAlign = m_spac1->currentText();
    s.lAlign = m_spac2->currentText();
    if (special()) {
        m_paperSizes.specialWidth = boxValue(1);
        m_paperSizes.specialHeight = boxValue(2);
    }
    // From here on the whole process uses these sizes, not just this preview.
    PaperSizes::process() = m_paperSizes;
    st.gridWidth = boxValue(3);
    st.gridHeight = boxValue(4);
    // The old breaks were measured for the previous paper, margins and row height, so they no
    // longer fit.
    st.clearPageBreaks();
    // The zoom shown and the zoom stored have to change together; both return to 100.
    preview()->setZoomText(QStringLiteral("100%"));
    s.large = 100;
    // State and m_ok are complete before the dialog closes and the signal goes out, so a receiver
    // of BasePageSet reads the new settings.
    m_ok = true;
    close();
    emit BasePageSet();
}

// m_ok stays false from load(), which tells this ending from a confirmed one.
void PageSet::Cancel()
{
    close();
}
