// The voucher form's construction and life: the pickers' answers wired by
// their tags, opening a new voucher, a draft or a posted one, the refresh,
// the hub's messages and printing. The other concerns have files of their
// own: voucherlayout (the controls), voucherlineedit (the goods line
// editor), voucherpickers (look-ups and pickers), voucherboxes (keys, focus,
// calendars), voucherclosing (posting and closing), vouchertopgoods and
// voucherfieldeditor.
#include "voucherform.h"
#include "voucherformhelpers.h"

#include "handover.h"
#include "voucherfields.h"
#include "voucherprint.h"

#include "controls/KVTbutton/kvtbutton.h"
#include "print/PrintPanel/printhost.h"

#include "common/pickerrequest.h"
#include "common/vouchernumber.h"

#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/recordsetmodel.h"

#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace VoucherFrame {

using KVTbutton::Button;

VoucherForm::VoucherForm(const VoucherTypeSpec &spec) : ComponentForm(Kind::Work), m_spec(spec)
{
    LineEditorSpec &ls = m_spec.line;
    if (!ls.fields.isEmpty()) {
        // A line of fields has none of the goods editor's boxes.
        ls.barcodeBox = ls.goodsBox = ls.quantityBox = ls.batchBox = ls.expiryBox = ls.infoBox = ls.priceBox = -1;
        ls.expiry = false;
    }
    buildControls();
    // After the view's header has reset its sections (it was bound first).
    connect(HFlexDat->model(), &QAbstractItemModel::modelReset, this, [this] { layoutGrid(); });
    m_keeper = new DraftKeeper(this, [this] { saveDraft(); }, [this] { m_data.setRs(nullptr); }, [this] { refresh(); });
    m_print = new PrintHost(this, PrintHost::Options{true, m_spec.print.saveLayout});
    m_print->setRefresh([this] { refresh(); });
    // The pickers' answers, by the tag each was asked with.
    m_pick = new PickerRequest(link());
    for (const HeaderField &f : m_spec.header + m_spec.line.fields) {
        if (!f.pickerTag.isEmpty())
            m_pick->on(PickerRequest::answerTagOf(f.pickerTag),
                       [this, box = f.box](const PickerAnswer &a) { applySelect(*field(box), a); });
    }
    m_pick->on(QStringLiteral("hp"), [this](const PickerAnswer &a) { goodsPicked(a.text); });
    if (m_spec.top)
        m_pick->on(m_spec.top->pickerTag, [this](const PickerAnswer &a) { topGoodsPicked(a); });
}

VoucherForm::~VoucherForm() = default;

Recordset *VoucherForm::lines() const
{
    return m_data.openRs();
}

