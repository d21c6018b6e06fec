#include "droptree.h"

#include "platform/progid.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>

namespace {
const QString EntryTag = QStringLiteral("Me");
constexpr int BoxHeightTwips = 285;
constexpr int ButtonTwips = 285;
constexpr int EmptyListTwips = 300;

int px(double twips)
{
    return Units::twipsToPixels(twips);
}

} // namespace

DropTree::DropTree(QWidget *parent)
    : QWidget(parent), m_box(new QLineEdit(this)), m_button(new QToolButton(this)),
      m_tree(new TreeNodeView(this)), m_backColor(0x8000000F)
{
    m_box->setObjectName(QStringLiteral("Text1"));
    m_box->setReadOnly(true);
    m_button->setObjectName(QStringLiteral("Command1"));
    m_button->setIcon(QIcon(Units::dropArrowPixmap(12)));
    m_button->setFocusPolicy(Qt::NoFocus);
    m_tree->hide();
    m_tree->setAutomaticLabelEdit(true);
    setBackColor(m_backColor);

    connect(m_button, &QToolButton::clicked, this, &DropTree::dropButtonClicked);
    connect(m_tree, &TreeNodeView::nodeClicked, this, [this] { selectCurrent(); });
    connect(m_tree, &TreeNodeView::nodeChecked, this, &DropTree::onCheck);
    connect(m_tree, &TreeNodeView::nodeDoubleClicked, this, [this] { onDoubleClick(); });
    connect(m_tree, &TreeNodeView::enterReleased, this, [this] { onDoubleClick(); });
    connect(m_tree, &TreeNodeView::nodeExpanded, this, [this](Node *n) { m_tree->setImage(n, QStringLiteral("open")); });
    connect(m_tree, &TreeNodeView::nodeCollapsed, this, [this](Node *n) { m_tree->setImage(n, QStringLiteral("closed")); });
    connect(m_tree, &TreeNodeView::labelEdited, this, &DropTree::onLabelEdited);
    resize(px(2400), boxHeight());
}

int DropTree::boxHeight() const
{
    return px(BoxHeightTwips);
}

// ---------------------------------------------------------------- building

void DropTree::Start(const DropEntries &tree, const QString &doTag, const QString &fullPath)
{
    m_entries = tree;
    if (doTag == QLatin1String("1")) {
        addEntryPath(fullPath);
    } else if (doTag == QLatin1String("3")) {
        removeEntryNode(fullPath);
    } else if (doTag == QLatin1String("2")) {
        replaceVanishedEntry(fullPath);
    } else if (doTag == QLatin1String("4")) {
        m_tree->clearNodes();
        m_lastIndex = 0;
        m_chosen.clear();
        buildEntryTree();
    } else if (m_tree->nodeCount() == 0) {
        buildEntryTree();
    }
    m_tree->update();
}

QString DropTree::levelPicture(int level) const
{
    // The first "level=image" pair whose level is exactly this one.
    if (!m_lvPic.isEmpty()) {
        const QString wanted = QString::number(level);
        for (const QString &part : m_lvPic.split(QLatin1Char(';'))) {
            const int eq = int(part.indexOf(QLatin1Char('=')));
            if (eq > 0 && part.left(eq).trimmed() == wanted)
                return part.mid(eq + 1);
        }
    }
    return QStringLiteral("closed");
}

void DropTree::addEntryPath(const QString &path)
{
    m_tree->addCategoryPath(path, EntryTag, [this](int level, bool) { return levelPicture(level); });
}

void DropTree::buildEntryTree()
{
    m_tree->beginBulk();
    for (const DropEntry &e : m_entries)
        if (e && !e->isEmpty())
            addEntryPath(e->first().toText());
    m_tree->endBulk();
}

void DropTree::removeEntryNode(const QString &path)
{
    Node *n = m_tree->nodeByFullPath(path, Qt::CaseSensitive);
    if (!n)
        return;
    chooseEntry(path, false);
    removeFirstFromBox(lastName(path));
    m_tree->removeNode(n);
}

void DropTree::replaceVanishedEntry(const QString &path)
{
    QSet<QString> listed;
    for (const DropEntry &e : m_entries)
        if (e && !e->isEmpty())
            listed.insert(e->first().toText());
    for (Node *n : m_tree->nodesInOrder()) {
        if (TreeNodeView::tag(n).isEmpty())
            continue;
        const QString full = TreeNodeView::fullPath(n);
        if (listed.contains(full))
            continue;
        removeFirstFromBox(n->text(0));
        chooseEntry(full, false);
        m_tree->removeNode(n);
        addEntryPath(path);
        return;
    }
}

// ---------------------------------------------------------------- the list

bool DropTree::isListOpen() const
{
    return m_tree->isVisibleTo(this);
}

