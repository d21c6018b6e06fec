/*
 * Shows a statement as a four-column grid in a window whose layout, captions and calculations come
 * from a StatementSpec, and lists the month-end closings it can be recomputed for. start() builds
 * the rows at once; the first activation, the buttons and the options then queue jobs whose
 * results replace m_rows and redraw the grid. The closing list holds no pointer to a window: it
 * says its pick on the hub, and windows with the same progId take it. Windows and lists count
 * themselves in OpenForms, and StatementProgram ends when that count falls to zero. Constructors
 * neither join the hub nor read rows, so start() must follow.
 */
#include "statementwindow.h"

#include "monthend/MonthEnd/dealdata.h"

#include "common/formlook.h"
#include "common/moften.h"
#include "common/rightsstring.h"
#include "platform/messagebox.h"
#include "platform/progid.h"
#include "controls/FlexGrid/flexgrid.h"
#include "controls/JobRunner/jobrunner.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QRadioButton>
#include <QTimer>

namespace StatementWindows {

namespace {

using Statements::Rows;

const qint64 LightYellow = 0xE0FFFF; // RGB (255, 255, 224) as &H00BBGGRR&

void setTwips(QWidget *w, const QRect &r)
{
    FormLook::setTwips(w, r.x(), r.y(), r.width(), r.height());
}

// The month-end lists open in this process, one per component.
QHash<QString, QPointer<FrmYj>> &openLists()
{
    // Entries are guarded pointers that turn null when their list is destroyed, so nothing has to
    // take them out. Keys must go through foldProgId, for storing and for looking up alike.
    static QHash<QString, QPointer<FrmYj>> lists;
    return lists;
}

QString foldProgId(const QString &progId)
{
    // Makes ProgIDs comparable whatever their case or outer blanks: " plumezjzcfz.clszjzcfz" and
    // "PlumeZjZcFz.ClsZjZcFz" give the same key.
    return progId.trimmed().toUpper();
}

// The grid shows rows of texts: columns 1..4.
void bindTexts(FlexGrid *grid, const QStringList &columns, const Rows &rows)
{
    QList<VariantList> values;
    values.reserve(rows.size());
    for (const QStringList &r : rows) {
        VariantList v;
        // value() yields an empty text past the end of a row, so a row with fewer cells than
        // columns shows blanks instead of failing.
        for (int c = 0; c < columns.size(); ++c)
            v << Variant(r.value(c));
        values << v;
    }
    grid->bindRows(columns, values);
}

// Hears the hub without announcing the form (no Start, so no Bye).
template <class Form>
void hear(Form *form)
{
    // The form is the connection's context, so the connection goes with it. The isClosing() test
    // covers the time between closing and destruction, when messages still arrive.
    QObject::connect(form->memo(), &clsMemory::Message, form,
                     [form](const QString &label, const Variant &one, const Variant &two, const Variant &three) {
                         if (!form->isClosing())
                             form->hubMessage(label, one, two, three);
                     });
}

} // namespace

StatementSpec incomeStatement()
{
    StatementSpec s;
    s.formName = QStringLiteral("frmZjJycount");
    s.caption = QStringLiteral("业务概览簿");
    s.progId = QStringLiteral("PlumeZjJyCount.ClsZjJycount");
    // Designed 8400 x 5490; the window is made 8520 x 6825 at load.
    s.clientWidth = 8520;
    s.clientHeight = 6825;
    s.grid = QRect(0, 0, 8385, 3885);
    s.frame = QRect(45, 3915, 8340, 1545);
    s.localOption = QRect(225, 450, 1140, 330);
    s.allOption = QRect(225, 765, 1860, 330);
    s.month = QRect(3135, 690, 1275, 330);
    s.refresh = QRect(4815, 630, 1050, 375);
    s.close = QRect(6300, 630, 1005, 375);
    // Column 0 is the narrow one without a heading. The widths add up to 8200 twips and so fit the
    // grid's 8385; keep the sum below the grid width when changing one.
    s.colWidths = {200, 1000, 3000, 2000, 2000};
    s.headers = QStringList{"科目编号", "科目名称", "本月发生额(元)", "累计金额(元)"};
    s.pickHasStart = true;
    // No snapshot is set here, and that makes onHubMessage treat a picked closing as a period to
    // compute.
    s.build = [](Connection &cn) { return Statements::IncomeStatement::build(cn); };
    s.compute = [](Connection &cn, Rows &rows, const Statements::UnitScope &unit,
                   const Statements::StatementPeriod &period) {
        Statements::IncomeStatement::fill(cn, rows, unit, period);
    };
    s.figuresMissing = [](Connection &cn) { return DealData::ClosingFiguresMissing(cn); };
    // Stores the figures for all units, whichever unit option the window has chosen.
    s.keepFigures = [](Connection &cn) { DealData::RefreshClosingFigures(cn, Statements::UnitScope::all()); };
    return s;
}

StatementSpec balanceSheet()
{
    StatementSpec s;
    s.formName = QStringLiteral("frmZjZcFz");
    s.caption = QStringLiteral("资产负债表");
    s.progId = QStringLiteral("PlumeZjZcFz.ClsZjZcFz");
    s.clientWidth = 9570;
    s.clientHeight = 5835;
    s.grid = QRect(0, 0, 9465, 4560);
    s.frame = QRect(0, 4590, 9465, 1230);
    s.localOption = QRect(180, 315, 1140, 330);
    s.allOption = QRect(180, 630, 1860, 330);
    s.month = QRect(3330, 600, 1275, 330);
    s.refresh = QRect(5550, 540, 1050, 375);
    s.close = QRect(7035, 540, 1005, 375);
    s.colWidths = {200, 2500, 2000, 2500, 2000};
    s.headers = QStringList{"资  产", "期末数", "负债及权益", "期末数"};
    s.build = [](Connection &cn) { return Statements::BalanceSheet::build(cn); };
    // The current values lay the rows out anew from the chart (and what the
    // newest closing carried): no cell keeps a value of an earlier run.
    s.compute = [](Connection &cn, Rows &rows, const Statements::UnitScope &unit, const Statements::StatementPeriod &) {
        rows = Statements::BalanceSheet::current(cn, unit);
    };
    // Having this function set sends a picked closing down the stored-rows path in onHubMessage,
    // where the second value of the message is not used.
    s.snapshot = [](Connection &cn, const QString &moment) { return Statements::BalanceSheet::snapshot(cn, moment); };
    return s;
}

// ---- the statement window ---------------------------------------------------

StatementWindow::StatementWindow(const StatementSpec &spec)
    : ComponentForm(Kind::Work, nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                             Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                             Qt::WindowCloseButtonHint),
      m_spec(spec)
{
    // Paired with remove() in the destructor: a window counts until it is destroyed, not just
    // until it is closed.
    OpenForms::instance().add();
    setObjectName(m_spec.formName);
    setWindowTitle(m_spec.caption);
    FormLook::place(this, m_spec.clientWidth, m_spec.clientHeight);
    // Freezes the size the form has at this moment, so it has to come after place().
    setFixedSize(size());
    FormLook::paint(this, LightYellow);

    MSHFlexGrid1 = new FlexGrid(this);
    MSHFlexGrid1->setObjectName(QStringLiteral("MSHFlexGrid1"));
    setTwips(MSHFlexGrid1, m_spec.grid);
    MSHFlexGrid1->setBackColor(Qt::white);
    MSHFlexGrid1->setColWidths(m_spec.colWidths);
    for (int c = 0; c < m_spec.headers.size(); ++c)
        MSHFlexGrid1->setTextMatrix(0, c + 1, m_spec.headers.at(c));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::Box);
    setTwips(Frame1, m_spec.frame);

