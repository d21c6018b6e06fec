/*
 * Runs the login window from building its controls to telling the hub who is working. Form_Load
 * fills the user tree, puts the last user's name in the box and switches to first-use mode when
 * the own unit has no user. CmdOK_Click creates that first user if needed, checks the password,
 * publishes the operator and says Login 1; cancelling with nobody logged in, or shutting down,
 * says Login 2 instead. Message boxes and hub messages can close the window while a handler is
 * still running, so handlers test isClosing() before they go on.
 */
#include "frmlogin.h"
#include "loginthrottle.h"

#include "common/loginuser.h"
#include "common/moften.h"
#include "common/rightsstring.h"
#include "common/userpassword.h"
#include "controls/DropTree/droptree.h"
#include "controls/KVTBeautifulWindow/beautifulwindow.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "platform/messagebox.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/textrule.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace {

const QString kTitle = QStringLiteral("系统登录");
const QString kNotice = QStringLiteral("请注意");
// txtPass_Change replaces exactly these three characters; one added here also needs its own
// replacement there.
const QString kForbidden = QStringLiteral("~|'");
constexpr qint64 kPanelColour = 0xCFCFCF;
constexpr qint64 kUnderlineColour = 0xE0E0E0;
// Colours are written in VB order, blue in the highest byte, so 0xC00000 is a dark blue and not a
// red.
constexpr qint64 kPasswordColour = 0xC00000;
constexpr int kDesktopColour = 1;

QString text(const Variant &v) { return v.toText(); }

QString colourCss(qint64 vbColour)
{
    return Units::vbColor(vbColour).name();
}

// The layout is given in twips, 1440 to the inch. At 96 dpi, where 15 twips make a pixel, the
// form's width of 5400 comes to 360 pixels.
int px(double twips) { return Units::twipsToPixels(twips); }

} // namespace

QString frmLogin::noUnitGroupCaption()
{
    return QStringLiteral("未分单位用户");
}

