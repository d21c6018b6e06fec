// The browser window ("浏览器"): the publishers' pages, the program folder's
// pages, the supplier's pages and any typed address, in the suite's own
// browser control.

#include "platform/WebBrowser/webbrowser.h"
#include "platform/installation.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kProgId = QStringLiteral("PlumeNetBrowSer.clsNetBrowSer");
const QString kCaption = QStringLiteral("浏览器");
const QString kPickTitle = QStringLiteral("请选择....");

// An address reaches the browser control along two paths: navigate() loads m_startingAddress,
// which the caller's tag or the 转到 button sets, and addressChosen() loads what was picked or
// typed. Once a page is reached, navigateComplete() puts its location at the front of the address
// list. Two flags keep the combo boxes' signals from acting while the code itself changes their
// contents.
class FrmNetBrowSer : public ComponentForm
{
public:
    FrmNetBrowSer() : ComponentForm(Kind::Work)
    {
        setObjectName(QStringLiteral("FrmNetBrowSer"));
        setWindowTitle(kCaption);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);

        m_toolbar = new QToolBar(this);
        m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
        // The key is both the action's object name and what toolbarClicked() compares, so a key
        // changed here must be changed there as well.
        const struct
        {
            const char *key;
            const char *text;
        } buttons[] = {{"Back", "后退"},    {"Forward", "前进"}, {"Stop", "停止"}, {"Refresh", "刷新"},
                       {"Home", "主页"},    {"Search", "转到"}, {"Close", "关闭"}};
        for (const auto &b : buttons) {
            QAction *a = m_toolbar->addAction(QString::fromUtf8(b.text));
            a->setObjectName(QString::fromLatin1(b.key));
            // A copy of its own for the lambda, which outlives this local table.
            const QString key = QString::fromLatin1(b.key);
            connect(a, &QAction::triggered, this, [this, key] { toolbarClicked(key); });
        }
        // The hidden choosers: another unit's copy of a page, and the
        // network information pages by category and title.
        m_cboUnit = hiddenChooser(QStringLiteral("cboUnit"));
        m_cboCategory = hiddenChooser(QStringLiteral("cboCategory"));
        m_cboTitle = hiddenChooser(QStringLiteral("cboTitle"));
        // activated comes only from a choice by the user, so filling the unit list loads nothing.
        // The two choosers below use currentTextChanged, which changes made by code fire too.
        connect(m_cboUnit, &QComboBox::activated, this, [this] { unitChosen(); });
        // Leaving the unit box empty puts the first unit's name back; setting the text this way
        // does not load a page.
        connect(m_cboUnit->lineEdit(), &QLineEdit::editingFinished, this, [this] {
            if (m_cboUnit->currentText().isEmpty() && m_cboUnit->count() > 0)
                m_cboUnit->setEditText(m_cboUnit->itemText(0));
        });
        connect(m_cboCategory, &QComboBox::currentTextChanged, this, [this] { categoryChanged(); });
        connect(m_cboTitle, &QComboBox::currentTextChanged, this, [this] { titleChanged(); });
        layout->addWidget(m_toolbar);

        auto *strip = new QWidget(this);
        auto *stripLayout = new QHBoxLayout(strip);
        stripLayout->setContentsMargins(4, 2, 4, 2);
        auto *label = new QLabel(QStringLiteral("地址(&D):"), strip);
        label->setObjectName(QStringLiteral("lblAddress"));
        m_address = new QComboBox(strip);
        m_address->setObjectName(QStringLiteral("cboAddress"));
        m_address->setEditable(true);
        // Qt adds no typed text by itself; navigate() and navigateComplete() alone maintain the
        // list, which keeps it free of repeats.
        m_address->setInsertPolicy(QComboBox::NoInsert);
        label->setBuddy(m_address);
        stripLayout->addWidget(label);
        stripLayout->addWidget(m_address, 1);
        layout->addWidget(strip);
        connect(m_address, &QComboBox::activated, this, [this] { addressChosen(); });
        connect(m_address->lineEdit(), &QLineEdit::returnPressed, this, [this] { addressChosen(); });

