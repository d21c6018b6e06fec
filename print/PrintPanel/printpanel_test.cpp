// The print control with its hosts, over a real hub and database: the
// printing order of PrintHost, the preview's commands, the dialogs, printing
// to PDF and the export.

#include "csuperdata.h"
#include "datrsprint.h"
#include "frmfield.h"
#include "frmprint.h"
#include "layouttesting.h"
#include "pageset.h"
#include "printhost.h"
#include "printtesting.h"

#include "common/printlayout.h"
#include "controls/KVTbutton/buttoncore.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/messagebox.h"
#include "platform/workbook.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QTabWidget>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Builds a goods list with three columns; columnTitles and the names between the tildes of fields
// must stay in the same order and number. A caller testing tag 4 has to add the blocks itself, as
// that layout does not print the records.
PrintRequest listRequest(int rows, int tag = 1)
{
    PrintRequest r;
    r.documentType = QStringLiteral("药品");
    r.tag = tag;
    r.records = goodsRecords(rows);
    r.header = {QStringLiteral("类别："), QStringLiteral("全部")};
    r.columnTitles = {QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("金额")};
    r.fields = QStringLiteral("~hpbm~hpmc~hpje~");
    r.title1 = QStringLiteral("某某医药公司");
    r.title2 = QStringLiteral("某某医药公司药品列表");
    r.name = QStringLiteral("张三");
    return r;
}

// A form that prints through the host helper.
struct HostForm : QWidget
{
    // The form is shown at once, so that minimising and restoring act on a real window. refreshed
    // counts the refresh runs, which lets a test tell one PrintOff from none or two.
    explicit HostForm(PrintHost::Options options = {})
    {
        print = new PrintHost(this, options);
        print->setRefresh([this] { ++refreshed; });
        show();
    }
    PrintHost *print;
    int refreshed = 0;
};

// Gives the first visible preview or null. The visibility test passes over a preview that is
// closed but not yet deleted.
FrmPrint *openPreview()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<FrmPrint *>(w); f && f->isVisible())
            return f;
    return nullptr;
}

bool printBusy()
{
    return PrintHost::busy();
}

// Returns once the window is destroyed, not merely hidden, or when the wait runs out. The QPointer
// turns null by itself on deletion, so the caller's own pointer must not be used afterwards.
void closePreview(FrmPrint *preview)
{
    QPointer<FrmPrint> p(preview);
    p->close();
    TestEnv::waitUntil([&] { return p.isNull(); });
}

// Counts page objects in the raw bytes, which needs their dictionaries to be uncompressed. The
// [^s] keeps the "/Type /Pages" tree node out of the count. A file that cannot be opened gives -1,
// which no expected page count equals.
int pdfPages(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = f.readAll();
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(data).count(page));
}

struct PrintPanelTest : ::testing::Test
{
    // The dialog, folder and opener hooks are static and would outlive the test, the opener with
    // references to its dead locals. A preview left open by a failed assertion is closed here, as
    // its PrintBusy would make the next test's host refuse.
    void TearDown() override
    {
        FrmPrint::setPrintDialog({});
        WorkbookFiles::setDocumentsFolder(QString());
        WorkbookFiles::setOpener({});
        if (FrmPrint *p = openPreview())
            closePreview(p);
    }
    // Receives the message boxes, so a count of 0 at the end of a test means that no error was
    // reported.
    ScriptedAnswerer answers;
    QTemporaryDir dir;
};

} // namespace

// While one host's preview is open, PrintBusy refuses every other host; the
// preview's PrintOff gives the first host back, enabled, restored and
// refreshed.
TEST_F(PrintPanelTest, PrintBusyRefusesASecondHostAndPrintOffGivesTheHostBack)
{
    HostForm a, b;
    ASSERT_TRUE(a.print->print(listRequest(10)));
    FrmPrint *preview = openPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("打印预览"));
    EXPECT_TRUE(printBusy());
    EXPECT_FALSE(a.isEnabled());
    EXPECT_TRUE(a.isMinimized());
    // This handle is what PrintHost::onMessage compares, so the equality is the basis for PrintOff
    // finding its way back to a.
    EXPECT_EQ(preview->state().containerHandle, a.print->control()->ContainerHandle());

    // The refusal comes before the layout is loaded and before the minimising step, which is why b
    // must still be enabled.
    EXPECT_FALSE(b.print->print(listRequest(3)));
    EXPECT_TRUE(b.isEnabled());
    int previews = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        previews += qobject_cast<FrmPrint *>(w) && w->isVisible();
    EXPECT_EQ(previews, 1);

    closePreview(preview);
    EXPECT_FALSE(printBusy());
    EXPECT_TRUE(a.isEnabled());
    EXPECT_FALSE(a.isMinimized());
    // Both hosts hear the PrintOff, but its handle is that of a's control, so b's refresh must
    // stay at 0.
    EXPECT_EQ(a.refreshed, 1);
    EXPECT_EQ(b.refreshed, 0);
    EXPECT_EQ(answers.count(), 0);
}

