#include "scenario.h"
#include "testenv.h"

#include "platform/messagebox.h"
#include "platform/progid.h"
#include "shell/PlumeSuperData/clssuperdata.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

namespace {

const struct { const char *name; int code; } kAnswers[] = {
    {"OK", 1}, {"CANCEL", 2}, {"ABORT", 3}, {"RETRY", 4}, {"IGNORE", 5}, {"YES", 6}, {"NO", 7},
};

const struct { const char *name; Qt::Key key; } kKeys[] = {
    {"ENTER", Qt::Key_Return}, {"TAB", Qt::Key_Tab}, {"ESC", Qt::Key_Escape},
    {"BACKSPACE", Qt::Key_Backspace}, {"DELETE", Qt::Key_Delete}, {"UP", Qt::Key_Up},
    {"DOWN", Qt::Key_Down}, {"LEFT", Qt::Key_Left}, {"RIGHT", Qt::Key_Right}, {"HOME", Qt::Key_Home},
    {"END", Qt::Key_End},
};

bool matchesWindow(QWidget *w, const QString &name)
{
    return w->objectName().compare(name, Qt::CaseInsensitive) == 0 || w->windowTitle() == name;
}

} // namespace

ScenarioRunner::ScenarioRunner() : m_answerer(std::make_unique<ScriptedAnswerer>())
{
    m_create = [](const QString &progId, const QString &) { ProgIdRegistry::create(progId); };
    // Queries and action SQL go to the process's database by default.
    m_query = [](const QString &sql) {
        clsSuperData sd;
        sd.SetData(sql);
        auto rs = sd.Rs();
        QList<QStringList> rows;
        for (rs->MoveFirst(); rs->RecordCount() > 0 && !rs->Eof(); rs->MoveNext()) {
            QStringList row;
            for (int i = 0; i < rs->FieldCount(); ++i)
                row << rs->value(i).toText();
            rows << row;
        }
        return rows;
    };
    m_exec = [](const QString &sql) { ProcessConnection::get()->Execute(sql); };
}

ScenarioRunner::~ScenarioRunner() = default;

QStringList ScenarioRunner::splitArguments(const QString &line, bool *ok)
{
    QStringList out;
    QString cur;
    bool inQuote = false, have = false;
    for (int i = 0; i < line.size(); ++i) {
        QChar c = line.at(i);
        if (inQuote) {
            if (c == QLatin1Char('\\') && i + 1 < line.size()) {
                QChar n = line.at(++i);
                if (n == QLatin1Char('n'))
                    cur += QLatin1Char('\n');
                else if (n == QLatin1Char('r'))
                    cur += QLatin1Char('\r');
                else
                    cur += n;
            } else if (c == QLatin1Char('"')) {
                inQuote = false;
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuote = true;
            have = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (have)
                out << cur;
            cur.clear();
            have = false;
        } else {
            cur += c;
            have = true;
        }
    }
    if (have)
        out << cur;
    if (ok)
        *ok = !inQuote;
    return out;
}

QWidget *ScenarioRunner::currentWindow() const
{
    if (m_window.isEmpty())
        return nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (matchesWindow(w, m_window) && w->isVisible())
            return w;
    // Also child windows adopted by another window (work windows in the main window).
    for (QWidget *top : QApplication::topLevelWidgets())
        for (QWidget *w : top->findChildren<QWidget *>())
            if (w->isWindow() || w->windowType() == Qt::SubWindow)
                if (matchesWindow(w, m_window) && w->isVisible())
                    return w;
    for (QWidget *top : QApplication::topLevelWidgets())
        for (QWidget *w : top->findChildren<QWidget *>())
            if (w->objectName().compare(m_window, Qt::CaseInsensitive) == 0 && w->isVisible())
                return w;
    return nullptr;
}

QWidget *ScenarioRunner::findControl(const QString &name) const
{
    auto search = [&name](QWidget *root) -> QWidget * {
        if (!root)
            return nullptr;
        if (root->objectName() == name)
            return root;
        const auto all = root->findChildren<QWidget *>();
        for (QWidget *w : all)
            if (w->objectName() == name)
                return w;
        for (QWidget *w : all)
            if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return w;
        return nullptr;
    };
    if (QWidget *w = search(currentWindow()))
        return w;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            if (QWidget *w = search(top))
                return w;
    return nullptr;
}

QWidget *ScenarioRunner::waitForControl(const QString &name)
{
    QWidget *found = nullptr;
    TestEnv::waitUntil([&] { return (found = findControl(name)) != nullptr; }, m_timeoutMs);
    return found;
}

QString ScenarioRunner::controlText(QWidget *w) const
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *e = qobject_cast<QTextEdit *>(w))
        return e->toPlainText();
    if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        return e->toPlainText();
    if (auto *e = qobject_cast<QComboBox *>(w))
        return e->currentText();
    if (auto *e = qobject_cast<QLabel *>(w))
        return e->text();
    if (auto *e = qobject_cast<QAbstractButton *>(w))
        return e->text();
    // Our own controls expose Text or Caption properties.
    for (const char *p : {"Text", "text", "Caption", "caption"}) {
        QVariant v = w->property(p);
        if (v.isValid())
            return v.toString();
    }
    if (w->isWindow())
        return w->windowTitle();
    return QString();
}

