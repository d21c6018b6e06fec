// The settings tables of the toolbar and the default start programs, with the
// rows that ship with the database.

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/schema.h"

using namespace Schema;
using T = Schema::ColumnType;

namespace {

// Captions of the start menu offered as default start programs, in the
// order the settings window lists them.
const char *const startPrograms[] = {
    "编辑草稿", "查 阅", "库存查询", "报警查询", "往来单位应收应付", "进货情况分析", "销售情况分析",
    "利润分析", "总结费用开支", "总结一般收入", "总结固定资产", "商品养护检查记录", "药品催销表",
    "GSP管理记录", "公文处理", "会议安排", "车辆管理", "考勤管理", "互联网浏览器", "订阅邮件", "电子邮箱",
    "中英文ICQ", "个人日历", "个人名片夹", "个人密码维护", "仓库", "往来单位", "人力资源", "车辆", "汇率",
    "设置报警", "设置服务器地址", "通讯设置", "设置文件接收目录", "设置工具栏", "设置默认启动程序",
    "售后服务及投诉", "版权声明", "系统初始化", "数据库压缩", "数据整理备份", "用户权限", "操作日志",
    "药品期初数", "进货", "进货退货", "销售", "销售退货", "调拨", "盘点,自动盘盈盘亏", "盘点报损",
    "盘点报溢", "药品组装", "药品拆分", "应收应付期初数", "付款", "收款", "费用开支", "一般收入",
    "固定资产购置", "固定资产变卖", "固定资产折旧", "POS机设置", "POS机销售", "商品拒收报告单",
    "商品质量验收单", "商品出库复核单", "销货退回商品台帐", "月 结", "反月结",
    "GSP达标企业(批发)验收细则", "GSP合格企业(批发)验收细则", "GSP达标企业(零售)验收细则", "创建政策法规",
    "查阅政策法规", "创建信息简报", "查阅信息简报", "创建单位备忘录", "查阅单位备忘录", "广告", "商业信息",
    "综合信息", "行业信息", "股市行情", "体育新闻", "药品", "药品型号", "药品规格", "现金银行", "费用类型",
    "收入类型", "固定资产", "内容", "索引", "搜索"};

// Toolbar buttons offered: (caption, shown). The first seven are shown.
struct ToolButton {
    const char *caption;
    int tag;
};
const ToolButton toolButtons[] = {
    {"进货", 1},       {"销售", 1},       {"编辑草稿", 1},   {"查 阅", 1},      {"库存查询", 1},
    {"往来单位", 1},   {"退出系统", 1},   {"进货退货", 0},   {"销售退货", 0},   {"POS机销售", 0},
    {"调拨", 0},       {"盘点,自动盘盈盘亏", 0}, {"收款", 0}, {"付款", 0},       {"费用开支", 0},
    {"利润分析", 0},   {"销售情况分析", 0}, {"进货情况分析", 0}, {"报警查询", 0},  {"仓库", 0},
    {"人力资源", 0},   {"电子邮箱", 0},   {"个人日历", 0},   {"月 结", 0},      {"用户权限", 0}};

void seedSetActive(Connection &cn)
{
    int index = 1;
    for (const char *caption : startPrograms) {
        QString c = QString::fromUtf8(caption);
        cn.Execute(QStringLiteral("INSERT INTO TSDZ_SetActive (\"Index\", \"Key\", Caption, Tag) VALUES (?, ?, ?, 0)"),
                   {index++, c, c});
    }
}

// A database made before every start program was offered gets the missing
// ones after its last row, not chosen; the rows it has (a user's choice,
// order or caption) stay as they are.
void addMissingStartPrograms(Connection &cn, int)
{
    int index = 0;
    cn.forEachRow(QStringLiteral("SELECT max(\"Index\") FROM TSDZ_SetActive"), {}, [&](const VariantList &row) {
        index = row.at(0).toInt32();
        return false;
    });
    for (const char *caption : startPrograms) {
        const QString c = QString::fromUtf8(caption);
        bool present = false;
        cn.forEachRow(QStringLiteral("SELECT 1 FROM TSDZ_SetActive WHERE \"Key\" = ? LIMIT 1"), {c},
                      [&](const VariantList &) {
                          present = true;
                          return false;
                      });
        if (!present)
            cn.Execute(QStringLiteral("INSERT INTO TSDZ_SetActive (\"Index\", \"Key\", Caption, Tag) VALUES (?, ?, ?, 0)"),
                       {++index, c, c});
    }
}

void seedToolBar(Connection &cn)
{
    int index = 1;
    for (const ToolButton &b : toolButtons) {
        QString c = QString::fromUtf8(b.caption);
        cn.Execute(QStringLiteral("INSERT INTO TSDZ_ToolBar (\"Index\", \"Key\", Caption, Image, Style, Tag) "
                                  "VALUES (?, ?, ?, ?, 0, ?)"),
                   {index, c, c, index, b.tag});
        ++index;
    }
}

} // namespace

void registerSettingsTables()
{
    registerTable(Table{"TSDZ_ToolBar",
                        {{"Index", T::SmallInt, {}},
                         {"Key", T::Text, {}},
                         {"Caption", T::Text, {}},
                         {"Image", T::Text, {}},
                         {"Style", T::Integer, {}},
                         {"Tag", T::SmallInt, {}}},
                        {},
                        seedToolBar});
    // Version 2: every program of the default-start table is offered.
    registerTable(Table{"TSDZ_SetActive",
                        {{"Index", T::SmallInt, {}},
                         {"Key", T::Text, {}},
                         {"Caption", T::Text, {}},
                         {"Tag", T::SmallInt, {}}},
                        {},
                        seedSetActive,
                        2,
                        {addMissingStartPrograms}});
}