        m_browser = new WebBrowser(this);
        m_browser->setObjectName(QStringLiteral("WebBrowser1"));
        layout->addWidget(m_browser, 1);
        // The caption shows the working text while the control is busy and goes back to the page's
        // name afterwards.
        connect(m_browser, &WebBrowser::busyChanged, this, [this](bool busy) {
            setWindowTitle(busy ? QStringLiteral("正在工作...") : m_browser->LocationName());
        });
        connect(m_browser, &WebBrowser::downloadComplete, this,
                [this] { setWindowTitle(m_browser->LocationName()); });
        connect(m_browser, &WebBrowser::navigateComplete, this, [this](const QString &) { navigateComplete(); });
        resize(800, 600);
    }

    void start() override
    {
        loadLink();
        // Has to come before tagStep(), which takes the address from this box when the caller gave
        // no tag.
        m_address->setEditText(Installation::setting(QStringLiteral("browser_start")));
        fillChoosers();
        showMaximized();
        tagStep();
    }

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override
    {
        if (HubLabel::is(label, HubLabel::Active)) {
            // A window already open is asked to come forward: it is restored, maximised and
            // raised, and then reads the hand-over record again, since the caller may want another
            // page. An Active message for another window ends here too and is not passed to the
            // base class.
            if (one.toInt32() == link()->hwnd()) {
                showNormal();
                showMaximized();
                raise();
                activateWindow();
                tagStep();
            }
            return;
        }
        ComponentForm::onHubMessage(label, one, two, three);
    }

    void onClosing() override
    {
        m_browser->Stop();
        m_startingAddress.clear();
    }

