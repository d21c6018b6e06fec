/*
 * Lets the user choose and order the printed columns in two lists. Add() and Remove() move an item
 * between the lists and at once move the matching width and text in the preview's state, so list
 * order and column order stay in step. Titles and fields are written back in Confirm() alone,
 * which is why closing() has just the widths and texts to restore. The preview listens to
 * baseFrmField and redraws.
 */
#include "frmfield.h"

#include "frmprint.h"

#include "controls/KVTbutton/kvtbutton.h"

#include "platform/units.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>

namespace FieldChooserOps {

// Both indexes must be 0 or more. Short lists are first padded with 0 and empty texts, as
// QList::move() needs both places to exist: moving 4 to 3 in a list of two grows it to five.
void moveColumn(QList<int> &widths, QStringList &texts, int from, int to)
{
    const int needed = std::max(from, to) + 1;
    while (widths.size() < needed)
        widths.append(0);
    while (texts.size() < needed)
        texts.append(QString());
    widths.move(from, to);
    texts.move(from, to);
}

} // namespace FieldChooserOps

FrmField::FrmField(FrmPrint *preview)
    : PreviewDialog(preview, QStringLiteral("frmField"), QStringLiteral("字段筛选"), 5325, 3915)
{
    const PrintState &st = preview->state();
    // Copies from before the first move, for closing() to put back.
    m_widthsAtLoad = st.columnWidths;
    m_textsAtLoad = st.columnTexts;
    build();
    fillLists();
}

void FrmField::build()
{
    const QColor back = Units::vbColor(0xFFCF80);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, back);
    setPalette(pal);
    setAutoFillBackground(true);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center().x() - width() / 2, Units::twipsToPixels(1140));

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(0, Units::twipsToPixels(90), width(), height() - Units::twipsToPixels(90));

    auto *label1 = new QLabel(QStringLiteral("候选字段："), frame);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->move(10, 8);
    m_list1 = new QListWidget(frame);
    m_list1->setObjectName(QStringLiteral("List1"));
    m_list1->setGeometry(10, 28, 130, frame->height() - 40);
    auto *label2 = new QLabel(QStringLiteral("已选字段："), frame);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->move(frame->width() - 140, 8);
    m_list2 = new QListWidget(frame);
    m_list2->setObjectName(QStringLiteral("List2"));
    m_list2->setGeometry(frame->width() - 140, 28, 130, frame->height() - 40);

    struct Command
    {
        const char *name;
        const char *caption;
        void (FrmField::*slot)();
    };
    const Command commands[] = {{"cmdIn", "添加(&A)", &FrmField::Add},
                                {"cmdOut", "移去(&Q)", &FrmField::Remove},
                                {"cmdOK", "确定(&D)", &FrmField::Confirm},
                                {"cmdCancel", "取消(&C)", &FrmField::Cancel}};
    int y = 40;
    for (const Command &c : commands) {
        auto *button = new KVTbutton::Button(frame);
        button->setObjectName(QString::fromLatin1(c.name));
        button->setCaption(QString::fromUtf8(c.caption));
        button->setBackColor(back);
        button->setAppearance(BtnFlat);
        button->setGeometry(frame->width() / 2 - 40, y, 80, 28);
        y += 40;
        connect(button, &ButtonCore::Click, this, c.slot);
        // These two are kept because updateButtons() switches them with the contents of the lists.
        if (QLatin1String(c.name) == QLatin1String("cmdIn"))
            m_cmdIn = button;
        else if (QLatin1String(c.name) == QLatin1String("cmdOut"))
            m_cmdOut = button;
    }
    // The double click has already made its row the current one, which is the row Add() moves.
    connect(m_list1, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_list1->count() > 0)
            Add();
    });
    connect(m_list2, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_list2->count() > 0)
            Remove();
    });
}

void FrmField::fillLists()
{
    const PrintState &st = preview()->state();
    const QStringList fields = PrintStateOps::splitFieldList(st.settings.listField);
    // Items read "title~field"; a title with no field at its place gets an empty one.
    for (int i = 0; i < st.selectedTitles.size(); ++i)
        m_list2->addItem(st.selectedTitles[i] + QLatin1Char('~') + fields.value(i));
    for (const QString &candidate : st.candidateColumns)
        m_list1->addItem(candidate);
    if (m_list1->count() > 0)
        m_list1->setCurrentRow(0);
    if (m_list2->count() > 0)
        m_list2->setCurrentRow(0);
    updateButtons();
}

void FrmField::updateButtons()
{
    m_cmdIn->setEnabled(m_list1->count() > 0);
    m_cmdOut->setEnabled(m_list2->count() > 0);
}

int FrmField::moveChosen(QListWidget *from, QListWidget *to)
{
    const int row = from->currentRow();
    if (row < 0)
        return -1;
    // takeItem() gives up ownership and addItem() takes it, so the same item moves over.
    to->addItem(from->takeItem(row));
    to->setCurrentRow(to->count() - 1);
    // Taking row 4 of five leaves four, so row 3 is chosen; after taking row 1, the item that
    // followed it is chosen.
    if (from->count() > 0)
        from->setCurrentRow(std::min(row, from->count() - 1));
    return row;
}

void FrmField::Add()
{
    // Counted before the move, which makes the list longer. With three printed columns and the
    // second candidate chosen (k = 1), entry 4 moves to place 3, the new end of the printed part.
    const int printed = m_list2->count();
    const int k = moveChosen(m_list1, m_list2);
    if (k < 0)
        return;
    PrintState &st = preview()->state();
    FieldChooserOps::moveColumn(st.columnWidths, st.columnTexts, printed + k, printed);
    updateButtons();
}

void FrmField::Remove()
{
    // The last place over both lists. With three printed columns and two candidates it is 4:
    // removing the second column moves entry 1 to 4, behind the candidates.
    const int last = m_list1->count() + m_list2->count() - 1;
    const int j = moveChosen(m_list2, m_list1);
    if (j < 0)
        return;
    PrintState &st = preview()->state();
    FieldChooserOps::moveColumn(st.columnWidths, st.columnTexts, j, last);
    updateButtons();
}

void FrmField::Confirm()
{
    PrintState &st = preview()->state();
    st.selectedTitles.clear();
    st.selectedFields.clear();
    for (int i = 0; i < m_list2->count(); ++i) {
        const QString item = m_list2->item(i)->text();
        // The last "~" is the divider, so "A~B~x" gives title "A~B" and field "x".
        const qsizetype tilde = item.lastIndexOf(QLatin1Char('~'));
        st.selectedTitles.append(item.left(tilde));
        st.selectedFields.append(item.mid(tilde + 1));
    }
    st.settings.listField = PrintStateOps::joinFieldList(st.selectedFields);
    st.candidateColumns.clear();
    for (int i = 0; i < m_list1->count(); ++i)
        st.candidateColumns.append(m_list1->item(i)->text());
    // Set before close(), or closing() would undo the moves.
    m_confirmed = true;
    close();
    emit baseFrmField();
}

void FrmField::Cancel()
{
    close();
}

void FrmField::closing()
{
    if (!m_confirmed) {
        PrintState &st = preview()->state();
        st.columnWidths = m_widthsAtLoad;
        st.columnTexts = m_textsAtLoad;
    }
}
