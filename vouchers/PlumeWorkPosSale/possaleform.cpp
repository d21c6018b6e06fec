// The point-of-sale screen: its controls, the sale in progress, the keys,
// the Enter order, filters, totals and change.
#include "possaleform.h"

#include "controls/FlexGrid/flexgrid.h"
#include "controls/PickText/picktext.h"

#include "common/formlook.h"
#include "common/moften.h"
#include "common/pickerrequest.h"

#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/messagebox.h"
#include "platform/rowidentity.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>

using namespace VoucherFrame;

namespace {

constexpr qint64 Back = 0xFFCF80;
constexpr int DesktopColour = 1;
const QString Attention = QStringLiteral("请注意");

QString format(double x, const char *pattern) { return vb::formatNumber(x, QString::fromLatin1(pattern)); }

// Only the Base role of a copy of the widget's palette is replaced, so the other colours it
// already has stay as they are.
void paintBase(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

} // namespace

PosSaleForm::PosSaleForm()
    : ComponentForm(Kind::Work, nullptr,
                    Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    // The controls have to exist before the keeper is made, because RefreshSale(), one of the
    // three actions handed to it, writes straight into them. The other two write the sale and
    // detach the line set.
    buildControls();
    m_keeper = new VoucherFrame::DraftKeeper(this, [this] { saveSale(); }, [this] { m_data.setRs(nullptr); },
                                             [this] { RefreshSale(); });
    m_pick = new PickerRequest(link());
    m_pick->on(QStringLiteral("hp"), [this](const PickerAnswer &a) {
        // The picker answers later, when the sale's set may no longer be open; the answer is then
        // dropped.
        if (!lines())
            return;
        AddPickedSaleGoods(a.text);
        // The goods box now counts as filled by the screen. With the mark left at "1", the next
        // Enter in it, or leaving it, would look the same text up again.
        m_tags[Goods] = QStringLiteral("0");
    });
}

PosSaleForm::~PosSaleForm() = default;

Recordset *PosSaleForm::lines() const
{
    return m_data.openRs();
}

// ---------------------------------------------------------------- controls

void PosSaleForm::buildControls()
{
    setObjectName(QStringLiteral("frmWorkPosSale"));
    setWindowTitle(QStringLiteral("Pos机销售"));
    FormLook::paint(this, Back);
    const QColor back = Units::vbColor(Back);
    auto label = [this](const QString &text, Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter) {
        auto *l = new QLabel(text, this);
        l->setAlignment(align);
        return l;
    };

    auto *root = new QVBoxLayout(this);
    // Header: shown only.
    auto *head = new QGridLayout;
    const char *headCaptions[] = {"单号:", "日期:", "仓库:", "经手人:", "单位:", "付款方式:", "备注:"};
    // Four caption and box pairs to a row: i = 5 goes to row 1, with its caption in column 2 and
    // its box in column 3.
    for (int i = 0; i < 7; ++i) {
        Text1[i] = new QLineEdit(this);
        Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        Text1[i]->setFrame(false);
        Text1[i]->setReadOnly(true);
        Text1[i]->setEnabled(false);
        QFont f = Text1[i]->font();
        f.setPointSize(12);
        Text1[i]->setFont(f);
        paintBase(Text1[i], back);
        head->addWidget(label(QString::fromUtf8(headCaptions[i])), i / 4, (i % 4) * 2);
        head->addWidget(Text1[i], i / 4, (i % 4) * 2 + 1);
    }
    root->addLayout(head);

    // The entry panel.
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    auto *entry = new QGridLayout(Frame1);
    for (int i = 0; i < 9; ++i) {
        // The function and paid boxes stand in the payment row below the frame, so they belong to
        // the form; the other seven are children of Frame1.
        TxtDat[i] = new QLineEdit(i == Function || i == Paid ? static_cast<QWidget *>(this) : Frame1);
        TxtDat[i]->setObjectName(QStringLiteral("TxtDat_%1").arg(i));
        paintBase(TxtDat[i], i == Paid ? QColor(Qt::white) : back);
        TxtDat[i]->installEventFilter(this);
        const int index = i;
        // textEdited is emitted for the user's edits and not for setText(), so text the screen
        // fills in does not pass through here. Pasted text does, and that is why the number check
        // is repeated here although eventFilter() already screens the keys.
        connect(TxtDat[i], &QLineEdit::textEdited, this, [this, index](const QString &t) {
            if (m_filling)
                return;
            if (index == Quantity || index == Price || index == Discount || index == Paid || index == Doses) {
                const QString v = vb::Trim(t);
                if (!v.isEmpty() && !mOften::IsDecimalText(v)) { // a minus sign, an exponent, no number
                    TxtDat[index]->clear();
                    return;
                }
            }
            // The mark goes to "1" only from a set value. LoadSaleLine() empties the marks while
            // it fills and ends with "0", so an edit after that turns "0" into "1". Deleting the
            // text again leaves the mark as it was.
            if (!m_tags.value(index).isEmpty() && !t.isEmpty())
                m_tags[index] = QStringLiteral("1");
        });
    }
    FormLook::refuseChars(TxtDat[Goods], CharSets::Full);
    FormLook::refuseChars(TxtDat[Barcode], CharSets::Basic);
    FormLook::refuseChars(TxtDat[Discount], CharSets::Basic);
    TxtDat[Function]->setMaxLength(1);
    TxtDat[Expiry]->setEnabled(false);
    // The doses box stays closed until function key 8 opens it; runKey() closes it again after 4,
    // 6 and 7.
    TxtDat[Doses]->setEnabled(false);

    ComboDw = new PickText(Frame1);
    ComboDw->setObjectName(QStringLiteral("ComboDw"));
    ComboDw->setShowCob(true);
    ComboDw->setLocked(true);
    ComboDw->setBackColor(back);
    connect(ComboDw, &PickText::KeyPress, this, [this](int &key) {
        // The key comes by reference and is zeroed at once, so the original code is kept in k for
        // the handler below.
        const int k = key;
        key = 0; // nothing is typed into the unit box
        guarded([this, k] {
            if (k == 13)
                TxtDat[Quantity]->setFocus();
            else if (k == '+' || k == '2')
                stepUnit(1);
            else if (k == '-' || k == '8')
                stepUnit(-1);
        });
    });
    // The stepping keys change the text themselves, inside their key's run.
    connect(ComboDw, &PickText::Change, this, [this] {
        // Called without guarded(): a step runs inside its own guarded() call, and a second one
        // would return without doing anything, so the change of unit would be lost. m_filling
        // keeps out the texts LoadSaleLine() sets.
        if (!m_filling && !isClosing())
            unitChanged();
    });
    ComboPh = new QComboBox(Frame1);
    ComboPh->setObjectName(QStringLiteral("ComboPh"));
    ComboPh->setEditable(true);
    // The combo box and its inner line edit both get the filter, so Enter is caught whichever of
    // them receives the key.
    ComboPh->installEventFilter(this);
    ComboPh->lineEdit()->installEventFilter(this);
    // activated is emitted for a choice made by the user, so filling the list from code does not
    // start a search for the expiry date.
    connect(ComboPh, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        guarded([this, i] { FindBatchExpiry(ComboPh->itemText(i)); });
    });

