/*
 * Drives the login window by small scripts and checks what it leaves behind. A test puts rows in
 * Login_User and values in the hub, then runs a script whose create line builds the component and
 * whose clicks and keys work the form. The outcome is read in three places: the hub's Sys values,
 * the table rows, and the ordered list of hub messages. Several tests run a second script against
 * the same window or open a new one, so window lifetime matters between runs. The count of wrong
 * passwords is shared by the whole process, not by one test.
 */
#include "clslogin.h"
#include "frmlogin.h"
#include "loginthrottle.h"

#include "common/rightsstring.h"
#include "common/userpassword.h"
#include "controls/DropTree/droptree.h"
#include "platform/messagebox.h"
#include "platform/progid.h"
#include "scenario.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// A login with a real hub and database; a listener records what is said.
class LoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before any script, because the create line looks the ProgID up in the registry.
        registerPlumelogin();
        hub = std::make_unique<clsMemory>();
        QObject::connect(hub.get(), &clsMemory::Message,
                         [this](const QString &label, const Variant &one, const Variant &two, const Variant &three) {
                             // Start is kept as its bare label, without its arguments. Other
                             // messages become label and three arguments joined by bars, so empty
                             // arguments leave trailing bars, as in "Bye|7||".
                             if (HubLabel::is(label, HubLabel::Start))
                                 said << QStringLiteral("Start");
                             else
                                 said << QStringList{label, one.toText(), two.toText(), three.toText()}.join('|');
                             // Called after the message is recorded, so anything the hook says in
                             // reply stands behind it in the list.
                             if (onSaid)
                                 onSaid(label, one);
                         });
        // Every create line of a script ends up here. The tag is stored under number 7 first, the
        // number the expected "Bye|7||" carries.
        runner.setCreateFunction([this](const QString &progId, const QString &tag) {
            hub->SetStore(7, 0, tag);
            login = qobject_cast<ComponentObject *>(ProgIdRegistry::create(progId));
        });
    }

    // Some tests end with the login still open. The window is deleted here, while the hub and the
    // message list still exist; the fixture's members are destroyed only afterwards.
    void TearDown() override
    {
        if (form())
            delete form();
    }

    // Null before the first create line and again once the component is destroyed, because login
    // is a guarded pointer.
    frmLogin *form() const { return login ? login->formAs<frmLogin>() : nullptr; }

    // True once the login window is destroyed. A form closed inside its own
    // handler is deleted later; outside a running event loop that takes a
    // nudge.
    bool formGone()
    {
        return TestEnv::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !form();
        });
    }

    // The password goes into the row exactly as given: pass UserPassword::StoredForm for a hashed
    // one, or raw text for a legacy row.
    static void addUser(const QString &id, const QString &name, const QString &password,
                        const QString &tag = QString(), const Variant &unitId = Variant::null(),
                        const QString &dwzl = QString(), const QString &power = QString())
    {
        ProcessConnection::get()->Execute(
            QStringLiteral("INSERT INTO Login_User (UserID, UserName, PassWord, Tag, UnitID, dwzl, power) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {id, name, password, tag, unitId, dwzl, power});
    }

    static QString column(const QString &sql, const VariantList &params = {})
    {
        clsSuperData sd;
        sd.SetData(sql, params);
        return sd.Rs()->Eof() ? QStringLiteral("<none>") : sd.Rs()->value(0).toText();
    }

    // The messages said from the first one with this label on.
    QStringList saidFrom(const QString &label) const
    {
        // The bar is part of the comparison so that a label does not match a longer one that
        // begins with it. An empty list means the label was never said.
        for (int i = 0; i < said.size(); ++i)
            if (said[i] == label || said[i].startsWith(label + '|'))
                return said.mid(i);
        return {};
    }

    void run(const QString &script)
    {
        // A failed assertion here leaves only this helper; the calling test goes on. Tests that
        // need the window afterwards therefore assert form() themselves.
        const auto r = runner.run(script);
        ASSERT_TRUE(r.ok) << "line " << r.line << ": " << r.error.toStdString();
    }

    // Declared first and so destroyed last, after the runner and the message list.
    std::unique_ptr<clsMemory> hub;
    QStringList said;
    // Empty unless a test sets it to play another listener that answers on the hub.
    std::function<void(const QString &, const Variant &)> onSaid;
    ScenarioRunner runner;
    QPointer<ComponentObject> login;
};

} // namespace

