/*
 * Lets the user edit the image list of the first selected menu control: add, cut up, move, remove
 * and name images, and choose the transparent colour for new ones. The selected image is a
 * position counted from 1, and the scroll bar's value is the first image shown. Commands change
 * the list, refit the cells when the count changes, then settle the selection and redraw.
 * Redrawing paints into an off-screen strip and reloads the key and tag boxes, so typed text must
 * be applied before the selection moves. The event filter serves the strip's painting, mouse and
 * keys.
 */
#include "ppimages.h"

#include "images.h"
#include "menuex.h"
#include "pagehelpers.h"
#include "renderer.h"

#include "platform/messagebox.h"
#include "platform/vbhelpers.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>

namespace TMenuEx {

namespace {

const QString AddTitle = QStringLiteral("添加图像");
constexpr int PageStep = 11;

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Inside a dialog, Enter in a text box would otherwise press one of these buttons.
    b->setAutoDefault(false);
    return b;
}

// Bytes a text takes in the Chinese code page: two for each wide character.
int ansiLength(const QString &s)
{
    // For example, "A图" counts as 3.
    int n = 0;
    for (const QChar c : s)
        n += c.unicode() < 0x80 ? 1 : 2;
    return n;
}

} // namespace

ppImages::ppImages(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ppImages"));
    setWindowTitle(QStringLiteral("图片列表"));

    fraColour = new QGroupBox(QStringLiteral("设置位图背景色(在添加位图前设置)"), this);
    opTran[0] = new QRadioButton(QStringLiteral("默认(&D)(使用左下角像素的颜色)"), fraColour);
    opTran[1] = new QRadioButton(QStringLiteral("自定义(&C):"), fraColour);
    opTran[0]->setObjectName(QStringLiteral("opTran_0"));
    opTran[1]->setObjectName(QStringLiteral("opTran_1"));
    opTran[0]->setChecked(true);
    const QString rgbCaptions[] = {QStringLiteral("红(&D):"), QStringLiteral("绿(&G):"), QStringLiteral("蓝(&B):")};
    const QString rgbInitial[] = {QStringLiteral("0"), QStringLiteral("255"), QStringLiteral("255")};
    auto *colourGrid = new QGridLayout(fraColour);
    colourGrid->addWidget(opTran[0], 0, 0, 1, 4);
    colourGrid->addWidget(opTran[1], 1, 0, 1, 4);
    for (int i = 0; i < 3; ++i) {
        lblRGB[i] = new QLabel(rgbCaptions[i], fraColour);
        txtRGB[i] = new QLineEdit(rgbInitial[i], fraColour);
        txtRGB[i]->setObjectName(QStringLiteral("txtRGB_%1").arg(i));
        // Lets through digits or nothing at all; the upper limit of 255 is kept by
        // colourBoxChanged.
        txtRGB[i]->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txtRGB[i]));
        lblRGB[i]->setBuddy(txtRGB[i]);
        colourGrid->addWidget(lblRGB[i], 2, i * 2);
        colourGrid->addWidget(txtRGB[i], 2, i * 2 + 1);
        // textEdited is sent for typing only, so the slot can correct the boxes with setText
        // without calling itself again.
        connect(txtRGB[i], &QLineEdit::textEdited, this, &ppImages::colourBoxChanged);
        txtRGB[i]->installEventFilter(this);
    }
    lblColor = new QLabel(fraColour);
    lblColor->setObjectName(QStringLiteral("lblColor"));
    lblColor->setAutoFillBackground(true);
    lblColor->setMinimumSize(24, 18);
    cmdPickColour = button(fraColour, "cmdPickColour", QStringLiteral("选择(&P)..."));
    colourGrid->addWidget(lblColor, 3, 0, 1, 2);
    colourGrid->addWidget(cmdPickColour, 3, 2, 1, 4);
    // One connection is enough: the two buttons exclude each other, so choosing either one toggles
    // the first.
    connect(opTran[0], &QRadioButton::toggled, this, &ppImages::colourOptionChanged);
    connect(cmdPickColour, &QPushButton::clicked, this, &ppImages::pickColour);

    auto *fraIndex = new QGroupBox(this);
    auto *lblIndex = new QLabel(QStringLiteral("索引(&N)："), fraIndex);
    txtIndex = new QLineEdit(QStringLiteral("1"), fraIndex);
    txtIndex->setObjectName(QStringLiteral("txtIndex"));
    txtIndex->setReadOnly(true);
    lblIndex->setBuddy(txtIndex);
    cmdBack = button(fraIndex, "cmdBack", QStringLiteral("◄"));
    cmdNext = button(fraIndex, "cmdNext", QStringLiteral("►"));
    auto *indexRow = new QHBoxLayout(fraIndex);
    indexRow->addWidget(lblIndex);
    indexRow->addWidget(txtIndex);
    indexRow->addWidget(cmdBack);
    indexRow->addWidget(cmdNext);

    auto *lblKey = new QLabel(QStringLiteral("关键字(&K)："), this);
    txtKey = new QLineEdit(this);
    txtKey->setObjectName(QStringLiteral("txtKey"));
    lblKey->setBuddy(txtKey);
    auto *lblTag = new QLabel(QStringLiteral("标记(&T)："), this);
    txtTag = new QLineEdit(this);
    txtTag->setObjectName(QStringLiteral("txtTag"));
    lblTag->setBuddy(txtTag);
    for (QLineEdit *box : {txtKey, txtTag}) {
        // Filling the boxes from redraw() doesn't send textEdited, so only typing sets the edited
        // flag.
        connect(box, &QLineEdit::textEdited, this, [this] {
            markChanged();
            m_edited = true;
        });
        box->installEventFilter(this);
    }

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    picIcons = new QWidget(this);
    picIcons->setObjectName(QStringLiteral("picIcons"));
    picIcons->setFixedSize(300, 58);
    picIcons->setFocusPolicy(Qt::StrongFocus);
    picIcons->setMouseTracking(true);
    picIcons->installEventFilter(this);
    HS = new QScrollBar(Qt::Horizontal, this);
    HS->setObjectName(QStringLiteral("HS"));
    HS->setMinimum(1);
    HS->setMaximum(1);
    HS->setValue(1);
    // Connected after the range is set, because redraw() uses buttons that are created further
    // down.
    connect(HS, &QScrollBar::valueChanged, this, &ppImages::redraw);

    cmdAdd = button(this, "cmdAdd", QStringLiteral("&Add..."));
    cmdIns = button(this, "cmdIns", QStringLiteral("&Insert"));
    cmdRemove = button(this, "cmdRemove", QStringLiteral("&Remove"));
    cmdMoveDown = button(this, "cmdMoveDown", QStringLiteral("<<"));
    cmdMoveDownX = button(this, "cmdMoveDownX", QStringLiteral("<"));
    cmdMoveUpX = button(this, "cmdMoveUpX", QStringLiteral(">"));
    cmdMoveUp = button(this, "cmdMoveUp", QStringLiteral(">>"));
    cmdClear = button(this, "cmdClear", QStringLiteral("&Clear..."));

    connect(cmdAdd, &QPushButton::clicked, this, [this] { add(false); });
    connect(cmdIns, &QPushButton::clicked, this, [this] { add(true); });
    connect(cmdRemove, &QPushButton::clicked, this, &ppImages::removeSelected);
    connect(cmdClear, &QPushButton::clicked, this, &ppImages::clearAll);
    connect(cmdMoveDownX, &QPushButton::clicked, this, [this] { moveTo(m_index - 1); });
    connect(cmdMoveUpX, &QPushButton::clicked, this, [this] { moveTo(m_index + 1); });
    // Moves five places towards the start, stopping at 1: from 8 to 3, from 5 to 1.
    connect(cmdMoveDown, &QPushButton::clicked, this, [this] { moveTo(m_index < 6 ? 1 : m_index - 5); });
    connect(cmdMoveUp, &QPushButton::clicked, this, [this] {
        const int count = m_control ? m_control->Images()->Count() : 0;
        // Moves five places towards the end, stopping at the last: with 10 images, from 7 to 10.
        moveTo(m_index + 5 > count ? count : m_index + 5);
    });
    connect(cmdBack, &QPushButton::clicked, this, [this] {
        // Must come before select(), since the typed text is written to whichever image m_index
        // names.
        applyEdits();
        select(m_index - 1);
        if (m_index < HS->value())
            setView(HS->value() - 1);
        else
            redraw();
    });
    connect(cmdNext, &QPushButton::clicked, this, [this] {
        applyEdits();
        select(m_index + 1);
        // The strip shows m_visible + 1 images. With the view at 1 and m_visible 10, image 11
        // still fits, and stepping to 12 scrolls the view to 2.
        if (m_index > HS->value() + m_visible)
            setView(HS->value() + 1);
        else
            redraw();
    });

    auto *keyGrid = new QGridLayout;
    keyGrid->addWidget(lblKey, 0, 0);
    keyGrid->addWidget(txtKey, 0, 1);
    keyGrid->addWidget(lblTag, 1, 0);
    keyGrid->addWidget(txtTag, 1, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(fraColour);
    auto *right = new QVBoxLayout;
    right->addWidget(fraIndex);
    right->addLayout(keyGrid);
    top->addLayout(right);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdAdd, cmdIns, cmdRemove, cmdMoveDown, cmdMoveDownX, cmdMoveUpX, cmdMoveUp, cmdClear})
        buttons->addWidget(b);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(lblCount);
    all->addWidget(picIcons);
    all->addWidget(HS);
    all->addLayout(buttons);

    // These three need the widgets made above. The cells come before the drawing, which uses their
    // size.
    colourOptionChanged();
    layoutCells();
    redraw();
}