frmLogin::frmLogin(QWidget *parent)
    : ComponentForm(Kind::Work, parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(kTitle);
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(px(5400), px(3900));

    m_frame = new BeautifulWindow(this);
    m_frame->setObjectName(QStringLiteral("BeautifulWindow1"));
    m_frame->setCaption(kTitle);
    m_frame->setMinButton(false);
    m_frame->setCloseButton(false);
    m_frame->setGeometry(rect());

    m_panel = new QWidget(m_frame);
    m_panel->setObjectName(QStringLiteral("Picture1"));
    m_panel->setAutoFillBackground(true);
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, Units::vbColor(kPanelColour));
    m_panel->setPalette(pal);
    // The subtracted amounts are the margins added up: 150 left and 150 right make 300, 480 for
    // the caption above and 150 below make 630.
    m_panel->setGeometry(px(150), px(480), width() - px(300), height() - px(630));

    Label2 = new QLabel(QStringLiteral("用户名称"), m_panel);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(px(360), px(420), px(900), px(300));

    m_dropTree = new DropTree(m_panel);
    m_dropTree->setObjectName(QStringLiteral("DropTree"));
    m_dropTree->setListHeight(2000);
    m_dropTree->setTextMaxLength(10);
    // The control keeps the height of its box.
    m_dropTree->setGeometry(px(1320), px(360), px(3240), m_dropTree->height());

    Label3 = new QLabel(QStringLiteral("密码"), m_panel);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(px(360), px(1020), px(900), px(300));

    txtPass = new QLineEdit(m_panel);
    txtPass->setObjectName(QStringLiteral("txtPass"));
    txtPass->setEchoMode(QLineEdit::Password);
    txtPass->setGeometry(px(1320), px(960), px(3240), px(330));
    // Character 42 is the asterisk, shown in place of each typed character.
    txtPass->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; lineedit-password-character: 42; }")
                               .arg(colourCss(kPasswordColour), colourCss(kPanelColour)));
    txtPass->installEventFilter(this);
    // Without tracking, Qt sends mouse moves only while a button is held, and eventFilter relies
    // on them to focus the box on hover.
    txtPass->setMouseTracking(true);

    Line1 = new QFrame(m_panel);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setGeometry(px(1320), px(1290), px(3240), 1);
    Line1->setAutoFillBackground(true);

    Label4 = new QLabel(QStringLiteral("    系统首次启用，请录入您的用户名，将自动创建并赋予最高权限级别。"
                                       "如果当前在网络环境中，请注意不可与已有的用户名重复。"),
                        m_panel);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    // Lies over the place of the password box and its underline: it spans 840 to 1740 twips from
    // the top, they span 960 to about 1290. So enterFirstUseMode hides them before it shows this
    // label.
    Label4->setGeometry(px(360), px(840), px(4200), px(900));
    Label4->hide();

    CmdOK = new KVTbutton::Button(m_panel);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdOK->setCaption(QStringLiteral("登 录(&O)"));
    CmdOK->setGeometry(px(360), px(2040), px(1260), px(420));

    CmdClose = new KVTbutton::Button(m_panel);
    CmdClose->setObjectName(QStringLiteral("CmdClose"));
    CmdClose->setCaption(QStringLiteral("取 消(&C)"));
    CmdClose->setGeometry(px(1800), px(2040), px(1260), px(420));

    CmdShut = new KVTbutton::Button(m_panel);
    CmdShut->setObjectName(QStringLiteral("CmdShut"));
    CmdShut->setCaption(QStringLiteral("关闭系统(&X)"));
    CmdShut->setGeometry(px(3240), px(2040), px(1320), px(420));

    connect(CmdOK, &KVTbutton::Button::Click, this, &frmLogin::CmdOK_Click);
    connect(CmdClose, &KVTbutton::Button::Click, this, &frmLogin::CmdClose_Click);
    connect(CmdShut, &KVTbutton::Button::Click, this, &frmLogin::CmdShut_Click);
    connect(txtPass, &QLineEdit::textChanged, this, &frmLogin::txtPass_Change);
    connect(txtPass, &QLineEdit::returnPressed, this, &frmLogin::CmdOK_Click);
    // With the password box hidden, Enter in the name box logs in.
    connect(m_dropTree->textBox(), &QLineEdit::returnPressed, this, [this] {
        if (m_firstUse)
            CmdOK_Click();
    });
}

frmLogin::~frmLogin() = default;

void frmLogin::Form_Load()
{
    loadLink();

    // Centred across the primary screen and near its top. On a screen 1920 pixels wide, a window
    // of 360 starts 780 pixels from the screen's left edge.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().x() + (screen->geometry().width() - width()) / 2, px(450));
    QPalette pal = Line1->palette();
    pal.setColor(QPalette::Window, Units::vbColor(kUnderlineColour));
    Line1->setPalette(pal);

    // Counterpart of the StartMenuBegin that CmdOK_Click and CmdClose_Click say on their way out.
    if (clsMemory *memo = this->memo())
        memo->Say(QString::fromLatin1(HubLabel::STARTMENUEND), QString(), QString(), QString());

    // CmdOK_Click sends this tag along with its Login message, so a "1" left from an earlier load
    // would report a user change that did not happen.
    m_tag.clear();
    txtPass->setFrame(false);

    // The order matters: the list is filled before a name is put in its box, and EnsureFirstUser
    // comes last because it may clear that name again. A data error skips the remaining steps, but
    // start() still shows the window with what is there.
    try {
        FillUserList();
        SelectLastUser();
        EnsureFirstUser(false);
    } catch (const DataError &e) {
        reportDataError(e.message());
    }
}

