/*
 * Turns a host's call into an open print preview. SetInit() stores the document type and layout
 * first; one of the dataPrint methods then narrows the Tag and passes its arguments to open(),
 * which fills a PrintState and a PrintDocument and gives both to FrmPrint. The layout is used up
 * by that preview, so the next one starts from the defaults unless SetInit() is called again.
 * Stored layouts are read and written separately, over a short-lived cSuperData.
 */
#include "datrsprint.h"

#include "csuperdata.h"
#include "frmprint.h"
#include "printedread.h"

#include "common/printlayout.h"

#include "platform/progid.h"
#include "platform/units.h"
#include "platform/windowhandles.h"

namespace {
// 300 twips make 20 pixels at 96 dpi.
constexpr int ControlSizeTwips = 300;
}

datRSprint::datRSprint(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("datRSprint1"));
    const int side = Units::twipsToPixels(ControlSizeTwips);
    resize(side, side);
    hide();
}

datRSprint::~datRSprint() = default;

// Holds the control at its fixed size. The resize() here raises a second event, which finds the
// size right and ends the loop.
void datRSprint::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int side = Units::twipsToPixels(ControlSizeTwips);
    if (width() != side || height() != side)
        resize(side, side);
}

// Looked up on each call, since the answer depends on where the control sits at that time. The
// const_cast is needed because formOf() takes a non-const widget.
qint32 datRSprint::ContainerHandle() const
{
    return WindowHandles::handleOf(WindowHandles::formOf(const_cast<datRSprint *>(this)));
}

void datRSprint::dataPrint(std::shared_ptr<Recordset> datRs, const QStringList &BTarray,
                           const QStringList &recordBT, const QString &BTtitle1, const QString &BTtitle2,
                           const QString &ListField, const QString &Name, int Tag)
{
    // A Tag of 4 or 7 becomes 0 here: tag 4 draws the two blocks, which this call does not supply.
    open(Tag >= 1 && Tag <= 3 ? Tag : 0, std::move(datRs), BTarray, recordBT, BTtitle1, BTtitle2, ListField,
         Name, {}, {});
}

void datRSprint::dataPrint2(std::shared_ptr<Recordset> datRs, const QStringList &BTarray,
                            const QStringList &recordBT, const QString &BTtitle1, const QString &BTtitle2,
                            const QString &ListField, const QString &Name, int Tag, const QStringList &Foot1,
                            const QStringList &Foot2)
{
    open(Tag >= 1 && Tag <= 3 ? Tag : 0, std::move(datRs), BTarray, recordBT, BTtitle1, BTtitle2, ListField,
         Name, Foot1, Foot2);
}

void datRSprint::dataPrint3(const QStringList &BTarray, const QString &BTtitle1, const QString &BTtitle2,
                            const QStringList &Record1BT, const QList<QStringList> &Record1, const QString &Name,
                            int Tag, const QStringList &Record2BT, const QList<QStringList> &Record2,
                            const QStringList &Foot1, const QStringList &Foot2)
{
    // No recordset and no field list are passed on: the rows come in as texts.
    open(Tag == 4 ? 4 : 0, nullptr, BTarray, {}, BTtitle1, BTtitle2, QString(), Name, Foot1, Foot2, Record1BT,
         Record1, Record2BT, Record2);
}

void datRSprint::open(int tag, std::shared_ptr<Recordset> records, const QStringList &header,
                      const QStringList &titles, const QString &title1, const QString &title2,
                      const QString &listField, const QString &name, const QStringList &foot1,
                      const QStringList &foot2, const QStringList &block1Titles,
                      const QList<QStringList> &block1, const QStringList &block2Titles,
                      const QList<QStringList> &block2)
{
    auto state = std::make_unique<PrintState>();
    state->documentType = m_documentType;
    state->containerHandle = ContainerHandle();
    // The layout handed over by SetInit serves this preview; without one the
    // preview starts from the defaults.
    if (m_layout.isEmpty())
        state->settings.large = 0;
    else
        state->settings = PrintLayout::fromSettings(m_layout);
    m_layout.clear();

    // One title per host column.
    state->hostListField = listField;
    const int columns = int(PrintStateOps::splitFieldList(listField).size());
    state->allTitles = titles.mid(0, columns);
    // With three fields, five titles are cut to three, and two are filled up with an empty one, so
    // title i belongs to field i.
    while (state->allTitles.size() < columns)
        state->allTitles.append(QString());

    PrintDocument doc;
    doc.tag = tag;
    doc.records = std::move(records);
    doc.header = header;
    // The header is made of label and value pairs; five entries get an empty sixth, so the last
    // label has its value.
    if (doc.header.size() % 2 == 1)
        doc.header.append(QString());
    doc.title1 = title1;
    doc.title2 = title2;
    doc.name = name;
    doc.foot1 = foot1;
    doc.foot2 = foot2;
    doc.block1Titles = block1Titles;
    doc.block1 = block1;
    doc.block2Titles = block2Titles;
    doc.block2 = block2;
    // Shows the window and draws the first page before returning. If that throws, the form has
    // already been deleted and m_preview keeps its former value.
    m_preview = FrmPrint::open(std::move(state), std::move(doc));
    PrintedRead::record(m_preview->state(), m_preview->document());
}

void datRSprint::SetInit(const QString &dDjLx, const VariantList &Datacoll)
{
    m_documentType = dDjLx;
    if (!Datacoll.isEmpty()) {
        PrintLayout::fromSettings(Datacoll); // refuses a short or malformed list now
        m_layout = Datacoll;
    } else {
        m_layout.clear();
    }
}

void datRSprint::SavePrintSetting(const Variant &DjLx, const VariantList &Datacoll)
{
    // The connection belongs to this local object and is let go on return.
    cSuperData data;
    data.OpenConnection();
    mOften::SavePrintLayout(data.Cn(), DjLx, Datacoll);
}

void datRSprint::GetPrintSetting(QString &DjLx, VariantList &Datacoll)
{
    cSuperData data;
    data.OpenConnection();
    mOften::LoadPrintLayout(data.Cn(), DjLx, Datacoll);
}

void registerPrintPanel()
{
    ProgIdRegistry::registerClass(QStringLiteral("PrintPanel.datRSprint"), [] { return new datRSprint; });
    ProgIdRegistry::registerClass(QStringLiteral("PrintPanel.cSuperData"), [] { return new cSuperData; });
}