ppImages::~ppImages() = default;

void ppImages::SelectionChanged(const QList<MenuEx *> &selected)
{
    // Only the first selected control is edited; an empty selection leaves the page without one,
    // and the other methods allow for that.
    m_control = selected.isEmpty() ? nullptr : selected.first();
    m_index = 1;
    layoutCells();
    redraw();
    markChanged();
}

void ppImages::ApplyChanges()
{
    if (!m_control)
        return;
    // An empty list has no image at this position, and then nothing is written.
    if (Image *image = m_control->Images()->find(m_index)) {
        image->setKey(txtKey->text());
        image->setTag(Variant(txtTag->text()));
    }
}

void ppImages::applyEdits()
{
    // Writing back stores the tag as text, so without the flag merely stepping through the images
    // would replace tags of other types.
    if (m_edited)
        ApplyChanges();
    m_edited = false;
}

void ppImages::layoutCells()
{
    const int count = m_control ? m_control->Images()->Count() : 0;
    // The cell follows the widest image within limits: 16 gives 24, 32 stays 32 and 64 gives 48.
    m_cell = qBound(24, m_control ? m_control->Images()->WidthMax() : 0, 48);
    // One less than the number of whole cells. At 300 pixels wide, cells of 24 give 295 / 26 = 11
    // and so 10; cells of 48 give 5 and so 4.
    m_visible = (picIcons->width() - 5) / (m_cell + 2) - 1;
    const int max = count - m_visible;
    // Set last, because lowering the maximum can change the value and redraw at once with the new
    // cell size. With 20 images and m_visible 10 the maximum is 10, which shows images 10 to 20.
    HS->setMaximum(max > 0 ? max : 1);
}

