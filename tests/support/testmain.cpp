// The main of every test program: a QApplication on the offscreen platform,
// a fresh program folder and a hub name of its own for the process.

#include "testenv.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestEnv::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PlumeTest"));
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    TestEnv::cleanupProcess();
    return rc;
}
