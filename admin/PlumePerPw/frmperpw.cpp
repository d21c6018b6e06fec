// The personal password change ("个人密码维护"): the logged-in operator
// changes his own password after typing the current one.

#include "common/formlook.h"
#include "common/hoverfocus.h"
#include "common/loginuser.h"
#include "common/moften.h"
#include "common/userpassword.h"
#include "controls/KVTBeautifulWindow/beautifulwindow.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "platform/messagebox.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr qint64 kBack = 0xCFCFCF;
constexpr qint64 kFocusLabel = 0x80FFFF;
const QString kCaption = QStringLiteral("个人密码维护");

// The operator comes from the hub and is not typed: start() fills the first box with the name,
// while cmdOK_Click finds the row by OperatorId and uses the name as a second check. The rules on
// the new password are tested first, as they need no database. A refusal leaves the window open
// with its text, and cmdOK_Click closes it only after the row has been updated.
class frmPerPw : public ComponentForm
{
public:
    frmPerPw() : ComponentForm(Kind::Work, nullptr, Qt::Tool | Qt::FramelessWindowHint)
    {
        setObjectName(QStringLiteral("frmPerPw"));
        setWindowTitle(kCaption);
        FormLook::place(this, 4875, 3405, 600);
        frame = new BeautifulWindow(this);
        frame->setObjectName(QStringLiteral("BeautifulWindow1"));
        frame->setCaption(kCaption);
        frame->setMinButton(false);
        frame->setGeometry(rect());
        connect(frame, &BeautifulWindow::CloseButtonClick, this, [this] { closeForm(); });

        auto *panel = new QWidget(frame);
        panel->setObjectName(QStringLiteral("Picture1"));
        FormLook::paint(panel, kBack);
        FormLook::setTwips(panel, 100, 450, 4675, 2850);
        hover = new HoverFocus(this);
        const char *labels[] = {"用户名称：", "原密码：", "新密码：", "密码确认："};
        for (int i = 0; i < 4; ++i) {
            // Rows are 480 twips apart. Row 1 starts at 630, its box is 330 high, and its line
            // lies right under it at 960.
            const int top = 150 + i * 480;
            QLabel *label = FormLook::label(panel, QStringLiteral("Label1_%1").arg(i), QString::fromUtf8(labels[i]), 200,
                                            top + 40, 1100, 300);
            auto *box = new QLineEdit(panel);
            box->setObjectName(QStringLiteral("txtdat_%1").arg(i));
            // The box has no border of its own; the thin line widget below it marks the field.
            box->setFrame(false);
            FormLook::setTwips(box, 1350, top, 2900, 330);
            auto *line = new QWidget(panel);
            line->setObjectName(QStringLiteral("Line1_%1").arg(i));
            FormLook::setTwips(line, 1350, top + 330, 2900, 15);
            // The name in box 0 stays readable, the three password boxes hide their text.
            if (i > 0)
                box->setEchoMode(QLineEdit::Password);
            if (i < 2) {
                QFont f = box->font();
                f.setBold(true);
                f.setPointSize(11);
                box->setFont(f);
            }
            FormLook::refuseChars(box, CharSets::Full);
            // Enter and Delete are handled in eventFilter, which sees the keys of a box only when
            // installed on it.
            box->installEventFilter(this);
            hover->add(box, label, line, Units::vbColor(kFocusLabel));
            txtdat[i] = box;
        }
        // The name is for show and is compared with the stored row later, so it must not be
        // edited. setText() in start() still works on a read-only box.
        txtdat[0]->setReadOnly(true);
        cmdOK = new KVTbutton::Button(panel);
        cmdOK->setObjectName(QStringLiteral("cmdOK"));
        cmdOK->setCaption(QStringLiteral("确定(&D)"));
        FormLook::setTwips(cmdOK, 1350, 2220, 1300, 400);
        cmdCancel = new KVTbutton::Button(panel);
        cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
        cmdCancel->setCaption(QStringLiteral("取消(&C)"));
        FormLook::setTwips(cmdCancel, 2950, 2220, 1300, 400);
        connect(cmdOK, &KVTbutton::Button::Click, this, [this] { cmdOK_Click(); });
        connect(cmdCancel, &KVTbutton::Button::Click, this, [this] { closeForm(); });
    }

