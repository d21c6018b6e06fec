#include "frmzjkc2.h"

#include "common/closingperiod.h"
#include "common/formlook.h"
#include "common/hoverfocus.h"
#include "common/moften.h"
#include "common/pickerrequest.h"
#include "common/recordlookup.h"
#include "controls/FlexGrid/flexgrid.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "drafts/VoucherTypeTable/vouchertypetable.h"
#include "office/OfficeForm/officeform.h"
#include "print/PrintPanel/printhost.h"
#include "shell/OlderHub/memoclass.h"

#include "shell/PlumeMemory/clsmemory.h"
#include "shell/PlumeMemory/hublabels.h"
#include "shell/PlumeSuperData/connection.h"

#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

namespace {

const QColor lilac = Units::vbColor(0xFFC0CA);       // RGB 202, 192, 255
const QColor lineGrey = Units::vbColor(0xE0E0E0);    // RGB 224, 224, 224
const QColor focusGreen = Units::vbColor(0x00C000);  // RGB 0, 192, 0
const QColor darkBlue = Units::vbColor(0xC00000);    // RGB 0, 0, 192
const QColor desktop = Units::vbColor(0x80000001LL); // the system's desktop colour

// Typed characters the name boxes drop, and those whose arrival empties them.
const QString RefusedKeys = QStringLiteral("~!*@`^&_+|';:\"<>\\");
const QString EmptyingChars = QStringLiteral("%|*\"'");

const QString Caption = QStringLiteral("仓库查询");

// ---- the hub of the current build: a component on the suite's hub

class CurrentLink : public StockWindowLink
{
public:
    explicit CurrentLink(frmZj_kc2 *form) : m_form(form) {}

    void load(const QString &) override
    {
        m_form->loadLink();
        m_pick = new PickerRequest(m_form->link());
        for (const char *tag : {"ck", "hp"}) {
            const QString t = QString::fromLatin1(tag);
            m_pick->on(t, [this, t](const PickerAnswer &a) { m_form->applyPick(t, a.text); });
        }
    }
    void unload() override {}
    Variant shared(int number) override { return m_form->memo() ? m_form->memo()->Sys(number) : Variant(); }
    void askWarehouses() override
    {
        m_pick->ask(QStringLiteral("Plumebaseck.clsBASECK"), QStringLiteral("ck~CheckBox"));
    }
    void askGoods(const QString &search) override
    {
        m_pick->ask(QStringLiteral("Plumebasehp.clsBASEHP"), QStringLiteral("hp~CheckBox~") + search);
    }
    void openLine(const QString &type, const QString &id) override
    {
        // The stock kinds are rows of the table every list shares; a closing
        // line opens nothing.
        const QString progId = VoucherTypeTable::componentFor(type, VoucherTypeTable::List::Drafts);
        if (!progId.isEmpty())
            m_form->say(QString::fromLatin1(HubLabel::Call), m_form->link()->hwnd(), progId,
                        QStringLiteral("不可修改~") + id);
    }

private:
    frmZj_kc2 *m_form;
    PickerRequest *m_pick = nullptr;
};

// ---- the hub of the older build: the older hub handed to Working

class OlderLink : public StockWindowLink
{
public:
    OlderLink(frmZj_kc2 *form, MemoClass *memo, int index) : m_form(form), m_memo(memo), m_index(index) {}

    void load(const QString &caption) override
    {
        if (!m_memo)
            return;
        int whole = 0;
        QString tag;
        m_memo->ReadHandOver(whole, m_index, m_callHwnd, tag);
        m_memo->WindowCall(MemoClass::Register, m_index, hwnd(), caption, 0);
        QObject::connect(m_memo, &MemoClass::SelectData, m_form,
                         [this](qint32 to, const QString &tag, const QString &ids, const Variant &) {
                             if (to == hwnd() && (tag == QLatin1String("ck") || tag == QLatin1String("hp")))
                                 m_form->applyPick(tag, ids);
                         });
    }
    void unload() override
    {
        if (m_memo)
            m_memo->WindowCall(MemoClass::Unregister, m_index, 0, 0, 0);
    }
    Variant shared(int number) override { return m_memo ? m_memo->SharedValue(number) : Variant(); }
    void askWarehouses() override { request(QStringLiteral("KVTBASECK"), QStringLiteral("ck")); }
    void askGoods(const QString &) override { request(QStringLiteral("KVTBASEHP"), QStringLiteral("HP")); }
    void openLine(const QString &, const QString &id) override { request(QStringLiteral("KVTWORKDJWLJH"), id); }

private:
    qint32 hwnd() const { return m_form->link()->hwnd(); }
    void request(const QString &name, const QString &tag)
    {
        if (m_memo)
            m_memo->WindowCall(MemoClass::StartComponent, m_index, hwnd(), name, tag);
    }