// Turns each user into a tree entry of two values: the path shown, with backslashes between
// levels, and the UserID. CmdOK_Click reads the id back from position 1, so the order of the two
// must stay.
void frmLogin::FillUserList()
{
    clsSuperData sd;
    sd.SetDataBatch(QStringLiteral("SELECT UserID, UserName, dwzl FROM Login_User"));
    auto rs = sd.Rs();
    DropEntries entries;
    for (; !rs->Eof(); rs->MoveNext()) {
        QString path = text(rs->value(QStringLiteral("dwzl")));
        if (path.isEmpty())
            path = noUnitGroupCaption();
        // A unit path A\B and the user name U give A\B\U; without a unit path the user goes under
        // the group from noUnitGroupCaption().
        path += QLatin1Char('\\') + text(rs->value(QStringLiteral("UserName")));
        entries.append(std::make_shared<VariantList>(
            VariantList{path, rs->value(QStringLiteral("UserID"))}));
    }

    clsMemory *memo = this->memo();
    QString depth;
    // The level number handed to the tree follows the hub's unit data: 4 with a superior unit, 3
    // with only a network id, 2 with neither. The superior unit is tested first and so wins when
    // both are set.
    if (!text(memo->Sys(HubSys::SuperiorUnitId)).isEmpty())
        depth = QStringLiteral("4");
    else if (text(memo->Sys(HubSys::NetworkId)).isEmpty())
        depth = QStringLiteral("2");
    else
        depth = QStringLiteral("3");
    m_dropTree->setSetLvPic(depth + QStringLiteral("=User"));
    m_dropTree->Start(entries);
}

// The last user is the row whose Tag is "1". When no row carries the mark, the name box is left as
// it is.
void frmLogin::SelectLastUser()
{
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT UserName FROM Login_User WHERE Tag = ?"), {QStringLiteral("1")});
    if (!sd.Rs()->Eof())
        m_dropTree->setText(text(sd.Rs()->value(QStringLiteral("UserName"))));
}

// Works on the caller's connection, so that inside EnsureFirstUser the removal of the mark belongs
// to the same transaction as the new user.
void frmLogin::ClearLastUserMark(clsSuperData &sd)
{
    sd.Cn()->Execute(QStringLiteral("UPDATE Login_User SET Tag = ? WHERE Tag = ?"),
                     {QString(), QStringLiteral("1")});
}

// The update has no condition: it sets the name in every row of Login_Self and writes nothing when
// the table is empty.
void frmLogin::StoreLastUserName(const QString &userName)
{
    ProcessConnection::get()->Execute(QStringLiteral("UPDATE Login_Self SET UserName = ?"), {userName});
}

void frmLogin::enterFirstUseMode()
{
    m_firstUse = true;
    txtPass->hide();
    Label3->hide();
    Line1->hide();
    QPalette pal = Label4->palette();
    pal.setColor(QPalette::Window, Units::vbColor(kPanelColour));
    Label4->setPalette(pal);
    Label4->setAutoFillBackground(true);
    Label4->show();
    // The first user's name is typed, not picked from the list, so the box has to accept free
    // text.
    m_dropTree->setTextLocked(false);
}

