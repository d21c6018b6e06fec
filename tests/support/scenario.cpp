/*
 * Runs scripts of one command a line against the live widgets of the process, acting as a user
 * would and checking what the windows, message boxes, hub and database then show. A line is split
 * into arguments, looked up in one command table and handed to a method that returns an empty
 * string for success or the reason for failure; the first failure ends the script. Widgets are
 * looked up by name when a command needs them, and the expectations mostly poll until a timeout,
 * because the suite works on while the script waits. Message boxes and hub messages are collected
 * as they come, with marks for how far the script has checked them. The current window, queued
 * answers and these marks are members that outlast a script, so a later one on the same runner
 * carries on from them.
 */
#include "scenario.h"
#include "testenv.h"

#include "platform/filedialog.h"
#include "platform/installation.h"
#include "platform/messagebox.h"
#include "platform/progid.h"
#include "platform/vbhelpers.h"
#include "core/Jobs/jobs.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <utility>

namespace {

// cmdAnswer upper-cases the script's word before comparing, so the names here must be in capitals.
// It also takes a code of 0 to mean that no name matched, so no entry may use 0.
const struct { const char *name; int code; } kAnswers[] = {
    {"OK", 1}, {"CANCEL", 2}, {"ABORT", 3}, {"RETRY", 4}, {"IGNORE", 5}, {"YES", 6}, {"NO", 7},
};

// cmdType compares these with the upper-cased text between braces, so the names must be in
// capitals. Function keys are not listed, as cmdType works them out from their number.
const struct { const char *name; Qt::Key key; } kKeys[] = {
    {"ENTER", Qt::Key_Return}, {"TAB", Qt::Key_Tab}, {"ESC", Qt::Key_Escape},
    {"BACKSPACE", Qt::Key_Backspace}, {"DELETE", Qt::Key_Delete}, {"UP", Qt::Key_Up},
    {"DOWN", Qt::Key_Down}, {"LEFT", Qt::Key_Left}, {"RIGHT", Qt::Key_Right}, {"HOME", Qt::Key_Home},
    {"END", Qt::Key_End},
};

bool matchesWindow(QWidget *w, const QString &name)
{
    // The object name matches in either case, but the title has to match exactly: "FRMLOGIN" finds
    // a window named frmLogin, not one that merely has the title "frmLogin".
    return w->objectName().compare(name, Qt::CaseInsensitive) == 0 || w->windowTitle() == name;
}

// A work window the main window adopted: the widget of a child window.
bool adoptedForm(QWidget *w)
{
    QWidget *p = w->parentWidget();
    // The test goes by the parent's window type and not by its class, so a widget placed straight
    // into a sub-window frame counts, while a control deeper inside the form does not.
    return p && p->windowType() == Qt::SubWindow;
}

// The widget that carries a window's state: an adopted form's frame in the
// main window, else the window itself.
QWidget *stateCarrier(QWidget *w)
{
    // Minimising or maximising an adopted form changes the frame around it, and the form's own
    // window state does not tell. Reading the state from the form itself would miss that.
    return adoptedForm(w) ? w->parentWidget() : w;
}

bool minimised(QWidget *w)
{
    return stateCarrier(w)->isMinimized();
}

// A list's entries: a combo box's, a list widget's, or the first column of
// an item view's top level.
bool listEntries(QWidget *w, QStringList *out)
{
    // Callers poll with the same list, so what the last attempt read has to go first, or the
    // entries would pile up.
    out->clear();
    // The combo box comes before the item view search because it brings an item view of its own
    // for the drop-down list. Its entries are read from the box directly instead of through that
    // view.
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        for (int i = 0; i < c->count(); ++i)
            *out << c->itemText(i);
        return true;
    }
    auto *view = qobject_cast<QAbstractItemView *>(w);
    if (!view)
        view = w->findChild<QAbstractItemView *>();
    if (!view || !view->model())
        return false;
    const QAbstractItemModel *model = view->model();
    // rowCount() without a parent counts the top level, so the children of tree nodes are not
    // listed even when they are expanded.
    for (int r = 0; r < model->rowCount(); ++r)
        *out << model->data(model->index(r, 0)).toString();
    return true;
}

QString bracketed(const QStringList &items)
{
    // The items "A" and "B" become "[A] [B]". A single empty item becomes "[]", which keeps it
    // apart from an empty list, shown as "none".
    return items.isEmpty() ? QStringLiteral("none") : QStringLiteral("[%1]").arg(items.join(QStringLiteral("] [")));
}

} // namespace

// The default create, query and exec functions can be replaced through the setters. The dialog
// answerers set below belong to the process and hold this object's address, so two runners must
// not live at the same time: the later takes the answers over, and whichever goes first removes
// them for both.
ScenarioRunner::ScenarioRunner() : m_answerer(std::make_unique<ScriptedAnswerer>())
{
    // Without a launcher: the tag goes into the hand-over record, as the
    // launcher would put it, then the class is created.
    m_create = [this](const QString &progId, const QString &tag) {
        // With a hub running even an empty tag is stored, so a component created without one is
        // not handed the tag of an earlier create. Without a hub and without a tag, no hub object
        // is made just for this.
        if (!tag.isEmpty() || clsMemory::hubAvailable())
            if (clsMemory *h = hub())
                h->SetStore(0, 0, tag);
        ProgIdRegistry::create(progId);
    };
    // Queries and action SQL go to the process's database by default.
    m_query = [](const QString &sql) {
        clsSuperData sd;
        sd.SetData(sql);
        auto rs = sd.Rs();
        QList<QStringList> rows;
        // MoveFirst is called even for an empty result; the record count then keeps the loop body
        // from reading a row that is not there.
        for (rs->MoveFirst(); rs->RecordCount() > 0 && !rs->Eof(); rs->MoveNext()) {
            QStringList row;
            for (int i = 0; i < rs->FieldCount(); ++i)
                row << rs->value(i).toText();
            rows << row;
        }
        return rows;
    };
    m_exec = [](const QString &sql) { ProcessConnection::get()->Execute(sql); };
    // Answers are used up in the order the script gave them. With none left the dialog gets a null
    // string at once instead of holding up the script.
    FileDialogs::setAnswerer([this](const FileDialogs::Request &) {
        return m_fileAnswers.isEmpty() ? QString() : m_fileAnswers.takeFirst();
    });
    InputBoxes::setAnswerer([this](const InputBoxes::Request &) {
        return m_inputAnswers.isEmpty() ? QString() : m_inputAnswers.takeFirst();
    });
    // A box shown: the command during-next-message left runs now, while the
    // box is open; the box is answered when it returns.
    m_answerer->onShown = [this](const ShownMessage &) { runDuringMessage(); };
}

ScenarioRunner::~ScenarioRunner()
{
    // The answerers capture this object, so they must be gone before its members are. The clock is
    // put back only if this runner set it, which leaves a clock set by someone else alone.
    FileDialogs::setAnswerer({});
    InputBoxes::setAnswerer({});
    if (m_clockSet)
        vb::setClock({});
}