    auto caption = [&](int box, const char *text) {
        QLabel *l = label(QString::fromUtf8(text));
        // Kept by box number so that the caption can be coloured while its box has the focus.
        // Expiry and Doses are not entered here, so look-ups by box must allow for a null label.
        m_caption[box] = l;
        return l;
    };
    entry->addWidget(caption(Barcode, "药品条形码:"), 0, 0);
    entry->addWidget(TxtDat[Barcode], 0, 1);
    entry->addWidget(caption(Goods, "药品:"), 0, 2);
    entry->addWidget(TxtDat[Goods], 0, 3);
    entry->addWidget(label(QStringLiteral("单位:")), 0, 4);
    entry->addWidget(ComboDw, 0, 5);
    entry->addWidget(caption(Quantity, "数量:"), 1, 0);
    entry->addWidget(TxtDat[Quantity], 1, 1);
    entry->addWidget(caption(Price, "单价:"), 1, 2);
    entry->addWidget(TxtDat[Price], 1, 3);
    entry->addWidget(caption(Discount, "折扣(%)"), 1, 4);
    entry->addWidget(TxtDat[Discount], 1, 5);
    entry->addWidget(label(QStringLiteral("生产批号:")), 2, 0);
    entry->addWidget(ComboPh, 2, 1);
    entry->addWidget(label(QStringLiteral("有效期:")), 2, 2);
    entry->addWidget(TxtDat[Expiry], 2, 3);
    entry->addWidget(label(QStringLiteral("剂数:")), 2, 4);
    entry->addWidget(TxtDat[Doses], 2, 5);
    root->addWidget(Frame1);

