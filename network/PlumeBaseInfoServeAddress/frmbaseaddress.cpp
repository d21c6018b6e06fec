// The server address settings ("服务器地址设置"): a three-step wizard that
// chooses the supplier's server, a server of the local network, or (on the
// network's own server) the unit the server takes as the network's server.

#include "common/formlook.h"
#include "common/moften.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "controls/PickText/picktext.h"
#include "network/NetWindows/netwindows.h"
#include "network/NetWindows/serveraddresses.h"
#include "platform/messagebox.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeSuperData/textrule.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

namespace {

constexpr qint64 kBack = 16764800;
// Used both to register the form and to look up the right it needs, so the two cannot drift apart.
const QString kProgId = QStringLiteral("PlumeBaseAddress.clsBaseAddress");
const QString kCaption = QStringLiteral("服务器地址设置");

// The values index optKind, fraKind and cboAddress, follow the order of the captions in the
// constructor and end the object names, as in "cboAddress_2". Renumbering them means changing all
// of these together.
enum Kind { Supplier = 0, ServerUnit = 1, Local = 2 };

// A wizard in one window: m_step says which step is showing and m_kind which sort of server was
// picked in step 1. The steps lie on top of each other and showStep decides what is visible.
// Nothing is written or sent before save in step 3, which works from m_kind and the controls of
// step 2.
class FrmBaseAddress : public ComponentForm
{
public:
    FrmBaseAddress() : ComponentForm(Kind::Work)
    {
        FormLook::fixedWindow(this, QStringLiteral("FrmBaseAddress"), kCaption, 4845, 3225, kBack,
                              FormLook::MinimiseButton::Shown);
        FormLook::place(this, 4845, 3225, 600);

        fraStep = groupBox(QStringLiteral("fraStep"), QStringLiteral("请选择服务器设置类型"));
        const QString options[] = {QStringLiteral("软件供应商服务器地址"), QStringLiteral("广域网服务器地址"),
                                   QStringLiteral("局域网服务器地址")};
        for (int i = 0; i < 3; ++i) {
            optKind[i] = new QRadioButton(options[i], fraStep);
            optKind[i]->setObjectName(QStringLiteral("optKind_%1").arg(i));
            FormLook::setTwips(optKind[i], 600, 400 + i * 420, 3200, 300);
        }

        const QString frames[] = {QStringLiteral("软件供应商服务器地址"), QStringLiteral("广域网服务器地址"),
                                  QStringLiteral("局域网服务器地址")};
        for (int i = 0; i < 3; ++i) {
            fraKind[i] = groupBox(QStringLiteral("fraKind_%1").arg(i), frames[i]);
            FormLook::label(fraKind[i], QStringLiteral("lblKind_%1").arg(i), frames[i] + QLatin1Char(':'), 200, 350,
                            2400, 255);
        }
        // Only these two kinds have an address list; cboAddress[ServerUnit] stays null, so code
        // that walks the whole array must test for it.
        for (int i : {Supplier, Local}) {
            auto *list = new QComboBox(fraKind[i]);
            list->setObjectName(QStringLiteral("cboAddress_%1").arg(i));
            list->setEditable(true);
            // Typed text stays in the edit field and is not added to the list when Enter is
            // pressed.
            list->setInsertPolicy(QComboBox::NoInsert);
            FormLook::setTwips(list, 200, 700, 4000, 315);
            connect(list, &QComboBox::editTextChanged, this, [this] { filterAddresses(); });
            cboAddress[i] = list;
        }
        pickUnit = new PickText(fraKind[ServerUnit]);
        pickUnit->setObjectName(QStringLiteral("pickUnit"));
        pickUnit->setShowCob(true);
        pickUnit->setLocked(true);
        FormLook::setTwips(pickUnit, 200, 620, 4000, 315);
        lblServerName = FormLook::label(fraKind[ServerUnit], QStringLiteral("lblServerName"), QString(), 200, 1020, 1500,
                                        255);
        txtServerName = new QLineEdit(fraKind[ServerUnit]);
        txtServerName->setObjectName(QStringLiteral("txtServerName"));
        txtServerName->setFrame(false);
        txtServerName->setReadOnly(true);
        txtServerName->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
        FormLook::setTwips(txtServerName, 1700, 1000, 2500, 300);
        lblNotice = FormLook::label(fraKind[ServerUnit], QStringLiteral("lblNotice"), QString(), 200, 1350, 4000, 500);
        lblNotice->setWordWrap(true);

        lblDone = FormLook::label(this, QStringLiteral("lblDone"),
                                  QStringLiteral("你已经成功修改，请按完成保存本次修改内容！"), 200, 300, 4300, 1900);
        lblDone->setFrameShape(QFrame::Box);
        lblDone->setWordWrap(true);
        lblDone->setAlignment(Qt::AlignCenter);

        cmdBack = button(QStringLiteral("cmdBack"), QStringLiteral("上一步(&L)"), 1500);
        // Next and Save share one place; showStep shows Save in step 3 and Next in the others.
        cmdNext = button(QStringLiteral("cmdNext"), QStringLiteral("下一步(&N)"), 3000);
        cmdSave = button(QStringLiteral("cmdSave"), QStringLiteral("保存(&S)"), 3000);
        connect(cmdBack, &KVTbutton::Button::Click, this, [this] { back(); });
        connect(cmdNext, &KVTbutton::Button::Click, this, [this] { next(); });
        connect(cmdSave, &KVTbutton::Button::Click, this, [this] { save(); });
        FormLook::paint(this, kBack);
        for (QComboBox *list : cboAddress)
            if (list)
                list->setAutoFillBackground(false);
    }