ScenarioRunner::Result ScenarioRunner::run(const QString &script)
{
    Result r;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        bool ok = true;
        QStringList args = splitArguments(line, &ok);
        QString error = ok ? runLine(args) : QStringLiteral("unclosed quote");
        QCoreApplication::processEvents();
        if (!error.isEmpty()) {
            r.ok = false;
            r.line = i + 1;
            r.error = QStringLiteral("line %1: %2: %3").arg(i + 1).arg(line, error);
            return r;
        }
    }
    return r;
}

QString ScenarioRunner::runLine(const QStringList &args)
{
    const QString cmd = args.value(0).toLower();
    auto need = [&](int n) { return args.size() >= n + 1; };
    auto control = [&](QWidget **out) -> QString {
        *out = waitForControl(args.value(1));
        return *out ? QString() : QStringLiteral("no control named %1").arg(args.value(1));
    };
    QWidget *w = nullptr;

    if (cmd == QLatin1String("create")) {
        if (!need(1))
            return QStringLiteral("create needs a ProgID");
        try {
            m_create(args.at(1), args.value(2));
        } catch (const std::exception &e) {
            return QStringLiteral("creating %1 failed: %2").arg(args.at(1), QString::fromUtf8(e.what()));
        }
        return QString();
    }
    if (cmd == QLatin1String("window")) {
        if (!need(1))
            return QStringLiteral("window needs a name");
        m_window = args.at(1);
        return TestEnv::waitUntil([&] { return currentWindow() != nullptr; }, m_timeoutMs)
            ? QString() : QStringLiteral("no window %1").arg(args.at(1));
    }
    if (cmd == QLatin1String("set")) {
        if (!need(2))
            return QStringLiteral("set needs a control and a text");
        if (QString e = control(&w); !e.isEmpty())
            return e;
        const QString &t = args.at(2);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(t);
        else if (auto *e = qobject_cast<QTextEdit *>(w))
            e->setPlainText(t);
        else if (auto *e = qobject_cast<QPlainTextEdit *>(w))
            e->setPlainText(t);
        else if (auto *e = qobject_cast<QComboBox *>(w)) {
            if (e->isEditable())
                e->setEditText(t);
            else
                e->setCurrentIndex(e->findText(t));
        } else if (auto *e = qobject_cast<QLabel *>(w))
            e->setText(t);
        else if (!w->setProperty("Text", t) && !w->setProperty("text", t))
            return QStringLiteral("%1 has no text to set").arg(args.at(1));
        return QString();
    }
    if (cmd == QLatin1String("type")) {
        if (!need(2))
            return QStringLiteral("type needs a control and keys");
        if (QString e = control(&w); !e.isEmpty())
            return e;
        QWidget *target = w->focusProxy() ? w->focusProxy() : w;
        target->setFocus();
        const QString &keys = args.at(2);
        for (int i = 0; i < keys.size(); ++i) {
            if (keys.at(i) == QLatin1Char('{')) {
                int end = keys.indexOf(QLatin1Char('}'), i);
                if (end < 0)
                    return QStringLiteral("unclosed {");
                QString k = keys.mid(i + 1, end - i - 1).toUpper();
                Qt::Key key = Qt::Key_unknown;
                for (const auto &e : kKeys)
                    if (k == QLatin1String(e.name))
                        key = e.key;
                if (key == Qt::Key_unknown && k.startsWith(QLatin1Char('F')) && k.mid(1).toInt() >= 1)
                    key = Qt::Key(Qt::Key_F1 + k.mid(1).toInt() - 1);
                if (key == Qt::Key_unknown)
                    return QStringLiteral("unknown key {%1}").arg(k);
                QPointer<QWidget> guard(target);
                QTest::keyClick(target, key);
                if (!guard)
                    return QString();
                i = end;
            } else {
                QPointer<QWidget> guard(target);
                QChar ch = keys.at(i);
                if (ch.unicode() < 128)
                    QTest::keyClicks(target, QString(ch));
                else // characters without a key of their own arrive as text
                    QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
                if (!guard)
                    return QString();
            }
        }
        return QString();
    }
    if (cmd == QLatin1String("click") || cmd == QLatin1String("dblclick")) {
        if (!need(1))
            return QStringLiteral("%1 needs a control").arg(cmd);
        if (QString e = control(&w); !e.isEmpty())
            return e;
        if (!w->isEnabled())
            return QStringLiteral("%1 is disabled").arg(args.at(1));
        if (cmd == QLatin1String("dblclick"))
            QTest::mouseDClick(w, Qt::LeftButton);
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->click();
        else
            QTest::mouseClick(w, Qt::LeftButton);
        return QString();
    }
    if (cmd == QLatin1String("choose")) {
        if (!need(2))
            return QStringLiteral("choose needs a control and an entry");
        if (QString e = control(&w); !e.isEmpty())
            return e;
        if (auto *c = qobject_cast<QComboBox *>(w)) {
            int i = c->findText(args.at(2));
            if (i < 0)
                return QStringLiteral("no entry %1").arg(args.at(2));
            c->setCurrentIndex(i);
            emit c->activated(i);
            return QString();
        }
        if (auto *l = qobject_cast<QListWidget *>(w)) {
            auto items = l->findItems(args.at(2), Qt::MatchExactly);
            if (items.isEmpty())
                return QStringLiteral("no entry %1").arg(args.at(2));
            l->setCurrentItem(items.first());
            emit l->itemClicked(items.first());
            return QString();
        }
        if (auto *v = qobject_cast<QAbstractItemView *>(w)) {
            auto *model = v->model();
            auto hits = model ? model->match(model->index(0, 0), Qt::DisplayRole, args.at(2), 1, Qt::MatchExactly | Qt::MatchRecursive) : QModelIndexList();
            if (hits.isEmpty())
                return QStringLiteral("no entry %1").arg(args.at(2));
            v->setCurrentIndex(hits.first());
            emit v->clicked(hits.first());
            return QString();
        }
        return QStringLiteral("%1 is not a list").arg(args.at(1));
    }
    if (cmd == QLatin1String("check")) {
        if (!need(2))
            return QStringLiteral("check needs a control and 0 or 1");
        if (QString e = control(&w); !e.isEmpty())
            return e;
        auto *c = qobject_cast<QAbstractButton *>(w);
        if (!c)
            return QStringLiteral("%1 is not a check box").arg(args.at(1));
        bool want = args.at(2) != QLatin1String("0");
        if (c->isChecked() != want)
            c->click();
        return QString();
    }
    if (cmd == QLatin1String("answer")) {
        if (!need(1))
            return QStringLiteral("answer needs a code");
        bool isNumber = false;
        int code = args.at(1).toInt(&isNumber);
        if (!isNumber) {
            code = 0;
            for (const auto &a : kAnswers)
                if (args.at(1).toUpper() == QLatin1String(a.name))
                    code = a.code;
            if (!code)
                return QStringLiteral("unknown answer %1").arg(args.at(1));
        }
        m_answerer->answerNext(code);
        return QString();
    }
    if (cmd == QLatin1String("expect-message")) {
        if (!need(1))
            return QStringLiteral("expect-message needs a text");
        TestEnv::waitUntil([&] { return m_answerer->count() > m_checkedMessages; }, m_timeoutMs);
        if (m_answerer->count() <= m_checkedMessages)
            return QStringLiteral("no message was shown");
        const ShownMessage m = m_answerer->shown().at(m_checkedMessages++);
        if (m.prompt != args.at(1))
            return QStringLiteral("message was \"%1\"").arg(m.prompt);
        if (need(2) && m.title != args.at(2))
            return QStringLiteral("title was \"%1\"").arg(m.title);
        if (need(3) && m.style != args.at(3).toInt())
            return QStringLiteral("style was %1").arg(m.style);
        return QString();
    }
    if (cmd == QLatin1String("expect-no-message")) {
        QCoreApplication::processEvents();
        if (m_answerer->count() > m_checkedMessages)
            return QStringLiteral("a message was shown: \"%1\"").arg(m_answerer->shown().at(m_checkedMessages).prompt);
        return QString();
    }
    if (cmd == QLatin1String("expect-text")) {
        if (!need(2))
            return QStringLiteral("expect-text needs a control and a text");
        if (QString e = control(&w); !e.isEmpty())
            return e;
        QPointer<QWidget> g(w);
        TestEnv::waitUntil([&] { return !g || controlText(g) == args.at(2); }, 1000);
        if (!g)
            return QStringLiteral("%1 went away").arg(args.at(1));
        QString t = controlText(g);
        return t == args.at(2) ? QString() : QStringLiteral("text was \"%1\"").arg(t);
    }
    if (cmd == QLatin1String("expect-enabled") || cmd == QLatin1String("expect-visible")) {
        if (!need(2))
            return QStringLiteral("%1 needs a control and 0 or 1").arg(cmd);
        if (QString e = control(&w); !e.isEmpty())
            return e;
        bool want = args.at(2) != QLatin1String("0");
        bool have = cmd == QLatin1String("expect-enabled") ? w->isEnabled() : w->isVisible();
        return have == want ? QString() : QStringLiteral("%1 is %2").arg(args.at(1), have ? QStringLiteral("1") : QStringLiteral("0"));
    }
    if (cmd == QLatin1String("expect-window")) {
        if (!need(2))
            return QStringLiteral("expect-window needs a name and 0 or 1");
        bool want = args.at(2) != QLatin1String("0");
        auto exists = [&] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (t->isVisible() && matchesWindow(t, args.at(1)))
                    return true;
            for (QWidget *top : QApplication::topLevelWidgets())
                for (QWidget *c : top->findChildren<QWidget *>())
                    if (c->isVisible() && (c->isWindow() || c->windowType() == Qt::SubWindow) && matchesWindow(c, args.at(1)))
                        return true;
            return false;
        };
        TestEnv::waitUntil([&] { return exists() == want; }, m_timeoutMs);
        return exists() == want ? QString() : QStringLiteral("window %1 %2").arg(args.at(1), want ? QStringLiteral("not shown") : QStringLiteral("still shown"));
    }
    if (cmd == QLatin1String("expect-query")) {
        if (!need(1))
            return QStringLiteral("expect-query needs SQL");
        if (!m_query)
            return QStringLiteral("no query function");
        QList<QStringList> rows;
        try {
            rows = m_query(args.at(1));
        } catch (const std::exception &e) {
            return QStringLiteral("query failed: %1").arg(QString::fromUtf8(e.what()));
        }
        QStringList got;
        for (const QStringList &r : rows)
            got << r.join(QLatin1Char('|'));
        QStringList want = args.mid(2);
        return got == want ? QString() : QStringLiteral("rows were [%1]").arg(got.join(QStringLiteral("] [")));
    }
    if (cmd == QLatin1String("exec")) {
        if (!need(1))
            return QStringLiteral("exec needs SQL");
        if (!m_exec)
            return QStringLiteral("no exec function");
        try {
            m_exec(args.at(1));
        } catch (const std::exception &e) {
            return QStringLiteral("exec failed: %1").arg(QString::fromUtf8(e.what()));
        }
        return QString();
    }
    if (cmd == QLatin1String("wait")) {
        int ms = args.value(1).toInt();
        TestEnv::waitUntil([] { return false; }, ms);
        return QString();
    }
    if (cmd == QLatin1String("close")) {
        QWidget *win = nullptr;
        if (need(1)) {
            QString saved = m_window;
            m_window = args.at(1);
            win = currentWindow();
            m_window = saved;
        } else {
            win = currentWindow();
        }
        if (!win)
            return QStringLiteral("no window to close");
        win->close();
        return QString();
    }
    return QStringLiteral("unknown command %1").arg(args.value(0));
}
