/*
 * Runs a scripted scenario on the about box with no user name in the environment: it checks the
 * version and user texts, then clicks the support address and expects a Call message and a closed
 * window.
 */
#include "scenario.h"
#include "testenv.h"

#include <QSysInfo>
#include <gtest/gtest.h>

void registerPlumeSysAbout();

namespace {

TEST(SysAbout, ShowsUnknownUserAndOpensTheSupportAddress)
{
    registerPlumeSysAbout();
    qunsetenv("USER");
    qunsetenv("LOGNAME");
    ScenarioRunner runner;
    runner.hub(); // listening from the start
    // The same fallback as the form's, so the test also holds on a machine without a host name.
    const QString host = QSysInfo::machineHostName().trimmed().isEmpty() ? QStringLiteral("未知")
                                                                         : QSysInfo::machineHostName().trimmed();
    const auto r = runner.run(QStringLiteral(R"(
create PlumeSysAbout.clsSysAbout
window FrmSysAbout
expect-text lblVersion "V 6.2"
expect-text txtUser " 未知\n  %1"
click lblWeb
expect-said Call
expect-window FrmSysAbout 0
)").arg(host));
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error.toStdString();
}

} // namespace
