// The users and rights window ("用户权限"): a three-page wizard over
// Login_User. Page 2 adds, changes and deletes users; page 3 edits the
// selected user's rights string through menus that repeat the start menu.
// Every write goes through LoginUser (one transaction, the row found by its
// UserID, only the columns the action changes); `Net` is said after it, from
// the reload.

#include "rightsmenus.h"

#include "common/formlook.h"
#include "common/hoverfocus.h"
#include "common/loginuser.h"
#include "common/moften.h"
#include "common/rightsstring.h"
#include "common/userpassword.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "platform/messagebox.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/textrule.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace {

constexpr qint64 kBack = 0xCFCFCF;
const QString kNotice = QStringLiteral("请注意");
const QString kRemote = QStringLiteral("不能删除及修改远程数据！");

// One row of Login_User. reload() fills it by position, so the order of the fields must match the
// columns of its SELECT. A default User stands for no user: its empty userName makes the edit,
// delete and save handlers return at once.
struct User
{
    QString userName, password, power, unit, tag, userId, unitId, netId, dwzl, netMc;
};

// The order here is that of the cells reload() writes. The first column has no field name; it
// shows * for a row with Tag 1.
const QList<FormLook::GridColumn> &gridColumns()
{
    static const QList<FormLook::GridColumn> list = {
        {QString(), QString(), 200},
        {QStringLiteral("UserName"), QStringLiteral("用户名称"), 1500},
        {QStringLiteral("unit"), QStringLiteral("单位名称"), 1500},
        {QStringLiteral("NetMc"), QStringLiteral("网络单位名称"), 1500},
    };
    return list;
}