// The company overview's printing neither tests PrintBusy nor minimises.
TEST_F(PrintPanelTest, OverviewPrintsWithoutTheExclusiveSteps)
{
    // Sets only exclusive to false. minimise keeps its default true but counts only together with
    // exclusive, so the form is expected to stay enabled.
    HostForm form(PrintHost::Options{false});
    PrintRequest r;
    r.documentType = QStringLiteral("统计公司经营概况");
    r.tag = 4;
    r.title2 = QStringLiteral("统计公司经营概况");
    r.block1 = {{QStringLiteral("含税销售额"), QStringLiteral("100")}};
    r.block2 = {{QStringLiteral("一  月"), QStringLiteral("1"), QStringLiteral("2")}};
    r.foot1 = {QStringLiteral("制表人:张三")};
    clsMemory memo;
    // Set by hand to look as if another preview were open. An exclusive host would return false
    // here; this one skips the test.
    memo.setSys(HubSys::PrintBusy, Variant(true));
    ASSERT_TRUE(form.print->print(r));
    EXPECT_TRUE(form.isEnabled());
    FrmPrint *preview = openPreview();
    ASSERT_NE(preview, nullptr);
    // Two blocks: only print and close.
    for (const char *name : {"cmdFirst", "cmdNext", "cmdPageDefine", "CmdField", "cmdOut", "cmdSave", "cmdZoom"})
        EXPECT_FALSE(preview->button(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(preview->button(QStringLiteral("cmdPrint"))->isEnabled());
    EXPECT_TRUE(preview->button(QStringLiteral("cmdClose"))->isEnabled());
    EXPECT_FALSE(preview->Combo2()->isEnabled());
}

// Saving stores the 17 settings under the document type; they load back,
// and the next preview of that type starts from them.
TEST_F(PrintPanelTest, SaveStoresTheLayoutThatLoadsBack)
{
    HostForm host;
    ASSERT_TRUE(host.print->print(listRequest(60)));
    FrmPrint *preview = openPreview();
    ASSERT_NE(preview, nullptr);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it itself. The same holds for the other combo boxes below.
    preview->Combo1()->setCurrentIndex(preview->Combo1()->findText(QStringLiteral("20")));
    emit preview->Combo1()->activated(preview->Combo1()->currentIndex());
    preview->Combo2()->setCurrentIndex(2);
    emit preview->Combo2()->activated(2); // 75 %
    EXPECT_EQ(preview->state().settings.large, 75);
    // The preview only announces PrintSave; the row is written by the host's onMessage. The load
    // below therefore also shows that the message carried the right handle, key and settings.
    emit preview->button(QStringLiteral("cmdSave"))->Click();

    QString key = QStringLiteral("药品");
    PrintLayout stored;
    ASSERT_TRUE(mOften::LoadPrintLayout(ProcessConnection::get(), key, stored));
    EXPECT_EQ(stored.fontSize, 20);
    EXPECT_EQ(stored.large, 75);
    // The margins were not touched, so these are the defaults in millimetres that went through the
    // store unchanged.
    EXPECT_EQ(stored.left, 15);
    EXPECT_EQ(stored.bottom, 15);
    EXPECT_EQ(stored.selectH, QStringLiteral("竖向"));
    EXPECT_EQ(stored.listField, QStringLiteral("~hpbm~hpmc~hpje~"));

    // The control's own data class reads the same row.
    QString own = QStringLiteral("药品");
    VariantList settings;
    host.print->control()->GetPrintSetting(own, settings);
    // The list form goes by position: index 2 is the font size and index 3 the zoom. Moving a
    // setting would break readers of stored layouts, which the two checks below would notice.
    ASSERT_EQ(settings.size(), 17);
    EXPECT_EQ(settings[2].toInt32(), 20);
    EXPECT_EQ(settings[3].toInt32(), 75);

    // The first preview has to go first, as the host is exclusive and would otherwise refuse its
    // own second print.
    closePreview(preview);
    ASSERT_TRUE(host.print->print(listRequest(60)));
    preview = openPreview();
    EXPECT_EQ(preview->state().settings.fontSize, 20);
    EXPECT_EQ(preview->state().settings.large, 75);
    EXPECT_EQ(preview->Combo2()->currentText(), QStringLiteral("75%"));
}

// A host that only loads its layout stores nothing when the preview saves.
TEST_F(PrintPanelTest, HostWithoutSavingIgnoresPrintSave)
{
    // The second value is saveLayout; the first keeps the host exclusive.
    HostForm host(PrintHost::Options{true, false});
    ASSERT_TRUE(host.print->print(listRequest(5)));
    FrmPrint *preview = openPreview();
    ASSERT_NE(preview, nullptr);
    // The PrintSave reaches the host, whose onMessage returns before it looks at the settings.
    preview->Save();
    QString key = QStringLiteral("药品");
    PrintLayout stored;
    // False stands for no stored row, so this check needs a database without an earlier layout for
    // the same key.
    EXPECT_FALSE(mOften::LoadPrintLayout(ProcessConnection::get(), key, stored));
}

// Another host's control going away leaves the open preview's zoom alone.
TEST_F(PrintPanelTest, ClosingAnotherHostKeepsTheZoom)
{
    HostForm host;
    // Held by pointer so that the form, with its PrintHost and control, can be destroyed in the
    // middle of the test while the other preview is open.
    auto other = std::make_unique<HostForm>();
    ASSERT_TRUE(host.print->print(listRequest(100)));
    FrmPrint *preview = openPreview();
    preview->NextZoom(); // 75 %
    ASSERT_EQ(preview->state().settings.large, 75);
    other.reset();
    EXPECT_EQ(preview->state().settings.large, 75);
    // Paging after the other control is gone shows that the preview still reacts and redraws its
    // status text, beyond merely keeping its numbers.
    preview->NextPage();
    EXPECT_EQ(preview->state().currentPage, 2);
    EXPECT_EQ(preview->statusText(1), QStringLiteral("第2页/共%1页").arg(preview->state().pageCount));
    EXPECT_EQ(answers.count(), 0);
}

// Paging enables the page buttons as the page allows; a font size goes back
// to page 1 at 100 % with new page breaks, a zoom keeps them.
TEST_F(PrintPanelTest, PagingFontSizeAndZoom)
{
    HostForm host;
    ASSERT_TRUE(host.print->print(listRequest(100)));
    FrmPrint *p = openPreview();
    const int pages = p->state().pageCount;
    // With a single page the first and last page would be the same and the button checks below
    // would mean nothing.
    ASSERT_GE(pages, 3);
    EXPECT_EQ(p->statusText(1), QStringLiteral("第1页/共%1页").arg(pages));
    EXPECT_EQ(p->statusText(2), QStringLiteral("纸张类型：A4 竖向"));
    EXPECT_FALSE(p->button(QStringLiteral("cmdFirst"))->isEnabled());
    EXPECT_TRUE(p->button(QStringLiteral("cmdLast"))->isEnabled());
    emit p->button(QStringLiteral("cmdLast"))->Click();
    EXPECT_EQ(p->state().currentPage, pages);
    EXPECT_FALSE(p->button(QStringLiteral("cmdNext"))->isEnabled());
    EXPECT_TRUE(p->button(QStringLiteral("cmdPrev"))->isEnabled());

    // A copy, compared twice: two zoom steps must leave the breaks equal, the larger font must
    // change them.
    const QList<int> breaks = p->state().pageBreaks;
    p->NextZoom();
    p->NextZoom(); // 50 %
    EXPECT_EQ(p->state().settings.large, 50);
    EXPECT_EQ(p->state().pageBreaks, breaks);
    EXPECT_EQ(p->state().currentPage, pages);
    // At 15 twips to a pixel this says that the page's lower edge stays at least 1000 twips below
    // the top of its parent. With a height of 800 pixels, y may go down to -733 (-10995 against
    // -11000) but not to -734.
    EXPECT_GE(p->PicShow()->y() * 15, 1000 - p->PicShow()->height() * 15);

    // Starts from the last page at 50 %, so the return to page 1 and to 100 % both show.
    p->Combo1()->setCurrentIndex(p->Combo1()->findText(QStringLiteral("20")));
    emit p->Combo1()->activated(p->Combo1()->currentIndex());
    EXPECT_EQ(p->state().currentPage, 1);
    EXPECT_EQ(p->state().settings.large, 100);
    EXPECT_EQ(p->Combo2()->currentText(), QStringLiteral("100%"));
    EXPECT_NE(p->state().pageBreaks, breaks);
    EXPECT_TRUE(p->Combo1()->lineEdit()->isReadOnly());
}

// Confirming the page setup writes its values and returns to page 1 at
// 100 %; cancelling changes nothing, not even an orientation's exchange of
// the paper sizes or a typed special size.
TEST_F(PrintPanelTest, PageSetupConfirmAndCancel)
{
    HostForm host;
    ASSERT_TRUE(host.print->print(listRequest(100)));
    FrmPrint *p = openPreview();
    // Leaves page 1 and 100 % first; otherwise neither the cancel that keeps them nor the
    // confirmation that resets them could be told apart.
    p->NextPage();
    p->NextZoom();

    p->OpenPageSetup();
    PageSet *setup = p->pageSetup();
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->SSTab1()->currentIndex(), 1);
    EXPECT_EQ(setup->pagetext(5)->text(), QStringLiteral("15"));
    setup->findChild<QRadioButton *>(QStringLiteral("HS_1"))->setChecked(true);
    setup->paperKind()->setCurrentIndex(2);
    // Emitted by hand so that the dialog reacts to the new paper kind before a size is typed into
    // box 1.
    emit setup->paperKind()->activated(2);
    setup->pagetext(1)->setText(QStringLiteral("30"));
    setup->pagetext(5)->setText(QStringLiteral("45"));
    setup->Cancel();
    // Closing deletes the dialog later, from the event loop. The wait makes sure that the second
    // OpenPageSetup starts with a new dialog and fresh copies.
    TestEnv::waitUntil([&] { return p->pageSetup() == nullptr; });
    EXPECT_EQ(p->state().currentPage, 2);
    EXPECT_EQ(p->state().settings.large, 75);
    EXPECT_EQ(p->state().settings.selectH, QStringLiteral("竖向"));
    // 15 mm in twips: 15 × 1440 / 25.4 is 850.4, kept as 850. The typed 45 has not reached it.
    EXPECT_EQ(p->state().borderLeft, 850);
    // These sizes belong to the process, not to the preview, so a change that slipped through the
    // cancelled dialog would affect later previews as well.
    EXPECT_EQ(PaperSizes::process().specialWidth, 21);
    EXPECT_EQ(PaperSizes::process().a4Width, 21);

    p->OpenPageSetup();
    setup = p->pageSetup();
    EXPECT_EQ(setup->pagetext(1)->text(), QStringLiteral("21")); // A4 portrait again
    // setText moves no focus, so the rule applied on leaving a box has not run for the 45; the
    // confirmation has to bring it into the range 8 to 40 itself.
    setup->pagetext(5)->setText(QStringLiteral("45"));           // clamped to 40 at confirm
    // Together the two boxes ask for the wider rule in a dashed style. ruleWidth allows width 2
    // only for a solid one, hence the expected width 1 with style 1.
    setup->findChild<QComboBox *>(QStringLiteral("comboline1"))->setCurrentIndex(1);
    setup->findChild<QComboBox *>(QStringLiteral("comboline3"))->setCurrentIndex(1);
    setup->Confirm();
    EXPECT_EQ(p->state().currentPage, 1);
    EXPECT_EQ(p->state().settings.large, 100);
    EXPECT_EQ(p->Combo2()->currentText(), QStringLiteral("100%"));
    // The limit of 40 mm in twips: 40 × 1440 / 25.4 is 2267.7, rounded to 2268. An unclamped 45
    // would give 2551.
    EXPECT_EQ(p->state().borderLeft, 2268);
    EXPECT_EQ(p->state().settings.hLineWidth, 1); // dashed: width 1
    EXPECT_EQ(p->state().settings.hLineLx, 1);
    // Only the start is compared, because the new margins may change the total number of pages.
    EXPECT_EQ(p->statusText(1).left(4), QStringLiteral("第1页/"));
}

// Removing printed columns and confirming rewrites the field list; cancel
// leaves the widths and their order as they were.
TEST_F(PrintPanelTest, FieldChooser)
{
    HostForm host;
    ASSERT_TRUE(host.print->print(listRequest(5)));
    FrmPrint *p = openPreview();
    // Kept for the comparison after Cancel, since the chooser changes the preview's own widths
    // while it is open.
    const QList<int> widths = p->state().columnWidths;

    p->OpenFieldChooser();
    FrmField *chooser = p->fieldChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->List2()->count(), 3);
    EXPECT_FALSE(chooser->cmdIn()->isEnabled());
    chooser->List2()->setCurrentRow(0);
    chooser->Remove();
    // Removing a column moves its width behind the others at once: widths a, b, c become b, c, a.
    // That keeps the widths in step with the columns, and Cancel has to undo it.
    EXPECT_EQ(p->state().columnWidths.last(), widths.first());
    chooser->Cancel();
    TestEnv::waitUntil([&] { return p->fieldChooser() == nullptr; });
    EXPECT_EQ(p->state().columnWidths, widths);

    p->OpenFieldChooser();
    chooser = p->fieldChooser();
    // Row 0 each time, because the remaining entries move up; after three rounds List2 is empty
    // and cmdOut must be off.
    for (int i = 0; i < 3; ++i) {
        chooser->List2()->setCurrentRow(0);
        chooser->Remove();
    }
    EXPECT_FALSE(chooser->cmdOut()->isEnabled());
    // The removed columns stand in List1 in the order they left, so the third one is at row 2.
    chooser->List1()->setCurrentRow(2); // 金额
    chooser->Add();
    chooser->Confirm();
    EXPECT_EQ(p->state().settings.listField, QStringLiteral("~hpje~"));
    EXPECT_EQ(p->state().selectedTitles, QStringList{QStringLiteral("金额")});
    // Three columns less the one printed again leaves two to choose from.
    EXPECT_EQ(p->state().candidateColumns.size(), 2);
}

