// The operations log writer ("操作日志后台"): a background window that
// records logins, the opening and closing of work windows and leaving the
// system in the table Use, then says WorkEnd. It writes inside the hub
// message that tells it, so it never waits there for a database that
// another program holds: the entries wait in memory and are written, in
// order, as soon as the database is free again, and the user is told once.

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
        m_retry.setInterval(RetryMs);
        QObject::connect(&m_retry, &QTimer::timeout, this, [this] { writeWaiting(); });
    }

    // How often entries that wait for the database are tried again.
    static constexpr int RetryMs = 250;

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
        m_retry.stop();
        // The last try may wait for the database as every write does.
        if (!m_waiting.isEmpty())
            write(true);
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
        m_waiting.append({name, memo->Sys(HubSys::CompanyName).toText(), title, vb::now()});
        writeWaiting();
    }

    void writeWaiting()
    {
        if (!m_waiting.isEmpty() && write(false)) {
            // Also while closing (the leaving), so the viewer follows.
            if (clsMemory *memo = this->memo())
                memo->Say(QString::fromLatin1(HubLabel::WorkEnd), QString(), QString(), QString());
        }
    }

    // Writes the waiting entries; true when they were written. A database
    // held by another program keeps them for the next try.
    bool write(bool wait)
    {
        try {
            OperationsLog::Write(m_waiting, wait);
        } catch (const DataError &e) {
            if (e.kind() == DataError::Kind::Busy && !wait) {
                m_retry.start();
                // Held by a write job of this process, whose dialog the user
                // watches: no word; held by another program: said once.
                if (!m_busyTold && !ProcessConnection::get()->claimed()) {
                    m_busyTold = true;
                    // After the message that brought the entry has gone round.
                    QTimer::singleShot(0, this, [this] {
                        if (!isClosing() && !m_waiting.isEmpty())
                            mOften::ShowMessageBox(QStringLiteral("数据库正被其他程序使用，操作日志将在数据库空闲后写入。"),
                                                   10, MsgStyle::Information, QStringLiteral("请注意"));
                    });
                }
                return false;
            }
            // A background writer has no window to show it in; the work of the
            // operator goes on.
            std::fprintf(stderr, "操作日志没有写入：%s\n", e.message().toLocal8Bit().constData());
            m_waiting.clear();
            m_retry.stop();
            return false;
        }
        m_waiting.clear();
        m_retry.stop();
        m_busyTold = false;
        return true;
    }

    QHash<int, QString> m_open;
    QList<OperationsLog::Entry> m_waiting;
    QTimer m_retry;
    bool m_busyTold = false;
    QTimer TimerExit;
    bool m_leavingWritten = false;
};

} // namespace

void registerPlumeHandleLog()
{
    registerForm<frmHandleLog>(QStringLiteral("PlumeHandleLog.clsHandleLog"));
}