clsMemory *ScenarioRunner::hub()
{
    // The object is made on the first call and kept even when no hub can be reached and null is
    // returned, so a later call can hand out the same object. Messages sent before that first call
    // are not in m_said.
    if (!m_hub) {
        m_hub = std::make_unique<clsMemory>();
        QObject::connect(m_hub.get(), &clsMemory::Message, m_hub.get(),
                         [this](const QString &label, const Variant &one, const Variant &two, const Variant &three) {
                             // Three values are stored for each message, as text, even when the
                             // sender gave fewer. saidMatches relies on this when it compares just
                             // the leading ones.
                             m_said.append(Said{label, {one.toText(), two.toText(), three.toText()}});
                         });
    }
    return clsMemory::hubAvailable() ? m_hub.get() : nullptr;
}

QStringList ScenarioRunner::splitArguments(const QString &line, bool *ok)
{
    // Quotes group characters and may start inside a word: ab"c d"e is the one argument "abc de".
    // A backslash is an escape inside quotes only, so C:\new typed bare stays as it is, while in
    // quotes its \n turns into a line break and the backslash has to be doubled.
    QStringList out;
    QString cur;
    bool inQuote = false, have = false;
    for (int i = 0; i < line.size(); ++i) {
        QChar c = line.at(i);
        if (inQuote) {
            // The backslash needs a character after it. One at the very end of the line is kept as
            // text, and the quote is then unclosed anyway.
            if (c == QLatin1Char('\\') && i + 1 < line.size()) {
                QChar n = line.at(++i);
                if (n == QLatin1Char('n'))
                    cur += QLatin1Char('\n');
                else if (n == QLatin1Char('r'))
                    cur += QLatin1Char('\r');
                else
                    cur += n;
            } else if (c == QLatin1Char('"')) {
                inQuote = false;
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuote = true;
            // Marks an argument as begun even if nothing follows before the closing quote. So set
            // Text1 "" gives three arguments, the last one empty, and not two.
            have = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            // Several blanks in a row end one argument, as the flag is already down at the second.
            if (have)
                out << cur;
            cur.clear();
            have = false;
        } else {
            cur += c;
            have = true;
        }
    }
    if (have)
        out << cur;
    // After an unclosed quote the list still holds the text read so far, so a caller has to look
    // at the flag before using it.
    if (ok)
        *ok = !inQuote;
    return out;
}

QWidget *ScenarioRunner::currentWindow() const
{
    // The window is kept by name and searched for at each call, so no pointer to a closed form is
    // held. Null means that none was named or that it is gone, and findControl then looks through
    // the other visible windows.
    if (m_window.isEmpty())
        return nullptr;
    if (QWidget *w = findWindow(m_window, false))
        return w;
    // A hidden window counts only if the window command settled for a hidden one. Otherwise a form
    // that closes by hiding would still pass as the current window.
    return m_windowHidden ? findWindow(m_window, true) : nullptr;
}

QWidget *ScenarioRunner::findWindow(const QString &name, bool hiddenToo) const
{
    // The passes run from the likeliest match to the loosest: visible top-level windows, then
    // visible child windows, then visible widgets of other kinds. The first hit wins, so of two
    // windows with one name the earlier in Qt's list is taken.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (matchesWindow(w, name) && w->isVisible())
            return w;
    // Also child windows adopted by another window (work windows in the main window).
    for (QWidget *top : QApplication::topLevelWidgets())
        for (QWidget *w : top->findChildren<QWidget *>())
            if (w->isWindow() || w->windowType() == Qt::SubWindow || adoptedForm(w))
                if (matchesWindow(w, name) && w->isVisible())
                    return w;
    // This pass compares object names alone, since an ordinary widget has no title of its own to
    // go by. It lets a script name a panel inside a form as its window.
    for (QWidget *top : QApplication::topLevelWidgets())
        for (QWidget *w : top->findChildren<QWidget *>())
            if (w->objectName().compare(name, Qt::CaseInsensitive) == 0 && w->isVisible())
                return w;
    if (!hiddenToo)
        return nullptr;
    // A form not shown: minimised (an adopted form's frame minimised hides
    // the form) or hidden; a minimised one first.
    QWidget *hidden = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        QList<QWidget *> candidates{top};
        for (QWidget *w : top->findChildren<QWidget *>())
            if (w->isWindow() || w->windowType() == Qt::SubWindow || adoptedForm(w))
                candidates << w;
        for (QWidget *w : candidates) {
            if (!matchesWindow(w, name))
                continue;
            // A minimised match ends the search, while a merely hidden one is remembered and given
            // back only if no minimised one turns up among the remaining windows.
            if (minimised(w))
                return w;
            if (!hidden)
                hidden = w;
        }
    }
    return hidden;
}

QWidget *ScenarioRunner::findControl(const QString &name) const
{
    // An exact match anywhere below the root beats one that differs in case, which is why the list
    // is walked twice. With both "Text1" and "text1" on a form, each can be reached by its own
    // spelling. A hidden control is found too, which expect-visible with 0 needs.
    auto search = [&name](QWidget *root) -> QWidget * {
        if (!root)
            return nullptr;
        if (root->objectName() == name)
            return root;
        const auto all = root->findChildren<QWidget *>();
        for (QWidget *w : all)
            if (w->objectName() == name)
                return w;
        for (QWidget *w : all)
            if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return w;
        return nullptr;
    };
    if (QWidget *w = search(currentWindow()))
        return w;
    // A control missing from the current window is taken from another visible one, so a script can
    // reach a dialog that has just opened without naming it first. The price is that a name used
    // on two forms may resolve to the other form.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            if (QWidget *w = search(top))
                return w;
    return nullptr;
}

QAction *ScenarioRunner::findAction(const QString &name) const
{
    // The current window goes first so that its actions win over those of the same name elsewhere.
    // It may be hidden, and it may come up again among the visible windows, which merely repeats a
    // search that found nothing. Action names have to match in case.
    QList<QWidget *> roots;
    if (QWidget *w = currentWindow())
        roots << w;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            roots << top;
    for (QWidget *root : roots)
        for (QAction *a : root->findChildren<QAction *>())
            if (a->objectName() == name)
                return a;
    return nullptr;
}

QWidget *ScenarioRunner::waitForControl(const QString &name)
{
    QWidget *found = nullptr;
    // The predicate stores what it finds, so after the wait the result is either the control or
    // null for a timeout. A control that is there already is returned without spending the
    // timeout.
    TestEnv::waitUntil([&] { return (found = findControl(name)) != nullptr; }, m_timeoutMs);
    return found;
}

QString ScenarioRunner::controlText(QWidget *w) const
{
    // Known widget classes are asked first and the text properties after them. For a check box or
    // option button this is the label, not the checked state.
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *e = qobject_cast<QTextEdit *>(w))
        return e->toPlainText();
    if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        return e->toPlainText();
    if (auto *e = qobject_cast<QComboBox *>(w))
        return e->currentText();
    if (auto *e = qobject_cast<QLabel *>(w))
        return e->text();
    if (auto *e = qobject_cast<QAbstractButton *>(w))
        return e->text();
    // Our own controls expose Text or Caption properties.
    for (const char *p : {"Text", "text", "Caption", "caption"}) {
        // property() gives an invalid value for a name the control does not have. The first name
        // that exists decides, even if its text is empty.
        QVariant v = w->property(p);
        if (v.isValid())
            return v.toString();
    }
    if (w->isWindow())
        return w->windowTitle();
    return QString();
}