// m_users mirrors the table, and m_rights is a working copy of the selected user's rights that
// reaches the database only through cmdSave_Click(). m_pendingId and m_pendingKind carry a
// finished write to the next reload(), which announces it. Both reload() and a change of the
// selected row overwrite m_rights, so menu clicks not yet saved are lost there.
class FrmSYSUserPower : public ComponentForm
{
public:
    FrmSYSUserPower() : ComponentForm(Kind::Work, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    {
        FormLook::fixedWindow(this, QStringLiteral("FrmSYSUserPower"), QStringLiteral("用户权限"), 8430, 5640, kBack);

        mnuRights = new QMenuBar(this);
        mnuRights->setObjectName(QStringLiteral("mnuRights"));
        FormLook::setTwips(mnuRights, 0, 0, 8430, 300);
        buildMenus();
        mnuRights->hide();

        const char *describe[] = {
            "    用户权限向导帮助您管理可以登录本单位系统的用户：增加、修改和删除用户，并为每个用户设置可以使用的功能。"
            "单击'下一步'开始。",
            "    在右边的列表中选择用户，修改名称或密码后单击'修改'；输入新的用户名称和密码后单击'增加'；"
            "单击'删除'删除所选的用户。单击'下一步'设置所选用户的权限。",
            "    用功能键 F2 至 F9 或上面的菜单打开各组功能，单击一项功能即允许或禁止所选用户使用它；"
            "也可以选择'使其成为'中的一种身份。最后单击'确定权限设置'。"};
        for (int i = 0; i < 3; ++i) {
            FrameUser[i] = new QWidget(this);
            FrameUser[i]->setObjectName(QStringLiteral("FrameUser_%1").arg(i));
            FormLook::setTwips(FrameUser[i], 120, 360, 8190, 4500);
            auto *text = new QTextEdit(FrameUser[i]);
            text->setObjectName(QStringLiteral("txtDescribe_%1").arg(i));
            text->setReadOnly(true);
            text->setPlainText(QString::fromUtf8(describe[i]));
            // On the first page the text takes the full width; on the others it ends at 2700,
            // because their controls begin at 2850.
            FormLook::setTwips(text, 0, 300, i == 0 ? 8190 : 2700, 4200);
        }
        FormLook::label(FrameUser[0], QStringLiteral("Label1"), QStringLiteral("描述："), 0, 0, 1200, 280);

        // Page 2: the users.
        Grid1 = new QTableWidget(FrameUser[1]);
        Grid1->setObjectName(QStringLiteral("Grid1"));
        FormLook::setupGrid(Grid1, gridColumns());
        Grid1->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: #e0e0e0; }"));
        FormLook::setTwips(Grid1, 2850, 0, 5340, 2700);
        hover = new HoverFocus(this);
        const char *labels[] = {"用户名称", "用户密码", "重复验证密码"};
        for (int i = 0; i < 3; ++i) {
            QLabel *label = FormLook::label(FrameUser[1], QStringLiteral("lblUser_%1").arg(i), QString::fromUtf8(labels[i]),
                                            2850, 2850 + i * 420, 1300, 300);
            txtdat[i] = new QLineEdit(FrameUser[1]);
            txtdat[i]->setObjectName(QStringLiteral("txtdat_%1").arg(i));
            txtdat[i]->setMaxLength(10);
            FormLook::setTwips(txtdat[i], 4200, 2820, 2200, 330);
            // The call above gives all three boxes the same rectangle; only the top moves here, to
            // 2820, 3240 and 3660, level with the three buttons on the right.
            txtdat[i]->move(txtdat[i]->x(), Units::twipsToPixels(2820 + i * 420));
            if (i > 0)
                txtdat[i]->setEchoMode(QLineEdit::Password);
            auto *line = new QWidget(FrameUser[1]);
            line->setObjectName(QStringLiteral("Line_%1").arg(i));
            FormLook::setTwips(line, 4200, 3150 + i * 420, 2200, 15);
            FormLook::refuseChars(txtdat[i], CharSets::Full);
            txtdat[i]->installEventFilter(this);
            hover->add(txtdat[i], label, line);
        }
        cmdAdd = button(FrameUser[1], "cmdAdd", "增加(&A)", 6700, 2820);
        cmdDelete = button(FrameUser[1], "cmdDelete", "删除(&D)", 6700, 3240);
        cmdEdit = button(FrameUser[1], "cmdEdit", "修改(&E)", 6700, 3660);

        // Page 3: the rights.
        FormLook::label(FrameUser[2], QStringLiteral("Label2"), QStringLiteral("用户名"), 2850, 300, 900, 300);
        lblUserName = FormLook::label(FrameUser[2], QStringLiteral("lblUserName"), QString(), 3800, 300, 2500, 300);
        // A label takes no focus by default. It needs it here to receive the function keys that
        // eventFilter() turns into menus.
        lblUserName->setFocusPolicy(Qt::StrongFocus);
        lblUserName->installEventFilter(this);
        auto *frame = new QGroupBox(QStringLiteral("使其成为"), FrameUser[2]);
        frame->setObjectName(QStringLiteral("Frame2"));
        FormLook::setTwips(frame, 2850, 800, 3000, 2200);
        const char *presets[] = {" 系统管理员", "  操作员", " 一般用户", " 来访者"};
        for (int i = 0; i < 4; ++i) {
            Option1[i] = new QRadioButton(QString::fromUtf8(presets[i]), frame);
            Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
            FormLook::setTwips(Option1[i], 300, 300 + i * 450, 2400, 360);
            Option1[i]->installEventFilter(this);
            // pressed also comes when the option already chosen is pressed again, so a preset can
            // be reapplied after single rights were changed; toggled would stay silent then.
            connect(Option1[i], &QRadioButton::pressed, this, [this, i] { choosePreset(i); });
        }
        // choosePreset() has rights for options 0 and 3 only and returns without effect for these
        // two.
        Option1[1]->setEnabled(false);
        Option1[2]->setEnabled(false);
        cmdSave = button(FrameUser[2], "cmdSave", "确定权限设置(&S)", 6000, 3800);
        cmdSave->resize(Units::twipsToPixels(2000), cmdSave->height());

        const char *forward[] = {"上一步(&L)", "下一步(&N)", "退出(&Q)"};
        for (int i = 0; i < 3; ++i)
            cmdForward[i] = button(this, QStringLiteral("cmdForward_%1").arg(i).toLatin1().constData(), forward[i],
                                   4200 + i * 1400, 4950);

        // This also fires while reload() refills the grid; m_filling makes selectionStep() ignore
        // those calls.
        connect(Grid1, &QTableWidget::currentCellChanged, this, [this](int row) { selectionStep(row); });
        connect(cmdAdd, &KVTbutton::Button::Click, this, [this] { cmdAdd_Click(); });
        connect(cmdEdit, &KVTbutton::Button::Click, this, [this] { cmdEdit_Click(); });
        connect(cmdDelete, &KVTbutton::Button::Click, this, [this] { cmdDelete_Click(); });
        connect(cmdSave, &KVTbutton::Button::Click, this, [this] { cmdSave_Click(); });
        connect(cmdForward[0], &KVTbutton::Button::Click, this, [this] { cmdBack_Click(); });
        connect(cmdForward[1], &KVTbutton::Button::Click, this, [this] { cmdNext_Click(); });
        connect(cmdForward[2], &KVTbutton::Button::Click, this, [this] { closeForm(); });
    }

    // A failed first load is reported, but the window still opens on its first page.
    void start() override
    {
        loadLink();
        showPage(0);
        cmdForward[0]->setEnabled(false);
        try {
            reload();
        } catch (const DataError &e) {
            failed(e);
        }
        show();
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            closeForm();
        else
            ComponentForm::keyPressEvent(event);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            for (int i = 0; i < 3; ++i) {
                if (watched == txtdat[i] && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                    // Return walks in a ring from name to password to repetition and back to the
                    // name, as (2 + 1) % 3 is 0. Returning true keeps the key from being handled
                    // any further.
                    txtdat[(i + 1) % 3]->setFocus();
                    return true;
                }
            }
        } else if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // The function keys count only while the user name label or one of the four options
            // has the focus, as these are the watched objects of the rights page.
            const bool onPage3 = watched == lblUserName || std::find(std::begin(Option1), std::end(Option1), watched) != std::end(Option1);
            if (onPage3 && key >= Qt::Key_F2 && key <= Qt::Key_F9) {
                // Turns the key code into the number on the key, so F2 gives 2 and F9 gives 9, the
                // numbers under which buildMenus() files the menus.
                openMenu(key - Qt::Key_F1 + 1);
                return true;
            }
        }
        return ComponentForm::eventFilter(watched, event);
    }

    void onClosing() override
    {
        // The operator's mark, cleared while his row went to the network,
        // comes back.
        clsMemory *memo = this->memo();
        // reload() clears the operator's mark only when both ids are present, so otherwise there
        // is nothing to put back. With both present the mark is written whether or not this window
        // had cleared it.
        if (!memo || networkId().isEmpty() || operatorId().isEmpty())
            return;
        try {
            LoginUser::Update(operatorId(), {{QStringLiteral("Tag"), QStringLiteral("1")}});
        } catch (const DataError &) {
        }
    }

