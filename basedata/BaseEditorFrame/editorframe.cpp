/*
 * Builds a record editor from an EditorSpec: a list with a locate box on top and a foldable edit
 * frame below, run either as an editor or as a picker. Lists are read on a worker by readList(),
 * handed over as m_rs, then announced through a callback and listShown(). While m_reading is set
 * the commands are refused and later steps wait in afterList(). A write is checked by runSteps(),
 * can be compared with the table by reread(), is filled in by writeBoxes() and stored by save(). A
 * notice set by setPending() goes out at the start of the next read.
 */
#include "editorframe.h"

#include "common/moften.h"
#include "common/pickerrequest.h"
#include "common/rightsstring.h"
#include "core/MenuTable/menutable.h"
#include "controls/JobRunner/jobrunner.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "platform/units.h"
#include "print/PrintPanel/printhost.h"
#include "platform/vbhelpers.h"
#include "platform/windowhandles.h"
#include "core/PlumeMemory/clsmemory.h"
#include "platform/rowidentity.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/textrule.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// Colour numbers in the form Units::vbColor takes; each use goes through that call and not
// straight into a QColor.
constexpr qint64 FormColour = 16764800;
constexpr qint64 BoxTextColour = 0xC00000;
constexpr qint64 UnderlineColour = 0x80FFFF;

int px(int twips) { return Units::twipsToPixels(twips); }

// Characters that end a unit name's start: digits, point, minus, "=", blank.
bool isUnitBreak(QChar c)
{
    return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('=') || c.isSpace();
}

} // namespace

QString editorCharSet(BoxChars chars)
{
    switch (chars) {
    case BoxChars::Full:
        return CharSets::Full;
    case BoxChars::Basic:
        return CharSets::Basic;
    case BoxChars::Accounts:
        return CharSets::Accounts;
    case BoxChars::None:
        break;
    }
    return QString();
}

EditorFrame::EditorFrame(const EditorSpec &spec) : ComponentForm(Kind::Work), m_spec(spec)
{
    setObjectName(m_spec.formName);
    setWindowTitle(m_spec.caption);
    buildControls();
}

