#pragma once
// The GSP goods maintenance record ("商品养护记录"). Opened from the start
// menu (tag "窗体调用") it lists the lots due for a check under a new record
// identity and lets the user write the check's storage place, appearance,
// opinion and remark into each line (修改) and post the list (过帐). Any
// other tag opens read-only, with the "收讫" stamp: "不可修改~<djid>" shows
// that posted record, an empty tag an empty list. `Active` for this window
// opens it again with the hand-over record just stored. The lines, new or
// posted, export to a workbook.
//
// The lines are read by a job on a worker (a bar at the foot of the window
// while it runs); an `Active` meanwhile starts it again, closing the window
// drops it. Posting writes the record as a write job behind a modal dialog.

#include "reports/StockLots/gsplists.h"

#include "core/PlumeMemory/componentform.h"

#include <memory>

class FlexGrid;
class JobRunner;
class Recordset;
class QFrame;
class QLabel;
class QLineEdit;
namespace KVTbutton {
class Button;
}

class frmZj_yh : public ComponentForm
{
    Q_OBJECT
public:
    frmZj_yh();
    ~frmZj_yh() override;
    void start() override;

    // Heights of the window, in twips: with the edit area and without.
    static constexpr int ExpandedTwips = 6390;
    static constexpr int CollapsedTwips = 5460;

    bool editMode() const { return m_edit; }
    QString djid() const { return m_djid; }
    QList<GspLists::MaintenanceLine> lines() const { return m_lines; }
    JobRunner *jobs() const { return m_jobs; }

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override;

private:
    void OpenRecord();
    // `start` of the record: binds the rows (made of m_lines when none are
    // given), placeholder, export.
    void showLines(std::shared_ptr<Recordset> rows = nullptr);
    void selectLine();
    void cmdChange_Click();
    void cmdSave_Click();
    void askAndPost();
    void activate(); // Active: the hand-over record again, Start, OpenRecord
    void cmdPrint_Click();
    void CmdEdit_Click();
    GspLists::Unit unit() const;

    FlexGrid *HFlexDat = nullptr;
    QFrame *FrameEdit = nullptr;
    QList<QLineEdit *> TxtDat;
    QList<QLabel *> LabDw;
    QLabel *Ima = nullptr;
    KVTbutton::Button *cmdChange = nullptr;
    KVTbutton::Button *cmdSave = nullptr;
    KVTbutton::Button *cmdPrint = nullptr;
    KVTbutton::Button *CmdEdit = nullptr;
    KVTbutton::Button *CmdClose = nullptr;
    JobRunner *m_jobs = nullptr;
    JobRunner *m_postJobs = nullptr; // the posting, a write job behind a dialog

    bool m_edit = false;
    bool m_expanded = true;
    bool m_reopenPending = false; // Active arrived while a handler ran
    QString m_djid;
    QList<GspLists::MaintenanceLine> m_lines;
    int m_current = -1; // the selected line
};

void registerPlumeZJyh();
