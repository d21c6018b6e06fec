/*
 * Shows and edits one row of Login_Self in ten line edits that are all driven by the Details
 * table. start() loads the link, then loadRow picks the row to show and remembers its index in
 * m_shownRow, and only then does the window appear. Input is filtered twice: eventFilter drops
 * refused keys, and boxChanged empties a box whose whole text holds a refused character. OK writes
 * the remembered row or adds a new one through the same recordset, sends the company name to the
 * caller and closes; a refused or failed save leaves the form open.
 */
#include "frmbasecompanyinfo.h"

#include "controls/KVTbutton/kvtbutton.h"

#include "common/moften.h"

#include "core/PlumeMemory/hoverfocus.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/messagebox.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace {

struct Detail
{
    const char *column;
    const char *label;
    int maxLength;
};

// The boxes in their order: column, label, maximum length.
const Detail Details[] = {
    {"unit", "单位名称:", 25}, {"tel", "单位电话:", 25},  {"fax", "传    真:", 25},   {"Email", "Email:", 25},
    {"web", "网    站:", 30},  {"hy", "主要业务:", 25},   {"lxr", "联系人:", 25},     {"Dz", "地    址:", 25},
    {"postbm", "邮政编码:", 10}, {"XkZh", "药品经营许可证:", 10},
};
// Has to equal the number of entries in Details. The loops over the boxes use this count while
// columns() walks the array itself; a larger number would read past its end.
constexpr int BoxCount = 10;

const QColor Back(255, 255, 224);
const QColor FocusBack(192, 255, 255);

int px(int twips) { return Units::twipsToPixels(twips); }

QString columns()
{
    // Builds the select list "unit, tel, fax" and so on from Details, so a new entry is also
    // queried.
    QStringList out;
    for (const Detail &d : Details)
        out << QString::fromLatin1(d.column);
    return out.join(QStringLiteral(", "));
}