// Runs once from the constructor, after m_spec is set, because captions, box count and lengths
// come from the spec. The list control is not made here; setListControl() puts it in later.
void EditorFrame::buildControls()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Units::vbColor(FormColour));
    setPalette(pal);
    setAutoFillBackground(true);

    auto button = [this](QWidget *parent, const char *name, const QString &caption) {
        auto *b = new KVTbutton::Button(parent);
        b->setObjectName(QLatin1String(name));
        b->setCaption(caption);
        b->setBorderStyle(0);
        b->setBackColor(Units::vbColor(FormColour));
        return static_cast<ButtonCore *>(b);
    };
    auto makeBox = [this](QWidget *parent, int index) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("txtDat_%1").arg(index));
        QFont f = e->font();
        f.setPointSize(11);
        e->setFont(f);
        QPalette p = e->palette();
        p.setColor(QPalette::Text, Units::vbColor(BoxTextColour));
        e->setPalette(p);
        e->setMouseTracking(true);
        e->installEventFilter(this);
        // The index is captured here while eventFilter() finds it by position in m_boxes, so both
        // agree only as long as boxes are created in rising index order, the locate box first.
        connect(e, &QLineEdit::textChanged, this, [this, index] { boxEdited(index); });
        m_boxes.append(e);
        return e;
    };
    auto makeLabel = [this](QWidget *parent, int index, const QString &text) {
        auto *l = new QLabel(text, parent);
        l->setObjectName(QStringLiteral("LabelSay_%1").arg(index));
        m_labels.append(l);
        return l;
    };

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(px(100), px(100), px(100), px(100));
    // Never smaller than the boxes need: squeezed rows would overlap.
    outer->setSizeConstraint(QLayout::SetMinimumSize);

    m_frame1 = new QFrame(this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    auto *v1 = new QVBoxLayout(m_frame1);
    v1->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    CmdSele = button(m_frame1, "CmdSele", QStringLiteral("选择(&S)"));
    CmdPrint = button(m_frame1, "CmdPrint", QStringLiteral("打印(&P)"));
    CmdEdit = button(m_frame1, "CmdEdit", QStringLiteral("展开(&O)"));
    CmdClose = button(m_frame1, "CmdClose", QStringLiteral("关闭(&C)"));
    QLabel *locLabel = makeLabel(m_frame1, 0, QStringLiteral("定 位:"));
    QLineEdit *locBox = makeBox(m_frame1, 0);
    locBox->setToolTip(m_spec.locateTip);
    row->addWidget(locLabel);
    row->addWidget(locBox, 1);
    for (ButtonCore *b : {CmdSele, CmdPrint, CmdEdit, CmdClose}) {
        b->setFixedSize(px(900), px(375));
        row->addWidget(b);
    }
    v1->addLayout(row);
    outer->addWidget(m_frame1, 1);

    m_frameEdit = new QFrame(this);
    m_frameEdit->setObjectName(QStringLiteral("FrameEdit"));
    auto *grid = new QGridLayout(m_frameEdit);
    // Spec box i becomes control i + 1, since control 0 is the locate box; code that goes from a
    // control back to its spec uses boxes.at(index - 1). Two label and box pairs share a grid row:
    // i = 3 goes to row 1, label in column 2 and box in column 3.
    for (int i = 0; i < m_spec.boxes.size(); ++i) {
        const EditorBox &b = m_spec.boxes.at(i);
        QLabel *l = makeLabel(m_frameEdit, i + 1, b.label);
        QLineEdit *e = makeBox(m_frameEdit, i + 1);
        if (b.maxLength > 0)
            e->setMaxLength(b.maxLength);
        grid->addWidget(l, i / 2, (i % 2) * 2);
        grid->addWidget(e, i / 2, (i % 2) * 2 + 1);
    }
    auto *cmds = m_commands = new QHBoxLayout;
    CmdAdd = button(m_frameEdit, "CmdAdd", QStringLiteral("增加(&A)"));
    CmdDel = button(m_frameEdit, "CmdDel", QStringLiteral("删除(&D)"));
    CmdChange = button(m_frameEdit, "CmdChange", QStringLiteral("修改(&E)"));
    cmds->addStretch();
    for (ButtonCore *b : {CmdAdd, CmdDel, CmdChange}) {
        b->setFixedSize(px(900), px(375));
        cmds->addWidget(b);
    }
    // The buttons take the first row below the boxes, across all four columns. With 5 boxes, rows
    // 0 to 2 are used and (5 + 1) / 2 = 3.
    grid->addLayout(cmds, (int(m_spec.boxes.size()) + 1) / 2, 0, 1, 4);
    outer->addWidget(m_frameEdit);
    m_frameEdit->hide();

    // One underline for each frame, kept out of the layouts because eventFilter() moves it under
    // the focused box. It has to be a child of the same frame as the box, as its position is given
    // in that frame's coordinates.
    for (int i = 0; i < 2; ++i) {
        m_lin[i] = new QFrame(i == 0 ? m_frame1 : m_frameEdit);
        m_lin[i]->setObjectName(QStringLiteral("Lin_%1").arg(i));
        m_lin[i]->setAutoFillBackground(true);
        QPalette p = m_lin[i]->palette();
        p.setColor(QPalette::Window, Units::vbColor(UnderlineColour));
        m_lin[i]->setPalette(p);
        m_lin[i]->hide();
    }

    // Print is bound through onCommand() and so ignored during a read, and pick() makes the same
    // test itself. Unfolding and closing stay possible while a list is being read.
    connect(CmdSele, &ButtonCore::Click, this, [this] { pick(); });
    connect(CmdEdit, &ButtonCore::Click, this, [this] { setExpanded(!m_expanded); });
    connect(CmdClose, &ButtonCore::Click, this, [this] { closeClicked(); });
    onCommand(CmdPrint, [this] { printList(); });
    m_print = new PrintHost(this);
    m_print->setRefresh([this] { reload(0, QString()); });

    m_jobs = new JobRunner(this);
    m_jobs->setText(QStringLiteral("正在读取%1").arg(m_spec.caption));
    m_jobs->setFailed([this](const QString &why) {
        // The list shown before stays (or none, on a first read).
        setReading(false);
        mOften::ShowMessageBox(why, 10, 48, QStringLiteral("请注意"));
        // Called after a failed read as well, so that steps queued by afterList() and a waiting
        // locate are still carried out, against the earlier list.
        listShown();
    });
}

// Starts a read and returns at once; m_rs is replaced later on the painting thread, after which
// shown() and then listShown() run. Code that needs the new list belongs in shown or afterList(),
// not after this call. onWorker runs on the job's side before the handover, so it must work on the
// recordset it is given and leave widgets alone.
void EditorFrame::readList(const QString &sql, const VariantList &params, bool batch, std::function<void()> shown,
                           std::function<void(Recordset &)> onWorker)
{
    // The write before this read is committed: said now, a window closed
    // during the read loses no notice.
    sayPending();
    // m_listLive counts for one read only: taking it resets it, so the next read disables the list
    // control again unless the flag is set anew.
    const bool listLive = std::exchange(m_listLive, false);
    if (isClosing())
        return;
    setReading(true, listLive);
    // Fetched before the job starts, so that the finished recordset can be tied to this connection
    // and not to the one it was opened on.
    const std::shared_ptr<Connection> writer = ProcessConnection::get();
    QThread *painting = thread();
    // save() calls UpdateBatch() on the list when m_spec.batch is set, which needs a list opened
    // with the batch lock.
    const LockType lock = batch ? LockType::BatchOptimistic : LockType::Optimistic;
    m_jobs->run(
        Jobs::Kind::Read,
        [sql, params, lock, writer, painting, onWorker = std::move(onWorker)](Jobs::Context &ctx) {
            auto rs = std::make_shared<Recordset>();
            rs->Open(sql, ProcessConnection::get(), lock, params);
            if (onWorker) {
                ctx.check();
                onWorker(*rs);
            }
            // Edited on the painting thread, written through the process
            // connection: nothing handed back points at the job's reader.
            rs->setActiveConnection(writer);
            // Last step of the job: a Qt object can only be pushed to another thread by the thread
            // it lives on, so the painting thread could not fetch it afterwards.
            rs->moveToThread(painting);
            return rs;
        },
        [this, shown = std::move(shown)](std::shared_ptr<Recordset> rs) {
            // The list control still points at the list before until shown()
            // starts it on the new one: kept alive until then.
            std::shared_ptr<Recordset> before = std::exchange(m_rs, std::move(rs));
            m_listData.setCn(m_rs->ActiveConnection());
            m_listData.setRs(m_rs);
            // Comes after m_rs is replaced because setReading() asks listEmpty() whether printing
            // is possible; the other way round it would judge the old list.
            setReading(false);
            if (!isClosing()) {
                shown();
                listShown();
            }
            release(std::move(before));
        });
}