void ppImages::select(int index)
{
    const int count = m_control ? m_control->Images()->Count() : 0;
    // An empty list keeps the selection at 1, so it never falls to 0.
    m_index = qBound(1, index, qMax(1, count));
}

void ppImages::setView(int first)
{
    first = qBound(HS->minimum(), first, HS->maximum());
    // Setting an unchanged value sends no signal, so the strip and the boxes would keep their old
    // content.
    if (first == HS->value())
        redraw();
    else
        HS->setValue(first); // redraws
}

void ppImages::redraw()
{
    Images *images = m_control ? m_control->Images() : nullptr;
    const int count = images ? images->Count() : 0;
    m_strip = QImage(picIcons->size(), QImage::Format_RGB32);
    m_strip.fill(palette().color(QPalette::Window));
    lblCount->setText(QStringLiteral("图像总数： ") + QString::number(count));
    txtIndex->setText(QString::number(m_index));

    const QList<QPushButton *> commands{cmdAdd,     cmdIns,       cmdRemove, cmdMoveDown, cmdMoveDownX,
                                        cmdMoveUpX, cmdMoveUp,    cmdClear,  cmdBack,     cmdNext};
    if (count == 0) {
        // With no images only adding makes sense, and the boxes are emptied so that no key of a
        // removed image stays in view.
        for (QPushButton *b : commands)
            b->setEnabled(b == cmdAdd);
        // The blockers keep this refill from looking like a change to anything listening to the
        // boxes.
        const QSignalBlocker k(txtKey), t(txtTag);
        txtKey->clear();
        txtTag->clear();
        picIcons->update();
        return;
    }
    for (QPushButton *b : commands)
        b->setEnabled(true);
    // Runs after all buttons were enabled. At the first image the backward moves go off, at the
    // last the forward ones; the step buttons copy the state of the single moves.
    cmdMoveDownX->setEnabled(m_index != 1);
    cmdMoveDown->setEnabled(m_index != 1);
    cmdMoveUpX->setEnabled(m_index != count);
    cmdMoveUp->setEnabled(m_index != count);
    cmdBack->setEnabled(cmdMoveDownX->isEnabled());
    cmdNext->setEnabled(cmdMoveUpX->isEnabled());

    QPainter p(&m_strip);
    {
        // The inner braces end the device context before the painter is used directly again for
        // the frame.
        ScopedDeviceContext dc(&p);
        for (int i = 0; i <= m_visible; ++i) {
            Image *image = images->find(HS->value() + i);
            if (!image)
                break;
            const int w = image->Width(), h = image->Height();
            // Smaller images are centred: 16 pixels in a cell of 24 start 4 pixels in. Larger ones
            // are drawn at the cell's size.
            const int dx = w < m_cell ? (m_cell - w) / 2 : 0;
            const int dy = h < m_cell ? (m_cell - h) / 2 : 0;
            image->Draw(dc.handle(), i * (m_cell + 2) + 5 + dx, 5 + dy, w < m_cell ? w : m_cell,
                        h < m_cell ? h : m_cell, TMenuEx::Normal);
        }
    }
    // The frame starts one pixel outside the cell. With cells of 24, the view at 3 and image 5
    // selected, it starts at 4 + 26 * 2 = 56 and the cell at 57. A selection scrolled out of view
    // puts it off the strip.
    Draw::frame(p, QRect(4 + (m_cell + 2) * (m_index - HS->value()), 4, m_cell + 2, m_cell + 2), 5, Draw::BF_RECT,
                palette());
    p.end();
    if (Image *image = images->find(m_index)) {
        const QSignalBlocker k(txtKey), t(txtTag);
        txtKey->setText(image->Key());
        txtTag->setText(image->Tag().toText());
    }
    picIcons->update();
}

