// The office tools' tables: meetings, documents, GSP record files, the
// calendar, the vehicle log, attendance and business cards; the message
// table that holds the publishers' entries and the mail; and the two columns
// of the unit directory that the documents and the mailbox read (the
// network client owns the rest of it).

#include "shell/PlumeSuperData/schema.h"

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

    // The columns in this order: a mail row travels as its columns in the
    // table's order.
    QList<Column> message = textColumns({"MyID", "emailId", "Tag", "emailzl", "lx", "Head"});
    message.append(Column{"Heart", T::LongText, {}});
    message += textColumns({"Rq", "FileName", "BackFileName", "Count", "NetId", "NetMc", "UnitID", "unit",
                            "UserName", "userID", "ToUnitID", "tonetid", "tounit", "tonetmc", "toUsername",
                            "touserid", "address"});
    registerTable(Table{"Net_Message", message,
                        {indexOn("Net_Message", {"MyID"}), indexOn("Net_Message", {"Tag"}),
                         indexOn("Net_Message", {"emailId"}), indexOn("Net_Message", {"touserid"}),
                         indexOn("Net_Message", {"userID"})}});

    registerTable(Table{"Login_Unit", textColumns({"UnitID", "inline"}), {indexOn("Login_Unit", {"UnitID"})}});
}