// Takes over the caller's share of a list. If another holder remains, dropping this share is
// enough and the last holder frees the rows.
void EditorFrame::release(std::shared_ptr<Recordset> list)
{
    // A list of 100,000 rows takes tens of milliseconds to free: when
    // nothing else holds it, that happens on a pool thread.
    if (!list || list.use_count() > 1)
        return;
    // Ends the tie to the painting thread, which Qt requires before another thread may destroy the
    // object.
    list->moveToThread(nullptr);
    QThreadPool::globalInstance()->start([list = std::move(list)]() mutable { list.reset(); });
}

// Runs fn at once when no read is going on, otherwise queues it for listShown(). The caller cannot
// tell which happened, so fn must not refer to locals of the caller.
void EditorFrame::afterList(std::function<void()> fn)
{
    if (m_reading)
        m_afterList.append(std::move(fn));
    else
        fn();
}

// Runs the queued steps in the order they came. The queue is taken out first, so a step added
// meanwhile cannot disturb the loop. If the form starts closing, the steps left over are dropped.
void EditorFrame::listShown()
{
    QList<std::function<void()>> waiting = std::exchange(m_afterList, {});
    while (!waiting.isEmpty() && !isClosing()) {
        waiting.takeFirst()();
        if (m_reading) {
            // A waiting step read the list again: the rest waits for that.
            m_afterList = waiting + m_afterList;
            return;
        }
    }
    // Locating comes last, with the text as it stands now: several edits during one read lead to a
    // single search.
    if (std::exchange(m_locateWaits, false) && !isClosing())
        locateTyped(box(0)->text());
}

// Switches the form between reading and ready. Disabling the edit frame disables its boxes and its
// add, delete and change buttons with it. listLive keeps the list control usable during the read.
void EditorFrame::setReading(bool on, bool listLive)
{
    m_reading = on;
    if (m_list)
        m_list->setEnabled(!on || listLive);
    m_frameEdit->setEnabled(!on);
    CmdSele->setEnabled(!on);
    CmdPrint->setEnabled(!on && !listEmpty());
}

// Binds a command so that it does nothing during a read or when the guard refuses. For CmdAdd the
// right is asked again at the click, on top of the enabled state applyMode() set earlier.
void EditorFrame::onCommand(ButtonCore *b, std::function<void()> f)
{
    connect(b, &ButtonCore::Click, this, [this, b, f = std::move(f)] {
        HandlerGuard guard(this);
        if (guard && !m_reading && (b != CmdAdd || mayAdd()))
            f();
    });
}

bool EditorFrame::mayAdd() const
{
    // Opened to edit, the start menu has checked the editor's right; a
    // picker adds a record only for an operator who holds it too.
    if (m_editMode)
        return true;
    return RightsString::allows(sysText(HubSys::OperatorRights),
                                MenuTable::RightCodeForProgId(m_spec.progId, QString::fromUtf8(Pickers::EditTag)));
}

void EditorFrame::addCommand(ButtonCore *b)
{
    b->setFixedSize(px(900), px(375));
    m_commands->addWidget(b);
}

// Inserts the list above the locate row with all spare height. The layout makes w a child of
// m_frame1, which then owns it.
void EditorFrame::setListControl(QWidget *w)
{
    m_list = w;
    auto *v = static_cast<QVBoxLayout *>(m_frame1->layout());
    v->insertWidget(0, w, 1);
}

// The order matters: the link is loaded before it is asked for caller and tag, and the tag is
// taken before applyMode() reads m_callTag.
void EditorFrame::start()
{
    loadLink();
    m_callHwnd = link()->Call_Hwnd();
    takeTag(link()->CallTag());
    applyMode();
    // The size is set before the move because centring uses width(): on a 1920 pixel wide area a
    // form of 800 starts 560 from the left edge.
    resize(sizeHint());
    if (QScreen *s = QApplication::primaryScreen())
        move(s->availableGeometry().x() + (s->availableGeometry().width() - width()) / 2, px(m_spec.topTwips));
    firstLoad();
    // firstLoad() may already have led to closing, and a closing form must not be shown.
    if (!isClosing())
        show();
}

