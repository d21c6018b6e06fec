#pragma once
// The frame that MultiTree and KVTtree share: a strip of four image buttons
// and a progress bar along the top and the tree below, with the properties
// that both controls hold the same way.

#include "controls/MultiTree/treenodeview.h"
#include "platform/variant.h"

#include <QWidget>
#include <stdexcept>

class QProgressBar;
class QToolButton;

// A property that may be set only while the form is being built (runtime
// error 382: "Set not supported at run time").
class TreePropertyError : public std::runtime_error
{
public:
    explicit TreePropertyError(const char *property);
    int number() const { return 382; }
};

class TreeFrame : public QWidget
{
    Q_OBJECT
public:
    TreeNodeView *tree() const { return m_tree; }
    QToolButton *button(int index) const;
    QProgressBar *progressBar() const { return m_progress; }

    qint64 BackColor() const { return m_backColor; }
    void setBackColor(qint64 colour);
    bool Checkboxes() const { return m_tree->checkboxes(); }
    void setCheckboxes(bool on) { m_tree->setCheckboxes(on); }
    bool Enabled() const { return isEnabled(); }
    Variant Pic1Visible() const { return m_picVisible[0]; }
    Variant Pic2Visible() const { return m_picVisible[1]; }
    Variant Pic3Visible() const { return m_picVisible[2]; }
    Variant Pic4Visible() const { return m_picVisible[3]; }
    void setPic1Visible(const Variant &v) { m_picVisible[0] = v; }
    void setPic2Visible(const Variant &v) { m_picVisible[1] = v; }
    void setPic3Visible(const Variant &v) { m_picVisible[2] = v; }
    void setPic4Visible(const Variant &v) { m_picVisible[3] = v; }
    void TreeSetFocus() { m_tree->setFocus(); }

    // The property bag the host form keeps: WriteProperties lists the values
    // that differ from their defaults, in saving order; ReadProperties
    // applies a bag (missing names take their defaults).
    using PropertyList = QList<QPair<QString, QVariant>>;
    virtual PropertyList WriteProperties() const = 0;
    virtual void ReadProperties(const QVariantMap &bag) = 0;

protected:
    static void putProperty(PropertyList &out, const char *name, const QVariant &value, const QVariant &defaultValue);
    // The properties both trees hold: BackColor, Checkboxes, Enabled and
    // the four button visibilities.
    void putColourAndChecks(PropertyList &out) const;
    void putEnabledAndButtons(PropertyList &out) const;
    void readCommon(const QVariantMap &bag);
    // The walk of ExpandAll over the nodes present at the press: loadOne
    // loads a node when it is still unloaded and says so; after each load
    // the walk yields to the event loop, and it stops when the control goes
    // away meanwhile.
    void expandEach(const QStringList &keys, const std::function<bool(const QString &)> &loadOne);
    // tooltips: the four buttons' tooltips, index 0 to 3.
    TreeFrame(const QStringList &tooltips, QWidget *parent);
    virtual void buttonClicked(int index) = 0;
    // Hides each button whose visibility property is 0.
    void hideButtons();
    void showProgress(int maximum);
    void setProgress(int value);
    void hideProgress();
    void resizeEvent(QResizeEvent *e) override;

private:
    TreeNodeView *m_tree;
    QToolButton *m_buttons[4];
    QProgressBar *m_progress;
    Variant m_picVisible[4] = {Variant(1), Variant(1), Variant(1), Variant(0)};
    qint64 m_backColor = 0xFFCF80;
};
