/*
 * Empties a chosen set of database tables inside one transaction. The indices passed to Run pick
 * table names out of a fixed list, the work tables are added behind them, and names the schema
 * does not hold drop out. Each remaining table is first measured by its rowid range and then
 * deleted in rowid order, in steps of at most 100 rows with a report after each. The commit stands
 * after the last table, so an exception on the way leaves it unreached.
 */
#include "initialisation.h"

#include "core/PlumeSuperData/connection.h"


namespace Initialisation {

const QList<Group> &groups()
{
    // Callers address an entry by its position, so inserting or reordering entries changes what an
    // index deletes: 0 is BaseCar, 7 BaseHP, 12 Login_User and 23 warehouse. Entries that leave
    // out the last value get a confirmStyle of 4.
    static const QList<Group> list = {
        {QStringLiteral("车辆信息"), QStringLiteral("对应主窗口-基本资料-车辆"), QStringLiteral("BaseCar"), {}},
        {QStringLiteral("仓  库"), QStringLiteral("对应主窗口-基本资料-仓库"), QStringLiteral("BaseCK"), {}},
        {QStringLiteral("往来单位"), QStringLiteral("对应主窗口-基本资料-往来单位"), QStringLiteral("BaseDW"), {}},
        {QStringLiteral("付款方式"), QStringLiteral("对应主窗口-基本资料-钱流-现金银行"), QStringLiteral("basefkfs"), {}},
        {QStringLiteral("费用类型"), QStringLiteral("对应主窗口-基本资料-钱流-费用类型"), QStringLiteral("basefylx"), {}},
        {QStringLiteral("固定资产"), QStringLiteral("对应主窗口-基本资料-钱流-固定资产"), QStringLiteral("basegdzc"), {}},
        {QStringLiteral("汇率信息"), QStringLiteral("对应主窗口-基本资料-汇率"), QStringLiteral("BaseHL"), {}},
        {QStringLiteral("药品信息"), QStringLiteral("对应主窗口-基本资料-药品信息-药品。  请小心操作！"),
         QStringLiteral("BaseHP"), QStringLiteral("是否真的删除药品资料")},
        {QStringLiteral("药品规格"), QStringLiteral("对应主窗口-基本资料-药品信息-药品规格"), QStringLiteral("BaseHpGg"), {}},
        {QStringLiteral("药品型号"), QStringLiteral("对应主窗口-基本资料-药品信息-药品型号"), QStringLiteral("BaseHpXh"), {}},
        {QStringLiteral("收入类型"), QStringLiteral("对应主窗口-基本资料-钱流-收入类型"), QStringLiteral("baseybsr"), {}},
        {QStringLiteral("内部职员"), QStringLiteral("对应主窗口-基本资料-人力资源"), QStringLiteral("BaseZY"), {}},
        {QStringLiteral("登录用户"), QStringLiteral("对应主窗口-系统维护-用户权限中的登录用户名单"),
         QStringLiteral("Login_User"), QStringLiteral("是否真的删除登录用户")},
        {QStringLiteral("订阅邮件"), QStringLiteral("对应主窗口-个人事务-订阅邮件"), QStringLiteral("Net_BookEmail"), {}},
        {QStringLiteral("ICQ"), QStringLiteral("对应主窗口-个人事务-中英文ICQ"), QStringLiteral("Net_icq"), {}},
        {QStringLiteral("网上信息"), QStringLiteral("对应主窗口-个人事务-信息栏"), QStringLiteral("Net_Message"), {}},
        {QStringLiteral("个人名片夹"), QStringLiteral("对应主窗口-个人事务-个人名片夹"), QStringLiteral("per_card"), {}},
        {QStringLiteral("个人日历"), QStringLiteral("对应主窗口-个人事务-个人日历"), QStringLiteral("Per_Date"), {}},
        {QStringLiteral("车辆管理"), QStringLiteral("对应主窗口-办公信息-车辆管理"), QStringLiteral("pub_car"), {}},
        {QStringLiteral("公  文"), QStringLiteral("对应主窗口-办公信息-公文处理"), QStringLiteral("pub_file"), {}},
        {QStringLiteral("会议安排"), QStringLiteral("对应主窗口-办公信息-会议安排"), QStringLiteral("pub_meeting"), {}},
        {QStringLiteral("考勤管理"), QStringLiteral("对应主窗口-办公信息-考勤管理"), QStringLiteral("pub_workstate"), {}},
        {QStringLiteral("操作日志"), QStringLiteral("对应主窗口-系统维护-操作日志"), QStringLiteral("Use"), {}},
        {QStringLiteral("库存单据"), QStringLiteral("对应主窗口-日常工作-单据/凭证的原始录入以及POS机销售。  请小心操作！"),
         QStringLiteral("warehouse"),
         QStringLiteral("危险！！是否真的删除单据资料，若删除，贵用户的单据资料将无法恢复"), 52},
        {QStringLiteral("临时票证"), QStringLiteral("对应主窗口-日常工作-草稿的内容"), QStringLiteral("warehouse_cg"), {}},
        {QStringLiteral("报警记录"), QStringLiteral("对应主窗口-工作总结-报警记录"), QStringLiteral("Zj_BjRecord"), {}},
    };
    return list;
}

const QStringList &workTables()
{
    // Zj_BjRecord is not among these: it goes only when its own group, the last one, is chosen.
    static const QStringList list = {QStringLiteral("Zj_reportBj"),  QStringLiteral("Zj_reportKC"),
                                     QStringLiteral("Zj_reportJH"),  QStringLiteral("Zj_reportSale"),
                                     QStringLiteral("Zj_reportLY"),  QStringLiteral("Zj_reportMoney"),
                                     QStringLiteral("Zj_reportYJ")};
    return list;
}

namespace {
// The table's name as the database holds it, or "" when it has none.
QString storedName(Connection &cn, const QString &table)
{
    QString name;
    // The lists may spell a name in another case than the schema does, as BaseHP against a table
    // created as BaseHp. The match ignores case, and the stored spelling is what goes on into the
    // SQL and the progress reports.
    cn.forEachRow(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                  {table}, [&](const VariantList &row) {
                      name = row.value(0).toText();
                      return false;
                  });
    return name;
}

QString quoted(const QString &name)
{
    // A table name cannot be bound as a parameter, so it is pasted into the SQL as a quoted
    // identifier with inner quotes doubled: a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}
} // namespace

void Run(Connection &cn, const QList<int> &chosen, const QString &operatorId, const Progress &progress)
{
    // Rows a step deletes: a step takes well under 100 ms on the ledger
    // (indexes and the day sums' triggers), so the bar moves smoothly.
    constexpr int kStep = 100;
    Transaction tx(cn);
    QStringList tables;
    // value() gives a default Group for an index out of range; its empty table name finds nothing
    // in the schema and is skipped below. An index given twice lists its table twice, and the
    // second pass finds nothing left to delete.
    for (int i : chosen)
        tables << groups().value(i).table;
    tables += workTables();
    struct Target
    {
        QString name;
        // An SQL condition. Its ? markers are filled from params, which follow the rowid bounds in
        // both statements.
        QString where; // the rows that go
        VariantList params;
        // These defaults describe an empty range, as hi - lo + 1 gives 0.
        qint64 lo = 0, hi = -1; // the table's rowids
    };
    // The progress counts rowids: read at once from the tables' b-trees,
    // where counting the rows would read every one before the first step.
    QList<Target> targets;
    qint64 total = 0;
    for (const QString &table : std::as_const(tables)) {
        // Names come from the lists above, matched against the schema.
        Target t{storedName(cn, table), QStringLiteral("1"), {}};
        if (t.name.isEmpty())
            continue;
        // ifnull turns a NULL Tag or UserID into empty text; a bare comparison would yield NULL
        // and the row would stay. With operator u2, the row u3 with an empty Tag goes, while u2
        // and a row with Tag 1 stay. The assignment also resets lo and hi, so it has to come
        // before the range is read.
        if (table == QLatin1String("Login_User"))
            t = {t.name, QStringLiteral("ifnull(Tag, '') <> '1' AND ifnull(UserID, '') <> ?"), {operatorId}};
        // Two subqueries: each is one step down the b-tree, where min and
        // max in one SELECT would read the whole table.
        cn.forEachRow(QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)")
                          .arg(quoted(t.name)),
                      {},
                      [&](const VariantList &row) {
                          // Both values are NULL for a table without rows, which keeps its empty
                          // range.
                          if (!row.value(0).isNull()) {
                              t.lo = row.value(0).toInt64();
                              t.hi = row.value(1).toInt64();
                          }
                          return false;
                      });
        // This counts rowids, not rows: a table holding only rowids 5 and 9 adds 5.
        total += t.hi - t.lo + 1;
        targets << t;
    }
    qint64 done = 0;
    for (const Target &t : std::as_const(targets)) {
        // Step by step in rowid order: the last rowid of the next kStep rows
        // that go, then those rows.
        const QString last = QStringLiteral("SELECT max(rowid) FROM (SELECT rowid FROM %1 WHERE rowid > ? AND (%2) "
                                            "ORDER BY rowid LIMIT %3)")
                                 .arg(quoted(t.name), t.where)
                                 .arg(kStep);
        // The condition is repeated because rows that stay can lie between those that go; the
        // rowid bounds alone would take them too.
        const QString del =
            QStringLiteral("DELETE FROM %1 WHERE rowid > ? AND rowid <= ? AND (%2)").arg(quoted(t.name), t.where);
        // Both statements look above this value, so it starts one below the lowest rowid.
        qint64 after = t.lo - 1;
        for (;;) {
            qint64 to = after;
            cn.forEachRow(last, VariantList{after} + t.params, [&](const VariantList &row) {
                // max() over no rows is NULL; `to` then stays equal to `after`, which ends the
                // loop.
                if (!row.value(0).isNull())
                    to = row.value(0).toInt64();
                return false;
            });
            if (to == after)
                break;
            cn.Execute(del, VariantList{after, to} + t.params);
            after = to;
            if (progress)
                progress(t.name, done + (to - t.lo + 1), total);
        }
        // The whole range counts now, including rows that stayed at its end, so the report after
        // the last table reaches the total exactly.
        done += t.hi - t.lo + 1;
        if (progress)
            progress(t.name, done, total);
    }
    tx.commit();
}

} // namespace Initialisation