    // Function, payment, total and change.
    auto *pay = new QGridLayout;
    for (int i = 0; i < 2; ++i) {
        Label2[i] = new QLabel(this);
        Label2[i]->setObjectName(QStringLiteral("Label2_%1").arg(i));
        QFont f = Label2[i]->font();
        f.setPointSize(14);
        f.setBold(true);
        Label2[i]->setFont(f);
    }
    pay->addWidget(caption(Function, "功能选择:"), 0, 0);
    pay->addWidget(TxtDat[Function], 0, 1);
    pay->addWidget(caption(Paid, "付款金额:"), 0, 2);
    pay->addWidget(TxtDat[Paid], 0, 3);
    pay->addWidget(label(QStringLiteral("总额:")), 0, 4);
    pay->addWidget(Label2[0], 0, 5);
    pay->addWidget(label(QStringLiteral("找零:")), 0, 6);
    pay->addWidget(Label2[1], 0, 7);
    root->addLayout(pay);
    const char *help[] = {"1.增加   2.修改   3.累计金额   4.过帐   5.删除", "6.挂单/取单 7.退货 8.剂数  +.录入/选择  0.退出"};
    for (int i = 0; i < 2; ++i) {
        Label1[i] = label(QString::fromUtf8(help[i]), Qt::AlignLeft | Qt::AlignVCenter);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        root->addWidget(Label1[i]);
    }

    HFlexDat = new FlexGrid(this);
    HFlexDat->setObjectName(QStringLiteral("HFlexDat"));
    HFlexDat->setSelectionBehavior(QAbstractItemView::SelectRows);
    HFlexDat->setSelectionMode(QAbstractItemView::SingleSelection);
    HFlexDat->setBackColorFixed(Units::vbColor(0xE0FFFF));
    HFlexDat->setStyleSheet(QStringLiteral("QTableView { gridline-color: #E0E0E0; }"));
    connect(HFlexDat, &FlexGrid::RowColChange, this, [this] {
        // Row 0 holds the titles. While m_filling is set the row is being moved by BindSaleGrid(),
        // and its caller loads the line itself afterwards.
        if (m_filling || HFlexDat->Row() < 1)
            return;
        m_gridRow = HFlexDat->Row();
        LoadSaleLine();
    });
    root->addWidget(HFlexDat, 1);

    for (int i : {Barcode, Goods, Quantity, Price, Discount, Function, Paid})
        if (QLabel *l = m_caption.value(i))
            l->setObjectName(QStringLiteral("LabelDat_%1").arg(i));
    setFixedSize(Units::twipsToPixels(11700), Units::twipsToPixels(7150));
}

// ---------------------------------------------------------------- opening

void PosSaleForm::start()
{
    loadLink();
    // The form may already be closing once the link has been loaded; no sale is opened then.
    if (isClosing())
        return;
    FormLook::place(this, 11700, 7150, 450);
    // The settings first: without them nothing is opened, so nothing is
    // written over a held sale when the screen closes again at once.
    if (!CheckPosSettings()) {
        closeForm();
        return;
    }
    StartSale();
    show();
    // The focus comes last because entering the bar code box empties it and colours its caption,
    // ready for the first scan.
    TxtDat[Barcode]->setFocus();
}

