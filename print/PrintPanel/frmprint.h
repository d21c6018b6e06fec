#pragma once
// frmPrint, the print preview "打印预览": the page drawn off screen by the
// layout of the document's Tag and shown by one copy, paging, output size and
// zoom, page setup, field choice, saving the layout, printing (a printer or a
// PDF file) and export to a workbook.
//
// One preview exists per opened document; it owns the document's PrintState.
// While it is open the hub-wide PrintBusy (shared value 24) is True. It tells
// its host by PrintSave (the layout to store) and PrintOff (it closed), both
// with the host's ContainerHandle as One.

#include "frmfield.h"
#include "layoutengine.h"
#include "pageset.h"
#include "qtsurface.h"

#include "platform/variant.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class ButtonCore;
class clsMemory;
class QComboBox;
class QLabel;
class QPrinter;
class QProgressBar;
class QScrollBar;
class QStatusBar;

// The 17 settings of a PrintSave message (its Three), as an object the hub
// hands to the listeners of this process.
class PrintSettingsCollection : public QObject
{
    Q_OBJECT
public:
    explicit PrintSettingsCollection(VariantList settings, QObject *parent = nullptr)
        : QObject(parent), m_settings(std::move(settings)) {}
    const VariantList &settings() const { return m_settings; }

private:
    VariantList m_settings;
};

class FrmPrint : public QWidget
{
    Q_OBJECT
public:
    // Opens the preview of a document: prepares the state, draws page 1 and
    // shows the window maximised. An error while opening reaches the caller
    // and leaves no window and PrintBusy False.
    static FrmPrint *open(std::unique_ptr<PrintState> state, PrintDocument document);

    // Shows the printer dialog over pages 1..PageCount and fills the printer
    // (range, copies, file). Returns false when the user cancelled.
    using PrintDialogFunction = std::function<bool(QPrinter &printer, int minPage, int maxPage, QWidget *parent)>;
    // Replaces the printer dialog (tests); an empty function restores it.
    static void setPrintDialog(PrintDialogFunction dialog);

    ~FrmPrint() override;

    PrintState &state() { return *m_state; }
    const PrintDocument &document() const { return m_doc; }
    // The page picture as last drawn.
    const QImage &pageImage() const { return m_page; }
    qint32 hwnd() const;

    QComboBox *Combo1() const { return m_combo1; }
    QComboBox *Combo2() const { return m_combo2; }
    ButtonCore *button(const QString &name) const;
    QLabel *PicShow() const { return m_picShow; }
    QString statusText(int panel) const; // 1: page, 2: paper
    PageSet *pageSetup() const { return m_pageSet; }
    FrmField *fieldChooser() const { return m_fieldChooser; }

    // The toolbar's commands.
    void FirstPage();
    void PrevPage();
    void NextPage();
    void LastPage();
    void NextFontSize();     // cmdFont
    void NextZoom();         // cmdZoom
    void Save();             // cmdSave: PrintSave
    void Print();            // cmdPrint
    void ExportToWorkbook(); // cmdOut
    void OpenPageSetup();    // cmdPageDefine
    void OpenFieldChooser(); // CmdField

    // Redraws the current page after the page setup or the field chooser
    // changed the state (their confirmation).
    void RenderAfterChange();
    // Shows a text in the zoom box without choosing it.
    void setZoomText(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FrmPrint(std::unique_ptr<PrintState> state, PrintDocument document);
    void buildControls();
    void load();
    void start();
    void abandon();
    void unload();

    // Draws the current page into the page picture (the first drawing of the
    // document with Begin) and shows it.
    void renderPage(PageLayout::Pass pass);
    // The same from a toolbar command: a drawing error is shown and the
    // preview stays usable.
    void renderFromCommand();
    void showError(const QString &reason);
    PreviewHooks hooks();
    void updatePageButtons();

    void fontSizeChosen(int index);
    void zoomChosen(int index);
    void placePicture(int leftTwips, int topTwips);
    void setupHorizontalScroll();
    void setupVerticalScroll();
    void layoutControls();
    void onMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three);
    template <typename Dialog, typename Confirmed>
    void showDialog(QPointer<Dialog> &dialog, Confirmed confirmed);
    QList<int> pagesToPrint(const QPrinter &printer) const;
    void printPages(QPrinter &printer, const QList<int> &pages);

    std::unique_ptr<PrintState> m_state;
    PrintDocument m_doc;
    QImage m_page;
    QImage m_measureDevice;
    std::unique_ptr<FontMeasurer> m_measurer;
    clsMemory *m_memo = nullptr;
    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_settingCombo = false;

    QWidget *m_toolbar = nullptr;
    QWidget *m_area = nullptr;
    QLabel *m_picShow = nullptr;
    QScrollBar *m_vScroll = nullptr;
    QScrollBar *m_hScroll = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_panel1 = nullptr;
    QLabel *m_panel2 = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_text1 = nullptr;
    QComboBox *m_combo1 = nullptr;
    QComboBox *m_combo2 = nullptr;
    QList<ButtonCore *> m_buttons;
    QPointer<PageSet> m_pageSet;
    QPointer<FrmField> m_fieldChooser;

    // Dragging the page.
    bool m_dragging = false;
    QPoint m_dragAnchor;
};
