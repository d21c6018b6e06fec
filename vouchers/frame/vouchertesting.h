/*
 * Prepares the world in which a scripted scenario drives one voucher component and lets a test
 * inspect what came out. A test calls begin first, which fixes the clock, fills the hub and base
 * tables and tells the runner how to create the component; run then plays a script. The created
 * component lands in object, from which form and hwnd are derived, while hub messages gather in
 * said. TearDown deletes a form that is still open while the hub is alive, because the members are
 * destroyed only afterwards.
 */
#pragma once
// Test fixture of the voucher components' scenario tests: the real hub and
// database, the own unit's identity, a few base records, and the scenario
// runner creating the component by its ProgID. Net and Call are recorded.
#include "vouchers/frame/voucherform.h"

#include "platform/progid.h"
#include "platform/vbhelpers.h"
#include "scenario.h"
#include "shell/PlumeMemory/clsmemory.h"
#include "shell/PlumeMemory/hublabels.h"
#include "shell/PlumeSuperData/connection.h"
#include "shell/PlumeSuperData/recordset.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

class VoucherScenario : public ::testing::Test
{
protected:
    // `registerFn` registers the component under test.
    void begin(void (*registerFn)())
    {
        registerFn();
        // Time stands still at 1 June 2023, 09:30, so dates taken from this clock are the same in
        // each run.
        vb::setClock([] { return QDateTime(QDate(2023, 6, 1), QTime(9, 30)); });
        hub = std::make_unique<clsMemory>();
        hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
        hub->setSys(HubSys::CompanyName, QStringLiteral("本公司"));
        hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
        hub->setSys(HubSys::NetworkName, QStringLiteral("总部"));
        QObject::connect(hub.get(), &clsMemory::Message,
                         [this](const QString &label, const Variant &one, const Variant &two, const Variant &three) {
                             if (HubLabel::is(label, HubLabel::Net) || HubLabel::is(label, HubLabel::Call)) {
                                 said << QStringList{label, one.toText(), two.toText(), three.toText()}.join('|');
                                 // Called after the entry is appended, so a callback can already
                                 // read it as the last one in said.
                                 if (onSaid)
                                     onSaid(label);
                             }
                         });
        runner.setCreateFunction([this](const QString &progId, const QString &tag) {
            // The tag goes into the hub before the component is created, so it is already there
            // during construction.
            hub->SetStore(7, 0, tag);
            object = qobject_cast<ComponentObject *>(ProgIdRegistry::create(progId));
        });
        exec("INSERT INTO BaseCk (MyID, CkBm, CkMc, NetId) VALUES ('c1', 'CK1', '一号库', 'N1'), "
             "('c2', 'CK2', '分店库', 'N2'), ('c3', 'CK3', '二号库', 'N1')");
        exec("INSERT INTO BaseZy (MyID, ZyBm, ZyMc) VALUES ('z1', 'ZY1', '张三')");
        exec("INSERT INTO BaseHp (MyID, hpBm, HpMc, HpDw, HpSubDw, HpYsZl, HpGG, Hpcd) VALUES "
             "('g1', 'HP1', '阿莫西林', '盒', '1盒=10支', '药品类', '0.25g', '甲厂'), "
             "('g2', 'HP2', '口罩', '只', '1只', '非药品类', '', '乙厂'), "
             "('g3', 'HP3', '人参', '克', '1克', '贵细中药材类', '', '丙厂')");
    }

    void TearDown() override
    {
        // form() is null once the component is gone, so a form closed by the script is not deleted
        // twice.
        if (form())
            delete form();
        vb::setClock({});
    }

    static void exec(const char *sql) { ProcessConnection::get()->Execute(QString::fromUtf8(sql)); }

    VoucherFrame::VoucherForm *form() const { return object ? object->formAs<VoucherFrame::VoucherForm>() : nullptr; }
    QString hwnd() const { return QString::number(form()->link()->hwnd()); }

    // Deletions requested with deleteLater wait as posted events, so each poll delivers them
    // before looking at form().
    bool formGone()
    {
        return TestEnv::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !form();
        });
    }

    // A failed script ends only this function, as ASSERT_TRUE returns from run and not from the
    // test body.
    void run(const QString &script)
    {
        const auto r = runner.run(script);
        ASSERT_TRUE(r.ok) << "line " << r.line << ": " << r.error.toStdString();
    }

    // The first column of the first row of a query, as text.
    static QString value(const QString &sql)
    {
        // Stays empty when the query yields no row.
        QString v;
        ProcessConnection::get()->forEachRow(sql, {}, [&](const VariantList &r) {
            v = r.value(0).toText();
            return false;
        });
        return v;
    }

    std::unique_ptr<clsMemory> hub;
    ScenarioRunner runner;
    // A QPointer, so it turns null when the component is destroyed and form() can be asked at any
    // time.
    QPointer<ComponentObject> object;
    QStringList said;
    std::function<void(const QString &)> onSaid;
};