ScenarioRunner::Result ScenarioRunner::run(const QString &script)
{
    Result r;
    // Listen from the start when the suite's hub runs, so expect-said sees
    // what the first commands cause.
    if (clsMemory::hubAvailable())
        hub();
    // Lines are numbered from 1 with blank and comment lines counted in, so a reported number is
    // the one an editor shows.
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also takes off the carriage return of a script with Windows line ends. A #
        // starts a comment only at the beginning of a line; further on it is part of an argument.
        QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        bool ok = true;
        QStringList args = splitArguments(line, &ok);
        m_line = i + 1;
        QString error = ok ? runLine(args) : QStringLiteral("unclosed quote");
        // Lets what the command posted take effect before the next line looks at the windows. It
        // may also bring up a box, so it has to come before m_duringError is looked at.
        QCoreApplication::processEvents();
        // A command run while a box this line showed was open failed.
        if (error.isEmpty() && !m_duringError.isEmpty())
            error = std::exchange(m_duringError, QString());
        if (!error.isEmpty()) {
            // A command still waiting for its box is dropped with the failed script, or it would
            // run in a box of the next one.
            m_during.clear();
            m_duringError.clear();
            r.ok = false;
            r.line = i + 1;
            r.error = QStringLiteral("line %1: %2: %3").arg(i + 1).arg(line, error);
            return r;
        }
    }
    // A during-next-message whose box has not come yet: waited for.
    if (!m_during.isEmpty()) {
        TestEnv::waitUntil([&] { return m_during.isEmpty(); }, m_timeoutMs);
        QString error = std::exchange(m_duringError, QString());
        // If the box never came, the command is still in m_during and that becomes the error. If
        // it came, m_during is empty and any error is the one the command left behind. Both are
        // reported on the line of during-next-message, not on the script's last line.
        if (!m_during.isEmpty())
            error = QStringLiteral("no message was shown to run \"%1\" in").arg(m_during.join(QLatin1Char(' ')));
        m_during.clear();
        if (!error.isEmpty()) {
            r.ok = false;
            r.line = m_duringLine;
            r.error = QStringLiteral("line %1: during-next-message: %2").arg(m_duringLine).arg(error);
        }
    }
    return r;
}

// The count of arguments leaves out the command's own name, so "set" with 2 needs a list of three.
// Methods read args.at(n) up to that count without testing the size, so lowering a count means
// changing its method too. Optional arguments are read with value() or after a size test.
struct ScenarioRunner::Command
{
    const char *name;
    int arguments; // the least number of arguments
    const char *usage;
    QString (ScenarioRunner::*run)(const QStringList &args);
};

const QList<ScenarioRunner::Command> &ScenarioRunner::commands()
{
    // The table serves runLine, commandNames and the check in during-next-message, so a new
    // command needs just its entry and its method. Where two names share a method, such as cell
    // and expect-cell, the method tells them apart by args.at(0).
    static const QList<Command> table = {
        {"create", 1, "create <ProgID> [tag]", &ScenarioRunner::cmdCreate},
        {"working", 1, "working <ProgID> [index]", &ScenarioRunner::cmdWorking},
        {"login", 1, "login <name> [password]", &ScenarioRunner::cmdLogin},
        {"window", 1, "window <name>", &ScenarioRunner::cmdWindow},
        {"set", 2, "set <control> <text>", &ScenarioRunner::cmdSet},
        {"type", 2, "type <control> <keys>", &ScenarioRunner::cmdType},
        {"click", 1, "click <control>", &ScenarioRunner::cmdClick},
        {"dblclick", 1, "dblclick <control>", &ScenarioRunner::cmdClick},
        {"choose", 2, "choose <control> <entry>", &ScenarioRunner::cmdChoose},
        {"check", 2, "check <control> <0|1> [node]", &ScenarioRunner::cmdCheck},
        {"cell", 4, "cell <grid> <row> <col> <text>", &ScenarioRunner::cmdCell},
        {"expect-cell", 4, "expect-cell <grid> <row> <col> <text>", &ScenarioRunner::cmdCell},
        {"row", 2, "row <grid> <row>", &ScenarioRunner::cmdRow},
        {"node", 2, "node <tree> <text>", &ScenarioRunner::cmdNode},
        {"expect-node", 2, "expect-node <tree> <text> [0|1]", &ScenarioRunner::cmdNode},
        {"answer", 1, "answer <code>", &ScenarioRunner::cmdAnswer},
        {"answer-file", 1, "answer-file <path>", &ScenarioRunner::cmdAnswerFile},
        {"answer-input", 1, "answer-input <text>", &ScenarioRunner::cmdAnswerInput},
        {"expect-message", 1, "expect-message <text> [title] [style]", &ScenarioRunner::cmdExpectMessage},
        {"expect-no-message", 0, "expect-no-message", &ScenarioRunner::cmdExpectNoMessage},
        {"skip-messages", 0, "skip-messages", &ScenarioRunner::cmdSkipMessages},
        {"expect-text", 2, "expect-text <control> <text>", &ScenarioRunner::cmdExpectText},
        {"expect-enabled", 2, "expect-enabled <control> <0|1>", &ScenarioRunner::cmdExpectState},
        {"expect-visible", 2, "expect-visible <control> <0|1>", &ScenarioRunner::cmdExpectState},
        {"expect-window", 2, "expect-window <name> <0|1>", &ScenarioRunner::cmdExpectWindow},
        {"expect-state", 2, "expect-state <window> normal|minimized|maximized", &ScenarioRunner::cmdExpectWindowState},
        {"expect-rows", 2, "expect-rows <grid> <n>", &ScenarioRunner::cmdExpectRows},
        {"expect-entries", 1, "expect-entries <combo-or-list> <entry> ...", &ScenarioRunner::cmdExpectEntries},
        {"during-next-message", 1, "during-next-message <command ...>", &ScenarioRunner::cmdDuringNextMessage},
        {"expect-said-count", 2, "expect-said-count <n> <label> [one] [two] [three]", &ScenarioRunner::cmdExpectSaidCount},
        {"expect-printed", 2, "expect-printed <field> <text>", &ScenarioRunner::cmdExpectPrinted},
        {"expect-query", 1, "expect-query <sql> [row ...]", &ScenarioRunner::cmdExpectQuery},
        {"exec", 1, "exec <sql>", &ScenarioRunner::cmdExec},
        {"clock", 1, "clock \"yyyy-mm-dd hh:mm:ss\"", &ScenarioRunner::cmdClock},
        {"say", 1, "say <label> [one] [two] [three]", &ScenarioRunner::cmdSay},
        {"sys", 1, "sys <number> [value]", &ScenarioRunner::cmdSys},
        {"expect-said", 1, "expect-said <label> [one] [two] [three]", &ScenarioRunner::cmdExpectSaid},
        {"wait", 1, "wait <milliseconds>", &ScenarioRunner::cmdWait},
        {"wait-idle", 0, "wait-idle [ms]", &ScenarioRunner::cmdWaitIdle},
        {"close", 0, "close [window]", &ScenarioRunner::cmdClose},
    };
    return table;
}

QStringList ScenarioRunner::commandNames()
{
    QStringList names;
    for (const Command &c : commands())
        names << QString::fromLatin1(c.name);
    return names;
}

QString ScenarioRunner::runLine(const QStringList &args)
{
    // Only this copy is in lower case. The methods get the name as the script wrote it and must
    // lower it themselves before comparing.
    const QString cmd = args.value(0).toLower();
    for (const Command &c : commands()) {
        if (cmd != QLatin1String(c.name))
            continue;
        // Too few arguments are answered with the usage text before the method runs; extra ones
        // are passed on, and most methods ignore them.
        if (args.size() < c.arguments + 1)
            return QStringLiteral("usage: %1").arg(QString::fromLatin1(c.usage));
        return (this->*c.run)(args);
    }
    return QStringLiteral("unknown command %1").arg(args.value(0));
}

