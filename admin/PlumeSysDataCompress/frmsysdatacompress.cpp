// The compaction request ("数据库压缩"): writes compact.tmp holding "1" into
// the program folder; the start-up component compacts the database at the
// next start.

#include "common/formlook.h"
#include "common/moften.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "platform/messagebox.h"
#include "core/PlumeMemory/componentform.h"

#include <QSaveFile>
#include <QTextEdit>

namespace {

constexpr qint64 kBack = 0xFFC0CA;

// Only leaves a request behind; no compaction runs while this window is open.
class FrmSysDataCompress : public ComponentForm
{
public:
    FrmSysDataCompress() : ComponentForm(Kind::Work, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    {
        FormLook::fixedWindow(this, QStringLiteral("FrmSysDataCompress"), QStringLiteral("数据库压缩"), 4740, 3120, kBack, FormLook::MinimiseButton::Hidden);
        Text1 = new QTextEdit(this);
        Text1->setObjectName(QStringLiteral("Text1"));
        Text1->setReadOnly(true);
        QFont f = Text1->font();
        f.setPointSize(12);
        Text1->setFont(f);
        Text1->setPlainText(QStringLiteral(
            "     数据库压缩是为了解决本系统数据库的空间利用率，当您发现本系统的运行速度变慢或者您有一段时间未曾做此操作，"
            "请进行这项操作。它不会花费太多的时间，更不会令贵公司的数据丢失。我们建议每个星期做一次数据库压缩。"));
        FormLook::setTwips(Text1, 120, 120, 4440, 2250);
        cmdOK = new KVTbutton::Button(this);
        cmdOK->setObjectName(QStringLiteral("cmdOK"));
        cmdOK->setCaption(QStringLiteral("压 缩(&O)"));
        FormLook::setTwips(cmdOK, 1800, 2520, 1260, 400);
        cmdCancel = new KVTbutton::Button(this);
        cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
        cmdCancel->setCaption(QStringLiteral("取 消(&C)"));
        FormLook::setTwips(cmdCancel, 3300, 2520, 1260, 400);
        connect(cmdOK, &KVTbutton::Button::Click, this, [this] { cmdOK_Click(); });
        // Closing this way writes nothing, and a request made earlier stays in place.
        connect(cmdCancel, &KVTbutton::Button::Click, this, [this] { closeForm(); });
    }

private:
    // Writes the request and closes the window on success. The file name is added straight to
    // GetAppPath, so that path has to end with a separator.
    void cmdOK_Click()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        // Written whole under a temporary name and renamed over any earlier
        // request, so the start-up never reads half a file.
        QSaveFile file(mOften::GetAppPath() + QStringLiteral("compact.tmp"));
        // The steps run in order and stop at the first failure. The text is three bytes, 1, CR and
        // LF, so any other count is a short write. Without a successful commit QSaveFile drops its
        // temporary file, and an earlier compact.tmp stays as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write("1\r\n") != 3 || !file.commit()) {
            mOften::SayNotDone(file.errorString());
            // The window stays open, so the user can try again.
            return;
        }
        closeForm();
    }

    QTextEdit *Text1 = nullptr;
    KVTbutton::Button *cmdOK = nullptr;
    KVTbutton::Button *cmdCancel = nullptr;
};

} // namespace

// Must run before the form can be created by this name.
void registerPlumeSysDataCompress()
{
    registerForm<FrmSysDataCompress>(QStringLiteral("PlumeSysDataCompress.clsSysdataCompress"));
}
