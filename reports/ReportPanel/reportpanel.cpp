/*
 * Provides the filter strip of a stock report and the links that carry its requests to a hub. The
 * panel runs no report itself: it emits signals for refresh, print, pickers and close, and offers
 * its contents through filter and the two header methods. An edit either refreshes at once or
 * marks its box; a marked box is settled on Enter or on losing focus, which resolves typed names
 * to records. Picked ids are turned into names and codes by applyPick. ReportLink hides which of
 * two hubs is used, and its load has to come before any picker request.
 */
#include "reportpanel.h"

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

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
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

} // namespace

ReportPanel::ReportPanel(ComponentForm *form, const ReportPanelSpec &spec)
    : QFrame(form), m_form(form), m_spec(spec)
{
    const ReportPanelLayout &l = spec.layout;
    setObjectName(QStringLiteral("Frame1"));
    setFrameShape(QFrame::Box);
    FormLook::setTwips(this, l.frameLeft, -45, l.frameWidth, l.frameHeight);

    const int optionWidths[2] = {1140, 1860};
    for (int i = 0; i < 2; ++i) {
        m_options[i] = new QRadioButton(this);
        m_options[i]->setObjectName(QStringLiteral("OptionFw_%1").arg(i));
        FormLook::setTwips(m_options[i], l.optionLefts[i], l.optionTop, optionWidths[i], 330);
        // Uses clicked and not toggled: setChecked below then emits no refresh during
        // construction, and a switch between the two options refreshes once instead of once for
        // each button.
        connect(m_options[i], &QRadioButton::clicked, this, &ReportPanel::refresh);
    }
    m_options[0]->setText(QStringLiteral("本地仓库"));
    m_options[1]->setText(QStringLiteral("远程所有仓库"));
    m_options[0]->setChecked(true);

    auto button = [this](const char *name, const char *caption, int left, int top, int width) {
        auto *b = new KVTbutton::Button(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setCaption(QString::fromUtf8(caption));
        b->setFont(QFont(QStringLiteral("宋体"), 9));
        b->setBackColor(lilac);
        FormLook::setTwips(b, left, top, width, 375);
        return b;
    };
    m_labels[0] = button("cmdCk", "所在仓库(&Z)", l.pickLeft, l.labelTops[0], 1410);
    m_labels[1] = button("cmdHp", "药品名称(&H)", l.pickLeft, l.labelTops[1], 1410);
    m_labels[2] = button("cmdDate1", "开始日期(&N)", l.dateLeft, l.labelTops[2], 1455);
    m_labels[3] = button("CmdDate2", "结束日期(&M)", l.dateLeft, l.labelTops[3], 1455);
    auto *cmdRe = button("cmdRe", "刷新(&R)", l.commandLefts[0], l.commandTop, 1095);
    auto *cmdPrint1 = button("cmdPrint1", "打印总表(&P)", l.commandLefts[1], l.commandTop, 1410);
    auto *CmdPrint2 = button("CmdPrint2", "打印明细(&X)", l.commandLefts[2], l.commandTop, 1320);
    auto *CmdClose = button("CmdClose", "关闭(&C)", l.commandLefts[3], l.commandTop, 1005);

    // Only in Typed mode can the two name boxes be edited by hand. The date boxes are read-only in
    // every mode and are filled from the calendars.
    const bool typed = spec.settling == ReportPanelSpec::Settling::Typed;
    const char *tips[4] = {"<—请选择仓库名称！", "<—请选择货品名称！", "<—请选择开始日期！", "<—请选择结束日期！"};
    auto *hover = new HoverFocus(this);
    for (int i = 0; i < 4; ++i) {
        QLineEdit *box = new QLineEdit(this);
        m_boxes[i] = box;
        box->setObjectName(QStringLiteral("txtDat_%1").arg(i));
        box->setToolTip(QString::fromUtf8(tips[i]));
        box->setFrame(false);
        box->setReadOnly(i >= 2 || !typed);
        QFont f = box->font();
        f.setPointSize(11);
        box->setFont(f);
        QPalette p = box->palette();
        p.setColor(QPalette::Base, lilac);
        p.setColor(QPalette::Text, darkBlue);
        box->setPalette(p);
        FormLook::setTwips(box, l.boxLeft, l.boxTops[i], l.boxWidth, 270);
        box->installEventFilter(this);
        hover->add(box);
        if (i < 2 && typed)
            FormLook::refuseChars(box, RefusedKeys, EmptyingChars);
        // textChanged also fires for setText and clear, so the panel's own writes pass through
        // changed too. Code that writes a final value therefore resets the mark afterwards.
        connect(box, &QLineEdit::textChanged, this, [this, i] { changed(i); });

        m_lines[i] = new QFrame(this);
        m_lines[i]->setObjectName(QStringLiteral("Line3_%1").arg(i));
        m_lines[i]->setFrameShape(QFrame::HLine);
        m_lines[i]->setStyleSheet(QStringLiteral("color: %1;").arg(lineGrey.name()));
        FormLook::setTwips(m_lines[i], l.boxLeft, l.boxTops[i] + 270, l.boxWidth, 15);
    }

    for (int c = 0; c < 2; ++c) {
        m_calendars[c] = new CalendarPopup(form, QStringLiteral("MonthViewRq%1").arg(c + 1));
        // Calendar c belongs to box and label 2 + c: calendar 0 sets the start date in box 2,
        // calendar 1 the end date in box 3.
        connect(m_calendars[c], &CalendarPopup::chosen, this, [this, c](const QDate &d) { dateChosen(2 + c, d); });
        connect(m_labels[2 + c], &KVTbutton::Button::Click, this, [this, c] {
            if (!m_calendars[c]->toggle(m_boxes[2 + c]->text(), m_spec.layout.calendarLeft, m_spec.layout.calendarTops[c]))
                m_boxes[2 + c]->setFocus();
        });
    }

    connect(m_labels[0], &KVTbutton::Button::Click, this, &ReportPanel::askWarehouses);
    connect(m_labels[1], &KVTbutton::Button::Click, this, [this] { emit askGoods(goodsSearch()); });
    connect(cmdRe, &KVTbutton::Button::Click, this, &ReportPanel::refresh);
    connect(cmdPrint1, &KVTbutton::Button::Click, this, [this] { emit print(true); });
    connect(CmdPrint2, &KVTbutton::Button::Click, this, [this] { emit print(false); });
    connect(CmdClose, &KVTbutton::Button::Click, this, &ReportPanel::closeAsked);
}

bool ReportPanel::ownScope() const
{
    return m_options[0]->isChecked();
}

QString ReportPanel::scopeCaption() const
{
    return m_options[ownScope() ? 0 : 1]->text();
}

QString ReportPanel::goodsSearch() const
{
    // In the other modes the goods box is read-only and shows picked names, which are no search
    // text for the picker.
    if (m_spec.settling != ReportPanelSpec::Settling::Typed)
        return QString();
    return m_spec.trimmedSearch ? vb::Trim(m_boxes[1]->text()) : m_boxes[1]->text();
}

QStringList ReportPanel::totalHeader(const QString &warehouseLabel) const
{
    // Captions and values alternate. The empty pair keeps six pairs, as in detailHeader, so the
    // dates stand at positions 8 to 11 in both.
    return {QStringLiteral("仓库类型："), scopeCaption(), warehouseLabel, m_boxes[0]->text(),
            QStringLiteral("药品名称："), m_boxes[1]->text(), QString(), QString(),
            QStringLiteral("开始日期："), m_boxes[2]->text(), QStringLiteral("结束日期："), m_boxes[3]->text()};
}

QStringList ReportPanel::detailHeader(const QString &codes, const QString &names) const
{
    return {QStringLiteral("仓库类型："), scopeCaption(), QStringLiteral("所在仓库："), vb::Trim(m_boxes[0]->text()),
            QStringLiteral("药品编码："), codes, QStringLiteral("药品名称："), names,
            QStringLiteral("开始日期："), m_boxes[2]->text(), QStringLiteral("结束日期："), m_boxes[3]->text()};
}

// Names and dates are read from the boxes at the moment of the call, but the goods codes come from
// m_pickedCodes, which applyPick and settle fill. Both must therefore set the codes before
// anything emits refresh.
StockQuery::Filter ReportPanel::filter(const QString &networkId) const
{
    StockQuery::Filter f;
    f.ownNetwork = ownScope();
    f.networkId = networkId;
    f.warehouses = m_boxes[0]->text();
    f.goodsNames = m_boxes[1]->text();
    f.goodsCodes = m_pickedCodes;
    f.startDate = m_boxes[2]->text();
    f.endDate = m_boxes[3]->text();
    return f;
}

void ReportPanel::changed(int i)
{
    // In this mode no mark is ever set, so settle returns at once and leaving a box does not
    // refresh a second time.
    if (m_spec.settling == ReportPanelSpec::Settling::EveryChange) {
        emit refresh();
        return;
    }
    m_marks[i] = true;
}

// Expects MyIDs joined by ~ and shows the matching names in the same form. Only the exact tag hp
// means goods; any other tag is taken as a warehouse pick.
void ReportPanel::applyPick(const QString &tag, const QString &ids, bool refresh)
{
    const bool goods = tag == QLatin1String("hp");
    const QStringList wanted = ids.split(QLatin1Char('~'));
    QHash<QString, std::pair<QString, QString>> found; // MyID -> code, name
    const QString sql = goods ? QStringLiteral("SELECT MyID, hpbm, hpmc FROM BaseHp WHERE MyID IN (%1)")
                              : QStringLiteral("SELECT MyID, ckbm, ckmc FROM BaseCk WHERE MyID IN (%1)");
    // In pieces, within the statement's limit of parameters.
    for (int at = 0; at < wanted.size(); at += 500) {
        // 1200 ids make pieces of 500, 500 and 200. Only question marks are put into the
        // statement, the ids go in as parameters. Empty ids still split into one empty string, so
        // the IN list is never empty.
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
    // The database may return rows in any order, so the picked order is restored here: ids 3~1
    // give the name of 3 first. Ids without a record are left out, and codes and names stay in
    // step.
    QStringList names, codes;
    for (const QString &id : wanted) {
        const auto it = found.constFind(mOften::foldCase(id));
        if (it == found.constEnd())
            continue;
        codes << it->first;
        names << it->second;
    }
    // Has to come before setText: with EveryChange the new text emits refresh at once, and the
    // filter read then must already hold the new codes.
    if (goods)
        m_pickedCodes = codes.join(QLatin1Char('~'));
    const int i = goods ? 1 : 0;
    const ReportPanelSpec::Settling settling = m_spec.settling;
    m_boxes[i]->setText(names.join(QLatin1Char('~')));
    // setText has just marked the box. Without this reset, leaving it would look up the joined
    // names as if they were one typed name.
    m_marks[i] = false;
    // With EveryChange the text change has already refreshed. The signal needs this-> because the
    // parameter has the same name.
    if (refresh && settling != ReportPanelSpec::Settling::EveryChange)
        emit this->refresh();
}

// Typed text of a changed box resolved to a record (or the picker), on
// Enter or on leaving it.
void ReportPanel::settle(int i)
{
    // Enter settles the box and then moves the focus, which calls settle again through FocusOut.
    // The cleared mark ends that second call, so one entry causes one lookup and one refresh.
    if (!m_marks[i])
        return;
    QLineEdit *box = m_boxes[i];
    const QString typed = box->text();
    // Dates and blank names need no lookup and go straight to the refresh rule at the end.
    if (i < 2 && !vb::Trim(typed).isEmpty()) {
        mOften::BaseRecord record;
        if (i == 0) {
            const QString name = mOften::ResolveBaseRecord(typed, QStringLiteral("ckbm"), QStringLiteral("ckmc"),
                                                           QStringLiteral("BaseCK"), record);
            if (name.isEmpty()) {
                box->clear();
                // clear has set the mark again through textChanged, so it is reset after clearing
                // and before the picker is asked for.
                m_marks[i] = false;
                emit askWarehouses();
                return;
            }
            box->setText(name);
        } else {
            const QString name = mOften::ResolveBaseRecord(typed, QStringLiteral("hpbm"), QStringLiteral("hpmc"),
                                                           QStringLiteral("BaseHP"), record);
            if (name.isEmpty()) {
                // Must come before clear, since goodsSearch reads the box: the unmatched text is
                // handed to the picker as its search text.
                emit askGoods(goodsSearch());
                box->clear();
                m_marks[i] = false;
                return;
            }
            // As in applyPick, the code is stored before the refresh that follows, so the filter
            // matches the resolved name.
            m_pickedCodes = record.code;
            emit goodsResolved(record.code);
            box->setText(name);
        }
        // A name found refreshes once (below, or here where only an empty
        // box refreshes).
        if (m_spec.settling == ReportPanelSpec::Settling::WhenEmpty) {
            m_marks[i] = false;
            emit refresh();
            return;
        }
    }
    m_marks[i] = false;
    const bool empty = box->text().isEmpty();
    // WhenEmpty refreshes here only for an emptied box, Typed only for a filled one. Clearing a
    // name in Typed mode thus waits for the next refresh from elsewhere.
    if (m_spec.settling == ReportPanelSpec::Settling::WhenEmpty ? empty : !empty)
        emit refresh();
}

void ReportPanel::dateChosen(int i, const QDate &day)
{
    // The new text passes through changed, which refreshes at once with EveryChange and otherwise
    // marks the box.
    m_boxes[i]->setText(vb::dayText(day));
    m_boxes[i]->setFocus();
    if (m_spec.settling == ReportPanelSpec::Settling::EveryChange)
        return; // the change itself refreshed
    // An end date always refreshes in these modes, a start date only if the spec says so.
    // Otherwise the start date keeps its mark, and in Typed mode the refresh comes when its box
    // loses the focus.
    if (i == 3 || m_spec.startDateRefreshes) {
        m_marks[i] = false;
        emit refresh();
    }
}

// Only adds to what the boxes do themselves: a watched event is not swallowed here but goes on to
// the base class and the box.
bool ReportPanel::eventFilter(QObject *watched, QEvent *event)
{
    for (int i = 0; i < 4; ++i) {
        if (watched != m_boxes[i])
            continue;
        switch (event->type()) {
        case QEvent::FocusIn:
            if (!m_spec.focusCues)
                break;
            m_lines[i]->setStyleSheet(QStringLiteral("color: %1;").arg(focusGreen.name()));
            // Delayed to the next turn of the event loop, because a mouse click sets the cursor
            // after FocusIn and would undo a selection made now. The box as context drops the call
            // if it is deleted first.
            QTimer::singleShot(0, m_boxes[i], [box = m_boxes[i]] { mOften::SelectAllText(box); });
            m_labels[i]->setForeColor(desktop);
            break;
        case QEvent::FocusOut:
            for (QFrame *l : m_lines)
                l->setStyleSheet(QStringLiteral("color: %1;").arg(lineGrey.name()));
            m_labels[i]->setForeColor(Qt::black);
            // A form being closed also takes the focus away; settling then would start lookups,
            // pickers or a refresh for a window that is going.
            if (!m_form->isClosing())
                settle(i);
            break;
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                settle(i);
                // Enter walks round the four boxes: from 3, the end date, (3 + 1) % 4 leads back
                // to 0. Closing is tested after settle because its signals run the owner's code.
                if (!m_form->isClosing())
                    m_boxes[(i + 1) % 4]->setFocus();
            } else if (key == Qt::Key_Delete || (key == Qt::Key_Backspace && m_boxes[i]->isReadOnly())) {
                m_boxes[i]->clear();
            }
            break;
        }
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// ---- the links

void ReportLink::openGridLine(ComponentForm *form, FlexGrid *grid, int idColumn)
{
    const int row = grid->Row();
    // Row 0 holds the titles. Column 2 must hold the voucher type; the column of the id differs
    // between grids and is passed in.
    if (row < 1)
        return;
    const QString type = grid->TextMatrix(row, 2);
    const QString id = grid->TextMatrix(row, idColumn);
    if (vb::Trim(type).isEmpty() || vb::Trim(id).isEmpty())
        return;
    // Held until openLine has returned; if it cannot be taken, nothing is opened.
    HandlerGuard guard(form);
    if (!guard)
        return;
    openLine(type, id);
}

// Fills all but the records, which are left to the caller. The key is used twice, as document type
// and behind the company name in title2, so a changed key also changes the printed heading.
PrintRequest ReportLink::print(int companyValue, const QString &key, const QString &fields, const QStringList &titles,
                               const QStringList &header)
{
    const QString company = shared(companyValue).toText();
    PrintRequest r;
    r.documentType = key;
    r.tag = 1;
    r.columnTitles = titles;
    r.fields = fields;
    r.title1 = company;
    r.title2 = company + key;
    r.name = shared(HubSys::OperatorName).toText();
    r.header = header;
    return r;
}

namespace {

// The current builds: a component on the suite's hub.
class CurrentLink : public ReportLink
{
public:
    CurrentLink(ComponentForm *form, QString warehouseTag, QString goodsTag, Answer answer)
        : m_form(form), m_warehouseTag(std::move(warehouseTag)), m_goodsTag(std::move(goodsTag)),
          m_answer(std::move(answer))
    {
    }

    // Has to run before askWarehouses or askGoods, because m_pick is null until then and both use
    // it unchecked.
    void load(const QString &) override
    {
        m_form->loadLink();
        m_pick = new PickerRequest(m_form->link());
        for (const char *tag : {"ck", "hp"}) {
            const QString t = QString::fromLatin1(tag);
            // The tag is captured by value, as the loop variable is gone when an answer comes. The
            // callback gets plain ck or hp, the spelling applyPick tests for.
            m_pick->on(t, [this, t](const PickerAnswer &a) { m_answer(t, a.text); });
        }
    }
    void unload() override {}
    // Without a memo the value is an empty Variant, so the print titles lose the company name but
    // printing can go on.
    Variant shared(int number) override { return m_form->memo() ? m_form->memo()->Sys(number) : Variant(); }
    void askWarehouses() override { m_pick->ask(QStringLiteral("Plumebaseck.clsBASECK"), m_warehouseTag); }
    void askGoods(const QString &search) override
    {
        // The search text travels inside the tag, directly behind m_goodsTag; a separator, if
        // needed, has to be part of that tag.
        m_pick->ask(QStringLiteral("Plumebasehp.clsBASEHP"), m_goodsTag + search);
    }
    void openLine(const QString &type, const QString &id) override
    {
        // A closing line (and any type without a voucher) opens nothing.
        const QString progId = VoucherTypeTable::componentFor(type, VoucherTypeTable::List::Drafts);
        if (!progId.isEmpty())
            m_form->say(QString::fromLatin1(HubLabel::Call), m_form->link()->hwnd(), progId,
                        QStringLiteral("不可修改~") + id);
    }

private:
    // Borrowed, not owned: the form must outlive the link.
    ComponentForm *m_form;
    QString m_warehouseTag, m_goodsTag;
    Answer m_answer;
    PickerRequest *m_pick = nullptr;
};

// The older builds: the older hub handed to Working.
class OlderLink : public ReportLink
{
public:
    OlderLink(ComponentForm *form, MemoClass *memo, int index, bool readOnlyTag, Answer answer)
        : m_form(form), m_memo(memo), m_index(index), m_readOnlyTag(readOnlyTag), m_answer(std::move(answer))
    {
    }

    // Without a hub nothing is registered or connected, and the later requests do nothing either.
    void load(const QString &caption) override
    {
        if (!m_memo)
            return;
        int whole = 0;
        QString tag;
        m_memo->ReadHandOver(whole, m_index, m_callHwnd, tag);
        m_memo->WindowCall(MemoClass::Register, m_index, hwnd(), caption, 0);
        // The connection belongs to the form but the handler uses the link, so the link has to
        // live as long as the form can receive signals.
        QObject::connect(m_memo, &MemoClass::SelectData, m_form,
                         [this](qint32 to, const QString &tag, const QString &ids, const Variant &) {
                             // The hub's signal reaches all connected windows; comparing the
                             // handle keeps out answers meant for another one.
                             if (to == hwnd() && (tag == QLatin1String("ck") || tag == QLatin1String("hp")))
                                 m_answer(tag, ids);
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
    void openLine(const QString &, const QString &id) override
    {
        // The voucher type plays no part here: one component opens them all. With the read-only
        // tag, id 15 is sent as 不可修改~15, otherwise as 15.
        request(QStringLiteral("KVTWORKDJWLJH"), m_readOnlyTag ? QStringLiteral("不可修改~") + id : id);
    }

private:
    qint32 hwnd() const { return m_form->link()->hwnd(); }
    void request(const QString &name, const QString &tag)
    {
        if (m_memo)
            m_memo->WindowCall(MemoClass::StartComponent, m_index, hwnd(), name, tag);
    }

    ComponentForm *m_form;
    // Becomes null by itself when the hub object is deleted, which the tests before each use rely
    // on, for instance when unload comes after the hub has gone.
    QPointer<MemoClass> m_memo;
    int m_index;
    bool m_readOnlyTag;
    Answer m_answer;
    qint32 m_callHwnd = 0;
};

} // namespace

// The caller owns the returned link and sees only the ReportLink interface, so a report works the
// same with either hub.
std::unique_ptr<ReportLink> ReportLink::current(ComponentForm *form, const QString &warehouseTag,
                                                const QString &goodsTag, Answer answer)
{
    return std::make_unique<CurrentLink>(form, warehouseTag, goodsTag, std::move(answer));
}

std::unique_ptr<ReportLink> ReportLink::older(ComponentForm *form, MemoClass *memo, int index, bool readOnlyTag,
                                              Answer answer)
{
    return std::make_unique<OlderLink>(form, memo, index, readOnlyTag, std::move(answer));
}

// Does nothing for a form that is not inside an MDI subwindow, so it can also be called for a
// free-standing window.
void placeInHostArea(QWidget *form)
{
    auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    QMdiArea *area = frame ? frame->mdiArea() : nullptr;
    if (!area)
        return;
    frame->resize(frame->sizeHint().expandedTo(frame->minimumSizeHint()));
    // Centres sideways at the top edge: a frame of 800 in a viewport of 1000 starts at 100. A
    // frame of 1200 would give -100, and the limit of 0 keeps its left edge in view.
    frame->move(qMax(0, (area->viewport()->width() - frame->width()) / 2), 0);
}