// Shared start of the commands that act on a control, whose name is the first argument after the
// command. Callers return a non-empty result as it stands, and past that point the pointer is set.
QString ScenarioRunner::control(const QStringList &args, QWidget **out)
{
    *out = waitForControl(args.value(1));
    return *out ? QString() : QStringLiteral("no control named %1").arg(args.value(1));
}

QString ScenarioRunner::cmdCreate(const QStringList &args)
{
    try {
        // A component that throws while it is created fails the line instead of ending the run.
        // Without a tag, value(2) passes a null string.
        m_create(args.at(1), args.value(2));
    } catch (const std::exception &e) {
        return QStringLiteral("creating %1 failed: %2").arg(args.at(1), QString::fromUtf8(e.what()));
    }
    return QString();
}

QString ScenarioRunner::cmdWorking(const QStringList &args)
{
    if (!m_working)
        return QStringLiteral("no older hub here");
    try {
        // A missing index is passed as 0, because value(2) is then a null string and toInt() gives
        // 0 for it.
        m_working(args.at(1), args.value(2).toInt());
    } catch (const std::exception &e) {
        return QStringLiteral("creating %1 failed: %2").arg(args.at(1), QString::fromUtf8(e.what()));
    }
    return QString();
}

QString ScenarioRunner::cmdLogin(const QStringList &args)
{
    // Built from the other commands, called with argument lists made by hand. The first entry has
    // to be the command name, since cmdClick reads it. A login window that is already open is
    // used; otherwise one is created.
    const QString saved = m_window;
    m_window = QStringLiteral("frmLogin");
    m_windowHidden = false;
    if (!currentWindow()) {
        if (QString e = cmdCreate({QStringLiteral("create"), QStringLiteral("Plumelogin.clsLogin")}); !e.isEmpty())
            return e;
    }
    QString error = cmdWindow({QStringLiteral("window"), QStringLiteral("frmLogin")});
    if (error.isEmpty())
        error = cmdSet({QStringLiteral("set"), QStringLiteral("Text1"), args.at(1)});
    if (error.isEmpty() && args.size() > 2) {
        // The password box is looked up without waiting, and a hidden or missing one is passed
        // over, so a login that asks for no password still works when the script gives one. Typing
        // it sends key events, which setting the text would not.
        QWidget *pass = findControl(QStringLiteral("txtPass"));
        if (pass && pass->isVisible())
            error = cmdType({QStringLiteral("type"), QStringLiteral("txtPass"), args.at(2)});
    }
    if (error.isEmpty())
        error = cmdClick({QStringLiteral("click"), QStringLiteral("CmdOK")});
    // A failure in the steps since the window was found puts the earlier window back. After a
    // successful login the name frmLogin stays, and once that form has gone the controls are
    // searched for in the visible windows.
    if (!error.isEmpty())
        m_window = saved;
    return error.isEmpty() ? QString() : QStringLiteral("login: %1").arg(error);
}

QString ScenarioRunner::cmdWindow(const QStringList &args)
{
    m_window = args.at(1);
    m_windowHidden = false;
    // A shown or minimised window as soon as there is one; a hidden one only
    // when none shows within the timeout.
    QWidget *found = nullptr;
    TestEnv::waitUntil(
        [&] {
            found = findWindow(m_window, true);
            // A hidden window does not end the wait, as it may be about to show, but it stays in
            // found and is accepted when time runs out. Naming a window that remains hidden
            // therefore costs the whole timeout.
            return found && (found->isVisible() || minimised(found));
        },
        m_timeoutMs);
    if (!found)
        return QStringLiteral("no window %1").arg(args.at(1));
    // Lets currentWindow go on finding a form that is not shown, including an adopted form hidden
    // by its minimised frame.
    m_windowHidden = !found->isVisible();
    return QString();
}

QString ScenarioRunner::cmdSet(const QStringList &args)
{
    // Replaces the text in one step without key events, so a line edit emits textChanged but not
    // textEdited; the type command is for code that needs the keys. Controls outside the listed
    // classes are set through a Text or text property, which has to be declared, since setProperty
    // returns false for others.
    QWidget *w = nullptr;
    if (QString e = control(args, &w); !e.isEmpty())
        return e;
    const QString &t = args.at(2);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(t);
    else if (auto *e = qobject_cast<QTextEdit *>(w))
        e->setPlainText(t);
    else if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        e->setPlainText(t);
    else if (auto *e = qobject_cast<QComboBox *>(w)) {
        if (e->isEditable())
            e->setEditText(t);
        else
            e->setCurrentIndex(e->findText(t));
    } else if (auto *e = qobject_cast<QLabel *>(w))
        e->setText(t);
    else if (auto *e = qobject_cast<QCalendarWidget *>(w)) {
        // A day picked as a click on it picks it.
        const QDate day = QDate::fromString(t, Qt::ISODate);
        // The text must be a real date: "2023-02-29" is refused because that year has no such day.
        if (!day.isValid())
            return QStringLiteral("%1 is no day (yyyy-mm-dd)").arg(t);
        // Selecting a date from code does not emit clicked, so the signal is sent by hand for
        // forms that act on the click.
        e->setSelectedDate(day);
        emit e->clicked(day);
    } else if (!w->setProperty("Text", t) && !w->setProperty("text", t))
        return QStringLiteral("%1 has no text to set").arg(args.at(1));
    return QString();
}

