// The addressee picker ("收件人"): the users of the other units in a tree of
// their groups; "确定(&D)" answers the caller with the ticked users.

#include "controls/KVTTree/kvttree.h"
#include "office/OfficeForm/officeform.h"
#include "controls/KVTbutton/buttoncore.h"
#include "core/PlumeMemory/hubform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/recordset.h"

namespace {

const QString kProgId = QStringLiteral("PlumeNetAddresser.clsNetAddresser");

// The constructor builds the tree and its buttons, start() fills the tree from two queries, and
// answer() reports the ticks to the caller and closes. Closing by the other button reports
// nothing.
class FrmNetAddresser : public OfficeForm
{
public:
    FrmNetAddresser() : OfficeForm(QStringLiteral("FrmNetAddresser"), QStringLiteral("收件人"), 4950, 5205)
    {
        m_tree = new KVTtree(skin());
        m_tree->setObjectName(QStringLiteral("KVTtree1"));
        m_tree->setGeometry(px(60), px(60 + titleOffset(skin())), px(4830), px(4300));
        m_tree->setBackColor(0xCFCFCF);
        m_tree->setPic1Visible(Variant(0));
        m_tree->setPic2Visible(Variant(0));
        m_tree->setPic3Visible(Variant(0));
        m_tree->setPic4Visible(Variant(0));
        // The ticks are the answer: checkItem() is read from them when the user confirms.
        m_tree->setCheckboxes(true);
        ButtonCore *ok = button(skin(), QStringLiteral("cmdOK"), QStringLiteral("确定(&D)"), 2500, 4450, 1100, 375);
        ButtonCore *close = button(skin(), QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"), 3700, 4450, 1100, 375);
        connect(ok, &ButtonCore::Click, this, [this] { answer(); });
        connect(close, &ButtonCore::Click, this, [this] { closeForm(); });
    }

    void start() override
    {
        openWindow();
        // Never the operator, nor a user of this unit, nor one without a group.
        const QString where = QStringLiteral(" FROM Login_User WHERE trim(coalesce(dwzl, '')) <> '' "
                                             "AND coalesce(userid, '') <> ? AND coalesce(unitid, '') <> ?");
        // Bound in the order of the two question marks. Both queries share the condition and these
        // values, so a group is listed only if it has a user to offer.
        const VariantList params{sys(HubSys::OperatorId), sys(HubSys::CompanyId)};
        // The coalesce calls matter for NULL ids: a plain comparison with NULL is not true in SQL
        // and would leave such users out.
        m_users.SetData(QStringLiteral("SELECT username, dwzl, userid, unitid") + where + QStringLiteral(" ORDER BY dwzl"),
                        params);
        m_groups.SetData(QStringLiteral("SELECT DISTINCT dwzl") + where + QStringLiteral(" ORDER BY dwzl"), params);
        // Grouped by dwzl and shown by username, while a tick answers with the userid: ticking a
        // group of u4 and u5 gives "u4~u5". The tree gets plain pointers, so the recordsets are
        // held by the members.
        m_tree->Start(m_users.Rs().get(), QStringLiteral("dwzl"), QStringLiteral("username"), QStringLiteral("userid"), 0,
                      QString(), m_groups.Rs().get());
        show();
    }

protected:
    void onClosing() override
    {
        // Lets go of both recordsets when the form closes.
        m_users.setRs(nullptr);
        m_groups.setRs(nullptr);
    }

private:
    void answer()
    {
        // If the guard is not granted, the click is dropped: nothing is said and the form stays
        // open.
        HandlerGuard guard(this);
        if (!guard)
            return;
        // The caller's window and tag go with the answer so that the caller can recognise it. This
        // is said before closing, while the link and the tree can still be read.
        say(QString::fromLatin1(HubLabel::Select), Variant(link()->Call_Hwnd()), Variant(link()->CallTag()),
            Variant(m_tree->checkItem()));
        closeForm();
    }

    KVTtree *m_tree = nullptr;
    clsSuperData m_users;
    clsSuperData m_groups;
};

} // namespace

void registerPlumeNetAddresser()
{
    registerForm<FrmNetAddresser>(kProgId);
}