// Pages 2 to 3 of five go to one PDF of two pages; the preview
// keeps its page and zoom.
TEST_F(PrintPanelTest, PagesTwoToThreeToPdf)
{
    HostForm host;
    ASSERT_TRUE(host.print->print(listRequest(165)));
    FrmPrint *p = openPreview();
    // The row count was picked to give five pages, so that 2 to 3 is a real inner range. If the
    // layout changes, the test stops here instead of failing on the PDF.
    ASSERT_EQ(p->state().pageCount, 5);
    // Page 2 at 75 % differs from the opening state, so a print that moved the preview or reset
    // its zoom would show below.
    p->NextPage();
    p->NextZoom();
    const QString file = dir.filePath(QStringLiteral("pages.pdf"));
    printToPdf(file, 2, 3);
    emit p->button(QStringLiteral("cmdPrint"))->Click();
    // The range includes both ends: 3 - 2 + 1 = 2.
    EXPECT_EQ(pdfPages(file), 2);
    EXPECT_EQ(p->state().currentPage, 2);
    EXPECT_EQ(p->state().settings.large, 75);
    EXPECT_EQ(answers.count(), 0);

    // A cancelled dialog prints nothing.
    const QString none = dir.filePath(QStringLiteral("none.pdf"));
    FrmPrint::setPrintDialog([](QPrinter &, int, int, QWidget *) { return false; });
    p->Print();
    EXPECT_FALSE(QFile::exists(none));
}

