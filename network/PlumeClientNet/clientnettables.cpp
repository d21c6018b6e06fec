// The network client's tables: the queue of records waiting for a unit, the
// directory of the other units, the list of replicated tables, the server
// address settings, and the message table the mail travels in.

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/schema.h"

using namespace Schema;
using T = Schema::ColumnType;

namespace {

void seedDatabaseInfo(Connection &cn)
{
    struct Row
    {
        const char *table;
        const char *key;
        const char *caption;
        const char *tag;
    };
    static const Row rows[] = {
        {"warehouse", "myid", "单据", "multi"},      {"Login_User", "UserID", "用户", "multi"},
        {"BaseHp", "MyID", "商品", "multi"},         {"BaseDw", "MyID", "往来单位", "multi"},
        {"BaseCk", "MyID", "仓库", "multi"},         {"BaseZY", "MyID", "职员", "multi"},
        {"BaseJhLx", "MyID", "进货类型", "multi"},   {"BaseHjkm", "MyID", "会计科目", "multi"},
        {"Net_Message", "MyID", "电子邮件", ""},     {"Net_icq", "MyID", "即时消息", ""},
    };
    for (const Row &r : rows)
        cn.Execute(QStringLiteral("INSERT INTO Sys_DatabaseInfo (TableName, tablekeyname, TableCaption, TableDataTag) "
                                  "VALUES (?, ?, ?, ?)"),
                   {QString::fromUtf8(r.table), QString::fromUtf8(r.key), QString::fromUtf8(r.caption),
                    QString::fromUtf8(r.tag)});
}

} // namespace

void registerClientNetTables()
{
    // One row per record waiting for one unit. `Version` grows with every
    // change of the row; a row leaves only when the version that was sent is
    // acknowledged. The index on the unit alone holds a unit's rows in the
    // order they were queued (by rowid), so the next batch of a unit is read
    // from its front rather than sorted out of the whole queue each time;
    // version 2 drops the index on `Version` that no query used.
    QList<Column> send = textColumns({"UnitID", "TableName", "DataTag", "KeyValue"});
    send.append(Column{"Message", T::LongText, {}});
    send.append(Column{"Version", T::Integer, {}});
    registerTable(Table{"ts_send",
                        send,
                        {indexOn("ts_send", {"UnitID", "TableName", "KeyValue"}), indexOn("ts_send", {"UnitID"})},
                        {},
                        2,
                        {[](Connection &cn, int) { cn.Execute(QStringLiteral("DROP INDEX IF EXISTS ix_ts_send_version")); }}});

    registerTable(Table{"Login_Unit",
                        textColumns({"UnitID", "Unit", "NetID", "Netmc", "Apply", "Sjdw", "TopID", "tel", "dz",
                                     "Address", "inline", "UserName", "CommPower", "ApplyNumber", "ApplyID"}),
                        {indexOn("Login_Unit", {"UnitID"}), indexOn("Login_Unit", {"NetID", "Apply"})},
                        {}});

    registerTable(Table{"Sys_DatabaseInfo",
                        textColumns({"TableName", "tablekeyname", "TableCaption", "TableDataTag"}),
                        {},
                        seedDatabaseInfo});

    registerTable(Table{"TSDZ_ServerAddress",
                        {Column{"Address", T::Text, {}}, Column{"Port", T::Integer, {}}, Column{"Tag", T::Text, {}}},
                        {},
                        {}});

    QList<Column> message = textColumns({"MyID", "emailId", "Tag", "emailzl", "lx", "Head"});
    message.append(Column{"Heart", T::LongText, {}});
    message += textColumns({"Rq", "FileName", "BackFileName", "Count", "NetId", "NetMc", "UnitID", "unit",
                            "UserName", "userID", "ToUnitID", "tonetid", "tounit", "tonetmc", "toUsername",
                            "touserid", "address"});
    // The lists of answers and information items select by the trimmed Tag.
    registerTable(Table{"Net_Message",
                        message,
                        {indexOn("Net_Message", {"MyID"}), indexOnExpressions("Net_Message", "trim_tag", {"trim(Tag)"})},
                        {}});
}
