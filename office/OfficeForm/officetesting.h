#pragma once
// Test fixture of the office windows: a scenario runner on the test's hub
// and database, the own unit and operator in the shared values, and every
// office window closed (the one way forms close) before the next test.

#include "scenario.h"
#include "testenv.h"

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

class OfficeScenario : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clsMemory *hub = runner.hub();
        ASSERT_NE(hub, nullptr);
        hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
        hub->setSys(HubSys::CompanyName, QStringLiteral("总部"));
        hub->setSys(HubSys::OperatorId, QStringLiteral("1"));
        hub->setSys(HubSys::OperatorName, QStringLiteral("张三"));
        QObject::connect(hub, &clsMemory::Message, hub,
                         [this](const QString &label, const Variant &one, const Variant &two, const Variant &three) {
                             if (label == QLatin1String(HubLabel::Net))
                                 nets << QStringList{one.toText(), two.toText(), three.toText()};
                         });
    }
    void TearDown() override
    {
        QList<QPointer<QWidget>> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<ComponentForm *>(w); f && !f->isClosing()) {
                open << w;
                f->closeForm();
            }
        TestEnv::waitUntil([&] {
            for (const QPointer<QWidget> &w : open)
                if (w)
                    return false;
            return true;
        });
    }
    // Runs the script; a failing line fails the test with its reason.
    void run(const QString &script)
    {
        const auto r = runner.run(script);
        ASSERT_TRUE(r.ok) << r.line << ": " << r.error.toStdString();
    }
    // The open window of this object name, as F.
    template <typename F = QWidget>
    static F *window(const QString &name)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name && !w->isHidden())
                return qobject_cast<F *>(w);
        return nullptr;
    }
    static void exec(const QString &sql, const VariantList &params = {})
    {
        ProcessConnection::get()->Execute(sql, params);
    }
    ScenarioRunner runner;
    // Every Net said on the hub: sub-command, second and third value.
    QList<QStringList> nets;
};
