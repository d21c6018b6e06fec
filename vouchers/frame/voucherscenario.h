#pragma once
// Test support for the voucher components: the real hub with the shared
// values of one unit, the scenario runner creating by ProgID with the
// hand-over tag, the master rows the stock vouchers use (a partner, three
// warehouses, one of another branch, a handler, three goods with bar codes,
// sales prices and units, the own company's row) and the Net and Call said,
// in order. Header only; included by the components' tests.
#include "vouchers/frame/voucherform.h"

#include "platform/progid.h"
#include "platform/vbhelpers.h"
#include "scenario.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <gtest/gtest.h>

class VoucherScenario : public ::testing::Test
{
protected:
    void SetUp() override
    {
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
                                 if (onSaid)
                                     onSaid(label);
                             }
                         });
        runner.setCreateFunction([this](const QString &progId, const QString &tag) {
            hub->SetStore(7, 0, tag);
            object = qobject_cast<ComponentObject *>(ProgIdRegistry::create(progId));
        });
        exec("INSERT INTO Login_Self (Unit, tel, XkZh) VALUES ('本公司', '020-OWN', 'XK-OWN')");
        exec("INSERT INTO BaseDw (MyID, Dwbm, DwMc, DwTel, XkZh) VALUES ('d1', 'DW1', '甲公司', '010-1', 'XK-1')");
        exec("INSERT INTO BaseCk (MyID, CkBm, CkMc, NetId) VALUES ('c1', 'CK1', '一号库', 'N1'), ('c2', 'CK2', '分店库', 'N2'), "
             "('c3', 'CK3', '二号库', 'N1')");
        exec("INSERT INTO BaseZy (MyID, ZyBm, ZyMc) VALUES ('z1', 'ZY1', '张三')");
        exec("INSERT INTO BaseHp (MyID, hpBm, HpMc, HpDw, HpSubDw, xsdw, HpDj, HpZk, HpYsZl, HpGG, Hpcd, hpcodebar) VALUES "
             "('g1', 'HP1', '阿莫西林', '盒', '1盒=3板', '板', 8.5, 10, '药品类', '0.25g', '甲厂', '6901'), "
             "('g2', 'HP2', '口罩', '只', '1只', '只', 2, 0, '非药品类', '', '乙厂', '6902'), "
             "('g3', 'HP3', '人参', '克', '1克', '克', 0, 0, '贵细中药材类', '', '丙厂', '6903')");
    }

    void TearDown() override
    {
        if (opened())
            delete opened();
        vb::setClock({});
    }

    static void exec(const char *sql) { ProcessConnection::get()->Execute(QString::fromUtf8(sql)); }

    // Posted stock of a goods item in a batch: a line of `kind` and base
    // quantity, of the unit (U1 is the own company).
    static void stock(const QString &code, const QString &name, const QString &batch, const QString &kind,
                      double quantity, const QString &unit = QStringLiteral("U1"))
    {
        ProcessConnection::get()->Execute(
            QStringLiteral("INSERT INTO warehouse (djid, myid, djlx, djrq, hpbm, hpmc, ph, hpsl, shpsl, unitid, netid, hpyxq, hppzwh) "
                           "VALUES ('S', ?, ?, '2023-01-01 08:00:00', ?, ?, ?, ?, ?, ?, 'N1', '2025-06-30', 'PZ-' || ?)"),
            {QString::number(++m_stockRows), kind, code, name, batch, quantity, quantity, unit, batch});
    }

    // The form created last (of any voucher frame), and as the voucher form.
    ComponentForm *opened() const { return object ? object->form() : nullptr; }
    VoucherFrame::VoucherForm *form() const { return object ? object->formAs<VoucherFrame::VoucherForm>() : nullptr; }
    QString hwnd() const { return QString::number(opened()->link()->hwnd()); }

    bool formGone()
    {
        return TestEnv::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !opened();
        });
    }

    void run(const QString &script)
    {
        const auto r = runner.run(script);
        ASSERT_TRUE(r.ok) << "line " << r.line << ": " << r.error.toStdString();
    }

    // Posts the open voucher, confirming, and checks what posting said: Net
    // for the voucher, then Call of `component` with the follow-up draft's
    // identity (nothing more when `component` is empty). Returns the
    // voucher's identity.
    QString post(const QString &component)
    {
        const QString id = form()->djid();
        const QString handle = hwnd();
        said.clear();
        run(QStringLiteral("answer Yes\nclick cmdSave\n"
                           "expect-message \"即将过帐……\\r\\n\\r\\n数据过帐后不可以再进行修改！\" 请确认 36\n"));
        EXPECT_TRUE(formGone());
        EXPECT_EQ(said.size(), component.isEmpty() ? 1 : 2) << said.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(said.value(0), QStringLiteral("Net|1|warehouse|") + id);
        if (!component.isEmpty()) {
            EXPECT_TRUE(said.value(1).startsWith(QStringLiteral("Call|%1|%2|~").arg(handle, component)))
                << said.value(1).toStdString();
        }
        return id;
    }

    // The first column of the first row of a query, as text.
    static QString value(const QString &sql)
    {
        QString v;
        ProcessConnection::get()->forEachRow(sql, {}, [&](const VariantList &r) {
            v = r.value(0).toText();
            return false;
        });
        return v;
    }

    // The complete header of a stock voucher: partner, warehouse, handler.
    static QString header()
    {
        return QStringLiteral("type txtdat_2 DW1{Enter}\ntype txtdat_3 CK1{Enter}\ntype txtdat_4 ZY1{Enter}\n");
    }

    std::unique_ptr<clsMemory> hub;
    ScenarioRunner runner;
    QPointer<ComponentObject> object;
    QStringList said;
    std::function<void(const QString &)> onSaid; // after each Net and Call is recorded
    static inline int m_stockRows = 0;
};