// Only users whose UnitID equals the hub's company id count, so a table full of other units' users
// still leads to first-use mode. CmdOK_Click calls this with create set at each login; when the
// unit has users it just returns true.
bool frmLogin::EnsureFirstUser(bool create, QString *createdId)
{
    clsMemory *memo = this->memo();
    const QString companyId = text(memo->Sys(HubSys::CompanyId));

    // A unit id that was never set (Null) counts as the empty id.
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT * FROM Login_User WHERE %1 = ?").arg(TextRule::sql(QStringLiteral("ifnull(UnitID, '')"))),
               {companyId});
    if (sd.Rs()->RecordCount() > 0) {
        m_firstUse = false;
        return true;
    }

    // A user is created only from a name typed in first-use mode; opening the
    // window never creates one.
    const QString name = vb::Trim(m_dropTree->Text());
    // Even with create set, a call outside first-use mode creates nothing. If the unit's users
    // have gone since the window opened, the first click only switches the mode, and a name must
    // then be typed and confirmed.
    if (!create || !m_firstUse || name.isEmpty()) {
        // The name is cleared only at the switch; a later call leaves what the user has typed.
        if (!m_firstUse) {
            m_dropTree->setText(QString());
            enterFirstUseMode();
        }
        return false;
    }

    const LoginUser::Unit unit = LoginUser::Unit::fromHub(memo);
    const QString networkName = unit.networkName;
    const QString networkId = unit.networkId;
    const QString companyName = unit.companyName;
    const QString path = unit.path();
    const QString userId = LoginUser::NewUserId(companyId);

    // This is the empty result of the query above; the new row is added to it, which is why that
    // query selects whole rows.
    auto rs = sd.Rs();
    // Taking the mark from the old last user and adding the new one belong together, so the commit
    // comes only after Update has gone through.
    Transaction transaction(*sd.Cn());
    ClearLastUserMark(sd);
    rs->AddNew();
    rs->setValue(QStringLiteral("UserName"), name);
    // The password box is hidden in this mode, so the first user gets the stored form of an empty
    // password.
    rs->setValue(QStringLiteral("PassWord"), UserPassword::StoredForm(QString()));
    rs->setValue(QStringLiteral("dwzl"), path);
    rs->setValue(QStringLiteral("UserID"), userId);
    rs->setValue(QStringLiteral("NetMc"), networkName);
    rs->setValue(QStringLiteral("UnitID"), companyId);
    rs->setValue(QStringLiteral("NetId"), networkId);
    rs->setValue(QStringLiteral("unit"), companyName);
    // Marks the new user as the last one, so CmdOK_Click finds wasLast true and does not treat
    // this login as a user switch.
    rs->setValue(QStringLiteral("Tag"), QStringLiteral("1"));
    rs->setValue(QStringLiteral("power"), mOften::BuildRightsString(true));
    rs->Update();
    transaction.commit();
    if (createdId)
        *createdId = userId;
    return true;
}

bool frmLogin::otherWindowsOpen()
{
    // The count includes the login window itself.
    return memo()->Sys(HubSys::OpenWindowCount).toNumber() > 1;
}

// Any answer but No counts as consent. Callers must test isClosing() afterwards, because the
// window can be closed while the question is open.
bool frmLogin::confirmLosingWork(const QString &warning)
{
    const QString prompt = warning + QStringLiteral("\n\n您确定吗？");
    return mOften::ShowMessageBox(prompt, 20, MsgStyle::YesNo, QStringLiteral("严重警告")) != MsgAnswer::No;
}

