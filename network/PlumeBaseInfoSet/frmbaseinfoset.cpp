// The communication permissions ("通讯设置"): a unit is chosen from the
// directory, then its replicated tables are ticked; the ticks are stored in
// the unit's permission text.

#include "common/formlook.h"
#include "common/moften.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "network/NetWindows/commpower.h"
#include "network/NetWindows/netwindows.h"
#include "platform/messagebox.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <optional>

namespace {

// A two-step window: the first step lists units, the second shows a tree with tick boxes, and
// showStep swaps the two frames and sets which buttons work. start fills both lists once. next
// reads the chosen unit's CommPower and sets the ticks from it; save reads that text again inside
// a transaction and merges the ticks into it. The steps are joined by the list's current row,
// which survives while its frame is hidden, and by the ids and table names kept under Qt::UserRole
// behind the visible captions.
constexpr qint64 kBack = 16764800;
constexpr qint64 kLine = 14737632;
// One id serves both the registration and the right check in start, so the two must stay the same
// text.
const QString kProgId = QStringLiteral("PlumeBaseInfoSet.clsBaseInfoSet");

class FrmBaseInfoSet : public ComponentForm
{
public:
    FrmBaseInfoSet() : ComponentForm(Kind::Work)
    {
        FormLook::fixedWindow(this, QStringLiteral("FrmBaseInfoSet"), QStringLiteral("通讯设置"), 5520, 5025, kBack,
                              FormLook::MinimiseButton::Shown);
        lblTop = FormLook::label(this, QStringLiteral("lblTop"), QString(), 200, 120, 2000, 255);

        fraUnits = new QFrame(this);
        fraUnits->setObjectName(QStringLiteral("fraUnits"));
        FormLook::setTwips(fraUnits, 120, 420, 5200, 3700);
        lstUnit = new QListWidget(fraUnits);
        lstUnit->setObjectName(QStringLiteral("lstUnit"));
        QFont f = lstUnit->font();
        f.setPointSize(12);
        lstUnit->setFont(f);
        FormLook::setTwips(lstUnit, 0, 0, 5200, 3700);

        fraTables = new QFrame(this);
        fraTables->setObjectName(QStringLiteral("fraTables"));
        FormLook::setTwips(fraTables, 120, 420, 5200, 3700);
        FormLook::label(fraTables, QStringLiteral("lblCompany"), QStringLiteral("公司名称："), 0, 40, 1000, 255);
        txtCompany = new QLineEdit(fraTables);
        txtCompany->setObjectName(QStringLiteral("txtCompany"));
        txtCompany->setFrame(false);
        txtCompany->setReadOnly(true);
        FormLook::setTwips(txtCompany, 1000, 0, 4100, 300);
        auto *line = new QFrame(fraTables);
        line->setObjectName(QStringLiteral("lineCompany"));
        FormLook::setTwips(line, 1000, 300, 4100, 15);
        FormLook::paint(line, kLine);
        treeTables = new QTreeWidget(fraTables);
        treeTables->setObjectName(QStringLiteral("treeTables"));
        treeTables->setHeaderHidden(true);
        treeTables->setRootIsDecorated(false);
        FormLook::setTwips(treeTables, 0, 420, 5200, 3280);

        // The order matters: the buttons are appended to cmd in this order, and the connections
        // and showStep address them by index, 0 for back up to 3 for quit.
        const struct
        {
            const char *name, *caption;
            int left;
        } buttons[] = {{"cmdBack", "上一步(&L)", 200},
                       {"cmdNext", "下一步(&N)", 1500},
                       {"cmdSave", "确定(&D)", 2800},
                       {"cmdQuit", "退出(&Q)", 4100}};
        for (const auto &b : buttons) {
            auto *button = new KVTbutton::Button(this);
            button->setObjectName(QString::fromLatin1(b.name));
            button->setCaption(QString::fromUtf8(b.caption));
            button->setBorderStyle(0);
            FormLook::setTwips(button, b.left, 4300, 1200, 400);
            cmd << button;
        }
        connect(cmd[0], &KVTbutton::Button::Click, this, [this] { showStep(1); });
        connect(cmd[1], &KVTbutton::Button::Click, this, [this] { next(); });
        connect(cmd[2], &KVTbutton::Button::Click, this, [this] { save(); });
        connect(cmd[3], &KVTbutton::Button::Click, this, [this] { closeForm(); });
        FormLook::paint(this, kBack);
        // Set once more after the form's own colour, so that the line's colour is the last one
        // applied.
        FormLook::paint(line, kLine);
    }