// Every layout prints all its pages to PDF.
TEST_F(PrintPanelTest, EveryTagPrintsToPdf)
{
    // Tag 4 has 0 rows because its content comes from the two blocks, filled in the loop below.
    struct Case
    {
        int tag;
        int rows;
    };
    for (const Case c : {Case{1, 80}, Case{2, 30}, Case{3, 30}, Case{4, 0}}) {
        HostForm host;
        PrintRequest r = listRequest(c.rows, c.tag);
        r.header = QStringList(23, QStringLiteral("X"));
        r.foot1 = {QStringLiteral("备注")};
        r.foot2 = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁")};
        // Eight rows of four cells and thirteen of three: the blocks may differ in both
        // directions.
        if (c.tag == 4) {
            for (int i = 0; i < 8; ++i)
                r.block1.append({QStringLiteral("含税销售额"), QStringLiteral("1,000.00"), QStringLiteral("收款率"),
                                 QStringLiteral("90%")});
            for (int i = 0; i < 13; ++i)
                r.block2.append({QStringLiteral("一  月"), QStringLiteral("100"), QStringLiteral("90")});
        }
        ASSERT_TRUE(host.print->print(r)) << c.tag;
        FrmPrint *p = openPreview();
        ASSERT_NE(p, nullptr) << c.tag;
        // The number comes from the preview rather than a constant, so the later check compares
        // the printed pages with the previewed ones.
        const int pages = p->state().pageCount;
        EXPECT_GE(pages, c.tag == 4 ? 1 : 2) << c.tag;
        const QString file = dir.filePath(QStringLiteral("tag%1.pdf").arg(c.tag));
        printToPdf(file);
        p->Print();
        EXPECT_EQ(pdfPages(file), pages) << c.tag;
        // Each round makes a new exclusive host, which would be refused while this preview still
        // holds PrintBusy.
        closePreview(p);
    }
    EXPECT_EQ(answers.count(), 0);
}