// Goes in fixed stages: make sure the unit has a user, find the row that fits name and password,
// settle a user switch, publish the operator, then tell the hub. Data errors in the stages up to
// publishing end in one catch block that brings the window back; the closing hub messages come
// after it.
void frmLogin::CmdOK_Click()
{
    HandlerGuard guard(this);
    if (!guard)
        return;

    QString matchedId;
    QString matchedName;
    bool wasLast = false;
    try {
        QString createdId;
        if (!EnsureFirstUser(true, &createdId)) {
            MsgBox(QStringLiteral("请输入正确用户名称和密码！"), MsgStyle::Information, kNotice);
            return;
        }

        clsSuperData sd;
        // Reads the users of all units, not just the own one that EnsureFirstUser looks at.
        sd.SetData(QStringLiteral("SELECT * FROM Login_User"));
        auto rs = sd.Rs();
        if (rs->RecordCount() == 0)
            return;

        QString chosenId = createdId;
        // A user just created is taken by id; otherwise the id comes from the entry chosen in the
        // tree. With neither, the id stays empty and the name alone selects the rows to try.
        if (chosenId.isEmpty()) {
            const DropEntries chosen = m_dropTree->checkItem();
            if (!chosen.isEmpty() && chosen.first() && chosen.first()->size() > 1)
                chosenId = vb::Trim(text(chosen.first()->at(1)));
        }
        const QString name = vb::Trim(m_dropTree->Text());
        const QString typed = txtPass->text();
        // After repeated wrong passwords no password is tried until the
        // wait is over.
        if (const qint64 wait = LoginThrottle::remainingMs(); wait > 0) {
            // Rounded up to whole seconds, so the message never says 0 while a wait is running: 1
            // ms gives 1, 1500 ms gives 2.
            MsgBox(QStringLiteral("密码错误次数过多，请%1秒后再试！").arg((wait + 999) / 1000), MsgStyle::Information,
                   kNotice);
            txtPass->clear();
            return;
        }

        bool found = false;
        QString storedPassword;
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString rowId = text(rs->value(QStringLiteral("UserID")));
            if (!chosenId.isEmpty() && vb::Trim(rowId) != chosenId)
                continue;
            // The name must fit as well as the id, so a name edited after picking an entry does
            // not log in the picked user.
            if (vb::Trim(text(rs->value(QStringLiteral("UserName")))) != name)
                continue;
            storedPassword = text(rs->value(QStringLiteral("PassWord")));
            // A wrong password moves on to the next row instead of ending the search, because
            // without a chosen id several users may share the name.
            if (!UserPassword::Accepts(storedPassword, typed))
                continue;
            found = true;
            matchedId = rowId;
            matchedName = text(rs->value(QStringLiteral("UserName")));
            wasLast = text(rs->value(QStringLiteral("Tag"))) == QStringLiteral("1");
            break;
        }
        sd.setRs(nullptr);

        if (!found) {
            LoginThrottle::failed();
            MsgBox(QStringLiteral("密码不正确，请重新录入！"), MsgStyle::Information, kNotice);
            txtPass->clear();
            return;
        }

        // wasLast is false when the matched row does not carry the last-user mark. Only then are
        // other open windows a concern, since they belong to the previous operator's work.
        if (!wasLast) {
            if (otherWindowsOpen()) {
                if (!confirmLosingWork(QStringLiteral("还有操作窗口没有关闭，切换当前用户将导致尚未保存的数据丢失！")))
                    return;
                if (isClosing())
                    return;
                // A user switch: every work window closes but the login.
                memo()->Say(QString::fromLatin1(HubLabel::Exit), QStringLiteral("No"), QString(), QString());
                if (isClosing())
                    return;
            }
        }

        // A plain password from an older database is replaced by its hash.
        if (!UserPassword::IsHashed(storedPassword)) {
            // The condition repeats the old password, so a row changed since it was read is not
            // overwritten. ifnull lets a Null column equal the empty text it was read as.
            ProcessConnection::get()->Execute(
                QStringLiteral("UPDATE Login_User SET PassWord = ? WHERE ifnull(UserID, '') = ? "
                               "AND ifnull(UserName, '') = ? AND ifnull(PassWord, '') = ?"),
                {UserPassword::StoredForm(typed), matchedId, matchedName, storedPassword});
        }

        if (isClosing())
            return;
        // Hidden before the operator is published; both ways of failing from here on, the refused
        // publishing and the data error, show the window again.
        hide();
        StoreLastUserName(matchedName);

        // Read before publishing, so that the comparison further down can tell whether the
        // operator really changed. Logging in again as the same operator sends no UserChange.
        const QString previousId = text(memo()->Sys(HubSys::OperatorId));
        if (!mOften::PublishLoggedInUser(matchedId, matchedName)) {
            show();
            MsgBox(QStringLiteral("密码不正确，请重新录入！"), MsgStyle::Information, kNotice);
            txtPass->clear();
            return;
        }
        // Reported only once publishing has worked; a refusal above returns without touching the
        // throttle.
        LoginThrottle::succeeded();
        // The window's tag tells the launcher that another user took over.
        if (!wasLast)
            m_tag = QStringLiteral("1");
        if (text(memo()->Sys(HubSys::OperatorId)) != previousId)
            memo()->Say(QString::fromLatin1(HubLabel::Net), QString::fromLatin1(HubNet::UserChange),
                        QString(), QString());
    } catch (const DataError &e) {
        show();
        reportDataError(e.message());
        return;
    }

    // Each Say may unload the window (an Exit from another window).
    if (isClosing())
        return;
    // Set before the Login message goes out, so that whoever handles it already finds the hub in
    // the logged-in state.
    memo()->setSys(HubSys::LoggedIn, true);
    memo()->Say(QString::fromLatin1(HubLabel::StartMenuBegin), QString(), QString(), QString());
    if (isClosing())
        return;
    memo()->Say(QString::fromLatin1(HubLabel::Login), 1, m_tag, QString());
    closeForm();
}

