#pragma once
// The scenario runner: drives real forms headless from a short plain-text
// script, one command per line. Arguments are separated by blanks; an
// argument with blanks is written in double quotes (\" \\ \n \r inside).
// Lines starting with # are comments.
//
//   create <ProgID> [tag]          create a component (through the creator hook)
//   window <name>                  make the top-level window with this objectName
//                                  or title current (waits for it to appear)
//   set <control> <text>           set the text of a box, combo or label
//   type <control> <keys>          type keys (any text, Chinese too); {Enter} {Tab} {Esc} {Backspace}
//                                  {Delete} {Up} {Down} {Left} {Right} {F1}…{F12}
//   click <control>                click a button (or any control, at its centre)
//   dblclick <control>             double-click a control at its centre
//   choose <control> <entry>       choose a list or combo entry by its text
//   check <control> <0|1>          set a check box
//   answer <code>                  answer the next message box: a number or
//                                  OK, Cancel, Abort, Retry, Ignore, Yes, No
//   expect-message <text> [title] [style]
//                                  the next message shown (in order) had this
//                                  prompt (and title and style)
//   expect-no-message              no message is waiting to be checked
//   expect-text <control> <text>   the control shows this text
//   expect-enabled <control> <0|1>
//   expect-visible <control> <0|1>
//   expect-window <name> <0|1>     a visible top-level window with this name exists or not
//   expect-query <sql> [row …]     the query gives exactly these rows; a row is
//                                  its fields joined with "|"
//   exec <sql>                     run action SQL through the query hook
//   wait <milliseconds>            let the event loop run
//   close [window]                 close the current (or named) window
//
// Controls are found by objectName inside the current window first, then in
// every top-level window; control arrays use name_index (txtdat_0).

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;
class ScriptedAnswerer;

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

    ScenarioRunner();
    ~ScenarioRunner();

    void setQueryFunction(QueryFunction f) { m_query = std::move(f); }
    void setExecFunction(ExecFunction f) { m_exec = std::move(f); }
    void setCreateFunction(CreateFunction f) { m_create = std::move(f); }
    // How long `window` and the expectations wait for the forms (default 5 s).
    void setTimeout(int ms) { m_timeoutMs = ms; }

    // Runs the script; stops at the first failing line.
    Result run(const QString &script);

    // Splits one line into arguments (exposed for tests).
    static QStringList splitArguments(const QString &line, bool *ok = nullptr);

    QWidget *currentWindow() const;
    ScriptedAnswerer &answerer() { return *m_answerer; }

private:
    QString runLine(const QStringList &args); // empty when the line passed
    QWidget *findControl(const QString &name) const;
    QWidget *waitForControl(const QString &name);
    QString controlText(QWidget *w) const;

    QueryFunction m_query;
    ExecFunction m_exec;
    CreateFunction m_create;
    std::unique_ptr<ScriptedAnswerer> m_answerer;
    int m_checkedMessages = 0;
    int m_timeoutMs = 5000;
    QString m_window;
};