int ppImages::stripIndexAt(int x) const
{
    const int count = m_control ? m_control->Images()->Count() : 0;
    // At x = 60 with cells of 24, 55 / 26 = 2, so with the view at 1 this is image 3. Positions
    // beyond the last image give the last one, and an empty list gives 0.
    const int cell = qMin((x - 5) / (m_cell + 2), count - HS->value());
    return cell + HS->value();
}

QString ppImages::tooltipText(int index, const QString &key, int width, int height, const QString &tag)
{
    // Pads the shorter of index and key with spaces so that W and H line up in a fixed-width
    // reading: index 7 with key "icon" gets three spaces after the 7. At most one of the two
    // paddings is non-empty.
    const int n = ansiLength(key);
    const int d = int(QString::number(index).size());
    const QString first = n > d ? QString(n - d, QLatin1Char(' ')) : QString();
    const QString second = n > d ? QString() : QString(d - n, QLatin1Char(' '));
    return QStringLiteral("I = %1%2 W = %3\nK = %4%5 H = %6\nT = %7")
        .arg(index)
        .arg(first)
        .arg(width)
        .arg(key, second)
        .arg(height)
        .arg(tag);
}

void ppImages::stripMouse(QEvent *event)
{
    auto *e = static_cast<QMouseEvent *>(event);
    const int x = int(e->position().x());
    if (x <= 5)
        return;
    const int index = stripIndexAt(x);
    if (event->type() == QEvent::MouseButtonPress) {
        // The text typed for the old selection is saved before the click changes it.
        applyEdits();
        select(index <= 0 ? 1 : index);
        redraw();
        m_edited = false;
        return;
    }
    // Moves within the same cell need no new text, so the work below is done once for each cell
    // entered.
    if (index == m_tipIndex)
        return;
    QString text;
    if (m_control && m_control->Images()->Count() > 0)
        if (Image *image = m_control->Images()->find(index))
            text = tooltipText(index, image->Key(), image->Width(), image->Height(), image->Tag().toText());
    if (!m_tooltip) {
        m_tooltip = new cTooltip(this);
        m_tooltip->Create(picIcons);
        // A zero delay of type 3 makes the tooltip object show the tip on mouse moves instead of
        // waiting for Qt's tooltip event.
        m_tooltip->setDelayTime(3, 0);
        m_tooltip->setMaxTipWidth(1000);
    }
    // Over an empty list there is no text, and adding the strip with none would name it "Tool1".
    if (!text.isEmpty())
        m_tooltip->AddTool(picIcons, text);
    m_tipIndex = index;
}

