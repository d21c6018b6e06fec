// The instant messages ("ICQ"): a small round-cornered window on top of the
// others that shows the messages other units' operators sent, pages through
// them, keeps a history and sends a short text to an operator online.

#include "icqengine.h"

#include "common/moften.h"
#include "controls/DropTree/droptree.h"
#include "network/NetWindows/netwindows.h"
#include "platform/messagebox.h"
#include "platform/rowidentity.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "shell/KVTsay/kvtsay.h"
#include "shell/KVTtimer/kvttimer.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegion>
#include <QToolButton>

namespace {

const QString kProgId = QStringLiteral("PlumeICQ.clsICQ");
// The value the read column holds for a message that has been shown, and also the caption of the
// filter button while it limits the history to such rows. The UPDATE in showRow and the DELETE in
// deleteRows spell the same text out inside their SQL, so a change here must be made there too.
const QString kRead = QStringLiteral("已读");
const QString kAllRows = QStringLiteral("所有");

// Twips to pixels at 15 twips to the pixel, with integer division: the panel width 4065 gives 271,
// which is the width of the boxes placed in the panels.
int px(int twips)
{
    return twips / 15;
}

// A copy of one Net_icq row. A blank `read` means the message has not been shown yet; `rowid` is
// the key by which showRow marks it.
struct IcqRow
{
    qint64 rowid = 0;
    QString myId, unit, netmc, userName, text, date, read;
};

// Rows come in rowid order. showCurrentMessage needs that order to find the first unread row, and
// next() to take the following one. The column order of the SELECT must match the field order of
// IcqRow, since the values are assigned by position.
QList<IcqRow> readRows()
{
    QList<IcqRow> rows;
    ProcessConnection::get()->forEachRow(
        QStringLiteral("SELECT rowid, MyId, unit, netmc, username, Text, Date, read FROM Net_icq ORDER BY rowid"), {},
        [&](const VariantList &r) {
            rows.append({r.at(0).toInt64(), r.at(1).toText(), r.at(2).toText(), r.at(3).toText(), r.at(4).toText(),
                         r.at(5).toText(), r.at(6).toText(), r.at(7).toText()});
            return true;
        });
    return rows;
}

// `where` is appended directly to the statement, so it must begin with a space; values belong in
// `params`. An empty `where` reads every unit, online or not.
QList<Icq::UnitRow> readUnits(const QString &where, const VariantList &params = {})
{
    QList<Icq::UnitRow> rows;
    ProcessConnection::get()->forEachRow(
        QStringLiteral("SELECT UnitID, Sjdw, Netmc, Unit, UserName, inline FROM Login_Unit") + where, params,
        [&](const VariantList &r) {
            rows.append({r.at(0).toText(), r.at(1).toText(), r.at(2).toText(), r.at(3).toText(), r.at(4).toText(),
                         r.at(5).toText()});
            return true;
        });
    return rows;
}

// Three panels share one rectangle, and buttons 1 to 3 choose which one shows. Panel 1 works on
// m_rows and m_current, a copy of the table that is reloaded by its button and by next(); panel 2
// reads the table afresh; panel 3 takes the current message of panel 1 to propose a recipient. The
// constructor only builds the widgets: captions, window shape, first message and timer come in
// start().
class FrmICQ : public ComponentForm
{
public:
    FrmICQ()
        : ComponentForm(Kind::Work, nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setObjectName(QStringLiteral("FrmICQ"));
        setWindowTitle(QStringLiteral("ICQ"));
        resize(300, 260);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Units::vbColor(16777152));
        setPalette(pal);

        const char *tips[] = {"关闭窗口", "", "", ""};
        for (int i = 0; i < 4; ++i) {
            auto *b = new QToolButton(this);
            b->setObjectName(QStringLiteral("picButton_%1").arg(i));
            b->setAutoRaise(true); // the raised border while the pointer is over it
            b->setText(i == 0 ? QStringLiteral("×") : QString::number(i));
            b->setToolTip(QString::fromUtf8(tips[i]));
            // Button 0 sits at the right edge; the others start at 15 and are 34 apart, so at x =
            // 15, 49 and 83.
            b->setGeometry(i == 0 ? 262 : 15 + (i - 1) * 34, 18, 28, 26);
            connect(b, &QToolButton::clicked, this, [this, i] { pictureClicked(i); });
        }