QString ScenarioRunner::cmdType(const QStringList &args)
{
    QWidget *target = nullptr;
    if (args.at(1) == QLatin1String(".")) {
        // The widget that has the focus (an editor a control opened itself).
        if (!TestEnv::waitUntil([&] { return (target = QApplication::focusWidget()) != nullptr; }, m_timeoutMs))
            return QStringLiteral("no widget has the focus");
    } else {
        QWidget *w = nullptr;
        if (QString e = control(args, &w); !e.isEmpty())
            return e;
        // A composite control passes its focus on to an inner editor. The keys have to go to that
        // editor, as the outer widget may not handle them.
        target = w->focusProxy() ? w->focusProxy() : w;
        target->setFocus();
    }
    const QString &keys = args.at(2);
    for (int i = 0; i < keys.size(); ++i) {
        // A key such as ENTER may close the form and delete the target. The guard notices this
        // after each key; the keys left over are then dropped and the line passes.
        QPointer<QWidget> guard(target);
        // A brace opens a key name, so "ab{TAB}" is three key presses. For the same reason the
        // character { itself cannot be typed this way.
        if (keys.at(i) == QLatin1Char('{')) {
            int end = keys.indexOf(QLatin1Char('}'), i);
            if (end < 0)
                return QStringLiteral("unclosed {");
            QString k = keys.mid(i + 1, end - i - 1).toUpper();
            Qt::Key key = Qt::Key_unknown;
            for (const auto &e : kKeys)
                if (k == QLatin1String(e.name))
                    key = e.key;
            // F3 gives the number 3 and so F1 + 3 - 1, which is the third function key. A word
            // such as "FOO" gives 0 and falls through to the unknown key error.
            if (key == Qt::Key_unknown && k.startsWith(QLatin1Char('F')) && k.mid(1).toInt() >= 1)
                key = Qt::Key(Qt::Key_F1 + k.mid(1).toInt() - 1);
            if (key == Qt::Key_unknown)
                return QStringLiteral("unknown key {%1}").arg(k);
            QTest::keyClick(target, key);
            // Continues at the closing brace, and the loop's own step then moves past it.
            i = end;
        } else {
            QChar ch = keys.at(i);
            if (ch.unicode() < 128)
                QTest::keyClicks(target, QString(ch));
            else // characters without a key of their own arrive as text
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
        if (!guard)
            return QString();
    }
    return QString();
}

QString ScenarioRunner::cmdClick(const QStringList &args)
{
    // A menu entry is chosen by its name as a click on it.
    if (args.at(0).toLower() == QLatin1String("click"))
        if (QAction *a = findAction(args.at(1))) {
            // Actions are tried before widgets and without waiting, so where both carry the name
            // the action is taken. dblclick skips this part and goes straight to the control. A
            // disabled entry fails the line, since trigger() would do nothing and the script would
            // go on as if it had been chosen.
            if (!a->isEnabled())
                return QStringLiteral("%1 is disabled").arg(args.at(1));
            a->trigger();
            return QString();
        }
    QWidget *w = nullptr;
    if (QString e = control(args, &w); !e.isEmpty())
        return e;
    // Qt ignores clicks on a disabled widget, so without this test the line would pass though
    // nothing happened.
    if (!w->isEnabled())
        return QStringLiteral("%1 is disabled").arg(args.at(1));
    if (args.at(0).toLower() == QLatin1String("dblclick"))
        QTest::mouseDClick(w, Qt::LeftButton);
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->click();
    else
        QTest::mouseClick(w, Qt::LeftButton);
    return QString();
}

QString ScenarioRunner::cmdChoose(const QStringList &args)
{
    QWidget *w = nullptr;
    if (QString e = control(args, &w); !e.isEmpty())
        return e;
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        int i = c->findText(args.at(2));
        if (i < 0)
            return QStringLiteral("no entry %1").arg(args.at(2));
        c->setCurrentIndex(i);
        // A change of index from code emits currentIndexChanged but not activated, which Qt keeps
        // for the user's choice. Sending it by hand reaches forms that listen for either.
        emit c->activated(i);
        return QString();
    }
    // A list widget is an item view as well, so it must be tested before the general case for its
    // own itemClicked signal to be sent. If several entries have the same text, the first is
    // taken.
    if (auto *l = qobject_cast<QListWidget *>(w)) {
        auto items = l->findItems(args.at(2), Qt::MatchExactly);
        if (items.isEmpty())
            return QStringLiteral("no entry %1").arg(args.at(2));
        l->setCurrentItem(items.first());
        emit l->itemClicked(items.first());
        return QString();
    }
    // Also a control built around an item view.
    if (auto *v = itemView(w)) {
        auto *model = v->model();
        // Searches the first column, going down into child nodes, and stops at one hit. The
        // comparison is of the whole value, so part of an entry's text does not find it.
        auto hits = model ? model->match(model->index(0, 0), Qt::DisplayRole, args.at(2), 1, Qt::MatchExactly | Qt::MatchRecursive) : QModelIndexList();
        if (hits.isEmpty())
            return QStringLiteral("no entry %1").arg(args.at(2));
        v->setCurrentIndex(hits.first());
        emit v->clicked(hits.first());
        return QString();
    }
    return QStringLiteral("%1 is not a list").arg(args.at(1));
}

QString ScenarioRunner::cmdCheck(const QStringList &args)
{
    QWidget *w = nullptr;
    if (QString e = control(args, &w); !e.isEmpty())
        return e;
    bool want = args.at(2) != QLatin1String("0");
    if (args.size() > 3) {
        QAbstractItemView *view = itemView(w);
        // The tree may still be filling, so the node gets time to appear. It is then looked up
        // anew, because an index kept from an earlier poll may no longer be valid once the model
        // changes.
        if (view)
            TestEnv::waitUntil([&] { return findNode(view, args.at(3)).isValid(); }, m_timeoutMs);
        const QModelIndex node = view ? findNode(view, args.at(3)) : QModelIndex();
        if (!node.isValid())
            return QStringLiteral("no node %1 in %2").arg(args.at(3), args.at(1));
        // The state is written through the model, so the node does not have to be expanded or
        // scrolled into view first.
        view->model()->setData(node, want ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        return QString();
    }
    auto *c = qobject_cast<QAbstractButton *>(w);
    if (!c)
        return QStringLiteral("%1 is not a check box").arg(args.at(1));
    // The button is clicked only when its state differs, so the form's click handler runs as for a
    // user and a box that is already right is not toggled.
    if (c->isChecked() != want)
        c->click();
    return QString();
}

QModelIndex ScenarioRunner::findNode(QAbstractItemView *view, const QString &text) const
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return QModelIndex();
    const QModelIndexList hits =
        model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return hits.isEmpty() ? QModelIndex() : hits.first();
}

QAbstractItemView *ScenarioRunner::itemView(QWidget *w) const
{
    if (auto *v = qobject_cast<QAbstractItemView *>(w))
        return v;
    // Lets a control that wraps a view be used like the view itself. With several views inside,
    // the first one found is taken, and null means there is none.
    return w->findChild<QAbstractItemView *>();
}

// A grid with the flex grid's interface (TextMatrix / setTextMatrix) is used
// through it; any other item view through its model, where the header is
// row 0 and the first data row is row 1.
QString ScenarioRunner::cmdCell(const QStringList &args)
{
    QWidget *w = nullptr;
    if (QString e = control(args, &w); !e.isEmpty())
        return e;
    bool rowOk = false, colOk = false;
    const int row = args.at(2).toInt(&rowOk);
    const int col = args.at(3).toInt(&colOk);
    if (!rowOk || !colOk || row < 0 || col < 0)
        return QStringLiteral("row and column must be numbers");
    const bool expect = args.at(0).toLower() == QLatin1String("expect-cell");
    const QString &text = args.at(4);
    const QMetaObject *meta = w->metaObject();
    // The lookup needs the signature in Qt's normalised form, without spaces or parameter names,
    // and finds just methods known to the meta-object system.
    if (meta->indexOfMethod("TextMatrix(int,int)") >= 0) {

        if (!expect) {
            if (!QMetaObject::invokeMethod(w, "setTextMatrix", Q_ARG(int, row), Q_ARG(int, col), Q_ARG(QString, text)))
                return QStringLiteral("%1 cannot set cells").arg(args.at(1));
            return QString();
        }
        QString have;
        // A cell beyond the grid's rows or columns reads empty, without
        // asking the grid (which may read a record for any row asked).
        const QAbstractItemView *view = itemView(w);
        // Row 0 is the heading here, so the last row equals the model's row count while columns
        // stop one short. With 3 rows and 2 columns, rows 0 to 3 and columns 0 and 1 are asked
        // for; row 4 reads as empty.
        auto read = [&] {
            have.clear();
            if (!view || !view->model() || (row <= view->model()->rowCount() && col < view->model()->columnCount()))
                QMetaObject::invokeMethod(w, "TextMatrix", Q_RETURN_ARG(QString, have), Q_ARG(int, row), Q_ARG(int, col));
            return have == text;
        };
        // Cell checks wait at most one second, whatever timeout the runner has.
        TestEnv::waitUntil(read, 1000);
        return have == text ? QString() : QStringLiteral("cell was \"%1\"").arg(have);
    }
    QAbstractItemView *view = itemView(w);
    if (!view || !view->model())
        return QStringLiteral("%1 is not a grid").arg(args.at(1));
    QAbstractItemModel *model = view->model();
    if (row == 0) {
        if (!expect)
            return QStringLiteral("row 0 is the header");
        const QString have = model->headerData(col, Qt::Horizontal).toString();
        return have == text ? QString() : QStringLiteral("heading was \"%1\"").arg(have);
    }
    // Script rows start at 1 and model rows at 0: cell Grid 2 0 x writes model row 1, column 0.
    const QModelIndex index = model->index(row - 1, col);
    if (!index.isValid())
        return QStringLiteral("no cell %1,%2").arg(row).arg(col);
    // The model itself decides whether it takes the value; its refusal is reported as a read-only
    // cell.
    if (!expect)
        return model->setData(index, text, Qt::EditRole) ? QString() : QStringLiteral("cell %1,%2 is read-only").arg(row).arg(col);
    QString have;
    TestEnv::waitUntil([&] { return (have = model->data(index).toString()) == text; }, 1000);
    return have == text ? QString() : QStringLiteral("cell was \"%1\"").arg(have);
}