// Edit mode allows deleting and changing and hides the select button; with another tag the form is
// a picker and can at most add. Called again whenever the form is activated, as the tag may differ
// then.
void EditorFrame::applyMode()
{
    m_editMode = m_callTag == QString::fromUtf8(Pickers::EditTag);
    CmdSele->setVisible(!m_editMode);
    CmdDel->setEnabled(m_editMode);
    CmdChange->setEnabled(m_editMode);
    CmdAdd->setEnabled(mayAdd());
}

// Sends the chosen record to the window that opened the picker. An absent answerText() means there
// is nothing to answer with, so neither the message nor afterPick() follows.
void EditorFrame::pick()
{
    HandlerGuard guard(this);
    if (!guard || m_editMode || m_reading)
        return;
    const std::optional<QString> text = answerText();
    if (!text)
        return;
    say(QString::fromLatin1(HubLabel::Select), Variant(int(m_callHwnd)), Variant(answerTag()), Variant(*text));
    afterPick();
}

void EditorFrame::onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three)
{
    bool ok = false;
    const qint32 to = one.toInt32(&ok);
    // The message goes to every listener, so the first value must name this window; zero or a
    // value that is no number matches none.
    const bool mine = ok && to != 0 && to == link()->hwnd();
    if (HubLabel::is(label, HubLabel::Active)) {
        // An activation for another window ends here and is not passed to the base class.
        if (!mine)
            return;
        // The caller and the tag may have changed since the form was last used, so both are read
        // afresh before the mode is applied and the form comes up.
        link()->readStore();
        m_callHwnd = link()->Call_Hwnd();
        takeTag(link()->CallTag());
        applyMode();
        onActivated();
        showAgain();
    } else {
        ComponentForm::onHubMessage(label, one, two, three);
    }
}

void EditorFrame::printList()
{
    // PrintHost refuses while a preview is open anywhere, minimises and
    // disables the form until the preview says PrintOff (then reloads the
    // list) and stores the layout on PrintSave.
    if (listEmpty() || m_reading || m_spec.printKey.isEmpty())
        return;
    PrintRequest r;
    r.documentType = m_spec.printKey;
    r.records = m_rs;
    // The index line shows the locate text, or the spec's word for the whole list when that box is
    // empty.
    if (!m_spec.printIndexCaption.isEmpty())
        r.header = {m_spec.printIndexCaption, boxText(0).isEmpty() ? m_spec.printAllWord : boxText(0)};
    r.columnTitles = m_spec.printCaptions;
    r.fields = m_spec.printFieldList();
    r.title1 = sysText(HubSys::CompanyName);
    r.title2 = m_spec.printTitle;
    r.name = sysText(HubSys::OperatorName);
    m_print->print(r);
}

QString EditorFrame::boxText(int index) const
{
    QLineEdit *e = box(index);
    return e ? e->text().trimmed() : QString();
}

// Shows the message, then moves the focus to the list, to a box, or nowhere when m.focus is
// another negative value. Returns the user's answer.
int EditorFrame::message(const EditorMessage &m)
{
    const int answer = mOften::ShowMessageBox(m.text, 10, m.style, m.title);
    if (m.focus == EditorMessage::Tree)
        focusList();
    else if (m.focus >= 0)
        focusBox(m.focus);
    return answer;
}

void EditorFrame::focusBox(int index)
{
    if (m_reading) {
        // The edit frame is disabled until the list is there.
        afterList([this, index] { focusBox(index); });
        return;
    }
    // A box in the folded edit frame is not visible and gets no focus.
    if (QLineEdit *e = box(index); e && e->isVisible())
        e->setFocus();
}

// Notes which record a write concerns; sayPending() tells the others at the next readList(). Only
// one notice is held, so a second call replaces the first, and two empty strings withdraw it.
void EditorFrame::setPending(const QString &command, const QString &id)
{
    m_pendingCmd = command;
    m_pendingId = id;
}

void EditorFrame::sayPending()
{
    // Copied and cleared before sending, so the same notice cannot go out twice even if say()
    // leads back here. It is cleared as well when there is nothing to send.
    const QString cmd = m_pendingCmd, id = m_pendingId;
    m_pendingCmd.clear();
    m_pendingId.clear();
    if (!cmd.isEmpty() && !id.isEmpty() && !m_spec.netWord.isEmpty())
        say(QString::fromLatin1(HubLabel::Net), Variant(cmd), Variant(m_spec.netWord), Variant(id));
}

void EditorFrame::saveFailed(const QString &why)
{
    // The write did not happen, so its notice must not go out with the next read.
    setPending(QString(), QString());
    mOften::ShowMessageBox(why, 10, 48, QStringLiteral("请注意"));
}

