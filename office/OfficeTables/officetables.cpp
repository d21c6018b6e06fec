// The office tools' tables: meetings, documents, GSP record files, the
// calendar, the vehicle log, attendance and business cards; and the indexes
// of the publishers' and the mailbox's lists on the message table.

#include "core/PlumeSuperData/schema.h"

using namespace Schema;
using T = Schema::ColumnType;

void registerOfficeTables()
{
    registerTable(Table{"pub_meeting",
                        textColumns({"MyID", "meethead", "meetDd", "meettime", "meetren", "meetheart", "meetlx"}),
                        {indexOn("pub_meeting", {"meetlx"}), indexOn("pub_meeting", {"MyID"})}});

    QList<Column> file = textColumns({"MyID", "FileName", "filedir", "filezl", "FileTitle", "fileinf", "filesender",
                                      "tousername", "userid", "ToUserID", "DTime"});
    file.append(Column{"Tag", T::SmallInt, {}});
    registerTable(Table{"pub_file", file,
                        {indexOn("pub_file", {"userid", "Tag"}), indexOn("pub_file", {"ToUserID", "Tag"}),
                         indexOn("pub_file", {"MyID"})}});

    registerTable(Table{"gsp_files", textColumns({"fileid", "addpath", "filehead", "fileheart", "filepath"}),
                        {indexOn("gsp_files", {"filehead"}), indexOn("gsp_files", {"fileid"})}});

    registerTable(Table{"Per_Date",
                        textColumns({"myid", "date", "title", "heart", "timer", "WarnTimer", "checktag", "addpath"}),
                        {indexOn("Per_Date", {"date"}), indexOn("Per_Date", {"myid"})}});

    registerTable(Table{"pub_car",
                        textColumns({"MyID", "Carbm", "CarMc", "Carnumber", "carUnit", "carren", "carsj", "carfjr",
                                     "carRq", "carfhsj", "cargls", "carsy", "cardd"}),
                        {indexOn("pub_car", {"CarMc"}), indexOn("pub_car", {"Carbm"}), indexOn("pub_car", {"MyID"})}});

    registerTable(Table{"pub_workstate",
                        textColumns({"MyID", "workzl", "ZyBm", "ZyMc", "worklx", "fromdt", "todt", "bz"}),
                        {indexOn("pub_workstate", {"workzl"}), indexOn("pub_workstate", {"MyID"})}});

    registerTable(Table{"per_card",
                        textColumns({"MyID", "cardzl", "Name", "zw", "dwphone", "homephone", "fax", "ydphone", "Call",
                                     "email", "icq", "yzbm", "zy", "DwMc", "dwdz", "jtdz", "fz"}),
                        {indexOn("per_card", {"Name"}), indexOn("per_card", {"MyID"})}});

    // The message table and the unit directory belong to the network client;
    // the publishers' and the mailbox's lists add their indexes.
    registerTable(Table{"Net_Message", {},
                        {indexOn("Net_Message", {"Tag"}), indexOn("Net_Message", {"emailId"}),
                         indexOn("Net_Message", {"touserid"}), indexOn("Net_Message", {"userID"})}});
}