void DropTree::dropButtonClicked()
{
    m_openedOnce = true;
    if (isListOpen()) {
        Node *sel = m_tree->selectedNode();
        if (m_tree->nodeCount() > 0 && !m_tree->checkboxes() && m_lastIndex != 0 && sel
            && !TreeNodeView::tag(sel).isEmpty()) {
            m_box->setText(sel->text(0));
            m_chosen.clear();
            chooseEntry(TreeNodeView::key(sel), true);
        }
        m_tree->hide();
        resize(width(), boxHeight());
        return;
    }
    m_tree->show();
    const int h = boxHeight() + px(hasEntries() ? m_listHeight : EmptyListTwips);
    const int w = m_listWidth > 0 ? px(m_listWidth) : m_box->width() + m_button->width();
    resize(w, h);
    raise();
    if (m_tree->checkboxes() && !m_chosen.isEmpty()) {
        QStringList names;
        for (const DropEntry &e : m_chosen)
            names << lastName(e->first().toText());
        m_box->clear();
        m_box->setText(names.join(QLatin1Char(',')));
    }
}

void DropTree::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    layoutParts();
}

void DropTree::layoutParts()
{
    const int bh = boxHeight();
    const int bw = px(ButtonTwips);
    if (!m_openedOnce) {
        if (height() != bh) {
            resize(width(), bh);
            return;
        }
        m_box->setGeometry(0, 0, std::max(0, width() - bw), bh);
    }
    const int boxW = m_box->width();
    const int treeW = m_listWidth > 0 ? px(m_listWidth) : width();
    const int treeH = std::max(0, height() - bh);
    if (m_listDown) {
        m_box->move(0, 0);
        m_button->setGeometry(boxW, 0, bw, bw);
        m_tree->setGeometry(0, bh, treeW, treeH);
    } else {
        m_box->move(0, height() - bh);
        m_button->setGeometry(boxW, height() - bw, bw, bw);
        m_tree->setGeometry(0, 0, treeW, treeH);
    }
}

// ---------------------------------------------------------------- choosing

bool DropTree::isEntryNode(const Node *n) const
{
    return n && !vb::Trim(TreeNodeView::tag(n)).isEmpty() && n->childCount() == 0;
}

void DropTree::selectCurrent()
{
    Node *n = m_tree->selectedNode();
    if (!n)
        return;
    const QString key = TreeNodeView::key(n);
    const QString text = n->text(0);
    if (!isEntryNode(n)) {
        m_currentPath = key;
        emit SelectItem(text, n->childCount());
        return;
    }
    const int slash = int(key.lastIndexOf(QLatin1Char('\\')));
    m_currentPath = slash < 0 ? key : key.left(slash);
    if (hasEntries()) {
        const int index = m_tree->indexOf(n);
        emit Locate(text, m_currentPath);
        m_lastIndex = index;
    }
}

QString DropTree::lastName(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

void DropTree::chooseEntry(const QString &path, bool add)
{
    if (add) {
        if (m_entries.isEmpty())
            return;
        for (const DropEntry &e : m_entries) {
            if (e && !e->isEmpty() && e->first().toText() == path) {
                m_chosen.append(e);
                break;
            }
        }
    } else {
        if (m_chosen.isEmpty())
            return;
        for (int i = 0; i < m_chosen.size(); ++i) {
            if (m_chosen[i]->first().toText() == path) {
                m_chosen.removeAt(i);
                break;
            }
        }
    }
    if (m_tree->checkboxes()) {
        QStringList names;
        for (const DropEntry &e : m_chosen)
            names << lastName(e->first().toText());
        m_box->setText(names.join(QLatin1Char(';')));
    }
}

void DropTree::onCheck(Node *n)
{
    const bool state = TreeNodeView::isChecked(n);
    QList<Node *> affected{n};
    affected += m_tree->nodesWithKeyPrefix(TreeNodeView::key(n) + QLatin1Char('\\'));
    for (Node *x : affected) {
        if ((x == n || TreeNodeView::isChecked(x) != state) && !vb::Trim(TreeNodeView::tag(x)).isEmpty())
            chooseEntry(TreeNodeView::key(x), state);
        m_tree->setChecked(x, state);
    }
}

void DropTree::onDoubleClick()
{
    if (m_tree->nodeCount() == 0 || !hasEntries() || !isEntryNode(m_tree->selectedNode()))
        return;
    // Double-click and Enter both take the entry and close the list, and
    // tell the host once.
    dropButtonClicked();
    emit DblClick();
}

void DropTree::SelectPath(const QString &fullPath)
{
    if (fullPath.isEmpty())
        return;
    m_chosen.clear();
    for (const QString &part : fullPath.split(QLatin1Char('~'))) {
        Node *n = m_tree->nodeByFullPath(part, Qt::CaseInsensitive);
        if (!n)
            continue;
        if (m_tree->checkboxes()) {
            // Checking by path chooses the entries as a click on the check
            // mark would.
            m_tree->selectNode(n);
            m_tree->setChecked(n, true);
            onCheck(n);
            continue;
        }
        m_tree->selectNode(n);
        if (!TreeNodeView::tag(n).isEmpty()) {
            m_box->setText(n->text(0));
            chooseEntry(TreeNodeView::key(n), true);
        }
        selectCurrent();
        return;
    }
    if (m_tree->checkboxes() && m_chosen.isEmpty())
        m_box->clear();
}

void DropTree::removeFirstFromBox(const QString &name)
{
    QString t = m_box->text();
    const int at = int(t.indexOf(name));
    if (at >= 0 && !name.isEmpty()) {
        t.remove(at, name.size());
        m_box->setText(t);
    }
}

void DropTree::onLabelEdited(Node *n, const QString &newText, bool &accept)
{
    accept = false;
    if (!m_tree->acceptableName(newText))
        return;
    const QString text = vb::Trim(newText);
    const QString oldKey = TreeNodeView::key(n);
    const int slash = int(oldKey.lastIndexOf(QLatin1Char('\\')));
    const QString newKey = n->parent() && slash >= 0 ? oldKey.left(slash) + QLatin1Char('\\') + text : text;
    if (m_tree->hasKey(newKey)) {
        m_tree->refuseDuplicateName();
        return;
    }
    // The entries keep their paths: only this node's key follows the name.
    m_tree->setNodeText(n, text);
    m_tree->setKey(n, newKey);
    accept = true;
    selectCurrent();
}

// ---------------------------------------------------------------- properties

void DropTree::TreeSetFocus()
{
    m_tree->setFocus();
}

void DropTree::setBackColor(qint64 colour)
{
    m_backColor = colour;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Units::vbColor(colour));
    setPalette(pal);
    setAutoFillBackground(true);
}