QString EditorFrame::sysText(int number) const
{
    return shared(number).trimmed();
}

int EditorFrame::DuplicateCount(const QString &column, const QString &text, bool nonEmptyOnly) const
{
    // The column is the member's own (from its spec), never typed text.
    // A row counts when its value with the blanks around it trimmed (SQL's
    // trim: spaces) equals the typed text by the text rule. Asked of every
    // row that is a pass over the table; the rows that can count are found
    // through the column's own index instead, which orders and compares by
    // the rule: the value itself, the value followed by blanks (from
    // "text " up to "text!"), a value that starts with a blank (from " " up
    // to "!"), and Null for an empty text. These are apart from each other,
    // so their counts add up; each row found still passes the whole test.
    const QString typed = text.trimmed();
    // ?1 is a numbered parameter, so the typed text is bound once and used by every sub-count. ?2
    // and ?3 are bound only for a non-empty text, in the same branch that adds their condition.
    QString test = TextRule::sql(QStringLiteral("trim(coalesce(%1, ''))").arg(column)) + QStringLiteral(" = ?1");
    if (nonEmptyOnly)
        test += QStringLiteral(" AND trim(coalesce(%1, '')) <> ''").arg(column);
    auto rows = [&](const QString &where) {
        return QStringLiteral("(SELECT count(*) FROM %1 WHERE %2 AND %3)").arg(m_spec.table, where.arg(column), test);
    };
    QStringList counts{rows(QStringLiteral("%1 = ?1 COLLATE NOCASE")),
                       rows(QStringLiteral("%1 >= ' ' COLLATE NOCASE AND %1 < '!' COLLATE NOCASE"))};
    VariantList params{Variant(typed)};
    if (typed.isEmpty()) {
        counts << rows(QStringLiteral("%1 IS NULL"));
    } else {
        // "!" is the character right after the blank, so for "ab" this range holds "ab " and "ab
        // x". The latter is then dropped by the trimmed comparison in test.
        counts << rows(QStringLiteral("%1 >= ?2 COLLATE NOCASE AND %1 < ?3 COLLATE NOCASE"));
        params << Variant(typed + QLatin1Char(' ')) << Variant(typed + QLatin1Char('!'));
    }
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT ") + counts.join(QStringLiteral(" + ")), params);
    return sd.Rs()->value(0).toInt32();
}

// Compares as numbers as soon as one side is numeric, so a stored 1.5 equals a typed "1.50";
// otherwise the texts must match exactly, including case.
bool EditorFrame::sameValue(const Variant &a, const Variant &b)
{
    if (a.isNumeric() || b.isNumeric())
        return vb::Val(a.toText()) == vb::Val(b.toText());
    return a.toText() == b.toText();
}

void EditorFrame::setExpanded(bool on)
{
    // Set first, because sizeHint() below picks the height by it.
    m_expanded = on;
    m_frameEdit->setVisible(on);
    CmdEdit->setCaption(on ? QStringLiteral("收敛(&O)") : QStringLiteral("展开(&O)"));
    // The member's height, on the form's frame when the main window holds it.
    updateGeometry();
    QWidget *frame = WindowHandles::frameOf(this);
    // Adds only the difference, which keeps the frame's own border: a form 300 high that wants 420
    // makes a frame of 330 grow to 450. A minimised frame keeps its size.
    if (!frame->isMinimized())
        frame->resize(frame->width(), frame->height() + sizeHint().height() - height());
}

QSize EditorFrame::sizeHint() const
{
    return {px(m_spec.widthTwips), px(m_expanded ? m_spec.expandedHeightTwips : m_spec.collapsedHeightTwips)};
}

void EditorFrame::minimise()
{
    WindowHandles::frameOf(this)->showMinimized();
}

void EditorFrame::showAgain()
{
    QWidget *frame = WindowHandles::frameOf(this);
    if (frame->isMinimized())
        frame->showNormal();
    show();
    frame->show();
    frame->raise();
}

// Enter walks through the boxes and returns to the locate box after the last one. With the edit
// frame folded it stays at the locate box, as the others cannot be seen.
int EditorFrame::nextBox(int index) const
{
    return m_expanded && index + 1 < boxCount() ? index + 1 : 0;
}

bool EditorFrame::refusedKey(int index, const QString &text) const
{
    const BoxChars chars = index == 0 ? m_spec.locateTyped : m_spec.boxes.at(index - 1).typed;
    return !text.isEmpty() && mOften::ContainsAnyChar(text, editorCharSet(chars));
}