bool ppImages::stripKey(QKeyEvent *e)
{
    const int count = m_control ? m_control->Images()->Count() : 0;
    auto press = [](QPushButton *b) {
        if (b->isEnabled())
            b->click();
    };
    const bool shift = e->modifiers() & Qt::ShiftModifier, alt = e->modifiers() & Qt::AltModifier;
    switch (e->key()) {
    case Qt::Key_Left:
        // Shift moves the image one place, Alt five places, and neither just steps the selection.
        // Shift wins when both are held.
        press(shift ? cmdMoveDownX : alt ? cmdMoveDown : cmdBack);
        return true;
    case Qt::Key_Right:
        press(shift ? cmdMoveUpX : alt ? cmdMoveUp : cmdNext);
        return true;
    case Qt::Key_PageUp:
        // From image 11 this goes to 1; from 10 or less the key does nothing.
        if (m_index >= PageStep) {
            // Never before the first image.
            select(qMax(1, m_index - PageStep));
            setView(qMax(1, HS->value() - PageStep));
        }
        return true;
    case Qt::Key_PageDown:
        // Moves only when more than a full step remains: with 30 images, 18 goes to 29 and 19
        // stays.
        if (m_index <= count - PageStep - 1) {
            select(m_index + PageStep);
            setView(qMin(HS->value() + PageStep, HS->maximum()));
        }
        return true;
    case Qt::Key_Home:
        select(1);
        setView(1);
        return true;
    case Qt::Key_End:
        select(count);
        // The largest scroll value puts the last image in the last cell once the list is longer
        // than the strip.
        setView(HS->maximum());
        return true;
    default:
        return false;
    }
}

bool ppImages::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == picIcons) {
        switch (event->type()) {
        case QEvent::Paint: {
            QPainter p(picIcons);
            // The strip was prepared by redraw(), so repainting only copies it and never asks the
            // list.
            p.drawImage(0, 0, m_strip);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
            stripMouse(event);
            return false;
        case QEvent::KeyPress:
            return stripKey(static_cast<QKeyEvent *>(event));
        default:
            return false;
        }
    }
    // Entering a box selects its whole text.
    if (event->type() == QEvent::FocusIn)
        if (auto *box = qobject_cast<QLineEdit *>(watched))
            QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
    return false;
}

// ---------------------------------------------------------------------------
// Adding

void ppImages::add(bool insert)
{
    if (!m_control)
        return;
    clsComDlg dlg;
    dlg.Owner = this;
    // Includes 0x200, so several files can be chosen at once.
    dlg.Flags = 0x80a00;
    dlg.Filter = QStringLiteral("所有图像文件|*.ico;*.CUR;*.ANI;*.bmp;*.jpg;*.gif|图标(*.ICO;*.CUR)|*.ico;*.CUR|"
                                "动画游标(*.ANI)|*.ANI|位图(*.BMP;*.JPG;*.GIF)|*.bmp;*.jpg;*.gif|所有文件|*.*");
    if (dlg.ShowOpen()) {
        // Read once after the dialog, so all chosen files share one transparent colour; -1 stands
        // for the bottom-left pixel's colour.
        const qint64 transparent = opTran[0]->isChecked() ? -1 : sampleColour();
        for (int i = 0; i < dlg.FileCount(); ++i) {
            // Counts up with the files so that they keep their chosen order: two icons inserted at
            // image 3 go to 3 and 4. When adding, the position is 0.
            int at = insert ? m_index + i : 0;
            addFile(dlg.FileNames(i), transparent, &at);
        }
    }
    layoutCells();
    redraw();
    markChanged();
}