        // All three lie on top of each other and start hidden; pictureClicked makes one of them
        // visible. Panel i belongs to button i + 1.
        for (int i = 0; i < 3; ++i) {
            m_panels[i] = new QFrame(this);
            m_panels[i]->setObjectName(QStringLiteral("panel_%1").arg(i + 1));
            m_panels[i]->setGeometry(px(225), px(720), px(4065), px(2940));
            m_panels[i]->hide();
        }

        // Panel 1: the current message.
        m_head = readOnlyBox(m_panels[0], QStringLiteral("txtHead"), QRect(0, 0, 271, 68));
        m_message = readOnlyBox(m_panels[0], QStringLiteral("txtMessage"), QRect(0, 70, 271, 98));
        m_prev = pushButton(m_panels[0], QStringLiteral("cmdPrev"), QRect(150, 171, 58, 24));
        m_next = pushButton(m_panels[0], QStringLiteral("cmdNext"), QRect(212, 171, 58, 24));
        connect(m_prev, &QPushButton::clicked, this, [this] { previous(); });
        connect(m_next, &QPushButton::clicked, this, [this] { next(); });

        // Panel 2: the history.
        m_history = readOnlyBox(m_panels[1], QStringLiteral("txtHistory"), QRect(0, 0, 271, 168));
        m_filter = pushButton(m_panels[1], QStringLiteral("cmdFilter"), QRect(150, 171, 58, 24));
        m_filter->setText(kRead);
        m_delete = pushButton(m_panels[1], QStringLiteral("cmdDelete"), QRect(212, 171, 58, 24));
        // The caption is the filter's only state, so it has to be switched before fillHistory
        // reads it.
        connect(m_filter, &QPushButton::clicked, this, [this] {
            m_filter->setText(m_filter->text() == kRead ? kAllRows : kRead);
            fillHistory();
        });
        connect(m_delete, &QPushButton::clicked, this, [this] { deleteRows(); });

        // Panel 3: send.
        m_to = new DropTree(m_panels[2]);
        m_to->setObjectName(QStringLiteral("treeTo"));
        m_to->setGeometry(0, 0, 271, 22);
        m_input = new QPlainTextEdit(m_panels[2]);
        m_input->setObjectName(QStringLiteral("txtInput"));
        m_input->setGeometry(0, 26, 271, 142);
        m_input->setToolTip(QStringLiteral("可用Ctrl+S发送"));
        // Lets eventFilter see Ctrl+S before the edit box handles the key.
        m_input->installEventFilter(this);
        connect(m_input, &QPlainTextEdit::textChanged, this, [this] { inputChanged(); });
        m_send = pushButton(m_panels[2], QStringLiteral("cmdSend"), QRect(212, 171, 58, 24));
        connect(m_send, &QPushButton::clicked, this, [this] { send(); });

        m_timer = KVTtimer::create();
        m_timer->setInterval(15000);
        connect(m_timer.get(), &KVTtimer::Tick, this, [this] { refreshRecipients(); });
    }

    void start() override
    {
        loadLink();
        // The shape: 300 x 260 pixels with corners of quarter ellipses of 60 x 60.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(0, 0, 300, 260), 30, 30);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
        // Opens on the message panel, which also marks the message it shows as read.
        pictureClicked(1);
        m_prev->setText(QStringLiteral("<<"));
        m_next->setText(QStringLiteral(">>"));
        m_delete->setText(QStringLiteral("删除"));
        m_send->setText(QString());
        // The tree level that gets the User picture: 4 when there is a superior unit, otherwise 3
        // with a network id and 2 without one. A superior unit decides first, whatever the network
        // id is.
        const int level = !shared(HubSys::SuperiorUnitId).isEmpty() ? 4 : shared(HubSys::NetworkId).isEmpty() ? 2 : 3;
        m_to->setSetLvPic(QString::number(level) + QStringLiteral("=User"));
        // Forgets what an earlier refresh recorded, so the first refresh compares the online
        // operators with an empty list.
        m_known.clear();
        refreshRecipients();
        m_timer->setEnabled(true);
        show();
    }

protected:
    // Without this a tick could still refresh the recipient tree of a closing form. send() tests
    // isClosing() for the same reason before it starts the timer again.
    void onClosing() override { m_timer->setEnabled(false); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_input && event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            // The modifier is tested as a bit, so Ctrl+Shift+S sends as well. Returning true keeps
            // the key from reaching the edit box.
            if (k->key() == Qt::Key_S && (k->modifiers() & Qt::ControlModifier)) {
                send();
                return true;
            }
        }
        return ComponentForm::eventFilter(watched, event);
    }

    // Dragged by its body with the left button.
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton) {
            // The pointer's distance from the window corner, kept for the whole drag. With the
            // pointer at (500, 400) and the window at (450, 380) it is (50, 20); a pointer moved
            // to (510, 400) then puts the window at (460, 380).
            m_dragOffset = e->globalPosition().toPoint() - frameGeometry().topLeft();
            m_dragging = true;
            // Keeps the move events coming when a fast pointer leaves the window;
            // mouseReleaseEvent has to give the mouse back.
            grabMouse();
        }
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (m_dragging)
            move(e->globalPosition().toPoint() - m_dragOffset);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Releasing another button during a drag does not end it.
        if (m_dragging && e->button() == Qt::LeftButton) {
            m_dragging = false;
            releaseMouse();
        }
    }

