/*
 * Builds one window class from a PublishSpec, so that the advertisement and the business
 * information differ by data and not by code. The constructor lays out the boxes and connects
 * them, and start() opens the window and sets its caption and underlines. From then on the event
 * filter sees keys before the boxes do: it handles Escape, decides whether the count box takes the
 * key and tracks the title box's first loss of focus. send() checks the boxes, adds the writer's
 * identity from the hub and hands the request to ServerRequest.
 */
#include "network/NetPublishForm/netpublishform.h"

#include "common/moften.h"
#include "controls/KVTbutton/buttoncore.h"
#include "network/NetWindows/serverrequest.h"
#include "platform/messagebox.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/hublabels.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace PublishSpecs {

PublishSpec advertisement()
{
    PublishSpec s;
    s.progId = QStringLiteral("PlumeNetPutBill.clsNetPutBill");
    s.formName = QStringLiteral("FrmNetPutBill");
    s.widthTwips = 7800;
    s.heightTwips = 5805;
    s.skinCaption = QStringLiteral("发布广告");
    s.formCaption = QStringLiteral("发送广告");
    s.frameCaption = QStringLiteral("广告内容");
    s.tag = QStringLiteral("send_gg");
    s.withCount = true;
    s.escapeCloses = true;
    return s;
}

// withCount and escapeCloses keep their default of false: the count box is hidden, the request
// carries an empty count, and Escape does not close the window.
PublishSpec businessInfo()
{
    PublishSpec s;
    s.progId = QStringLiteral("PlumeNetBizInfo.clsNetBizInfo");
    s.formName = QStringLiteral("FrmNetBizInfo");
    s.widthTwips = 7830;
    s.heightTwips = 5790;
    s.skinCaption = QStringLiteral("商业信息");
    s.formCaption = QStringLiteral("发布商业信息");
    s.frameCaption = QStringLiteral("信息内容");
    s.tag = QStringLiteral("send_mess");
    s.clearAfterSend = true;
    s.greenUntilTitleLeft = true;
    return s;
}

} // namespace PublishSpecs

namespace {

const QColor kGreen(0, 128, 0); // &H8000

bool isCountKey(const QKeyEvent *k)
{
    // Shift is refused even with a digit key, Backspace or Delete, so such a key leaves the count
    // box locked.
    if (k->modifiers() & Qt::ShiftModifier)
        return false;
    const int key = k->key();
    return (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Backspace || key == Qt::Key_Delete;
}

} // namespace

NetPublishForm::NetPublishForm(const PublishSpec &spec)
    : OfficeForm(spec.formName, spec.skinCaption, spec.widthTwips, spec.heightTwips), m_spec(spec)
{
    QWidget *s = skin();
    button(s, QStringLiteral("cmdSend"), QStringLiteral("发送(&G)"), spec.widthTwips - 2400, 60, 1000, 375);
    button(s, QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"), spec.widthTwips - 1300, 60, 1000, 375);
    // Sizes follow the window in twips. For the advertisement, 7800 by 5805, the frame is 7560 by
    // 4705 and the text box in it 7160 by 3705, which leaves 200 on its left and right.
    QWidget *f = frame(s, QStringLiteral("fraContent"), spec.frameCaption, 120, 500, spec.widthTwips - 240,
                       spec.heightTwips - 1100);
    QLabel *lblTitle = label(f, QStringLiteral("lblTitle"), QStringLiteral("标题"), 200, 380, 800);
    m_title = lineBox(f, QStringLiteral("txtdat_1"), 1000, 330, 3600, 225);
    m_title->setMaxLength(199);
    QLabel *lblCount = label(f, QStringLiteral("lblCount"), QStringLiteral("发送次数"), 4800, 380, 900);
    m_count = lineBox(f, QStringLiteral("txtdat_0"), 5700, 330, 1500, 225);
    m_count->setMaxLength(49);
    // The box starts locked; eventFilter() opens it key by key. Text set by the program is not
    // held back by this, which is why textChanged is checked as well.
    m_count->setReadOnly(true);
    m_text = textBox(f, QStringLiteral("txtdat_2"), 200, 800, spec.widthTwips - 640, spec.heightTwips - 2100);
    for (QWidget *b : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_count), static_cast<QWidget *>(m_text)}) {
        QPalette pal = b->palette();
        pal.setColor(QPalette::Text, OfficeColors::darkBlue());
        b->setPalette(pal);
    }
    addBox(m_title, lblTitle, BoxRules::none());
    addBox(m_text, nullptr, BoxRules::none());
    // The count box is created in both cases, because the filter, the palette loop and start() use
    // m_count without a null check. Without a count it is hidden and left out of the width group.
    if (spec.withCount) {
        addBox(m_count, lblCount, BoxRules::none());
        addFullWidthGroup({m_title, m_count, m_text});
    } else {
        lblCount->hide();
        m_count->hide();
        addFullWidthGroup({m_title, m_text});
    }
    setEnterOrder({m_title, m_text});
    for (QWidget *b : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_count), static_cast<QWidget *>(m_text)})
        b->installEventFilter(this);
    // Pasted or otherwise changed: a count that is not a number is emptied.
    connect(m_count, &QLineEdit::textChanged, this, [this](const QString &t) {
        // clear() fires textChanged again with an empty text, which the first test lets pass, so
        // this ends after one round. A text such as "x7" becomes empty as a whole.
        if (!t.isEmpty() && !vb::IsNumeric(t))
            m_count->clear();
    });
    connect(findChild<ButtonCore *>(QStringLiteral("cmdSend")), &ButtonCore::Click, this, [this] { send(); });
    connect(findChild<ButtonCore *>(QStringLiteral("cmdClose")), &ButtonCore::Click, this, [this] { closeForm(); });
}

