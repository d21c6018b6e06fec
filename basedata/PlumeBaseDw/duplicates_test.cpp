// The editor frame's duplicate test of a unique column, on the partner
// editor with the real database: found through the column's index, it
// answers as the test of every row's trimmed value does.
#include "basedata/BaseEditorFrame/treeeditor.h"

#include "componentfixture.h"

#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/textrule.h"

#include <gtest/gtest.h>

void registerPlumeBaseDw();

namespace {

class DuplicatesTest : public ComponentFixture<TreeEditor>
{
protected:
    void SetUp() override
    {
        registerPlumeBaseDw();
        ComponentFixture::SetUp();
    }
};

// Every row tested: the trimmed value compared by the text rule.
int countOfEveryRow(const QString &text, bool nonEmptyOnly)
{
    QString sql = QStringLiteral("SELECT count(*) FROM BaseDw WHERE ")
                  + TextRule::sql(QStringLiteral("trim(coalesce(Dwbm, ''))")) + QStringLiteral(" = ?");
    if (nonEmptyOnly)
        sql += QStringLiteral(" AND trim(coalesce(Dwbm, '')) <> ''");
    clsSuperData sd;
    sd.SetData(sql, {Variant(text.trimmed())});
    return sd.Rs()->value(0).toInt32();
}

} // namespace

TEST_F(DuplicatesTest, CountsCaseVariantsAndSurroundingBlanksButNotFullWidthLetters)
{
    ProcessConnection::get()->Execute(QStringLiteral(
        "INSERT INTO BaseDw (MyID, Dwbm) VALUES ('P1', 'ab1'), ('P2', 'AB1'), ('P3', 'ａｂ1'), ('P4', '  ab1'), "
        "('P5', 'Ab1   '), ('P6', ' aB1 '), ('P7', NULL), ('P8', ''), ('P9', '   '), ('P10', 'ab1x'), "
        "('P11', 'ab'), ('P12', 'ab1!'), ('P13', 'ab1' || char(9)), ('P14', 'ab1 x'), ('P15', char(9) || 'ab1'), "
        "('P16', 'AB1 X  ')"));
    run(QStringLiteral("create PlumeBaseDw.clsBaseDw 窗体调用\nwindow FrmBaseDw\nwait-idle\n"));
    ASSERT_TRUE(form());

    const struct {
        const char *typed;
        bool nonEmptyOnly;
        int count;
    } cases[] = {
        {"ab1", false, 5},          // ab1, AB1, "  ab1", "Ab1   ", " aB1 "
        {" AB1\t", false, 5},       // the typed text trimmed as well
        {"ab1", true, 5},
        {"ＡＢ1", false, 0},        // a full-width letter is not its ASCII twin
        {"ａｂ1", false, 1},
        {"", false, 3},             // Null, "" and blanks
        {"   ", false, 3},
        {"", true, 0},
        {"   ", true, 0},
        {"ab", false, 1},
        {"ab1x", false, 1},
        {"ab1!", false, 1},
        {"ab1 x", false, 2},        // a blank inside counts; "AB1 X  " too
        {"x", false, 0},
    };
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(QStringLiteral("\"%1\" nonEmptyOnly %2").arg(typed).arg(c.nonEmptyOnly).toStdString());
        EXPECT_EQ(form()->DuplicateCount(QStringLiteral("Dwbm"), typed, c.nonEmptyOnly), c.count);
        EXPECT_EQ(countOfEveryRow(typed, c.nonEmptyOnly), c.count);
    }
}
