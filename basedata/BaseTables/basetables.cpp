// The base-data tables: vehicles, stores, partners, staff, goods and the
// money accounts.

#include "shell/PlumeSuperData/schema.h"

using namespace Schema;
using T = Schema::ColumnType;

void registerBaseTables()
{
    registerTable(Table{"BaseCar",
                        textColumns({"Carbm", "CarMc", "CarNumber", "carfeel", "CarUseTag", "carlx"}),
                        {indexOn("BaseCar", {"Carbm"}), indexOn("BaseCar", {"CarMc"})},
                        {}});
    registerTable(Table{"BaseCk",
                        textColumns({"MyID", "CkBm", "CkMc", "unit", "ckzl", "NetMc", "NetId", "unitid"}),
                        {indexOn("BaseCk", {"MyID"}), indexOn("BaseCk", {"CkBm"}), indexOn("BaseCk", {"CkMc"})},
                        {}});
    {
        QList<Column> cols = textColumns({"MyID", "Dwbm", "DwMc", "dwsh", "dwyh", "dwlxr", "dwtel"});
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
}
