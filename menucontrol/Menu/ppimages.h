#pragma once
// The image list page ("图片列表"): fills a MenuEx's Images with icons,
// cursors, animated cursors and bitmaps (a strip of pictures can be cut into
// several), sets each image's key and tag, reorders and removes them.
// Images are shown as thumbnails in a strip (picIcons) scrolled by HS; the
// selected one is framed and its key and tag are edited below.

#include <QImage>
#include <QPointer>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace TMenuEx {

class MenuEx;
class cTooltip;

class ppImages : public QWidget
{
    Q_OBJECT
public:
    explicit ppImages(QWidget *parent = nullptr);
    ~ppImages() override;

    // The designer's selection changed: the page takes the first control.
    void SelectionChanged(const QList<MenuEx *> &selected);
    // Key and tag texts become the selected image's.
    void ApplyChanges();
    bool Changed() const { return m_changed; }

    MenuEx *control() const { return m_control; }
    int selectedIndex() const { return m_index; }
    int cellSize() const { return m_cell; }
    // The text the tooltip shows over an image.
    static QString tooltipText(int index, const QString &key, int width, int height, const QString &tag);
    // The tooltip over the strip (null until the mouse first moved there).
    cTooltip *tooltip() const { return m_tooltip; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutCells();
    void redraw();
    void select(int index);
    void setView(int first);
    void applyEdits();
    void add(bool insert);
    void addFile(const QString &file, qint64 transparent, int *at);
    void cutStrip(const QString &file, int w, int h, qint64 transparent, int *at);
    void addAniFrames(const QString &file, qint64 transparent, int *at);
    void addBitmap(const QImage &image, qint64 transparent, int *at);
    void moveTo(int target);
    void removeSelected();
    void clearAll();
    void colourOptionChanged();
    void colourBoxChanged();
    void pickColour();
    qint64 sampleColour() const;
    int stripIndexAt(int x) const;
    void stripMouse(QEvent *event);
    bool stripKey(QKeyEvent *event);
    void markChanged() { m_changed = true; }

    QPointer<MenuEx> m_control;
    cTooltip *m_tooltip = nullptr;
    QGroupBox *fraColour;
    QRadioButton *opTran[2];
    QLineEdit *txtRGB[3];
    QLabel *lblRGB[3];
    QLabel *lblColor;
    QPushButton *cmdPickColour;
    QLineEdit *txtIndex;
    QPushButton *cmdBack, *cmdNext;
    QLineEdit *txtKey, *txtTag;
    QLabel *lblCount;
    QWidget *picIcons;
    QScrollBar *HS;
    QPushButton *cmdAdd, *cmdIns, *cmdRemove, *cmdMoveDown, *cmdMoveDownX, *cmdMoveUpX, *cmdMoveUp, *cmdClear;
    QImage m_strip;
    int m_index = 1;
    int m_cell = 24;
    int m_visible = 0; // visible cells less one
    bool m_edited = false;
    bool m_changed = false;
    int m_tipIndex = -1;
};

} // namespace TMenuEx
