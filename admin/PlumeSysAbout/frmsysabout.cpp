// The about box ("版权声明"): the product, its version, who uses this copy
// (the user and computer name) and the supplier's contact lines. Clicking
// the support address opens it in the browser window.

#include "common/formlook.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "platform/installation.h"
#include "platform/units.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSysInfo>

namespace {

constexpr qint64 kBack = 0x00F0A000;

// A name of this machine or user, "未知" when it cannot be read.
QString known(const QString &value)
{
    // Blank text counts as unreadable; other text is trimmed, so " ann " gives "ann".
    return value.trimmed().isEmpty() ? QStringLiteral("未知") : value.trimmed();
}

// LOGNAME is asked only when USER is unset or empty; with neither set, the result is "未知".
QString userName()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    return known(name.left(255));
}

// The constructor lays out the fixed texts, and start() fills in the version and user before
// showing the window. The form closes either by the button or by a click on the support address,
// which first sends that address out.
class FrmSysAbout : public ComponentForm
{
public:
    FrmSysAbout() : ComponentForm(Kind::Work, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    {
        FormLook::fixedWindow(this, QStringLiteral("FrmSysAbout"), QStringLiteral("版权声明"), 6495, 4935, kBack, FormLook::MinimiseButton::Hidden);

        auto *title = FormLook::label(this, QStringLiteral("lblTitle"), QStringLiteral("《岚溪叶》医药GSP达标管理系统"),
                                      300, 150, 5900, 420);
        QFont f = title->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 4);
        title->setFont(f);
        lblVersion = FormLook::label(this, QStringLiteral("lblVersion"), QString(), 300, 600, 2000, 300);

        // The maker, contact and notice lines are texts of the installation.
        auto setting = [](const QString &name, const char *fallback) {
            return Installation::setting(name, QString::fromUtf8(fallback));
        };
        // y runs down the form: 930 for the first maker line, 1650 after three, 2290 for the web
        // address, 3090 for the first notice. The last notice ends at 3810, above the button at
        // 4380, which does not move with y.
        int y = 930;
        for (int i = 1; i <= 3; ++i, y += 240)
            FormLook::label(this, QStringLiteral("lblMaker_%1").arg(i),
                            setting(QStringLiteral("about_maker%1").arg(i),
                                    i == 1 ? "本软件由软件供应商开发" : ""),
                            300, y, 5900, 240);
        FormLook::label(this, QStringLiteral("lblUser"), QStringLiteral("本软件使用权属于："), 300, y + 60, 2000, 260);
        txtUser = FormLook::label(this, QStringLiteral("txtUser"), QString(), 2300, y + 30, 3900, 520);
        txtUser->setFrameShape(QFrame::Box);
        y += 640;
        // The caption before the address must stay free of the letter "w", since openSupportPage()
        // cuts the address out of this label's text at the first one.
        lblWeb = FormLook::label(this, QStringLiteral("lblWeb"),
                                 QStringLiteral("技术支持网址：") + setting(QStringLiteral("about_web"), "www.example.com"), 300, y,
                                 5900, 260);
        lblWeb->setCursor(Qt::PointingHandCursor);
        // A QLabel has no click signal, so the form watches the label's events in eventFilter().
        lblWeb->installEventFilter(this);
        FormLook::label(this, QStringLiteral("lblMail"), QStringLiteral("电子邮件：") + setting(QStringLiteral("about_mail"), ""), 300,
                        y + 260, 5900, 260);
        FormLook::label(this, QStringLiteral("lblTel"), QStringLiteral("联系电话：") + setting(QStringLiteral("about_tel"), ""), 300,
                        y + 520, 5900, 260);
        y += 800;
        for (int i = 1; i <= 3; ++i, y += 240)
            FormLook::label(this, QStringLiteral("lblNotice_%1").arg(i),
                            setting(QStringLiteral("about_notice%1").arg(i),
                                    i == 1 ? "未经授权，不得复制本软件的全部或部分。" : ""),
                            300, y, 5900, 240);

        cmdOK = new KVTbutton::Button(this);
        cmdOK->setObjectName(QStringLiteral("cmdOK"));
        cmdOK->setCaption(QStringLiteral("确定(&D)"));
        FormLook::setTwips(cmdOK, 5000, 4380, 1200, 380);
        connect(cmdOK, &KVTbutton::Button::Click, this, [this] { closeForm(); });
    }

    void start() override
    {
        // Done before show(), so no click can reach openSupportPage(), which uses link(), ahead of
        // it.
        loadLink();
        lblVersion->setText(QStringLiteral("V 6.2"));
        // Two lines in one label: a space and the user, then two spaces and the computer. The test
        // compares these spaces exactly.
        txtUser->setText(QStringLiteral(" ") + userName() + QStringLiteral("\n  ")
                         + known(QSysInfo::machineHostName().left(255)));
        show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The release of any mouse button counts. The event is not consumed but still goes on to
        // the base class.
        if (watched == lblWeb && event->type() == QEvent::MouseButtonRelease)
            openSupportPage();
        return ComponentForm::eventFilter(watched, event);
    }

private:
    void openSupportPage()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        // The address from its first "w" on (without its scheme).
        const QString text = lblWeb->text();
        const int w = text.indexOf(QLatin1Char('w'));
        say(QString::fromLatin1(HubLabel::Call), Variant(int(link()->hwnd())),
            Variant(QStringLiteral("PlumeNetBrowSer.clsNetBrowSer")), Variant(w < 0 ? QString() : text.mid(w)));
        closeForm();
    }

    // Kept because start() fills the first two labels and the click handling needs the third; the
    // remaining labels never change after construction.
    QLabel *lblVersion = nullptr;
    QLabel *txtUser = nullptr;
    QLabel *lblWeb = nullptr;
    KVTbutton::Button *cmdOK = nullptr;
};

} // namespace

// The form class is local to this file, so this call is what makes it creatable by name; it must
// come before the first create.
void registerPlumeSysAbout()
{
    registerForm<FrmSysAbout>(QStringLiteral("PlumeSysAbout.clsSysAbout"));
}
