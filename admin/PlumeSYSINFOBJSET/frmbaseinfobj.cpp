// The stock alarm switch ("报警设置"): starts the stock alarm program or asks
// it to close. The program is running while a window titled "报警程序"
// exists.

#include "common/formlook.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "platform/windowhandles.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"

#include <QCheckBox>
#include <QGroupBox>

namespace {

constexpr qint64 kBack = 0xFFCF80;
// This title is the only sign by which the alarm is recognised. If it differed from the real
// window's title, the box would open unticked and a ticked OK would start the alarm again.
const QString kAlarmTitle = QStringLiteral("报警程序");

// Keeps no record of the alarm's state: it looks for the alarm's window on opening and, if the box
// is ticked, once more at the click.
class FrmBaseInfoBJ : public ComponentForm
{
public:
    FrmBaseInfoBJ() : ComponentForm(Kind::Work, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    {
        FormLook::fixedWindow(this, QStringLiteral("FrmBaseInfoBJ"), QStringLiteral("报警设置"), 4050, 1830, kBack);
        auto *frame = new QGroupBox(this);
        frame->setObjectName(QStringLiteral("Frame1"));
        FormLook::setTwips(frame, 120, 60, 3780, 900);
        Check1 = new QCheckBox(QStringLiteral("    启动库存报警"), frame);
        Check1->setObjectName(QStringLiteral("Check1"));
        FormLook::setTwips(Check1, 600, 300, 2800, 360);
        cmdOK = new KVTbutton::Button(this);
        cmdOK->setObjectName(QStringLiteral("cmdOK"));
        cmdOK->setCaption(QStringLiteral("确定(&D)"));
        FormLook::setTwips(cmdOK, 2700, 1080, 1200, 380);
        connect(cmdOK, &KVTbutton::Button::Click, this, [this] { cmdOK_Click(); });
    }

    void start() override
    {
        loadLink();
        Check1->setChecked(WindowHandles::findWindowByTitle(kAlarmTitle) != nullptr);
        show();
    }

private:
    void cmdOK_Click()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        if (Check1->isChecked()) {
            // The alarm may have started since the window opened, so it is looked for again and a
            // running one is not started twice.
            if (!WindowHandles::findWindowByTitle(kAlarmTitle))
                say(QString::fromLatin1(HubLabel::Call), Variant(int(link()->hwnd())),
                    Variant(QStringLiteral("Plumebj.clsbj")), Variant(QStringLiteral("baseinfobj")));
        } else {
            // Said whether or not an alarm is running; the switch does not check first.
            say(QString::fromLatin1(HubLabel::CLOSEBJ));
        }
        closeForm();
    }

    QCheckBox *Check1 = nullptr;
    KVTbutton::Button *cmdOK = nullptr;
};

} // namespace

void registerPlumeSYSINFOBJSET()
{
    // The registered name is PlumeBaseInfoBJ, unlike the name of this function, and scripts create
    // the form by the registered one.
    registerForm<FrmBaseInfoBJ>(QStringLiteral("PlumeBaseInfoBJ.clsbaseInfoBJ"));
}