// Checks the whole text after each change, which also covers pasted text and text set by code that
// never passed the key filter. A text that breaks its box's rule is emptied completely, not
// trimmed to the valid part.
void EditorFrame::boxEdited(int index)
{
    // clear() below emits textChanged again; without this flag the locate and onBoxChanged() would
    // run twice for one edit.
    if (m_settingText)
        return;
    QLineEdit *e = box(index);
    const BoxChars emptied = index == 0 ? m_spec.locateEmptied : m_spec.boxes.at(index - 1).emptied;
    const QString t = e->text().trimmed();
    bool clear = mOften::ContainsAnyChar(t, editorCharSet(emptied));
    const QString raw = e->text();
    switch (index > 0 ? m_spec.boxes.at(index - 1).kind : BoxKind::Text) {
    case BoxKind::Text:
        break;
    case BoxKind::Decimal:
    case BoxKind::DecimalText:
        clear = clear || (!t.isEmpty() && (t.contains(QLatin1Char('-')) || !vb::IsNumeric(t)));
        break;
    case BoxKind::SignedDecimal:
        // A lone minus is let through, since it is the first key of a negative number.
        clear = clear || (!t.isEmpty() && t != QLatin1String("-") && !vb::IsNumeric(t));
        break;
    case BoxKind::UnitName:
        // Looks at the untrimmed text, because a leading blank is itself refused and trimming
        // would hide it.
        clear = clear || (!raw.isEmpty() && isUnitBreak(raw.at(0)));
        break;
    }
    if (clear && !e->text().isEmpty()) {
        m_settingText = true;
        e->clear();
        m_settingText = false;
    }
    if (index == 0) {
        if (m_reading)
            m_locateWaits = true;
        else
            locateTyped(e->text());
    }
    onBoxChanged(index);
}

bool EditorFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The cast is only used to compare pointers, so it does no harm for an object that is not a
    // line edit: that one is not found and goes to the base class.
    const int index = int(m_boxes.indexOf(static_cast<QLineEdit *>(watched)));
    if (index < 0)
        return ComponentForm::eventFilter(watched, event);
    QLineEdit *e = m_boxes.at(index);
    switch (event->type()) {
    case QEvent::FocusIn: {
        // Delayed until the event loop runs again, because the mouse press that brought the focus
        // would otherwise set the cursor and undo the selection. Tied to e, the call lapses if the
        // box is destroyed first.
        QTimer::singleShot(0, e, [e] { e->selectAll(); });
        QFrame *lin = m_lin[index == 0 ? 0 : 1];
        if (lin->parentWidget() == e->parentWidget()) {
            lin->setGeometry(e->x(), e->y() + e->height(), e->width(), 2);
            lin->show();
            lin->raise();
        }
        if (QLabel *l = label(index)) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, Units::systemColor(1));
            l->setPalette(p);
        }
        break;
    }
    case QEvent::FocusOut:
        if (QLabel *l = label(index)) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, Qt::black);
            l->setPalette(p);
        }
        onBoxLeft(index);
        break;
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(event);
        const QString t = k->text();
        // Keys without printable text, such as arrows and Backspace, skip the filters so that
        // editing keeps working.
        if (t.isEmpty() || !t.at(0).isPrint())
            break;
        if (refusedKey(index, t))
            return true;
        int code = t.at(0).unicode();
        switch (index > 0 ? m_spec.boxes.at(index - 1).kind : BoxKind::Text) {
        case BoxKind::Text:
            break;
        case BoxKind::Decimal:
        case BoxKind::DecimalText:
            mOften::FilterDecimalKey(e->text(), code);
            break;
        case BoxKind::SignedDecimal:
            mOften::FilterSignedDecimalKey(e->text(), code, e->cursorPosition());
            break;
        case BoxKind::UnitName:
            if (isUnitBreak(t.at(0)))
                code = 0;
            break;
        }
        // Zero marks a refused key, and returning true keeps it from the box. Other values of code
        // are not passed on; the box gets the original key.
        if (code == 0)
            return true;
        break;
    }
    case QEvent::KeyRelease: {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            const int next = nextBox(index);
            if (next >= 0)
                focusBox(next);
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(event);
        const double y = Units::pixelsToTwips(int(m->globalPosition().y()));
        // Focus follows the pointer, but only after 20 twips of vertical travel since the last
        // time and only while this is the active window, so a slight tremor does not take the
        // focus back to this box.
        if (std::abs(y - m_lastPointerHeight) >= 20 && memo() && memo()->ActiveWindow_Hwnd() == link()->hwnd()) {
            m_lastPointerHeight = y;
            e->setFocus();
        }
        break;
    }
    default:
        break;
    }
    return ComponentForm::eventFilter(watched, event);
}

void EditorFrame::resizeEvent(QResizeEvent *event)
{
    ComponentForm::resizeEvent(event);
    if (!isMinimized())
        layoutFrames();
}

// Nothing to place here, as the layouts from buildControls() size both frames.
void EditorFrame::layoutFrames() {}

// Also true before the first read, when there is no recordset yet, so callers may use it as their
// null test for m_rs.
bool EditorFrame::listEmpty() const
{
    return !m_rs || !m_rs->isOpen() || m_rs->RecordCount() == 0;
}

