#include "frmfield.h"

#include "frmprint.h"

#include "controls/KVTbutton/kvtbutton.h"
#include "shell/PlumeMemory/clsmemory.h"
#include "shell/PlumeMemory/hublabels.h"

#include "platform/units.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>

namespace FieldChooserOps {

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
    : QWidget(preview, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_preview(preview)
{
    setObjectName(QStringLiteral("frmField"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_memo = new clsMemory(this);
    connect(m_memo, &clsMemory::Message, this, &FrmField::onMessage);
    const PrintState &st = preview->state();
    m_widthsAtLoad = st.columnWidths;
    m_textsAtLoad = st.columnTexts;
    build();
    fillLists();
}

void FrmField::build()
{
    setWindowTitle(QStringLiteral("字段筛选"));
    setFixedSize(Units::twipsToPixels(5325), Units::twipsToPixels(3915));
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
        if (QLatin1String(c.name) == QLatin1String("cmdIn"))
            m_cmdIn = button;
        else if (QLatin1String(c.name) == QLatin1String("cmdOut"))
            m_cmdOut = button;
    }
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
    const PrintState &st = m_preview->state();
    const QStringList fields = PrintStateOps::splitFieldList(st.settings.listField);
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

void FrmField::Add()
{
    const int k = m_list1->currentRow();
    if (k < 0)
        return;
    PrintState &st = m_preview->state();
    const int c = m_list2->count();
    FieldChooserOps::moveColumn(st.columnWidths, st.columnTexts, c + k, c);
    m_list2->addItem(m_list1->takeItem(k)->text());
    m_list2->setCurrentRow(m_list2->count() - 1);
    if (m_list1->count() > 0)
        m_list1->setCurrentRow(std::min(k, m_list1->count() - 1));
    updateButtons();
}

void FrmField::Remove()
{
    const int j = m_list2->currentRow();
    if (j < 0)
        return;
    PrintState &st = m_preview->state();
    const int last = m_list1->count() + m_list2->count() - 1;
    FieldChooserOps::moveColumn(st.columnWidths, st.columnTexts, j, last);
    m_list1->addItem(m_list2->takeItem(j)->text());
    m_list1->setCurrentRow(m_list1->count() - 1);
    if (m_list2->count() > 0)
        m_list2->setCurrentRow(std::min(j, m_list2->count() - 1));
    updateButtons();
}

void FrmField::Confirm()
{
    PrintState &st = m_preview->state();
    st.selectedTitles.clear();
    st.selectedFields.clear();
    for (int i = 0; i < m_list2->count(); ++i) {
        const QString item = m_list2->item(i)->text();
        const qsizetype tilde = item.lastIndexOf(QLatin1Char('~'));
        st.selectedTitles.append(item.left(tilde));
        st.selectedFields.append(item.mid(tilde + 1));
    }
    st.settings.listField = PrintStateOps::joinFieldList(st.selectedFields);
    st.candidateColumns.clear();
    for (int i = 0; i < m_list1->count(); ++i)
        st.candidateColumns.append(m_list1->item(i)->text());
    m_confirmed = true;
    close();
    emit baseFrmField();
}

void FrmField::Cancel()
{
    close();
}

void FrmField::onMessage(const QString &label, const Variant &, const Variant &, const Variant &)
{
    if (HubLabel::is(label, HubLabel::Exit) || HubLabel::is(label, HubLabel::PrintOff))
        close();
}

void FrmField::closeEvent(QCloseEvent *event)
{
    if (!m_confirmed) {
        PrintState &st = m_preview->state();
        st.columnWidths = m_widthsAtLoad;
        st.columnTexts = m_textsAtLoad;
    }
    if (m_memo) {
        m_memo->deleteLater();
        m_memo = nullptr;
    }
    event->accept();
}