    frmZj_kc2 *m_form;
    QPointer<MemoClass> m_memo;
    int m_index;
    qint32 m_callHwnd = 0;
};

// The summary as the grid asks for it: a row is formatted only when shown.
class SummaryRows : public FlexGridRows
{
public:
    SummaryRows(const StockQuery::Spec &spec, std::shared_ptr<const StockQuery::Result> result)
        : m_spec(spec), m_result(std::move(result))
    {
    }
    int rowCount() const override { return int(m_result->lines.size()) + 1; }
    int columnCount() const override { return int(m_spec.summaryColumns.size()); }
    Variant value(int row, int column) const override
    {
        if (row != m_row) {
            m_cached = StockQuery::summaryRow(m_spec, *m_result, row);
            m_row = row;
        }
        return m_cached.value(column);
    }

private:
    const StockQuery::Spec &m_spec;
    std::shared_ptr<const StockQuery::Result> m_result;
    mutable int m_row = -1;
    mutable VariantList m_cached;
};

QStringList split(const char *titles)
{
    return QString::fromUtf8(titles).split(QLatin1Char('|'));
}

} // namespace

const StockWindow &currentStockWindow()
{
    static const StockWindow w{
        &StockQuery::current(),
        11800, 6720, 11715, 6705, 5025, 6570, 11625,
        {200, 800, 1100, 800, 1000, 500, 1000, 1200},
        split("药品编码|药品名称|规格|库存量|单位|成本单价|库存金额"),
        {200, 1750, 1000, 1000, 800, 800, 800, 1200, 800, 900, 1000, 1000, 0, 0, 1000},
        split("日期|单据类型|单据编码|仓库名称|单位名称|药品编码|药品名称|总数量|总单价|药品总金额|药品单位|||经手人"),
        12,
        true,
        5,
        {QStringLiteral("库存查询总表"), QStringLiteral("~hpbm~hpmc~hpgg~sshpsl~hpmaindw~shpdj~sshpje~"),
         split("药品编码|药品名称|规格|库存量|药品单位|成本单价|库存金额")},
        {QStringLiteral("库存查询明细"), QStringLiteral("~djrq~djlx~djbm~ckmc~dwmc~hpmc~sshpsl~sshpdj~shpje~hpdw~zymc~"),
         split("单据日期|单据类型|单据编码|仓库名称|单位名称|药品名称|数量|总单价|药品金额|药品单位|职员姓名")},
        false};
    return w;
}

const StockWindow &olderStockWindow()
{
    static const StockWindow w{
        &StockQuery::older(),
        10980, 6720, 10890, 5805, 4980, 5670, 10680,
        {200, 1000, 1000, 1000, 500, 1100, 1000},
        split("药品编码|药品名称|库存量|单位|成本单价|库存金额"),
        {200, 1750, 1000, 1000, 1500, 800, 1500, 1000, 1100, 1000, 1000, 0, 0, 1000},
        split("日期|单据类型|单据编码|仓库名称|药品编码|药品名称|药品总数量|药品总金额|药品单位|单位名称|||经手人"),
        11,
        false,
        3,
        {QStringLiteral("库存查询总表"), QStringLiteral("~hpbm~hpmc~sshpsl~hpmaindw~shpdj~sshpje~"),
         split("药品编码|药品名称|库存量|药品单位|成本单价|库存金额")},
        {QStringLiteral("库存查询明细"), QStringLiteral("~djrq~djlx~djbm~ckmc~hpmc~shpsl~shpje~hpdw~dwmc~zymc~"),
         split("单据日期|单据类型|单据编码|仓库名称|药品名称|数量|药品金额|药品单位|单位名称|职员姓名")},
        true};
    return w;
}