bool PosSaleForm::CheckPosSettings()
{
    // The result serves only as a test here; LoadPosDefaults() loads the settings again and keeps
    // them in m_settings.
    if (PointOfSale::loadSettings())
        return true;
    mOften::ShowMessageBox(QStringLiteral("请先将POS机的各项设置好,再进入POS机销售"), 10, MsgStyle::OkOnly, Attention);
    return false;
}

void PosSaleForm::StartSale()
{
    // A call tag names a held sale to be recalled; a blank one means a new sale, which gets its
    // own identity further down.
    m_djid = vb::Trim(link()->CallTag());
    m_price = m_discount = 0;
    {
        QScopedValueRollback<bool> filling(m_filling, true);
        for (QLineEdit *b : TxtDat)
            b->clear();
    }
    if (isMinimized())
        showNormal();
    // Has to run before the next statement, which reads the date back from the header box. If the
    // settings fix the date, the sale carries that day together with the present time of day.
    LoadPosDefaults();
    m_saleDateTime = vb::Trim(Text1[1]->text()) + QLatin1Char(' ') + vb::now().toString(QStringLiteral("hh:mm:ss"));
    const bool recalled = !m_djid.isEmpty();
    if (!recalled)
        m_djid = RowIdentity::next();
    openLines();
    // The count must be taken before RefreshSale(), which puts a blank row into an empty set;
    // after that a vanished sale would look like a sale of one line.
    if (recalled && lines()->RecordCount() == 0) {
        // Gone meanwhile (posted or dropped elsewhere): a new sale under a
        // new identity, never one that may be a posted voucher's.
        m_djid = RowIdentity::next();
        openLines();
    }
    m_gridRow = 1;
    RefreshSale();
}

void PosSaleForm::LoadPosDefaults()
{
    // If the settings cannot be loaded, the header and the m_settings of the previous start stay
    // in place.
    const auto s = PointOfSale::loadSettings();
    if (!s)
        return;
    m_settings = *s;
    // The date goes in first because the number on the next line is worked out from the text of
    // this box.
    Text1[1]->setText(vb::Trim(s->date).isEmpty() ? vb::dayText(vb::now().date()) : vb::Trim(s->date));
    Text1[0]->setText(PointOfSale::nextNumber(PointOfSale::Kind::Sale, s->prefix, Text1[1]->text()));
    Text1[2]->setText(s->warehouseName);
    Text1[3]->setText(vb::Trim(memo() ? memo()->Sys(HubSys::OperatorName).toText() : QString()));
    Text1[4]->setText(vb::Trim(s->customer).isEmpty() ? PointOfSale::DefaultCustomer : s->customer);
    Text1[5]->setText(vb::Trim(s->payment).isEmpty() ? PointOfSale::DefaultPayment : s->payment);
    Text1[6]->setText(s->remark);
}

// A new empty sale after a posting, a return or a hold: its own identity,
// today's date and number unless the settings fix the date.
void PosSaleForm::newSale()
{
    // A screen left open past midnight thus moves on to the new day, while a date fixed in the
    // settings stays in the box. The settings are those read at the start of the sale; they are
    // not loaded again here.
    if (vb::Trim(m_settings.date).isEmpty())
        Text1[1]->setText(vb::dayText(vb::now().date()));
    Text1[0]->setText(PointOfSale::nextNumber(PointOfSale::Kind::Sale, m_settings.prefix, Text1[1]->text()));
    m_saleDateTime = vb::Trim(Text1[1]->text()) + QLatin1Char(' ') + vb::now().toString(QStringLiteral("hh:mm:ss"));
    // The identity must change before openLines(), which selects by it; otherwise the lines of the
    // sale just finished would be opened again.
    m_djid = RowIdentity::next();
    openLines();
    m_gridRow = 1;
    RefreshSale();
}