QString ScenarioRunner::cmdRow(const QStringList &args)
{
    QWidget *w = nullptr;
    if (QString e = control(args, &w); !e.isEmpty())
        return e;
    bool ok = false;
    const int row = args.at(2).toInt(&ok);
    QAbstractItemView *view = itemView(w);
    if (!view || !view->model())
        return QStringLiteral("%1 is not a grid").arg(args.at(1));
    // Keeps the column the user was in. With no current cell the column is -1, which qMax turns
    // into 0. A row that is not a number parses as 0 and so gives an invalid index as well.
    const QModelIndex index = view->model()->index(row - 1, qMax(0, view->currentIndex().column()));
    if (!ok || !index.isValid())
        return QStringLiteral("no row %1").arg(args.at(2));
    view->setCurrentIndex(index);
    return QString();
}

QString ScenarioRunner::cmdNode(const QStringList &args)
{
    QWidget *w = nullptr;
    if (QString e = control(args, &w); !e.isEmpty())
        return e;
    QAbstractItemView *view = itemView(w);
    if (!view || !view->model())
        return QStringLiteral("%1 is not a tree").arg(args.at(1));
    auto find = [&] { return findNode(view, args.at(2)); };
    if (args.at(0).toLower() == QLatin1String("expect-node")) {
        // Without a third argument value(3) is a null string, which is not "0", so the node is
        // expected to be there. With 0 the wait is for the node to vanish.
        const bool want = args.value(3) != QLatin1String("0");
        TestEnv::waitUntil([&] { return find().isValid() == want; }, m_timeoutMs);
        return find().isValid() == want ? QString()
                                        : QStringLiteral("node %1 %2").arg(args.at(2), want ? QStringLiteral("missing") : QStringLiteral("present"));
    }
    // A tree may still be filling when the window shows: wait for the node,
    // as for a control.
    TestEnv::waitUntil([&] { return find().isValid(); }, m_timeoutMs);
    // Looked up again after the wait instead of keeping the index, which a model still being
    // filled could make invalid.
    const QModelIndex node = find();
    if (!node.isValid())
        return QStringLiteral("no node %1").arg(args.at(2));
    // Scrolling has to come first: a node under a closed parent or outside the view has no usable
    // rectangle to click. The rectangle is in the viewport's coordinates, so the click goes to the
    // viewport and not to the view.
    view->scrollTo(node);
    view->setCurrentIndex(node);
    const QRect r = view->visualRect(node);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    return QString();
}

QString ScenarioRunner::cmdAnswer(const QStringList &args)
{
    bool isNumber = false;
    int code = args.at(1).toInt(&isNumber);
    // A number is passed on as it is, so codes outside the table can be given too. A name is
    // matched in either case: "yes" becomes 6.
    if (!isNumber) {
        code = 0;
        for (const auto &a : kAnswers)
            if (args.at(1).toUpper() == QLatin1String(a.name))
                code = a.code;
        if (!code)
            return QStringLiteral("unknown answer %1").arg(args.at(1));
    }
    // The box is answered while the line that opens it is still running, so answer has to stand
    // before that line in the script.
    m_answerer->answerNext(code);
    return QString();
}

QString ScenarioRunner::cmdAnswerFile(const QStringList &args)
{
    const QString path = QDir::isAbsolutePath(args.at(1)) ? args.at(1)
                                                          : Installation::programFolderWithSeparator() + args.at(1);
    // A relative name is taken from the program folder and not from the working directory, so a
    // script works wherever it is started. The path is cleaned after joining, which turns
    // "out/../a.txt" into a.txt in that folder.
    m_fileAnswers << QDir::cleanPath(path);
    return QString();
}

QString ScenarioRunner::cmdAnswerInput(const QStringList &args)
{
    m_inputAnswers << args.at(1);
    return QString();
}

QString ScenarioRunner::cmdExpectMessage(const QStringList &args)
{
    // Boxes are checked in the order they were shown, with m_checkedMessages as the index of the
    // next one. If two were shown and none checked, the first expect-message compares box 0 and
    // the second compares box 1.
    TestEnv::waitUntil([&] { return m_answerer->count() > m_checkedMessages; }, m_timeoutMs);
    if (m_answerer->count() <= m_checkedMessages)
        return QStringLiteral("no message was shown");
    // The mark moves on before the comparison, so a box counts as checked even when its text turns
    // out to be wrong.
    const ShownMessage m = m_answerer->shown().at(m_checkedMessages++);
    if (m.prompt != args.at(1))
        return QStringLiteral("message was \"%1\"").arg(m.prompt);
    if (args.size() > 2 && m.title != args.at(2))
        return QStringLiteral("title was \"%1\"").arg(m.title);
    if (args.size() > 3 && m.style != args.at(3).toInt())
        return QStringLiteral("style was %1").arg(m.style);
    return QString();
}

QString ScenarioRunner::cmdExpectNoMessage(const QStringList &)
{
    // Handles the events that are due but does not wait, so a box that a timer opens later is not
    // noticed here. A box found stays unchecked.
    QCoreApplication::processEvents();
    if (m_answerer->count() > m_checkedMessages)
        return QStringLiteral("a message was shown: \"%1\"").arg(m_answerer->shown().at(m_checkedMessages).prompt);
    return QString();
}

QString ScenarioRunner::cmdSkipMessages(const QStringList &)
{
    QCoreApplication::processEvents();
    m_checkedMessages = m_answerer->count();
    return QString();
}

QString ScenarioRunner::cmdExpectText(const QStringList &args)
{
    QWidget *w = nullptr;
    if (QString e = control(args, &w); !e.isEmpty())
        return e;
    // The form may close and delete the control during the wait. The guard ends the wait then and
    // keeps controlText from being called on a deleted widget.
    QPointer<QWidget> g(w);
    TestEnv::waitUntil([&] { return !g || controlText(g) == args.at(2); }, 1000);
    if (!g)
        return QStringLiteral("%1 went away").arg(args.at(1));
    QString t = controlText(g);
    return t == args.at(2) ? QString() : QStringLiteral("text was \"%1\"").arg(t);
}