frmZj_kc2::frmZj_kc2() : frmZj_kc2(currentStockWindow(), nullptr)
{
    m_link = std::make_unique<CurrentLink>(this);
}

frmZj_kc2::frmZj_kc2(MemoClass *memo, int lIndex) : frmZj_kc2(olderStockWindow(), nullptr)
{
    m_link = std::make_unique<OlderLink>(this, memo, lIndex);
}

frmZj_kc2::frmZj_kc2(const StockWindow &spec, std::unique_ptr<StockWindowLink> link)
    : ComponentForm(Kind::Work, nullptr, Qt::Window), m_spec(spec), m_link(std::move(link))
{
    build();
}

frmZj_kc2::~frmZj_kc2() = default;

void frmZj_kc2::build()
{
    setObjectName(QStringLiteral("frmZj_kc2"));
    FormLook::paint(this, 0xFFC0CA);

    HFlexDat1 = new FlexGrid(this);
    HFlexDat1->setObjectName(QStringLiteral("HFlexDat1"));
    FormLook::setTwips(HFlexDat1, 90, 45, m_spec.summaryWidthTwips, 3030);
    HFlexDat2 = new FlexGrid(this);
    HFlexDat2->setObjectName(QStringLiteral("HFlexDat2"));
    FormLook::setTwips(HFlexDat2, 90, 3150, m_spec.detailWidthTwips, 3120);
    for (FlexGrid *g : {HFlexDat1, HFlexDat2}) {
        g->setBackColorFixed(lilac);
        g->installEventFilter(this);
    }

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::Box);
    FormLook::setTwips(Frame1, m_spec.frameLeftTwips, -45, m_spec.frameWidthTwips, 3165);

    for (int i = 0; i < 2; ++i) {
        OptionFw[i] = new QRadioButton(Frame1);
        OptionFw[i]->setObjectName(QStringLiteral("OptionFw_%1").arg(i));
        connect(OptionFw[i], &QRadioButton::clicked, this, [this] { RefreshStock(); });
    }
    OptionFw[0]->setText(QStringLiteral("本地仓库"));
    OptionFw[1]->setText(QStringLiteral("远程所有仓库"));
    FormLook::setTwips(OptionFw[0], 900, 225, 1140, 330);
    FormLook::setTwips(OptionFw[1], 2610, 225, 1860, 330);
    OptionFw[0]->setChecked(true);

    auto button = [this](const char *name, const char *caption, int left, int top, int width) {
        auto *b = new KVTbutton::Button(Frame1);
        b->setObjectName(QString::fromLatin1(name));
        b->setCaption(QString::fromUtf8(caption));
        b->setFont(QFont(QStringLiteral("宋体"), 9));
        b->setBackColor(lilac);
        FormLook::setTwips(b, left, top, width, 375);
        return b;
    };
    cmdCk = button("cmdCk", "所在仓库(&Z)", 585, 675, 1410);
    cmdHp = button("cmdHp", "药品名称(&H)", 585, 1125, 1410);
    cmdDate1 = button("cmdDate1", "开始日期(&N)", 540, 1620, 1455);
    CmdDate2 = button("CmdDate2", "结束日期(&M)", 540, 2070, 1455);
    cmdRe = button("cmdRe", "刷新(&R)", 45, 2745, 1095);
    cmdPrint1 = button("cmdPrint1", "打印总表(&P)", 1170, 2745, 1410);
    CmdPrint2 = button("CmdPrint2", "打印明细(&X)", 2610, 2745, 1320);
    CmdClose = button("CmdClose", "关闭(&C)", 3960, 2745, 1005);
    m_boxButtons[0] = cmdCk;
    m_boxButtons[1] = cmdHp;
    m_boxButtons[2] = cmdDate1;
    m_boxButtons[3] = CmdDate2;

    const int tops[4] = {720, 1170, 1665, 2115};
    const char *tips[4] = {"<—请选择仓库名称！", "<—请选择货品名称！", "<—请选择开始日期！", "<—请选择结束日期！"};
    auto *hover = new HoverFocus(this);
    for (int i = 0; i < 4; ++i) {
        QLineEdit *box = new QLineEdit(Frame1);
        txtDat[i] = box;
        box->setObjectName(QStringLiteral("txtDat_%1").arg(i));
        box->setToolTip(QString::fromUtf8(tips[i]));
        box->setFrame(false);
        box->setReadOnly(i >= 2 || !m_spec.typedInput);
        QFont f = box->font();
        f.setPointSize(11);
        box->setFont(f);
        QPalette p = box->palette();
        p.setColor(QPalette::Base, lilac);
        p.setColor(QPalette::Text, darkBlue);
        box->setPalette(p);
        FormLook::setTwips(box, 2070, tops[i], 2460, 270);
        box->installEventFilter(this);
        hover->add(box);
        if (i < 2 && m_spec.typedInput)
            FormLook::refuseChars(box, RefusedKeys, EmptyingChars);
        connect(box, &QLineEdit::textChanged, this, [this, i] { boxChanged(i); });

        Line3[i] = new QFrame(Frame1);
        Line3[i]->setObjectName(QStringLiteral("Line3_%1").arg(i));
        Line3[i]->setFrameShape(QFrame::HLine);
        Line3[i]->setStyleSheet(QStringLiteral("color: %1;").arg(lineGrey.name()));
        FormLook::setTwips(Line3[i], 2070, tops[i] + 270, 2460, 15);
    }

    MonthViewRq1 = new CalendarPopup(this, QStringLiteral("MonthViewRq1"));
    MonthViewRq2 = new CalendarPopup(this, QStringLiteral("MonthViewRq2"));
    connect(MonthViewRq1, &CalendarPopup::chosen, this, [this](const QDate &d) { dateChosen(2, d); });
    connect(MonthViewRq2, &CalendarPopup::chosen, this, [this](const QDate &d) { dateChosen(3, d); });

    m_print = new PrintHost(this, PrintHost::Options{true, !m_spec.refreshAfterPrinting, !m_spec.refreshAfterPrinting});
    if (!m_spec.refreshAfterPrinting)
        m_print->setRefresh([this] { RefreshStock(); });
    else {
        Timer1 = new QTimer(this);
        Timer1->setObjectName(QStringLiteral("Timer1"));
        Timer1->setInterval(20000);
        connect(Timer1, &QTimer::timeout, this, &frmZj_kc2::Timer1_Timer);
    }

    connect(cmdCk, &KVTbutton::Button::Click, this, [this] { m_link->askWarehouses(); });
    connect(cmdHp, &KVTbutton::Button::Click, this, [this] { m_link->askGoods(m_spec.typedInput ? txtDat[1]->text() : QString()); });
    connect(cmdDate1, &KVTbutton::Button::Click, this, [this] {
        if (!MonthViewRq1->toggle(txtDat[2]->text(), 6300, 4032))
            txtDat[2]->setFocus();
    });
    connect(CmdDate2, &KVTbutton::Button::Click, this, [this] {
        if (!MonthViewRq2->toggle(txtDat[3]->text(), 6300, 4838))
            txtDat[3]->setFocus();
    });
    connect(cmdRe, &KVTbutton::Button::Click, this, [this] { RefreshStock(); });
    connect(cmdPrint1, &KVTbutton::Button::Click, this, [this] { print(true); });
    connect(CmdPrint2, &KVTbutton::Button::Click, this, [this] { print(false); });
    connect(CmdClose, &KVTbutton::Button::Click, this, [this] { closeForm(); });
    connect(HFlexDat1, &FlexGrid::RowColChange, this, [this] {
        if (!m_filling)
            HFlexDat1_RowColChange();
    });
    connect(HFlexDat2, &FlexGrid::DblClick, this, &frmZj_kc2::HFlexDat2_DblClick);
}