    // The right is checked before anything is read or shown; a refused form closes and returns,
    // which skips both fills and the show.
    void start() override
    {
        loadLink();
        if (NetWindows::refusedRight(this, kProgId)) {
            closeForm();
            return;
        }
        showStep(1);
        // A failed read is reported, but the window still opens with what was loaded. If fillUnits
        // throws, fillTables does not run and the tree stays empty too.
        try {
            fillUnits();
            fillTables();
        } catch (const DataError &e) {
            NetWindows::failedWrite(e);
        }
        show();
    }

private:
    // Without a hub every value reads as empty text; save then finds no NetworkId and writes
    // nothing.
    QString sys(int number) const { return memo() ? memo()->Sys(number).toText() : QString(); }

    // Takes 1 or 2. It changes visibility and buttons and leaves the contents alone, so going back
    // keeps the chosen row; going forward again through next reloads the ticks and drops unsaved
    // ones.
    void showStep(int step)
    {
        fraUnits->setVisible(step == 1);
        fraTables->setVisible(step == 2);
        lblTop->setText(step == 1 ? QStringLiteral("单位名称：") : QStringLiteral("设置项目："));
        cmd[0]->setEnabled(step == 2);
        cmd[1]->setEnabled(step == 1);
        cmd[2]->setEnabled(step == 2);
    }

    void fillUnits()
    {
        Connection &cn = *ProcessConnection::get();
        // Stays empty when Login_Self has no row with temp '1'. The value is trimmed because
        // listed gets it beside the company id: a stored " P0 " has to count as "P0".
        QString serverId;
        cn.forEachRow(QStringLiteral("SELECT ServerID FROM Login_Self WHERE temp = '1' LIMIT 1"), {},
                      [&](const VariantList &r) {
                          serverId = vb::Trim(r.value(0).toText());
                          return false;
                      });
        for (const CommPower::Unit &u : CommPower::listed(CommPower::directory(cn), sys(HubSys::NetRole),
                                                          sys(HubSys::NetworkId), sys(HubSys::CompanyId), serverId)) {
            // The text is for display, the id travels in Qt::UserRole: "门店" and "乙" give "门店   乙".
            // A unit with both names empty shows three spaces, which next treats as no choice.
            auto *item = new QListWidgetItem(u.netMc + QStringLiteral("   ") + u.unit, lstUnit);
            item->setData(Qt::UserRole, u.unitId);
        }
        // With the first row made current, a list that has rows starts with a choice already made.
        if (lstUnit->count() > 0)
            lstUnit->setCurrentRow(0);
    }

    void fillTables()
    {
        // Rows tagged 'multi', whatever the case or padding of the tag, become nodes in rowid
        // order. The caption is shown; the table name behind it is the key that allows and apply
        // work with.
        ProcessConnection::get()->forEachRow(
            QStringLiteral("SELECT TableName, TableCaption FROM Sys_DatabaseInfo "
                           "WHERE lower(trim(TableDataTag)) = 'multi' ORDER BY rowid"),
            {}, [&](const VariantList &r) {
                auto *node = new QTreeWidgetItem(treeTables, {r.value(1).toText()});
                node->setData(0, Qt::UserRole, r.value(0).toText());
                // A tree item shows a tick box once it has a check state, so the state is set even
                // though nothing is ticked yet.
                node->setCheckState(0, Qt::Unchecked);
                return true;
            });
    }

    // Empty when no row is current or the id is blank; next and save both stop on that.
    QString chosenUnit() const
    {
        const QListWidgetItem *item = lstUnit->currentItem();
        return item ? vb::Trim(item->data(Qt::UserRole).toString()) : QString();
    }