void paintBack(QWidget *w, const QColor &c, QPalette::ColorRole role = QPalette::Window)
{
    // A widget's palette can be changed only by setting a whole new one, so a copy is altered in
    // one role and put back.
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

FrmBaseCompanyINFO::FrmBaseCompanyINFO() : ComponentForm(Kind::Work)
{
    buildControls();
}

void FrmBaseCompanyINFO::buildControls()
{
    setObjectName(QStringLiteral("FrmBaseCompanyINFO"));
    setWindowTitle(QStringLiteral("本单位信息"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(6270), px(4560));
    paintBack(this, Back);

    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(10.5);
    auto *root = new QVBoxLayout(this);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::Box);
    paintBack(frame, Back);
    auto *grid = new QGridLayout(frame);
    grid->setVerticalSpacing(0);
    for (int i = 0; i < BoxCount; ++i) {
        auto *label = new QLabel(QString::fromUtf8(Details[i].label), frame);
        label->setObjectName(QStringLiteral("LabDW_%1").arg(i));
        label->setFont(font);
        auto *box = new QLineEdit(frame);
        box->setObjectName(QStringLiteral("TxtDat_%1").arg(i));
        box->setFont(font);
        box->setFrame(false);
        box->setMaxLength(Details[i].maxLength);
        box->setFixedHeight(px(300));
        // Key and focus events of the box now pass through eventFilter first.
        box->installEventFilter(this);
        // The index is captured by value, so each connection keeps its own box number after the
        // loop has moved on.
        connect(box, &QLineEdit::textChanged, this, [this, i] { boxChanged(i); });
        // Rows 360 twips apart, ruled.
        auto *rule = new QFrame(frame);
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Sunken);
        // Each box takes two grid rows: box 3 has its label and edit in row 6 and its line across
        // both columns in row 7.
        grid->addWidget(label, 2 * i, 0);
        grid->addWidget(box, 2 * i, 1);
        grid->addWidget(rule, 2 * i + 1, 0, 1, 2);
        grid->setRowMinimumHeight(2 * i, px(330));
        m_labels << label;
        m_boxes << box;
    }
    root->addWidget(frame, 1);

    QFont buttonFont(QStringLiteral("宋体"));
    buttonFont.setPointSize(9);
    auto button = [&](const char *name, const QString &caption) {
        auto *b = new KVTbutton::Button(this);
        b->setObjectName(QLatin1String(name));
        b->setCaption(caption);
        b->setBackColor(Back);
        b->setFont(buttonFont);
        b->setMinimumSize(px(1100), px(375));
        return b;
    };
    cmdOK = button("cmdOK", QStringLiteral("确定(&D)"));
    cmdCancel = button("cmdCancel", QStringLiteral("取消(&C)"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    root->addLayout(buttons);
    connect(cmdOK, &KVTbutton::Button::Click, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &KVTbutton::Button::Click, this, [this] { closeForm(); });

    m_hover = new HoverFocus(this);
    for (QLineEdit *b : std::as_const(m_boxes))
        m_hover->watch(b);
}

void FrmBaseCompanyINFO::start()
{
    loadLink();
    // Loading the link can end with the form closing; then nothing is queried or shown.
    if (isClosing())
        return;
    // Centred across, at a fixed height: a form 418 pixels wide on a 1920 pixel screen starts 751
    // pixels from the left edge of the usable area.
    if (QScreen *s = QApplication::primaryScreen())
        move(s->availableGeometry().x() + (s->availableGeometry().width() - width()) / 2, px(450));
    loadRow();
    show();
}

void FrmBaseCompanyINFO::loadRow()
{
    // The identity row (temp "1"), else a row this form made (temp "2").
    m_data.SetData(QStringLiteral("SELECT temp, %1 FROM Login_Self ORDER BY rowid").arg(columns()));
    // The recordset stays open in m_data, since cmdOK_Click writes through it later.
    Recordset &rs = *m_data.Rs();
    int shown = -1;
    // The outer loop goes by kind, so a "1" anywhere beats every "2": with kinds 3, 2, 1 in row
    // order, index 2 is chosen. Once shown is set both loops do nothing more, so the first row of
    // a kind wins.
    for (const char *kind : {"1", "2"}) {
        for (int r = 0; shown < 0 && r < rs.RecordCount(); ++r) {
            if (vb::Trim(rs.textAt(r, 0)) == QLatin1String(kind))
                shown = r;
        }
    }
    if (shown < 0)
        return;
    // Positions count from 1 and the index from 0: index 2 is position 3. The same +1 is needed in
    // cmdOK_Click.
    rs.setAbsolutePosition(shown + 1);
    m_shownRow = shown;
    // setText fires textChanged, so stored text passes through boxChanged just like pasted text.
    for (int i = 0; i < BoxCount; ++i)
        m_boxes[i]->setText(rs.value(QString::fromLatin1(Details[i].column)).toText());
    if (vb::Trim(rs.textAt(shown, 0)) == QLatin1String("1")) {
        // Read-only stops the user but not the program. The name is still read and written back by
        // OK, and still has to be non-blank.
        m_boxes[0]->setReadOnly(true);
        QPalette p = m_boxes[0]->palette();
        p.setColor(QPalette::Text, Qt::black);
        m_boxes[0]->setPalette(p);
    }
}

void FrmBaseCompanyINFO::boxChanged(int index)
{
    // Pasted text with a refused character empties the box.
    if (m_emptying)
        return;
    QLineEdit *box = m_boxes[index];
    if (mOften::ContainsAnyChar(vb::Trim(box->text()), CharSets::CompanyDetails)) {
        // clear() fires textChanged at once and calls this method again; the flag makes that inner
        // call return.
        m_emptying = true;
        box->clear();
        m_emptying = false;
    }
}

void FrmBaseCompanyINFO::cmdOK_Click()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    if (vb::Trim(m_boxes[0]->text()).isEmpty()) {
        mOften::ShowMessageBox(QStringLiteral("请填写单位名称！"), 10, MsgStyle::Information, QStringLiteral("提示"));
        // The form may have been closed while the message was up, so the focus is set only if it
        // is still in use.
        if (!isClosing())
            m_boxes[0]->setFocus();
        return;
    }
    // The row shown is written; without one a row of this form's kind is added.
    Recordset &rs = *m_data.Rs();
    // Taken once, before the write, so the answer sent below is the trimmed name that was saved.
    const QString unit = vb::Trim(m_boxes[0]->text());
    try {
        // An existing row keeps its temp value; only an added row is given kind "2", which lets
        // loadRow find it next time.
        if (m_shownRow >= 0) {
            rs.setAbsolutePosition(m_shownRow + 1);
        } else {
            rs.AddNew();
            rs.setValue(QStringLiteral("temp"), QStringLiteral("2"));
        }
        // All ten columns are written, changed or not, each without its outer blanks.
        for (int i = 0; i < BoxCount; ++i)
            rs.setValue(QString::fromLatin1(Details[i].column), vb::Trim(m_boxes[i]->text()));
        rs.Update();
    } catch (const DataError &e) {
        // Drops the half-made change or added row, so that a further OK starts afresh. The form
        // stays open with the input still in its boxes.
        rs.CancelUpdate();
        mOften::ShowMessageBox(e.message(), 10, MsgStyle::Exclamation, QStringLiteral("提示"));
        return;
    }
    // Reached only after a successful Update, and sent before closeForm, while the link is still
    // in use.
    say(QStringLiteral("SELECT"), Variant(link()->Call_Hwnd()), QStringLiteral("COMPANY"), unit);
    closeForm();
}

bool FrmBaseCompanyINFO::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    // Objects that are not one of the ten boxes give -1 and go to the base class untouched.
    const int index = box ? int(m_boxes.indexOf(box)) : -1;
    if (index < 0)
        return ComponentForm::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // A refused character typed is dropped; a blank is taken.
        const QString typed = vb::Trim(static_cast<QKeyEvent *>(event)->text());
        // A blank trims to nothing and so has size 0, which lets it through. Text that does not
        // arrive as a single key is left to boxChanged.
        if (typed.size() == 1 && mOften::ContainsAnyChar(typed, CharSets::CompanyDetails))
            return true;
        break;
    }
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The remainder closes the circle: from box 9, (9 + 1) % 10 is box 0.
            m_boxes[(index + 1) % BoxCount]->setFocus();
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        // Only the colour changes here. The event still goes on below, because the line edit needs
        // it for its cursor and selection.
        paintBack(box, FocusBack, QPalette::Base);
        break;
    case QEvent::FocusOut:
        // The plain colour comes from the application palette, since the box's own palette holds
        // the focus colour by now.
        paintBack(box, QApplication::palette().color(QPalette::Base), QPalette::Base);
        break;
    default:
        break;
    }
    return ComponentForm::eventFilter(watched, event);
}

void registerPlumeBaseCompanyInfo()
{
    registerForm<FrmBaseCompanyINFO>(QStringLiteral("PlumeBaseCompanyInfo.clsBaseCompanyInfo"));
}