void ppImages::addFile(const QString &file, qint64 transparent, int *at)
{
    // The last three letters decide the way in: animated cursors may give all frames, icons go in
    // whole, and anything else is treated as a bitmap that may be a strip.
    const QString kind = file.right(3).toUpper();
    if (kind == QLatin1String("ANI")) {
        const QString q = QStringLiteral("'") + file + QStringLiteral("'")
            + QStringLiteral("是一个动画游标文件，你是否加载游标中的所有帧？");
        if (MsgBox(q, MsgStyle::YesNo | MsgStyle::Question, AddTitle) == MsgAnswer::Yes)
            addAniFrames(file, transparent, at);
        else
            m_control->Images()->Add(*at, QString(), PictureFiles::loadCursor(file), transparent);
        return;
    }
    if (kind == QLatin1String("ICO") || kind == QLatin1String("CUR")) {
        m_control->Images()->Add(*at, QString(), PictureFiles::load(file), transparent);
        return;
    }
    const QString q = QStringLiteral("如果") + QStringLiteral("'") + file + QStringLiteral("'")
        + QStringLiteral("这个位图文件含有多幅图像，你是否加载这些图像？");
    if (MsgBox(q, MsgStyle::YesNo | MsgStyle::Question, AddTitle) != MsgAnswer::Yes) {
        m_control->Images()->Add(*at, QString(), PictureFiles::load(file), transparent);
        return;
    }
    // Zero leaves the size to cutStrip. "32,16" gives 32 and 16, "32,x" gives 32 and 0, and a text
    // without a comma leaves both at 0.
    int w = 0, h = 0;
    if (MsgBox(QStringLiteral("是否指定单个图像大小？"), MsgStyle::YesNo | MsgStyle::Question | MsgStyle::DefaultButton2,
               AddTitle)
        == MsgAnswer::Yes) {
        const QString size =
            InputBox(this, QStringLiteral("单个图像的宽，高。宽和高之间用逗号分开。"), QStringLiteral("输入单个图像宽和高"));
        const qsizetype comma = size.indexOf(QLatin1Char(','));
        if (comma >= 0) {
            const QString a = size.left(comma), b = size.mid(comma + 1);
            w = vb::IsNumeric(a) ? int(vb::Val(a)) : 0;
            h = vb::IsNumeric(b) ? int(vb::Val(b)) : 0;
        }
    }
    cutStrip(file, w, h, transparent, at);
}

void ppImages::addBitmap(const QImage &image, qint64 transparent, int *at)
{
    m_control->Images()->Add(*at, QString(), Picture::bitmap(image), transparent);
    // Keeps a run of cells in order when inserting; a position of 0 stays 0, so added cells are
    // never turned into inserted ones.
    if (*at > 0)
        ++*at;
}

void ppImages::cutStrip(const QString &file, int w, int h, qint64 transparent, int *at)
{
    const QImage picture(file);
    if (picture.isNull())
        return;
    const int W = picture.width(), H = picture.height();
    int columns, rows;
    if (w != 0 && w <= W) {
        // With a given width a narrower rest is dropped: 70 pixels in cells of 32 give 2 columns.
        columns = W / w;
    } else {
        // With no usable width the cells are as wide as the picture is high, and a partial last
        // cell counts: 70 x 16 gives (70 + 15) / 16 = 5 columns.
        w = H;
        columns = (W + H - 1) / H;
    }
    if (h != 0 && h <= H) {
        rows = H / h;
    } else {
        h = H;
        rows = 1;
    }
    const QColor cleared = palette().color(QPalette::Button);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            QImage cell(w, h, QImage::Format_RGB32);
            // Filled first because the last cell may reach beyond the picture and a transparent
            // source pixel leaves the ground showing.
            cell.fill(cleared);
            QPainter p(&cell);
            p.drawImage(QPoint(0, 0), picture, QRect(column * w, row * h, w, h));
            p.end();
            addBitmap(cell, transparent, at);
        }
}