    // The unit's permission text as it stands now; nothing when its row is gone.
    std::optional<QString> permissions(const QString &unitId) const
    {
        // Keeps a missing row apart from an empty text: next treats both as empty, while save
        // writes only when the row exists.
        std::optional<QString> text;
        ProcessConnection::get()->forEachRow(
            QStringLiteral("SELECT CommPower FROM Login_Unit WHERE UnitID = ? LIMIT 1"), {unitId},
            [&](const VariantList &r) {
                text = r.value(0).toText();
                return false;
            });
        return text;
    }

    void next()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        const QListWidgetItem *item = lstUnit->currentItem();
        // This test comes before the id test so that an empty list asks for a choice instead of
        // reporting a missing unit.
        if (!item || item->text().trimmed().isEmpty()) {
            mOften::ShowMessageBox(QStringLiteral("请选择单位"), 10, MsgStyle::Exclamation, QStringLiteral("提示"));
            return;
        }
        if (chosenUnit().isEmpty()) {
            mOften::ShowMessageBox(QStringLiteral("单位不存在"), 10, MsgStyle::Exclamation, QStringLiteral("提示"));
            return;
        }
        try {
            // A unit deleted since the list was filled reads as empty text here and the second
            // step still opens; save is where the missing row makes a difference.
            const QString text = permissions(chosenUnit()).value_or(QString());
            for (int i = 0; i < treeTables->topLevelItemCount(); ++i) {
                QTreeWidgetItem *node = treeTables->topLevelItem(i);
                const bool on = CommPower::allows(text, node->data(0, Qt::UserRole).toString());
                node->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
            }
        } catch (const DataError &e) {
            // The read throws before the first tick is touched, and the return keeps the window at
            // the first step.
            NetWindows::failedWrite(e);
            return;
        }
        txtCompany->setText(item->text());
        showStep(2);
    }

    void save()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        const QString unitId = chosenUnit();
        // An installation without a network id leaves here silently: no write and no message.
        if (unitId.isEmpty() || sys(HubSys::NetworkId).isEmpty())
            return;
        // Every table goes in, ticked or not, so that an unticked one is stored as 0 instead of
        // keeping its old value.
        QList<QPair<QString, bool>> marks;
        for (int i = 0; i < treeTables->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *node = treeTables->topLevelItem(i);
            marks.append({node->data(0, Qt::UserRole).toString(), node->checkState(0) == Qt::Checked});
        }
        try {
            // Read at the click and written alone: the network client writes
            // the same row.
            Connection &cn = *ProcessConnection::get();
            Transaction tx(cn);
            const std::optional<QString> text = permissions(unitId);
            // The row is gone: the transaction ends without a commit and no success is reported.
            if (!text)
                return;
            // The ticks are merged into the stored text, not written over it. With BaseHp unticked
            // and BaseCk ticked, ";BASEHP=1;foreign=1;" becomes ";BaseHp=0;foreign=1;" followed by
            // the other tables, BaseCk=1 among them; the unknown entry foreign stays.
            cn.Execute(QStringLiteral("UPDATE Login_Unit SET CommPower = ? WHERE UnitID = ?"),
                       {CommPower::apply(*text, marks), unitId});
            tx.commit();
        } catch (const DataError &e) {
            NetWindows::failedWrite(e);
            return;
        }
        // Reached after the commit; the window stays open at the second step for further changes.
        mOften::ShowMessageBox(QStringLiteral("设置成功"), 10, MsgStyle::Information, QStringLiteral("提示"));
    }

    QLabel *lblTop = nullptr;
    QFrame *fraUnits = nullptr;
    QFrame *fraTables = nullptr;
    QListWidget *lstUnit = nullptr;
    QLineEdit *txtCompany = nullptr;
    QTreeWidget *treeTables = nullptr;
    QList<KVTbutton::Button *> cmd;
};

} // namespace

void registerPlumeBaseInfoSet()
{
    registerForm<FrmBaseInfoSet>(kProgId);
}