void frmZj_kc2::start()
{
    // Top edge at 0, centred by the design width.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    move(screen.x() + (screen.width() - Units::twipsToPixels(m_spec.designWidthTwips)) / 2, screen.y());
    resize(Units::twipsToPixels(m_spec.widthTwips), Units::twipsToPixels(m_spec.heightTwips));
    // The current build announces itself with its caption; the older one
    // registers with the caption of the moment and takes its own at the end.
    if (m_spec.typedInput)
        setWindowTitle(Caption);
    else
        setWindowTitle(QStringLiteral("库存"));
    m_link->load(windowTitle());
    setWindowTitle(Caption);
    RefreshStock();
    show();
}

void frmZj_kc2::onClosing()
{
    if (Timer1)
        Timer1->stop();
    m_link->unload();
}

// ---- filters

StockQuery::Filter frmZj_kc2::filter()
{
    StockQuery::Filter f;
    f.ownNetwork = OptionFw[0]->isChecked();
    f.networkId = m_link->shared(HubSys::NetworkId).toText();
    f.warehouses = txtDat[0]->text();
    f.goodsNames = txtDat[1]->text();
    f.goodsCodes = m_pickedCodes;
    f.startDate = txtDat[2]->text();
    f.endDate = txtDat[3]->text();
    return f;
}

