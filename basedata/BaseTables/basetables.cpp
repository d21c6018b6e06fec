// The base-data tables: vehicles, stores, partners, staff, goods, the
// money accounts and the flat lists (purchase types, goods models, goods
// pack sizes, exchange rates).

#include "core/PlumeSuperData/schema.h"

using namespace Schema;
using T = Schema::ColumnType;

// Each block below builds one Table value from its name, its columns in order, its indexes and an
// empty last part, and hands it to registerTable. A column named in indexOn has to be spelled as
// in the column list beside it, or the index would refer to nothing.
void registerBaseTables()
{
    registerTable(Table{"BaseCar",
                        textColumns({"Carbm", "CarMc", "CarNumber", "carfeel", "CarUseTag", "carlx"}),
                        {indexOn("BaseCar", {"Carbm"}), indexOn("BaseCar", {"CarMc"})},
                        {}});
    // MyID comes from FrmBaseCk::newId, while NetMc, NetId and unitid are filled by its writeExtra
    // when a warehouse is added; no edit box covers these four.
    registerTable(Table{"BaseCk",
                        textColumns({"MyID", "CkBm", "CkMc", "unit", "ckzl", "NetMc", "NetId", "unitid"}),
                        {indexOn("BaseCk", {"MyID"}), indexOn("BaseCk", {"CkBm"}), indexOn("BaseCk", {"CkMc"})},
                        {}});
    {
        QList<Column> cols = textColumns({"MyID", "Dwbm", "DwMc", "dwsh", "dwyh", "dwlxr", "dwtel"});
        // The number column is appended between two text runs so that it keeps its place: seven
        // texts come first, Sygd is the eighth column, and the remaining four follow.
        cols.append(Column{"Sygd", T::Double, {}});
        cols += textColumns({"XkZh", "dwdz", "bz", "dwzl"});
        registerTable(Table{"BaseDw", cols,
                            {indexOn("BaseDw", {"MyID"}), indexOn("BaseDw", {"Dwbm"}), indexOn("BaseDw", {"DwMc"})},
                            {}});
    }
    registerTable(Table{"BaseZy",
                        textColumns({"MyID", "ZyBm", "ZyMc", "ssbm", "zytel", "zydz", "bz", "zyzl"}),
                        {indexOn("BaseZy", {"MyID"}), indexOn("BaseZy", {"ZyBm"}), indexOn("BaseZy", {"ZyMc"})},
                        {}});
    {
        QList<Column> cols = textColumns({"MyID", "hpBm", "HpMc", "HpZl", "HpXh", "HpGG", "HpDw", "HpSubDw", "xsdw"});
        // Built in runs for the same reason: HpDj and HpZk are columns 10 and 11, the next six
        // texts are 12 to 17, and the three bj columns close the table at 18 to 20.
        cols.append(Column{"HpDj", T::Double, {}});
        cols.append(Column{"HpZk", T::Double, {}});
        cols += textColumns({"Hpcd", "Hpcxq", "Hppzwh", "HpYsZl", "hpcodebar", "HpXx"});
        cols.append(Column{"bjxs", T::Double, {}});
        cols.append(Column{"bjss", T::Double, {}});
        cols.append(Column{"bjlx", T::Text, {}});
        registerTable(Table{"BaseHp", cols,
                            {indexOn("BaseHp", {"MyID"}), indexOn("BaseHp", {"hpBm"}), indexOn("BaseHp", {"HpMc"}),
                             indexOn("BaseHp", {"hpcodebar"}), indexOn("BaseHp", {"HpZl"})},
                            {}});
    }
    registerTable(Table{"BaseHjkm",
                        textColumns({"MyID", "KmBm", "Kmmc", "Kmzl", "Ykzj", "HjPower", "kmjm"}),
                        {indexOn("BaseHjkm", {"MyID"}), indexOn("BaseHjkm", {"KmBm"}), indexOn("BaseHjkm", {"Kmmc"}),
                         indexOn("BaseHjkm", {"Kmzl"})},
                        {}});
    // The flat lists: a code and a name each (texts default to ''),
    // indexed on both.
    auto flat = [](const QString &table, const QStringList &columns, const QString &code, const QString &name) {
        QList<Column> cols;
        // The default is SQL text, so the two quotes belong to it: a row inserted without such a
        // column gets an empty text instead of NULL.
        for (const QString &c : columns)
            cols.append(Column{c, T::Text, QStringLiteral("''")});
        registerTable(Table{table, cols, {indexOn(table, {code}), indexOn(table, {name})}, {}});
    };
    flat("BaseJhLx", {"MyID", "JhLxBm", "JhLx"}, "JhLxBm", "JhLx");
    flat("BaseHpXh", {"XhBm", "HpXh"}, "XhBm", "HpXh");
    flat("BaseHpGg", {"GgBm", "HpGG"}, "GgBm", "HpGG");
    // The lambda makes every column text, so hl_HL and hl_DKJ are text here too and need
    // converting before any arithmetic.
    flat("BaseHL", {"BzBm", "BzMc", "hl_HL", "hl_DKJ"}, "BzBm", "BzMc");
}