const HeaderField *VoucherForm::field(int box) const
{
    for (const QList<HeaderField> *list : {&m_spec.header, &m_spec.line.fields}) {
        for (const HeaderField &f : *list) {
            if (f.box == box)
                return &f;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- opening

void VoucherForm::start()
{
    loadLink();
    if (isClosing())
        return;
    openVoucher();
    show();
}

void VoucherForm::openVoucher()
{
    const HandOver handOver = splitHandOver(link()->CallTag());
    m_readOnly = handOver.readOnly;

    m_filling = true;
    const QDateTime now = vb::now();
    m_keptDateTime = vb::dateTimeText(now);
    m_boxes[1]->setText(m_keptDateTime.left(10));
    m_kept.clear();
    m_top = {};

    Ima->setVisible(m_readOnly);
    for (Button *b : m_editButtons)
        b->setEnabled(!m_readOnly);
    for (QComboBox *c : {ComboDW, ComboDj, ComboPh, m_topUnits, m_topBatches}) {
        if (c)
            c->setEnabled(!m_readOnly);
    }
    for (int i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->setReadOnly(m_readOnly || m_spec.lockedBoxes.contains(i));

    m_boxes[0]->setText(nextNumber(QString()));
    const OpenedVoucher opened = openLines(m_data, m_spec.line.columns, handOver, m_spec.line.orderBy);
    m_djid = opened.djid;
    m_isNew = opened.isNew;
    m_filling = false;
    if (!m_isNew && m_data.Rs()->RecordCount() > 0)
        loadHeader();
    m_gridRow = 1;
    refresh();
}

void VoucherForm::loadHeader()
{
    Recordset &rs = *lines();
    // With top goods a field is read from the kind of row it is written to:
    // the first line, or the top row (found by its role).
    int linePos = 1, topPos = 0;
    if (m_spec.top) {
        linePos = 0;
        const int role = rs.FieldIndex(QStringLiteral("cklx"));
        for (int r = 0; r < rs.RecordCount(); ++r) {
            const bool top = rs.valueAt(r, role).toText() == m_spec.top->topRole;
            if (top && !topPos)
                topPos = r + 1;
            else if (!top && !linePos)
                linePos = r + 1;
        }
    }
    const int firstPos = linePos ? linePos : topPos;
    rs.setAbsolutePosition(firstPos);
    m_filling = true;
    m_boxes[0]->setText(rs.value(QStringLiteral("djbm")).toText());
    const Variant djrq = rs.value(QStringLiteral("djrq"));
    const QString day = dayOf(djrq);
    const bool otherDay = day != m_boxes[1]->text();
    m_boxes[1]->setText(day);
    m_keptDateTime = djrq.toDate().isValid() ? vb::dateTimeText(djrq.toDate()) : QString();
    const QString rowType = rs.value(QStringLiteral("djlx")).toText();
    auto stored = [&](const QString &column) {
        return rs.value(m_spec.hooks.storedColumn ? m_spec.hooks.storedColumn(column, rowType) : column);
    };
    for (const HeaderField &f : m_spec.header) {
        if (f.column.isEmpty())
            continue; // shown, not stored (a total)
        const int at = !m_spec.top || f.writtenTo == WrittenTo::Both ? firstPos
                       : f.writtenTo == WrittenTo::Top              ? topPos
                                                                    : linePos;
        if (at == 0)
            continue;
        rs.setAbsolutePosition(at);
        const Variant v = stored(f.column);
        m_boxes[f.box]->setText(f.showAsAmount ? format3(v) : v.toText());
        if (!f.keptCode.isEmpty())
            m_kept[f.keptKey()] = stored(f.keptCode).toText();
        if (!f.keptExtra.isEmpty())
            m_kept[f.keptExtra] = stored(f.keptExtra).toText();
    }
    if (topPos) {
        // The top row goes back into the form; its deletion is saved with
        // the next save of the set, which writes a new one.
        rs.setAbsolutePosition(topPos);
        readTopRow();
        rs.Delete();
    }
    m_filling = false;
    // A draft of another day takes the next number of its own day.
    if (otherDay && !m_readOnly && !day.isEmpty())
        renumber();
}

void VoucherForm::renumber()
{
    m_boxes[0]->setText(nextNumber(trimmed(m_boxes[1])));
}

QString VoucherForm::nextNumber(const QString &dateText) const
{
    return VoucherPosting::nextNumber(m_spec, dateText);
}

// ---------------------------------------------------------------- refresh

void VoucherForm::refresh()
{
    Recordset *rs = lines();
    if (!rs)
        return;
    if (m_spec.printNeedsLine)
        cmdPrint->setEnabled(rs->RecordCount() > 0);
    if (rs->RecordCount() == 0) {
        rs->AddNew();
        const RecordsetValueBatch oneChange(*rs);
        rs->setValue(QStringLiteral("djid"), m_djid);
        rs->setValue(m_spec.line.keyColumn, QString());
        rs->setValue(QStringLiteral("myid"), QString());
        if (rs->FieldIndex(QStringLiteral("hpje")) >= 0)
            rs->setValue(QStringLiteral("hpje"), 0.0);
        rs->Update();
    }
    const LineEditorSpec &ls = m_spec.line;
    QLineEdit *totalBox = m_boxes.value(ls.totalBox);
    LabJe->setVisible(!totalBox && !ls.totalColumn.isEmpty());
    if (!ls.totalColumn.isEmpty()) {
        const QString total = vb::formatNumber(VoucherFields::total(*rs, ls.totalColumn), ls.totalFormat);
        if (totalBox) {
            m_filling = true;
            totalBox->setText(total);
            m_filling = false;
        } else {
            LabJe->setText(total);
        }
    }

    m_filling = true;
    // The grid is bound once per recordset; the model follows the lines'
    // changes (a line added, changed or deleted reaches the grid as that
    // row), and a reset of its rows lays the columns out again (layoutGrid).
    if (m_model->recordset() != m_data.Rs())
        m_model->setRecordset(m_data.Rs());
    if (m_gridRow < 1)
        m_gridRow = 1;
    if (m_gridRow > rs->RecordCount())
        m_gridRow = rs->RecordCount();
    HFlexDat->selectRow(m_gridRow - 1);
    m_filling = false;
    selectLine();
}

void VoucherForm::layoutGrid()
{
    // A model reset shows every column at its default width: the titles
    // and widths by column follow the lines' fields and are worked out
    // again only when the fields change.
    const std::shared_ptr<Recordset> rs = m_model->recordset();
    QStringList fields;
    for (int c = 0; rs && c < rs->FieldCount(); ++c)
        fields << rs->FieldName(c);
    if (fields != m_gridFields) {
        m_gridFields = fields;
        auto *titled = static_cast<TitledModel *>(HFlexDat->model());
        titled->titles.clear();
        QHash<QString, int> widths;
        for (const GridColumn &c : m_spec.line.grid) {
            widths[c.field] = c.width;
            titled->titles[rs->FieldIndex(c.field)] = c.title;
        }
        m_gridWidths.clear();
        for (const QString &f : std::as_const(fields))
            m_gridWidths << widths.value(f, 0);
    }
    for (int c = 0; c < m_gridWidths.size(); ++c) {
        const int w = m_gridWidths.at(c);
        HFlexDat->setColumnHidden(c, w == 0);
        if (w > 0)
            HFlexDat->setColumnWidth(c, Units::twipsToPixels(w));
    }
}

// ---------------------------------------------------------------- hub

void VoucherForm::onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three)
{
    const bool mine = one.toText() == QString::number(link()->hwnd());
    if (HubLabel::is(label, HubLabel::Active)) {
        if (mine) {
            showNormal();
            raise();
            activateWindow();
        }
    } else {
        ComponentForm::onHubMessage(label, one, two, three);
    }
}

void VoucherForm::print()
{
    // Printing works in every mode, read-only included. PrintHost refuses
    // while a preview is open anywhere; asking first spares the look-ups.
    HandlerGuard guard(this);
    if (!guard || !lines() || PrintHost::busy())
        return;
    VoucherPrint::Source source;
    source.box = [this](int index) { return index >= 0 && index < m_boxes.size() ? m_boxes[index]->text() : QString(); };
    if (m_spec.top) {
        const VoucherLines::GoodsLine top = topLine();
        source.topUnit = top.unit;
        source.topBatch = top.batch;
    }
    source.lines = &m_data;
    source.companyName = shared(HubSys::CompanyName);
    source.operatorName = shared(HubSys::OperatorName);
    m_print->print(VoucherPrint::request(m_spec.print, source));
}

} // namespace VoucherFrame