QString ScenarioRunner::cmdExpectState(const QStringList &args)
{
    QWidget *w = nullptr;
    if (QString e = control(args, &w); !e.isEmpty())
        return e;
    const bool want = args.at(2) != QLatin1String("0");
    const bool enabled = args.at(0).toLower() == QLatin1String("expect-enabled");
    QPointer<QWidget> g(w);
    // A control deleted during the wait counts as neither enabled nor visible, so it satisfies 0.
    // It has to exist when the line starts, though, or control() fails first. Qt's answers take in
    // the parents: a control on a disabled frame is not enabled.
    auto have = [&] { return g && (enabled ? g->isEnabled() : g->isVisible()); };
    TestEnv::waitUntil([&] { return have() == want; }, 1000);
    return have() == want ? QString() : QStringLiteral("%1 is %2").arg(args.at(1), have() ? QStringLiteral("1") : QStringLiteral("0"));
}

QString ScenarioRunner::cmdExpectWindow(const QStringList &args)
{
    bool want = args.at(2) != QLatin1String("0");
    // Stricter than findWindow, which also accepts an ordinary widget by its name and, if asked, a
    // hidden window. Here a control of that name is no window, and a form hidden by its minimised
    // frame counts as not shown.
    auto exists = [&] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->isVisible() && matchesWindow(t, args.at(1)))
                return true;
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QWidget *c : top->findChildren<QWidget *>())
                if (c->isVisible() && (c->isWindow() || c->windowType() == Qt::SubWindow || adoptedForm(c)) &&
                    matchesWindow(c, args.at(1)))
                    return true;
        return false;
    };
    TestEnv::waitUntil([&] { return exists() == want; }, m_timeoutMs);
    return exists() == want ? QString() : QStringLiteral("window %1 %2").arg(args.at(1), want ? QStringLiteral("not shown") : QStringLiteral("still shown"));
}

QString ScenarioRunner::cmdExpectWindowState(const QStringList &args)
{
    const QString want = args.at(2).toLower();
    // Checked before the wait, because a misspelt state could not come true and would use up the
    // whole timeout.
    if (want != QLatin1String("normal") && want != QLatin1String("minimized") && want != QLatin1String("maximized"))
        return QStringLiteral("not a state: %1 (normal, minimized or maximized)").arg(args.at(2));
    QString have;
    auto state = [&] {
        QWidget *w = findWindow(args.at(1), true);
        if (!w)
            return have = QString();
        const Qt::WindowStates s = stateCarrier(w)->windowState();
        // Minimised is tested first because a window can carry both flags: one minimised from full
        // size still has the maximised flag and must read as minimized.
        return have = s & Qt::WindowMinimized   ? QStringLiteral("minimized")
                      : s & Qt::WindowMaximized ? QStringLiteral("maximized")
                                                : QStringLiteral("normal");
    };
    TestEnv::waitUntil([&] { return state() == want; }, m_timeoutMs);
    if (have.isEmpty())
        return QStringLiteral("no window %1").arg(args.at(1));
    return have == want ? QString() : QStringLiteral("%1 is %2").arg(args.at(1), have);
}

QString ScenarioRunner::cmdExpectRows(const QStringList &args)
{
    bool ok = false;
    const int want = args.at(2).toInt(&ok);
    if (!ok || want < 0)
        return QStringLiteral("not a number of rows: %1").arg(args.at(2));
    QWidget *w = nullptr;
    if (QString e = control(args, &w); !e.isEmpty())
        return e;
    QPointer<QAbstractItemView> view = itemView(w);
    if (!view || !view->model())
        return QStringLiteral("%1 is not a grid").arg(args.at(1));
    // Counts the model's top-level rows, so the heading is not among them. A view that has gone
    // gives -1, which cannot equal the wanted count, as that is at least 0.
    auto rows = [&] { return view && view->model() ? view->model()->rowCount() : -1; };
    TestEnv::waitUntil([&] { return rows() == want; }, m_timeoutMs);
    if (!view)
        return QStringLiteral("%1 went away").arg(args.at(1));
    return rows() == want ? QString() : QStringLiteral("rows were %1").arg(rows());
}

QString ScenarioRunner::cmdExpectEntries(const QStringList &args)
{
    QWidget *w = nullptr;
    if (QString e = control(args, &w); !e.isEmpty())
        return e;
    QPointer<QWidget> g(w);
    const QStringList want = args.mid(2);
    QStringList have;
    if (!listEntries(w, &have))
        return QStringLiteral("%1 is not a list").arg(args.at(1));
    // The whole list has to match in number and order. With no entries given in the script, the
    // list is expected to be empty.
    TestEnv::waitUntil([&] { return !g || (listEntries(g, &have) && have == want); }, m_timeoutMs);
    if (!g)
        return QStringLiteral("%1 went away").arg(args.at(1));
    return have == want ? QString() : QStringLiteral("entries were %1").arg(bracketed(have));
}

QString ScenarioRunner::cmdDuringNextMessage(const QStringList &args)
{
    // There is one slot for a waiting command, so a second one is refused until the box for the
    // first has come.
    if (!m_during.isEmpty())
        return QStringLiteral("the command of line %1 still waits for its message").arg(m_duringLine);
    const QStringList command = args.mid(1);
    const QString name = command.at(0).toLower();
    // The command is checked now, so a wrong name or too few arguments fail on this line and not
    // later in the middle of an open box.
    for (const Command &c : commands())
        if (name == QLatin1String(c.name)) {
            if (command.size() < c.arguments + 1)
                return QStringLiteral("usage: during-next-message %1").arg(QString::fromLatin1(c.usage));
            m_during = command;
            // The command runs during some later line, so its own line number is kept for the
            // error text.
            m_duringLine = m_line;
            m_duringError.clear();
            return QString();
        }
    return QStringLiteral("unknown command %1").arg(command.at(0));
}

void ScenarioRunner::runDuringMessage()
{
    if (m_during.isEmpty())
        return;
    // Taken first: a box the command shows itself is answered as any other.
    const QStringList command = std::exchange(m_during, QStringList());
    // Called for each box shown, and runs within the line that opened it, before the box returns.
    // There is no caller to hand an error to, so it is left in m_duringError, where run picks it
    // up after that line.
    const QString error = runLine(command);
    if (!error.isEmpty())
        m_duringError = QStringLiteral("during the message (line %1): %2: %3")
                            .arg(m_duringLine)
                            .arg(command.join(QLatin1Char(' ')), error);
}

QString ScenarioRunner::cmdExpectPrinted(const QStringList &args)
{
    if (!m_printed)
        return QStringLiteral("nothing reads what was printed here");
    QString have;
    bool known = false;
    // If the field is not known, the function returns false, and what it wrote into have is given
    // back as the reason.
    TestEnv::waitUntil([&] { return (known = m_printed(args.at(1), &have)) && have == args.at(2); }, m_timeoutMs);
    if (!known)
        return have;
    return have == args.at(2) ? QString() : QStringLiteral("%1 was \"%2\"").arg(args.at(1), have);
}

