#pragma once
// The scenario runner: drives real forms headless from a short plain-text
// script, one command per line. Arguments are separated by blanks; an
// argument with blanks is written in double quotes (\" \\ \n \r inside).
// Lines starting with # are comments.
//
//   create <ProgID> [tag]          create a component with this tag, through the
//                                  creator hook (plume-scenario: the launcher's
//                                  CallComponent, start type 0, as a menu click)
//   working <ProgID> [index]       create an older build by ProgID and call its
//                                  Working with an older hub and the index,
//                                  through the working hook (plume-scenario)
//   login <name> [password]        type into the login window (opened when none
//                                  is shown) and press OK; on first use this
//                                  creates that user
//   window <name>                  make the window with this objectName or title
//                                  current (waits for it to appear); also a form
//                                  adopted by the main window, and a minimised
//                                  one (a hidden one when none shows within the
//                                  timeout)
//   expect-state <window> normal|minimized|maximized
//                                  the window's state (for an adopted form, its
//                                  frame's in the main window)
//   set <control> <text>           set the text of a box, combo or label; pick a
//                                  calendar's day (yyyy-mm-dd) as a click on it
//   type <control> <keys>          type keys (any text, Chinese too); {Enter} {Tab} {Esc} {Backspace}
//                                  {Delete} {Up} {Down} {Left} {Right} {Home} {End} {F1}…{F12};
//                                  control "." is the widget that has the focus
//   click <control>                click a button (or any control, at its centre);
//                                  a menu entry (QAction) of that name is chosen
//   dblclick <control>             double-click a control at its centre
//   choose <control> <entry>       choose a list or combo entry by its text
//   check <control> <0|1> [node]   set a check box, or the check mark of a
//                                  tree's node with this text
//   cell <grid> <row> <col> <text> set a grid cell; rows and columns are counted
//                                  as a flex grid counts them: the fixed header
//                                  row is row 0, the first column is column 0
//   expect-cell <grid> <row> <col> <text>
//                                  (a cell beyond the grid's rows reads empty)
//   expect-rows <grid> <n>         the grid (or list, or tree: its top level) has
//                                  n data rows
//   expect-entries <combo-or-list> <entry> ...
//                                  a combo box's or list's entries, all of them,
//                                  in order (no entry: it is empty)
//   row <grid> <row>               make a grid's row current (counted as for cell)
//   node <tree> <text>             select and click the tree node with this text
//   expect-node <tree> <text> [0|1]
//                                  a node with this text exists (or not)
//   answer <code>                  answer the next message box: a number or
//                                  OK, Cancel, Abort, Retry, Ignore, Yes, No
//   answer-file <path>             answer the next file dialog with this path
//                                  (relative: in the program folder)
//   answer-input <text>            answer the next input box with this text
//                                  ("" for Cancel)
//   expect-message <text> [title] [style]
//                                  the next message shown (in order) had this
//                                  prompt (and title and style)
//   during-next-message <command ...>
//                                  run the command while the next message box is
//                                  shown (before it is answered; answers are
//                                  taken in the order the boxes are answered);
//                                  its failure fails the line that showed the
//                                  box, and a box that never comes fails at the
//                                  end of the script
//   expect-no-message              no message is waiting to be checked
//   skip-messages                  leave the messages shown so far unchecked
//                                  (those of the start-up road)
//   expect-text <control> <text>   the control shows this text
//   expect-enabled <control> <0|1>
//   expect-visible <control> <0|1>
//   expect-window <name> <0|1>     a visible window with this name exists or not
//   expect-query <sql> [row …]     the query gives exactly these rows (waited
//                                  for); a row is its fields joined with "|"
//   exec <sql>                     run action SQL through the query hook
//   clock "yyyy-mm-dd hh:mm:ss"    set the injected clock, which runs on from there
//   say <label> [one] [two] [three]
//                                  say a message on the hub, as another component
//   sys <number> [value]           set a numbered shared value of the hub (4
//                                  NetworkId, …); no value empties it
//   expect-said <label> [one] [two] [three]
//                                  a message with this label and these leading
//                                  values was said since the previous expect-said
//                                  (values left out are not compared; * takes
//                                  any value)
//   expect-said-count <n> <label> [one] [two] [three]
//                                  exactly n messages with this label and these
//                                  leading values were said since the previous
//                                  expect-said or expect-said-count (both mark
//                                  everything heard so far as checked)
//   expect-printed <field> <text>  what the print control received for its last
//                                  print or preview, as printed (through the
//                                  printed-read hook; plume-scenario sets it):
//                                  title1, title2, name, type, rows,
//                                  header:<n> (labels and values in turn, from 0),
//                                  cell:<row>:<col> (row 0 the column captions,
//                                  records from 1; printed columns from 0; the
//                                  first block of a two-block report),
//                                  block2:<row>:<col> (its second block),
//                                  foot1:<n>, foot2:<n>
//   wait-idle [ms]                 wait until no job of the worker facility runs
//                                  and each has handed its result back (the
//                                  runner's timeout unless ms is given)
//   wait <milliseconds>            let the event loop run (prefer a wait on a
//                                  condition: window, expect-* wait by themselves)
//   close [window]                 close the current (or named) window
//
// Controls are found by objectName inside the current window first, then in
// every top-level window; control arrays use name_index (txtdat_0).

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAbstractItemView;
class QAction;
class QModelIndex;
class QWidget;
class ScriptedAnswerer;
class clsMemory;
class Variant;