private:
    static QPlainTextEdit *readOnlyBox(QWidget *parent, const QString &name, const QRect &at)
    {
        auto *box = new QPlainTextEdit(parent);
        box->setObjectName(name);
        box->setReadOnly(true);
        box->setGeometry(at);
        return box;
    }
    static QPushButton *pushButton(QWidget *parent, const QString &name, const QRect &at)
    {
        auto *b = new QPushButton(parent);
        b->setObjectName(name);
        b->setGeometry(at);
        return b;
    }

    // Index 0 closes the form before any guard is taken. For 1 to 3 the panel's content is
    // prepared first and panel index - 1 shown afterwards, even when preparing it failed with a
    // DataError, which is reported here.
    void pictureClicked(int index)
    {
        if (index == 0) {
            closeForm();
            return;
        }
        // showCurrentMessage and prepareSend take no guard of their own because they run under
        // this one.
        HandlerGuard guard(this);
        if (!guard)
            return;
        try {
            if (index == 1)
                showCurrentMessage();
            else if (index == 2)
                fillHistory();
            else
                prepareSend();
        } catch (const DataError &e) {
            NetWindows::failedWrite(e);
        }
        for (int i = 0; i < 3; ++i)
            m_panels[i]->setVisible(i == index - 1);
        if (index == 3)
            m_input->setFocus();
    }

    // ---- panel 1
    void showRow(int at)
    {
        // `at` must be a valid index into m_rows; the callers check for an empty list first.
        m_current = at;
        IcqRow &r = m_rows[at];
        if (vb::Trim(r.read).isEmpty()) {
            // The table is written before the copy. If the write throws, `read` stays blank in
            // m_rows and the caller reports the error.
            ProcessConnection::get()->Execute(QStringLiteral("UPDATE Net_icq SET read = '已读' WHERE rowid = ?"),
                                              {r.rowid});
            r.read = kRead;
        }
        display(r);
    }
    // Fills the boxes without touching the table; marking as read is left to showRow. The unit
    // line is left out when empty, so the head has three or four lines.
    void display(const IcqRow &r)
    {
        QStringList head{r.date, r.netmc};
        if (!r.unit.isEmpty())
            head << r.unit;
        head << r.userName;
        m_head->setPlainText(head.join(QLatin1Char('\n')));
        m_message->setPlainText(r.text);
    }

    void showCurrentMessage()
    {
        // Cleared before reading, so an empty table leaves no old message on the panel.
        m_head->clear();
        m_message->clear();
        m_rows = readRows();
        m_current = -1;
        if (m_rows.isEmpty())
            return;
        // The last row is the fallback when nothing is unread; otherwise the first blank one wins.
        // With five rows of which the third and fifth are unread, `at` becomes 2; with all five
        // read it stays 4.
        int at = int(m_rows.size()) - 1;
        for (int i = 0; i < m_rows.size(); ++i)
            if (vb::Trim(m_rows.at(i).read).isEmpty()) {
                at = i;
                break;
            }
        showRow(at);
    }

    void next()
    {
        HandlerGuard guard(this);
        if (!guard || m_rows.isEmpty())
            return;
        try {
            // A copy, not a reference, because the next line replaces m_rows.
            const IcqRow was = m_current >= 0 ? m_rows.at(m_current) : IcqRow{};
            m_rows = readRows();
            if (m_rows.isEmpty()) {
                m_current = -1;
                return;
            }
            // Used when the message shown before is no longer in the table, for example after
            // deleteRows.
            int at = int(m_rows.size()) - 1;
            for (int i = 0; i < m_rows.size(); ++i) {
                const IcqRow &r = m_rows.at(i);
                // The old position is found again by unit, date and MyId, since rows may have been
                // added or removed since the last read and the old index may point elsewhere.
                if (vb::Trim(r.unit) == vb::Trim(was.unit) && vb::Trim(r.date) == vb::Trim(was.date) &&
                    vb::Trim(r.myId) == vb::Trim(was.myId)) {
                    // Stops at the end: in four rows, index 1 leads to 2, while index 3 gives
                    // qMin(4, 3) and the last message is shown again.
                    at = qMin(i + 1, int(m_rows.size()) - 1);
                    break;
                }
            }
            showRow(at);
        } catch (const DataError &e) {
            NetWindows::failedWrite(e);
        }
    }

    // Pages back in the copy already loaded, without reading the table again. At index 0 it stays
    // on the first message.
    void previous()
    {
        if (m_rows.isEmpty())
            return;
        m_current = qMax(0, m_current - 1);
        display(m_rows.at(m_current));
    }

    // ---- panel 2
    void fillHistory()
    {
        const bool onlyRead = m_filter->text() == kRead;
        QList<Icq::HistoryRow> rows;
        // Reads into its own list and leaves m_rows and m_current alone, so the place in panel 1
        // is kept while the history is looked at.
        ProcessConnection::get()->forEachRow(
            QStringLiteral("SELECT Date, netmc, unit, username, Text, read FROM Net_icq ORDER BY rowid"), {},
            [&](const VariantList &r) {
                if (!onlyRead || r.at(5).toText() == kRead)
                    rows.append({r.at(0).toText(), r.at(1).toText(), r.at(2).toText(), r.at(3).toText(),
                                 r.at(4).toText()});
                return true;
            });
        m_history->setPlainText(Icq::historyText(rows));
    }

    // Deletes what the filter stands for: the read rows, or with the other caption the whole
    // table, unread messages included. m_rows is not reloaded here; next() copes with rows that
    // have gone.
    void deleteRows()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        try {
            QString sql = QStringLiteral("DELETE FROM Net_icq");
            if (m_filter->text() == kRead)
                sql += QStringLiteral(" WHERE read = '已读'");
            ProcessConnection::get()->Execute(sql);
            m_history->clear();
        } catch (const DataError &e) {
            NetWindows::failedWrite(e);
        }
    }

    // ---- panel 3
    void prepareSend()
    {
        // A recipient is proposed only when a message is current and nothing but blanks has been
        // typed, so a text already begun keeps the recipient chosen for it.
        if (m_current < 0 || m_current >= m_rows.size() || !Icq::withoutBlanks(m_input->toPlainText()).isEmpty())
            return;
        const IcqRow &r = m_rows.at(m_current);
        // The sender is looked up by network, operator and unit name among the units online. If
        // there is no match, the selection stays as it is.
        const QList<Icq::UnitRow> sender = readUnits(
            QStringLiteral(" WHERE inline = '1' AND Netmc = ? AND UserName = ? AND Unit = ? LIMIT 1"),
            {r.netmc, r.userName, r.unit});
        if (!sender.isEmpty()) {
            const Icq::UnitRow &u = sender.first();
            // This path must be built by the same function as the entries in refreshRecipients, or
            // the tree would not find it.
            m_to->SelectPath(Icq::operatorPath(u.sjdw, u.netmc, u.unit, u.userName));
        }
    }

    void inputChanged()
    {
        // The setPlainText below raises textChanged again; the flag ends that nested call at once.
        if (m_filtering)
            return;
        const QString text = m_input->toPlainText();
        const QString filtered = Icq::filterInput(text);
        // Unchanged text is not written back, because setPlainText would reset the cursor and the
        // undo history at every key.
        if (filtered == text)
            return;
        m_filtering = true;
        m_input->setPlainText(filtered);
        // setPlainText puts the cursor at the start, which would make further typing go in front
        // of the text.
        m_input->moveCursor(QTextCursor::End);
        m_filtering = false;
    }

    // Runs once from start() and then at every tick. Icq::refresh compares m_known with the
    // operators now online and all units, and yields the changes; each one is passed to the tree
    // with its tag, its path and the full entry list.
    void refreshRecipients()
    {
        try {
            const QList<Icq::UnitRow> online =
                readUnits(QStringLiteral(" WHERE inline = '1' AND trim(coalesce(UserName, '')) <> '' "
                                         "ORDER BY Netmc, Unit"));
            DropEntries entries;
            for (const Icq::UnitRow &r : online) {
                // Position 0 is the path, position 1 the unit id; send() reads the id back from
                // position 1 of the chosen entry.
                auto entry = std::make_shared<VariantList>();
                *entry << Variant(Icq::operatorPath(r.sjdw, r.netmc, r.unit, r.userName)) << Variant(r.unitId);
                entries << entry;
            }
            for (const Icq::TreeChange &c : Icq::refresh(m_known, online, readUnits(QString())))
                m_to->Start(entries, QString::number(c.doTag), c.path);
            m_entries = entries;
        } catch (const DataError &) {
            // The next tick tries again.
        }
    }

    // Checks recipient, own operator name and text in that order, and each failure returns with
    // the typed text kept, except that a text of blanks only is emptied. Past these checks the
    // input is cleared whether the message went out or the unit was offline.
    void send()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        if (vb::Trim(m_to->Text()).isEmpty()) {
            mOften::ShowMessageBox(QStringLiteral("请输入要发送的对象"), 10, MsgStyle::Information,
                                   QStringLiteral("请注意"));
            return;
        }
        const QString operatorName = shared(HubSys::OperatorName);
        if (operatorName.isEmpty()) {
            mOften::ShowMessageBox(QStringLiteral("你所登陆的用户名已不存在！"), 10, MsgStyle::Information,
                                   QStringLiteral("警告"));
            return;
        }
        // Serves only to test for an empty message; what is sent is the text as typed, blanks
        // included.
        const QString bare = Icq::withoutBlanks(m_input->toPlainText());
        if (bare.isEmpty()) {
            mOften::ShowMessageBox(QStringLiteral("请确定你要输入的内容"), 10, MsgStyle::Information,
                                   QStringLiteral("请注意"));
            m_input->setPlainText(bare);
            m_input->setFocus();
            return;
        }
        // No tick may change the tree while the choice is being read from it.
        m_timer->setEnabled(false);
        const DropEntries chosen = m_to->checkItem();
        // No choice, a null entry or one without a second value gives an empty id, which skips the
        // query below and ends in the offline popup.
        const QString unitId = chosen.isEmpty() || !chosen.first() || chosen.first()->size() < 2
                                   ? QString()
                                   : chosen.first()->at(1).toText();
        // Not queued for a unit that is offline: the client would keep it.
        bool online = false;
        // Asked from the table again because the tree is only as recent as the last tick.
        if (!unitId.isEmpty())
            ProcessConnection::get()->forEachRow(
                QStringLiteral("SELECT 1 FROM Login_Unit WHERE UnitID = ? AND inline = '1' LIMIT 1"), {unitId},
                [&](const VariantList &) {
                    online = true;
                    // One row is enough to know that the unit is online.
                    return false;
                });
        if (!online) {
            KVTsay::startPopup(2, 3, QStringLiteral("该公司没有在线"), 1000);
        } else {
            Icq::Outgoing m;
            m.unitId = unitId;
            m.identity = RowIdentity::next(RowIdentity::DateForm::DateTime);
            m.text = m_input->toPlainText();
            m.companyName = shared(HubSys::CompanyName);
            m.networkName = shared(HubSys::NetworkName);
            m.operatorName = operatorName;
            m.sentAt = vb::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            say(QString::fromLatin1(HubLabel::Net), Variant(QStringLiteral("0")), Variant(QStringLiteral("Net_icq")),
                Variant(Icq::recordText(m)));
        }
        m_input->clear();
        // If the form was closed in the meantime, onClosing has already stopped the timer and it
        // must stay stopped.
        if (!isClosing())
            m_timer->setEnabled(true);
    }

    QFrame *m_panels[3] = {};
    QPlainTextEdit *m_head = nullptr;
    QPlainTextEdit *m_message = nullptr;
    QPushButton *m_prev = nullptr;
    QPushButton *m_next = nullptr;
    QPlainTextEdit *m_history = nullptr;
    QPushButton *m_filter = nullptr;
    QPushButton *m_delete = nullptr;
    DropTree *m_to = nullptr;
    QPlainTextEdit *m_input = nullptr;
    QPushButton *m_send = nullptr;
    std::shared_ptr<KVTtimer> m_timer;
    QList<IcqRow> m_rows;
    // Index into m_rows of the message on panel 1, or -1 when there is none. Both have to change
    // together.
    int m_current = -1;
    // The operators known from the last refresh, against which the next one works out its changes.
    QList<Icq::KnownOperator> m_known;
    DropEntries m_entries;
    QPoint m_dragOffset;
    bool m_dragging = false;
    // True only while inputChanged writes the filtered text back.
    bool m_filtering = false;
};

} // namespace

// Everything else here sits in an unnamed namespace, so the form can be reached from outside only
// through this registration under kProgId.
void registerPlumeICQ()
{
    registerForm<FrmICQ>(kProgId);
}