void frmZj_kc2::boxChanged(int i)
{
    if (!m_spec.typedInput) {
        // The older build: every change refreshes.
        RefreshStock();
        return;
    }
    m_marks[i] = true;
}

void frmZj_kc2::applyPick(const QString &tag, const QString &ids)
{
    const bool goods = tag == QLatin1String("hp");
    const QStringList wanted = ids.split(QLatin1Char('~'));
    QHash<QString, std::pair<QString, QString>> found; // MyID -> code, name
    const QString sql = goods ? QStringLiteral("SELECT MyID, hpbm, hpmc FROM BaseHp WHERE MyID IN (%1)")
                              : QStringLiteral("SELECT MyID, ckbm, ckmc FROM BaseCk WHERE MyID IN (%1)");
    // In pieces, within the statement's limit of parameters.
    for (int at = 0; at < wanted.size(); at += 500) {
        const QStringList part = wanted.mid(at, 500);
        VariantList params;
        for (const QString &id : part)
            params << id;
        ProcessConnection::get()->forEachRow(
            sql.arg(QStringList(part.size(), QStringLiteral("?")).join(QStringLiteral(", "))), params,
            [&](const VariantList &r) {
                found.insert(mOften::foldCase(r.at(0).toText()), {r.at(1).toText(), r.at(2).toText()});
                return true;
            });
    }
    QStringList names, codes;
    for (const QString &id : wanted) {
        const auto it = found.constFind(mOften::foldCase(id));
        if (it == found.constEnd())
            continue;
        codes << it->first;
        names << it->second;
    }
    if (goods)
        m_pickedCodes = codes.join(QLatin1Char('~'));
    QLineEdit *box = txtDat[goods ? 1 : 0];
    box->setText(names.join(QLatin1Char('~')));
    if (m_spec.typedInput) {
        m_marks[goods ? 1 : 0] = false;
        RefreshStock();
    }
}

void frmZj_kc2::ApplyWarehousePick(const QString &key, const QString &ids)
{
    if (key == QLatin1String("frmzj_kc2_ck") && !ids.isEmpty())
        applyPick(QStringLiteral("ck"), ids);
}

void frmZj_kc2::ApplyGoodsPick(const QString &key, const QString &ids)
{
    if (key == QLatin1String("frmzj_kc2_hp") && !ids.isEmpty())
        applyPick(QStringLiteral("hp"), ids);
}