void DropTree::setListWidth(double twips)
{
    m_listWidth = twips;
    layoutParts();
}

bool DropTree::TextLocked() const
{
    return m_box->isReadOnly();
}

void DropTree::setTextLocked(bool locked)
{
    m_box->setReadOnly(locked);
}

QString DropTree::Text() const
{
    return m_box->text();
}

void DropTree::setText(const QString &text)
{
    m_box->setText(text);
}

void DropTree::setListDown(bool down)
{
    m_listDown = down;
    layoutParts();
}

bool DropTree::Checkboxes() const
{
    return m_tree->checkboxes();
}

void DropTree::setCheckboxes(bool on)
{
    m_tree->setCheckboxes(on);
}

bool DropTree::CmdEnabled() const
{
    return m_button->isEnabled();
}

void DropTree::setCmdEnabled(bool on)
{
    m_button->setEnabled(on);
    m_tree->hide();
    resize(width(), boxHeight());
}

void DropTree::setTextMaxLength(int length)
{
    m_maxLength = length;
    m_box->setMaxLength(length > 0 ? length : 32767);
}

QList<QPair<QString, QVariant>> DropTree::WriteProperties() const
{
    QList<QPair<QString, QVariant>> out;
    auto put = [&](const char *name, const QVariant &value, const QVariant &defaultValue) {
        if (value != defaultValue)
            out.append({QString::fromLatin1(name), value});
    };
    put("Enabled", isEnabled(), true);
    put("ListWidth", m_listWidth, 0.0);
    put("ListHeight", m_listHeight, 3000.0);
    put("TextLocked", TextLocked(), true);
    put("Text", Text(), QString());
    put("ListDown", m_listDown, true);
    put("Checkboxes", Checkboxes(), false);
    put("CmdEnabled", CmdEnabled(), true);
    put("TextMaxLength", m_maxLength, 0);
    return out;
}

void DropTree::ReadProperties(const QVariantMap &bag)
{
    setEnabled(bag.value(QStringLiteral("Enabled"), true).toBool());
    m_listWidth = bag.value(QStringLiteral("ListWidth"), 0.0).toDouble();
    m_listHeight = bag.value(QStringLiteral("ListHeight"), 3000.0).toDouble();
    setTextLocked(bag.value(QStringLiteral("TextLocked"), true).toBool());
    setText(bag.value(QStringLiteral("Text")).toString());
    m_listDown = bag.value(QStringLiteral("ListDown"), true).toBool();
    setCheckboxes(bag.value(QStringLiteral("Checkboxes"), false).toBool());
    m_button->setEnabled(bag.value(QStringLiteral("CmdEnabled"), true).toBool());
    setTextMaxLength(bag.value(QStringLiteral("TextMaxLength"), 0).toInt());
    layoutParts();
}

void registerDropTree()
{
    ProgIdRegistry::registerClass(QStringLiteral("树形下拉框.DropTree"), [] { return new DropTree; });
}