void PosSaleForm::openLines()
{
    // The order of lineColumns() matters beyond the query: BindSaleGrid() addresses the grid's
    // titles and widths by column number, so inserting or moving a column there means adjusting
    // those numbers too.
    m_data.SetDataBatch(
        QStringLiteral("SELECT %1 FROM warehouse_cg WHERE djid = ?").arg(PointOfSale::lineColumns().join(QStringLiteral(", "))),
        {m_djid});
}

// ---------------------------------------------------------------- refresh

double PosSaleForm::doses() const { return vb::Val(vb::Trim(TxtDat[Doses]->text())); }

bool PosSaleForm::selectedHasName() const
{
    Recordset *rs = lines();
    // The blank row RefreshSale() adds has an empty hpmc, which is how it is told from a real
    // line. The answer is for the set's current row, so the set must be positioned beforehand.
    return rs && !rs->Eof() && !rs->Bof() && !vb::Trim(rs->value(QStringLiteral("hpmc")).toText()).isEmpty();
}

void PosSaleForm::showChange(const char *pattern)
{
    // Both amounts are brought to the shown number of decimals before subtracting, so the change
    // agrees with the figures on screen. Paid 50 against a total of 37.60 gives 50.00 - 37.60 =
    // 12.40; paid 30 gives -7.60.
    const double change = vb::Val(format(vb::Val(TxtDat[Paid]->text()), pattern))
                          - vb::Val(format(vb::Val(Label2[0]->text()), pattern));
    Label2[1]->setText(format(change, pattern));
}

void PosSaleForm::RefreshSale()
{
    Recordset *rs = lines();
    if (!rs)
        return;
    // An empty set gets one blank row under the sale's identity, so the grid and LoadSaleLine()
    // have a row to stand on.
    if (rs->RecordCount() == 0) {
        rs->AddNew();
        rs->setValue(QStringLiteral("djid"), m_djid);
        rs->setValue(QStringLiteral("hpmc"), QString());
        rs->setValue(QStringLiteral("myid"), QString());
        rs->setValue(QStringLiteral("hpje"), 0.0);
        rs->Update();
    }
    {
        QScopedValueRollback<bool> filling(m_filling, true);
        Label2[0]->setText(format(PointOfSale::total(*rs, doses()), "0.00"));
        // The paid amount starts out equal to the total, which makes the change 0.00. A paid
        // amount entered earlier is overwritten on each refresh.
        TxtDat[Paid]->setText(Label2[0]->text());
        showChange("0.00");
    }
    // Binding comes first. It moves the grid's row with m_filling set, so RowColChange is ignored
    // and the line has to be loaded explicitly afterwards.
    BindSaleGrid();
    LoadSaleLine();
}

void PosSaleForm::BindSaleGrid()
{
    QScopedValueRollback<bool> filling(m_filling, true);
    HFlexDat->setUpdatesEnabled(false);
    // Bound once per recordset: the grid follows the lines' changes itself.
    if (HFlexDat->recordset() != m_data.Rs())
        HFlexDat->bind(m_data.Rs());
    const QHash<int, const char *> titles{{1, "药品名称"}, {2, "数量"},   {3, "单价"},     {4, "金额"},     {25, "折扣"},
                                          {26, "剂数"},     {27, "单位"}, {36, "生产批号"}, {38, "单位名称"}};
    for (auto t = titles.cbegin(); t != titles.cend(); ++t) {
        const QString title = QString::fromUtf8(t.value());
        if (HFlexDat->TextMatrix(0, t.key()) != title) // the grid keeps its titles
            HFlexDat->setTextMatrix(0, t.key(), title);
    }
    // The unit of width is an eighth of the grid less a margin. At 11400 twips it is 11300 / 8 =
    // 1412.5, rounded to 1413; the name column then gets 2120 and the two half columns 707 each.
    const int w = qRound(qAbs(Units::pixelsToTwips(HFlexDat->width()) - 100) / 8.0);
    // One more than the columns of the query, for the grid's own column 0. Columns not given a
    // width below keep 0.
    QList<int> widths(PointOfSale::lineColumns().size() + 1, 0);
    widths[0] = 200;
    widths[1] = qRound(1.5 * w);
    for (int c : {2, 3, 4, 25, 36})
        widths[c] = w;
    for (int c : {26, 27})
        widths[c] = qRound(0.5 * w);
    HFlexDat->setColWidths(widths);
    // At least 1, to stay off the title row. The upper limit is applied by LoadSaleLine(), which
    // runs next.
    HFlexDat->setRow(qMax(1, m_gridRow));
    HFlexDat->setUpdatesEnabled(true);
}