    // Closes without showing the window if the right is missing. Otherwise it opens at step 1 with
    // both address lists filled; if reading them fails, the error is reported and the window opens
    // all the same, so an address can still be typed.
    void start() override
    {
        loadLink();
        if (NetWindows::refusedRight(this, kProgId)) {
            closeForm();
            return;
        }
        lblServerName->setText(QStringLiteral("当前服务器名称:"));
        for (QGroupBox *f : fraKind)
            f->hide();
        optKind[Supplier]->setChecked(true);
        showStep(1);
        try {
            for (const ServerAddresses::Row &r : ServerAddresses::all(*ProcessConnection::get())) {
                // The port alone decides the list: 7086 goes to the supplier's, every other port
                // to the local one.
                QComboBox *list = cboAddress[r.port == ServerAddresses::SupplierPort ? Supplier : Local];
                list->addItem(r.address);
                // The first item added to an empty combo box becomes its text, so without a tagged
                // row the list shows its first address. This line puts the current one there
                // instead.
                if (r.current)
                    list->setEditText(r.address);
            }
        } catch (const DataError &e) {
            NetWindows::failedWrite(e);
        }
        show();
    }

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override
    {
        // An Exit during the pause after a save lets the save finish first.
        if (m_pausing && HubLabel::is(label, HubLabel::Exit))
            return;
        ComponentForm::onHubMessage(label, one, two, three);
    }

private:
    // Each box gets the same position and size, so two visible at once would cover each other;
    // showStep shows at most one.
    QGroupBox *groupBox(const QString &name, const QString &caption)
    {
        auto *box = new QGroupBox(caption, this);
        box->setObjectName(name);
        FormLook::setTwips(box, 120, 120, 4500, 2300);
        return box;
    }
    KVTbutton::Button *button(const QString &name, const QString &caption, int left)
    {
        auto *b = new KVTbutton::Button(this);
        b->setObjectName(name);
        b->setCaption(caption);
        FormLook::setTwips(b, left, 2500, 1300, 400);
        return b;
    }

    // Without hub memory the answer is an empty string, which the callers treat like a value that
    // is not set.
    QString sys(int number) const { return memo() ? memo()->Sys(number).toText() : QString(); }
    // Asks isHidden, which reflects the box's own state, where isVisible would also be false while
    // the window itself is not shown. With all three boxes hidden the answer is Supplier.
    int visibleKind() const
    {
        for (int i = 0; i < 3; ++i)
            if (!fraKind[i]->isHidden())
                return i;
        return Supplier;
    }

    // The one place that changes step. m_kind must be set before step 2 is shown: with m_kind 2,
    // only fraKind[2] appears.
    void showStep(int step)
    {
        m_step = step;
        fraStep->setVisible(step == 1);
        for (int i = 0; i < 3; ++i)
            fraKind[i]->setVisible(step == 2 && i == m_kind);
        lblDone->setVisible(step == 3);
        cmdNext->setVisible(step != 3);
        cmdSave->setVisible(step == 3);
        cmdBack->setEnabled(step != 1);
    }

    void next()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        if (m_step == 1) {
            // The choice is read before showStep(2), which uses it to pick the box.
            for (int i = 0; i < 3; ++i)
                if (optKind[i]->isChecked())
                    m_kind = i;
            showStep(2);
            // Runs on every move from step 1 to step 2, so going back to step 1 loses a unit
            // chosen earlier. Going back from step 3 does not refill the list and keeps the
            // choice.
            fillUnits();
        } else if (m_step == 2) {
            m_kind = visibleKind();
            showStep(3);
        }
    }