// A print that cannot be written is reported; the preview stays usable.
TEST_F(PrintPanelTest, PrintErrorIsShown)
{
    HostForm host;
    ASSERT_TRUE(host.print->print(listRequest(100)));
    FrmPrint *p = openPreview();
    p->NextPage();
    // The folders in this path do not exist, so the file cannot be created.
    printToPdf(dir.filePath(QStringLiteral("no/such/folder/out.pdf")));
    p->Print();
    ASSERT_EQ(answers.count(), 1);
    EXPECT_EQ(answers.last().title, QStringLiteral("提醒"));
    // Page 2 was set before the print; the error must not move it, and the step to page 3 shows
    // that the preview still works.
    EXPECT_EQ(p->state().currentPage, 2);
    p->NextPage();
    EXPECT_EQ(p->state().currentPage, 3);
}

// A preview that cannot open leaves neither PrintBusy nor a window; the
// host is told and stays usable.
TEST_F(PrintPanelTest, FailedOpeningLeavesNothingBehind)
{
    HostForm host;
    PrintRequest r = listRequest(1);
    // A recordset that was not opened makes the opening call throw. print catches that, shows the
    // reason and returns false before the minimising step.
    r.records = std::make_shared<Recordset>(); // never opened
    EXPECT_FALSE(host.print->print(r));
    EXPECT_FALSE(printBusy());
    EXPECT_EQ(openPreview(), nullptr);
    EXPECT_TRUE(host.isEnabled());
    EXPECT_FALSE(host.isMinimized());
    ASSERT_EQ(answers.count(), 1);
    EXPECT_EQ(answers.last().title, QStringLiteral("提醒"));

    // The next request opens normally.
    EXPECT_TRUE(host.print->print(listRequest(1)));
}