void PosSaleForm::LoadSaleLine()
{
    Recordset *rs = lines();
    if (!rs || rs->RecordCount() == 0)
        return;
    // Rows count from 1. If row 5 was selected and four lines are left, qBound(1, 5, 4) moves the
    // selection to row 4.
    m_gridRow = qBound(1, m_gridRow, rs->RecordCount());
    rs->setAbsolutePosition(m_gridRow);
    for (int i = 0; i < 9; ++i)
        m_tags[i].clear();
    auto v = [rs](const char *c) { return rs->value(QString::fromLatin1(c)); };
    {
        QScopedValueRollback<bool> filling(m_filling, true);
        // Emptied as a whole first, so that no field of the previously selected goods survives
        // into this line.
        m_goods = {};
        m_goods.conversion = v("hpsubdw").toText();
        m_goods.mainUnit = v("hpmaindw").toText();
        m_goods.producer = v("hpcd").toText();
        m_goods.approvalNumber = v("hppzwh").toText();
        m_goods.packSize = v("hpgg").toText();
        m_goods.urgingDays = vb::Val(v("hpcxq").toText());
        m_goods.code = v("hpbm").toText();
        m_goods.category = v("hpyszl").toText();
        // The unit list is built from this line's conversion before the unit text is set, so the
        // text meets the list it belongs to.
        FillSaleUnits(m_goods.conversion);
        m_lineId = v("myid").toText();
        TxtDat[Goods]->setText(v("hpmc").toText());
        ComboDw->setText(v("hpdw").toText());
        // An empty or null number stays an empty box instead of becoming 0.000, which keeps the
        // blank row blank.
        const auto three = [](const Variant &x) { return x.isEmptyOrNull() ? QString() : format(x.toNumber(), "0.000"); };
        TxtDat[Quantity]->setText(three(v("hpsl")));
        TxtDat[Price]->setText(three(v("hpdj")));
        TxtDat[Discount]->setText(v("hpzk").toText());
        const QDateTime expiry = v("hpyxq").toDate();
        TxtDat[Expiry]->setText(expiry.isValid() ? vb::dayText(expiry.date()) : QString());
        const QString batch = v("ph").toText();
        if (vb::Trim(TxtDat[Goods]->text()).isEmpty())
            ComboPh->clear();
        else if (m_keepBatches)
            ComboPh->setEditText(batch); // the list built a moment ago for this line's goods
        else
            fillBatches(batch);
    }
    // The flag holds for one load only; the next line selected has its batches fetched again.
    m_keepBatches = false;
    // "0" means filled by the screen and not edited since. Enter in the goods box then moves on to
    // the unit instead of starting a look-up.
    for (int i = 0; i < 9; ++i)
        m_tags[i] = QStringLiteral("0");
}

// ---------------------------------------------------------------- keys

void PosSaleForm::toFunction(const QString &shown)
{
    QLineEdit *f = TxtDat[Function];
    // The focus moves first, so the box being left is finished by boxLeft() before the key is
    // shown. The key is only offered: a further Enter in this box runs it, so "4" posts the sale.
    f->setFocus();
    f->setText(shown);
    f->selectAll();
}

