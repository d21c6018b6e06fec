// The support requests window ("售后服务及投诉"): a feedback page that writes
// a request to the supplier's technical support, and an online page that
// lists, shows and deletes the answers sent to this unit.

#include "common/moften.h"
#include "controls/KVTbutton/buttoncore.h"
#include "controls/PickText/picktext.h"
#include "network/NetMessageList/messagelist.h"
#include "network/NetWindows/serverrequest.h"
#include "office/OfficeForm/officeform.h"
#include "platform/messagebox.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/hublabels.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

namespace {

const QString kProgId = QStringLiteral("PlumeNetServeLoca.clsNetServeLoca");
// These two captions are also the window's state: switchPage() compares the button's caption with
// them to learn which page is showing, so the button must never carry another text.
const QString kToOnline = QStringLiteral("在线支持(&M)");
const QString kToFeedback = QStringLiteral("信息反馈(&M)");

// Two frames share the window and are shown in turn. The feedback page checks its text and passes
// it to ServerRequest; the online page reads its list anew each time it is opened. The caption of
// CmdSele names the page a click leads to, not the one on show.
class FrmNetServeLoca : public OfficeForm
{
public:
    FrmNetServeLoca() : OfficeForm(QStringLiteral("FrmNetServeLoca"), QStringLiteral("售后服务及投诉"), 8310, 6930)
    {
        setBoxLook({OfficeColors::lightGrey(), QColor(255, 255, 128), Qt::black, OfficeColors::desktop()});
        QWidget *s = skin();
        m_sele = button(s, QStringLiteral("CmdSele"), kToOnline, 5850, 60, 1200, 375);
        ButtonCore *close = button(s, QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"), 7100, 60, 1100, 375);

        m_feedback = frame(s, QStringLiteral("fraFeedback"), QString(), 0, 480, 8100, 6000);
        label(m_feedback, QStringLiteral("lblTo"), QStringLiteral("发送往："), 200, 240, 900);
        // Shows a fixed recipient: the box is locked with a single entry, and send() doesn't read
        // it.
        auto *to = new PickText(m_feedback);
        to->setObjectName(QStringLiteral("pickTo"));
        to->setShowCob(true);
        to->setLocked(true);
        to->AddItem(QStringLiteral("技术支持中心"));
        to->setText(QStringLiteral("技术支持中心"));
        to->setGeometry(px(1100), px(200), px(3000), px(315));
        QLabel *lblTitle = label(m_feedback, QStringLiteral("lblTitle"), QStringLiteral("标题："), 200, 700, 900);
        m_title = lineBox(m_feedback, QStringLiteral("txtTitle"), 1100, 650, 6700, 300);
        m_content = textBox(m_feedback, QStringLiteral("txtContent"), 200, 1150, 7600, 4100);
        ButtonCore *sendButton = button(m_feedback, QStringLiteral("cmdSend"), QStringLiteral("发送(&G)"), 6700, 5400);

        m_online = frame(s, QStringLiteral("fraOnline"), QString(), 150, 780, 8000, 6000);
        // The columns follow the order of the SELECT in switchPage(), which has rowid as one more
        // field at its end; change both together. Columns of width 0 aren't seen, but their values
        // can still be read, as heart is for the text box below.
        m_list = new MessageList(m_online, QStringLiteral("Grid1"),
                                 {{QStringLiteral("rq"), QStringLiteral("日期"), 1600},
                                  {QStringLiteral("unit"), QStringLiteral("发送单位"), 1800},
                                  {QStringLiteral("head"), QStringLiteral("标题"), 2600},
                                  {QStringLiteral("heart"), QString(), 0},
                                  {QStringLiteral("unitid"), QString(), 0},
                                  {QStringLiteral("address"), QString(), 0},
                                  {QStringLiteral("tag"), QString(), 0},
                                  {QStringLiteral("lx"), QString(), 0},
                                  {QStringLiteral("myid"), QString(), 0},
                                  {QStringLiteral("netid"), QString(), 0},
                                  {QStringLiteral("netmc"), QString(), 0}},
                                 200);
        m_list->grid()->setGeometry(px(100), px(100), px(7800), px(3000));
        ButtonCore *del = button(m_online, QStringLiteral("cmdDelete"), QStringLiteral("删除(&D)"), 6800, 3150);
        m_read = textBox(m_online, QStringLiteral("txtRead"), 100, 3600, 7800, 2200);
        m_read->setReadOnly(true);
        // The casts give the braced list one element type, as the boxes are of different classes.
        for (QWidget *b : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_content),
                           static_cast<QWidget *>(m_read)}) {
            QPalette pal = b->palette();
            pal.setColor(QPalette::Text, OfficeColors::darkBlue());
            b->setPalette(pal);
        }
        addBox(m_title, lblTitle, BoxRules::none());
        addBox(m_content, nullptr, BoxRules::none());
        addBox(m_read, nullptr, BoxRules::none());
        addFullWidthGroup({m_read, m_title, m_content});
        setEnterOrder({m_title, m_content});
        // Feedback is the first page, which agrees with the caption kToOnline given to CmdSele
        // above.
        m_online->hide();