private:
    QComboBox *hiddenChooser(const QString &name)
    {
        auto *c = new QComboBox(m_toolbar);
        c->setObjectName(name);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        // A widget in a toolbar is shown and hidden through the action that addWidget() returns,
        // so that action is hidden and not the combo box.
        QAction *a = m_toolbar->addWidget(c);
        a->setVisible(false);
        return c;
    }

    // The hand-over record again: a page, the address box's text, or (for
    // the inbox's "信息浏览") the page already there.
    void tagStep()
    {
        // Read afresh on each call, because the window may be activated again with a different
        // tag.
        link()->readStore();
        const QString tag = link()->CallTag();
        if (!tag.isEmpty() && tag != QStringLiteral("信息浏览"))
            m_startingAddress = tag;
        // 窗体调用 was stored as an address just above and is replaced here by the box's text. With
        // 信息浏览 neither condition holds, so the previous address stays; in a window just opened
        // that is empty, and navigate() does nothing.
        if (tag.isEmpty() || tag == QStringLiteral("窗体调用"))
            m_startingAddress = m_address->currentText();
        navigate();
    }

    void navigate()
    {
        if (m_startingAddress.isEmpty())
            return;
        // Keeps addressChosen() from starting a second load while the list and its text are being
        // changed.
        m_rewriting = true;
        if (m_address->findText(m_startingAddress, Qt::MatchExactly) < 0)
            m_address->addItem(m_startingAddress);
        m_address->setEditText(m_startingAddress);
        m_rewriting = false;
        m_browser->Navigate(m_startingAddress);
    }

    void addressChosen()
    {
        if (m_rewriting)
            return;
        // Leaves m_startingAddress alone: the unit and title choosers go on working with the
        // address last set by the tag or the 转到 button.
        m_browser->Navigate(m_address->currentText());
    }

    // The list is a history, most recent first, without repeats.
    void navigateComplete()
    {
        setWindowTitle(m_browser->LocationName());
        const QString location = m_browser->LocationURL();
        m_rewriting = true;
        // The old entry is removed before the new one goes in front. From A, B, C, arriving at C
        // gives C, A, B.
        const int at = m_address->findText(location, Qt::MatchExactly);
        if (at >= 0)
            m_address->removeItem(at);
        m_address->insertItem(0, location);
        // Shows the location actually reached, which may differ from the address asked for.
        m_address->setCurrentIndex(0);
        m_rewriting = false;
    }

    void toolbarClicked(const QString &key)
    {
        if (key == QLatin1String("Back")) {
            m_browser->GoBack();
        } else if (key == QLatin1String("Forward")) {
            m_browser->GoForward();
        } else if (key == QLatin1String("Refresh")) {
            m_browser->Refresh();
        } else if (key == QLatin1String("Home")) {
            const QString home = Installation::setting(QStringLiteral("browser_home"));
            // Without a configured home page the button does nothing.
            if (!home.isEmpty())
                m_browser->Navigate(home);
        } else if (key == QLatin1String("Search")) {
            // Unlike Enter in the address box, this also makes the typed address the starting
            // address for the choosers.
            m_startingAddress = m_address->currentText();
            navigate();
        } else if (key == QLatin1String("Stop")) {
            m_browser->Stop();
            setWindowTitle(m_browser->LocationName());
        } else if (key == QLatin1String("Close")) {
            closeForm();
        }
    }

    // ---- the hidden choosers
    void fillChoosers()
    {
        auto cn = ProcessConnection::get();
        m_units.clear();
        // Grouping by both columns gives one entry per pair of name and address, however many
        // units share it.
        cn->forEachRow(QStringLiteral("SELECT Netmc, Address FROM Login_Unit GROUP BY Netmc, Address ORDER BY Netmc"),
                       {}, [&](const VariantList &r) {
                           m_units.append({r.at(0).toText(), r.at(1).toText()});
                           m_cboUnit->addItem(r.at(0).toText());
                           return true;
                       });
        m_cboUnit->setEditText(shared(HubSys::NetworkName));
        QStringList categories;
        cn->forEachRow(QStringLiteral("SELECT lx FROM Net_Message WHERE Tag = '网络信息' ORDER BY rowid"), {},
                       [&](const VariantList &r) {
                           // Repeats are dropped here and not in the query, so that the categories
                           // keep the order in which they first occur in the table.
                           if (!categories.contains(r.at(0).toText()))
                               categories << r.at(0).toText();
                           return true;
                       });
        m_cboCategory->addItems(categories);
        // With categories present, the change of the category box's text runs categoryChanged(),
        // which fills the titles; without them both boxes are just cleared.
        if (categories.isEmpty()) {
            m_cboCategory->setEditText(QString());
            m_cboTitle->setEditText(QString());
        } else {
            m_cboCategory->setCurrentIndex(0);
        }
    }

    void unitChosen()
    {
        const QString name = m_cboUnit->currentText();
        for (const auto &u : std::as_const(m_units))
            if (u.first == name) {
                // Works on a copy, so the starting address stays whole for the next choice. Taking
                // out the program folder turns a local page into a path relative to it, which is
                // then asked of the chosen unit's address on port 7088.
                QString page = m_startingAddress;
                page.remove(Installation::programFolderWithSeparator());
                m_browser->Navigate(QStringLiteral("http://") + u.second + QStringLiteral(":7088/") + page);
                return;
            }
    }

    void categoryChanged()
    {
        // Clearing, adding and setting the text can each fire titleChanged(); while the flag is
        // set, that only adjusts the width and runs no query.
        m_fillingTitles = true;
        m_cboTitle->clear();
        ProcessConnection::get()->forEachRow(
            QStringLiteral("SELECT Head FROM Net_Message WHERE Tag = '网络信息' AND lx = ? ORDER BY rowid"),
            {m_cboCategory->currentText()}, [&](const VariantList &r) {
                m_cboTitle->addItem(r.at(0).toText());
                return true;
            });
        // The first title added becomes the current one, so the prompt is written over it after
        // the list is filled.
        m_cboTitle->setEditText(kPickTitle);
        m_fillingTitles = false;
        sizeTitleChooser();
    }

    void titleChanged()
    {
        // Done before the flag is tested, so the width follows the text even while the titles are
        // being filled.
        sizeTitleChooser();
        if (m_fillingTitles)
            return;
        int rows = 0;
        ProcessConnection::get()->forEachRow(
            QStringLiteral("SELECT count(*) FROM Net_Message WHERE Tag = '网络信息' AND lx = ? AND Head = ?"),
            {m_cboCategory->currentText(), m_cboTitle->currentText()}, [&](const VariantList &r) {
                rows = r.at(0).toInt32();
                return false;
            });
        // Typing gets here as well as picking: a half-typed title counts 0 rows and loads nothing,
        // and so does a title that two rows of the category share. The starting address must be
        // set too.
        if (rows == 1 && !m_startingAddress.isEmpty())
            m_browser->Navigate(m_startingAddress);
    }

    // 120 twips a Latin letter, 240 any other, plus 100; 1500 when empty;
    // at most the window's width less the chooser's left edge and 225.
    void sizeTitleChooser()
    {
        const QString text = m_cboTitle->currentText();
        int twips = 1500;
        if (!text.isEmpty()) {
            twips = 100;
            // The prompt 请选择.... has three wide and four Latin characters: 100 + 720 + 480 = 1300
            // twips, or 86 pixels after the division by 15.
            for (const QChar c : text)
                twips += c.unicode() < 128 ? 120 : 240;
        }
        // The window's sizes are in pixels, at 15 twips each. With a width of 800 and the chooser
        // at 300 the limit is 12000 - 4500 - 225 = 7275 twips, or 485 pixels.
        twips = qMin(twips, width() * 15 - m_cboTitle->x() * 15 - 225);
        // The limit turns negative when the chooser starts at or beyond the right edge; the width
        // is then 0.
        m_cboTitle->setFixedWidth(qMax(0, twips / 15));
        // Gives the full title even where the limit has cut the box short.
        m_cboTitle->setToolTip(text);
    }

    QToolBar *m_toolbar = nullptr;
    QComboBox *m_address = nullptr;
    QComboBox *m_cboUnit = nullptr;
    QComboBox *m_cboCategory = nullptr;
    QComboBox *m_cboTitle = nullptr;
    WebBrowser *m_browser = nullptr;
    QList<QPair<QString, QString>> m_units; // network name, address
    // The address navigate() loads, and the base for the unit and title choosers. Following links
    // does not change it; closing empties it.
    QString m_startingAddress;
    // True while code changes the address list; addressChosen() then returns at once.
    bool m_rewriting = false;
    // True while the titles are being refilled; titleChanged() then loads nothing.
    bool m_fillingTitles = false;
};

} // namespace

void registerPlumeNetBrowSer()
{
    registerForm<FrmNetBrowSer>(kProgId);
}
