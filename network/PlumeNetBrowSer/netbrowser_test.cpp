#include "platform/installation.h"
#include "scenariofixture.h"
#include "testenv.h"

#include <QComboBox>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

void registerPlumeNetBrowSer();

namespace {

struct BrowserTest : ScenarioFixture
{
    void SetUp() override
    {
        registerPlumeNetBrowSer();
        page("pagea.htm", "<html><head><title>甲页</title></head><body>甲</body></html>");
        page("pageb.htm", "<html><head><title>乙页</title></head><body>乙</body></html>");
    }
    void TearDown() override { qunsetenv("PLUME_BROWSER_START"); }
    static QString page(const QString &name, const QString &html = QString())
    {
        const QString path = Installation::programFile(name);
        if (!html.isEmpty()) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(html.toUtf8());
        }
        return path;
    }
    QWidget *form() { return runner.currentWindow(); }
    QString title()
    {
        TestEnv::waitUntil([&] { return form() && !form()->windowTitle().startsWith("正在"); });
        return form() ? form()->windowTitle() : QString();
    }
    QStringList entries()
    {
        QStringList out;
        if (auto *c = form()->findChild<QComboBox *>("cboAddress"))
            for (int i = 0; i < c->count(); ++i)
                out << c->itemText(i);
        return out;
    }
};

// A page file's path: shown, in the list; the same page twice keeps one
// entry at the top; an address typed and Enter; Back.
TEST_F(BrowserTest, APageFileAndTheAddressHistory)
{
    const QString a = page("pagea.htm"), b = page("PAGEB.HTM");
    run(QStringLiteral("create PlumeNetBrowSer.clsNetBrowSer \"%1\"\nwindow FrmNetBrowSer\nexpect-said Start * * 浏览器")
            .arg(a));
    EXPECT_EQ(title(), QStringLiteral("甲页"));
    EXPECT_EQ(entries(), QStringList{a});
    run(QStringLiteral("set cboAddress \"%1\"\ntype cboAddress {Enter}").arg(b));
    EXPECT_EQ(title(), QStringLiteral("乙页")); // found without regard to case
    EXPECT_EQ(entries(), (QStringList{b, a}));
    run(QStringLiteral("click Back"));
    EXPECT_EQ(title(), QStringLiteral("甲页"));
    EXPECT_EQ(entries(), (QStringList{a, b}));
    run(QStringLiteral("set cboAddress \"%1\"\nclick Search\nclick Close\nexpect-said Bye").arg(page("gone.htm")));
}

// "窗体调用" opens the address box's text (the start page setting); a fresh
// "信息浏览" opens nothing; an Active to the window opens the new tag's page.
TEST_F(BrowserTest, TheTagsOfTheCallers)
{
    qputenv("PLUME_BROWSER_START", page("pageb.htm").toUtf8());
    run(QStringLiteral("create PlumeNetBrowSer.clsNetBrowSer 窗体调用\nwindow FrmNetBrowSer"));
    EXPECT_EQ(title(), QStringLiteral("乙页"));
    run(QStringLiteral("close"));

    run(QStringLiteral("create PlumeNetBrowSer.clsNetBrowSer 信息浏览\nwindow FrmNetBrowSer"));
    EXPECT_EQ(title(), QStringLiteral("浏览器"));
    EXPECT_TRUE(entries().isEmpty());
}

} // namespace
