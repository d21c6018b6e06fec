/*
 * Shows a print document page by page on the screen and sends it to a printer or a workbook.
 * open() builds the form, load() announces it on the hub and start() draws the first page; from
 * then on the paging, size and zoom commands change m_state and go through renderFromCommand(),
 * which draws the page anew into an image. PageLayout::draw() serves both screen and printer, each
 * with its own surface scale and text measurer. Closing ends in unload(), which does its work
 * once, clears the busy flag and tells the host.
 */
#include "frmprint.h"

#include "frmfield.h"
#include "pageset.h"
#include "workbookexport.h"

#include "controls/KVTbutton/kvtbutton.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/messagebox.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "platform/windowhandles.h"
#include "platform/workbook.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

namespace {

const QString WaitText = QStringLiteral("请稍候，正在处理数据……");
// The order matters: the buttons step through it from one entry to the next, and DefaultFontItem
// and DefaultZoomItem are places in these lists.
const QStringList FontSizes{QStringLiteral("32"), QStringLiteral("30"), QStringLiteral("28"), QStringLiteral("24"),
                            QStringLiteral("20"), QStringLiteral("18"), QStringLiteral("15"), QStringLiteral("12"),
                            QStringLiteral("10"), QStringLiteral("8"),  QStringLiteral("5")};
const QStringList Zooms{QStringLiteral("200%"), QStringLiteral("100%"), QStringLiteral("75%"), QStringLiteral("50%")};
constexpr int DefaultFontItem = 6; // "15"
constexpr int DefaultZoomItem = 1; // "100%"
constexpr int ScreenDpi = 96;
// 96 dots per inch divided by 0.0254 metres gives 3779.5, rounded to 3780.
constexpr int DotsPerMetreAtScreenDpi = 3780;

FrmPrint::PrintDialogFunction &printDialogOverride()
{
    static FrmPrint::PrintDialogFunction f;
    return f;
}

bool runPrintDialog(QPrinter &printer, int minPage, int maxPage, QWidget *parent)
{
    if (printDialogOverride())
        return printDialogOverride()(printer, minPage, maxPage, parent);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(minPage, maxPage);
    // Selection and current page are turned off because pagesToPrint() handles just the full set
    // and a page range.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    return dialog.exec() == QDialog::Accepted;
}

int twipsToPx(double twips) { return Units::twipsToPixels(twips); }

// A combo box whose text is only chosen from its list: typed keys are
// refused, while a value outside the list (a loaded zoom of 30 %) shows.
QComboBox *listOnlyCombo(const QString &name, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    combo->lineEdit()->setReadOnly(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

} // namespace

void FrmPrint::setPrintDialog(PrintDialogFunction dialog)
{
    printDialogOverride() = std::move(dialog);
}

// Must be created with new, as the form deletes itself when closed. The one-pixel image lends the
// measurer the screen's resolution, the same that renderPage() gives its page images.
FrmPrint::FrmPrint(std::unique_ptr<PrintState> state, PrintDocument document)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_state(std::move(state))
    , m_doc(std::move(document))
    , m_measureDevice(1, 1, QImage::Format_RGB32)
{
    setObjectName(QStringLiteral("frmPrint"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_measureDevice.setDotsPerMeterX(DotsPerMetreAtScreenDpi);
    m_measureDevice.setDotsPerMeterY(DotsPerMetreAtScreenDpi);
    m_measurer = std::make_unique<FontMeasurer>(&m_measureDevice);
    buildControls();
}

FrmPrint::~FrmPrint()
{
    unload();
}

// Errors from loading and from the first page reach the caller, after the half-opened form has
// been deleted.
FrmPrint *FrmPrint::open(std::unique_ptr<PrintState> state, PrintDocument document)
{
    auto *form = new FrmPrint(std::move(state), std::move(document));
    try {
        form->load();
        form->start();
    } catch (...) {
        form->abandon();
        throw;
    }
    return form;
}

qint32 FrmPrint::hwnd() const
{
    return WindowHandles::handleOf(const_cast<FrmPrint *>(this));
}

void FrmPrint::buildControls()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Units::systemColor(16));
    setPalette(pal);
    setAutoFillBackground(true);

    m_area = new QWidget(this);
    m_area->setObjectName(QStringLiteral("PicArea"));
    m_picShow = new QLabel(m_area);
    m_picShow->setObjectName(QStringLiteral("PicShow"));
    m_picShow->setAutoFillBackground(true);
    m_picShow->installEventFilter(this);

    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setAutoFillBackground(true);
    const QColor face = Units::systemColor(15);
    QPalette barPal = m_toolbar->palette();
    barPal.setColor(QPalette::Window, face);
    m_toolbar->setPalette(barPal);

    struct Command
    {
        const char *name;
        const char *caption;
        void (FrmPrint::*slot)();
    };
    // The bar is built from left to right. An entry without a name is the place of a combo box,
    // the first for Combo1 and the second for Combo2. cmdClose has no slot here because
    // QWidget::close() returns bool and does not fit the pointer type.
    const Command commands[] = {
        {"cmdFont", "输出大小", &FrmPrint::NextFontSize},
        {nullptr, nullptr, nullptr}, // Combo1
        {"cmdZoom", "显示比例", &FrmPrint::NextZoom},
        {nullptr, nullptr, nullptr}, // Combo2
        {"cmdPageDefine", "页面设置", &FrmPrint::OpenPageSetup},
        {"cmdSave", "保存", &FrmPrint::Save},
        {"cmdPrint", "打印", &FrmPrint::Print},
        {"cmdOut", "导出到Excel", &FrmPrint::ExportToWorkbook},
        {"cmdFirst", "第一页", &FrmPrint::FirstPage},
        {"cmdPrev", "上一页", &FrmPrint::PrevPage},
        {"cmdNext", "下一页", &FrmPrint::NextPage},
        {"cmdLast", "最后一页", &FrmPrint::LastPage},
        {"CmdField", "筛选字段", &FrmPrint::OpenFieldChooser},
        {"cmdClose", "关闭", nullptr},
    };
    int x = 4;
    int comboCount = 0;
    for (const Command &c : commands) {
        if (!c.name) {
            QComboBox *combo = listOnlyCombo(comboCount == 0 ? QStringLiteral("Combo1") : QStringLiteral("Combo2"),
                                             m_toolbar);
            combo->setGeometry(x, 5, 70, 24);
            x += 74;
            if (comboCount++ == 0) {
                m_combo1 = combo;
                // The activated signal comes from a choice by the user, not from
                // setCurrentIndex(), so NextFontSize() and NextZoom() call the handlers
                // themselves.
                connect(combo, &QComboBox::activated, this, &FrmPrint::fontSizeChosen);
            } else {
                m_combo2 = combo;
                connect(combo, &QComboBox::activated, this, &FrmPrint::zoomChosen);
            }
            continue;
        }
        auto *button = new KVTbutton::Button(m_toolbar);
        button->setObjectName(QString::fromLatin1(c.name));
        button->setCaption(QString::fromUtf8(c.caption));
        button->setBackColor(face);
        const int width = std::max(64, QFontMetrics(button->font()).horizontalAdvance(button->Caption()) + 20);
        button->setGeometry(x, 4, width, 26);
        x += width + 2;
        if (c.slot)
            connect(button, &ButtonCore::Click, this, c.slot);
        else
            connect(button, &ButtonCore::Click, this, &QWidget::close);
        m_buttons.append(button);
    }
    m_toolbar->setMinimumWidth(x + 4);

    auto *vBar = new QWidget(this);
    vBar->setObjectName(QStringLiteral("vToolbar"));
    m_vScroll = new QScrollBar(Qt::Vertical, vBar);
    m_vScroll->setObjectName(QStringLiteral("VScroll1"));
    auto *hBar = new QWidget(this);
    hBar->setObjectName(QStringLiteral("hToolbar"));
    m_hScroll = new QScrollBar(Qt::Horizontal, hBar);
    m_hScroll->setObjectName(QStringLiteral("HScroll1"));
    m_hScroll->hide();
    // One unit of the scroll bar is 10 twips. Value 1 puts the top of the page at 990 twips, value
    // 100 at 0 and value 400 at -3000, which brings the part from 3000 twips down into view.
    connect(m_vScroll, &QScrollBar::valueChanged, this, [this](int v) {
        m_picShow->move(m_picShow->x(), twipsToPx(1000 - 10 * v));
    });
    connect(m_hScroll, &QScrollBar::valueChanged, this, [this](int v) {
        m_picShow->move(twipsToPx(1000 - 10 * v), m_picShow->y());
    });

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);
    m_panel1 = new QLabel(m_statusBar);
    m_panel1->setObjectName(QStringLiteral("StatusBar1_1"));
    m_panel2 = new QLabel(m_statusBar);
    m_panel2->setObjectName(QStringLiteral("StatusBar1_2"));
    m_statusBar->addWidget(m_panel1, 1);
    m_statusBar->addWidget(m_panel2, 1);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressbar"));
    m_progress->setTextVisible(false);
    m_progress->hide();

    m_text1 = new QLabel(WaitText, this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->hide();
}

// Gives nullptr for an unknown name. Callers in this form use the result directly, so a button
// renamed in the table must be renamed there too.
ButtonCore *FrmPrint::button(const QString &name) const
{
    for (ButtonCore *b : m_buttons)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

QString FrmPrint::statusText(int panel) const
{
    return panel == 1 ? m_panel1->text() : m_panel2->text();
}

// The containers are placed before the scroll bars inside them, whose sizes are taken from them.
// In a window 700 pixels high the page area gets 700 - 34 - 22 - 18 = 626.
void FrmPrint::layoutControls()
{
    const int w = width(), h = height();
    const int barHeight = 34, statusHeight = 22, scrollSize = 18;
    m_toolbar->setGeometry(0, 0, w, barHeight);
    m_statusBar->setGeometry(0, h - statusHeight, w, statusHeight);
    QWidget *hBar = m_hScroll->parentWidget();
    QWidget *vBar = m_vScroll->parentWidget();
    hBar->setGeometry(0, h - statusHeight - scrollSize, w, scrollSize);
    vBar->setGeometry(w - scrollSize, barHeight, scrollSize, h - barHeight - statusHeight - scrollSize);
    m_area->setGeometry(0, barHeight, w - scrollSize, h - barHeight - statusHeight - scrollSize);
    m_vScroll->setGeometry(0, 0, scrollSize, vBar->height() - 1);
    m_hScroll->setGeometry(1, 0, hBar->width() - vBar->width(), scrollSize);
    m_text1->adjustSize();
    m_text1->move(0, h - statusHeight - scrollSize - twipsToPx(600) + scrollSize);
    m_progress->setGeometry(0, h - statusHeight, w, statusHeight);
    m_toolbar->raise();
}

void FrmPrint::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutControls();
    setupHorizontalScroll();
    setupVerticalScroll();
}

void FrmPrint::load()
{
    setWindowTitle(QStringLiteral("打印预览"));
    m_memo = new clsMemory(this);
    connect(m_memo, &clsMemory::Message, this, &FrmPrint::onMessage);
    m_memo->setSys(HubSys::PrintBusy, Variant(true));
    // From here on the busy flag is set and has to be cleared, by unload() or by abandon().
    m_loaded = true;
    m_picShow->move(0, 0);
    resize(1024, 700);
    // A hidden widget gets its resize event when it is shown, so the first layout is done here.
    layoutControls();
}

void FrmPrint::start()
{
    PrintState &st = *m_state;
    const int tag = m_doc.tag;
    m_text1->show();
    m_text1->raise();

    if (tag >= 1 && tag <= 4) {
        PrintStateOps::preparePreview(st, tag == 1 || tag == 4 ? PrintText::Portrait : PrintText::Landscape, tag);
        // While this is set, fontSizeChosen() and zoomChosen() return at once, so filling the
        // boxes cannot start a draw.
        m_settingCombo = true;
        m_combo2->clear();
        m_combo2->addItems(Zooms);
        m_combo2->setEditText(QString::number(st.settings.large) + QLatin1Char('%'));
        m_combo1->clear();
        m_combo1->addItems(FontSizes);
        m_combo1->setEditText(QString::number(st.settings.fontSize));
        m_settingCombo = false;
        if (tag == 4) {
            // The two blocks are one page at the loaded zoom: only print and
            // close.
            for (const char *name : {"cmdFirst", "cmdPrev", "cmdNext", "cmdLast", "cmdPageDefine", "CmdField",
                                     "cmdOut", "cmdFont", "cmdZoom", "cmdSave"})
                button(QString::fromLatin1(name))->setEnabled(false);
            m_combo1->setEnabled(false);
            m_combo2->setEnabled(false);
        }
        showMaximized();
        // Painted at once, as the event loop does not run while the page is drawn.
        m_text1->repaint();
        renderPage(PageLayout::Pass::Begin);
    } else {
        showMaximized();
    }
    m_text1->hide();
}

void FrmPrint::abandon()
{
    if (m_loaded && m_memo)
        m_memo->setSys(HubSys::PrintBusy, Variant(false));
    // Makes the destructor's unload() return at once, so a preview that failed to open sends no
    // PrintOff.
    m_unloaded = true;
    hide();
    delete this;
}

// Lets PageLayout report back while it draws a page for the screen. printPages() passes no hooks,
// so the status bar and buttons keep describing the page on view.
PreviewHooks FrmPrint::hooks()
{
    PreviewHooks h;
    h.showStatus = [this](const QString &page, const QString &paper) {
        m_panel1->setText(page);
        m_panel2->setText(paper);
    };
    h.updatePageButtons = [this] { updatePageButtons(); };
    h.hideWaitText = [this] { m_text1->hide(); };
    return h;
}

void FrmPrint::updatePageButtons()
{
    const PrintState &st = *m_state;
    const bool single = st.pageCount <= 1;
    const bool later = st.currentPage > 1;
    const bool before = st.currentPage < st.pageCount;
    button(QStringLiteral("cmdFirst"))->setEnabled(!single && later);
    button(QStringLiteral("cmdPrev"))->setEnabled(!single && later);
    button(QStringLiteral("cmdNext"))->setEnabled(!single && before);
    button(QStringLiteral("cmdLast"))->setEnabled(!single && before);
}

void FrmPrint::renderPage(PageLayout::Pass pass)
{
    PrintState &st = *m_state;
    // Fits the page size to the zoom, so it comes before the image takes its size from pageWidth
    // and pageHeight.
    PrintStateOps::sizePage(st, st.settings.large);
    // At least one pixel each way: a QPainter cannot draw on an empty image.
    QImage page(std::max(1, twipsToPx(st.pageWidth)), std::max(1, twipsToPx(st.pageHeight)), QImage::Format_RGB32);
    page.setDotsPerMeterX(DotsPerMetreAtScreenDpi);
    page.setDotsPerMeterY(DotsPerMetreAtScreenDpi);
    page.fill(Qt::white);
    {
        // The inner block ends the painter before the image is copied and shown. If drawing
        // throws, m_page and the picture keep the former page.
        QPainter painter(&page);
        PainterSurface surface(painter, 1.0 / Units::TwipsPerPixel);
        PageLayout::draw(st, m_doc, pass, surface, *m_measurer, hooks());
    }
    m_page = page;
    m_picShow->setPixmap(QPixmap::fromImage(m_page));
    m_picShow->resize(m_page.size());
    setupHorizontalScroll();
    setupVerticalScroll();
}

// Keeps the errors of a command inside the form, since Qt does not support exceptions that pass
// through its event loop. start() calls renderPage() directly instead, so that open() can throw.
void FrmPrint::renderFromCommand()
{
    try {
        renderPage(PageLayout::Pass::Redraw);
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void FrmPrint::showError(const QString &reason)
{
    MsgBox(reason, MsgStyle::OkOnly, QStringLiteral("提醒"));
}

void FrmPrint::RenderAfterChange()
{
    renderFromCommand();
}

// ---- paging, output size, zoom

void FrmPrint::FirstPage()
{
    m_state->currentPage = 1;
    renderFromCommand();
}

void FrmPrint::PrevPage()
{
    m_state->currentPage = std::max(1, m_state->currentPage - 1);
    renderFromCommand();
}

void FrmPrint::NextPage()
{
    m_state->currentPage = std::min(m_state->pageCount, m_state->currentPage + 1);
    renderFromCommand();
}

void FrmPrint::LastPage()
{
    m_state->currentPage = m_state->pageCount;
    renderFromCommand();
}

void FrmPrint::NextFontSize()
{
    // After "15" comes "12", and after the last entry the list starts again with "32". A size
    // outside the list is found at -1, so the step lands on "32" too.
    const int next = (FontSizes.indexOf(vb::Trim(m_combo1->currentText())) + 1) % int(FontSizes.size());
    m_combo1->setCurrentIndex(next);
    fontSizeChosen(next);
}

void FrmPrint::NextZoom()
{
    const int next = (Zooms.indexOf(m_combo2->currentText()) + 1) % int(Zooms.size());
    m_combo2->setCurrentIndex(next);
    zoomChosen(next);
}

void FrmPrint::fontSizeChosen(int index)
{
    if (m_settingCombo)
        return;
    if (index < 0 || index >= FontSizes.size())
        index = DefaultFontItem;
    m_combo1->setEditText(FontSizes.at(index));
    PrintState &st = *m_state;
    st.settings.fontSize = qint16(vb::Val(FontSizes.at(index)));
    // The breaks belong to the old size; with another size a different number of rows fits on a
    // page.
    st.clearPageBreaks();
    setZoomText(Zooms.at(DefaultZoomItem));
    st.settings.large = 100;
    renderFromCommand();
}

void FrmPrint::setZoomText(const QString &text)
{
    m_settingCombo = true;
    m_combo2->setEditText(text);
    m_settingCombo = false;
}

void FrmPrint::zoomChosen(int index)
{
    if (m_settingCombo)
        return;
    if (index < 0 || index >= Zooms.size())
        index = DefaultZoomItem;
    QString text = Zooms.at(index);
    m_combo2->setEditText(text);
    if (text.contains(QLatin1Char('%')))
        m_state->settings.large = qint16(vb::Val(text.left(text.size() - 1)));
    renderFromCommand();
    // Read after the draw, since resetting the scroll bars can move the picture. A picture whose
    // right edge lies left of 500 twips, or whose bottom lies above 1000, is brought back into
    // view: left -3000 with width 2250 ends at -750, so left becomes 500.
    const int top = m_picShow->y() * Units::TwipsPerPixel, left = m_picShow->x() * Units::TwipsPerPixel;
    const int height = m_picShow->height() * Units::TwipsPerPixel, width = m_picShow->width() * Units::TwipsPerPixel;
    placePicture(left + width < 500 ? 500 : left, top + height < 1000 ? 1000 : top);
}

void FrmPrint::placePicture(int leftTwips, int topTwips)
{
    m_picShow->move(twipsToPx(leftTwips), twipsToPx(topTwips));
}

// Decides in twips whether the page needs the bar. With an area of 15000 and the picture at 990,
// the room is 15000 - 990 - 300 = 13710, so a page 14000 wide gets a range of 0 to 1400.
void FrmPrint::setupHorizontalScroll()
{
    if (!m_picShow)
        return;
    const int picWidth = m_picShow->width() * Units::TwipsPerPixel;
    const int room = m_area->width() * Units::TwipsPerPixel - std::abs(m_picShow->x() * Units::TwipsPerPixel) - 300;
    m_hScroll->setSingleStep(50);
    m_hScroll->setPageStep(100);
    if (picWidth > room) {
        m_hScroll->setRange(0, picWidth / 10);
        m_hScroll->setValue(1);
        m_hScroll->show();
    } else {
        m_hScroll->setRange(0, 0);
        m_hScroll->hide();
    }
}

// Works like the horizontal one, but without the 300 twips of margin, and the bar is not hidden
// when the page fits. At the end of the range the top lies at 1000 twips less the page height, so
// the last 1000 twips of the page stay in view.
void FrmPrint::setupVerticalScroll()
{
    if (!m_picShow)
        return;
    const int picHeight = m_picShow->height() * Units::TwipsPerPixel;
    const int room = m_area->height() * Units::TwipsPerPixel - std::abs(m_picShow->y() * Units::TwipsPerPixel);
    m_vScroll->setSingleStep(50);
    m_vScroll->setPageStep(200);
    if (picHeight > room) {
        m_vScroll->setRange(0, picHeight / 10);
        m_vScroll->setValue(1);
    } else {
        m_vScroll->setRange(0, 0);
    }
}

bool FrmPrint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_picShow)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            m_dragging = true;
            // Kept in the picture's own coordinates. After a move the pointer is over this same
            // spot again, so the next distance starts from zero and the anchor needs no update.
            m_dragAnchor = e->position().toPoint();
            m_picShow->setCursor(Qt::SizeAllCursor);
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!m_dragging || !(e->buttons() & Qt::LeftButton))
            break;
        // The page follows the pointer in steps of more than 1000 twips.
        const QPoint d = e->position().toPoint() - m_dragAnchor;
        // At 96 dpi, 66 pixels make 990 twips and do nothing, while 67 make 1005 and move the
        // page.
        if (std::abs(d.x()) * Units::TwipsPerPixel > 1000 || std::abs(d.y()) * Units::TwipsPerPixel > 1000) {
            m_picShow->hide();
            m_picShow->move(m_picShow->pos() + d);
            m_picShow->show();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        m_picShow->unsetCursor();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- save, print, export

void FrmPrint::Save()
{
    // The collection lives on the stack and is passed as a pointer, so a receiver must take what
    // it needs before Say() returns.
    PrintSettingsCollection settings(PrintStateOps::settingsToSave(*m_state));
    m_memo->Say(QString::fromLatin1(HubLabel::PrintSave), Variant(m_state->containerHandle),
                Variant(m_state->documentType), Variant(static_cast<QObject *>(&settings)));
}

QList<int> FrmPrint::pagesToPrint(const QPrinter &printer) const
{
    QList<int> pages;
    int from = 1, to = m_state->pageCount;
    switch (printer.printRange()) {
    case QPrinter::AllPages:
        break;
    case QPrinter::PageRange:
        // A missing limit counts as the first or last page. In a document of five pages, 2 to 9
        // gives 2 to 5, and 7 to 9 gives none, which makes Print() stop before a job starts.
        from = std::max(1, printer.fromPage());
        to = std::min(m_state->pageCount, printer.toPage() > 0 ? printer.toPage() : m_state->pageCount);
        break;
    default:
        return pages;
    }
    for (int p = from; p <= to; ++p)
        pages.append(p);
    return pages;
}

void FrmPrint::Print()
{
    PrintState &st = *m_state;
    QPrinter printer(QPrinter::HighResolution);
    // Full page and the zero margins below put the origin at the corner of the sheet, not of the
    // printable area.
    printer.setFullPage(true);
    const QString kind = vb::Trim(st.settings.pageLx);
    const PaperSizes &paper = PaperSizes::process();
    // Special sizes are multiplied by 10 to get millimetres, so 21 gives 210 mm, and ExactMatch
    // keeps Qt from replacing them with a standard size close by. A kind that is neither A4 nor
    // special prints on A3.
    QPageSize size = kind == PrintText::A4 ? QPageSize(QPageSize::A4)
        : kind == PrintText::Special
            ? QPageSize(QSizeF(paper.specialWidth * 10, paper.specialHeight * 10), QPageSize::Millimeter,
                        QString(), QPageSize::ExactMatch)
            : QPageSize(QPageSize::A3);
    // A special sheet is used with the width and height it was given, so it is not turned.
    const bool landscape = kind != PrintText::Special && st.settings.selectH == PrintText::Landscape;
    printer.setPageLayout(QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    printer.setPrintRange(QPrinter::AllPages);
    if (!runPrintDialog(printer, 1, st.pageCount, this))
        return;
    const QList<int> pages = pagesToPrint(printer);
    if (pages.isEmpty())
        return;
    // printPages() runs currentPage through the chosen pages, so the page on view is put back
    // afterwards, also after an error, and drawn again.
    const int page = st.currentPage;
    try {
        printPages(printer, pages);
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
    st.currentPage = page;
    renderFromCommand();
}

// The chosen pages as one print job, each drawn at full size.
void FrmPrint::printPages(QPrinter &printer, const QList<int> &pages)
{
    PrintState &st = *m_state;
    QPainter painter;
    // This opens the first sheet, so newPage() below is called from the second page on.
    if (!painter.begin(&printer))
        throw std::runtime_error(QStringLiteral("无法开始打印：打印机或文件不可用").toStdString());
    FontMeasurer measurer(&printer);
    // 1440 twips make an inch: at 600 dpi a twip is 600 / 1440 = 0.4167 dots.
    const double scale = printer.resolution() / 1440.0;
    const int clipWidth = PageLayout::printedPageWidth(st);
    bool first = true;
    for (int p : pages) {
        if (!first && !printer.newPage()) {
            painter.end();
            throw std::runtime_error(QStringLiteral("打印中断：无法开始新的一页").toStdString());
        }
        first = false;
        st.currentPage = p;
        // Paired with restore(), so that the clip of one page does not carry over to the next.
        painter.save();
        PainterSurface surface(painter, scale);
        // Cuts off what is wider than the printed page; the height of 1e7 is no limit in practice.
        painter.setClipRect(QRectF(0, 0, clipWidth, 1e7));
        try {
            PageLayout::draw(st, m_doc, PageLayout::Pass::Print, surface, measurer);
        } catch (...) {
            painter.restore();
            painter.end();
            throw;
        }
        painter.restore();
    }
    painter.end();
}

void FrmPrint::ExportToWorkbook()
{
    const int records = m_doc.records ? m_doc.records->RecordCount() : 0;
    // A range of 0 to 0 would make Qt show a busy indicator, hence at least 1.
    m_progress->setRange(0, std::max(records, 1));
    m_progress->setValue(0);
    m_progress->setGeometry(0, m_statusBar->y(), width(), m_statusBar->height());
    m_progress->show();
    m_progress->raise();
    try {
        const QString path = WorkbookExport::write(*m_state, m_doc, [this](int record) {
            m_progress->setValue(record);
            // Forces a paint while the export holds up the event loop, for instance at records 500
            // and 1000.
            if (record % 500 == 0)
                m_progress->repaint();
        });
        WorkbookFiles::open(path);
    } catch (const std::exception &) {
        MsgBox(QStringLiteral("请安装Excel 2000"), MsgStyle::OkOnly, QStringLiteral("提醒"));
    }
    m_progress->hide();
}

// ---- dialogs

template <typename Dialog, typename Confirmed>
void FrmPrint::showDialog(QPointer<Dialog> &dialog, Confirmed confirmed)
{
    // The pointer is empty before the first use and once the dialog has been deleted; a dialog
    // that still exists is just brought to the front. Connecting at creation keeps it to one
    // redraw per confirmation.
    if (!dialog) {
        dialog = new Dialog(this);
        connect(dialog, confirmed, this, &FrmPrint::RenderAfterChange);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void FrmPrint::OpenPageSetup()
{
    showDialog(m_pageSet, &PageSet::BasePageSet);
}

void FrmPrint::OpenFieldChooser()
{
    showDialog(m_fieldChooser, &FrmField::baseFrmField);
}

// ---- hub and closing

void FrmPrint::onMessage(const QString &label, const Variant &one, const Variant &, const Variant &)
{
    if (HubLabel::is(label, HubLabel::Active)) {
        if (one.toInt32() == hwnd()) {
            show();
            raise();
            activateWindow();
        }
    } else if (HubLabel::is(label, HubLabel::Exit)) {
        close();
    }
}

void FrmPrint::closeEvent(QCloseEvent *event)
{
    unload();
    event->accept();
}

void FrmPrint::unload()
{
    if (m_unloaded)
        return;
    // Set first, so that a call which comes back here through the steps below does nothing.
    m_unloaded = true;
    // The dialogs go while m_state still exists: an unconfirmed field chooser writes its saved
    // widths back into it.
    if (m_pageSet)
        m_pageSet->close();
    if (m_fieldChooser)
        m_fieldChooser->close();
    if (m_loaded && m_memo) {
        // Cleared before PrintOff goes out, so a host that reacts to the message finds the flag
        // already down.
        m_memo->setSys(HubSys::PrintBusy, Variant(false));
        m_memo->Say(QString::fromLatin1(HubLabel::PrintOff), Variant(m_state->containerHandle),
                    Variant(QString()), Variant(QString()));
    }
    m_doc.records.reset();
    delete m_memo;
    m_memo = nullptr;
}