// The set on the line the grid shows selected (a check may have left it on
// another).
void PosSaleForm::selectGridRow()
{
    Recordset *rs = lines();
    if (rs && rs->RecordCount() > 0)
        rs->setAbsolutePosition(qBound(1, m_gridRow, rs->RecordCount()));
}

void PosSaleForm::runKey(QChar key)
{
    // Several of the functions below work on the set's current row, so it is put back on the
    // selected line before any key runs.
    selectGridRow();
    switch (key.unicode()) {
    case '1': AddSaleLine(); break;
    case '2': ModifySaleLine(); break;
    case '3': TxtDat[Paid]->setFocus(); break;
    case '4': postSale(); break;
    case '5': DeleteSaleLine(); return;
    case '6': holdOrList(); break;
    case '7': postReturn(); break;
    case '8':
        // Enabled before the focus call, because a disabled widget does not accept the focus.
        TxtDat[Doses]->setEnabled(true);
        TxtDat[Doses]->setFocus();
        break;
    case '+': TxtDat[Barcode]->setFocus(); break;
    case '0': quit(); return;
    default: return;
    }
    // Posting, holding or a return may have ended with the form closing; the boxes are then left
    // alone.
    if (isClosing())
        return;
    if (key == QLatin1Char('4') || key == QLatin1Char('6') || key == QLatin1Char('7')) {
        TxtDat[Expiry]->setEnabled(false);
        TxtDat[Doses]->setEnabled(false);
    }
    TxtDat[Function]->selectAll();
}

void PosSaleForm::boxEnter(int index)
{
    switch (index) {
    case Barcode: {
        // Three cases: an empty box leads on to the goods box, a lone "+" ends the entry and
        // offers posting, and any other text is looked up as a bar code.
        const QString t = vb::Trim(TxtDat[Barcode]->text());
        if (t.isEmpty())
            TxtDat[Goods]->setFocus();
        else if (t == QLatin1String("+"))
            toFunction(QStringLiteral("4"));
        else
            barcodeRoad();
        break;
    }
    case Goods:
        // "1" says the text was edited since the screen last filled it, so it has to be looked up.
        // Otherwise the goods are known and Enter goes on to the unit, from there to quantity,
        // price, discount, batch and the function box.
        if (m_tags.value(Goods) == QStringLiteral("1"))
            goodsRoad(true);
        else
            ComboDw->setFocus();
        break;
    case Quantity: TxtDat[Price]->setFocus(); break;
    case Price: TxtDat[Discount]->setFocus(); break;
    case Discount: ComboPh->setFocus(); break;
    case Paid:
        showChange("0.00");
        toFunction(QStringLiteral("4"));
        break;
    case Doses:
        // The total depends on the doses, so it is worked out again here; this also sets the paid
        // amount to the new total.
        RefreshSale();
        toFunction(QStringLiteral("4"));
        break;
    default:
        break;
    }
}

void PosSaleForm::boxLeft(int index)
{
    if (QLabel *l = m_caption.value(index))
        l->setStyleSheet(QString());
    QLineEdit *box = TxtDat[index];
    const QString t = vb::Trim(box->text());
    QScopedValueRollback<bool> filling(m_filling, true);
    switch (index) {
    case Barcode: m_tags[Barcode] = QStringLiteral("0"); break;
    case Goods:
        if (m_tags.value(Goods) == QStringLiteral("1") && !t.isEmpty()) {
            // The look-up runs with m_filling off, since the handlers that react to its changes,
            // such as the one for the unit, do nothing while it is set. The rollback object still
            // restores the earlier value on return.
            m_filling = false;
            goodsRoad(false);
        }
        break;
    case Quantity:
    case Price:
        // Text that is not a number stays as it was typed; it is not turned into zero.
        if (vb::IsNumeric(t))
            box->setText(VoucherFrame::VoucherLines::shownNumber(t, QStringLiteral("0.000")));
        break;
    // An empty discount becomes "0", and a typed 8.5 becomes "8.50".
    case Discount: box->setText(t.isEmpty() ? QStringLiteral("0") : format(vb::Val(t), "0.00")); break;
    case Paid: showChange("0.000"); break;
    // Emptied on leaving, so that Enter on coming back leads to the bar code box instead of
    // repeating the last function.
    case Function: box->clear(); break;
    default: break;
    }
}

