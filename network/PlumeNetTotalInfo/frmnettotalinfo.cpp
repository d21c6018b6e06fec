// The information inbox ("综合信息"): the items of information the supplier's
// server sent, by category, with the text of the chosen one.

#include "controls/KVTbutton/buttoncore.h"
#include "controls/PickText/picktext.h"
#include "network/NetMessageList/messagelist.h"
#include "office/OfficeForm/officeform.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/hubform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>

namespace {

const QString kProgId = QStringLiteral("PlumeNetTotalInfo.clsNetTotalInfo");
// The entry of the category box that lifts the limit to one category.
const QString kAll = QStringLiteral("所有，所有的……");

// Links the code found in the caller's tag and in the lx column with the title shown to the user.
// The titles aren't ASCII, so they are read with fromUtf8.
struct Category
{
    const char *code;
    const char *title;
};
// message_zh stands for the window with all categories. The loops below pass over it, so it is
// never offered in the box or used as a condition.
const Category kCategories[] = {{"message_zh", "综合信息"},
                                {"message_hy", "行业信息"},
                                {"message_gs", "股市行情"},
                                {"message_sport", "体育新闻"}};

// The caller's tag or the category box sets m_condition, load() reads the list with it, and the
// list's rowChanged signal then fetches the text of the chosen item. The same window can be given
// another category while it is open, through onHubMessage().
class FrmNetTotalInfo : public OfficeForm
{
public:
    FrmNetTotalInfo() : OfficeForm(QStringLiteral("FrmNetTotalInfo"), QStringLiteral("综合信息"), 8265, 6690)
    {
        QWidget *s = skin();
        m_lblKind = label(s, QStringLiteral("lblKind"), QStringLiteral("信息分类"), 150, 120, 900);
        m_kind = new PickText(s);
        m_kind->setObjectName(QStringLiteral("pickKind"));
        m_kind->setShowCob(true);
        m_kind->setLocked(true);
        m_kind->setGeometry(px(1050), px(80 + titleOffset(s)), px(2400), px(315));
        connect(m_kind, &PickText::Change, this, [this] { kindChanged(); });
        m_more = button(s, QStringLiteral("cmdMore"), QStringLiteral("更多的(&L)"), 4700, 60, 1100, 375);
        ButtonCore *del = button(s, QStringLiteral("cmdDelete"), QStringLiteral("删除(&D)"), 5850, 60, 1100, 375);
        ButtonCore *close = button(s, QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"), 7000, 60, 1100, 375);
        QWidget *f = frame(s, QStringLiteral("fraInbox"), QStringLiteral("收件箱"), 120, 550, 8025, 5750);
        // The order is that of the SELECT in load(), which ends with rowid as an extra field. The
        // columns of width 0 are there for their values: myid finds the item's text, and address
        // is what more() passes on.
        m_list = new MessageList(f, QStringLiteral("Grid1"),
                                 {{QStringLiteral("rq"), QStringLiteral("日期"), 2000},
                                  {QStringLiteral("unit"), QStringLiteral("发送单位"), 2000},
                                  {QStringLiteral("head"), QStringLiteral("标题"), 3100},
                                  {QStringLiteral("netid"), QString(), 0},
                                  {QStringLiteral("address"), QString(), 0},
                                  {QStringLiteral("tag"), QString(), 0},
                                  {QStringLiteral("lx"), QString(), 0},
                                  {QStringLiteral("myid"), QString(), 0}},
                                 200);
        m_list->grid()->setGeometry(px(100), px(300), px(7825), px(3300));
        m_text = textBox(f, QStringLiteral("txtHeart"), 100, 3700, 7825, 1900);
        m_text->setReadOnly(true);
        QPalette pal = m_text->palette();
        pal.setColor(QPalette::Text, OfficeColors::darkBlue());
        m_text->setPalette(pal);
        addBox(m_text, nullptr, BoxRules::none());
        connect(m_list, &MessageList::rowChanged, this, [this] { rowChanged(); });
        connect(m_more, &ButtonCore::Click, this, [this] { more(); });
        connect(del, &ButtonCore::Click, this, [this] {
            HandlerGuard guard(this);
            if (guard)
                m_list->deleteCurrent();
        });
        connect(close, &ButtonCore::Click, this, [this] { closeForm(); });
    }

    // The category step: the hand-over record, the captions by its tag,
    // Start, then the list.
    void start() override
    {
        link()->readStore();
        // Has to come before load(), as it sets the condition the list is read with.
        applyTag();
        openWindow();
        load();
        show();
    }

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override
    {
        // Another category asked of the open window comes with its tag here.
        if (HubLabel::is(label, HubLabel::Active)) {
            // The message names its target by window handle. Active for another window is dropped
            // here and doesn't reach the base class; other labels do.
            if (one.toInt32() == link()->hwnd()) {
                link()->readStore();
                applyTag();
                // Sent after applyTag(), once the title of the new category has been set.
                say(QString::fromLatin1(HubLabel::Start), Variant(link()->MyIndex()), Variant(link()->hwnd()),
                    Variant(caption()));
                load();
            }
            return;
        }
        OfficeForm::onHubMessage(label, one, two, three);
    }

private:
    // Sets the captions and the condition but doesn't read the list; both callers do that
    // afterwards. With message_sport, for instance, the title becomes 体育新闻, the category box is
    // hidden and m_condition is message_sport.
    void applyTag()
    {
        const QString tag = vb::Trim(link()->CallTag());
        // Filling the box would otherwise set off kindChanged() and read the list too early.
        m_filling = true;
        if (tag == QLatin1String("message_zh")) {
            setSkinCaption(QStringLiteral("综合信息"));
            m_lblKind->show();
            m_kind->show();
            m_kind->Clear();
            m_kind->AddItem(kAll);
            for (const Category &c : kCategories)
                if (QLatin1String(c.code) != QLatin1String("message_zh"))
                    m_kind->AddItem(QString::fromUtf8(c.title));
            m_kind->setText(kAll);
            m_condition.clear();
        } else {
            m_lblKind->hide();
            m_kind->hide();
            // A tag that isn't in the table matches nothing here, so the caption and condition
            // stay as they were.
            for (const Category &c : kCategories)
                if (tag == QLatin1String(c.code) && tag != QLatin1String("message_zh")) {
                    setSkinCaption(QString::fromUtf8(c.title));
                    m_condition = tag;
                }
        }
        m_filling = false;
    }

    // The skin's caption and the form's.
    void setSkinCaption(const QString &title)
    {
        skin()->setProperty("Caption", title);
        setWindowTitle(title);
    }

    // Turns the chosen title back into its code: 股市行情 gives message_gs, which load() then compares
    // with lx.
    void kindChanged()
    {
        if (m_filling)
            return;
        const QString text = m_kind->Text();
        if (text == kAll) {
            m_condition.clear();
        } else {
            bool known = false;
            for (const Category &c : kCategories)
                if (text == QString::fromUtf8(c.title) && QLatin1String(c.code) != QLatin1String("message_zh")) {
                    m_condition = QString::fromLatin1(c.code);
                    known = true;
                }
            // A text that is neither a title nor the entry for all leaves the list and its
            // condition alone.
            if (!known)
                return;
        }
        load();
    }

    void load()
    {
        // Tag separates these items from the other records of Net_Message, such as the support
        // answers; the category is in lx. Without a condition all categories are listed.
        QString sql = QStringLiteral("SELECT rq, unit, head, netid, address, tag, lx, myid, rowid FROM Net_Message "
                                     "WHERE trim(Tag) = 'message'");
        VariantList params;
        if (!m_condition.isEmpty()) {
            sql += QStringLiteral(" AND lx = ?");
            params << m_condition;
        }
        m_list->load(sql + QStringLiteral(" ORDER BY rowid"), params);
    }

    void rowChanged()
    {
        // Switched off first, so that the early return for the placeholder leaves it off.
        m_more->setEnabled(false);
        if (m_list->isPlaceholder()) {
            m_text->clear();
            return;
        }
        QString heart;
        // The list's query leaves Heart out, so the text is fetched for the chosen row alone. If
        // no record has this MyID, heart stays empty and so does the box.
        ProcessConnection::get()->forEachRow(QStringLiteral("SELECT Heart FROM Net_Message WHERE MyID = ? LIMIT 1"),
                                             {m_list->value(QStringLiteral("myid"))}, [&](const VariantList &r) {
                                                 heart = r.value(0).toText();
                                                 return false;
                                             });
        m_text->setPlainText(heart);
        // Blanks count as no address; more() applies the same test before it calls the browser.
        m_more->setEnabled(!vb::Trim(m_list->value(QStringLiteral("address"))).isEmpty());
    }

    // The browser opens the item's further address.
    void more()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        const QString address = vb::Trim(m_list->value(QStringLiteral("address")));
        if (address.isEmpty())
            return;
        // Asks through the hub for the browser window, with the address in the place of the call's
        // tag. The browser's own test opens a page in the same way, by giving its path after the
        // class name.
        say(QString::fromLatin1(HubLabel::Call), Variant(link()->hwnd()),
            Variant(QStringLiteral("PlumeNetBrowSer.clsNetBrowSer")), Variant(address));
    }

    QLabel *m_lblKind = nullptr;
    PickText *m_kind = nullptr;
    ButtonCore *m_more = nullptr;
    MessageList *m_list = nullptr;
    QPlainTextEdit *m_text = nullptr;
    // The lx code the list is limited to; empty for all categories.
    QString m_condition;
    // True while applyTag() fills the category box, so that kindChanged() ignores those changes.
    bool m_filling = false;
};

} // namespace

void registerPlumeNetTotalInfo()
{
    registerForm<FrmNetTotalInfo>(kProgId);
}