    const char *options[2] = {"本地仓库", "包括远程所有仓库"};
    const QRect places[2] = {m_spec.localOption, m_spec.allOption};
    for (int i = 0; i < 2; ++i) {
        OptionFw[i] = new QRadioButton(QString::fromUtf8(options[i]), Frame1);
        OptionFw[i]->setObjectName(QStringLiteral("OptionFw_%1").arg(i));
        setTwips(OptionFw[i], places[i]);
        // clicked answers the user and not setChecked(), so the preset below starts no computation
        // before the rows exist. Clicking the option that is already chosen does compute again.
        connect(OptionFw[i], &QRadioButton::clicked, this, [this] { FillStatement(QStringLiteral("SetData")); });
    }
    OptionFw[0]->setChecked(true);

    auto button = [this](const char *name, const char *caption, const QRect &place) {
        auto *b = new KVTbutton::Button(Frame1);
        b->setObjectName(QString::fromLatin1(name));
        b->setCaption(QString::fromUtf8(caption));
        b->setFont(QFont(QStringLiteral("宋体"), 9));
        b->setBackColor(QColor(255, 255, 224));
        setTwips(b, place);
        return b;
    };
    // Computations run as jobs on a worker, with a bar over the foot of the
    // window; the figures kept with the closings are stored by a write job
    // after them (best effort: a database busy with other work leaves them
    // for the next computation).
    m_jobs = new JobRunner(this);
    m_jobs->setFailed([](const QString &error) { mOften::ShowMessageBox(error, 10, 48, QStringLiteral("提醒")); });
    // A runner of its own, because a new computation cancels the one running in m_jobs and would
    // otherwise cancel the storing too.
    m_writes = new JobRunner(this);
    m_writes->setText(QStringLiteral("保存月结的利润数据"));
    m_writes->setFailed([](const QString &) {});