    void start() override
    {
        loadLink();
        txtdat[0]->setText(memo()->Sys(HubSys::OperatorName).toText());
        show();
    }

protected:
    // Takes Enter and Delete from the four boxes and hands all other events to the base class.
    // Returning true keeps the key from the box itself.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            for (int i = 0; i < 4; ++i) {
                if (watched != txtdat[i])
                    continue;
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    // Enter walks through the boxes from 0 to 3, and in the last one does the same
                    // as the OK button.
                    if (i < 3)
                        txtdat[i + 1]->setFocus();
                    else
                        cmdOK_Click();
                    return true;
                }
                // Delete empties the whole box, but only for the new password and its repeat; in
                // boxes 0 and 1 the key keeps its usual meaning.
                if (key == Qt::Key_Delete && i >= 2) {
                    txtdat[i]->clear();
                    return true;
                }
            }
        }
        return ComponentForm::eventFilter(watched, event);
    }

private:
    // Shows the message and then puts the focus into the box to be corrected. Nothing typed is
    // cleared.
    bool refuse(const QString &prompt, const QString &title, int style, int focus)
    {
        mOften::ShowMessageBox(prompt, 10, style, title);
        txtdat[focus]->setFocus();
        return false;
    }

    void cmdOK_Click()
    {
        // Both the button and Enter in the last box lead here; when the guard does not hold, the
        // call ends before anything is read.
        HandlerGuard guard(this);
        if (!guard)
            return;
        const QString typed = txtdat[2]->text();
        const QString again = txtdat[3]->text();
        // The blank test comes before the test for outer spaces, so a box holding only spaces is
        // reported as missing input.
        if (vb::Trim(typed).isEmpty() || vb::Trim(again).isEmpty()) {
            refuse(QStringLiteral("请输入您的新密码！"), QStringLiteral("提示信息！"), MsgStyle::Information, 2);
            return;
        }
        // Outer spaces are refused and not cut off: "abc " gets a message, so the operator is
        // never left with a password other than the one typed.
        if (vb::Trim(typed) != typed || vb::Trim(again) != again) {
            refuse(QStringLiteral("输入密码左右不能为空！"), QStringLiteral("密码设置错误！"), MsgStyle::Exclamation, 2);
            return;
        }
        // Compared in normalized form, so NewPw and newpw count as the same password.
        if (UserPassword::NormalizedPassword(typed) != UserPassword::NormalizedPassword(again)) {
            refuse(QStringLiteral("您所修改的密码不相符！"), QStringLiteral("密码设置错误！"), MsgStyle::Exclamation, 2);
            return;
        }
        const QString userId = memo()->Sys(HubSys::OperatorId).toText();
        const QString name = vb::Trim(txtdat[0]->text());
        try {
            // The row is read at the click, not when the window opens, so a user deleted in
            // between is noticed.
            const LoginUser::Row row = LoginUser::Read(userId);
            // The name must match as well, apart from case and outer spaces. A row that now
            // carries another name is treated as a user who is gone.
            if (!row.found || vb::Trim(row.userName).compare(name, Qt::CaseInsensitive) != 0) {
                mOften::ShowMessageBox(QStringLiteral("该用户已不存在，密码没有修改！"), 10, MsgStyle::Information,
                                       QStringLiteral("请注意"));
                return;
            }
            if (!UserPassword::Accepts(row.password, txtdat[1]->text())) {
                refuse(QStringLiteral("密码不正确，请重新录入！"), QStringLiteral("请注意"), MsgStyle::Information, 1);
                return;
            }
            // The row may still vanish between the read and this update; a false result gets the
            // same message as a missing row. The table receives StoredForm(typed), not the typed
            // text.
            if (!LoginUser::Update(userId, {{QStringLiteral("PassWord"), UserPassword::StoredForm(typed)}})) {
                mOften::ShowMessageBox(QStringLiteral("该用户已不存在，密码没有修改！"), 10, MsgStyle::Information,
                                       QStringLiteral("请注意"));
                return;
            }
        } catch (const DataError &e) {
            // A database error ends here with the window open and no Net message sent, so the
            // operator can try again.
            mOften::SayNotDone(e.message());
            return;
        }
        // Other units get the new password.
        say(QString::fromLatin1(HubLabel::Net), Variant(QStringLiteral("2")), Variant(QStringLiteral("Login_User")),
            Variant(userId));
        closeForm();
    }

    BeautifulWindow *frame = nullptr;
    HoverFocus *hover = nullptr;
    // The index has a fixed meaning: 0 name, 1 current password, 2 new password, 3 its repeat. The
    // key handling, the checks and the object names txtdat_0 to txtdat_3 rely on it.
    QLineEdit *txtdat[4] = {};
    KVTbutton::Button *cmdOK = nullptr;
    KVTbutton::Button *cmdCancel = nullptr;
};

} // namespace

void registerPlumePerPw()
{
    // The form is created by this text, as the test scripts do with their create line, so it must
    // stay the same on both sides.
    registerForm<frmPerPw>(QStringLiteral("PlumePerPw.clsPerPw"));
}