void ppImages::addAniFrames(const QString &file, qint64 transparent, int *at)
{
    const QList<QImage> frames = PictureFiles::aniFrames(file);
    if (frames.isEmpty())
        return;
    // Each cell takes the first frame's size, so larger frames are cut and smaller ones leave the
    // ground colour around them.
    const QSize size = frames.first().size();
    const QColor cleared = palette().color(QPalette::Button);
    for (const QImage &frame : frames) {
        QImage cell(size, QImage::Format_RGB32);
        cell.fill(cleared);
        QPainter p(&cell);
        p.drawImage(QPoint(0, 0), frame);
        p.end();
        addBitmap(cell, transparent, at);
    }
}

// ---------------------------------------------------------------------------
// Moving, removing, clearing

void ppImages::moveTo(int target)
{
    if (!m_control)
        return;
    Images *images = m_control->Images();
    Image *image = images->find(m_index);
    if (!image || target < 1)
        return;
    // Comes before the copies below, so the moved image carries the key and tag just typed.
    applyEdits();
    // The values are copied because the image leaves the list before its replacement is added.
    // Removing first also means the key is never in the list twice.
    const Picture picture = image->picture();
    const QString key = image->Key();
    const Variant tag = image->Tag();
    const int from = m_index;
    images->Remove(from);
    if (Image *moved = images->Add(target, key, picture, -1))
        moved->setTag(tag);
    select(target);
    const int first = HS->value();
    if (target < first)
        setView(target);
    else if (target > first + m_visible)
        setView(target - m_visible);
    else
        redraw();
    markChanged();
}

void ppImages::removeSelected()
{
    if (!m_control || m_control->Images()->Count() == 0)
        return;
    // Asked before the removal changes the count. Otherwise the position stays and names the image
    // that followed.
    const bool last = m_index == m_control->Images()->Count();
    m_control->Images()->Remove(m_index);
    layoutCells();
    if (last)
        select(m_control->Images()->Count());
    redraw();
    markChanged();
}

void ppImages::clearAll()
{
    if (!m_control)
        return;
    if (MsgBox(QStringLiteral("你确认清除图片列表中所有图片吗？"), MsgStyle::YesNo | MsgStyle::Question,
               QStringLiteral("工具箱"))
        != MsgAnswer::Yes)
        return;
    m_control->Images()->Clear();
    // With minimum and maximum both 1, the view is back at the start whatever it showed before.
    HS->setMaximum(1);
    select(1);
    redraw();
    markChanged();
}

// ---------------------------------------------------------------------------
// The transparent colour

qint64 ppImages::sampleColour() const
{
    qint64 c = 0;
    for (int i = 0; i < 3; ++i)
        c |= qint64(qBound(0, txtRGB[i]->text().toInt(), 255)) << (8 * i);
    return c;
}

void ppImages::colourOptionChanged()
{
    const bool custom = opTran[1]->isChecked();
    for (int i = 0; i < 3; ++i) {
        txtRGB[i]->setEnabled(custom);
        lblRGB[i]->setEnabled(custom);
    }
    cmdPickColour->setEnabled(custom);
    QPalette pal = lblColor->palette();
    // The colour sample follows the boxes in custom mode and otherwise shows the plain button
    // colour. Code that changes a box by setText has to call this method to refresh it.
    pal.setColor(QPalette::Window, custom ? rgbColour(sampleColour()) : palette().color(QPalette::Button));
    lblColor->setPalette(pal);
}

void ppImages::colourBoxChanged()
{
    for (QLineEdit *box : txtRGB) {
        // Corrects while typing: a text that isn't a number becomes 0 and 300 becomes 255.
        if (!vb::IsNumeric(box->text()))
            box->setText(QStringLiteral("0"));
        else if (box->text().toInt() > 255)
            box->setText(QStringLiteral("255"));
    }
    colourOptionChanged();
}

void ppImages::pickColour()
{
    const qint64 c = ChooseColour(this, sampleColour());
    if (c < 0)
        return;
    for (int i = 0; i < 3; ++i)
        txtRGB[i]->setText(QString::number((c >> (8 * i)) & 0xFF));
    colourOptionChanged();
}

} // namespace TMenuEx
