// The point-of-sale settings ("POS机设置"): the one row of posset that the
// point-of-sale screen takes its number prefix, date, warehouse, customer,
// payment method and summary from.

#include "vouchers/PointOfSale/pointofsale.h"

#include "controls/KVTbutton/kvtbutton.h"

#include "common/formlook.h"
#include "common/hoverfocus.h"
#include "common/moften.h"
#include "common/pickerrequest.h"
#include "common/recordlookup.h"

#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/textrule.h"

#include "platform/messagebox.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

// The window background and the base colour of the text boxes share this value, so the frameless
// boxes blend into the form; change both together.
constexpr qint64 Back = 0xFFCF80;
constexpr int DesktopColour = 1;
const QString Attention = QStringLiteral("请注意");

// Each value is the index into txtDat, tags and the captions of the constructor, the row on screen
// (780 + value * 480) and the place in the Enter order. A new box needs its caption at the same
// position, and BoxCount must stay last because it sizes the arrays.
enum Box { Prefix, Date, Store, Partner, Handler, Payment, Summary, BoxCount };

// Edits the stored point-of-sale settings: load() fills the boxes, save() checks them and writes
// them back. The warehouse is the delicate part, since its name stands in a box while its code is
// kept beside it; typed text goes through resolveWarehouse() and picker answers through
// warehousePicked(), and both accept only a warehouse of this unit.
class FrmWorkPosSet : public ComponentForm
{
public:
    FrmWorkPosSet() : ComponentForm(Kind::Work, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    {
        FormLook::fixedWindow(this, QStringLiteral("frmWorkPosSet"), QStringLiteral("POS机设置"), 5400, 5100, Back,
                              FormLook::MinimiseButton::Hidden);
        auto *title = FormLook::label(this, QStringLiteral("Label1"), QStringLiteral("Pos机销售设置"), 0, 120, 5280, 500);
        QFont big = title->font();
        big.setPointSize(16);
        big.setBold(true);
        title->setFont(big);
        title->setAlignment(Qt::AlignCenter);

        hover = new HoverFocus(this);
        // Date and Store have no caption because their buttons stand in that column. The label
        // counter moves only for real labels, so box 3 gets LabelDw_1, not LabelDw_3.
        const char *captions[] = {"单号:", nullptr, nullptr, "往来单位:", "经手人:", "付款方式:", "摘要:"};
        int label = 0;
        for (int i = 0; i < BoxCount; ++i) {
            const int top = 780 + i * 480;
            auto *box = new QLineEdit(this);
            box->setObjectName(QStringLiteral("txtDat_%1").arg(i));
            box->setFrame(false);
            QFont f = box->font();
            f.setPointSize(12);
            box->setFont(f);
            QPalette p = box->palette();
            p.setColor(QPalette::Base, Units::vbColor(Back));
            box->setPalette(p);
            FormLook::setTwips(box, 1800, top, 3200, 360);
            box->installEventFilter(this);
            txtDat[i] = box;
            const int index = i;
            // textEdited comes from the user's typing and not from setText, so values the form
            // fills in itself do not mark a box as touched.
            connect(box, &QLineEdit::textEdited, this, [this, index] { tags[index] = QStringLiteral("1"); });
            if (captions[i]) {
                auto *l = FormLook::label(this, QStringLiteral("LabelDw_%1").arg(label++), QString::fromUtf8(captions[i]),
                                          300, top, 1400, 360);
                l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                hover->add(box, l);
            } else {
                hover->add(box);
            }
        }
        cmdDate = button("cmdDate", "日期(&T)", 300, 780 + Date * 480);
        cmdCK = button("cmdCK", "仓库(&K)", 300, 780 + Store * 480);
        txtDat[Date]->setToolTip(QStringLiteral("<—请选择日期！"));
        txtDat[Store]->setToolTip(QStringLiteral("<—请选择仓库名称！"));
        // The date changes through the calendar alone. The other three only show what save()
        // writes from the same defaults and the current operator.
        for (Box b : {Date, Partner, Handler, Payment})
            txtDat[b]->setReadOnly(true);
        txtDat[Prefix]->setMaxLength(10);
        txtDat[Summary]->setMaxLength(100);
        FormLook::refuseChars(txtDat[Prefix], CharSets::Full);
        FormLook::refuseChars(txtDat[Store], CharSets::Full);
        FormLook::refuseChars(txtDat[Summary], CharSets::Basic);

        CmdOK = button("CmdOK", "确定(&O)", 1200, 4320);
        CmdCancle = button("CmdCancle", "取消(&C)", 3000, 4320);
        connect(CmdOK, &KVTbutton::Button::Click, this, [this] { save(); });
        connect(CmdCancle, &KVTbutton::Button::Click, this, [this] { closeForm(); });
        connect(cmdDate, &KVTbutton::Button::Click, this, [this] { toggleCalendar(); });
        connect(cmdCK, &KVTbutton::Button::Click, this, [this] { pick(); });

        MonthViewRq = new QCalendarWidget(this);
        MonthViewRq->setObjectName(QStringLiteral("MonthViewRq"));
        MonthViewRq->hide();
        MonthViewRq->installEventFilter(this);
        connect(MonthViewRq, &QCalendarWidget::clicked, this, [this](const QDate &d) { dayClicked(d); });
    }

    // The link must be loaded before the picker request is built on it, and the answer handler is
    // registered before the window can be used. Loading the link may leave the form closing, in
    // which case nothing more is set up.
    void start() override
    {
        loadLink();
        if (isClosing())
            return;
        m_pick = new PickerRequest(link());
        m_pick->on(QStringLiteral("ck"), [this](const PickerAnswer &a) { warehousePicked(a); });
        load();
        show();
    }

private:
    KVTbutton::Button *button(const char *name, const char *caption, int left, int top)
    {
        auto *b = new KVTbutton::Button(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setCaption(QString::fromUtf8(caption));
        FormLook::setTwips(b, left, top, 1400, 380);
        return b;
    }

    QString trimmed(Box b) const { return vb::Trim(txtDat[b]->text()); }

    // The preset prefix is shown first and replaced only when a settings row is found, so a
    // missing row or a failed read still leaves a form that can be filled in. Customer, handler
    // and payment are not taken from the row.
    void load()
    {
        txtDat[Prefix]->setText(QStringLiteral("WLXS"));
        QString day;
        try {
            if (const auto s = PointOfSale::loadSettings()) {
                txtDat[Prefix]->setText(s->prefix);
                txtDat[Store]->setText(s->warehouseName);
                m_warehouseCode = s->warehouseCode;
                txtDat[Summary]->setText(s->remark);
                day = vb::Trim(s->date);
            }
        } catch (const DataError &e) {
            mOften::ShowMessageBox(e.message(), 10, MsgStyle::Exclamation, Attention);
        }
        // A row without a date, or no row at all, gives today.
        txtDat[Date]->setText(day.isEmpty() ? vb::dayText(vb::now().date()) : day);
        txtDat[Partner]->setText(PointOfSale::DefaultCustomer);
        txtDat[Handler]->setText(shared(HubSys::OperatorName));
        txtDat[Payment]->setText(PointOfSale::DefaultPayment);
        // Also gives the vector its size; the edit and mouse handlers index into it directly.
        tags.fill(QStringLiteral("0"), BoxCount);
    }

    // Typed warehouse text: a warehouse of this unit by code or name, else
    // the picker.
    void resolveWarehouse()
    {
        // Cleared before anything else: the message or the picker below can take the focus from
        // the box, and a mark still set would start a second look-up from FocusOut.
        tags[Store] = QStringLiteral("0");
        const QString typed = trimmed(Store);
        if (typed.isEmpty())
            return;
        mOften::BaseRecord r;
        const QString name = mOften::ResolveBaseRecord(typed, QStringLiteral("ckbm"), QStringLiteral("ckmc"),
                                                       QStringLiteral("BaseCK"), r);
        // The record's extra field holds the warehouse's unit, so a name that was found is not
        // enough; it must also match this unit's network id.
        if (!name.isEmpty() && TextRule::same(vb::Trim(r.extra), shared(HubSys::NetworkId))) {
            txtDat[Store]->setText(name);
            m_warehouseCode = r.code;
            return;
        }
        // Name and code are emptied together, so the code of the former warehouse cannot be saved
        // under another name.
        txtDat[Store]->clear();
        m_warehouseCode.clear();
        // Text that matches no warehouse gets no message and goes straight to the picker.
        if (!name.isEmpty())
            mOften::ShowMessageBox(name + QStringLiteral("不是本公司的仓库"), 10, MsgStyle::OkOnly, Attention);
        if (!isClosing())
            pick();
    }

    // Only sends the request; the answer comes later to warehousePicked(), which start()
    // registered under the same "ck" key.
    void pick() { m_pick->ask(QString::fromLatin1(Pickers::Warehouse), QStringLiteral("ck")); }

    // The answer's fields are code, name and unit, as in CK3~二号库~N1. One from another unit is
    // refused and leaves box and code as they were.
    void warehousePicked(const PickerAnswer &a)
    {
        if (!TextRule::same(vb::Trim(a.field(2)), shared(HubSys::NetworkId))) {
            mOften::ShowMessageBox(a.field(1) + QStringLiteral("不是本公司的仓库"), 10, MsgStyle::OkOnly, Attention);
            return;
        }
        m_warehouseCode = a.field(0);
        txtDat[Store]->setText(a.field(1));
        // A click in the box may have marked it; without this reset, leaving it would look the
        // picked name up again.
        tags[Store] = QStringLiteral("0");
    }

    void toggleCalendar()
    {
        if (MonthViewRq->isVisible()) {
            MonthViewRq->hide();
            txtDat[Date]->setFocus();
            return;
        }
        const QString day = trimmed(Date);
        // Text that is not a date opens the calendar on today instead.
        MonthViewRq->setSelectedDate(vb::IsDate(day) ? vb::parseDate(day).date() : vb::now().date());
        FormLook::setTwips(MonthViewRq, 60, 240, 4000, 2600);
        MonthViewRq->raise();
        MonthViewRq->show();
        MonthViewRq->setFocus();
    }

    void dayClicked(const QDate &day)
    {
        MonthViewRq->hide();
        txtDat[Date]->setText(vb::dayText(day));
        txtDat[Date]->setFocus();
    }

    void save()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        const struct
        {
            Box box;
            const char *message;
        } required[] = {{Prefix, "请输入单号"}, {Date, "请输入日期"}, {Store, "请选择仓库"}};
        // Stops at the first empty box, in the order prefix, date, warehouse, so one message is
        // shown per attempt. Text of blanks alone counts as empty.
        for (const auto &r : required) {
            if (trimmed(r.box).isEmpty()) {
                mOften::ShowMessageBox(QString::fromUtf8(r.message), 10, MsgStyle::OkOnly, Attention);
                return;
            }
        }
        PointOfSale::Settings s;
        s.prefix = trimmed(Prefix);
        s.date = trimmed(Date);
        s.warehouseCode = m_warehouseCode;
        s.warehouseName = trimmed(Store);
        // Taken afresh and not from an earlier row: settings saved by one operator and saved again
        // by another carry the second one's name.
        s.customer = PointOfSale::DefaultCustomer;
        s.handler = shared(HubSys::OperatorName);
        s.payment = PointOfSale::DefaultPayment;
        s.remark = trimmed(Summary);
        try {
            PointOfSale::saveSettings(s);
        } catch (const DataError &e) {
            mOften::ShowMessageBox(e.message(), 10, MsgStyle::Exclamation, Attention);
            // The form stays open with its entries, so the user can try again; it closes only
            // after a successful write.
            return;
        }
        closeForm();
    }

    // Serves both the calendar and the text boxes. Returning true swallows the event, false lets
    // the widget handle it as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == MonthViewRq && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                MonthViewRq->hide();
                txtDat[Date]->setText(vb::dayText(MonthViewRq->selectedDate()));
                txtDat[Date]->setFocus();
                return true;
            }
            return false;
        }
        // For an object that is not one of the boxes, find returns the end, which makes the index
        // BoxCount.
        const int i = int(std::find(txtDat, txtDat + BoxCount, watched) - txtDat);
        if (i >= BoxCount)
            return ComponentForm::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter)
                return false;
            // Enter resolves the warehouse whether or not the box is marked. This clears the mark,
            // so the move of focus below does not resolve it again.
            if (i == Store && !trimmed(Store).isEmpty()) {
                resolveWarehouse();
                if (isClosing())
                    return true;
            }
            // Wraps round: from the summary, (6 + 1) % 7 = 0 leads back to the prefix.
            txtDat[(i + 1) % BoxCount]->setFocus();
            return true;
        }
        case QEvent::MouseButtonPress:
            // A click counts as a touch too, so leaving the warehouse box after one looks its text
            // up again even if nothing was typed.
            tags[i] = QStringLiteral("1");
            return false;
        case QEvent::FocusIn:
            if (i == Date || i == Store)
                (i == Date ? cmdDate : cmdCK)->setForeColor(Units::systemColor(DesktopColour));
            return false;
        case QEvent::FocusOut:
            if (i == Date || i == Store)
                (i == Date ? cmdDate : cmdCK)->setForeColor(Qt::black);
            // value() gives an empty string while the vector has no entries yet, so a focus change
            // before load() does nothing here.
            if (i == Store && tags.value(Store) == QStringLiteral("1") && !isClosing())
                resolveWarehouse();
            return false;
        default:
            return false;
        }
    }

    QLineEdit *txtDat[BoxCount] = {};
    KVTbutton::Button *cmdDate = nullptr, *cmdCK = nullptr, *CmdOK = nullptr, *CmdCancle = nullptr;
    QCalendarWidget *MonthViewRq = nullptr;
    HoverFocus *hover = nullptr;
    PickerRequest *m_pick = nullptr;
    // One mark per box, "1" after typing or a click; only the warehouse's mark is ever read.
    QVector<QString> tags;
    // Belongs to the name in the warehouse box. Whoever sets one must set the other, as save()
    // writes both.
    QString m_warehouseCode;
};

} // namespace

void registerPlumeWorkPosSet()
{
    // The hub name under which the form is created; the tests use the same string.
    registerForm<FrmWorkPosSet>(QStringLiteral("PlumeWorkPosSet.clsWorkPosSet"));
}
