#pragma once
// Test fixture of the money and asset vouchers: the voucher scenario with
// a second partner and a chart of accounts holding every category's accounts,
// a code two accounts share (X1), a name two accounts share (杂费) and a
// one-key code (7, a bank account).
#include "vouchers/frame/voucherscenario.h"

class MoneyVoucherScenario : public VoucherScenario
{
protected:
    // `registerFn` registers the component under test.
    void beginMoney(void (*registerFn)())
    {
        VoucherScenario::SetUp();
        registerFn();
        exec("INSERT INTO BaseDw (MyID, Dwbm, DwMc, XkZh) VALUES ('d2', 'DW2', '乙公司', '')");
        exec("INSERT INTO BaseHjkm (MyID, KmBm, Kmmc, Kmzl) VALUES "
             "('k1', '1', '资产合计', ''), ('k2', '1001', '现金', 'k1'), ('k3', '1002', '银行存款', 'k1'), "
             "('k4', '100201', '工商银行', 'k1\\k3'), ('k5', '1501', '固定资产', 'k1'), "
             "('k6', '150101', '办公设备', 'k1\\k5'), ('k7', '150102', '运输设备', 'k1\\k5'), "
             "('k8', '5', '支出类', ''), ('k9', '5501', '营业费用', 'k8'), ('k10', '5502', '管理费用', 'k8'), "
             "('k11', '550201', '办公费', 'k8\\k10'), ('k12', '5503', '财务费用', 'k8'), "
             "('k13', '6', '收入类', ''), ('k14', '6301', '营业外收入', 'k13'), ('k15', '630101', '罚款收入', 'k13\\k14'), "
             "('k16', 'X1', '差旅费', 'k8\\k10'), ('k17', 'X1', '广告费', 'k8\\k9'), "
             "('k18', '550101', '杂费', 'k8\\k9'), ('k19', '550301', '杂费', 'k8\\k12'), "
             "('k20', '7', '农业银行', 'k1\\k3')");
    }

    // A closing of the own network at that moment.
    static void closedAt(const char *moment)
    {
        ProcessConnection::get()->Execute(
            QStringLiteral("INSERT INTO warehouse (djid, djlx, djbm, djrq, unitid, netid) VALUES ('C', '钱流月结', '', ?, 'U1', 'N1')"),
            {QString::fromLatin1(moment)});
    }
};