// Typed text of a name box resolved to a record (or the picker), on Enter or
// on leaving a box changed since the window set it.
void frmZj_kc2::resolve(int i)
{
    if (!m_marks[i])
        return;
    QLineEdit *box = txtDat[i];
    const QString typed = box->text();
    if (i < 2 && !vb::Trim(typed).isEmpty()) {
        mOften::BaseRecord record;
        if (i == 0) {
            const QString name = mOften::ResolveBaseRecord(typed, QStringLiteral("ckbm"), QStringLiteral("ckmc"),
                                                           QStringLiteral("BaseCK"), record);
            if (name.isEmpty()) {
                box->clear();
                m_link->askWarehouses();
            } else {
                box->setText(name);
            }
        } else {
            const QString name = mOften::ResolveBaseRecord(typed, QStringLiteral("hpbm"), QStringLiteral("hpmc"),
                                                           QStringLiteral("BaseHP"), record);
            if (name.isEmpty()) {
                m_link->askGoods(typed);
                box->clear();
            } else {
                m_selectedCode = record.code;
                m_pickedCodes = record.code;
                box->setText(name);
            }
        }
    }
    m_marks[i] = false;
    if (!box->text().isEmpty())
        RefreshStock();
}

void frmZj_kc2::dateChosen(int i, const QDate &day)
{
    txtDat[i]->setText(vb::dayText(day));
    txtDat[i]->setFocus();
    if (m_spec.typedInput)
        RefreshStock();
}

bool frmZj_kc2::eventFilter(QObject *watched, QEvent *event)
{
    for (FlexGrid *g : {HFlexDat1, HFlexDat2}) {
        if (watched == g && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            g->setFrameShadow(event->type() == QEvent::FocusIn ? QFrame::Plain : QFrame::Sunken);
    }
    for (int i = 0; i < 4; ++i) {
        if (watched != txtDat[i])
            continue;
        switch (event->type()) {
        case QEvent::FocusIn:
            Line3[i]->setStyleSheet(QStringLiteral("color: %1;").arg(focusGreen.name()));
            QTimer::singleShot(0, txtDat[i], [box = txtDat[i]] { mOften::SelectAllText(box); });
            m_boxButtons[i]->setForeColor(desktop);
            break;
        case QEvent::FocusOut:
            for (QFrame *l : Line3)
                l->setStyleSheet(QStringLiteral("color: %1;").arg(lineGrey.name()));
            m_boxButtons[i]->setForeColor(Qt::black);
            if (m_spec.typedInput && !isClosing())
                resolve(i);
            break;
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (m_spec.typedInput)
                    resolve(i);
                if (!isClosing())
                    txtDat[(i + 1) % 4]->setFocus();
            } else if (key == Qt::Key_Delete || (key == Qt::Key_Backspace && txtDat[i]->isReadOnly())) {
                txtDat[i]->clear();
            }
            break;
        }
        default:
            break;
        }
    }
    return ComponentForm::eventFilter(watched, event);
}

// ---- the lists

void frmZj_kc2::RefreshStock()
{
    if (isClosing())
        return;
    const StockQuery::Spec &query = *m_spec.query;
    auto result = std::make_shared<StockQuery::Result>();
    try {
        *result = StockQuery::run(*ProcessConnection::get(), query, filter());
    } catch (const DataError &e) {
        *result = StockQuery::Result{};
        mOften::ShowMessageBox(e.message(), 10, 48, QStringLiteral("提醒"));
    }
    m_result = result;
    m_item = m_result->lines.isEmpty() ? -1 : 0;
    m_filling = true;
    HFlexDat1->bindRows(std::make_shared<SummaryRows>(query, m_result));
    HFlexDat1->setColWidths(m_spec.summaryWidths);
    for (int c = 0; c < m_spec.summaryTitles.size(); ++c)
        HFlexDat1->setTextMatrix(0, c + 1, m_spec.summaryTitles.at(c));
    m_filling = false;
    HFlexDat1_RowColChange();
}

void frmZj_kc2::HFlexDat1_RowColChange()
{
    const int line = HFlexDat1->Row() - 1;
    if (line >= 0 && line < m_result->lines.size()) {
        m_item = line;
        m_selectedCode = m_result->lines.at(line).key.value(0);
        m_selectedName = m_result->lines.at(line).key.value(1);
        ShowItemDetails();
        return;
    }
    // The total row: no item; the line the detail print names stays.
    m_selectedCode.clear();
    m_selectedName.clear();
    ShowItemDetails();
}

