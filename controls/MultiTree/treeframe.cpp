/*
 * Builds a frame with four picture buttons in a strip along the top, a tree view filling the space
 * below and a progress bar that shares the strip during long loads. The constructor creates the
 * children and fixes the buttons' sizes, while the resize handler lays out the tree and the bar.
 * The put methods write out a property only where it differs from its default, and readCommon
 * fills the gaps with the same defaults, so a default changed on one side must be changed on the
 * other.
 */
#include "treeframe.h"

#include "platform/units.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QToolButton>

namespace {

int px(double twips)
{
    return Units::twipsToPixels(twips);
}

// The strip's pictures: add, add below, delete or refresh, expand.
QIcon stripIcon(int index)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 90, 40), 2));
    switch (index) {
    case 0:
        p.drawLine(8, 3, 8, 13);
        p.drawLine(3, 8, 13, 8);
        break;
    case 1:
        p.drawLine(3, 2, 3, 12);
        p.drawLine(3, 12, 7, 12);
        p.drawLine(11, 8, 11, 15);
        p.drawLine(8, 11, 15, 11);
        break;
    case 2:
        p.setPen(QPen(QColor(150, 40, 40), 2));
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
        break;
    default:
        p.drawRect(2, 2, 12, 12);
        p.drawLine(5, 8, 11, 8);
        p.drawLine(8, 5, 8, 11);
    }
    return QIcon(pm);
}

struct ButtonPlace
{
    int left, width, height;
};
// In twips. The last button ends at 990 + 270 = 1260, left of the bar's start at 1350, and the
// tallest, 285, fits the 300 of the strip.
constexpr ButtonPlace Places[4] = {{45, 270, 285}, {360, 255, 285}, {720, 255, 255}, {990, 270, 285}};
constexpr int StripTwips = 300;
constexpr int ProgressLeft = 1350;

} // namespace

TreePropertyError::TreePropertyError(const char *property)
    : std::runtime_error(std::string("Set not supported at run time: ") + property)
{
}

TreeFrame::TreeFrame(const QStringList &tooltips, QWidget *parent)
    : QWidget(parent), m_tree(new TreeNodeView(this)), m_progress(new QProgressBar(this))
{
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("Picture1_%1").arg(i));
        // QStringList::value gives an empty string past the end, so a list of fewer than four
        // tooltips is allowed.
        b->setToolTip(tooltips.value(i));
        b->setIcon(stripIcon(i));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(px(Places[i].left), 0, px(Places[i].width), px(Places[i].height));
        // Read back from the geometry just set, so this has to follow setGeometry.
        b->setIconSize(b->size());
        connect(b, &QToolButton::clicked, this, [this, i] { buttonClicked(i); });
        m_buttons[i] = b;
    }
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    m_progress->hide();
    setBackColor(m_backColor);
    resize(px(4800), px(3840));
}

QToolButton *TreeFrame::button(int index) const
{
    return index >= 0 && index < 4 ? m_buttons[index] : nullptr;
}

void TreeFrame::setBackColor(qint64 colour)
{
    m_backColor = colour;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Units::vbColor(colour));
    setPalette(pal);
    // A child widget does not paint its Window colour by itself; without this the palette change
    // would not show.
    setAutoFillBackground(true);
}

void TreeFrame::hideButtons()
{
    // Buttons are only hidden here, not shown again. readCommon just stores the flags, so they
    // take effect when this runs after it.
    for (int i = 0; i < 4; ++i)
        if (m_picVisible[i].toNumber() == 0)
            m_buttons[i]->hide();
}

void TreeFrame::showProgress(int maximum)
{
    // A range of 0 to 0 would turn QProgressBar into a busy indicator, so an empty load gets 0 to
    // 1.
    m_progress->setRange(0, std::max(1, maximum));
    m_progress->setValue(0);
    m_progress->show();
}

void TreeFrame::setProgress(int value)
{
    // A long load shows its progress without running the event loop: the
    // bar moves and is painted every 1000 nodes and at the end. Moved at
    // every node, the bar's own repaints cost a third of the load.
    if (value % 1000 != 0 && value < m_progress->maximum())
        return;
    m_progress->setValue(value);
    if (m_progress->isVisible())
        m_progress->repaint();
}

void TreeFrame::hideProgress()
{
    m_progress->hide();
}

void TreeFrame::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const int strip = px(StripTwips);
    // A frame lower than the strip gives the tree height 0, not a negative one.
    const int h = std::max(0, height() - strip);
    m_tree->setGeometry(0, strip, width(), h);
    m_progress->setGeometry(px(ProgressLeft), px(30), m_tree->width(), px(285));
    for (int i = 0; i < 3; ++i)
        m_buttons[i]->move(m_buttons[i]->x(), 0);
}

void TreeFrame::putProperty(PropertyList &out, const char *name, const QVariant &value, const QVariant &defaultValue)
{
    if (value != defaultValue)
        out.append({QString::fromLatin1(name), value});
}

void TreeFrame::putColourAndChecks(PropertyList &out) const
{
    putProperty(out, "BackColor", m_backColor, qint64(0xFFCF80));
    putProperty(out, "Checkboxes", Checkboxes(), true);
}

void TreeFrame::putEnabledAndButtons(PropertyList &out) const
{
    putProperty(out, "Enabled", isEnabled(), true);
    const char *names[4] = {"Pic1Visible", "Pic2Visible", "Pic3Visible", "Pic4Visible"};
    for (int i = 0; i < 4; ++i)
        putProperty(out, names[i], m_picVisible[i].toNumber(), i < 3 ? 1.0 : 0.0);
}

void TreeFrame::readCommon(const QVariantMap &bag)
{
    setBackColor(bag.value(QStringLiteral("BackColor"), qint64(0xFFCF80)).toLongLong());
    setCheckboxes(bag.value(QStringLiteral("Checkboxes"), true).toBool());
    setEnabled(bag.value(QStringLiteral("Enabled"), true).toBool());
    const char *names[4] = {"Pic1Visible", "Pic2Visible", "Pic3Visible", "Pic4Visible"};
    for (int i = 0; i < 4; ++i)
        m_picVisible[i] = Variant(bag.value(QString::fromLatin1(names[i]), i < 3 ? 1.0 : 0.0).toDouble());
}

void TreeFrame::expandEach(const QStringList &keys, const std::function<bool(const QString &)> &loadOne)
{
    // Events run between keys may delete this frame; the guarded pointer then turns null and the
    // loop ends without touching a member.
    QPointer<TreeFrame> self(this);
    for (const QString &key : keys) {
        // A key that loaded nothing goes straight on to the next, without a round of events.
        if (!loadOne(key))
            continue;
        QApplication::processEvents();
        if (!self)
            return;
    }
}
