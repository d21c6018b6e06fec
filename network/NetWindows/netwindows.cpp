/*
 * Holds the permission check and the failure message that the settings windows share: a window
 * asks refusedRight before it shows itself, and hands a caught DataError to failedWrite.
 */
#include "network/NetWindows/netwindows.h"

#include "common/moften.h"
#include "common/rightsstring.h"
#include "platform/messagebox.h"
#include "core/MenuTable/menutable.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

namespace NetWindows {

bool refusedRight(ComponentForm *form, const QString &progId)
{
    clsMemory *memo = form->memo();
    // Access starts out denied, so a form without hub memory, or a login value that is empty or
    // null, ends in the refusal message.
    bool allowed = false;
    if (memo) {
        const Variant loggedIn = memo->Sys(HubSys::LoggedIn);
        allowed = !loggedIn.isEmptyOrNull() && loggedIn.toBool()
                  && RightsString::allows(memo->Sys(HubSys::OperatorRights).toText(),
                                          MenuTable::RightCodeForProgId(progId));
    }
    if (!allowed)
        mOften::ShowMessageBox(QStringLiteral("请确定你是否有此权限"), 10, MsgStyle::Information, QStringLiteral("提示"));
    return !allowed;
}

void failedWrite(const DataError &error)
{
    mOften::SayNotDone(error.message());
}

} // namespace NetWindows
