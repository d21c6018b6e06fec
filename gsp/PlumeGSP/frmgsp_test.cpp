/*
 * Drives the record file window by script, first adding a record past the messages for a missing
 * title, subject and folder, then editing and deleting a row inserted by SQL. Files go to a
 * recorder instead of a real opener, so the test can check which paths would open. Both scripts
 * work on one database, so the final count of 1 is the first script's record.
 */
#include "office/OfficeForm/officetesting.h"

#include "common/moften.h"
#include "office/OfficeForm/fileopener.h"
#include "platform/filedialog.h"

#include <QFile>

void registerPlumeGSP();

namespace {

class GspFiles : public OfficeScenario
{
protected:
    void SetUp() override
    {
        OfficeScenario::SetUp();
        registerPlumeGSP();
        FileOpener::setOpener([this](const QString &path) { opened << path; });
    }
    void TearDown() override
    {
        // The opener set in SetUp captures this fixture, so it must be replaced before the fixture
        // is destroyed.
        FileOpener::setOpener({});
        OfficeScenario::TearDown();
    }
    // Gathers over the whole test; the second script must leave its size at 1.
    QStringList opened;
};

} // namespace

TEST_F(GspFiles, AddModifyDeleteAndTheFolderMarker)
{
    // File names are appended without a separator, so this path has to end in one.
    const QString home = mOften::GetAppPath();
    QFile doc(home + QStringLiteral("记录.txt"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();
    run(QStringLiteral(R"(
create PlumeGsp.clsGsp
window GSP记录表
click cmdAdd
expect-message 请先建立主标题！ 提示信息！ 64
click Picture1_0
click cmdAdd
expect-message 请输入主题！ 提示信息！ 64
set txtDat_0 "验收 记录"
set txtDat_1 每日
click cmdAdd
expect-message 请选择存放文件夹！ 提示信息！ 64
answer-file nothere.txt
answer No
click cmdFolder
expect-message 文件不存在，是否继续？ 询问： 36
expect-text txtDat_2 ""
answer-file 记录.txt
click cmdFolder
set txtDat_1 "每日|检查"
expect-text txtDat_1 每日｜检查
click cmdAdd
expect-query "SELECT filehead, fileheart, addpath FROM gsp_files" "验收 记录|每日｜检查|新建项目1"
click cmdOpen
)"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/记录.txt")));

    // A shipped row under the folder marker shows the program folder.
    exec(QStringLiteral("INSERT INTO gsp_files (fileid, addpath, filehead, fileheart, filepath) "
                        "VALUES ('9', '质量', 'ab装', '摘要', '<Vesk_GSP_CHECK_TABLE>_report/gsp1.doc')"));
    // The marker and the underscore after it both give way to the program folder. Saving writes
    // back the path as shown, so the marker is gone from the row after cmdChange.
    run(QStringLiteral(R"(
close
create PlumeGsp.clsGsp
window GSP记录表
set txtSearch ab
expect-text txtDat_0 ab装
expect-text txtDat_2 )") + home + QStringLiteral(R"(report/gsp1.doc
set txtSearch "a*"
expect-text txtSearch ""
click cmdOpen
set txtDat_1 新摘要
click cmdChange
expect-query "SELECT fileheart, filepath FROM gsp_files WHERE fileid = '9'" 新摘要|)") + home + QStringLiteral(R"(report/gsp1.doc
answer Yes
click cmdDel
expect-message 真的要删除这项信息吗？ 请确认！ 36
expect-query "SELECT count(*) FROM gsp_files" 1
)"));
    // A missing file does not open.
    EXPECT_EQ(opened.size(), 1);
}
