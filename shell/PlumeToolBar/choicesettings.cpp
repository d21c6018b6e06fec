/*
 * Shows the rows of one settings table as two lists and lets the user move captions between them.
 * The constructor builds and wires the widgets; start() then sizes the window, fills the lists and
 * shows it. Add and Remove change the lists alone, so Cancel has nothing to undo, and Save derives
 * each row's Index and Tag from where its caption ended up. The limit m_config.mostChosen is kept
 * through the button states and the double-click handlers.
 */
#include "choicesettings.h"

#include "common/moften.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "platform/messagebox.h"
#include "platform/units.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>

namespace {

int px(int twips)
{
    return Units::twipsToPixels(twips);
}

const QColor kLightBlue(128, 207, 255);

void paintBack(QWidget *w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, kLightBlue);
    w->setPalette(pal);
    // Child widgets do not fill their background by default, so without this the frame and labels
    // would not use the colour set above.
    w->setAutoFillBackground(true);
}

// Selects `row` of the list, or its last item when `row` is past the end.
void selectAtOrLast(QListWidget *list, int row)
{
    // After the last of three items (row 2) is taken, two remain and min(2, 1) selects row 1. An
    // empty list would give -1, no selection, but both callers check for entries first.
    list->setCurrentRow(std::min(row, list->count() - 1));
}

} // namespace

FrmChoiceSettings::FrmChoiceSettings(const ChoiceSettingsConfig &config)
    : ComponentForm(Kind::Work, nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
    , m_config(config)
{
    setObjectName(config.formName);
    setWindowTitle(config.caption);

    // The frame belongs to the form and the other widgets to the frame, so they are deleted with
    // the window and the member pointers own nothing.
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    m_frame->setFrameShape(QFrame::Box);

    QFont listFont(QStringLiteral("宋体"));
    listFont.setPointSizeF(10.5);
    QFont headFont(QStringLiteral("宋体"), 12, QFont::Bold);

    m_label1 = new QLabel(config.leftHeading, m_frame);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label2 = new QLabel(config.rightHeading, m_frame);
    m_label2->setObjectName(QStringLiteral("Label2"));
    for (QLabel *l : {m_label1, m_label2})
        l->setFont(headFont);

    m_list1 = new QListWidget(m_frame);
    m_list1->setObjectName(QStringLiteral("List1"));
    m_list2 = new QListWidget(m_frame);
    m_list2->setObjectName(QStringLiteral("List2"));
    for (QListWidget *l : {m_list1, m_list2}) {
        l->setFont(listFont);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Base, Qt::white);
        l->setPalette(pal);
    }

    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new KVTbutton::Button(m_frame);
        b->setObjectName(name);
        b->setCaption(caption);
        return static_cast<ButtonCore *>(b);
    };
    m_cmdIn = button(QStringLiteral("cmdIn"), QStringLiteral("添加(&A)"));
    m_cmdOut = button(QStringLiteral("cmdOut"), QStringLiteral("移去(&Q)"));
    m_cmdOK = button(QStringLiteral("cmdOK"), QStringLiteral("确定(&D)"));
    m_cmdCancel = button(config.cancelName, QStringLiteral("取消(&C)"));

    auto *picture = new QLabel(m_frame);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogListView).pixmap(24, 24));

    // Layout in twips: two lists of 1815 x 1950 with the buttons between them.
    const int listTop = 420;
    m_frame->setGeometry(px(60), px(0), px(config.widthTwips - 180), px(config.heightTwips - 540));
    m_label1->setGeometry(px(120), px(120), px(1815), px(300));
    m_list1->setGeometry(px(120), px(listTop), px(1815), px(1950));
    m_cmdIn->setGeometry(px(2055), px(listTop + 360), px(990), px(375));
    m_cmdOut->setGeometry(px(2055), px(listTop + 900), px(990), px(375));
    m_label2->setGeometry(px(3165), px(120), px(1815), px(300));
    m_list2->setGeometry(px(3165), px(listTop), px(1815), px(1950));
    const int bottom = listTop + 1950 + 120;
    picture->setGeometry(px(120), px(bottom), px(360), px(360));
    // Both buttons are placed from the right edge: OK ends at widthTwips - 1590 and Cancel starts
    // at widthTwips - 1470, which leaves 120 twips between them at any width.
    m_cmdOK->setGeometry(px(config.widthTwips - 2640), px(bottom), px(1050), px(375));
    m_cmdCancel->setGeometry(px(config.widthTwips - 1470), px(bottom), px(1050), px(375));

    connect(m_cmdIn, &ButtonCore::Click, this, &FrmChoiceSettings::Add);
    connect(m_cmdOut, &ButtonCore::Click, this, &FrmChoiceSettings::Remove);
    // A failed Save leaves the window open with its lists as they are, so the user can try again.
    connect(m_cmdOK, &ButtonCore::Click, this, [this] {
        if (Save())
            closeForm();
    });
    connect(m_cmdCancel, &ButtonCore::Click, this, [this] { closeForm(); });
    // A double-click does not pass through the Add button, so its disabled state cannot stop it;
    // the limit is tested again here because Add itself tests only for a current row.
    connect(m_list1, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_list2->count() < m_config.mostChosen && m_list1->count() > 0)
            Add();
    });
    connect(m_list2, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_list2->count() > 0)
            Remove();
    });
}


