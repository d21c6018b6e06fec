#pragma once
// The stock alarm viewer ("库存报警"): the alarm records not yet seen
// (HFlexDat1, trimmed tag empty) and those acknowledged (HFlexDat2, tag
// "已报警"), reloaded every 10 seconds. Each list prints under its own
// layout ("总结报警新", "总结报警旧"). Closing the viewer (its button, the
// close box, Exit) acknowledges the new list as last loaded: each row is
// stamped with the time of closing and "已报警" by an update that matches
// every value read, Null included, in one transaction; a row the alarm
// program replaced since matches nothing and stays new. Errors are ignored.

#include "core/PlumeMemory/componentform.h"

#include "platform/variant.h"

#include <memory>

class FlexGrid;
class KVTtimer;
class PrintHost;
namespace KVTbutton {
class Button;
}

class frmZj_Bj : public ComponentForm
{
    Q_OBJECT
public:
    frmZj_Bj();
    ~frmZj_Bj() override;
    void start() override;

    // Heights of the window, in twips: the new list and the buttons, and
    // with the old list below.
    static constexpr int CollapsedTwips = 3240;
    static constexpr int ExpandedTwips = 6330;

protected:
    void onClosing() override;

private:
    void RefreshLists();
    void printList(bool fresh);
    void cmdEdit_Click();
    void acknowledge();

    FlexGrid *HFlexDat1 = nullptr;
    FlexGrid *HFlexDat2 = nullptr;
    KVTbutton::Button *cmdPrint1 = nullptr;
    KVTbutton::Button *CmdPrint2 = nullptr;
    KVTbutton::Button *cmdEdit = nullptr;
    KVTbutton::Button *CmdClose = nullptr;
    PrintHost *m_print = nullptr;
    std::shared_ptr<KVTtimer> Timer1;
    QList<VariantList> m_new, m_old; // as read, the placeholder row included
    bool m_expanded = false;
};

void registerPlumeZJBJ();