TEST_F(LoginTest, FirstUseCreatesTheUserWithEveryRightAndLogsIn)
{
    // With no user in the table the password box is hidden. OK without a name only shows the
    // message: the window stays and the count is still 0. Enter after a name then adds one row
    // with Tag 1 and empty unit fields.
    run(QStringLiteral(R"(
create Plumelogin.clsLogin
window frmLogin
expect-visible txtPass 0
expect-visible Label3 0
expect-visible Label4 1
click CmdOK
expect-message "请输入正确用户名称和密码！" "请注意" 64
expect-window frmLogin 1
expect-query "SELECT count(*) FROM Login_User" "0"
set Text1 张三
type Text1 "{Enter}"
expect-window frmLogin 0
expect-query "SELECT UserName, Tag, UnitID, dwzl, unit FROM Login_User" "张三|1|||"
)"));
    const QString id = column(QStringLiteral("SELECT UserID FROM Login_User"));
    // Twelve digits followed by two to five more, so 14 to 17 digits in all.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{12}\\d{2,5}$")).match(id).hasMatch()) << qPrintable(id);
    EXPECT_EQ(column(QStringLiteral("SELECT power FROM Login_User")), mOften::BuildRightsString(true));
    const QString stored = column(QStringLiteral("SELECT PassWord FROM Login_User"));
    // The password is stored as a hash even though its box was hidden and nothing could be typed.
    EXPECT_TRUE(UserPassword::IsHashed(stored));
    EXPECT_TRUE(UserPassword::Accepts(stored, QString()));

    EXPECT_EQ(hub->Sys(HubSys::OperatorName).toText(), QStringLiteral("张三"));
    EXPECT_EQ(hub->Sys(HubSys::OperatorId).toText(), id);
    EXPECT_EQ(hub->Sys(HubSys::OperatorRights).toText(), mOften::BuildRightsString(true));
    EXPECT_TRUE(hub->Sys(HubSys::LoggedIn).toBool());
    // Bye comes last and may arrive only after the click has returned. Comparing the list without
    // this wait could miss its final entry.
    EXPECT_TRUE(TestEnv::waitUntil([&] { return said.contains(QStringLiteral("Bye|7||")); }));
    // The first two messages belong to opening the window and come before any click. Other tests
    // skip them with mid(2).
    EXPECT_EQ(said, (QStringList{"Start", "STARTMENUEND|||", "Net|UserChange||", "StartMenuBegin|||",
                                 "Login|1||", "Bye|7||"}));
}

TEST_F(LoginTest, NameMustMatchExactlyAndPasswordIgnoresCase)
{
    // A different name stands here beforehand, so the final query proves that the login replaced
    // it.
    ProcessConnection::get()->Execute(QStringLiteral("INSERT INTO Login_Self (UserName) VALUES (?)"), {QStringLiteral("old")});
    addUser(QStringLiteral("U1"), QStringLiteral("Tom"), UserPassword::StoredForm(QStringLiteral("secret")),
            QStringLiteral("1"));
    // The right password under "tom" gets the same message as a wrong password under "Tom", and
    // both times the box is emptied. " SECRET" then passes, because the leading space and the
    // letter case do not count. Two mistakes stay within the three free ones, so no wait gets in
    // the way.
    run(QStringLiteral(R"(
create Plumelogin.clsLogin
window frmLogin
expect-visible txtPass 1
expect-text Text1 Tom
set Text1 tom
set txtPass secret
click CmdOK
expect-message "密码不正确，请重新录入！" "请注意" 64
expect-text txtPass ""
set Text1 Tom
set txtPass wrong
click CmdOK
expect-message "密码不正确，请重新录入！" "请注意" 64
expect-text txtPass ""
type txtPass " SECRET{Enter}"
expect-window frmLogin 0
expect-query "SELECT UserName FROM Login_Self" "Tom"
)"));
    EXPECT_EQ(hub->Sys(HubSys::OperatorName).toText(), QStringLiteral("Tom"));
}

TEST_F(LoginTest, LegacyPlainPasswordIsReplacedByItsHash)
{
    // Raw text with spaces around it, as a row without a hash may hold. Typing ABC must still
    // match it.
    addUser(QStringLiteral("U1"), QStringLiteral("Ann"), QStringLiteral(" abc "), QStringLiteral("1"));
    const QString script = QStringLiteral(R"(
create Plumelogin.clsLogin
window frmLogin
set txtPass %1
click CmdOK
expect-no-message
expect-window frmLogin 0
)");
    run(script.arg(QStringLiteral("ABC")));
    const QString stored = column(QStringLiteral("SELECT PassWord FROM Login_User"));
    EXPECT_TRUE(UserPassword::IsHashed(stored));
    EXPECT_TRUE(UserPassword::Accepts(stored, QStringLiteral("abc")));
    // The same script is about to create another login, so the old window has to be gone before
    // "window frmLogin" looks for one.
    ASSERT_TRUE(formGone());
    run(script.arg(QStringLiteral("abc")));     // the hash opens it afterwards
    // A password that is already hashed is left as it is: the second login does not write a new
    // hash.
    EXPECT_EQ(column(QStringLiteral("SELECT PassWord FROM Login_User")), stored);
}

TEST_F(LoginTest, SwitchingUserWithOpenWindowsAsksThenClosesThem)
{
    // A carries the last-user mark and B does not, so the move of the mark from A to B can be
    // seen.
    addUser(QStringLiteral("U-A"), QStringLiteral("A"), UserPassword::StoredForm(QString()), QStringLiteral("1"));
    addUser(QStringLiteral("U-B"), QStringLiteral("B"), UserPassword::StoredForm(QString()), QString(),
            Variant::null(), QString(), QStringLiteral("B6=0"));
    hub->setSys(HubSys::OperatorName, QStringLiteral("A"));
    hub->setSys(HubSys::OperatorId, QStringLiteral("U-A"));
    // Two windows mean one besides the login itself, which is enough for the question to appear.
    hub->setSys(HubSys::OpenWindowCount, 2);
    // Answering No must change nothing: the login stays open, the mark stays with A, and no Exit
    // goes out.
    run(QStringLiteral(R"(
create Plumelogin.clsLogin
window frmLogin
set Text1 B
answer No
click CmdOK
expect-window frmLogin 1
expect-query "SELECT UserName FROM Login_User WHERE Tag = '1'" "A"
)"));
    EXPECT_FALSE(said.contains(QStringLiteral("Exit|No||")));
    // No create line here: this goes on with the window that the refused switch left open.
    run(QStringLiteral(R"(
answer Yes
click CmdOK
expect-window frmLogin 0
expect-query "SELECT UserName, Tag FROM Login_User ORDER BY UserName" "A|" "B|1"
)"));
    // One box for each of the two OK clicks, with the same text both times.
    const QList<ShownMessage> &shown = runner.answerer().shown();
    ASSERT_EQ(shown.size(), 2);
    for (const ShownMessage &m : shown) {
        EXPECT_EQ(m.prompt, QStringLiteral("还有操作窗口没有关闭，切换当前用户将导致尚未保存的数据丢失！\n\n您确定吗？"));
        EXPECT_EQ(m.number, 20);
        EXPECT_EQ(m.style, 4);
        EXPECT_EQ(m.title, QStringLiteral("严重警告"));
    }
    // Exit with "No" comes first, so the other windows are told to close before the new user is
    // announced.
    EXPECT_EQ(saidFrom(QStringLiteral("Exit")),
              (QStringList{"Exit|No||", "Net|UserChange||", "StartMenuBegin|||", "Login|1|1|", "Bye|7||"}));
    EXPECT_EQ(hub->Sys(HubSys::OperatorName).toText(), QStringLiteral("B"));
    EXPECT_EQ(hub->Sys(HubSys::OperatorId).toText(), QStringLiteral("U-B"));
    EXPECT_EQ(hub->Sys(HubSys::OperatorRights).toText(), QStringLiteral("B6=0"));
}

TEST_F(LoginTest, OkWithTheLastOrAnotherUser)
{
    // The expected list leaves out the two opening messages.
    struct Case { const char *user; int openWindows; QStringList expected; };
    const Case cases[] = {
        // the last user again: no question, no Exit, no tag, same operator
        {"A", 3, {"StartMenuBegin|||", "Login|1||", "Bye|7||"}},
        // another user with only the login open: no question, no Exit
        {"B", 1, {"Net|UserChange||", "StartMenuBegin|||", "Login|1|1|", "Bye|7||"}},
    };
    addUser(QStringLiteral("U-A"), QStringLiteral("A"), UserPassword::StoredForm(QString()), QStringLiteral("1"));
    addUser(QStringLiteral("U-B"), QStringLiteral("B"), UserPassword::StoredForm(QString()));
    for (const Case &c : cases) {
        // Logging in moves the mark, so each case begins again with A as the marked user and the
        // current operator.
        ProcessConnection::get()->Execute(QStringLiteral("UPDATE Login_User SET Tag = CASE WHEN UserName = 'A' THEN '1' ELSE '' END"));
        hub->setSys(HubSys::OperatorId, QStringLiteral("U-A"));
        hub->setSys(HubSys::OpenWindowCount, c.openWindows);
        said.clear();
        run(QStringLiteral("create Plumelogin.clsLogin\nwindow frmLogin\nset Text1 %1\nclick CmdOK\n"
                           "expect-no-message\nexpect-window frmLogin 0\n").arg(c.user));
        ASSERT_TRUE(formGone());
        EXPECT_EQ(said.mid(2), c.expected) << c.user;
    }
}

TEST_F(LoginTest, CancelLeavesTheSystemOnlyWhenNobodyIsLoggedIn)
{
    // loggedInFalse tells whether cancelling must write False to LoggedIn or leave the value
    // alone.
    struct Case { const char *operatorName; const char *said; bool loggedInFalse; };
    const Case cases[] = {
        {"", "Login|2||", true},
        {"A", "StartMenuBegin|||", false},
    };
    for (const Case &c : cases) {
        hub->setSys(HubSys::OperatorName, QString::fromUtf8(c.operatorName));
        // Starts out empty, so that a written False can be told from a value nobody touched; the
        // isEmpty check below relies on it.
        hub->setSys(HubSys::LoggedIn, Variant());
        said.clear();
        run(QStringLiteral("create Plumelogin.clsLogin\nwindow frmLogin\nclick CmdClose\nexpect-window frmLogin 0\n"));
        ASSERT_TRUE(formGone());
        EXPECT_EQ(said.mid(2), (QStringList{QString::fromUtf8(c.said), "Bye|7||"})) << c.operatorName;
        EXPECT_EQ(hub->Sys(HubSys::LoggedIn).isEmpty(), !c.loggedInFalse);
    }
}

TEST_F(LoginTest, CancelAtTheFirstLoginClosesTheSuite)
{
    // The launcher's answer to Login 2: Exit for leaving the system.
    onSaid = [this](const QString &label, const Variant &one) {
        // The reply is said from inside the delivery of Login 2, while the window is still
        // handling its Cancel click. It must still close just once, with a single Bye at the end.
        if (HubLabel::is(label, HubLabel::Login) && one.toText() == QStringLiteral("2"))
            hub->Say(QString::fromLatin1(HubLabel::Exit), QStringLiteral("2"), QStringLiteral("Exit"));
    };
    run(QStringLiteral("create Plumelogin.clsLogin\nwindow frmLogin\nclick CmdClose\nexpect-window frmLogin 0\n"));
    EXPECT_TRUE(formGone());
    EXPECT_EQ(said.mid(2), (QStringList{"Login|2||", "Exit|2|Exit|", "Bye|7||"}));
    EXPECT_FALSE(hub->Sys(HubSys::LoggedIn).toBool());
}

TEST_F(LoginTest, ShutDownAsksWhenWindowsAreOpenAndClosesOnExit)
{
    hub->setSys(HubSys::OpenWindowCount, 2);
    run(QStringLiteral(R"(
create Plumelogin.clsLogin
window frmLogin
answer No
click CmdShut
expect-window frmLogin 1
)"));
    // Only the two opening messages: answering No said nothing on the hub.
    EXPECT_EQ(said.size(), 2);
    // Yes only asks for the shutdown through Login 2. The window itself stays until an Exit
    // message arrives.
    run(QStringLiteral("answer Yes\nclick CmdShut\nexpect-window frmLogin 1\n"));
    ASSERT_EQ(runner.answerer().count(), 2);
    const ShownMessage m = runner.answerer().last();
    EXPECT_EQ(m.prompt, QStringLiteral("还有操作窗口没有关闭，强行退出将导致尚未保存的数据丢失！\n\n您确定吗？"));
    EXPECT_EQ(m.number, 20);
    EXPECT_EQ(m.style, 4);
    EXPECT_EQ(m.title, QStringLiteral("严重警告"));
    EXPECT_EQ(said.mid(2), QStringList{"Login|2||"});
    EXPECT_FALSE(hub->Sys(HubSys::LoggedIn).toBool());
    // Together with the line before: False was really written, not just read from an empty value.
    EXPECT_FALSE(hub->Sys(HubSys::LoggedIn).isEmpty());

    hub->Say(QString::fromLatin1(HubLabel::Exit), QStringLiteral("No"));    // a user switch keeps the login
    EXPECT_TRUE(form() && form()->isVisible());
    // The label is in lower case on purpose, since labels match whatever their case. With "2" in
    // place of "No" the same message now closes the login.
    hub->Say(QStringLiteral("exit"), QStringLiteral("2"), QStringLiteral("Exit"));
    EXPECT_TRUE(formGone());
}

TEST_F(LoginTest, PasswordBoxTakesFullWidthFormsOfForbiddenCharacters)
{
    // The stored password holds the full-width quote. The plain quote typed at the end is turned
    // into it and so fits.
    addUser(QStringLiteral("U1"), QStringLiteral("Tom"), UserPassword::StoredForm(QStringLiteral("a’b")), QStringLiteral("1"));
    // Each of ~ | ' becomes its full-width form while typing. Outer spaces stay while the name box
    // holds Tom, but are cut once it holds "T~m": "  a b " becomes "a b".
    run(QStringLiteral(R"(
create Plumelogin.clsLogin
window frmLogin
type txtPass "x~y|z'"
expect-text txtPass "x～y｜z’"
set txtPass " a b "
expect-text txtPass " a b "
set Text1 "T~m"
set txtPass "  a b "
expect-text txtPass "a b"
set Text1 Tom
set txtPass "a'b"
click CmdOK
expect-no-message
expect-window frmLogin 0
)"));
}

TEST_F(LoginTest, OpeningNeverCreatesAUser)
{
    // firstUse is the mode the window must open in, given the own unit id and the unit id of the
    // only user.
    struct Case { const char *companyId; Variant userUnit; bool firstUse; };
    const Case cases[] = {
        // the own unit has no user; another unit's user is marked last
        {"C1", QStringLiteral("C2"), true},
        // a null unit id compares as the empty unit id
        {"", Variant::null(), false},
        {"C1", Variant::null(), true},
        // unit ids compare by the text rule: ASCII case only
        {"C1", QStringLiteral("c1"), false},
        {"Ｃ1", QStringLiteral("ｃ1"), true},
    };
    for (const Case &c : cases) {
        ProcessConnection::get()->Execute(QStringLiteral("DELETE FROM Login_User"));
        // The user is marked last in every case, so the mark alone cannot decide the mode; the
        // unit ids do.
        addUser(QStringLiteral("X1"), QStringLiteral("Other"), UserPassword::StoredForm(QString()),
                QStringLiteral("1"), c.userUnit);
        hub->setSys(HubSys::CompanyId, QString::fromUtf8(c.companyId));
        // First use hides the password box and shows Label4, otherwise the reverse. The count must
        // stay 1 either way, as opening the window adds no row.
        run(QStringLiteral("create Plumelogin.clsLogin\nwindow frmLogin\nexpect-visible txtPass %1\n"
                           "expect-visible Label4 %2\nexpect-query \"SELECT count(*) FROM Login_User\" 1\n")
                .arg(c.firstUse ? 0 : 1)
                .arg(c.firstUse ? 1 : 0));
        ASSERT_TRUE(form());
        EXPECT_EQ(form()->isFirstUseMode(), c.firstUse) << c.companyId;
        // Removes the window directly, without Cancel, so that the next case opens a fresh one.
        delete form();
    }
}

TEST_F(LoginTest, SameNameInTwoUnitsIsDecidedByTheChosenEntry)
{
    hub->setSys(HubSys::CompanyId, QStringLiteral("C1"));
    // Both rows are named Li and differ in unit and password, so the password accepted shows which
    // row was used.
    addUser(QStringLiteral("C1-1"), QStringLiteral("Li"), UserPassword::StoredForm(QStringLiteral("one")),
            QString(), QStringLiteral("C1"), QStringLiteral("Unit1"));
    addUser(QStringLiteral("C2-1"), QStringLiteral("Li"), UserPassword::StoredForm(QStringLiteral("two")),
            QString(), QStringLiteral("C2"), QStringLiteral("Unit2"));
    addUser(QStringLiteral("N-1"), QStringLiteral("Wu"), UserPassword::StoredForm(QString()));

    run(QStringLiteral("create Plumelogin.clsLogin\nwindow frmLogin\n"));
    ASSERT_TRUE(form());
    auto *drop = form()->findChild<DropTree *>(QStringLiteral("DropTree"));
    ASSERT_TRUE(drop);
    // Users without a unit path stand under the group caption.
    drop->SelectPath(frmLogin::noUnitGroupCaption() + QStringLiteral("\\Wu"));
    EXPECT_EQ(drop->Text(), QStringLiteral("Wu"));

    // The box shows just "Li", the same text for both rows, so the choice has to be remembered
    // apart from the text. Password "one" fits the other Li and is therefore refused; "two" logs
    // in C2-1.
    drop->SelectPath(QStringLiteral("Unit2\\Li"));
    ASSERT_EQ(drop->Text(), QStringLiteral("Li"));
    run(QStringLiteral(R"(
set txtPass one
click CmdOK
expect-message "密码不正确，请重新录入！" "请注意" 64
set txtPass two
click CmdOK
expect-window frmLogin 0
)"));
    EXPECT_EQ(hub->Sys(HubSys::OperatorId).toText(), QStringLiteral("C2-1"));

    // Typed without choosing: the first row of that name whose password fits.
    ASSERT_TRUE(formGone());
    // Now "one" is accepted and leads to C1-1, although C2-1 was the user who logged in just
    // before.
    run(QStringLiteral("create Plumelogin.clsLogin\nwindow frmLogin\nset Text1 Li\nset txtPass one\nclick CmdOK\n"
                       "expect-window frmLogin 0\n"));
    EXPECT_EQ(hub->Sys(HubSys::OperatorId).toText(), QStringLiteral("C1-1"));
}

TEST_F(LoginTest, PublishMarksOnlyTheMatchedRowAndClearsWhenNoneMatches)
{
    // Two rows marked last (one replicated from another unit).
    addUser(QStringLiteral("X"), QStringLiteral("Xu"), QString(), QStringLiteral("1"), Variant::null(), QString(),
            QStringLiteral("A11=0"));
    addUser(QStringLiteral("Y"), QStringLiteral("Yu"), QString(), QStringLiteral("1"), Variant::null(), QString(),
            QStringLiteral("B6=0"));
    // Called directly, with no window. It has to clear the mark on X as well as keep it on Y; a
    // mark left on X would make the query below return two ids.
    EXPECT_TRUE(mOften::PublishLoggedInUser(QStringLiteral("Y"), QStringLiteral("Yu")));
    EXPECT_EQ(column(QStringLiteral("SELECT group_concat(UserID) FROM Login_User WHERE Tag = '1'")), QStringLiteral("Y"));
    EXPECT_EQ(hub->Sys(HubSys::OperatorName).toText(), QStringLiteral("Yu"));
    EXPECT_EQ(hub->Sys(HubSys::OperatorId).toText(), QStringLiteral("Y"));
    EXPECT_EQ(hub->Sys(HubSys::OperatorRights).toText(), QStringLiteral("B6=0"));

    // A name in another case is another user.
    hub->setSys(HubSys::LoggedIn, true);
    EXPECT_FALSE(mOften::PublishLoggedInUser(QStringLiteral("X"), QStringLiteral("xu")));
    for (int n : {HubSys::OperatorName, HubSys::OperatorId})
        EXPECT_EQ(hub->Sys(n).toText(), QString()) << n;
    // Cleared rights deny every right, and nobody is logged in.
    const QString rights = hub->Sys(HubSys::OperatorRights).toText();
    EXPECT_EQ(rights, mOften::BuildRightsString(false));
    for (const QString &code : RightsString::codes())
        EXPECT_FALSE(RightsString::allows(rights, code)) << qPrintable(code);
    EXPECT_FALSE(hub->Sys(HubSys::LoggedIn).toBool());
    // The failed call empties the hub values but leaves the last-user mark in the table where it
    // was.
    EXPECT_EQ(column(QStringLiteral("SELECT group_concat(UserID) FROM Login_User WHERE Tag = '1'")), QStringLiteral("Y"));
}

TEST_F(LoginTest, DataErrorWhilePublishingShowsItsTextAndDeniesEveryRight)
{
    // The row grants every right, so the denial checked at the end can only come from the failed
    // publish.
    addUser(QStringLiteral("U1"), QStringLiteral("Tom"), UserPassword::StoredForm(QStringLiteral("secret")),
            QStringLiteral("1"), Variant::null(), QString(), mOften::BuildRightsString(true));
    // The last-user mark cannot be written: the publish fails with a data error.
    ProcessConnection::get()->Execute(QStringLiteral(
        "CREATE TRIGGER no_mark BEFORE UPDATE OF Tag ON Login_User BEGIN SELECT RAISE(ABORT, 'mark refused'); END"));
    hub->setSys(HubSys::OperatorRights, Variant(QString()));
    run(QStringLiteral("create Plumelogin.clsLogin\nwindow frmLogin\nset Text1 Tom\nset txtPass secret\nclick CmdOK\n"));
    ScriptedAnswerer *answers = &runner.answerer();
    ASSERT_FALSE(answers->shown().isEmpty());
    const QString shown = answers->shown().last().prompt;
    EXPECT_TRUE(shown.contains(QStringLiteral("mark refused"))) << qPrintable(shown);
    // The password was right, so the failure must not be reported as a wrong one.
    EXPECT_NE(shown, QStringLiteral("密码不正确，请重新录入！"));
    EXPECT_TRUE(form() && form()->isVisible());
    const QString rights = hub->Sys(HubSys::OperatorRights).toText();
    EXPECT_FALSE(RightsString::allows(rights, QStringLiteral("B6")));
    EXPECT_FALSE(RightsString::allows(rights, QStringLiteral("A11")));
    EXPECT_FALSE(hub->Sys(HubSys::LoggedIn).toBool());
}

TEST_F(LoginTest, RepeatedWrongPasswordsWaitLongerAndLonger)
{
    // Time moves only when the test adds to this value, so the waits can be checked to the
    // millisecond without sleeping.
    qint64 now = 0;
    LoginThrottle::setClock([&] { return now; });
    addUser(QStringLiteral("U1"), QStringLiteral("Tom"), UserPassword::StoredForm(QStringLiteral("secret")),
            QStringLiteral("1"));
    const QString wrong = QStringLiteral("set txtPass wrong\nclick CmdOK\nexpect-message \"密码不正确，请重新录入！\"\n");
    // Tries the right password during the wait: it is refused all the same. Such a refusal is not
    // counted as another mistake, or the waits below would grow faster than 1, 2, 4 seconds.
    auto refusedFor = [](int seconds) {
        return QStringLiteral("set txtPass secret\nclick CmdOK\nexpect-message \"密码错误次数过多，请%1秒后再试！\" \"请注意\" 64\n"
                              "expect-window frmLogin 1\n")
            .arg(seconds);
    };
    run(QStringLiteral("create Plumelogin.clsLogin\nwindow frmLogin\n") + wrong + wrong + wrong);
    // The first mistakes cost nothing; the fourth makes the next try wait 1 s.
    run(wrong + refusedFor(1));
    // One millisecond is left of the 1000, and the message still says 1 second: the rest is
    // rounded up.
    now += 999;
    run(refusedFor(1));
    now += 1;
    // The fifth: 2 s; the sixth: 4 s, also for a login window opened anew.
    run(wrong + refusedFor(2));
    now += 2000;
    // The sixth mistake falls at 3000 ms, so the wait runs to 7000 ms. Closing the window must not
    // shorten it.
    run(wrong + QStringLiteral("click CmdClose\n"));
    ASSERT_TRUE(formGone());
    run(QStringLiteral("create Plumelogin.clsLogin\nwindow frmLogin\n") + refusedFor(4));
    now += 4000;
    // The right password once the wait is over; the count starts again.
    run(QStringLiteral("set txtPass secret\nclick CmdOK\nexpect-window frmLogin 0\n"));
    EXPECT_EQ(LoginThrottle::remainingMs(), 0);
    // One mistake after a success is again the first of the free ones and costs no wait.
    LoginThrottle::failed();
    EXPECT_EQ(LoginThrottle::remainingMs(), 0);
    // The clock is shared by the process and would otherwise stay in force for later tests.
    LoginThrottle::setClock({});
}
