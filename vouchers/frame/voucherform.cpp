#include "voucherform.h"
#include "formparts.h"

#include "formposting.h"
#include "handover.h"
#include "voucherfields.h"
#include "voucherprint.h"

#include "controls/KVTbutton/kvtbutton.h"
#include "print/PrintPanel/printhost.h"

#include "common/moften.h"
#include "common/pickerrequest.h"
#include "common/recordlookup.h"
#include "common/stockbatch.h"
#include "common/vouchernumber.h"

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/recordsetmodel.h"

#include "platform/messagebox.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace VoucherFrame {

using KVTbutton::Button;

namespace {

const QString Attention = QStringLiteral("请注意");
const QString NonDrug = QStringLiteral("非药品类");

QString trimmed(const QLineEdit *box) { return box ? vb::Trim(box->text()) : QString(); }

QString format3(const Variant &v)
{
    return v.isEmptyOrNull() ? QString() : vb::formatNumber(v.toNumber(), QStringLiteral("0.000"));
}

QString dayOf(const Variant &v)
{
    const QDateTime d = v.toDate();
    return d.isValid() ? vb::dayText(d.date()) : QString();
}

// Column titles of the grid from the voucher type's data.
class TitledModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QHash<int, QString> titles;
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return titles.value(section);
        return QIdentityProxyModel::headerData(section, o, role);
    }
};

} // namespace