void frmZj_kc2::ShowItemDetails()
{
    const StockQuery::Spec &query = *m_spec.query;
    m_detail.clear();
    const int line = HFlexDat1->Row() - 1;
    if (line >= 0 && line < m_result->lines.size()) {
        try {
            m_detail = StockQuery::detailRows(*ProcessConnection::get(), query, *m_result, m_result->lines.at(line).key);
        } catch (const DataError &e) {
            mOften::ShowMessageBox(e.message(), 10, 48, QStringLiteral("提醒"));
        }
    }
    QList<VariantList> shown = m_detail;
    if (shown.isEmpty())
        shown << VariantList(query.detailColumns.size(), Variant(QString()));
    HFlexDat2->bindRows(query.detailColumns, shown);
    HFlexDat2->setColWidths(m_spec.detailWidths);
    for (int c = 0; c < m_spec.detailTitles.size(); ++c)
        HFlexDat2->setTextMatrix(0, c + 1, m_spec.detailTitles.at(c));
}

void frmZj_kc2::HFlexDat2_DblClick()
{
    const int row = HFlexDat2->Row();
    if (row < 1)
        return;
    const QString type = HFlexDat2->TextMatrix(row, 2);
    const QString id = HFlexDat2->TextMatrix(row, m_spec.detailIdColumn);
    if (vb::Trim(type).isEmpty() || vb::Trim(id).isEmpty())
        return;
    HandlerGuard guard(this);
    if (!guard)
        return;
    m_link->openLine(type, id);
}

// ---- printing

QString frmZj_kc2::scopeCaption() const
{
    return OptionFw[0]->isChecked() ? OptionFw[0]->text() : OptionFw[1]->text();
}

void frmZj_kc2::print(bool total)
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    const StockPrint &p = total ? m_spec.total : m_spec.detail;
    const QString company = m_link->shared(m_spec.companyValue).toText();
    PrintRequest r;
    r.documentType = p.key;
    r.tag = 1;
    // The preview keeps its own rows: a refresh meanwhile replaces nothing it shows.
    r.records = total ? FlexGrid::rowsRecordset(m_spec.query->summaryColumns,
                                                StockQuery::summaryRows(*m_spec.query, *m_result))
                      : FlexGrid::rowsRecordset(m_spec.query->detailColumns, m_detail);
    r.columnTitles = p.titles;
    r.fields = p.fields;
    r.title1 = company;
    r.title2 = company + p.key;
    r.name = m_link->shared(HubSys::OperatorName).toText();
    if (total) {
        r.header = {QStringLiteral("仓库类型："), scopeCaption(), QStringLiteral("所在仓库："), txtDat[0]->text(),
                    QStringLiteral("药品名称："), txtDat[1]->text(), QString(), QString(),
                    QStringLiteral("开始日期："), txtDat[2]->text(), QStringLiteral("结束日期："), txtDat[3]->text()};
    } else {
        QString codes = m_pickedCodes, names = vb::Trim(txtDat[1]->text());
        if (names.isEmpty()) {
            const QStringList key = m_item >= 0 && m_item < m_result->lines.size() ? m_result->lines.at(m_item).key
                                                                                  : QStringList();
            codes = key.value(0);
            names = key.value(1);
        }
        r.header = {QStringLiteral("仓库类型："), scopeCaption(), QStringLiteral("所在仓库："), vb::Trim(txtDat[0]->text()),
                    QStringLiteral("药品编码："), codes, QStringLiteral("药品名称："), names,
                    QStringLiteral("开始日期："), txtDat[2]->text(), QStringLiteral("结束日期："), txtDat[3]->text()};
    }
    // The older build: the timer waits while the preview opens, then runs
    // from the first print on, and the lists are refreshed at once.
    const bool ticking = Timer1 && Timer1->isActive();
    if (Timer1)
        Timer1->stop();
    const bool opened = m_print->print(r);
    if (Timer1 && (opened || ticking))
        Timer1->start();
    if (Timer1 && opened)
        RefreshStock();
}

void frmZj_kc2::Timer1_Timer()
{
    RefreshStock();
}