// Brings the list back to the record shown in the boxes before work is done on it. With an empty
// m_shownId the current row is kept. False means there is no row to work on.
bool EditorFrame::onShownRecord()
{
    if (listEmpty())
        return false;
    if (!m_shownId.isEmpty())
        gotoId(m_shownId);
    return !m_rs->Eof() && !m_rs->Bof();
}

QString EditorFrame::currentId() const
{
    if (listEmpty() || m_rs->Eof() || m_rs->Bof())
        return QString();
    return m_rs->value(m_spec.idColumn).toText().trimmed();
}

// Moves the list to the row with this id. Stored ids are trimmed before comparing but id is not,
// so pass it trimmed. The search reads rows by number and moves the position only on a match.
bool EditorFrame::gotoId(const QString &id)
{
    if (listEmpty())
        return false;
    if (!m_rs->Eof() && !m_rs->Bof() && m_rs->value(m_spec.idColumn).toText().trimmed() == id)
        return true;
    const int col = m_rs->FieldIndex(m_spec.idColumn);
    for (int r = 0; r < m_rs->RecordCount(); ++r)
        if (m_rs->valueAt(r, col).toText().trimmed() == id) {
            // Row numbers count from 0, positions from 1: row 0 is position 1.
            m_rs->setAbsolutePosition(r + 1);
            return true;
        }
    return false;
}

QStringList EditorFrame::boxColumns() const
{
    QStringList out;
    for (const EditorBox &b : m_spec.boxes)
        if (!b.column.isEmpty())
            out << b.column;
    return out;
}

// The value to be stored for an edit box; index must be 1 or more, as the locate box has no
// column. A Decimal box that is empty or not numeric gives 0, whereas the other kinds stay trimmed
// text.
Variant EditorFrame::boxValue(int index) const
{
    const QString t = boxText(index);
    if (m_spec.boxes.at(index - 1).kind == BoxKind::Decimal)
        return Variant(vb::IsNumeric(t) ? vb::Val(t) : 0.0);
    return Variant(t);
}

// Tells whether the current record is used in lines of either table, and says so to the user. A
// failed query also returns true, so a record is not taken as unused when the question could not
// be answered.
bool EditorFrame::namedByLines()
{
    // The columns come from the member's spec, never from typed text; the
    // lines compare them as they compare codes, without regard to case.
    QStringList tests;
    VariantList params;
    for (const LineReference &r : std::as_const(m_spec.namedByLines)) {
        const QString code = stored(r.record).toText().trimmed();
        if (code.isEmpty())
            continue;
        QString where = r.line + QStringLiteral(" = ?");
        VariantList values{code};
        // ifnull makes a missing value in the line equal to an empty one in the record.
        if (!r.alsoLine.isEmpty()) {
            where += QStringLiteral(" AND ifnull(%1, '') = ?").arg(r.alsoLine);
            values << stored(r.alsoRecord).toText().trimmed();
        }
        for (const char *table : {"warehouse", "warehouse_cg"}) {
            tests << QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2)").arg(QLatin1String(table), where);
            // The values are added once for each table, in the order of the question marks: a code
            // with a second value gives code, second, code, second.
            params += values;
        }
    }
    if (tests.isEmpty())
        return false;
    bool named = false;
    try {
        ProcessConnection::get()->forEachRow(QStringLiteral("SELECT ") + tests.join(QStringLiteral(" OR ")), params,
                                             [&](const VariantList &row) {
                                                 named = row.value(0).toInt64() != 0;
                                                 return false;
                                             });
    } catch (const DataError &e) {
        saveFailed(e.message());
        return true;
    }
    if (named)
        message({QStringLiteral("该%1已被单据或草稿使用，不能删除！").arg(m_spec.inUseWord), QStringLiteral("请注意"), 64,
                 EditorMessage::Unchanged});
    return named;
}

// Reads the current row without a test, so the list must stand on a record. The HeldTwice and
// Duplicates steps call it only when not adding, which lets a first record be added to an empty
// list.
Variant EditorFrame::stored(const QString &column) const
{
    return m_rs->value(column);
}

bool EditorFrame::unchanged() const
{
    for (int i = 1; i < boxCount(); ++i) {
        const QString &col = m_spec.boxes.at(i - 1).column;
        if (col.isEmpty())
            continue;
        Variant s = stored(col);
        // Box texts come trimmed, so blanks around a stored text must not count as a change.
        if (s.isText())
            s = Variant(s.toText().trimmed());
        if (!sameValue(s, boxValue(i)))
            return false;
    }
    return extraUnchanged();
}

bool EditorFrame::networked() const
{
    return !sysText(HubSys::NetworkId).isEmpty();
}

QString EditorFrame::newId() const
{
    return RowIdentity::next();
}