    cmdMonth = button("cmdMonth", "历史数据(&M)", m_spec.month);
    cmdRe = button("cmdRe", "刷新", m_spec.refresh);
    CmdClose = button("CmdClose", "关闭(&C)", m_spec.close);
    connect(cmdMonth, &KVTbutton::Button::Click, this, [this] { showMonthList(); });
    connect(cmdRe, &KVTbutton::Button::Click, this, [this] { FillStatement(QStringLiteral("getdata")); });
    connect(CmdClose, &KVTbutton::Button::Click, this, [this] { closeForm(); });
}

StatementWindow::~StatementWindow()
{
    OpenForms::instance().remove();
}

void StatementWindow::start()
{
    // Both ways bring in hub messages; loadLink() is for the window that announces itself, hear()
    // for the one that stays silent. It is done before the rows are built and shown.
    if (m_spec.announce)
        loadLink();
    else
        hear(this);
    // Runs on the calling thread, so the window appears with its rows in place and the first
    // computation has rows to fill.
    FillStatement(QStringLiteral("buildstru"));
    show();
    // The first activation computes the amounts (also where the platform
    // never activates a window).
    QTimer::singleShot(0, this, [this] { activated(); });
}

void StatementWindow::changeEvent(QEvent *event)
{
    ComponentForm::changeEvent(event);
    // The event comes on losing activation as well as on gaining it; isActiveWindow() keeps the
    // gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activated();
}

void StatementWindow::activated()
{
    if (m_computedOnce || isClosing())
        return;
    // Set before the computation starts: the timer in start() and changeEvent both lead here, and
    // the second to arrive must not cancel and restart the first one's job.
    m_computedOnce = true;
    FillStatement(QStringLiteral("GetData"));
}

Statements::UnitScope StatementWindow::BuildUnitCondition() const
{
    if (OptionFw[0]->isChecked())
        return Statements::UnitScope::unit(shared(HubSys::NetworkId));
    return Statements::UnitScope::all();
}

