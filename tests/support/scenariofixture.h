#pragma once
// A test fixture for forms driven by the scenario runner: run() fails the
// test at the script's first failing line, with the line and its reason.
//
//   struct PasswordTest : ScenarioFixture {};
//   TEST_F(PasswordTest, ...) { run("create ...\nwindow frmPerPw\n..."); }

#include "scenario.h"

#include <gtest/gtest.h>

struct ScenarioFixture : ::testing::Test
{
    void run(const QString &script)
    {
        const ScenarioRunner::Result r = runner.run(script);
        ASSERT_TRUE(r.ok) << r.line << ": " << r.error.toStdString();
    }
    ScenarioRunner runner;
};