// The export writes a new workbook in the documents folder and opens it; a
// workbook that cannot be written says so.
TEST_F(PrintPanelTest, ExportWritesANewWorkbook)
{
    QStringList opened;
    // Records the path instead of starting a program. opened must outlive each export, as the
    // lambda holds it by reference.
    WorkbookFiles::setOpener([&](const QString &path) { opened.append(path); });
    WorkbookFiles::setDocumentsFolder(dir.path());
    HostForm host;
    ASSERT_TRUE(host.print->print(listRequest(20)));
    FrmPrint *p = openPreview();
    emit p->button(QStringLiteral("cmdOut"))->Click();
    ASSERT_EQ(opened.size(), 1);
    // The name begins with the document type, which ties the file to the kind of list it came
    // from.
    EXPECT_TRUE(QFileInfo(opened[0]).fileName().startsWith(QStringLiteral("药品-")));
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral(".xlsx")));
    EXPECT_GT(QFileInfo(opened[0]).size(), 0);
    // Readable by its owner only.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    // The mask removes the owner's bits; what is left for group and others must be empty.
    EXPECT_EQ(QFileInfo(opened[0]).permissions() & others, QFile::Permissions());
    EXPECT_TRUE(QFileInfo(opened[0]).permissions() & QFile::ReadOwner);
    // The second export follows at once, so the name must differ even for two files written in
    // quick succession.
    p->ExportToWorkbook();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_NE(opened[0], opened[1]); // never overwritten
    EXPECT_EQ(answers.count(), 0);

    // The folder is set to a path that then becomes an ordinary file, so no workbook can be
    // created below it.
    WorkbookFiles::setDocumentsFolder(dir.filePath(QStringLiteral("file")));
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    p->ExportToWorkbook();
    ASSERT_EQ(answers.count(), 1);
    EXPECT_EQ(answers.last().prompt, QStringLiteral("请安装Excel 2000"));
    EXPECT_EQ(answers.last().title, QStringLiteral("提醒"));
    // Still 2: a workbook that could not be written must not be handed to the opener.
    EXPECT_EQ(opened.size(), 2);
}