    void back()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        if (m_step == 3)
            showStep(2);
        else if (m_step == 2)
            showStep(1);
    }

    // Refills the unit list and the texts beside it from the hub values and Login_Unit. Whether
    // the user may choose depends on one comparison: the list is enabled only if this company is
    // itself the server unit.
    void fillUnits()
    {
        pickUnit->Clear();
        pickUnit->setText(QString());
        m_unitIds.clear();
        const QString serverUnit = sys(HubSys::ServerUnitId);
        const QString company = sys(HubSys::CompanyId);
        // A client unit, or one with no server unit known, gets an empty list, and saveServerUnit
        // then stops at its count check.
        if (sys(HubSys::NetRole).trimmed() == QLatin1String("3") || serverUnit.isEmpty())
            return;
        try {
            ProcessConnection::get()->forEachRow(
                QStringLiteral("SELECT NetMc, UnitID FROM Login_Unit WHERE trim(coalesce(NetID, '')) <> '' "
                               "AND trim(coalesce(UnitID, '')) <> '' AND trim(Apply) = '2' ORDER BY rowid"),
                {}, [&](const VariantList &r) {
                    // Name and identity are added in pairs, so m_unitIds[i] belongs to list entry
                    // i. saveServerUnit relies on this, and a row skipped in one must be skipped
                    // in the other.
                    pickUnit->AddItem(r.value(0).toText());
                    m_unitIds << r.value(1).toText();
                    if (TextRule::same(r.value(1).toText().trimmed(), serverUnit.trimmed()))
                        txtServerName->setText(r.value(0).toText());
                    return true;
                });
        } catch (const DataError &e) {
            NetWindows::failedWrite(e);
        }
        if (pickUnit->ListCount() > 0) {
            // The first unit in table order is preselected, not the present server unit, so a save
            // without a new choice would request that first one.
            pickUnit->setListIndex(0);
            pickUnit->setText(pickUnit->List(0));
        }
        const bool ownServer = TextRule::same(serverUnit.trimmed(), company.trimmed());
        pickUnit->setEnabled(ownServer);
        if (ownServer) {
            // Replaces the name found in the loop: on the server itself the hub's network name is
            // shown.
            txtServerName->setText(sys(HubSys::NetworkName));
            lblNotice->setText(
                QStringLiteral("    请注意！本机为代理服务器,更改本项目的设置将影响数据的安全，请慎重考虑！"));
        } else {
            lblNotice->setText(QStringLiteral("    请注意！只有代理服务器才能对本项目进行设置"));
        }
    }

    // "~", "|" and "'" in either list: both lists trimmed, full-width forms.
    void filterAddresses()
    {
        // setEditText below raises editTextChanged again, which calls this method while it is
        // still working; the flag ends that inner call at once.
        if (m_filtering)
            return;
        const QString refused = QStringLiteral("~|'");
        bool any = false;
        for (QComboBox *list : {cboAddress[Supplier], cboAddress[Local]})
            for (QChar c : refused)
                any = any || list->currentText().contains(c);
        // Text without any of the three characters is left untouched, so blanks can be typed
        // freely. Trimming happens only along with a replacement, as in "a~b|c'" becoming
        // "a～b｜c’".
        if (!any)
            return;
        m_filtering = true;
        for (QComboBox *list : {cboAddress[Supplier], cboAddress[Local]}) {
            QString t = vb::Trim(list->currentText());
            t.replace(QLatin1Char('~'), QStringLiteral("～"))
                .replace(QLatin1Char('|'), QStringLiteral("｜"))
                .replace(QLatin1Char('\''), QStringLiteral("’"));
            list->setEditText(t);
        }
        m_filtering = false;
    }

    void save()
    {
        HandlerGuard guard(this);
        // m_pausing stops a second save during the second in which the first one is waiting to
        // close the window.
        if (!guard || m_pausing)
            return;
        if (m_kind == ServerUnit)
            saveServerUnit();
        else
            saveAddress();
    }

    // Checks for an empty address, then for one already in use, then asks, and only then writes.
    // Each early return leaves the window open with the input intact.
    void saveAddress()
    {
        const QString address = vb::Trim(cboAddress[m_kind]->currentText());
        // The kind fixes the port, so one host name can stand for two servers: s.example is 7086
        // as the supplier's and 7087 as a local one, and only the pair of both is compared.
        const int port = m_kind == Supplier ? ServerAddresses::SupplierPort : ServerAddresses::LocalPort;
        if (address.isEmpty()) {
            mOften::ShowMessageBox(QStringLiteral("请填入服务器地址"), 10, MsgStyle::Information, QStringLiteral("请注意"));
            return;
        }
        try {
            Connection &cn = *ProcessConnection::get();
            if (ServerAddresses::isCurrent(cn, address, port)) {
                mOften::ShowMessageBox(QStringLiteral("此地址目前正在使用，毋须更改"), 10, MsgStyle::Information,
                                       QStringLiteral("请注意"));
                return;
            }
            // Asked before makeCurrent opens its transaction, so none is held while the user
            // decides. Any answer but Yes leaves the table as it was.
            if (mOften::ShowMessageBox(
                    QStringLiteral("服务器地址的更改将导致数据通讯的转移，并且立即执行，您考虑清楚了吗？"), 10,
                    MsgStyle::Question | MsgStyle::YesNo, QStringLiteral("请确认"))
                != MsgAnswer::Yes)
                return;
            ServerAddresses::makeCurrent(cn, address, port);
        } catch (const DataError &e) {
            NetWindows::failedWrite(e);
            return;
        }
        // A second's pause with the window shut to input; then the client
        // is told, and the window closes (an Exit meanwhile waits for it).
        m_pausing = true;
        // Comes after the write has succeeded; a failed one has returned above and leaves the
        // window usable for another try.
        setEnabled(false);
        // The form is the timer's context object, so the callback does not run if the form is
        // destroyed first. The address is captured by value because the local variable is gone by
        // then.
        QTimer::singleShot(1000, this, [this, address] {
            if (clsMemory *m = memo()) {
                // The hub gets the new address and the cleared connection flag before the notice
                // goes out, so whoever reacts to ServerChange can already read them.
                m->setSys(HubSys::ServerConnected, Variant(false));
                m->setSys(HubSys::ServerAddress, Variant(address));
            }
            say(QString::fromLatin1(HubLabel::Net), Variant(QStringLiteral("ServerChange")), Variant(QString()),
                Variant(QString()));
            closeForm();
        });
    }

    // Writes nothing to the database: it checks the choice, asks, sends the chosen unit's identity
    // to the hub label Net and closes.
    void saveServerUnit()
    {
        const QString serverUnit = sys(HubSys::ServerUnitId);
        const QString company = sys(HubSys::CompanyId);
        const int chosen = pickUnit->ListIndex();
        // Tests again what fillUnits showed by disabling the list, so a unit that is not the
        // server sends no request. The range check on chosen protects the lookup in m_unitIds. All
        // these cases end without a message.
        if (pickUnit->ListCount() == 0 || serverUnit.isEmpty() || company.isEmpty()
            || !TextRule::same(serverUnit.trimmed(), company.trimmed()) || chosen < 0 || chosen >= m_unitIds.size())
            return;
        const Variant connected = memo() ? memo()->Sys(HubSys::ServerConnected) : Variant();
        // Missing hub memory and a flag that was never set both count as not connected.
        if (connected.isEmptyOrNull() || !connected.toBool()) {
            mOften::ShowMessageBox(QStringLiteral("尚未连接服务器,设置无效！"), 10, MsgStyle::Information,
                                   QStringLiteral("请注意"));
            return;
        }
        if (mOften::ShowMessageBox(QStringLiteral("即将向服务器提交申请，请等侯！真的要发出请求吗？"), 10,
                                   MsgStyle::Information | MsgStyle::YesNo, QStringLiteral("提示"))
            != MsgAnswer::Yes)
            return;
        say(QString::fromLatin1(HubLabel::Net), Variant(QStringLiteral("ChangeServerID")),
            Variant(vb::Trim(m_unitIds.at(chosen))), Variant(QString()));
        closeForm();
    }

    QGroupBox *fraStep = nullptr;
    QRadioButton *optKind[3] = {};
    QGroupBox *fraKind[3] = {};
    QComboBox *cboAddress[3] = {};
    PickText *pickUnit = nullptr;
    QLabel *lblServerName = nullptr;
    QLineEdit *txtServerName = nullptr;
    QLabel *lblNotice = nullptr;
    QLabel *lblDone = nullptr;
    KVTbutton::Button *cmdBack = nullptr;
    KVTbutton::Button *cmdNext = nullptr;
    KVTbutton::Button *cmdSave = nullptr;
    // Unit identities in the order of pickUnit's entries; both are cleared and filled together in
    // fillUnits.
    QStringList m_unitIds;
    int m_step = 1;
    int m_kind = Supplier;
    bool m_filtering = false;
    // Set once an address has been stored and not reset, since the window closes when the pause
    // ends.
    bool m_pausing = false;
};

} // namespace

// Must run before the window can be created by its ProgID.
void registerPlumeBaseInfoServeAddress()
{
    registerForm<FrmBaseAddress>(kProgId);
}
