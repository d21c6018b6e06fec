/*
 * Requests a compaction twice through the scripted window and checks that compact.tmp then holds a
 * single request.
 */
#include "common/moften.h"
#include "scenario.h"
#include "testenv.h"

#include <QFile>
#include <gtest/gtest.h>

void registerPlumeSysDataCompress();

TEST(SysDataCompress, TwoRequestsLeaveOneFileHoldingOne)
{
    registerPlumeSysDataCompress();
    ScenarioRunner runner;
    for (int i = 0; i < 2; ++i) {
        const auto r = runner.run(QStringLiteral("create PlumeSysDataCompress.clsSysdataCompress\n"
                                                 "window FrmSysDataCompress\nclick cmdOK\nexpect-window FrmSysDataCompress 0"));
        ASSERT_TRUE(r.ok) << r.line << ": " << r.error.toStdString();
    }
    QFile f(mOften::GetAppPath() + QStringLiteral("compact.tmp"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Had the second request been appended to the first, six bytes would be read here.
    EXPECT_EQ(f.readAll(), QByteArray("1\r\n"));
}
