// The voucher form's controls: the header boxes three to a row, the goods
// line editor, the command buttons, the grid of lines and the calendars.
#include "voucherform.h"
#include "voucherformhelpers.h"

#include "formparts.h"

#include "common/moften.h"

#include "controls/KVTbutton/kvtbutton.h"

#include "core/PlumeSuperData/recordsetmodel.h"

#include "platform/units.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace VoucherFrame {

// Lays out the voucher window from top to bottom as m_spec describes it and connects each control
// to the method that does its work. The boxes are made first and kept in m_boxes by index, so the
// header, the captions and the line editor only place boxes that already exist. Either the goods
// editor or the field editor is built, depending on whether the type lists line fields. Optional
// lists such as ComboDj and ComboPh are made only for types that ask for them, and the line
// editing code tests those pointers to know which control holds the text.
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

    // Mouse tracking lets the event filter see moves over a box with no button held down.
    // textEdited fires for typing but not for setText, so filling a box from a line does not count
    // as an edit.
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
    // boxCount must cover each index the spec names, and at least 0 and 1, since those two are
    // used for the number and the date whatever the type.
    m_boxes.resize(m_spec.boxCount);
    for (int i = 0; i < m_spec.boxCount; ++i)
        m_boxes[i] = makeBox(i);
    m_boxes[0]->setMaxLength(m_spec.numberMaxLength);

    // Header: number, date, then the type's header fields, three to a row.
    auto *header = new QGridLayout;
    // Each cell takes two grid columns, caption then box. Cell 0 (number) lands in row 0, columns
    // 0 and 1; cell 2 (the first header field) in columns 4 and 5; cell 3 starts row 1.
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
    // The same test on line.fields decides in selectLine, addLine and changeLine which editor is
    // read, so the controls built here must match it.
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
    // This has to follow setModel, because the view gets a new selection model with each model set
    // on it.
    connect(HFlexDat->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &now) {
        // m_filling is set while selectLine fills the boxes, so a row change at that time does not
        // start another selection.
        if (!m_filling && now.isValid()) {
            // Grid rows count from 0 and record positions from 1: the first row gives m_gridRow 1,
            // which selectLine passes to setAbsolutePosition.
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
    // Posting joins the buttons that alter the voucher; printing and closing stay out of
    // m_editButtons.
    m_editButtons << cmdSave;
    connect(cmdSave, &ButtonCore::Click, this, [this] { post(); });
    connect(cmdPrint, &ButtonCore::Click, this, [this] { print(); });
    // The form closes only if the keeper reports that it is done; otherwise the window stays open.
    connect(CmdClose, &ButtonCore::Click, this, [this] {
        if (m_keeper->done(false))
            closeForm();
    });
    bottom->addWidget(cmdSave);
    bottom->addWidget(cmdPrint);
    bottom->addWidget(CmdClose);
    root->addLayout(bottom);

    auto makeCalendar = [this](const QString &name, int box) {
        auto *c = new QCalendarWidget(this);
        c->setObjectName(name);
        // As a popup the calendar is a window of its own, outside the form's layout, and a click
        // elsewhere dismisses it.
        c->setWindowFlags(Qt::Popup);
        c->hide();
        // clicked covers the mouse and activated covers Enter or a double click, so a day can be
        // chosen either way. The calendar passes itself along because both calendars share one
        // handler.
        connect(c, &QCalendarWidget::clicked, this, [this, c](const QDate &d) { calendarChosen(c, d); });
        connect(c, &QCalendarWidget::activated, this, [this, c](const QDate &d) { calendarChosen(c, d); });
        Q_UNUSED(box);
        return c;
    };
    MonthViewRq = makeCalendar(QStringLiteral("MonthViewRq"), 1);
    MonthView1 = makeCalendar(QStringLiteral("MonthView1"), m_spec.line.expiryBox);

    // The spec gives sizes in twips, 1440 to the inch.
    resize(Units::twipsToPixels(m_spec.size.width()), Units::twipsToPixels(m_spec.size.height()));
}

// The label or picker button that names a field's box.
QWidget *VoucherForm::makeCaption(const HeaderField &f)
{
    QWidget *caption;
    if (f.button) {
        auto *b = commandButton(this, f.buttonName, f.caption);
        m_editButtons << b;
        // Only the box index is captured. f refers to an element of the sorted copy in
        // buildControls, which is gone by the time the button is clicked, so the field is looked
        // up again then.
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
    // A maxLength of 0 means the type sets no limit and the box keeps its default.
    if (f.maxLength > 0)
        m_boxes[f.box]->setMaxLength(f.maxLength);
    return caption;
}

// Places the goods boxes on a grid six columns wide: barcode, goods and unit in row 0, quantity,
// price and batch in row 1, and the optional boxes with the goods information in row 2. The box
// indexes come from the line spec, so those a type uses must lie below boxCount.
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
    // activated fires only when the user picks an item. fillUnitList sets the index from code,
    // which must not convert the quantity and price of a line just being shown.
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
        // An event filter sees only the object it is installed on, so the line edit inside the
        // list needs one as well.
        ComboDj->lineEdit()->installEventFilter(this);
        // The price typed or pasted into the list is a price box's text: a
        // minus sign, an exponent or no number empties it.
        connect(ComboDj, &QComboBox::editTextChanged, this, [this](const QString &t) {
            // Emptying the text raises this signal again, but blank text fails the first test, so
            // it stops there.
            if (!vb::Trim(t).isEmpty() && !mOften::IsDecimalText(t))
                ComboDj->setEditText(QString());
        });
        editor->addWidget(ComboDj, 1, 3);
    } else if (ls.price == PriceKind::TextBox) {
        m_companion[ls.priceBox] = priceLabel;
        editor->addWidget(m_boxes[ls.priceBox], 1, 3);
    } else {
        // A type with neither kind of price control has no price caption to show either.
        priceLabel->hide();
    }
    // A negative discountBox means the type has no discount; the line code tests the same sign
    // before it touches the box.
    if (ls.discountBox >= 0) {
        auto *discountLabel = new QLabel(QStringLiteral("折扣(%):"), this);
        m_companion[ls.discountBox] = discountLabel;
        editor->addWidget(discountLabel, 2, 0);
        editor->addWidget(m_boxes[ls.discountBox], 2, 1);
    }
    auto *batchLabel = new QLabel(ls.batchCaption, this);
    editor->addWidget(batchLabel, 1, 4);
    // With a stock list the batch is read from ComboPh and batchBox is left alone; otherwise
    // batchBox must be a valid index.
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
        // The lambda reads m_spec again at each click, since ls is a local reference that it does
        // not capture.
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
    // The information box spans columns 3 to 5, which leaves columns 0 and 1 of this row to the
    // optional boxes.
    editor->addWidget(m_boxes[ls.infoBox], 2, 3, 1, 3);
}

} // namespace VoucherFrame