void FrmChoiceSettings::start()
{
    if (m_config.startFirst)
        loadLink();

    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(m_frame),
                       static_cast<QWidget *>(m_label1), static_cast<QWidget *>(m_label2)})
        paintBack(w);
    for (ButtonCore *b : {m_cmdIn, m_cmdOut, m_cmdOK, m_cmdCancel}) {
        b->setBackColor(kLightBlue);
        b->setBorderStyle(0);
    }

    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize size(px(m_config.widthTwips), px(m_config.heightTwips));
    // Zero is a real position at the top edge; only a negative value centres the window.
    const int top = m_config.topTwips >= 0 ? px(m_config.topTwips) : (area.height() - size.height()) / 2;
    setFixedSize(size);
    move((area.width() - size.width()) / 2, top);

    LoadChoiceLists();
    // Has to follow LoadChoiceLists, which enables Add whenever candidates exist. With a limit of
    // 7, seven chosen entries give 7 > 6 and switch it off.
    if (m_list2->count() > m_config.mostChosen - 1)
        m_cmdIn->setEnabled(false);
    if (!m_config.startFirst)
        loadLink();
    show();
}

// Reads the rows in Index order, and a Tag of 0 puts a caption on the left, any other value on the
// right. If reading fails, a message is shown and the selection and buttons are still set from
// whatever was loaded.
void FrmChoiceSettings::LoadChoiceLists()
{
    m_list1->clear();
    m_list2->clear();
    try {
        clsSuperData data;
        data.SetData(QStringLiteral("SELECT Caption, Tag FROM %1 ORDER BY \"Index\"").arg(m_config.table));
        for (auto rs = data.Rs(); !rs->Eof(); rs->MoveNext()) {
            const QString caption = rs->value(QStringLiteral("Caption")).toText();
            (rs->value(QStringLiteral("Tag")).toInt32() == 0 ? m_list1 : m_list2)->addItem(caption);
        }
    } catch (const std::exception &e) {
        mOften::ShowMessageBox(QStringLiteral("读取设置失败：") + QString::fromUtf8(e.what()), 10,
                               MsgStyle::Exclamation, QStringLiteral("请注意"));
    }
    if (m_list1->count() > 0)
        m_list1->setCurrentRow(0);
    if (m_list2->count() > 0)
        m_list2->setCurrentRow(0);
    m_cmdIn->setEnabled(m_list1->count() > 0);
    m_cmdOut->setEnabled(m_list2->count() > 0);
}

// Moves the current candidate to the end of the chosen list, so it will be saved with the highest
// chosen Index. The selection stays at the same position on the left, ready for another Add, until
// the limit is reached or no candidate is left.
void FrmChoiceSettings::Add()
{
    const int p = m_list1->currentRow();
    if (p < 0)
        return;
    m_cmdOut->setEnabled(true);
    m_list2->addItem(m_list1->item(p)->text());
    m_list2->setCurrentRow(m_list2->count() - 1);
    // takeItem hands the item over to the caller, so it must be deleted here; its text was copied
    // first.
    delete m_list1->takeItem(p);
    if (m_list2->count() < m_config.mostChosen && m_list1->count() > 0)
        selectAtOrLast(m_list1, p);
    else
        m_cmdIn->setEnabled(false);
}

void FrmChoiceSettings::Remove()
{
    const int p = m_list2->currentRow();
    if (p < 0)
        return;
    // The entry moved below guarantees a candidate on the left, even if that list was empty.
    m_cmdIn->setEnabled(true);
    m_list1->addItem(m_list2->item(p)->text());
    m_list1->setCurrentRow(m_list1->count() - 1);
    delete m_list2->takeItem(p);
    if (m_list2->count() > 0)
        selectAtOrLast(m_list2, p);
    else
        m_cmdOut->setEnabled(false);
}

// Numbers the chosen captions from 1 and the candidates after them: with 7 chosen, the first
// candidate gets 0 + 1 + 7 = 8. Rows are found by caption, so captions must be unique for each row
// to keep its own position.
bool FrmChoiceSettings::Save()
{
    try {
        clsSuperData data;
        data.SetDataBatch(QStringLiteral("SELECT * FROM %1").arg(m_config.table));
        auto rs = data.Rs();
        const int chosen = m_list2->count();
        auto assign = [&](QListWidget *list, int offset, int tag) {
            for (int i = 0; i < list->count(); ++i) {
                const QString caption = list->item(i)->text();
                // The recordset has a single cursor, so the search restarts at the first row for
                // each caption.
                for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
                    if (rs->value(QStringLiteral("Caption")).toText() != caption)
                        continue;
                    rs->setValue(QStringLiteral("Index"), i + 1 + offset);
                    rs->setValue(QStringLiteral("Tag"), tag);
                }
            }
        };
        assign(m_list1, chosen, 0);
        assign(m_list2, 0, 1);
        rs->UpdateBatch();
    } catch (const std::exception &e) {
        mOften::ShowMessageBox(QStringLiteral("保存设置失败：") + QString::fromUtf8(e.what()), 10,
                               MsgStyle::Exclamation, QStringLiteral("请注意"));
        return false;
    }
    // Said only after the batch is written, so a listener that reads the table now finds the new
    // order.
    if (m_config.saysSetToolbar)
        say(QString::fromLatin1(HubLabel::SETTOOLBAR), QString(), QString(), QString());
    return true;
}

void registerChoiceSettings(const QString &progId, const ChoiceSettingsConfig &config)
{
    registerForm<FrmChoiceSettings>(progId, config);
}
