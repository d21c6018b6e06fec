// The editor frame's list read on a worker, shown on the partner editor and
// picker with the real hub and database.
#include "basedata/BaseEditorFrame/treeeditor.h"

#include "componentfixture.h"

#include "controls/KVTTree/kvttree.h"
#include "core/Jobs/jobtesting.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include <gtest/gtest.h>

void registerPlumeBaseDw();

namespace {

const QString ProgId = QStringLiteral("PlumeBaseDw.clsBaseDw");

class PartnerListTest : public ComponentFixture<TreeEditor>
{
protected:
    void SetUp() override
    {
        registerPlumeBaseDw();
        ComponentFixture::SetUp();
        ProcessConnection::get()->Execute(QStringLiteral(
            "INSERT INTO BaseDw (MyID, Dwbm, DwMc, Dwzl, Xkzh) VALUES ('P1', '001', '批发商', '客户', 'X-1'), "
            "('P2', '002', '散客', '客户', ''), ('P3', '101', '药厂', '供应商', '')"));
    }
};

} // namespace

// A voucher's Call: the picker opens, starts its read and returns from the
// delivery at once. Until the list is there no command starts; what is
// typed into the locate box meanwhile is located once it is.
TEST_F(PartnerListTest, APickerCalledReturnsBeforeItsListIsReadAndKeepsWhatIsTyped)
{
    caller = 77;
    clsMemory launcher;
    bool returned = false, readingThen = false;
    QObject::connect(&launcher, &clsMemory::Message,
                     [&](const QString &label, const Variant &, const Variant &two, const Variant &three) {
                         if (!HubLabel::is(label, HubLabel::Call))
                             return;
                         run(QStringLiteral("create %1 %2\n").arg(two.toText(), three.toText()));
                         readingThen = form() && form()->reading();
                         returned = true;
                     });
    JobTesting::Gate gate;
    ASSERT_TRUE(JobTesting::holdWorkers(gate));
    ASSERT_TRUE(hub->Say(QString::fromLatin1(HubLabel::Call), Variant(77), Variant(ProgId), Variant(QStringLiteral("dw"))));
    ASSERT_TRUE(returned);
    EXPECT_TRUE(readingThen);
    ASSERT_TRUE(form());
    EXPECT_TRUE(form()->isVisible());
    EXPECT_EQ(form()->list(), nullptr);
    run(QStringLiteral("window FrmBaseDw\nclick CmdEdit\nexpect-enabled CmdSele 0\nexpect-enabled txtDat_1 0\n"
                       "set txtDat_0 001\n"));
    EXPECT_FALSE(form()->tree()->isEnabled());
    EXPECT_EQ(form()->list(), nullptr);

    gate.open = true;
    ASSERT_TRUE(JobTesting::idle());
    ASSERT_TRUE(form()->list());
    EXPECT_EQ(form()->list()->RecordCount(), 3);
    run(QStringLiteral("expect-text txtDat_2 批发商\nexpect-enabled CmdSele 1\nclick CmdSele\n"));
    EXPECT_EQ(said, QStringList{QStringLiteral("Select|77|dw|001~批发商~X-1")});
}

// The list read on the job writes through the process connection; a save
// reads it again and the tree stands on the saved row.
TEST_F(PartnerListTest, TheListReadOnAWorkerIsTheOneTheCommandsWrite)
{
    recorded << QStringLiteral("Net");
    run(QStringLiteral("create %1 窗体调用\nwindow FrmBaseDw\nwait-idle\nclick CmdEdit\nset txtDat_0 002\n"
                       "expect-text txtDat_2 散客\nset txtDat_10 老客户\nclick CmdChange\n")
            .arg(ProgId));
    EXPECT_EQ(said, QStringList{QStringLiteral("Net|2|BaseDw|P2")});
    run(QStringLiteral("wait-idle\nexpect-text txtDat_2 散客\nexpect-text txtDat_10 老客户\n"
                       "expect-query \"SELECT bz FROM BaseDw WHERE Dwbm = '002'\" 老客户\n"));
    EXPECT_EQ(form()->list()->ActiveConnection(), ProcessConnection::get());
    EXPECT_EQ(form()->list()->thread(), form()->thread());
}

// Closing the window while its read waits for a worker: the read is
// dropped, nothing is handed back, no job is left.
TEST_F(PartnerListTest, ClosingDuringTheReadLeavesNoJob)
{
    JobTesting::Gate gate;
    ASSERT_TRUE(JobTesting::holdWorkers(gate));
    run(QStringLiteral("create %1 窗体调用\nwindow FrmBaseDw\n").arg(ProgId));
    ASSERT_TRUE(form()->reading());
    form()->closeForm();
    ASSERT_TRUE(formGone());
    gate.open = true;
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(Jobs::activeCount(), 0);
    EXPECT_FALSE(ProcessConnection::get()->anyTransactionOpen());
}
