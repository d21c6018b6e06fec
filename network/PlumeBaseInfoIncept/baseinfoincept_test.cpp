#include "platform/installation.h"
#include "scenariofixture.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

void registerPlumeBaseInfoIncept();

namespace {

// A folder's entry in the folder list: two blanks per level below the root.
QString entry(const QString &folder)
{
    const QStringList parts = QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return QString(parts.size() * 2, QLatin1Char(' ')) + parts.last();
}

struct BaseInfoInceptTest : ScenarioFixture
{
    void SetUp() override
    {
        registerPlumeBaseInfoIncept();
        runner.hub()->setSys(HubSys::LoggedIn, Variant(true));
        runner.hub()->setSys(HubSys::OperatorRights, QStringLiteral("B57=1"));
        ProcessConnection::get()->Execute(QStringLiteral("INSERT INTO Login_Self (temp, unitid, pathname) VALUES ('1', 'U', '')"));
        program = QDir::cleanPath(Installation::programFolder());
        temp = program + QStringLiteral("/temp");
    }
    QString program;
    QString temp;
};

TEST_F(BaseInfoInceptTest, OpensOnlyWithTheRight)
{
    runner.hub()->setSys(HubSys::OperatorRights, QStringLiteral("B57=0"));
    run(QStringLiteral("create PlumeBaseInfoIncept.clsBaseInfoIncept\n"
                       "expect-message 请确定你是否有此权限 提示 64\nexpect-window FrmBaseInfoIncept 0"));
}

// A first opening stores and shows the program folder's "temp" (made); a new
// folder is made in the current folder but not entered; the saved folder is
// the one the list is in, never one merely highlighted.
TEST_F(BaseInfoInceptTest, NewFoldersAndTheSavedFolderIsTheOneEntered)
{
    run(QStringLiteral(R"(
create PlumeBaseInfoIncept.clsBaseInfoIncept
window FrmBaseInfoIncept
expect-query "SELECT pathname FROM Login_Self" "%1"
answer-input " a?b "
click cmdNew
expect-message "文件名不能包括以下字符:/\\:*\"?<>|" 提示 64
answer-input ""
click cmdNew
expect-no-message
answer-input " 收件 "
click cmdNew
expect-message "创建 %1/收件 文件夹成功" 请注意: 0
answer-input 收件
click cmdNew
expect-message 文件夹已存在 提示 64
choose dirList "%2"
click cmdOK
expect-said Net FilePathChange "%1"
expect-window FrmBaseInfoIncept 0
)")
            .arg(temp, entry(temp + QStringLiteral("/收件"))));
    EXPECT_TRUE(QFileInfo(temp).isDir());
    run(QStringLiteral(R"(
create PlumeBaseInfoIncept.clsBaseInfoIncept
window FrmBaseInfoIncept
choose dirList "%1"
type dirList {Enter}
click cmdOK
expect-said Net FilePathChange "%2"
expect-query "SELECT pathname FROM Login_Self" "%2"
)")
            .arg(entry(temp + QStringLiteral("/收件")), temp + QStringLiteral("/收件")));
}

// The program folder and those above it never receive files; without an
// own-unit row nothing is saved and the window stays.
TEST_F(BaseInfoInceptTest, RefusesTheProgramFolderAndNeedsTheOwnUnit)
{
    run(QStringLiteral(R"(
create PlumeBaseInfoIncept.clsBaseInfoIncept
window FrmBaseInfoIncept
choose dirList "%1"
type dirList {Enter}
click cmdOK
expect-message 此文件夹不能用于接收文件 提示 48
choose dirList "%2"
type dirList {Enter}
click cmdOK
expect-message 此文件夹不能用于接收文件 提示 48
expect-window FrmBaseInfoIncept 1
exec "DELETE FROM Login_Self"
choose dirList "%1"
type dirList {Enter}
choose dirList "%3"
type dirList {Enter}
click cmdOK
expect-no-message
expect-window FrmBaseInfoIncept 1
)")
            .arg(entry(program), entry(QFileInfo(program).path()), entry(temp)));
}

} // namespace