void frmLogin::CmdClose_Click()
{
    HandlerGuard guard(this);
    if (!guard)
        return;

    clsMemory *memo = this->memo();
    // Without an operator there is nothing to return to, so cancelling means leaving the system.
    // With one, that operator stays logged in and only the start menu comes back.
    if (text(memo->Sys(HubSys::OperatorName)).isEmpty()) {
        LoggedInOperator::logOut();
        memo->setSys(HubSys::LoggedIn, false);
        memo->Say(QString::fromLatin1(HubLabel::Login), 2, QString(), QString());
    } else {
        memo->Say(QString::fromLatin1(HubLabel::StartMenuBegin), QString(), QString(), QString());
    }
    closeForm();
}

// Does not close the window itself: after Login 2 it goes when an Exit message reaches
// onHubMessage.
void frmLogin::CmdShut_Click()
{
    HandlerGuard guard(this);
    if (!guard)
        return;

    if (otherWindowsOpen()
        && !confirmLosingWork(QStringLiteral("还有操作窗口没有关闭，强行退出将导致尚未保存的数据丢失！")))
        return;
    if (isClosing())
        return;
    clsMemory *memo = this->memo();
    LoggedInOperator::logOut();
    memo->setSys(HubSys::LoggedIn, false);
    memo->Say(QString::fromLatin1(HubLabel::Login), 2, QString(), QString());
}

// Swaps the forbidden characters for look-alikes, so a|b becomes a｜b, and CmdOK_Click compares the
// swapped text. A forbidden character in the name box also gets past the first test, and the
// password is then only trimmed.
void frmLogin::txtPass_Change()
{
    if (!mOften::ContainsAnyChar(vb::Trim(m_dropTree->Text()), kForbidden)
        && !mOften::ContainsAnyChar(vb::Trim(txtPass->text()), kForbidden))
        return;
    QString replaced = vb::Trim(txtPass->text());
    replaced.replace(QLatin1Char('~'), QChar(0xFF5E));
    replaced.replace(QLatin1Char('|'), QChar(0xFF5C));
    replaced.replace(QLatin1Char('\''), QChar(0x2019));
    // setText raises textChanged and so calls this method again; the comparison ends that, as the
    // second pass finds nothing left to replace.
    if (replaced != txtPass->text())
        txtPass->setText(replaced);
}

// Colours the underline by focus and gives the password box focus as soon as the mouse is over it.
// The events are only watched: they go on to the base class and reach the box as usual.
bool frmLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtPass) {
        auto paintLine = [this](const QColor &c) {
            QPalette pal = Line1->palette();
            pal.setColor(QPalette::Window, c);
            Line1->setPalette(pal);
        };
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
            if (!txtPass->hasFocus())
                txtPass->setFocus();
            paintLine(Units::systemColor(kDesktopColour));
            break;
        case QEvent::FocusIn:
            paintLine(Units::systemColor(kDesktopColour));
            break;
        case QEvent::FocusOut:
            paintLine(Units::vbColor(kUnderlineColour));
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmLogin::start()
{
    Form_Load();
    show();
}

// CmdOK_Click says Exit with "No" during a user switch and must survive its own message to finish
// the login. The comparison is case-sensitive, so any other spelling closes the window.
void frmLogin::onHubMessage(const QString &label, const Variant &one, const Variant &, const Variant &)
{
    if (HubLabel::is(label, HubLabel::Exit) && text(one) != QStringLiteral("No"))
        closeForm();
}

void frmLogin::reportDataError(const QString &message)
{
    MsgBox(message, MsgStyle::Information, kNotice);
}