// Runs the spec's checks in the order given and stops at the first that fails, after its message
// if it has one. Returns true when the write may go ahead. adding tells a new record from a change
// of the current one.
bool EditorFrame::runSteps(const QList<EditorStep> &steps, bool adding)
{
    auto duplicateAt = [this, adding](int rule) {
        EditorMessage m = m_spec.unique.at(rule).duplicate;
        if (!adding) {
            m.style = 64;
            // uniqueChangeTexts runs parallel to unique; value() gives an empty text for a missing
            // entry, and then the wording for adding stays.
            if (const QString t = m_spec.uniqueChangeTexts.value(rule); !t.isEmpty())
                m.text = t;
        }
        return m;
    };
    for (EditorStep step : steps) {
        switch (step) {
        case EditorStep::Required:
            for (const RequiredRule &r : m_spec.required)
                for (int b : r.boxes)
                    if (boxText(b).isEmpty()) {
                        if (!r.message.silent())
                            message(r.message);
                        return false;
                    }
            break;
        case EditorStep::Path:
            if (categoryPath().isEmpty()) {
                message(m_spec.pathMissing);
                return false;
            }
            break;
        case EditorStep::Illegal:
            // Starts at 0, so the locate box is tested as well, and on the text as typed, blanks
            // included.
            for (int i = 0; i < boxCount(); ++i)
                if (mOften::ContainsAnyChar(box(i)->text(), editorCharSet(m_spec.illegalChars))) {
                    message(m_spec.illegal);
                    return false;
                }
            break;
        case EditorStep::Member:
            if (!memberCheck(adding))
                return false;
            break;
        case EditorStep::HeldTwice:
            if (adding || stored(m_spec.heldTwiceWhen).toText().trimmed().isEmpty())
                break;
            for (int u : m_spec.heldTwice) {
                const UniqueRule &rule = m_spec.unique.at(u);
                const QString col = m_spec.boxes.at(rule.box - 1).column;
                // The current record is in the table and counts itself, so one hit is normal and
                // only a second one is a conflict.
                if (DuplicateCount(col, boxText(rule.box), rule.nonEmptyOnly) > 1) {
                    message(duplicateAt(u));
                    return false;
                }
            }
            break;
        case EditorStep::Duplicates: {
            QList<int> order = m_spec.changeUnique;
            // On a change changeUnique names which rules are tested and in what order: {2, 0}
            // leaves rule 1 out. When adding, or with no such list, all rules run in spec order.
            if (adding || order.isEmpty()) {
                order.clear();
                for (int u = 0; u < m_spec.unique.size(); ++u)
                    order << u;
            }
            for (int u : order) {
                const UniqueRule &rule = m_spec.unique.at(u);
                const QString col = m_spec.boxes.at(rule.box - 1).column;
                const QString typed = boxText(rule.box);
                // An untouched value would find its own record, count 1 and be refused, so on a
                // change it is skipped.
                if (!adding && TextRule::same(typed, stored(col).toText().trimmed()))
                    continue;
                if (DuplicateCount(col, typed, rule.nonEmptyOnly) > 0) {
                    message(duplicateAt(u));
                    return false;
                }
            }
            break;
        }
        }
    }
    return true;
}

// Reads the record from the table again and compares the named columns with the current list row,
// to notice a change or deletion made elsewhere since the list was read. The list must stand on
// that record, and the columns must be among m_spec.listColumns. The new recordset is handed out
// through fresh even when the record is gone.
EditorFrame::Fresh EditorFrame::reread(const QString &id, const QStringList &columns, std::shared_ptr<Recordset> *fresh)
{
    auto sd = std::make_shared<clsSuperData>();
    sd->SetData(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(m_spec.listColumns, m_spec.table, m_spec.idColumn),
                {Variant(id)});
    std::shared_ptr<Recordset> rs = sd->Rs();
    if (fresh)
        *fresh = rs;
    if (rs->Eof())
        return Fresh::Gone;
    for (const QString &c : columns)
        if (!sameValue(rs->value(c), stored(c)))
            return Fresh::Changed;
    return Fresh::Same;
}

// Puts the box values into the record's fields; storing them is left to save(). Boxes without a
// column are left to writeExtra().
void EditorFrame::writeBoxes(Recordset &rs, bool adding)
{
    for (int i = 1; i < boxCount(); ++i) {
        const QString &col = m_spec.boxes.at(i - 1).column;
        if (!col.isEmpty())
            rs.Fields(col) = boxValue(i);
    }
    writeExtra(rs, adding);
}

bool EditorFrame::save(Recordset &rs, bool isList)
{
    try {
        rs.Update();
        // Under the batch lock Update() alone leaves the change in the recordset; UpdateBatch()
        // sends it to the table.
        if (isList && m_spec.batch)
            rs.UpdateBatch();
        return true;
    } catch (const DataError &e) {
        // Takes the refused change back out of the recordset, so it is not shown as stored or sent
        // with a later write. The condition mirrors the one above, so a recordset other than the
        // list is undone by CancelUpdate().
        if (m_spec.batch && isList)
            rs.CancelBatch();
        else
            rs.CancelUpdate();
        saveFailed(e.message());
        return false;
    }
}
