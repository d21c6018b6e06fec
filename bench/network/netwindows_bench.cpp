// The network windows on large tables, each against the bare query of the
// same rows, in the same run:
//
//   InboxOpen      the information inbox opened on all categories, over
//                  100,000 Net_Message rows of which 5,000 are information
//                  items (some with blanks around their Tag)
//   InboxFloor     the inbox's query alone, its rows read
//   SupportList    the support window's list of this unit's 2,000 answers
//   SupportFloor   that query alone
//   IcqNext        ">>" in the instant messages over 10,000 Net_icq rows
//                  (the rows read again, the message found, marked, shown)
//   IcqHistory     the history page over the same rows
//   IcqFloor       the bare query of the 10,000 rows
//   PageOpen       a 1 MB page file opened in the browser control
//   PageFloor      the same page's text handed to QTextBrowser::setHtml
//
// Goals: the inbox and support lists at most twice their floor and under
// 100 ms; ">>" and the history at most three times theirs and under 100 ms;
// the page at most 1.5 times setHtml.

#include "bench/support/benchsupport.h"
#include "bench/support/ledger.h"
#include "network/NetMessageList/messagelist.h"
#include "platform/WebBrowser/webbrowser.h"
#include "platform/progid.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeSuperData/connection.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTextBrowser>
#include <benchmark/benchmark.h>

void registerPlumeNetTotalInfo();
void registerPlumeICQ();