QString ScenarioRunner::cmdExpectQuery(const QStringList &args)
{
    if (!m_query)
        return QStringLiteral("no query function");
    // Waits for the rows, as the other expectations wait for the forms (a
    // background window's timer may write them).
    const QStringList want = args.mid(2);
    QStringList got;
    QString failed;
    TestEnv::waitUntil(
        [&] {
            // The query is run again at each poll, so the rows of the last attempt are cleared
            // first. A row is compared as its values joined by a bar: the values 1 and Ann match
            // the argument "1|Ann". The order of rows counts, and no row arguments means that no
            // rows are expected.
            got.clear();
            try {
                for (const QStringList &r : m_query(args.at(1)))
                    got << r.join(QLatin1Char('|'));
            } catch (const std::exception &e) {
                failed = QStringLiteral("query failed: %1").arg(QString::fromUtf8(e.what()));
                // Ends the wait at once, as a query that throws is reported instead of being tried
                // until the timeout.
                return true;
            }
            return got == want;
        },
        m_timeoutMs);
    if (!failed.isEmpty())
        return failed;
    return got == want ? QString() : QStringLiteral("rows were [%1]").arg(got.join(QStringLiteral("] [")));
}

QString ScenarioRunner::cmdExec(const QStringList &args)
{
    if (!m_exec)
        return QStringLiteral("no exec function");
    try {
        m_exec(args.at(1));
    } catch (const std::exception &e) {
        return QStringLiteral("exec failed: %1").arg(QString::fromUtf8(e.what()));
    }
    return QString();
}

QString ScenarioRunner::cmdClock(const QStringList &args)
{
    const QDateTime start = QDateTime::fromString(args.at(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!start.isValid())
        return QStringLiteral("not a date and time: %1").arg(args.at(1));
    // The clock runs on from the given time instead of standing still: set to 23:59:50, it reads
    // 00:00:05 of the next day after 15 seconds. The timer is shared with the function because
    // that outlives this call, and it is not moved by changes to the system's own clock.
    auto running = std::make_shared<QElapsedTimer>();
    running->start();
    vb::setClock([start, running] { return start.addMSecs(running->elapsed()); });
    m_clockSet = true;
    return QString();
}

QString ScenarioRunner::cmdSay(const QStringList &args)
{
    clsMemory *h = hub();
    if (!h)
        return QStringLiteral("no hub");
    // Values left out are passed as null strings. A refusal by the hub fails the line with the
    // hub's own reason.
    if (!h->Say(args.at(1), args.value(2), args.value(3), args.value(4)))
        return QStringLiteral("the hub refused: %1").arg(h->lastError());
    return QString();
}

QString ScenarioRunner::cmdSys(const QStringList &args)
{
    clsMemory *h = hub();
    if (!h)
        return QStringLiteral("no hub");
    bool ok = false;
    const int number = args.at(1).toInt(&ok);
    if (!ok)
        return QStringLiteral("not a shared value: %1").arg(args.at(1));
    // The value goes in as text, even where it looks like a number, and without one a null string
    // is stored.
    h->setSys(number, Variant(args.value(2)));
    return QString();
}

namespace {

// Whether a message said matches a label and leading values (* any value).
bool saidMatches(const QString &label, const QStringList &values, const QString &wantLabel, const QStringList &want)
{
    if (label.compare(wantLabel, Qt::CaseInsensitive) != 0)
        return false;
    // Only as many values are compared as the script gives, so * and 7 match a message with x, 7
    // and y. More than three can match nothing, because a message holds three.
    const QStringList have = values.mid(0, want.size());
    if (have.size() != want.size())
        return false;
    for (int v = 0; v < want.size(); ++v)
        if (want.at(v) != QLatin1String("*") && want.at(v) != have.at(v))
            return false;
    return true;
}

} // namespace

QString ScenarioRunner::cmdExpectSaid(const QStringList &args)
{
    // Calling hub() also starts the listening if no earlier line did; messages sent before that
    // are not seen.
    if (!hub())
        return QStringLiteral("no hub");
    const QStringList values = args.mid(2);
    auto found = [&] {
        for (int i = m_saidChecked; i < m_said.size(); ++i)
            if (saidMatches(m_said.at(i).label, m_said.at(i).values, args.at(1), values))
                return true;
        return false;
    };
    TestEnv::waitUntil(found, m_timeoutMs);
    if (found()) {
        // The mark moves to the end of the list, not just behind the match. If A and B have both
        // been heard, a successful expect-said A also puts B out of reach of the next check. After
        // a failure the mark stays.
        m_saidChecked = int(m_said.size());
        return QString();
    }
    QStringList heard;
    for (int i = m_saidChecked; i < m_said.size(); ++i)
        heard << (QStringList{m_said.at(i).label} + m_said.at(i).values).join(QLatin1Char('|'));
    return QStringLiteral("not said; heard [%1]").arg(heard.join(QStringLiteral("] [")));
}

// Exactly n: waits until n have come (an extra one fails at once), then lets
// the messages already under way arrive before counting again.
QString ScenarioRunner::cmdExpectSaidCount(const QStringList &args)
{
    bool ok = false;
    const int want = args.at(1).toInt(&ok);
    if (!ok || want < 0)
        return QStringLiteral("not a count: %1").arg(args.at(1));
    if (!hub())
        return QStringLiteral("no hub");
    const QStringList values = args.mid(3);
    auto count = [&] {
        int n = 0;
        for (int i = m_saidChecked; i < m_said.size(); ++i)
            n += saidMatches(m_said.at(i).label, m_said.at(i).values, args.at(2), values);
        return n;
    };
    // With a wanted count of 0 this is met at once, so the check covers what has come so far and
    // what the event pass below still delivers.
    TestEnv::waitUntil([&] { return count() >= want; }, m_timeoutMs);
    QCoreApplication::processEvents();
    const int have = count();
    // Moved whether or not the count was right, so the next check starts with messages that come
    // after this one.
    m_saidChecked = int(m_said.size());
    if (have == want)
        return QString();
    return QStringLiteral("said %1 times").arg(have);
}

QString ScenarioRunner::cmdWait(const QStringList &args)
{
    // The condition is never met, so the full time passes, with the suite's events handled
    // meanwhile.
    TestEnv::waitUntil([] { return false; }, args.at(1).toInt());
    return QString();
}

QString ScenarioRunner::cmdWaitIdle(const QStringList &args)
{
    int ms = m_timeoutMs;
    if (args.size() > 1) {
        bool ok = false;
        ms = args.at(1).toInt(&ok);
        if (!ok || ms < 0)
            return QStringLiteral("not a number of milliseconds: %1").arg(args.at(1));
    }
    // The count falls when a job's result has been handed back; what the
    // window does with it then runs before the next line.
    if (TestEnv::waitUntil([] { return Jobs::activeCount() == 0; }, ms)) {
        QCoreApplication::processEvents();
        return QString();
    }
    return QStringLiteral("%1 jobs still running after %2 ms").arg(Jobs::activeCount()).arg(ms);
}

QString ScenarioRunner::cmdClose(const QStringList &args)
{
    QWidget *win = nullptr;
    if (args.size() > 1) {
        // The name is swapped in for the lookup alone, so closing another window leaves the
        // script's current one as it was.
        QString saved = m_window;
        m_window = args.at(1);
        win = currentWindow();
        m_window = saved;
    } else {
        win = currentWindow();
    }
    if (!win)
        return QStringLiteral("no window to close");
    // A form can refuse to close in its close event, and the line passes all the same. A script
    // that depends on the window being gone follows it with expect-window and 0.
    win->close();
    return QString();
}