VoucherForm::VoucherForm(const VoucherTypeSpec &spec) : ComponentForm(Kind::Work), m_spec(spec)
{
    LineEditorSpec &ls = m_spec.line;
    if (!ls.fields.isEmpty()) {
        // A line of fields has none of the goods editor's boxes.
        ls.barcodeBox = ls.goodsBox = ls.quantityBox = ls.batchBox = ls.expiryBox = ls.infoBox = ls.priceBox = -1;
        ls.expiry = false;
    }
    buildControls();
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

// ---------------------------------------------------------------- controls

void VoucherForm::buildControls()
{
    setUpFormWindow(this, m_spec.formName.isEmpty() ? QStringLiteral("frmVoucher") : m_spec.formName, m_spec.caption);

    auto *root = new QVBoxLayout(this);
    Label1 = new QLabel(m_spec.title, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPointSize(16);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    root->addWidget(Label1);
    Ima = new QLabel(QStringLiteral("已过帐"), this);
    Ima->setObjectName(QStringLiteral("Ima"));
    Ima->setStyleSheet(QStringLiteral("color: red; border: 2px solid red; padding: 2px;"));
    Ima->hide();
    root->addWidget(Ima, 0, Qt::AlignRight);

    auto makeBox = [this](int index) {
        QLineEdit *box = headerBox(this, index);
        QPalette p = box->palette();
        p.setColor(QPalette::Text, Units::vbColor(0xC00000));
        box->setPalette(p);
        box->installEventFilter(this);
        box->setMouseTracking(true);
        const int i = index;
        connect(box, &QLineEdit::textEdited, this, [this, i](const QString &t) { boxEdited(i, t); });
        return box;
    };
    m_boxes.resize(m_spec.boxCount);
    for (int i = 0; i < m_spec.boxCount; ++i)
        m_boxes[i] = makeBox(i);
    m_boxes[0]->setMaxLength(m_spec.numberMaxLength);

    // Header: number, date, then the type's header fields, three to a row.
    auto *header = new QGridLayout;
    int cell = 0;
    auto place = [&](QWidget *caption, QWidget *box) {
        header->addWidget(caption, cell / 3, (cell % 3) * 2);
        header->addWidget(box, cell / 3, (cell % 3) * 2 + 1);
        ++cell;
    };
    auto *numberLabel = new QLabel(m_spec.numberCaption, this);
    m_companion[0] = numberLabel;
    place(numberLabel, m_boxes[0]);
    auto *cmdDate = commandButton(this, QStringLiteral("cmdDate"), QStringLiteral("日期(&T)"));
    m_companion[1] = cmdDate;
    m_editButtons << cmdDate;
    connect(cmdDate, &ButtonCore::Click, this, [this] { toggleCalendar(MonthViewRq, 1, m_spec.calendarAt); });
    place(cmdDate, m_boxes[1]);
    // In the order of the boxes (the spec's order is the order of the checks).
    QList<HeaderField> fields = m_spec.header;
    std::stable_sort(fields.begin(), fields.end(), [](const HeaderField &a, const HeaderField &b) { return a.box < b.box; });
    for (const HeaderField &f : fields)
        place(makeCaption(f), m_boxes[f.box]);
    root->addLayout(header);
    if (m_spec.top)
        buildTopGoods(root);

    // Line editor.
    auto *editor = new QGridLayout;
    if (m_spec.line.fields.isEmpty())
        buildGoodsEditor(editor);
    else
        buildFieldEditor(editor);
    root->addLayout(editor);

    auto *CmdAdd = commandButton(this, QStringLiteral("CmdAdd"), QStringLiteral("增加(&A)"));
    auto *CmdDel = commandButton(this, QStringLiteral("CmdDel"), QStringLiteral("删除(&D)"));
    auto *CmdChange = commandButton(this, QStringLiteral("CmdChange"), QStringLiteral("修改(&E)"));
    connect(CmdAdd, &ButtonCore::Click, this, [this] { addLine(); });
    connect(CmdDel, &ButtonCore::Click, this, [this] { deleteLine(); });
    connect(CmdChange, &ButtonCore::Click, this, [this] { changeLine(); });
    m_editButtons << CmdAdd << CmdDel << CmdChange;
    auto *lineButtons = new QHBoxLayout;
    lineButtons->addWidget(CmdAdd);
    lineButtons->addWidget(CmdDel);
    lineButtons->addWidget(CmdChange);
    lineButtons->addStretch();
    root->addLayout(lineButtons);

    HFlexDat = new QTableView(this);
    HFlexDat->setObjectName(QStringLiteral("HFlexDat"));
    HFlexDat->setSelectionBehavior(QAbstractItemView::SelectRows);
    HFlexDat->setSelectionMode(QAbstractItemView::SingleSelection);
    HFlexDat->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HFlexDat->setStyleSheet(QStringLiteral("QTableView { gridline-color: #E0E0E0; } QHeaderView::section { background: #FFFFE0; }"));
    HFlexDat->verticalHeader()->setDefaultSectionSize(Units::twipsToPixels(300));
    HFlexDat->verticalHeader()->setFixedWidth(Units::twipsToPixels(200));
    m_model = new RecordsetModel(this);
    auto *titled = new TitledModel(this);
    titled->setSourceModel(m_model);
    HFlexDat->setModel(titled);
    connect(HFlexDat->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &now) {
        if (!m_filling && now.isValid()) {
            m_gridRow = now.row() + 1;
            selectLine();
        }
    });
    root->addWidget(HFlexDat, 1);

    auto *bottom = new QHBoxLayout;
    LabJe = new QLabel(this);
    LabJe->setObjectName(QStringLiteral("LabJe"));
    QFont je = LabJe->font();
    je.setPointSize(12);
    LabJe->setFont(je);
    LabJe->setStyleSheet(QStringLiteral("color: #0000C0;"));
    bottom->addWidget(LabJe);
    bottom->addStretch();
    cmdSave = commandButton(this, QStringLiteral("cmdSave"), QStringLiteral("过帐(&G)"));
    cmdPrint = commandButton(this, QStringLiteral("cmdPrint"), QStringLiteral("打印(&P)"));
    CmdClose = commandButton(this, QStringLiteral("CmdClose"), QStringLiteral("关闭(&C)"));
    m_editButtons << cmdSave;
    connect(cmdSave, &ButtonCore::Click, this, [this] { post(); });
    connect(cmdPrint, &ButtonCore::Click, this, [this] { print(); });
    connect(CmdClose, &ButtonCore::Click, this, [this] { closeForm(); });
    bottom->addWidget(cmdSave);
    bottom->addWidget(cmdPrint);
    bottom->addWidget(CmdClose);
    root->addLayout(bottom);

    auto makeCalendar = [this](const QString &name, int box) {
        auto *c = new QCalendarWidget(this);
        c->setObjectName(name);
        c->setWindowFlags(Qt::Popup);
        c->hide();
        connect(c, &QCalendarWidget::clicked, this, [this, c](const QDate &d) { calendarChosen(c, d); });
        connect(c, &QCalendarWidget::activated, this, [this, c](const QDate &d) { calendarChosen(c, d); });
        Q_UNUSED(box);
        return c;
    };
    MonthViewRq = makeCalendar(QStringLiteral("MonthViewRq"), 1);
    MonthView1 = makeCalendar(QStringLiteral("MonthView1"), m_spec.line.expiryBox);

    resize(Units::twipsToPixels(m_spec.size.width()), Units::twipsToPixels(m_spec.size.height()));
}

// The label or picker button that names a field's box.
QWidget *VoucherForm::makeCaption(const HeaderField &f)
{
    QWidget *caption;
    if (f.button) {
        auto *b = commandButton(this, f.buttonName, f.caption);
        m_editButtons << b;
        const int box = f.box;
        connect(b, &ButtonCore::Click, this, [this, box] {
            if (const HeaderField *hf = field(box))
                callPicker(*hf);
        });
        caption = b;
    } else {
        caption = new QLabel(f.caption, this);
    }
    m_companion[f.box] = caption;
    if (f.maxLength > 0)
        m_boxes[f.box]->setMaxLength(f.maxLength);
    return caption;
}

void VoucherForm::buildGoodsEditor(QGridLayout *editor)
{
    const LineEditorSpec &ls = m_spec.line;
    auto *barcodeLabel = new QLabel(QStringLiteral("药品条形码:"), this);
    m_companion[ls.barcodeBox] = barcodeLabel;
    editor->addWidget(barcodeLabel, 0, 0);
    editor->addWidget(m_boxes[ls.barcodeBox], 0, 1);
    auto *cmdHp = commandButton(this, ls.goodsButtonName, ls.goodsButtonCaption);
    m_companion[ls.goodsBox] = cmdHp;
    m_editButtons << cmdHp;
    connect(cmdHp, &ButtonCore::Click, this, [this] { pickGoods(); });
    editor->addWidget(cmdHp, 0, 2);
    editor->addWidget(m_boxes[ls.goodsBox], 0, 3);
    editor->addWidget(new QLabel(QStringLiteral("单 位:"), this), 0, 4);
    ComboDW = new QComboBox(this);
    ComboDW->setObjectName(ls.unitListName);
    ComboDW->installEventFilter(this);
    connect(ComboDW, qOverload<int>(&QComboBox::activated), this, [this](int i) { unitChosen(i); });
    editor->addWidget(ComboDW, 0, 5);
    auto *quantityLabel = new QLabel(QStringLiteral("数 量:"), this);
    m_companion[ls.quantityBox] = quantityLabel;
    editor->addWidget(quantityLabel, 1, 0);
    editor->addWidget(m_boxes[ls.quantityBox], 1, 1);
    auto *priceLabel = new QLabel(QStringLiteral("单 价:"), this);
    editor->addWidget(priceLabel, 1, 2);
    if (ls.price == PriceKind::RecentPrices) {
        ComboDj = new QComboBox(this);
        ComboDj->setObjectName(QStringLiteral("ComboDj"));
        ComboDj->setEditable(true);
        ComboDj->installEventFilter(this);
        ComboDj->lineEdit()->installEventFilter(this);
        editor->addWidget(ComboDj, 1, 3);
    } else if (ls.price == PriceKind::TextBox) {
        m_companion[ls.priceBox] = priceLabel;
        editor->addWidget(m_boxes[ls.priceBox], 1, 3);
    } else {
        priceLabel->hide();
    }
    if (ls.discountBox >= 0) {
        auto *discountLabel = new QLabel(QStringLiteral("折扣(%):"), this);
        m_companion[ls.discountBox] = discountLabel;
        editor->addWidget(discountLabel, 2, 0);
        editor->addWidget(m_boxes[ls.discountBox], 2, 1);
    }
    auto *batchLabel = new QLabel(ls.batchCaption, this);
    editor->addWidget(batchLabel, 1, 4);
    if (ls.batch == BatchKind::StockList) {
        ComboPh = new QComboBox(this);
        ComboPh->setObjectName(QStringLiteral("ComboPh"));
        ComboPh->setEditable(true);
        ComboPh->installEventFilter(this);
        editor->addWidget(ComboPh, 1, 5);
    } else {
        m_companion[ls.batchBox] = batchLabel;
        editor->addWidget(m_boxes[ls.batchBox], 1, 5);
    }
    if (ls.expiry) {
        auto *cmdTime = commandButton(this, ls.expiryButtonName, QStringLiteral("有效期(&Q)"));
        m_companion[ls.expiryBox] = cmdTime;
        m_editButtons << cmdTime;
        connect(cmdTime, &ButtonCore::Click, this,
                [this] { toggleCalendar(MonthView1, m_spec.line.expiryBox, m_spec.line.expiryCalendarAt); });
        editor->addWidget(cmdTime, 2, 0);
        editor->addWidget(m_boxes[ls.expiryBox], 2, 1);
    }
    auto *infoLabel = new QLabel(QStringLiteral("药品信息:"), this);
    m_companion[ls.infoBox] = infoLabel;
    if (ls.infoMaxLength > 0)
        m_boxes[ls.infoBox]->setMaxLength(ls.infoMaxLength);
    editor->addWidget(infoLabel, 2, 2);
    editor->addWidget(m_boxes[ls.infoBox], 2, 3, 1, 3);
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

// ---------------------------------------------------------------- refresh and line selection

void VoucherForm::refresh()
{
    Recordset *rs = lines();
    if (!rs)
        return;
    if (m_spec.printNeedsLine)
        cmdPrint->setEnabled(rs->RecordCount() > 0);
    if (rs->RecordCount() == 0) {
        rs->AddNew();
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
    m_model->setRecordset(m_data.Rs());
    auto *titled = static_cast<TitledModel *>(HFlexDat->model());
    titled->titles.clear();
    QHash<QString, int> widths;
    for (const GridColumn &c : m_spec.line.grid) {
        widths[c.field] = c.width;
        titled->titles[rs->FieldIndex(c.field)] = c.title;
    }
    for (int c = 0; c < rs->FieldCount(); ++c) {
        const int w = widths.value(rs->FieldName(c), 0);
        HFlexDat->setColumnHidden(c, w == 0);
        if (w > 0)
            HFlexDat->setColumnWidth(c, Units::twipsToPixels(w));
    }
    if (m_gridRow < 1)
        m_gridRow = 1;
    if (m_gridRow > rs->RecordCount())
        m_gridRow = rs->RecordCount();
    HFlexDat->selectRow(m_gridRow - 1);
    m_filling = false;
    selectLine();
}

void VoucherForm::clearTags(const QString &value)
{
    for (int i = 0; i < m_boxes.size(); ++i)
        m_tags[i] = value;
}

void VoucherForm::selectLine()
{
    Recordset *rs = lines();
    if (!rs || rs->RecordCount() == 0)
        return;
    clearTags(QString());
    rs->setAbsolutePosition(qBound(1, m_gridRow, rs->RecordCount()));
    if (!m_spec.line.fields.isEmpty()) {
        selectFieldLine();
        clearTags(QStringLiteral("0"));
        return;
    }
    const LineEditorSpec &ls = m_spec.line;
    auto v = [rs](const char *c) { return rs->FieldIndex(QString::fromLatin1(c)) >= 0 ? rs->value(QString::fromLatin1(c)) : Variant(); };
    m_filling = true;
    m_goods = {};
    m_goods.conversion = v("hpsubdw").toText();
    m_goods.mainUnit = v("hpmaindw").toText();
    m_goods.code = v("hpbm").toText();
    m_goods.producer = v("hpcd").toText();
    m_goods.specification = v("hpgg").toText();
    m_goods.category = v("hpyszl").toText();
    m_goods.approvalNumber = v("hppzwh").toText();
    m_goods.urgingDays = vb::Val(v("hpcxq").toText());
    m_goods.recentPrices = v("hpcodebar").toText();
    m_lineId = v("myid").toText();
    fillUnitList(m_goods.conversion, v("hpdw").toText());
    m_boxes[ls.goodsBox]->setText(v("hpmc").toText());
    m_boxes[ls.quantityBox]->setText(format3(v("hpsl")));
    if (ComboDj) {
        if (!m_readOnly)
            fillPrices(m_goods.recentPrices, format3(v("hpdj")));
        ComboDj->setEditText(format3(v("hpdj")));
    } else if (ls.price == PriceKind::TextBox) {
        m_boxes[ls.priceBox]->setText(format3(v("hpdj")));
    }
    if (ls.discountBox >= 0)
        m_boxes[ls.discountBox]->setText(v("hpzk").toText());
    if (ls.expiry)
        m_boxes[ls.expiryBox]->setText(dayOf(v("hpyxq")));
    if (ComboPh) {
        const QString batch = v("ph").toText();
        if (m_readOnly) {
            // The line's batch only, no list to choose from.
            ComboPh->clear();
            ComboPh->setEditText(batch);
        } else if (vb::Trim(v("hpmc").toText()).isEmpty()) {
            ComboPh->clear();
        } else if (!m_scannedBatches.isEmpty() && m_scannedBatches == batchKey()) {
            // The line a scan has just added: its list is the one built a moment ago.
            ComboPh->setEditText(batch);
        } else {
            fillBatches(batch);
        }
    } else {
        m_boxes[ls.batchBox]->setText(v("ph").toText());
    }
    m_boxes[ls.infoBox]->setText(v("hpxx").toText());
    m_filling = false;
    clearTags(QStringLiteral("0"));
}

void VoucherForm::fillUnitList(const QString &conversion, const QString &unit)
{
    ComboDW->clear();
    ComboDW->addItems(VoucherLines::unitNames(conversion));
    const int i = ComboDW->findText(unit);
    ComboDW->setCurrentIndex(i >= 0 ? i : (ComboDW->count() > 0 ? 0 : -1));
}

void VoucherForm::fillPrices(const QString &prices, const QString &shown)
{
    if (!ComboDj)
        return;
    ComboDj->clear();
    if (!vb::Trim(prices).isEmpty())
        ComboDj->addItems(prices.split(QLatin1Char('!')));
    ComboDj->setEditText(!shown.isEmpty() ? shown : (ComboDj->count() > 0 ? ComboDj->itemText(0) : QString()));
}

void VoucherForm::fillBatches(const QString &batch)
{
    if (ComboPh)
        mOften::FillStockBatchList(ComboPh, m_goods.code, vb::Trim(m_boxes[m_spec.line.goodsBox]->text()), batch);
}

QString VoucherForm::batchKey() const
{
    return m_goods.code + QLatin1Char('\n') + vb::Trim(m_boxes[m_spec.line.goodsBox]->text());
}

// ---------------------------------------------------------------- line editor

VoucherLines::GoodsLine VoucherForm::editorLine() const
{
    const LineEditorSpec &ls = m_spec.line;
    VoucherLines::GoodsLine l = m_goods;
    l.name = m_boxes[ls.goodsBox]->text();
    l.quantity = m_boxes[ls.quantityBox]->text();
    l.price = ComboDj ? ComboDj->currentText() : m_boxes.value(ls.priceBox) ? m_boxes[ls.priceBox]->text() : QString();
    l.unit = ComboDW->currentText();
    l.batch = ComboPh ? ComboPh->currentText() : m_boxes[ls.batchBox]->text();
    l.discount = ls.discountBox >= 0 ? m_boxes[ls.discountBox]->text() : QString();
    l.expiry = ls.expiry ? m_boxes[ls.expiryBox]->text() : QString();
    l.info = m_boxes[ls.infoBox]->text();
    return l;
}

void VoucherForm::takeGoods(const QString &name, const mOften::BaseRecord &goods)
{
    const LineEditorSpec &ls = m_spec.line;
    VoucherLines::keepGoods(m_goods, goods);
    m_boxes[ls.goodsBox]->setText(name);
    fillUnitList(goods.extra, ls.showSalesUnit ? goods.salesUnit : goods.mainUnit);
    if (ComboDj) {
        m_goods.recentPrices =
            VoucherLines::recentPurchasePrices(goods.code, vb::Trim(name), goods.extra, shared(HubSys::CompanyId));
        fillPrices(m_goods.recentPrices, QString());
    }
    if (ls.priceFromGoods) {
        if (m_boxes.value(ls.priceBox))
            m_boxes[ls.priceBox]->setText(vb::generalNumberText(goods.price));
        if (m_boxes.value(ls.discountBox))
            m_boxes[ls.discountBox]->setText(vb::generalNumberText(goods.discount));
    }
}

bool VoucherForm::lineChecksPass(bool adding)
{
    const LineEditorSpec &ls = m_spec.line;
    const VoucherLines::GoodsLine l = editorLine();
    auto refuse = [this](const LineMessage &m, QWidget *focus) {
        if (!m.text.isEmpty())
            mOften::ShowMessageBox(m.text, 10, m.style, m.title);
        if (!isClosing() && focus)
            focus->setFocus();
        return false;
    };
    QWidget *priceWidget = ComboDj ? static_cast<QWidget *>(ComboDj) : m_boxes.value(ls.priceBox);
    QWidget *batchWidget = ComboPh ? static_cast<QWidget *>(ComboPh) : m_boxes.value(ls.batchBox);
    const LineMessage &batchMessage = !adding && !ls.batchMessageChange.text.isEmpty() ? ls.batchMessageChange : ls.batchMessage;
    const LineMessage &duplicateMessage =
        !adding && !ls.duplicateMessageChange.text.isEmpty() ? ls.duplicateMessageChange : ls.duplicateMessage;
    for (LineCheck c : adding || ls.changeChecks.isEmpty() ? ls.checks : ls.changeChecks) {
        switch (c) {
        case LineCheck::Goods:
            if (vb::Trim(l.name).isEmpty())
                return refuse({}, m_boxes[ls.goodsBox]);
            break;
        case LineCheck::Quantity:
            if (vb::Val(vb::Trim(l.quantity)) == 0)
                return refuse(ls.quantityMessage, m_boxes[ls.quantityBox]);
            break;
        case LineCheck::Price:
            if (vb::Val(vb::Trim(l.price)) == 0)
                return refuse(ls.priceMessage, priceWidget);
            break;
        case LineCheck::Discount: {
            const double discount = vb::Val(vb::Trim(l.discount));
            if (discount < 0 || discount > 100)
                return refuse(ls.discountMessage, m_boxes.value(ls.discountBox));
            break;
        }
        case LineCheck::QuantityAndPrice:
            if (vb::Val(vb::Trim(l.quantity)) == 0 || vb::Val(vb::Trim(l.price)) == 0)
                return refuse(ls.quantityMessage, m_boxes[ls.quantityBox]);
            break;
        case LineCheck::Batch:
            if (vb::Trim(m_goods.category) != NonDrug && vb::Trim(l.batch).isEmpty())
                return refuse(batchMessage, batchWidget);
            break;
        case LineCheck::Duplicate: {
            Recordset *rs = lines();
            const QString code = vb::Trim(l.code), name = vb::Trim(l.name), batch = vb::Trim(l.batch);
            const bool same = !adding && rs->value(QStringLiteral("hpbm")).toText() == code
                              && rs->value(QStringLiteral("hpmc")).toText() == name
                              && rs->value(QStringLiteral("ph")).toText() == batch;
            if ((ls.alreadyPosted && ls.alreadyPosted(name, batch))
                || (!same && VoucherLines::isLineDuplicate(*rs, code, name, batch)))
                return refuse(duplicateMessage, m_boxes[ls.goodsBox]);
            break;
        }
        case LineCheck::Conversion: {
            const VoucherLines::Amounts a = VoucherLines::derive(l.quantity, l.price, l.conversion, l.unit);
            if (a.hpsl != 0 && a.shpsl == 0)
                return refuse(ls.conversionMessage, ComboDW);
            break;
        }
        }
    }
    return true;
}

void VoucherForm::addLine()
{
    if (!m_spec.line.fields.isEmpty()) {
        addFieldLine();
        return;
    }
    HandlerGuard guard(this);
    if (!guard || m_readOnly || !lines())
        return;
    Recordset *rs = lines();
    if (vb::Trim(rs->value(m_spec.line.keyColumn).toText()).isEmpty()) {
        // Add's checks and texts, then the line is written into the blank one.
        if (!lineChecksPass(true))
            return;
        VoucherLines::writeGoodsLine(*rs, editorLine(), m_spec.line, true);
        rs->Update();
    } else {
        if (!lineChecksPass(true))
            return;
        rs->AddNew();
        rs->setValue(QStringLiteral("djid"), m_djid);
        VoucherLines::writeGoodsLine(*rs, editorLine(), m_spec.line, true);
        rs->Update();
        m_gridRow = rs->RecordCount();
    }
    refresh();
    m_boxes[m_spec.line.goodsBox]->setFocus();
}

void VoucherForm::changeLine()
{
    HandlerGuard guard(this);
    if (!guard || m_readOnly || !lines())
        return;
    if (!m_spec.line.fields.isEmpty()) {
        changeFieldLine();
        return;
    }
    if (!lineChecksPass(false))
        return;
    VoucherLines::writeGoodsLine(*lines(), editorLine(), m_spec.line, false);
    lines()->Update();
    refresh();
    m_boxes[m_spec.line.goodsBox]->setFocus();
}

void VoucherForm::deleteLine()
{
    HandlerGuard guard(this);
    if (!guard || m_readOnly || !lines())
        return;
    Recordset *rs = lines();
    const bool onlyBlank = rs->RecordCount() == 1 && vb::Trim(rs->value(m_spec.line.keyColumn).toText()).isEmpty();
    if (!onlyBlank) {
        const QString question = QStringLiteral("真的删除吗？"), title = m_spec.line.deleteTitle;
        const int style = MsgStyle::YesNo | MsgStyle::Question;
        const int answer = m_spec.line.plainDeleteQuestion ? MsgBox(question, style, title)
                                                           : mOften::ShowMessageBox(question, 10, style, title);
        if (isClosing() || !lines())
            return;
        if (answer != MsgAnswer::No) {
            rs->Delete();
            rs->MoveNext();
            if (rs->Eof())
                rs->MovePrevious();
            m_gridRow = qMax(1, m_gridRow - 1);
            refresh();
        }
    }
    if (QLineEdit *key = m_boxes.value(keyBox()))
        key->setFocus();
}

// The box of the line's key column: the goods box, or the key field's.
int VoucherForm::keyBox() const
{
    for (const HeaderField &f : m_spec.line.fields) {
        if (f.column == m_spec.line.keyColumn)
            return f.box;
    }
    return m_spec.line.goodsBox;
}

void VoucherForm::unitChosen(int position)
{
    if (m_readOnly)
        return;
    const LineEditorSpec &ls = m_spec.line;
    QLineEdit *priceBox = ComboDj ? ComboDj->lineEdit() : m_boxes.value(ls.priceBox);
    double quantity = vb::Val(m_boxes[ls.quantityBox]->text());
    double price = priceBox ? vb::Val(priceBox->text()) : 0.0;
    if (!VoucherLines::switchUnit(m_unitSwitch, m_lineId, m_goods.conversion, position, quantity, price))
        return;
    m_boxes[ls.quantityBox]->setText(vb::formatNumber(quantity, ls.unitSwitchFormat));
    if (priceBox)
        priceBox->setText(vb::formatNumber(price, ls.unitSwitchFormat));
}

void VoucherForm::barcodeEntered()
{
    const LineEditorSpec &ls = m_spec.line;
    QLineEdit *barcode = m_boxes[ls.barcodeBox];
    const QString code = barcode->text();
    if (vb::Trim(code).isEmpty()) {
        m_tags[ls.barcodeBox] = QStringLiteral("0");
        return;
    }
    mOften::BaseRecord r;
    const QString name = mOften::FindGoodsByBarcode(code, r);
    m_filling = true;
    takeGoods(name, r);
    if (!ls.quantityAfterBarcode.isEmpty())
        m_boxes[ls.quantityBox]->setText(ls.quantityAfterBarcode);
    if (!ls.priceAfterBarcode.isEmpty() && m_boxes.value(ls.priceBox))
        m_boxes[ls.priceBox]->setText(ls.priceAfterBarcode);
    if (ComboPh)
        fillBatches(QString());
    barcode->clear();
    m_filling = false;
    m_tags[ls.goodsBox] = QStringLiteral("0");
    barcode->setFocus();
    if (ls.addOnScan && !name.isEmpty()) {
        // With every check; refused, the focus is on the box to complete.
        m_scannedBatches = batchKey();
        addLine();
        m_scannedBatches.clear();
    }
}

void VoucherForm::resolveGoods()
{
    const LineEditorSpec &ls = m_spec.line;
    QLineEdit *goods = m_boxes[ls.goodsBox];
    if (m_readOnly || m_tags.value(ls.goodsBox) != QStringLiteral("1") || vb::Trim(goods->text()).isEmpty())
        return;
    m_tags[ls.goodsBox] = QStringLiteral("0");
    mOften::BaseRecord r;
    const QString name = mOften::ResolveBaseRecord(vb::Trim(goods->text()), QStringLiteral("hpbm"),
                                                   QStringLiteral("hpmc"), QStringLiteral("BaseHP"), r);
    m_filling = true;
    if (!name.isEmpty()) {
        takeGoods(name, r);
        if (ls.priceFromGoods)
            m_boxes[ls.quantityBox]->setText(QStringLiteral("1"));
        if (ComboPh)
            fillBatches(QString());
        m_filling = false;
        return;
    }
    m_filling = false;
    pickGoods();
    if (!isClosing())
        goods->clear();
}

void VoucherForm::pickGoods()
{
    const LineEditorSpec &ls = m_spec.line;
    QLineEdit *goods = m_boxes[ls.goodsBox];
    goods->setFocus();
    m_pick->ask(ls.goodsPickerProgId, QStringLiteral("hp~%1~%2").arg(ls.goodsPickerMode, vb::Trim(goods->text())));
}

void VoucherForm::goodsPicked(const QString &ids)
{
    if (m_readOnly)
        return;
    addPickedGoods(ids);
    const LineEditorSpec &ls = m_spec.line;
    m_boxes[ls.focusQuantityAfterPick ? ls.quantityBox : ls.goodsBox]->setFocus();
    m_tags[ls.goodsBox] = QStringLiteral("0");
}

void VoucherForm::addPickedGoods(const QString &ids)
{
    const LineEditorSpec &ls = m_spec.line;
    for (int i = ls.barcodeBox; i <= ls.infoBox && i < m_boxes.size(); ++i) {
        if (!ls.pickKeepsPrice || (i != ls.barcodeBox && i != ls.priceBox))
            m_boxes[i]->clear();
    }
    Recordset *rs = lines();
    if (vb::Trim(ids).isEmpty() || !rs)
        return;
    rs->MoveFirst();
    m_gridRow = vb::Trim(rs->value(ls.keyColumn).toText()).isEmpty() ? 1 : rs->RecordCount() + 1;
    for (const QString &id : ids.split(QLatin1Char('~'))) {
        mOften::BaseRecord goods;
        const QString name = mOften::FindGoodsById(id, goods);
        if (name.isEmpty())
            continue;
        m_filling = true;
        takeGoods(name, goods);
        m_boxes[ls.quantityBox]->setText(QStringLiteral("1"));
        if (ComboPh)
            fillBatches(QString());
        m_filling = false;
        rs->MoveLast();
        const bool adding = !vb::Trim(rs->value(ls.keyColumn).toText()).isEmpty();
        if (adding) {
            rs->AddNew();
            rs->setValue(QStringLiteral("djid"), m_djid);
        }
        VoucherLines::writeGoodsLine(*rs, editorLine(), ls, true);
        rs->Update();
    }
    refresh();
}

// ---------------------------------------------------------------- header boxes

Filter VoucherForm::filterOf(int index) const
{
    const LineEditorSpec &ls = m_spec.line;
    if (index == 0 || index == ls.goodsBox)
        return Filter::Strict;
    if (const HeaderField *f = field(index))
        return f->filter;
    if (isTopBox(index)) {
        const TopGoodsSpec &t = *m_spec.top;
        if (index == t.goodsBox)
            return Filter::Strict;
        return index == t.quantityBox || index == t.priceBox ? Filter::Decimal : Filter::Light;
    }
    if (index == ls.quantityBox)
        return ls.signedQuantity ? Filter::SignedDecimal : Filter::Decimal;
    if (index == ls.priceBox || index == ls.discountBox)
        return Filter::Decimal;
    if (index == ls.barcodeBox)
        return ls.barcodeFilter;
    if (index == ls.batchBox || index == ls.infoBox)
        return Filter::Light;
    return Filter::None;
}

void VoucherForm::boxEdited(int index, const QString &text)
{
    if (m_filling)
        return;
    const Filter filter = filterOf(index);
    const QString t = vb::Trim(text);
    bool clear = false;
    if (filter == Filter::Strict)
        clear = mOften::ContainsAnyChar(t, CharSets::Full);
    else if (filter == Filter::Light)
        clear = mOften::ContainsAnyChar(t, CharSets::Basic);
    else if (filter == Filter::Decimal)
        clear = !t.isEmpty() && (t.contains(QLatin1Char('-')) || !vb::IsNumeric(t));
    else if (filter == Filter::SignedDecimal)
        clear = !t.isEmpty() && !vb::IsNumeric(t) && !t.startsWith(QLatin1Char('-'));
    if (clear) {
        m_boxes[index]->clear();
        return;
    }
    if (!m_tags.value(index).isEmpty() && !text.isEmpty())
        m_tags[index] = QStringLiteral("1");
}

void VoucherForm::resolveHeader(const HeaderField &f)
{
    QLineEdit *box = m_boxes[f.box];
    if (m_readOnly || m_tags.value(f.box) != QStringLiteral("1") || vb::Trim(box->text()).isEmpty()
        || f.resolve == Resolve::None)
        return;
    m_tags[f.box] = QStringLiteral("0");
    const QString typed = vb::Trim(box->text());
    QString name;
    mOften::BaseRecord r;
    QString code, top, level2;
    if (f.resolve == Resolve::Account)
        name = mOften::ResolveAccount(typed, f.accountCategory, code, top, level2);
    else
        name = mOften::ResolveBaseRecord(typed, f.codeColumn, f.nameColumn, f.table, r);
    m_filling = true;
    const QString refused = name.isEmpty() ? QString() : warehouseRefusal(f, r.code, name, r.extra);
    if (!refused.isEmpty()) {
        box->clear();
        m_kept.remove(f.keptKey());
        m_kept.remove(f.keptExtra);
        m_filling = false;
        mOften::ShowMessageBox(refused, 10, MsgStyle::OkOnly, Attention);
        if (!isClosing())
            callPicker(f);
        return;
    }
    if (name.isEmpty()) {
        box->clear();
        m_filling = false;
        callPicker(f);
        return;
    }
    box->setText(name);
    if (f.resolve == Resolve::Account) {
        m_kept[f.keptKey()] = top;
        m_kept[f.keptExtra] = level2;
        if (!f.accountCodeColumn.isEmpty())
            m_kept[f.accountCodeColumn] = code;
    } else if (f.resolve != Resolve::NameOnly) {
        if (!f.keptCode.isEmpty())
            m_kept[f.keptKey()] = r.code;
        if (!f.keptExtra.isEmpty())
            m_kept[f.keptExtra] = r.extra;
    }
    m_filling = false;
}

QString VoucherForm::warehouseRefusal(const HeaderField &f, const QString &code, const QString &name,
                                      const QString &netId) const
{
    if (f.resolve == Resolve::Warehouse)
        return netId != shared(HubSys::NetworkId) ? name + QStringLiteral("不是本公司的仓库") : QString();
    if (f.resolve == Resolve::AnyWarehouse && m_spec.hooks.refuseWarehouse)
        return m_spec.hooks.refuseWarehouse(f, code, name, netId, context());
    return QString();
}

void VoucherForm::callPicker(const HeaderField &f)
{
    if (f.pickerProgId.isEmpty())
        return;
    if (m_spec.pickerFocusFirst)
        m_boxes[f.box]->setFocus();
    m_pick->ask(f.pickerProgId, f.pickerTag);
}

void VoucherForm::applySelect(const HeaderField &f, const PickerAnswer &answer)
{
    if (m_readOnly)
        return;
    auto part = [&answer](int i) { return answer.field(i); };
    QLineEdit *box = m_boxes[f.box];
    m_filling = true;
    switch (f.resolve) {
    case Resolve::Warehouse:
    case Resolve::AnyWarehouse:
        if (const QString refused = warehouseRefusal(f, part(0), part(1), part(2)); !refused.isEmpty()) {
            m_filling = false;
            mOften::ShowMessageBox(refused, 10, MsgStyle::OkOnly, Attention);
            if (isClosing())
                return;
            if (f.resolve == Resolve::AnyWarehouse)
                callPicker(f); // the same picker again
            else
                box->setFocus();
            return;
        }
        m_kept[f.keptKey()] = part(0);
        if (!f.keptExtra.isEmpty())
            m_kept[f.keptExtra] = part(2);
        box->setText(part(1));
        break;
    case Resolve::Account: {
        QString account;
        mOften::GetAccountNameByPath(part(2), part(1), account);
        m_kept[f.keptKey()] = f.accountRoot;
        m_kept[f.keptExtra] = account;
        if (!f.accountCodeColumn.isEmpty())
            m_kept[f.accountCodeColumn] = part(0);
        box->setText(part(1));
        break;
    }
    case Resolve::NameOnly:
        box->setText(part(1));
        break;
    default:
        if (!f.keptCode.isEmpty())
            m_kept[f.keptKey()] = part(0);
        box->setText(part(1));
        if (!f.keptExtra.isEmpty())
            m_kept[f.keptExtra] = part(2);
        break;
    }
    m_filling = false;
    if (f.resolve != Resolve::Account)
        box->setFocus();
    m_tags[f.box] = QStringLiteral("0");
}

void VoucherForm::boxEnter(int index)
{
    const LineEditorSpec &ls = m_spec.line;
    if (index == ls.barcodeBox) {
        if (!m_readOnly)
            barcodeEntered();
        return;
    }
    if (isTopBox(index)) {
        topBoxEnter(index);
        return;
    }
    if (index == ls.goodsBox) {
        resolveGoods();
    } else if (const HeaderField *f = field(index)) {
        if (m_spec.enterResolvesPicked && !m_readOnly && !vb::Trim(m_boxes[index]->text()).isEmpty())
            m_tags[index] = QStringLiteral("1"); // a picked text too
        resolveHeader(*f);
    }
    if (isClosing())
        return;
    if (!ls.fields.isEmpty()) {
        if (QWidget *next = nextFieldBox(index))
            next->setFocus();
        return;
    }
    // The Enter order: header boxes in turn, the remark to the bar code, then
    // the line editor's boxes round to the bar code again.
    QWidget *next = nullptr;
    const int lastHeader = ls.barcodeBox - 1;
    if (index < lastHeader)
        next = m_boxes[index + 1];
    else if (index == lastHeader)
        next = m_boxes[ls.barcodeBox];
    else if (index == ls.goodsBox) {
        if (!m_readOnly)
            next = ComboDW;
        else if (ls.readOnlyGoodsEnterMoves)
            next = m_boxes[ls.quantityBox];
    } else if (index == ls.quantityBox && ls.price == PriceKind::None)
        next = batchOrInfo();
    else if (index == ls.quantityBox)
        next = ComboDj && !m_readOnly ? static_cast<QWidget *>(ComboDj) : m_boxes.value(ls.priceBox, nullptr);
    else if (index == ls.priceBox)
        next = ls.discountBox >= 0 ? m_boxes[ls.discountBox] : batchOrInfo();
    else if (index == ls.discountBox)
        next = batchOrInfo();
    else if (index == ls.batchBox)
        next = m_boxes.value(ls.expiry ? ls.expiryBox : ls.infoBox);
    else if (index == ls.expiryBox && ls.expiry)
        next = m_boxes[ls.infoBox];
    else if (index == ls.infoBox)
        next = m_boxes[ls.barcodeBox];
    if (next)
        next->setFocus();
}

QWidget *VoucherForm::batchOrInfo() const
{
    const LineEditorSpec &ls = m_spec.line;
    if (ComboPh)
        return m_readOnly ? static_cast<QWidget *>(m_boxes[ls.infoBox]) : ComboPh;
    return m_boxes.value(ls.batchBox);
}

void VoucherForm::boxLeft(int index)
{
    const LineEditorSpec &ls = m_spec.line;
    if (index < 0 || isClosing())
        return;
    if (m_companion.value(index))
        m_companion[index]->setStyleSheet(QString());
    if (index == ls.goodsBox) {
        resolveGoods();
        return;
    }
    if (m_spec.top && index == m_spec.top->goodsBox) {
        resolveTopGoods();
        return;
    }
    const bool topAmount = m_spec.top && (index == m_spec.top->quantityBox || index == m_spec.top->priceBox);
    const bool topExpiry = m_spec.top && index == m_spec.top->expiryBox;
    const HeaderField *f = field(index);
    if (f && f->resolve != Resolve::None) {
        resolveHeader(*f);
        return;
    }
    QLineEdit *box = m_boxes[index];
    const QString t = vb::Trim(box->text());
    if (!m_readOnly && index == ls.barcodeBox && ls.clearBarcodeOnLeave) {
        box->clear();
        return;
    }
    if (!m_readOnly && index == ls.priceBox && ls.zeroWhenPriceLeftEmpty && t.isEmpty()) {
        m_filling = true;
        box->setText(QStringLiteral("0"));
        m_filling = false;
        return;
    }
    if ((index == ls.quantityBox || index == ls.priceBox || topAmount || (f && f->showAsAmount)) && vb::IsNumeric(t)) {
        m_filling = true; // a selected line's "1,234.50" is 1234.5
        box->setText(vb::formatNumber(VoucherLines::numberOrZero(t), QStringLiteral("0.000")));
        m_filling = false;
    } else if (((ls.expiry && index == ls.expiryBox) || topExpiry) && !t.isEmpty() && !MonthView1->isVisible()) {
        m_filling = true;
        box->setText(VoucherLines::normaliseExpiry(t));
        m_filling = false;
    }
}

bool VoucherForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    const int index = box ? int(m_boxes.indexOf(box)) : -1;
    if (ComboDW && watched == ComboDW && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            m_boxes[m_spec.line.quantityBox]->setFocus();
        return key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Tab; // no typing in the unit list
    }
    if (m_spec.top && (watched == m_topUnits || watched == m_topBatches) && event->type() == QEvent::KeyPress) {
        // No typing in the top goods' lists; Enter moves on.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            m_boxes[watched == m_topUnits ? m_spec.top->quantityBox : m_spec.top->priceBox + 1]->setFocus();
        return key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Tab;
    }
    if (ComboDj && (watched == ComboDj || watched == ComboDj->lineEdit()) && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            m_boxes[m_spec.line.batchBox]->setFocus();
            return true;
        }
        if (!k->text().isEmpty() && k->text().at(0).isPrint()) {
            int code = k->text().at(0).unicode();
            mOften::FilterDecimalKey(ComboDj->currentText(), code);
            return code == 0;
        }
        return false;
    }
    if (ComboPh && watched == ComboPh && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_boxes[m_spec.line.infoBox]->setFocus();
            return true;
        }
        return false;
    }
    if (index < 0)
        return ComponentForm::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            boxEnter(index);
            return true;
        }
        if (k->text().isEmpty() || box->isReadOnly())
            return false;
        const Filter filter = filterOf(index);
        if (filter == Filter::Decimal) {
            int code = k->text().at(0).unicode();
            mOften::FilterDecimalKey(box->text(), code);
            return code == 0;
        }
        if (filter == Filter::SignedDecimal) {
            int code = k->text().at(0).unicode();
            mOften::FilterSignedDecimalKey(box->text(), code, box->cursorPosition());
            return code == 0;
        }
        if (filter == Filter::Strict)
            return mOften::ContainsAnyChar(k->text(), CharSets::Full);
        if (filter == Filter::Light)
            return mOften::ContainsAnyChar(k->text(), CharSets::Basic);
        return false;
    }
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && !m_readOnly && box->isReadOnly()
            && m_spec.emptiedByDelete.contains(index))
            box->clear();
        return false;
    }
    case QEvent::FocusIn:
        if (QWidget *c = m_companion.value(index))
            c->setStyleSheet(QStringLiteral("color: #000080;"));
        if (index == m_spec.line.barcodeBox && !m_readOnly)
            box->clear();
        else if (index != m_spec.line.infoBox)
            QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
        return false;
    case QEvent::FocusOut:
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            boxLeft(index);
        return false;
    case QEvent::MouseMove: {
        // Hovering moves the focus while the voucher is the foreground
        // window, once the pointer moved 20 twips up or down.
        const int y = Units::pixelsToTwips(box->mapTo(this, static_cast<QMouseEvent *>(event)->position().toPoint()).y());
        if (qAbs(y - m_lastHoverY) >= 20 && memo() && memo()->ActiveWindow_Hwnd() == link()->hwnd()) {
            m_lastHoverY = y;
            box->setFocus();
        }
        return false;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- date calendars

void VoucherForm::toggleCalendar(QCalendarWidget *calendar, int box, const QPoint &atTwips)
{
    if (calendar->isVisible()) {
        calendar->hide();
        if (!m_spec.calendarToggleKeepsFocus)
            m_boxes[box]->setFocus();
        return;
    }
    m_calendarBox[calendar] = box;
    const QString text = trimmed(m_boxes[box]);
    calendar->setSelectedDate(vb::IsDate(text) ? vb::parseDate(text).date() : vb::now().date());
    calendar->move(mapToGlobal(QPoint(Units::twipsToPixels(atTwips.x()), Units::twipsToPixels(atTwips.y()))));
    calendar->show();
    calendar->setFocus();
}

void VoucherForm::calendarChosen(QCalendarWidget *calendar, const QDate &day)
{
    calendar->hide();
    if (calendar == MonthViewRq) {
        setDate(day, true);
        m_boxes[1]->setFocus();
    } else if (QLineEdit *box = m_boxes.value(m_calendarBox.value(calendar, -1))) {
        box->setText(vb::dayText(day));
        box->setFocus();
    }
}

void VoucherForm::setDate(const QDate &day, bool withTime)
{
    if (withTime)
        m_keptDateTime = vb::dayText(day) + QLatin1Char(' ') + vb::now().toString(QStringLiteral("hh:mm:ss"));
    m_boxes[1]->setText(vb::dayText(day));
    if (!m_readOnly)
        renumber();
}

// ---------------------------------------------------------------- posting and closing

PostingContext VoucherForm::context() const
{
    PostingContext c;
    c.spec = &m_spec;
    c.djid = m_djid;
    c.number = m_boxes[0]->text();
    c.dateText = m_boxes[1]->text();
    c.keptDateTime = m_keptDateTime;
    for (const HeaderField &f : m_spec.header + m_spec.line.fields)
        c.boxes[f.box] = m_boxes[f.box]->text();
    c.kept = m_kept;
    c.networkId = shared(HubSys::NetworkId);
    c.networkName = shared(HubSys::NetworkName);
    c.companyId = shared(HubSys::CompanyId);
    c.companyName = shared(HubSys::CompanyName);
    c.lines = lines();
    if (m_spec.top)
        c.top = topLine();
    return c;
}

void VoucherForm::showRefusal(const Refusal &r)
{
    mOften::ShowMessageBox(r.message, 10, r.style, r.title.isEmpty() ? Attention : r.title);
    if (isClosing())
        return;
    if (r.renumber)
        renumber();
    if (r.openCalendar)
        toggleCalendar(MonthViewRq, 1, m_spec.calendarAt);
    else if (!r.focusControl.isEmpty()) {
        if (auto *w = findChild<QWidget *>(r.focusControl))
            w->setFocus();
    } else if (m_boxes.value(r.focusBox))
        m_boxes[r.focusBox]->setFocus();
}

void VoucherForm::post()
{
    HandlerGuard guard(this);
    if (!guard || m_readOnly || !lines())
        return;
    // Typed header text not yet looked up is looked up before the checks.
    for (const HeaderField &f : m_spec.header) {
        if (f.resolve != Resolve::None && m_tags.value(f.box) == QStringLiteral("1"))
            resolveHeader(f);
        if (isClosing() || !lines())
            return;
    }
    const PostingContext ctx = context();
    if (auto r = VoucherPosting::check(ctx)) {
        showRefusal(*r);
        return;
    }
    const int answer = mOften::ShowMessageBox(m_spec.confirmText, 10, MsgStyle::YesNo | MsgStyle::Question, m_spec.confirmTitle);
    if (isClosing() || !lines())
        return;
    if (answer == MsgAnswer::No) {
        if (m_boxes.value(m_spec.confirmNoFocus))
            m_boxes[m_spec.confirmNoFocus]->setFocus();
        return;
    }
    PostingContext planned = context();
    if (m_spec.hooks.prepare) {
        try {
            planned.prepared = m_spec.hooks.prepare(planned);
        } catch (const DataError &e) {
            mOften::ShowMessageBox(e.message(), 10, MsgStyle::Exclamation, Attention);
            return;
        }
        if (isClosing() || !lines())
            return;
    }
    if (postFromForm(*this, m_data, planned, [this](const Refusal &r) { showRefusal(r); }))
        closeForm();
}

bool VoucherForm::headerBlank() const
{
    for (const HeaderField &f : m_spec.header) {
        if (!f.inBlankTest)
            continue;
        const QString t = trimmed(m_boxes[f.box]);
        if (f.showAsAmount ? !(t.isEmpty() || vb::Val(t) == 0) : !t.isEmpty())
            return false;
    }
    if (const auto &top = m_spec.top) {
        // The top goods' boxes; a quantity or price of 0 counts as empty.
        for (int box : {top->barcodeBox, top->goodsBox, top->batchBox, top->expiryBox}) {
            if (!trimmed(m_boxes.value(box)).isEmpty())
                return false;
        }
        for (int box : {top->quantityBox, top->priceBox}) {
            if (vb::Val(trimmed(m_boxes[box])) != 0)
                return false;
        }
    }
    return true;
}

void VoucherForm::onClosing()
{
    MonthViewRq->hide();
    MonthView1->hide();
    Recordset *rs = lines();
    if (!rs || m_readOnly) {
        m_data.setRs(nullptr);
        return;
    }
    try {
        if (rs->RecordCount() > 0 && !rs->Eof() && !rs->Bof()
            && vb::Trim(rs->value(m_spec.line.keyColumn).toText()).isEmpty() && headerBlank()) {
            // Untouched (or emptied): nothing stays behind.
            rs->Delete();
            rs->UpdateBatch();
        } else {
            const PostingContext ctx = context();
            VoucherPosting::writeHeader(ctx);
            if (m_spec.top)
                VoucherPosting::addTopRow(*rs, ctx);
            rs->UpdateBatch();
        }
    } catch (const DataError &e) {
        mOften::ShowMessageBox(e.message(), 10, MsgStyle::Exclamation, Attention);
    }
    m_data.setRs(nullptr);
}

// ---------------------------------------------------------------- top goods

void VoucherForm::buildTopGoods(QVBoxLayout *root)
{
    const TopGoodsSpec &t = *m_spec.top;
    auto *grid = new QGridLayout;
    auto label = [this](const QString &text, int box) {
        auto *l = new QLabel(text, this);
        if (box >= 0)
            m_companion[box] = l;
        return l;
    };
    grid->addWidget(label(QStringLiteral("条形码:"), t.barcodeBox), 0, 0);
    grid->addWidget(m_boxes[t.barcodeBox], 0, 1);
    auto *pick = commandButton(this, t.buttonName, t.buttonCaption);
    m_companion[t.goodsBox] = pick;
    m_editButtons << pick;
    connect(pick, &ButtonCore::Click, this, [this] { pickTopGoods(); });
    grid->addWidget(pick, 0, 2);
    grid->addWidget(m_boxes[t.goodsBox], 0, 3);
    grid->addWidget(label(QStringLiteral("单 位:"), -1), 0, 4);
    m_topUnits = new QComboBox(this);
    m_topUnits->setObjectName(t.unitListName);
    m_topUnits->installEventFilter(this);
    connect(m_topUnits, qOverload<int>(&QComboBox::activated), this, [this](int i) { topUnitChosen(i); });
    grid->addWidget(m_topUnits, 0, 5);
    grid->addWidget(label(QStringLiteral("数 量:"), t.quantityBox), 1, 0);
    grid->addWidget(m_boxes[t.quantityBox], 1, 1);
    grid->addWidget(label(QStringLiteral("单 价:"), t.priceBox), 1, 2);
    grid->addWidget(m_boxes[t.priceBox], 1, 3);
    grid->addWidget(label(QStringLiteral("生产批号:"), t.batchBox), 1, 4);
    if (t.batchBox >= 0) {
        grid->addWidget(m_boxes[t.batchBox], 1, 5);
    } else {
        m_topBatches = new QComboBox(this);
        m_topBatches->setObjectName(t.batchListName);
        m_topBatches->setEditable(true);
        m_topBatches->installEventFilter(this);
        grid->addWidget(m_topBatches, 1, 5);
    }
    if (t.expiryBox >= 0) {
        auto *cmdTime = commandButton(this, t.expiryButtonName, QStringLiteral("有效期(&Q)"));
        m_companion[t.expiryBox] = cmdTime;
        m_editButtons << cmdTime;
        connect(cmdTime, &ButtonCore::Click, this,
                [this] { toggleCalendar(MonthView1, m_spec.top->expiryBox, m_spec.top->expiryCalendarAt); });
        grid->addWidget(cmdTime, 2, 0);
        grid->addWidget(m_boxes[t.expiryBox], 2, 1);
    }
    root->addLayout(grid);
}

bool VoucherForm::isTopBox(int index) const
{
    if (!m_spec.top || index < 0)
        return false;
    const TopGoodsSpec &t = *m_spec.top;
    return index == t.barcodeBox || index == t.goodsBox || index == t.quantityBox || index == t.priceBox
           || index == t.batchBox || index == t.expiryBox;
}

VoucherLines::GoodsLine VoucherForm::topLine() const
{
    const TopGoodsSpec &t = *m_spec.top;
    VoucherLines::GoodsLine l = m_top;
    l.name = m_boxes[t.goodsBox]->text();
    l.quantity = m_boxes[t.quantityBox]->text();
    l.price = m_boxes[t.priceBox]->text();
    l.unit = m_topUnits->currentText();
    l.batch = m_topBatches ? m_topBatches->currentText() : m_boxes[t.batchBox]->text();
    l.expiry = t.expiryBox >= 0 ? m_boxes[t.expiryBox]->text() : QString();
    return l;
}

void VoucherForm::takeTopGoods(const QString &name, const mOften::BaseRecord &goods)
{
    const TopGoodsSpec &t = *m_spec.top;
    m_top = {};
    VoucherLines::keepGoods(m_top, goods);
    if (!t.keepsApproval)
        m_top.approvalNumber.clear();
    m_boxes[t.goodsBox]->setText(name);
    m_topUnits->clear();
    m_topUnits->addItems(VoucherLines::unitNames(goods.extra));
    m_topUnits->setCurrentIndex(m_topUnits->count() > 0 ? 0 : -1);
    if (m_topBatches)
        mOften::FillStockBatchList(m_topBatches, goods.code, vb::Trim(name), QString());
}

void VoucherForm::topGoodsPicked(const PickerAnswer &a)
{
    if (m_readOnly)
        return;
    // hpBm~HpMc~HpSubDw~HpDw~HpDj~HpZk~xsdw~HpGG~Hppzwh~Hpcd~Hpcxq~HpYsZl
    mOften::BaseRecord r;
    r.code = a.field(0);
    r.extra = a.field(2);
    r.mainUnit = a.field(3);
    r.specification = a.field(7);
    r.approvalNumber = a.field(8);
    r.manufacturer = a.field(9);
    r.urgingDays = vb::Val(a.field(10));
    r.acceptanceKind = a.field(11);
    m_filling = true;
    takeTopGoods(a.field(1), r);
    m_filling = false;
    m_boxes[m_spec.top->goodsBox]->setFocus();
    m_tags[m_spec.top->goodsBox] = QStringLiteral("0");
}

void VoucherForm::pickTopGoods()
{
    QLineEdit *goods = m_boxes[m_spec.top->goodsBox];
    goods->setFocus();
    m_pick->ask(m_spec.line.goodsPickerProgId, m_spec.top->pickerTag + QLatin1Char('~') + vb::Trim(goods->text()));
}

void VoucherForm::resolveTopGoods()
{
    QLineEdit *goods = m_boxes[m_spec.top->goodsBox];
    const int box = m_spec.top->goodsBox;
    if (m_readOnly || m_tags.value(box) != QStringLiteral("1") || vb::Trim(goods->text()).isEmpty())
        return;
    m_tags[box] = QStringLiteral("0");
    mOften::BaseRecord r;
    const QString name = mOften::ResolveBaseRecord(vb::Trim(goods->text()), QStringLiteral("hpbm"),
                                                   QStringLiteral("hpmc"), QStringLiteral("BaseHP"), r);
    if (!name.isEmpty()) {
        m_filling = true;
        takeTopGoods(name, r);
        m_filling = false;
        return;
    }
    pickTopGoods();
    if (!isClosing())
        goods->clear();
}

void VoucherForm::topBarcodeEntered()
{
    const TopGoodsSpec &t = *m_spec.top;
    QLineEdit *barcode = m_boxes[t.barcodeBox];
    mOften::BaseRecord r;
    const QString name = mOften::FindGoodsByBarcode(barcode->text(), r);
    m_filling = true;
    takeTopGoods(name, r);
    m_boxes[t.quantityBox]->setText(QStringLiteral("0"));
    barcode->clear();
    m_filling = false;
    m_tags[t.goodsBox] = QStringLiteral("0");
    barcode->setFocus();
}

void VoucherForm::topBoxEnter(int index)
{
    const TopGoodsSpec &t = *m_spec.top;
    QWidget *next = m_boxes.value(index + 1);
    if (index == t.barcodeBox && !m_readOnly && !trimmed(m_boxes[index]).isEmpty()) {
        topBarcodeEntered(); // the box keeps the focus for the next scan
        return;
    }
    if (index == t.barcodeBox) {
        m_tags[index] = QStringLiteral("0");
    } else if (index == t.goodsBox) {
        resolveTopGoods();
        if (!m_readOnly)
            next = m_topUnits;
    } else if (index == t.priceBox && m_topBatches && !m_readOnly) {
        next = m_topBatches;
    }
    if (!isClosing() && next)
        next->setFocus();
}

void VoucherForm::topUnitChosen(int position)
{
    if (m_readOnly)
        return;
    const TopGoodsSpec &t = *m_spec.top;
    double quantity = vb::Val(m_boxes[t.quantityBox]->text());
    double price = vb::Val(m_boxes[t.priceBox]->text());
    if (!VoucherLines::switchUnit(m_topSwitch, m_lineId, m_top.conversion, position, quantity, price))
        return;
    m_boxes[t.quantityBox]->setText(vb::formatNumber(quantity, QStringLiteral("0.00")));
    m_boxes[t.priceBox]->setText(vb::formatNumber(price, QStringLiteral("0.00")));
}

void VoucherForm::readTopRow()
{
    const TopGoodsSpec &t = *m_spec.top;
    Recordset &rs = *lines();
    auto v = [&rs](const char *c) { return rs.value(QString::fromLatin1(c)); };
    m_top = {};
    m_top.code = v("hpbm").toText();
    m_top.conversion = v("hpsubdw").toText();
    m_top.mainUnit = v("hpmaindw").toText();
    m_top.specification = v("hpgg").toText();
    m_top.producer = v("hpcd").toText();
    m_top.category = v("hpyszl").toText();
    m_top.urgingDays = vb::Val(v("hpcxq").toText());
    if (t.keepsApproval)
        m_top.approvalNumber = v("hppzwh").toText();
    m_boxes[t.goodsBox]->setText(v("hpmc").toText());
    m_boxes[t.quantityBox]->setText(format3(v("hpsl")));
    m_boxes[t.priceBox]->setText(format3(v("hpdj")));
    m_topUnits->clear();
    m_topUnits->addItems(VoucherLines::unitNames(m_top.conversion));
    const int unit = m_topUnits->findText(v("hpdw").toText());
    m_topUnits->setCurrentIndex(unit >= 0 ? unit : (m_topUnits->count() > 0 ? 0 : -1));
    if (m_topBatches) {
        // The stored batch as the list's only item.
        m_topBatches->clear();
        m_topBatches->addItem(v("ph").toText());
        m_topBatches->setCurrentIndex(0);
    } else {
        m_boxes[t.batchBox]->setText(v("ph").toText());
    }
    if (t.expiryBox >= 0)
        m_boxes[t.expiryBox]->setText(dayOf(v("hpyxq")));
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