namespace {

const QString kSupportSql = QStringLiteral("SELECT rq, unit, head, heart, unitid, address, tag, lx, myid, netid, netmc, "
                                           "rowid FROM Net_Message WHERE trim(Tag) = 'get_help' AND ToUnitID = ? "
                                           "ORDER BY rowid");
QString pagePath;
QString pageText;
clsMemory *hub = nullptr;

// Creates a window with a tag in its hand-over record, as the launcher does.
QObject *create(const QString &progId, const QString &tag = QString())
{
    hub->SetStore(0, 0, tag);
    return ProgIdRegistry::create(progId);
}

void makeFixtures()
{
    const int messages = Bench::sized(100000, 4000);
    const int icq = Bench::sized(10000, 400);
    const QString home = Bench::useHome(Bench::dataDir() + QStringLiteral("/netwindows"), true);
    auto cn = ProcessConnection::get();
    {
        Transaction tx(*cn);
        const char *kinds[] = {"message_zh", "message_hy", "message_gs", "message_sport"};
        for (int i = 0; i < messages; ++i) {
            // One in twenty an information item, one in fifty an answer to
            // this unit, one in fifty to another; the rest mail.
            QString tag = QStringLiteral("get_email"), to = QStringLiteral("U9");
            if (i % 20 == 0)
                tag = i % 60 == 0 ? QStringLiteral(" message ") : QStringLiteral("message");
            else if (i % 50 == 1)
                tag = QStringLiteral("get_help"), to = QStringLiteral("U1");
            else if (i % 50 == 2)
                tag = QStringLiteral(" get_help"), to = QStringLiteral("U2");
            cn->Execute(QStringLiteral("INSERT INTO Net_Message (MyID, Tag, lx, Head, Heart, Rq, unit, ToUnitID, address) "
                                       "VALUES (?, ?, ?, ?, ?, '2026-01-05 10:00:00', '总部', ?, '')"),
                        {QStringLiteral("m%1").arg(i), tag, QString::fromLatin1(kinds[i % 4]),
                         QStringLiteral("标题%1").arg(i), QStringLiteral("第%1条的正文，写了几句话。").arg(i), to});
        }
        for (int i = 0; i < icq; ++i)
            cn->Execute(QStringLiteral("INSERT INTO Net_icq (MyId, unit, netmc, username, Text, Date, read) "
                                       "VALUES (?, '乙公司', '总部', '李', ?, '2026-01-05 10:00:00', '已读')"),
                        {QStringLiteral("i%1").arg(i), QStringLiteral("第%1条消息").arg(i)});
        tx.commit();
    }
    // A page of about 1 MB: headings, a table, lists and paragraphs.
    QString html = QStringLiteral("<html><head><title>大页</title></head><body>");
    for (int i = 0; html.size() < 500000; ++i)
        html += QStringLiteral("<h3>第%1节</h3><p>这是一段<b>正文</b>，<font color=red>颜色</font>与"
                               "<a href='#x%1'>链接</a>。</p><ul><li>一</li><li>二</li></ul>"
                               "<table border=1><tr><td>甲</td><td>%1</td></tr></table>")
                    .arg(i);
    html += QStringLiteral("</body></html>");
    pageText = html;
    pagePath = home + QStringLiteral("/big.htm");
    QFile f(pagePath);
    f.open(QIODevice::WriteOnly);
    f.write(html.toUtf8());
    registerPlumeNetTotalInfo();
    registerPlumeICQ();
    static clsMemory process;
    hub = &process;
}

void closeObject(QObject *object)
{
    if (auto *c = qobject_cast<ComponentObject *>(object); c && c->form())
        c->form()->closeForm();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

qint64 readAll(const QString &sql, const VariantList &params = {})
{
    return ProcessConnection::get()->forEachRow(sql, params, [](const VariantList &r) {
        benchmark::DoNotOptimize(r);
        return true;
    });
}

void InboxOpen(benchmark::State &state)
{
    for (auto _ : state) {
        QObject *object = create(QStringLiteral("PlumeNetTotalInfo.clsNetTotalInfo"), QStringLiteral("message_zh"));
        state.PauseTiming();
        closeObject(object);
        state.ResumeTiming();
    }
}

void InboxFloor(benchmark::State &state)
{
    for (auto _ : state)
        readAll(QStringLiteral("SELECT rq, unit, head, netid, address, tag, lx, myid, rowid FROM Net_Message "
                               "WHERE trim(Tag) = 'message' ORDER BY rowid"));
}

void SupportList(benchmark::State &state)
{
    QWidget host;
    MessageList list(&host, QStringLiteral("Grid1"),
                     {{QStringLiteral("rq"), QStringLiteral("日期"), 1500},
                      {QStringLiteral("unit"), QStringLiteral("单位"), 1500},
                      {QStringLiteral("head"), QStringLiteral("标题"), 3000},
                      {QStringLiteral("heart"), QString(), 0}, {QStringLiteral("unitid"), QString(), 0},
                      {QStringLiteral("address"), QString(), 0}, {QStringLiteral("tag"), QString(), 0},
                      {QStringLiteral("lx"), QString(), 0}, {QStringLiteral("myid"), QString(), 0},
                      {QStringLiteral("netid"), QString(), 0}, {QStringLiteral("netmc"), QString(), 0}},
                     200);
    for (auto _ : state)
        list.load(kSupportSql, {QStringLiteral("U1")});
}

void SupportFloor(benchmark::State &state)
{
    for (auto _ : state)
        readAll(kSupportSql, {QStringLiteral("U1")});
}

QWidget *icqWindow(QObject *object)
{
    auto *c = qobject_cast<ComponentObject *>(object);
    return c ? c->form() : nullptr;
}

void IcqNext(benchmark::State &state)
{
    QObject *object = create(QStringLiteral("PlumeICQ.clsICQ"));
    auto *next = icqWindow(object)->findChild<QAbstractButton *>(QStringLiteral("cmdNext"));
    auto *prev = icqWindow(object)->findChild<QAbstractButton *>(QStringLiteral("cmdPrev"));
    for (auto _ : state) {
        state.PauseTiming();
        prev->click(); // from the last row back to the one before
        state.ResumeTiming();
        next->click();
    }
    closeObject(object);
}

void IcqHistory(benchmark::State &state)
{
    QObject *object = create(QStringLiteral("PlumeICQ.clsICQ"));
    auto *history = icqWindow(object)->findChild<QAbstractButton *>(QStringLiteral("picButton_2"));
    for (auto _ : state)
        history->click();
    closeObject(object);
}

void IcqFloor(benchmark::State &state)
{
    for (auto _ : state)
        readAll(QStringLiteral("SELECT rowid, MyId, unit, netmc, username, Text, Date, read FROM Net_icq ORDER BY rowid"));
}

void PageOpen(benchmark::State &state)
{
    WebBrowser browser;
    for (auto _ : state) {
        browser.Navigate(pagePath);
        state.PauseTiming();
        browser.clear();
        state.ResumeTiming();
    }
}

void PageFloor(benchmark::State &state)
{
    QTextBrowser browser;
    for (auto _ : state) {
        browser.setHtml(pageText);
        state.PauseTiming();
        browser.clear();
        state.ResumeTiming();
    }
}

BENCHMARK(InboxOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(InboxFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SupportList)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SupportFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(IcqNext)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(IcqHistory)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(IcqFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PageOpen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PageFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    makeFixtures();
    Bench::ratioGoal("network/inbox-open", "InboxOpen", "InboxFloor", 2);
    Bench::timeGoal("network/inbox-open", "InboxOpen", 100);
    Bench::ratioGoal("network/support-list", "SupportList", "SupportFloor", 2);
    Bench::timeGoal("network/support-list", "SupportList", 100);
    Bench::ratioGoal("network/icq-next", "IcqNext", "IcqFloor", 3);
    Bench::timeGoal("network/icq-next", "IcqNext", 100);
    Bench::ratioGoal("network/icq-history", "IcqHistory", "IcqFloor", 3);
    Bench::timeGoal("network/icq-history", "IcqHistory", 100);
    Bench::ratioGoal("network/page-open", "PageOpen", "PageFloor", 1.5);
    return Bench::run(argc, argv);
}