void NetPublishForm::start()
{
    // The caption changes after openWindow(), because the announcement to the hub carries
    // skinCaption and the window then shows formCaption.
    openWindow();
    setWindowTitle(m_spec.formCaption);
    if (QFrame *line = underline(m_count); line && !m_spec.withCount)
        line->hide();
    if (m_spec.greenUntilTitleLeft)
        for (QLineEdit *b : {m_title, m_count})
            if (QFrame *line = underline(b))
                paint(line, kGreen);
    show();
}

bool NetPublishForm::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the box handles the key, so the lock set here already applies to this
    // same key. Typing a, 1, Backspace, x, 2 into an empty count box leaves "2": the letters lock
    // it, and the other keys open it again.
    if (event->type() == QEvent::KeyPress
        && (watched == m_title || watched == m_count || watched == m_text || watched == m_text->viewport())) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Escape && m_spec.escapeCloses) {
            closeForm();
            return true;
        }
        // Every key locks the count box; only a digit, Backspace or Delete
        // typed into it (Shift up) opens it for that key.
        m_count->setReadOnly(!(watched == m_count && isCountKey(k)));
    }
    // m_titleLeft makes this happen once. The event is not consumed, so the base class and the box
    // still handle the loss of focus.
    if (event->type() == QEvent::FocusOut && watched == m_title && m_spec.greenUntilTitleLeft && !m_titleLeft) {
        m_titleLeft = true;
        for (QLineEdit *b : {m_title, m_count})
            if (QFrame *line = underline(b))
                paint(line, OfficeColors::lightGrey());
    }
    return OfficeForm::eventFilter(watched, event);
}

QString NetPublishForm::filled(int box) const
{
    // Box 2 is the text, 1 the title and any other number the count. Line breaks and spaces are
    // removed wherever they stand, so a text of nothing else counts as empty; the result serves
    // for checking, not for sending.
    QString t = box == 2 ? m_text->toPlainText() : box == 1 ? m_title->text() : m_count->text();
    return t.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QLatin1Char(' '));
}

void NetPublishForm::send()
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    const QString refused = QStringLiteral("请检查是否填写完整信息！");
    // The text is checked before the count, so with both empty the focus goes to the text. A blank
    // text is also cleared, to remove the stray spaces and line breaks.
    if (filled(2).isEmpty()) {
        mOften::ShowMessageBox(refused, 10, MsgStyle::Information, QStringLiteral("提示信息"));
        m_text->clear();
        m_text->setFocus();
        return;
    }
    if (m_spec.withCount && vb::Trim(m_count->text()).isEmpty()) {
        mOften::ShowMessageBox(refused, 10, MsgStyle::Information, QStringLiteral("提示信息"));
        m_count->setFocus();
        return;
    }
    const ServerRequest::Request request{m_spec.tag, vb::Trim(m_title->text()), vb::Trim(m_text->toPlainText()),
                                         m_spec.withCount ? vb::Trim(m_count->text()) : QString()};
    const ServerRequest::Writer writer{sys(HubSys::NetworkId), sys(HubSys::NetworkName), sys(HubSys::CompanyId)};
    ServerRequest::send(request, writer, QStringLiteral("提示信息"));
    // This runs after the request was handed over, whatever became of it. Without clearAfterSend
    // the boxes keep their content, and a second click submits the same request again.
    if (m_spec.clearAfterSend) {
        m_title->clear();
        m_text->clear();
    }
}

void registerPublishForm(const PublishSpec &spec)
{
    registerForm<NetPublishForm>(spec.progId, spec);
}