void PosSaleForm::activate()
{
    // What is on screen is kept first, as closing keeps it.
    if (!m_keeper->done(false))
        return;
    // The link is read again before StartSale(), which takes the sale's identity from the link's
    // call tag.
    link()->readStore();
    StartSale();
    showNormal();
    raise();
    activateWindow();
}

bool PosSaleForm::eventFilter(QObject *watched, QEvent *event)
{
    // ComboPh is still null while the entry boxes, which carry this filter from the start, are
    // being built.
    if (ComboPh && (watched == ComboPh || watched == ComboPh->lineEdit()) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        guarded([this] { TxtDat[Function]->setFocus(); });
        return true;
    }
    auto *box = qobject_cast<QLineEdit *>(watched);
    // std::find returns the end of the array for a line edit that is not an entry box, which gives
    // 9, the same value as for a watched object of another type.
    const int index = box ? int(std::find(TxtDat, TxtDat + 9, box) - TxtDat) : 9;
    if (index >= 9)
        return ComponentForm::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (index == Function) {
            if (enter) {
                // Copied before the key runs: a function that moves the focus makes boxLeft()
                // empty this box.
                const QString t = box->text();
                guarded([this, t] {
                    if (t.isEmpty())
                        TxtDat[Barcode]->setFocus();
                    else
                        runKey(t.at(0));
                });
                return true;
            }
            // Tab, the arrows and other keys without a printable character keep their normal
            // effect.
            if (k->text().isEmpty() || !k->text().at(0).isPrint())
                return false;
            const QChar key = k->text().at(0);
            // A printable key takes effect at once, without Enter. It replaces the box's content
            // first, so the cashier sees which function is running.
            box->setText(QString(key));
            guarded([this, key] { runKey(key); });
            return true;
        }
        if (enter) {
            guarded([this, index] { boxEnter(index); });
            return true;
        }
        if (index == Quantity || index == Price || index == Discount || index == Paid || index == Doses) {
            if (k->text().isEmpty())
                return false;
            int code = k->text().at(0).unicode();
            // The check sets the code to 0 for a character that does not fit the number typed so
            // far; returning true then keeps it from reaching the box.
            mOften::FilterDecimalKey(box->text(), code);
            return code == 0;
        }
        return false;
    }
    case QEvent::FocusIn:
        if (QLabel *l = m_caption.value(index))
            l->setStyleSheet(QStringLiteral("color: %1;").arg(Units::systemColor(DesktopColour).name()));
        if (index == Barcode) {
            // Each visit starts empty, so a scanned code is not appended to an earlier one.
            box->clear();
        } else if (index != Expiry) {
            if (index == Paid) {
                QScopedValueRollback<bool> filling(m_filling, true);
                // Coming back to this box puts the total in again and discards an amount entered
                // before.
                box->setText(format(vb::Val(Label2[0]->text()), "0.00"));
            }
            // Queued, because the line edit still has to handle this event, and a mouse click
            // places the cursor after it; selecting at once would be undone.
            QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
        }
        return false;
    case QEvent::FocusOut: {
        const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
        // Also while a key runs: a key that moves the focus leaves a box.
        if (why != Qt::PopupFocusReason && why != Qt::ActiveWindowFocusReason && !isClosing())
            boxLeft(index);
        return false;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- hub

void PosSaleForm::onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three)
{
    if (HubLabel::is(label, HubLabel::Active)) {
        // The message carries the window handle of the screen it is meant for; other screens
        // ignore it.
        if (one.toText() != QString::number(link()->hwnd()))
            return;
        if (m_running)
            m_activePending = true; // after the key that runs
        else
            activate();
        return;
    }
    ComponentForm::onHubMessage(label, one, two, three);
}