// The hub closes the preview on Exit; the host comes back.
TEST_F(PrintPanelTest, ExitClosesThePreview)
{
    HostForm host;
    ASSERT_TRUE(host.print->print(listRequest(3)));
    // QPointers, because both windows delete themselves; a plain pointer would dangle by the time
    // it is checked.
    QPointer<FrmPrint> p = openPreview();
    // Opened so that the test also covers a dialog standing on the preview when Exit arrives.
    p->OpenPageSetup();
    QPointer<PageSet> setup = p->pageSetup();
    clsMemory memo;
    // Said through a separate clsMemory, as another part of the program would; the hub passes it
    // to the preview and its dialog.
    memo.Say(QString::fromLatin1(HubLabel::Exit));
    TestEnv::waitUntil([&] { return p.isNull(); });
    EXPECT_TRUE(p.isNull());
    EXPECT_TRUE(setup.isNull());
    // Shows that closing by Exit also reaches the host as PrintOff, which is what enables it
    // again.
    EXPECT_TRUE(host.isEnabled());
    EXPECT_FALSE(printBusy());
}

// The print data class opens a fresh connection for each query; a layout
// it saves is read back by the control and by the process's own connection.
TEST_F(PrintPanelTest, PrintDataClassUsesAFreshConnectionPerQuery)
{
    cSuperData data;
    data.SetData(QStringLiteral("SELECT * FROM printformat WHERE DjLx = ?"), {QStringLiteral("无")});
    EXPECT_EQ(data.Rs()->RecordCount(), 0);
    EXPECT_TRUE(data.Rs()->isOpen());
    // A weak_ptr does not keep the connection alive, so expired() after the next query proves that
    // the class let go of the first one.
    std::weak_ptr<Connection> first = data.Cn();
    data.SetDataBatch(QStringLiteral("SELECT * FROM printformat"));
    EXPECT_TRUE(first.expired());
    EXPECT_NE(data.Cn(), ProcessConnection::get());

    datRSprint control;
    PrintLayout layout = PrintLayout::defaults(QStringLiteral("横向"), QStringLiteral("~hpmc~"));
    layout.fontSize = 12;
    control.SavePrintSetting(Variant(QStringLiteral("进货")), layout.toSettings());
    QString key = QStringLiteral("进货");
    VariantList back;
    control.GetPrintSetting(key, back);
    // Compares whole layouts, so a setting lost or misplaced on the way through the list form
    // fails here, not only the font size.
    EXPECT_EQ(PrintLayout::fromSettings(back), layout);
    PrintLayout shared;
    // Another connection can read the row only if the save was committed and not left in an open
    // transaction.
    ASSERT_TRUE(mOften::LoadPrintLayout(ProcessConnection::get(), key, shared));
    EXPECT_EQ(shared, layout);

    // For a type without a stored row both arguments must come back unchanged: the list empty, the
    // key as it was.
    QString none = QStringLiteral("未存");
    VariantList untouched;
    control.GetPrintSetting(none, untouched);
    EXPECT_TRUE(untouched.isEmpty());
    EXPECT_EQ(none, QStringLiteral("未存"));
}