        // The text comes from the hidden heart column, so moving through the list needs no further
        // query. When the last answer is deleted, the placeholder row empties the box.
        connect(m_list, &MessageList::rowChanged, this, [this] { m_read->setPlainText(m_list->value(QStringLiteral("heart"))); });
        connect(m_sele, &ButtonCore::Click, this, [this] { switchPage(); });
        connect(close, &ButtonCore::Click, this, [this] { closeForm(); });
        connect(sendButton, &ButtonCore::Click, this, [this] { send(); });
        connect(del, &ButtonCore::Click, this, [this] {
            HandlerGuard guard(this);
            if (guard)
                m_list->deleteCurrent();
        });
    }

    // No answers are read here; that waits until switchPage() opens the online page.
    void start() override
    {
        openWindow();
        show();
    }

private:
    // The skin's Caption property and the window title are separate, so both have to be set to
    // stay alike.
    void setCaptions(const QString &title)
    {
        skin()->setProperty("Caption", title);
        setWindowTitle(title);
    }

    // The page comes in from the right, 100 twips a step.
    void slideIn(QWidget *page, int left, int top)
    {
        page->show();
        // x runs 8100, 8000 and so on down to 200, which makes 80 steps; 100 is no longer above
        // 134 and ends the loop. The move after it sets the exact place, such as 150 for the
        // online page.
        for (int x = 8100; x > 134; x -= 100) {
            page->move(px(x), px(top + titleOffset(skin())));
            // repaint() draws at once. With update() the steps would not show, because the event
            // loop doesn't run until the slide is over.
            page->repaint();
        }
        page->move(px(left), px(top + titleOffset(skin())));
    }

    void switchPage()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        // Taken before the caption is changed below, so a click goes through one branch and not
        // straight back through the other.
        const QString now = m_sele->Caption();
        if (now == kToOnline) {
            setCaptions(QStringLiteral("在线支持"));
            m_sele->setCaption(kToFeedback);
            m_feedback->hide();
            // The same left and top as given to frame() in the constructor; slideIn() adds the
            // title offset itself.
            slideIn(m_online, 150, 780);
            // Read after the page is in place. The trim lets a Tag of ' get_help ' match, and
            // ToUnitID limits the list to answers for this unit.
            m_list->load(QStringLiteral("SELECT rq, unit, head, heart, unitid, address, tag, lx, myid, netid, netmc, rowid "
                                        "FROM Net_Message WHERE trim(Tag) = 'get_help' AND ToUnitID = ? ORDER BY rowid"),
                         {sys(HubSys::CompanyId)});
        } else if (now == kToFeedback) {
            setCaptions(QStringLiteral("信息反馈"));
            m_sele->setCaption(kToOnline);
            m_online->hide();
            slideIn(m_feedback, 0, 480);
        }
    }

    void send()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        // A copy that is stripped just for the test: " \n  " becomes empty and is refused. The
        // text sent further down is read from the box again, with its line breaks and inner spaces
        // intact.
        QString content = m_content->toPlainText();
        if (content.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')).isEmpty()) {
            mOften::ShowMessageBox(QStringLiteral("请写入内容！"), 10, MsgStyle::Information, QStringLiteral("请注意"));
            m_content->setFocus();
            m_content->clear();
            return;
        }
        // The question is asked only when the title is blank, since && stops at the first false
        // part. Any answer other than Yes returns to the title box and sends nothing.
        if (vb::Trim(m_title->text()).isEmpty()
            && mOften::ShowMessageBox(QStringLiteral("邮件无主题，当然您仍可选择<确定>进行发送。"), 10,
                                      MsgStyle::YesNo | MsgStyle::Question, QStringLiteral("请注意"))
                   != MsgAnswer::Yes) {
            m_title->setFocus();
            return;
        }
        // Reached once the content is known not to be blank; the title may still be empty if the
        // user agreed to that. Sending the same text again adds no second record, as the test
        // checks by clicking twice.
        ServerRequest::send({QStringLiteral("send_help"), vb::Trim(m_title->text()), vb::Trim(m_content->toPlainText()),
                             QString()},
                            {sys(HubSys::NetworkId), sys(HubSys::NetworkName), sys(HubSys::CompanyId)},
                            QStringLiteral("请注意"));
    }

    ButtonCore *m_sele = nullptr;
    // The two pages; switchPage() hides one before it slides the other in.
    QWidget *m_feedback = nullptr;
    QWidget *m_online = nullptr;
    QLineEdit *m_title = nullptr;
    QPlainTextEdit *m_content = nullptr;
    QPlainTextEdit *m_read = nullptr;
    MessageList *m_list = nullptr;
};

} // namespace

void registerPlumeNetServeLoca()
{
    registerForm<FrmNetServeLoca>(kProgId);
}