void StatementWindow::FillStatement(const QString &mode)
{
    if (isClosing())
        return;
    if (mode == QLatin1String("buildstru")) {
        // The chart's rows, at load.
        try {
            m_rows = m_spec.build(*ProcessConnection::get());
        } catch (const DataError &e) {
            // The exception leaves m_rows as it was, which at load is empty, and the window still
            // opens after the message.
            mOften::ShowMessageBox(e.message(), 10, 48, QStringLiteral("提醒"));
        }
        showRows();
        return;
    }
    // Undoes the disabling by a balance sheet snapshot. Disabling did not clear the option, so if
    // all units were chosen before, this computation covers them again.
    OptionFw[1]->setEnabled(true);
    const Statements::UnitScope unit = BuildUnitCondition();
    // Counts starts, not results: two quick clicks on 刷新 add two although the first job is
    // cancelled.
    ++m_computations;
    // The job gets copies of the rows, unit and period, taken here, so the worker touches neither
    // widgets nor members. A cancelled or failed job therefore leaves m_rows whole, and the caller
    // may change m_period right after this call.
    compute([compute = m_spec.compute, rows = m_rows, unit, period = m_period](Connection &cn) {
        Statements::Rows out = rows;
        compute(cn, out, unit, period);
        return out;
    });
}

void StatementWindow::compute(std::function<Statements::Rows(Connection &)> work)
{
    // The amounts on a worker; the rows shown so far stay until they come.
    // A statement that found closings without their kept figures stores
    // them after it, for the next computation.
    struct Computed
    {
        Statements::Rows rows;
        bool figuresMissing = false;
    };
    m_jobs->run(
        Jobs::Kind::Read,
        [work = std::move(work), missing = m_spec.figuresMissing](Jobs::Context &ctx) {
            Computed c;
            c.rows = work(ctx.cn());
            // Asked in the same job, on the worker's connection. A spec without this function,
            // such as the balance sheet's, gives false and no write follows.
            c.figuresMissing = missing && missing(ctx.cn());
            return c;
        },
        [this](Computed c) {
            m_rows = std::move(c.rows);
            showRows();
            // Skipping while a write is running loses nothing: the next computation asks again
            // whether figures are missing.
            if (c.figuresMissing && m_spec.keepFigures && !m_writes->busy())
                m_writes->run(
                    Jobs::Kind::Write,
                    [keep = m_spec.keepFigures](Jobs::Context &ctx) {
                        keep(ctx.cn());
                        return true;
                    },
                    [](bool) {});
        });
}

void StatementWindow::showRows()
{
    QStringList columns;
    for (int c = 1; c <= 4; ++c)
        columns << QStringLiteral("c%1").arg(c);
    // Rows count from 0 and grid cells from 1, after the heading row and column 0: m_rows[3][2]
    // stands in grid row 4, column 3.
    bindTexts(MSHFlexGrid1, columns, m_rows);
}

void StatementWindow::onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three)
{
    if (HubLabel::is(label, HubLabel::frmyj)) {
        // A pick meant for the other statement ends here. With both windows open, a balance sheet
        // pick leaves the income statement's figures and its computation count unchanged.
        if (foldProgId(three.toText()) != foldProgId(m_spec.progId))
            return;
        if (m_spec.snapshot) {
            // Goes past FillStatement, which would enable this option again and compute current
            // figures. The stored rows are found by the closing's moment alone, so the choice of
            // units has no effect on them.
            OptionFw[1]->setEnabled(false);
            ++m_computations;
            compute([snapshot = m_spec.snapshot, moment = one.toText()](Connection &cn) { return snapshot(cn, moment); });
        } else {
            // The period holds for this one call, as the job has its own copy by the time it is
            // reset; 刷新 then shows current figures again. With fees of 1, 4 and 8 in January,
            // February and March, picking the February closing sends 2023-02-28 23:59:59 and
            // 2023-01-31 23:59:59 and shows 4 for the month, while 刷新 shows 13.
            m_period = Statements::StatementPeriod{one.toText(), two.toText()};
            FillStatement(QStringLiteral("GetData"));
            m_period = Statements::StatementPeriod{};
        }
        return;
    }
    ComponentForm::onHubMessage(label, one, two, three);
}

