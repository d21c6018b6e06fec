#pragma once
// The statement window of the income statement (业务概览簿) and the balance
// sheet (资产负债表), and the month-end list they share (FrmYj, 各月份数据).
// One window, parameterised by a StatementSpec: its sizes, grid, captions
// and its driver (the engines of reports/Statements).
//
// The window builds its rows at load, computes the amounts once at its
// first activation, again on 刷新 and on a click of a unit option; "frmyj"
// from a month-end list of its own kind (Three its component's ProgID) shows
// the picked closing, "Exit" closes it. A computation runs as a job on a
// worker (docs/jobs.md): the window keeps painting, a bar shows its
// progress, the hub message that asked for it returns at once, another
// computation cancels it and starts again, closing the window cancels it.

#include "reports/Statements/statements.h"
#include "core/PlumeMemory/componentform.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>

class FlexGrid;
class JobRunner;
class QFrame;
class QRadioButton;
namespace KVTbutton {
class Button;
}

namespace StatementWindows {

struct StatementSpec
{
    QString formName;
    QString caption;
    // The component's ProgID: the month-end list's picks say it as Three,
    // and a window takes only the picks of its own kind.
    QString progId;
    int clientWidth = 0, clientHeight = 0; // twips
    QRect grid, frame, localOption, allOption, month, refresh, close; // twips
    QList<int> colWidths;                                           // columns 0..4
    QStringList headers;                                            // columns 1..4
    // The month-end list says the previous closing as the period's start.
    bool pickHasStart = false;
    // Says Start and Bye (a component's window); the stand-alone program's
    // window, which no request opened, does not.
    bool announce = true;

    // The driver: the rows without amounts ("buildstru"), the amounts of the
    // current figures or of a picked period, and (the balance sheet) the
    // stored snapshot of a picked closing, which disables the all-units
    // option until the next computation.
    std::function<Statements::Rows(Connection &)> build;
    std::function<void(Connection &, Statements::Rows &, const Statements::UnitScope &,
                       const Statements::StatementPeriod &)>
        compute;
    std::function<Statements::Rows(Connection &, const QString &moment)> snapshot;
    // (The income statement) whether closings lack the figures kept with
    // them, and storing them (a write, in one transaction).
    std::function<bool(Connection &)> figuresMissing;
    std::function<void(Connection &)> keepFigures;
};

StatementSpec incomeStatement();
StatementSpec balanceSheet();

class StatementWindow : public ComponentForm
{
    Q_OBJECT
public:
    explicit StatementWindow(const StatementSpec &spec);
    ~StatementWindow() override;
    void start() override;

    // The driver: exactly "buildstru" builds the rows, any other word
    // computes the amounts with the unit option and period as they stand.
    void FillStatement(const QString &mode);
    // The unit whose rows count: the own network's or every unit's.
    Statements::UnitScope BuildUnitCondition() const;

    const Statements::Rows &rows() const { return m_rows; }
    // How many computations of amounts (or snapshots) were started.
    int computations() const { return m_computations; }
    JobRunner *jobs() const { return m_jobs; }
    const StatementSpec &spec() const { return m_spec; }
    void hubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three)
    {
        onHubMessage(label, one, two, three);
    }

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override;
    void changeEvent(QEvent *event) override;

private:
    void activated();
    void showRows();
    void showMonthList();
    // Computes the rows as a job; a database error is reported, the rows
    // shown so far stay.
    void compute(std::function<Statements::Rows(Connection &)> work);

    StatementSpec m_spec;
    FlexGrid *MSHFlexGrid1 = nullptr;
    QFrame *Frame1 = nullptr;
    QRadioButton *OptionFw[2] = {nullptr, nullptr};
    KVTbutton::Button *cmdMonth = nullptr, *cmdRe = nullptr, *CmdClose = nullptr;
    JobRunner *m_jobs = nullptr;
    JobRunner *m_writes = nullptr;
    Statements::Rows m_rows;
    Statements::StatementPeriod m_period;
    bool m_computedOnce = false;
    int m_computations = 0;
};

// The month-end list: every closing, newest first; a double-click says
// "frmyj" with the picked closing (and, for the income statement, the
// previous closing of the same unit) and closes the list. It lists what was
// there when it opened (read as a job; a blank row until then). It takes part in the hub only to hear "Exit" and to
// say its pick: it does not announce itself.
class FrmYj : public ComponentForm
{
    Q_OBJECT
public:
    explicit FrmYj(const StatementSpec &spec);
    ~FrmYj() override;
    void start() override;

    // The list of the component's kind that is open in this process.
    static FrmYj *openList(const QString &progId);
    const QList<Statements::Closing> &list() const { return m_list; }
    void hubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three)
    {
        onHubMessage(label, one, two, three);
    }

    JobRunner *jobs() const { return m_jobs; }

private:
    void HFlexDat1_DblClick();
    void showList();

    StatementSpec m_spec;
    FlexGrid *HFlexDat1 = nullptr;
    JobRunner *m_jobs = nullptr;
    QList<Statements::Closing> m_list;
};

// Statement windows and month-end lists open in this process; the
// stand-alone program ends when the last one has gone.
class OpenForms : public QObject
{
    Q_OBJECT
public:
    static OpenForms &instance();
    int count() const { return m_count; }
    void add();
    void remove();

signals:
    void allClosed();

private:
    int m_count = 0;
};

// The stand-alone program (业务概览簿): the income statement alone, on the
// suite's hub and database, under the suite's operator. Not logged in: the
// login window first; Login 1 opens the statement, Login 2 or Exit ends the
// program. An operator without the right B74 is told so and the program
// ends. Afterwards it ends when its last window has gone.
class StatementProgram : public QObject
{
    Q_OBJECT
public:
    StatementProgram();
    ~StatementProgram() override;
    // False when the program ends at once.
    bool start();
    bool finished() const { return m_finished; }

signals:
    void finish();

private:
    void message(const QString &label, const Variant &one);
    void open();
    void end();

    std::unique_ptr<clsMemory> m_memo;
    bool m_opened = false;
    bool m_finished = false;
};

} // namespace StatementWindows
