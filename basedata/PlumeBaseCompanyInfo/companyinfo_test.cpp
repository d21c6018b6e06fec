// The own company's details with the real hub and database, driven through
// the form's named controls.
#include "frmbasecompanyinfo.h"

#include "componentfixture.h"

#include "core/PlumeSuperData/connection.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

void registerPlumeBaseCompanyInfo();

namespace {

const QString ProgId = QStringLiteral("PlumeBaseCompanyInfo.clsBaseCompanyInfo");

class CompanyInfoTest : public ComponentFixture<FrmBaseCompanyINFO>
{
protected:
    void SetUp() override
    {
        registerPlumeBaseCompanyInfo();
        ComponentFixture::SetUp();
        index = 3;
    }

    // Writes straight to the database, past the form, to prepare rows before a form is created.
    // The literals hold Chinese text, hence fromUtf8.
    static void exec(const char *sql) { ProcessConnection::get()->Execute(QString::fromUtf8(sql)); }
};

// temp comes first and the rest follow the order of the boxes, so an expected row reads as the
// kind and then boxes 0 to 9.
const char *const Columns = "temp, unit, tel, fax, Email, web, hy, lxr, Dz, postbm, XkZh";

} // namespace

TEST_F(CompanyInfoTest, AnEmptyTableGetsOneRowOfThisFormsKind)
{
    run(QStringLiteral("create %1\nwindow FrmBaseCompanyINFO\n").arg(ProgId));
    // With no row loaded there is no identity to protect, so the name can be typed.
    EXPECT_FALSE(form()->box(0)->isReadOnly());
    // A name of blanks is no name.
    run(QStringLiteral("set TxtDat_0 \"   \"\nclick cmdOK\nexpect-message 请填写单位名称！ 提示 64\n"));
    EXPECT_TRUE(form()->box(0)->hasFocus());
    // One value per box, in box order. The first two carry outer blanks to show that saving trims
    // them: " 新公司 " is expected back as 新公司 and "010-1 " as 010-1.
    QString script;
    const char *values[] = {" 新公司 ", "010-1 ", "010-2", "a@b.cn", "www.x.cn", "药品", "王五", "北京", "100000", "XK-9"};
    for (int i = 0; i < 10; ++i)
        script += QStringLiteral("set TxtDat_%1 \"%2\"\n").arg(i).arg(QString::fromUtf8(values[i]));
    // The leading 2 is the kind that the form gives to a row it adds.
    run(script + QStringLiteral("click cmdOK\nexpect-query \"SELECT %1 FROM Login_Self\" "
                                "\"2|新公司|010-1|010-2|a@b.cn|www.x.cn|药品|王五|北京|100000|XK-9\"\n")
                     .arg(QString::fromLatin1(Columns)));
    ASSERT_TRUE(formGone());
    // Opened from the start menu: the answer goes to window 0.
    EXPECT_EQ(said, QStringList{QStringLiteral("SELECT|0|COMPANY|新公司")});
}

TEST_F(CompanyInfoTest, TheIdentityRowKeepsItsNameAndIdentity)
{
    // temp '1' marks the identity row, which locks the name box when loaded.
    exec("INSERT INTO Login_Self (temp, unitid, netid, Unit, tel) VALUES ('1', 'U1', 'N1', '本公司', '旧电话')");
    // The typed x has no effect on the read-only name. unitid and netid come back unchanged
    // because OK writes only the columns of the ten boxes, and the phone is saved trimmed.
    run(QStringLiteral("create %1\nwindow FrmBaseCompanyINFO\nexpect-text TxtDat_0 本公司\nexpect-text TxtDat_1 旧电话\n"
                       "type TxtDat_0 x\nexpect-text TxtDat_0 本公司\nset TxtDat_1 \" 新电话 \"\nclick cmdOK\n"
                       "expect-query \"SELECT temp, unitid, netid, unit, tel FROM Login_Self\" \"1|U1|N1|本公司|新电话\"\n")
            .arg(ProgId));
    ASSERT_TRUE(formGone());
    // An identity row without a name cannot be saved, although its name is locked.
    exec("UPDATE Login_Self SET Unit = ''");
    // The blank name is refused before anything is written, and the form stays open.
    run(QStringLiteral("create %1\nwindow FrmBaseCompanyINFO\nclick cmdOK\nexpect-message 请填写单位名称！ 提示 64\n"
                       "expect-window FrmBaseCompanyINFO 1\n")
            .arg(ProgId));
    EXPECT_TRUE(form()->box(0)->isReadOnly());
    EXPECT_EQ(form()->box(0)->palette().color(QPalette::Text), QColor(Qt::black));
}