void StatementWindow::showMonthList()
{
    // One list per ProgID serves all windows of that kind in the process. An open list is brought
    // forward without being read again, so a closing made since then is missing from it.
    if (FrmYj *open = FrmYj::openList(m_spec.progId)) {
        open->raise();
        open->activateWindow();
        return;
    }
    // The list has no parent and keeps its own copy of the spec, so it goes on working after this
    // window is closed.
    auto *list = new FrmYj(m_spec);
    list->start();
}

// ---- the month-end list ------------------------------------------------------

FrmYj::FrmYj(const StatementSpec &spec)
    : ComponentForm(Kind::Work, nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_spec(spec)
{
    OpenForms::instance().add();
    setObjectName(QStringLiteral("FrmYj"));
    setWindowTitle(QStringLiteral("各月份数据"));
    FormLook::place(this, 5520, 4365);
    setFixedSize(size());
    FormLook::paint(this, LightYellow);
    HFlexDat1 = new FlexGrid(this);
    HFlexDat1->setObjectName(QStringLiteral("HFlexDat1"));
    FormLook::setTwips(HFlexDat1, 0, 0, 5505, 4335);
    HFlexDat1->setBackColor(QColor(255, 255, 224));
    HFlexDat1->setBackColorFixed(QColor(255, 255, 224));
    HFlexDat1->setSelectionBehavior(QAbstractItemView::SelectRows);
    HFlexDat1->setTextMatrix(0, 1, QStringLiteral("单据日期"));
    HFlexDat1->setTextMatrix(0, 2, QString());
    connect(HFlexDat1, &FlexGrid::DblClick, this, &FrmYj::HFlexDat1_DblClick);
    m_jobs = new JobRunner(this);
    m_jobs->setFailed([](const QString &error) { mOften::ShowMessageBox(error, 10, 48, QStringLiteral("提醒")); });
    // Replaces the entry of an earlier list that is closing but not yet destroyed.
    openLists().insert(foldProgId(m_spec.progId), this);
}

FrmYj::~FrmYj()
{
    OpenForms::instance().remove();
}

FrmYj *FrmYj::openList(const QString &progId)
{
    FrmYj *open = openLists().value(foldProgId(progId));
    // A closing list counts as not open, so a new one can be opened before the old one is
    // destroyed. An unknown ProgID gives a null pointer.
    return open && !open->isClosing() ? open : nullptr;
}

void FrmYj::start()
{
    hear(this);
    // One blank row until the closings are read (a job: every closing's
    // rows are read to list them).
    showList();
    show();
    m_jobs->run(
        Jobs::Kind::Read, [](Jobs::Context &ctx) { return Statements::closings(ctx.cn()); },
        [this](QList<Statements::Closing> list) {
            m_list = std::move(list);
            showList();
        });
}

void FrmYj::showList()
{
    QList<VariantList> rows;
    for (const Statements::Closing &c : std::as_const(m_list))
        rows << VariantList{c.shown(), c.djid};
    // An empty list shows one blank row.
    if (rows.isEmpty())
        rows << VariantList{QString(), QString()};
    HFlexDat1->bindRows(QStringList{"djrq", "djid"}, rows);
    // Width 0 hides the djid column; the date is what the user sees.
    HFlexDat1->setColWidths({200, 2400, 0});
}

void FrmYj::HFlexDat1_DblClick()
{
    // Grid row 0 is the heading, so row 1 is m_list[0]. The blank row of an empty list also gives
    // index 0, but the size is 0 and the double-click does nothing.
    const int index = HFlexDat1->Row() - 1;
    if (index < 0 || index >= m_list.size())
        return;
    // For the newest of two closings this gives its moment as `one` and, with pickHasStart, the
    // previous closing's as `two`; without it `two` is empty.
    const Statements::Pick p = Statements::pick(m_list, index, m_spec.pickHasStart);
    // Every statement window of this kind recomputes inside the Say; the
    // list closes after them.
    say(QString::fromLatin1(HubLabel::frmyj), p.one, p.two, m_spec.progId);
    closeForm();
}

// ---- open forms ----------------------------------------------------------------

OpenForms &OpenForms::instance()
{
    static OpenForms forms;
    return forms;
}

void OpenForms::add()
{
    ++m_count;
}

void OpenForms::remove()
{
    // Emitted from the destructor of the last form, so a receiver must not use that form. It can
    // come again later in the same process, once new forms have opened and gone.
    if (--m_count == 0)
        emit allClosed();
}

// ---- the stand-alone program ---------------------------------------------------

StatementProgram::StatementProgram() = default;
StatementProgram::~StatementProgram() = default;

bool StatementProgram::start()
{
    m_memo = std::make_unique<clsMemory>();
    // Connected before the login component is created, so that a Login message said during its
    // creation is not missed.
    connect(m_memo.get(), &clsMemory::Message, this,
            [this](const QString &label, const Variant &one, const Variant &, const Variant &) { message(label, one); });
    connect(&OpenForms::instance(), &OpenForms::allClosed, this, [this] {
        // The count covers the whole process: other statement windows may close while the login is
        // still awaited, and that must not end the program.
        if (m_opened)
            end();
    });
    const Variant loggedIn = m_memo->Sys(HubSys::LoggedIn);
    // An empty or null value counts as not logged in.
    if (!loggedIn.isEmptyOrNull() && loggedIn.toBool()) {
        open();
    } else {
        try {
            // The result is not used: the login answers through the hub, and message() goes on
            // from there.
            ProgIdRegistry::create(QStringLiteral("Plumelogin.clsLogin"));
        } catch (const ComponentNotFound &) {
            mOften::ShowMessageBox(QStringLiteral("组件未找到！请联系软件供应商"), 10, MsgStyle::Information,
                                   QStringLiteral("请注意"));
            end();
        }
    }
    // Still true while the login is awaited. When false, finish() was already emitted inside this
    // call, so the caller has to go by the result.
    return !m_finished;
}

void StatementProgram::message(const QString &label, const Variant &one)
{
    if (m_finished)
        return;
    if (HubLabel::is(label, HubLabel::Login)) {
        // A second Login 1 is ignored once the statement is open, whereas Login 2 ends the program
        // even then.
        if (one.toNumber() == 1 && !m_opened)
            open();
        else if (one.toNumber() == 2)
            end();
    } else if (HubLabel::is(label, HubLabel::Exit) && !m_opened) {
        end();
    }
}

void StatementProgram::open()
{
    // Read when the statement is to open, not at the program's start, so the rights of whoever has
    // just logged in count. "B74=1" passes, "B74=0" is refused.
    if (!RightsString::allows(m_memo->Sys(HubSys::OperatorRights).toText(), QStringLiteral("B74"))) {
        mOften::ShowMessageBox(QStringLiteral("请确定你是否有此权限"), 10, MsgStyle::Information, QStringLiteral("提示"));
        end();
        return;
    }
    // From here on the last form's going ends the program, so this is set before the window
    // exists.
    m_opened = true;
    StatementSpec spec = incomeStatement();
    // Changes this local copy alone; the window copies it in turn and says neither Start nor Bye.
    spec.announce = false;
    auto *window = new StatementWindow(spec);
    window->start();
}

void StatementProgram::end()
{
    if (m_finished)
        return;
    // Set before the signal, so a receiver already finds finished() true and a further call of
    // end() emits nothing.
    m_finished = true;
    emit finish();
}

} // namespace StatementWindows
