#pragma once
// The catalogue of hub message labels and numbered shared values. Receivers
// upper-case the label they receive and compare it with these names
// upper-cased (HubLabel::is), so a label may be said in any case.

#include <QString>

namespace HubLabel {

inline constexpr char Run[] = "Run";
inline constexpr char StartupReady[] = "StartupReady";
inline constexpr char READY_ACTIVE[] = "READY_ACTIVE";
inline constexpr char Login[] = "Login";
inline constexpr char Exit[] = "Exit";
inline constexpr char Call[] = "Call";
inline constexpr char MENU_CALL[] = "MENU_CALL";
inline constexpr char Start[] = "Start";
inline constexpr char StartBack[] = "StartBack";
inline constexpr char Bye[] = "Bye";
inline constexpr char ByeBack[] = "ByeBack";
inline constexpr char Active[] = "Active";
inline constexpr char GetProg[] = "GetProg";
inline constexpr char SENDPROG[] = "SENDPROG";
inline constexpr char StartMenuBegin[] = "StartMenuBegin";
inline constexpr char STARTMENUEND[] = "STARTMENUEND";
inline constexpr char SETTOOLBAR[] = "SETTOOLBAR";
inline constexpr char Select[] = "Select";
inline constexpr char PrintSave[] = "PrintSave";
inline constexpr char PrintOff[] = "PrintOff";
inline constexpr char frmyj[] = "frmyj";
inline constexpr char WorkEnd[] = "WorkEnd";
inline constexpr char CLOSEBJ[] = "CLOSEBJ";
inline constexpr char Net[] = "Net";

// True when the received label names the same message (case ignored).
inline bool is(const QString &received, const char *name)
{
    return received.compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0;
}

} // namespace HubLabel

// Sub-commands of `Net` (its first value).
namespace HubNet {
inline constexpr char SendRecord[] = "0";
inline constexpr char Added[] = "1";
inline constexpr char Changed[] = "2";
inline constexpr char Deleted[] = "3";
inline constexpr char UserChange[] = "UserChange";
inline constexpr char ServerChange[] = "ServerChange";
inline constexpr char ChangeServerID[] = "ChangeServerID";
inline constexpr char SendFile[] = "SendFile";
inline constexpr char FilePathChange[] = "FilePathChange";
inline constexpr char eDataReceive[] = "eDataReceive";
inline constexpr char eFileReceive[] = "eFileReceive";
inline constexpr char eDataMessage[] = "eDataMessage";
inline constexpr char newhp[] = "newhp";
} // namespace HubNet

// Numbers of the shared values (clsMemory::Sys).
namespace HubSys {
enum : int {
    SuperiorUnitName = 1,
    SuperiorUnitId = 2,
    NetworkName = 3,
    NetworkId = 4,
    CompanyName = 5,
    CompanyId = 6,
    OperatorName = 7,
    OperatorId = 8,
    NetRole = 12,
    OperatorRights = 13,
    ServerAddress = 14,
    ServerConnected = 15,
    TodayReminderTimes = 18,
    LoggedIn = 23,
    PrintBusy = 24,
    ServerUnitId = 26,
    ServerPort = 27,
    OpenWindowCount = 28,
};
} // namespace HubSys