// OK writes the row shown (the identity row, else a row of this form's
// kind), never merely the table's first row; with no row of either kind
// shown it adds one.
TEST_F(CompanyInfoTest, OkWritesTheRowShown)
{
    // The identity row goes in last and a row of an unrelated kind first, so code that took the
    // first row would fail here.
    exec("INSERT INTO Login_Self (temp, Unit) VALUES ('3', '其他'), ('2', '旧名'), ('1', '本公司')");
    // coalesce shows a NULL address as '-', which proves that the two other rows were not written.
    run(QStringLiteral("create %1\nwindow FrmBaseCompanyINFO\nexpect-text TxtDat_0 本公司\nset TxtDat_7 新地址\nclick cmdOK\n"
                       "expect-query \"SELECT temp, unit, coalesce(Dz, '-') FROM Login_Self ORDER BY rowid\" "
                       "\"3|其他|-\" \"2|旧名|-\" \"1|本公司|新地址\"\n")
            .arg(ProgId));
    ASSERT_TRUE(formGone());
    exec("DELETE FROM Login_Self WHERE temp = '1'");
    // With the identity row gone the kind 2 row is next in line, although the kind 3 row still
    // stands before it.
    run(QStringLiteral("create %1\nwindow FrmBaseCompanyINFO\nexpect-text TxtDat_0 旧名\nset TxtDat_0 新名\nclick cmdOK\n"
                       "expect-query \"SELECT temp, unit FROM Login_Self ORDER BY rowid\" 3|其他 2|新名\n")
            .arg(ProgId));
    ASSERT_TRUE(formGone());
    exec("DELETE FROM Login_Self WHERE temp = '2'");
    // Only the kind 3 row is left, so the boxes start empty and OK adds a second row instead of
    // overwriting it.
    run(QStringLiteral("create %1\nwindow FrmBaseCompanyINFO\nexpect-text TxtDat_0 \"\"\nset TxtDat_0 另一家\nclick cmdOK\n"
                       "expect-query \"SELECT temp, unit FROM Login_Self ORDER BY rowid\" 3|其他 2|另一家\n")
            .arg(ProgId));
}

TEST_F(CompanyInfoTest, RefusedCharactersEnterCycleAndExitWithoutSaving)
{
    // Typing drops single characters, so a_b'c@d becomes abc@d, and a blank inside a text is kept.
    // Text set as a whole with a refused character empties the box instead.
    run(QStringLiteral("create %1\nwindow FrmBaseCompanyINFO\n"
                       "type TxtDat_3 a_b'c@d\nexpect-text TxtDat_3 abc@d\n"
                       "type TxtDat_5 \"x y\"\nexpect-text TxtDat_5 \"x y\"\n"
                       "set TxtDat_6 粘贴_文字\nexpect-text TxtDat_6 \"\"\n")
            .arg(ProgId));
    // Return moves on from box 8 to 9, and from the last box back to box 0.
    form()->box(8)->setFocus();
    QTest::keyClick(form()->box(8), Qt::Key_Return);
    EXPECT_TRUE(form()->box(9)->hasFocus());
    QTest::keyClick(form()->box(9), Qt::Key_Return);
    EXPECT_TRUE(form()->box(0)->hasFocus());
    // Leaving by Exit must neither add a row nor send an answer, even with a name filled in.
    run(QStringLiteral("set TxtDat_0 不存\nsay Exit No\n"));
    ASSERT_TRUE(formGone());
    run(QStringLiteral("expect-query \"SELECT count(*) FROM Login_Self\" 0\n"));
    EXPECT_TRUE(said.isEmpty());
}
