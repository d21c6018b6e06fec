// The operations log viewer ("操作日志"): the rows of Use newest first,
// filtered by operator, printed, deleted by the shown operator; it follows the writer
// through WorkEnd.

#include "common/formlook.h"
#include "common/moften.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "controls/PickText/picktext.h"
#include "platform/messagebox.h"
#include "print/PrintPanel/printhost.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/condition.h"

#include <QGroupBox>
#include <QTableWidget>

namespace {

constexpr qint64 kBack = 0xFFC0CA;
// Serves both as the shown text and as the marker for "no filter": Text1_Change compares against
// it, so code that resets the chooser must use this constant.
const QString kAll = QStringLiteral("显示所有.....");

// Used both to set up the grid and to fill it, so titles and data stay in step. The field names
// must occur in loadList's SELECT; uselx is given width 0.
const QList<FormLook::GridColumn> &columns()
{
    static const QList<FormLook::GridColumn> list = {
        {QString(), QString(), 200},
        {QStringLiteral("nowdate"), QStringLiteral("操作日期"), 2200},
        {QStringLiteral("usernetmc"), QStringLiteral("所属单位"), 1750},
        {QStringLiteral("username"), QStringLiteral("操作人员"), 1350},
        {QStringLiteral("uselx"), QStringLiteral("操作类别"), 0},
        {QStringLiteral("usetitl"), QStringLiteral("操作内容"), 2800},
    };
    return list;
}

// m_operator is the one filter: the list, the recordset handed to printing and the delete all
// follow it through condition(). Code that changes it must call loadList() afterwards, or the grid
// shows other rows than a delete would take.
class FrmSysWorkLog : public ComponentForm
{
public:
    FrmSysWorkLog() : ComponentForm(Kind::Work, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    {
        FormLook::fixedWindow(this, QStringLiteral("FrmSysWorkLog"), QStringLiteral("操作日志"), 8835, 6270, kBack);

        auto *frame = new QGroupBox(this);
        frame->setObjectName(QStringLiteral("Frame1"));
        FormLook::setTwips(frame, 60, 0, 8700, 600);
        FormLook::label(frame, QStringLiteral("Label1"), QStringLiteral("操作人员名称："), 120, 200, 1400, 300);
        Text1 = new PickText(frame);
        Text1->setObjectName(QStringLiteral("Text1"));
        Text1->setLocked(true);
        FormLook::setTwips(Text1, 1500, 150, 2600, 330);
        auto button = [&](const char *name, const char *caption, int left) {
            auto *b = new KVTbutton::Button(frame);
            b->setObjectName(QString::fromLatin1(name));
            b->setCaption(QString::fromUtf8(caption));
            b->setBorderStyle(0);
            FormLook::setTwips(b, left, 130, 1300, 380);
            return b;
        };
        cmdPrint = button("cmdPrint", "打印(&P)", 4400);
        cmdDelete = button("cmdDelete", "删除！(&D)", 5800);
        cmdClose = button("cmdClose", "关闭！(&C)", 7200);

        Grid1 = new QTableWidget(this);
        Grid1->setObjectName(QStringLiteral("Grid1"));
        FormLook::setupGrid(Grid1, columns());
        FormLook::setTwips(Grid1, 60, 660, 8700, 5500);

        m_print = new PrintHost(this);
        // Runs after the print preview has closed, so rows written in the meantime appear.
        m_print->setRefresh([this] { loadList(); });

        connect(Text1, &PickText::Change, this, [this] { Text1_Change(); });
        connect(cmdPrint, &KVTbutton::Button::Click, this, [this] { cmdPrint_Click(); });
        connect(cmdDelete, &KVTbutton::Button::Click, this, [this] { cmdDelete_Click(); });
        connect(cmdClose, &KVTbutton::Button::Click, this, [this] { closeForm(); });
    }

    void start() override
    {
        loadLink();
        fillChooser();
        // The flag mutes Text1_Change while the text is set; otherwise the list would be loaded
        // there and again below.
        m_loading = true;
        Text1->setText(kAll);
        m_loading = false;
        loadList();
        show();
    }

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override
    {
        if (HubLabel::is(label, HubLabel::WorkEnd)) {
            // A new operator may have written the finished entry, so the chooser is refilled
            // before the list. The chosen filter survives, because m_operator is not touched.
            fillChooser();
            loadList();
        } else {
            ComponentForm::onHubMessage(label, one, two, three);
        }
    }

    void onClosing() override
    {
        // start() resets the chooser's text but not this filter. Left set, it would make a
        // restarted form show "all" above a filtered list.
        m_operator.clear();
        m_data.setRs(nullptr);
    }

private:
    Condition condition() const
    {
        // The name travels as a parameter, not as part of the SQL text. An empty filter adds no
        // restriction, so a delete then covers the whole table.
        return m_operator.isEmpty() ? Condition() : Condition::equals(QStringLiteral("username"), m_operator);
    }

    void fillChooser()
    {
        // Clear() would lose the current choice, so it is kept and put back, even when that
        // operator no longer has rows. With an empty log the chooser gets no items, not even the
        // "all" line.
        const QString keep = Text1->Text();
        m_loading = true;
        Text1->Clear();
        clsSuperData sd;
        sd.SetData(QStringLiteral("SELECT UserName FROM Use GROUP BY UserName"));
        auto rs = sd.Rs();
        if (rs->RecordCount() > 0) {
            Text1->AddItem(kAll);
            for (; !rs->Eof(); rs->MoveNext())
                Text1->AddItem(rs->value(0).toText());
        }
        Text1->setText(keep);
        m_loading = false;
    }

    void loadList()
    {
        const Condition c = condition();
        // Entries with the same nowdate are ordered by rowid, the later insert first. The result
        // stays in the member m_data because printing reads it later.
        m_data.SetData(QStringLiteral("SELECT nowdate, usernetmc, username, uselx, usetitl FROM Use") + c.where()
                           + QStringLiteral(" ORDER BY nowdate DESC, rowid DESC"),
                       c.params());
        auto rs = m_data.Rs();
        FormLook::fillGrid(Grid1, columns(), *rs);
        // Taken from the recordset, since the placeholder below gives the grid one row even when
        // there is no data. Printing and deleting rely on this flag, not on the row count.
        m_empty = rs->RecordCount() == 0;
        if (m_empty) {
            // A placeholder line, shown only.
            Grid1->setRowCount(1);
            for (int i = 0; i < Grid1->columnCount(); ++i)
                Grid1->setItem(0, i, new QTableWidgetItem(QString()));
        }
        cmdPrint->setEnabled(!m_empty);
    }

    void Text1_Change()
    {
        if (m_loading)
            return;
        const QString text = Text1->Text();
        if (text.isEmpty()) {
            // The nested call clears the filter and loads the list, so this one must return
            // without loading it a second time.
            Text1->setText(kAll);   // itself a change
            return;
        }
        m_operator = text == kAll ? QString() : text.trimmed();
        loadList();
    }

    void cmdPrint_Click()
    {
        HandlerGuard guard(this);
        if (!guard || m_empty)
            return;
        PrintRequest r;
        r.documentType = QStringLiteral("操作日志");
        // Prints the recordset behind the grid, so the printout has the same filter and order.
        // Titles and fields pair up by position, nowdate under the first title; uselx is left out
        // of both.
        r.records = m_data.Rs();
        r.columnTitles = {QStringLiteral("操作时间"), QStringLiteral("单位名称"), QStringLiteral("操作人员"),
                          QStringLiteral("操作内容")};
        r.fields = QStringLiteral("~nowdate~usernetmc~username~usetitl~");
        r.title1 = memo()->Sys(HubSys::CompanyName).toText();
        r.title2 = QStringLiteral("操作日志记录");
        r.name = memo()->Sys(HubSys::OperatorName).toText();
        m_print->print(r);
    }

    void cmdDelete_Click()
    {
        HandlerGuard guard(this);
        if (!guard || m_empty)
            return;
        // Any answer but Yes leaves log and filter untouched.
        if (mOften::ShowMessageBox(QStringLiteral("所显示操作信息将全部删除！请将重要信息进行备份！您确定要删除吗？"), 10,
                                   MsgStyle::YesNo | MsgStyle::Question,
                                   QStringLiteral("请注意，这是不可返回的操作！"))
            != MsgAnswer::Yes)
            return;
        const Condition c = condition();
        try {
            auto cn = ProcessConnection::get();
            Transaction tx(*cn);
            cn->Execute(QStringLiteral("DELETE FROM Use") + c.where(), c.params());
            tx.commit();
        } catch (const DataError &e) {
            // After a failure the chooser, filter and list stay as they were, so the user still
            // sees the rows the delete was meant for.
            mOften::SayNotDone(e.message());
            return;
        }
        // Order matters: fillChooser() puts back the old text, here the operator just deleted, so
        // "all" is set after it. Because the flag mutes Text1_Change, m_operator is cleared by
        // hand before loading. After deleting 李四, for example, the list shows everyone else's
        // rows.
        fillChooser();
        m_loading = true;
        Text1->setText(kAll);
        m_loading = false;
        m_operator.clear();
        loadList();
    }

    PickText *Text1 = nullptr;
    KVTbutton::Button *cmdPrint = nullptr;
    KVTbutton::Button *cmdDelete = nullptr;
    KVTbutton::Button *cmdClose = nullptr;
    QTableWidget *Grid1 = nullptr;
    PrintHost *m_print = nullptr;
    clsSuperData m_data;
    QString m_operator;
    // Starts true so that printing and deleting do nothing until a first load has found rows.
    bool m_empty = true;
    bool m_loading = false;
};

} // namespace

void registerPlumeSysWorkLog()
{
    registerForm<FrmSysWorkLog>(QStringLiteral("PlumeSysWorkLog.clsSysWorkLog"));
}
