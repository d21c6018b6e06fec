#pragma once
// Test fixture of the helper module's ledger tests: a test hub with the own
// unit's identity, and voucher lines written straight into the ledger.

#include "shell/PlumeMemory/clsmemory.h"
#include "shell/PlumeMemory/hublabels.h"
#include "shell/PlumeSuperData/clssuperdata.h"

#include "platform/vbhelpers.h"

#include <gtest/gtest.h>
#include <memory>

// One voucher line; the quantity in base units defaults to hpsl, and the
// Variant columns left Empty are stored as Null.
struct LedgerLine
{
    QString djlx = QStringLiteral("进货");
    QString djid = QStringLiteral("D1");
    QString djbm;
    Variant djrq = QStringLiteral("2023-06-01 10:00:00");
    Variant unitid = QStringLiteral("U1");
    QString hpbm = QStringLiteral("HP1");
    QString hpmc = QStringLiteral("阿莫西林");
    Variant ph = QStringLiteral("A");
    double hpsl = 0;
    Variant shpsl;           // Empty: as hpsl
    QString cklx;
    Variant hpyxq;
    QString hppzwh;
    QString netid = QStringLiteral("N1");
    QString table = QStringLiteral("warehouse");
};

class LedgerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hub = std::make_unique<clsMemory>();
        hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
        hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
    }
    void TearDown() override { vb::setClock({}); }

    static void post(const LedgerLine &l)
    {
        clsSuperData sd;
        sd.SetData(QStringLiteral("SELECT 1"));
        sd.Cn()->Execute(QStringLiteral("INSERT INTO %1 (djlx, djid, djbm, djrq, unitid, netid, hpbm, hpmc, ph, "
                                        "hpsl, shpsl, cklx, hpyxq, hppzwh) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                             .arg(l.table),
                         {l.djlx, l.djid, l.djbm, l.djrq.isEmpty() ? Variant::null() : l.djrq,
                          l.unitid.isEmpty() ? Variant::null() : l.unitid, l.netid, l.hpbm, l.hpmc,
                          l.ph.isEmpty() ? Variant::null() : l.ph, l.hpsl, l.shpsl.isEmpty() ? Variant(l.hpsl) : l.shpsl,
                          l.cklx, l.hpyxq.isEmpty() ? Variant::null() : l.hpyxq, l.hppzwh});
    }

    static void today(const QDate &day)
    {
        vb::setClock([day] { return QDateTime(day, QTime(9, 30)); });
    }

    std::unique_ptr<clsMemory> hub;
};