private:
    KVTbutton::Button *button(QWidget *parent, const char *name, const char *caption, int left, int top)
    {
        auto *b = new KVTbutton::Button(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setCaption(QString::fromUtf8(caption));
        FormLook::setTwips(b, left, top, 1300, 400);
        return b;
    }

    // Without the shared memory this gives empty text, which the callers take as no network and no
    // operator.
    QString sys(int n) const { return memo() ? memo()->Sys(n).toText() : QString(); }
    QString networkId() const { return sys(HubSys::NetworkId); }
    QString operatorId() const { return sys(HubSys::OperatorId); }

    // Turns the flat entry list into nested menus. `menu` is the top-level menu being filled and
    // `current` the place for the next item, either `menu` itself or a submenu of it. The list has
    // to begin with a Menu entry, since the other kinds use the pointers it sets.
    void buildMenus()
    {
        QMenu *menu = nullptr;
        QMenu *current = nullptr;
        for (const RightsMenus::Entry &e : RightsMenus::entries()) {
            switch (e.kind) {
            case RightsMenus::Kind::Menu:
                menu = current = mnuRights->addMenu(e.caption);
                menu->setObjectName(QStringLiteral("mnuF%1").arg(e.fKey));
                m_menus.insert(e.fKey, menu);
                break;
            case RightsMenus::Kind::Submenu:
                // A submenu hangs on `menu`, not on `current`, so nesting is one level deep and
                // EndSubmenu can simply return to `menu`.
                current = menu->addMenu(e.caption);
                break;
            case RightsMenus::Kind::EndSubmenu:
                current = menu;
                break;
            case RightsMenus::Kind::Separator:
                current->addSeparator();
                break;
            case RightsMenus::Kind::Leaf: {
                QAction *a = current->addAction(e.caption);
                a->setObjectName(QStringLiteral("mnu_") + e.code);
                a->setCheckable(true);
                // Looked up through the top-level menu, so a leaf inside a submenu also gets the
                // key of the menu that has to reopen after the click. It is captured by value, as
                // `menu` moves on with the loop.
                const int fKey = m_menus.key(menu);
                connect(a, &QAction::triggered, this, [this, a, fKey](bool checked) { rightClicked(a, checked, fKey); });
                m_leaves.append(a);
                break;
            }
            }
        }
    }

    // Sets the tick of every leaf that has a code from m_rights. Call it whenever m_rights has
    // been replaced as a whole; after a single click the tick is already right.
    void showMarks()
    {
        for (QAction *a : std::as_const(m_leaves)) {
            const QString code = RightsMenus::codeOf(a->text());
            // setChecked() does not emit triggered, so this does not come back through
            // rightClicked().
            if (!code.isEmpty())
                a->setChecked(RightsString::allows(m_rights, code));
        }
    }

    // Changes the working copy only; nothing is stored before cmdSave_Click(). The reopening waits
    // for the event loop, because the click that brought us here is still closing the menu.
    void rightClicked(QAction *a, bool allowed, int fKey)
    {
        m_rights = RightsString::set(m_rights, RightsMenus::codeOf(a->text()), allowed);
        // The same menu opens again for the next click.
        QTimer::singleShot(0, this, [this, fKey] { openMenu(fKey); });
    }

    void openMenu(int fKey)
    {
        QMenu *menu = m_menus.value(fKey);
        // The delayed call from rightClicked() can arrive after the user has left the rights page
        // or begun to close the window.
        if (!menu || m_page != 2 || isClosing())
            return;
        const QPoint at(Units::twipsToPixels(RightsMenus::popupLeftTwips(fKey)),
                        fKey == 2 ? 0 : -Units::twipsToPixels(20));
        menu->popup(mapToGlobal(at));
    }

    // Pages count from 0 here, so 2 is the rights page that other comments call page 3. Which of
    // the buttons are enabled is left to the callers.
    void showPage(int page)
    {
        m_page = page;
        for (int i = 0; i < 3; ++i)
            FrameUser[i]->setVisible(i == page);
        mnuRights->setVisible(page == 2);
    }

    // Steps 1 to 5 of a reload: marks of other units cleared, the list read
    // again, the pending change announced, the grid rebound.
    void reload()
    {
        const QString op = operatorId();
        // Applies when a network is set and the write waiting to be announced added or changed the
        // operator's own row. onClosing() sets the mark again.
        if (!networkId().isEmpty() && !op.isEmpty() && m_pendingKind != QLatin1String("3") && m_pendingId == op)
            LoginUser::Update(op, {{QStringLiteral("Tag"), QString()}});
        {
            auto cn = ProcessConnection::get();
            Transaction tx(*cn);
            // ifnull lets a marked row without a UserID lose its mark too; NULL <> ? would not be
            // true and would pass it over.
            cn->Execute(QStringLiteral("UPDATE Login_User SET Tag = '' WHERE Tag = '1' AND ifnull(UserID, '') <> ?"), {op});
            tx.commit();
        }
        // Has to be read before the list is cleared, as current() looks into m_users. The id finds
        // the user again even if the new sort order moves the row.
        const QString keep = current().userId;
        m_users.clear();
        ProcessConnection::get()->forEachRow(
            QStringLiteral("SELECT UserName, PassWord, power, unit, Tag, UserID, UnitID, NetId, dwzl, NetMc FROM Login_User "
                           "ORDER BY NetMc, unit"),
            {}, [&](const VariantList &r) {
                m_users.append({r.value(0).toText(), r.value(1).toText(), r.value(2).toText(), r.value(3).toText(),
                                r.value(4).toText(), r.value(5).toText(), r.value(6).toText(), r.value(7).toText(),
                                r.value(8).toText(), r.value(9).toText()});
                return true;
            });
        if (m_users.isEmpty())
            m_users.append(User{}); // one empty line, never stored
        // Reached only when the reads above succeeded; after an exception the change stays pending
        // for the next reload. Both fields are cleared before the announcement, so a reload
        // started during it would not announce the same change twice.
        if (!m_pendingId.isEmpty()) {
            const QString kind = m_pendingKind;
            const QString id = m_pendingId;
            m_pendingKind.clear();
            m_pendingId.clear();
            say(QString::fromLatin1(HubLabel::Net), Variant(kind), Variant(QStringLiteral("Login_User")), Variant(id));
        }
        // Emptying the grid and setting the current cell both emit currentCellChanged. Until the
        // flag falls, selectionStep() leaves the text boxes and m_rights alone.
        m_filling = true;
        Grid1->setRowCount(0);
        Grid1->setRowCount(int(m_users.size()));
        int select = 0;
        for (int i = 0; i < m_users.size(); ++i) {
            const User &u = m_users.at(i);
            const QString cells[] = {u.tag == QLatin1String("1") ? QStringLiteral("*") : QString(), u.userName, u.unit,
                                     u.netMc};
            for (int c = 0; c < 4; ++c)
                Grid1->setItem(i, c, new QTableWidgetItem(cells[c]));
            // If the former user is gone, as after a deletion, row 0 stays selected.
            if (!keep.isEmpty() && u.userId == keep)
                select = i;
        }
        Grid1->setCurrentCell(select, 1);
        m_filling = false;
        // The one call that counts: it fills the boxes and m_rights from the fresh row, even when
        // the row number did not change.
        selectionStep(select);
    }

    // The reference points into m_users or to a shared empty User. reload() clears that list, so a
    // handler that needs the user beyond a reload must take a copy.
    const User &current() const
    {
        static const User none;
        const int row = Grid1->currentRow();
        return row >= 0 && row < m_users.size() ? m_users.at(row) : none;
    }

    void selectionStep(int row)
    {
        if (m_filling)
            return;
        const User u = row >= 0 && row < m_users.size() ? m_users.at(row) : User{};
        txtdat[0]->setText(u.userName);
        // The stored password is not shown. Two empty boxes are what cmdEdit_Click() reads as
        // leaving it unchanged.
        txtdat[1]->clear();
        txtdat[2]->clear();
        // A row without a user name gets no rights at all, whatever its power column holds.
        m_rights = u.userName.isEmpty() ? QString() : u.power;
        lblUserName->setText(u.userName);
    }

    // A row is remote when its NetId differs from this unit's network id. The message is shown
    // here, so callers only have to return.
    bool remote(const User &u)
    {
        if (TextRule::same(u.netId, networkId()))
            return false;
        mOften::ShowMessageBox(kRemote, 10, MsgStyle::OkOnly, QStringLiteral("提示信息"));
        return true;
    }

    // Id and name must both match. writeRow() passes the row as it was before the change, so a
    // renamed operator is still recognised by his old name.
    bool isOperator(const User &u) const
    {
        return u.userId == operatorId() && u.userName == sys(HubSys::OperatorName);
    }

    // Returns nothing, which lets a handler report and leave in one statement.
    void say64(const QString &prompt) { mOften::ShowMessageBox(prompt, 10, MsgStyle::Information, kNotice); }

    void failed(const DataError &e)
    {
        mOften::SayNotDone(e.message());
    }

    // Expects a trimmed name and compares it with the trimmed stored ones. NOCASE folds ASCII
    // letters, so a stored "Admin " counts as taken for "admin". One hit is enough to stop.
    bool nameTaken(const QString &trimmed)
    {
        bool taken = false;
        ProcessConnection::get()->forEachRow(QStringLiteral("SELECT 1 FROM Login_User WHERE trim(UserName) = ? COLLATE NOCASE"), {trimmed},
                                             [&](const VariantList &) {
                                                 taken = true;
                                                 return false;
                                             });
        return taken;
    }

    // Text of blanks alone counts as spaced too, since trimming changes it; empty text does not.
    static bool spaced(const QString &s) { return vb::Trim(s) != s; }

    // Writes only these columns of the user's row; the operator's own shared
    // value follows. A row gone meanwhile reloads the list and gives false;
    // else the change is announced after the reload.
    bool writeRow(const User &u, const PairList &columns, int operatorValue, const QString &value)
    {
        if (!LoginUser::Update(u.userId, columns)) {
            reload();
            return false;
        }
        // The running session has to follow the row. Without the new name in the hub, the reloaded
        // row would no longer match OperatorName and isOperator() would turn false for him.
        if (isOperator(u)) {
            memo()->setSys(operatorValue, value);
            // The rights are held in a second place besides the hub, and both have to change
            // together.
            if (operatorValue == HubSys::OperatorRights)
                LoggedInOperator::setRights(value);
        }
        // Set only after the row was written and before reload(), which makes the announcement
        // from them.
        m_pendingId = u.userId;
        m_pendingKind = QStringLiteral("2");
        reload();
        return true;
    }

    void cmdAdd_Click()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        // Outer blanks of the name are dropped silently, while those of a password are refused
        // below.
        const QString name = vb::Trim(txtdat[0]->text());
        const QString pw = txtdat[1]->text();
        const QString again = txtdat[2]->text();
        try {
            if (name.isEmpty())
                return say64(QStringLiteral("用户名不能为空，请重新输入！"));
            if (nameTaken(name))
                return say64(QStringLiteral("你输入的用户名已经存在，请重新输入！"));
            if (spaced(pw) || spaced(again))
                return say64(QStringLiteral("输入的密码左右两边不能为空格"));
            // Two empty boxes pass this check. Otherwise the normalised forms are compared, so two
            // entries that normalise to the same text count as equal.
            if ((!vb::Trim(pw).isEmpty() || !vb::Trim(again).isEmpty())
                && UserPassword::NormalizedPassword(pw) != UserPassword::NormalizedPassword(again))
                return say64(QStringLiteral("验证密码不一致，请检查！"));
            // A new user starts with the string that preset 0 also builds on; it is changed
            // afterwards on the rights page.
            m_pendingId = LoginUser::Add(LoginUser::Unit::fromHub(memo()), name, UserPassword::StoredForm(pw),
                                         mOften::BuildRightsString(true));
            m_pendingKind = QStringLiteral("1");
            // The new user is the one selected after the reload.
            m_users.clear();
            reloadSelecting(m_pendingId);
        } catch (const DataError &e) {
            failed(e);
        }
    }

    // reload() keeps the user that current() names. A list and grid of one row carrying only the
    // new id are put up for it to find. The caller must have emptied m_users, or row 0 would not
    // be the entry added here.
    void reloadSelecting(const QString &userId)
    {
        m_users.append(User{});
        // cmdAdd_Click() passes m_pendingId itself by reference, and reload() clears that field;
        // the id is copied into the list before this happens.
        m_users.last().userId = userId;
        Grid1->setRowCount(1);
        Grid1->setCurrentCell(0, 1);
        reload();
    }

    void cmdEdit_Click()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        const User u = current();
        const QString typedName = txtdat[0]->text();
        const QString pw = txtdat[1]->text();
        const QString again = txtdat[2]->text();
        // Nothing differs from the stored row, so there is neither a write nor a message. The name
        // is compared as typed, so an added blank gets past this line and is trimmed below.
        if (u.userName.isEmpty() || (typedName == u.userName && pw.isEmpty() && again.isEmpty()))
            return;
        const QString name = vb::Trim(typedName);
        try {
            if (name.isEmpty())
                return say64(QStringLiteral("用户名不能为空"));
            if (UserPassword::NormalizedPassword(pw) != UserPassword::NormalizedPassword(again))
                return say64(QStringLiteral("验证密码不一致，请检查！"));
            if (spaced(pw) || spaced(again))
                return say64(QStringLiteral("输入的密码左右两边不能为空格"));
            if (remote(u))
                return;
            // An unchanged name is not looked up, because the user's own row would be the match.
            if (typedName != u.userName && nameTaken(name)) {
                say64(QStringLiteral("不能与已有的数据重复！"));
                // Puts the boxes back to the selected row, so the refused name does not stay on
                // show.
                txtdat[0]->setText(u.userName);
                txtdat[1]->clear();
                txtdat[2]->clear();
                return;
            }
            // Only what the change is about is written: the name, and the
            // password when one was typed.
            PairList columns{{QStringLiteral("UserName"), name}};
            if (!pw.isEmpty() || !again.isEmpty())
                columns.append({QStringLiteral("PassWord"), UserPassword::StoredForm(pw)});
            // The name is passed as the operator's shared value even when only the password
            // changed; for him the hub then receives the trimmed name again.
            writeRow(u, columns, HubSys::OperatorName, name);
        } catch (const DataError &e) {
            failed(e);
        }
    }

    void cmdDelete_Click()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        const User u = current();
        if (u.userName.isEmpty())
            return;
        try {
            // The id alone decides here, unlike in isOperator(), so the operator's row is refused
            // even if its name no longer matches the hub.
            if (u.userId == operatorId())
                return say64(QStringLiteral("当前用户使用中，不可删除！"));
            if (remote(u))
                return;
            if (!networkId().isEmpty()) {
                // In a network the row may have changed since the list was read. If it is gone, or
                // its name, password or rights differ from the copy on show, the list is refreshed
                // and nothing is deleted; the user has to choose again.
                const LoginUser::Row row = LoginUser::Read(u.userId);
                if (!row.found || row.userName != u.userName || row.password != u.password || row.power != u.power) {
                    reload();
                    return;
                }
            }
            if (mOften::ShowMessageBox(QStringLiteral("真的删除吗？"), 10, MsgStyle::YesNo | MsgStyle::Question,
                                       QStringLiteral("请确认"))
                != MsgAnswer::Yes)
                return;
            // When Remove() gives false nothing is left pending, so the reload only refreshes the
            // list without announcing a deletion.
            if (LoginUser::Remove(u.userId)) {
                m_pendingId = u.userId;
                m_pendingKind = QStringLiteral("3");
            }
            reload();
        } catch (const DataError &e) {
            failed(e);
        }
    }

    // Replaces the working rights with a preset, dropping earlier clicks in the menus. Nothing is
    // stored until cmdSave_Click().
    void choosePreset(int i)
    {
        const User u = current();
        if (remote(u))
            return;
        if (i == 0) {
            m_rights = mOften::BuildRightsString(true);
        } else if (i == 3) {
            m_rights = mOften::BuildRightsString(false);
        } else {
            return;
        }
        // Done after the preset, so that both 0 and 3 end with A10 and A11 allowed whatever
        // BuildRightsString() returned.
        m_rights = RightsString::set(RightsString::set(m_rights, QStringLiteral("A10"), true), QStringLiteral("A11"), true);
        showMarks();
    }

    void cmdSave_Click()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        const User u = current();
        if (u.userName.isEmpty())
            return;
        if (remote(u))
            return;
        // The operator may not take the users editor away from himself.
        if (u.userId == operatorId() && !RightsString::allows(m_rights, QStringLiteral("B68")))
            return say64(QStringLiteral("不能取消当前用户的用户权限设置！"));
        if (mOften::ShowMessageBox(QStringLiteral("您确定了吗？"), 10, MsgStyle::YesNo | MsgStyle::Question,
                                   QStringLiteral("询问！"))
            != MsgAnswer::Yes)
            return;
        try {
            // A copy, because writeRow() takes a reference and its reload() overwrites m_rights.
            const QString rights = m_rights;
            // False means the user's row was gone. The wizard goes back to the list, and Next,
            // disabled on the rights page, is needed again there.
            if (!writeRow(u, {{QStringLiteral("power"), rights}}, HubSys::OperatorRights, rights)) {
                showPage(1);
                cmdForward[1]->setEnabled(true);
                return;
            }
            // The reload has taken m_rights from the stored row, so the ticks now show what was
            // saved.
            showMarks();
        } catch (const DataError &e) {
            failed(e);
        }
    }

    void cmdNext_Click()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        try {
            if (m_page == 0) {
                showPage(1);
                // Fills the boxes from the selected row again, so text typed before going back to
                // the first page is dropped.
                selectionStep(Grid1->currentRow());
                for (auto *b : cmdForward)
                    b->setEnabled(true);
            } else if (m_page == 1) {
                // In a network the selected user may have been deleted since the list was read.
                // The list is then refreshed and the wizard stays on this page.
                if (!networkId().isEmpty() && !current().userId.isEmpty() && !LoginUser::Read(current().userId).found) {
                    reload();
                    return;
                }
                // Comes before the page change: it loads m_rights from the stored row for
                // showMarks() below, and if it throws, the user stays on the list.
                reload();
                showPage(2);
                for (QRadioButton *o : Option1) {
                    // A checked button of an exclusive group cannot be unchecked by
                    // setChecked(false), so the exclusiveness is lifted for that moment. The page
                    // then opens with no preset chosen.
                    o->setAutoExclusive(false);
                    o->setChecked(false);
                    o->setAutoExclusive(true);
                }
                showMarks();
                cmdForward[1]->setEnabled(false);
            }
        } catch (const DataError &e) {
            failed(e);
        }
    }

    void cmdBack_Click()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        if (m_page == 2) {
            showPage(1);
            // Rights clicked but not saved are given up here; reload() fills the string again from
            // the selected row.
            m_rights.clear();
            try {
                reload();
            } catch (const DataError &e) {
                failed(e);
            }
            // Stands after the catch, so the user can go forward again even if the reload failed.
            cmdForward[1]->setEnabled(true);
        } else if (m_page == 1) {
            showPage(0);
            cmdForward[0]->setEnabled(false);
            cmdForward[1]->setEnabled(true);
            cmdForward[2]->setEnabled(true);
        }
    }

    QMenuBar *mnuRights = nullptr;
    // Top-level menus under the function key number of their entry, which openMenu() looks up.
    QHash<int, QMenu *> m_menus;
    // All the rights in one flat list, those in submenus included, so showMarks() need not walk
    // the menus. The menus own the actions.
    QList<QAction *> m_leaves;
    QWidget *FrameUser[3] = {};
    QTableWidget *Grid1 = nullptr;
    HoverFocus *hover = nullptr;
    QLineEdit *txtdat[3] = {};
    QLabel *lblUserName = nullptr;
    QRadioButton *Option1[4] = {};
    KVTbutton::Button *cmdAdd = nullptr;
    KVTbutton::Button *cmdDelete = nullptr;
    KVTbutton::Button *cmdEdit = nullptr;
    KVTbutton::Button *cmdSave = nullptr;
    KVTbutton::Button *cmdForward[3] = {};
    // Entry i belongs to row i of Grid1, and current() relies on it, so the list and the grid have
    // to be refilled together.
    QList<User> m_users;
    QString m_rights;
    // The UserID of a write not yet announced; empty when there is none.
    QString m_pendingId;
    // "1" for an added user, "2" for a changed one, "3" for a deleted one.
    QString m_pendingKind;
    int m_page = 0;
    bool m_filling = false;
};

} // namespace

void registerPlumeSysUserPower()
{
    registerForm<FrmSYSUserPower>(QStringLiteral("PlumeSysUserPower.clsSysUserPower"));
}