class ScenarioRunner
{
public:
    struct Result
    {
        bool ok = true;
        int line = 0;
        QString error;
    };

    // Runs `sql` (with no parameters) and returns its rows as texts. By
    // default queries and action SQL run on the process's database.
    using QueryFunction = std::function<QList<QStringList>(const QString &sql)>;
    // Runs action SQL.
    using ExecFunction = std::function<void(const QString &sql)>;
    // Creates a component by ProgID with a tag.
    using CreateFunction = std::function<void(const QString &progId, const QString &tag)>;
    // Creates an older build by ProgID and calls its Working with an index.
    using WorkingFunction = std::function<void(const QString &progId, int index)>;
    // Reads one field of what the print control received last (expect-printed):
    // true with its text, or false with the reason in *text.
    using PrintedFunction = std::function<bool(const QString &field, QString *text)>;

    ScenarioRunner();
    ~ScenarioRunner();

    void setQueryFunction(QueryFunction f) { m_query = std::move(f); }
    void setExecFunction(ExecFunction f) { m_exec = std::move(f); }
    void setCreateFunction(CreateFunction f) { m_create = std::move(f); }
    void setWorkingFunction(WorkingFunction f) { m_working = std::move(f); }
    void setPrintedFunction(PrintedFunction f) { m_printed = std::move(f); }
    // How long `window` and the expectations wait for the forms (default 5 s).
    void setTimeout(int ms) { m_timeoutMs = ms; }

    // Runs the script; stops at the first failing line.
    Result run(const QString &script);

    // Splits one line into arguments (exposed for tests).
    static QStringList splitArguments(const QString &line, bool *ok = nullptr);

    QWidget *currentWindow() const;
    ScriptedAnswerer &answerer() { return *m_answerer; }
    // The runner's own hub object (say, expect-said), connected on first use;
    // nullptr while no hub can be had.
    clsMemory *hub();

    // The commands, for the documentation and the tests.
    static QStringList commandNames();

private:
    struct Command;
    static const QList<Command> &commands();
    QString runLine(const QStringList &args); // empty when the line passed
    // The window with this name: a visible one, else (hiddenToo) a minimised
    // or hidden form.
    QWidget *findWindow(const QString &name, bool hiddenToo) const;
    QWidget *findControl(const QString &name) const;
    QAction *findAction(const QString &name) const;
    QWidget *waitForControl(const QString &name);
    QString controlText(QWidget *w) const;
    QString control(const QStringList &args, QWidget **out);
    QAbstractItemView *itemView(QWidget *w) const;
    // The first node of the view (searched through every level) showing text.
    QModelIndex findNode(QAbstractItemView *view, const QString &text) const;

    QString cmdCreate(const QStringList &args);
    QString cmdWorking(const QStringList &args);
    QString cmdRow(const QStringList &args);
    QString cmdLogin(const QStringList &args);
    QString cmdWindow(const QStringList &args);
    QString cmdSet(const QStringList &args);
    QString cmdType(const QStringList &args);
    QString cmdClick(const QStringList &args);
    QString cmdChoose(const QStringList &args);
    QString cmdCheck(const QStringList &args);
    QString cmdCell(const QStringList &args);
    QString cmdNode(const QStringList &args);
    QString cmdAnswer(const QStringList &args);
    QString cmdAnswerFile(const QStringList &args);
    QString cmdAnswerInput(const QStringList &args);
    QString cmdExpectMessage(const QStringList &args);
    QString cmdExpectNoMessage(const QStringList &args);
    QString cmdSkipMessages(const QStringList &args);
    QString cmdExpectText(const QStringList &args);
    QString cmdExpectState(const QStringList &args);
    QString cmdExpectWindow(const QStringList &args);
    QString cmdExpectWindowState(const QStringList &args);
    QString cmdExpectRows(const QStringList &args);
    QString cmdExpectEntries(const QStringList &args);
    QString cmdDuringNextMessage(const QStringList &args);
    QString cmdExpectSaidCount(const QStringList &args);
    QString cmdExpectPrinted(const QStringList &args);
    // Runs the command that during-next-message left for the box now shown.
    void runDuringMessage();
    QString cmdExpectQuery(const QStringList &args);
    QString cmdExec(const QStringList &args);
    QString cmdClock(const QStringList &args);
    QString cmdSay(const QStringList &args);
    QString cmdSys(const QStringList &args);
    QString cmdExpectSaid(const QStringList &args);
    QString cmdWait(const QStringList &args);
    QString cmdWaitIdle(const QStringList &args);
    QString cmdClose(const QStringList &args);

    struct Said
    {
        QString label;
        QStringList values;
    };

    QueryFunction m_query;
    ExecFunction m_exec;
    CreateFunction m_create;
    WorkingFunction m_working;
    PrintedFunction m_printed;
    std::unique_ptr<ScriptedAnswerer> m_answerer;
    std::unique_ptr<clsMemory> m_hub;
    QList<Said> m_said;
    int m_saidChecked = 0;
    QStringList m_fileAnswers;
    QStringList m_inputAnswers;
    bool m_clockSet = false;
    int m_checkedMessages = 0;
    int m_timeoutMs = 5000;
    QString m_window;
    bool m_windowHidden = false; // the current window was taken while not shown
    int m_line = 0;              // the line running
    // during-next-message: the command waiting for the next box, its line,
    // and the failure it met when it ran.
    QStringList m_during;
    int m_duringLine = 0;
    QString m_duringError;
};
