// The operations log writer ("操作日志后台"): a background window that
// records logins, the opening and closing of work windows and leaving the
// system in the table Use, then says WorkEnd.

#include "operationslog.h"

#include "common/moften.h"
#include "platform/messagebox.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QHash>
#include <QTimer>

#include <cstdio>

namespace {

const QString kCaption = QStringLiteral("操作日志后台");

// Windows whose opening and closing are not recorded.
bool excluded(const QString &caption)
{
    static const QStringList list = {QStringLiteral("系统登录"),     QStringLiteral("提醒时刻后台"),
                                     QStringLiteral("潭云舟提醒时刻"), QStringLiteral("办公网络平台"),
                                     QStringLiteral("客户端通讯器"),   QStringLiteral("启动默认启动程序")};
    return list.contains(caption);
}

class frmHandleLog : public ComponentForm
{
public:
    frmHandleLog() : ComponentForm(Kind::Background, nullptr, Qt::Tool | Qt::FramelessWindowHint)
    {
        setObjectName(QStringLiteral("frmHandleLog"));
        setWindowTitle(kCaption);
        TimerExit.setObjectName(QStringLiteral("TimerExit"));
        TimerExit.setInterval(500);
        TimerExit.setSingleShot(true);
        QObject::connect(&TimerExit, &QTimer::timeout, this, [this] { closeForm(); });
    }

    void start() override
    {
        resize(0, 0);
        loadLink();
        show();
    }

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override
    {
        if (HubLabel::is(label, HubLabel::Login)) {
            if (one.toNumber() == 1)
                record(QStringLiteral("系统登录"));
        } else if (HubLabel::is(label, HubLabel::Start)) {
            const QString caption = three.toText();
            if (!excluded(caption)) {
                m_open.insert(one.toInt32(), caption);
                record(QStringLiteral("打开") + caption + QStringLiteral("窗口"));
            }
        } else if (HubLabel::is(label, HubLabel::Bye)) {
            const auto it = m_open.find(one.toInt32());
            if (it != m_open.end()) {
                const QString caption = it.value();
                m_open.erase(it);
                record(QStringLiteral("关闭") + caption + QStringLiteral("窗口"));
            }
        } else if (HubLabel::is(label, HubLabel::Exit)) {
            // The launcher ends the process right after leaving the system:
            // the leaving is written now, before the timer.
            if (two.toText().toUpper() == QLatin1String("EXIT")) {
                recordLeaving();
                TimerExit.start();
            }
        }
    }

    void onClosing() override
    {
        TimerExit.stop();
        recordLeaving();
        m_open.clear();
    }

private:
    void recordLeaving()
    {
        if (m_leavingWritten)
            return;
        m_leavingWritten = true;
        record(QStringLiteral("退出系统"));
    }

    void record(const QString &title)
    {
        clsMemory *memo = this->memo();
        if (!memo || title.isEmpty())
            return;
        const QString name = memo->Sys(HubSys::OperatorName).toText();
        if (name.isEmpty())
            return;
        try {
            OperationsLog::Write(name, memo->Sys(HubSys::CompanyName).toText(), title, vb::now());
        } catch (const DataError &e) {
            // A background writer has no window to show it in; the work of the
            // operator goes on.
            std::fprintf(stderr, "操作日志没有写入：%s\n", e.message().toLocal8Bit().constData());
            return;
        }
        // Also while closing (the leaving), so the viewer follows.
        memo->Say(QString::fromLatin1(HubLabel::WorkEnd), QString(), QString(), QString());
    }

    QHash<int, QString> m_open;
    QTimer TimerExit;
    bool m_leavingWritten = false;
};

} // namespace

void registerPlumeHandleLog()
{
    registerForm<frmHandleLog>(QStringLiteral("PlumeHandleLog.clsHandleLog"));
}
