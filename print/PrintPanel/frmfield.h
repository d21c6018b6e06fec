#pragma once
// frmField, the field chooser "字段筛选" of the print preview: the user
// moves columns between the candidates and the printed columns. The column
// widths and widest texts of the preview move with their columns, in display
// order (printed first, then candidates). Confirming rewrites ListField and
// the column lists and raises baseFrmField; any other way out leaves the
// state as it was.

#include "previewdialog.h"

#include <QList>
#include <QStringList>

class ButtonCore;
class QListWidget;

namespace FieldChooserOps {

// Moves the column entry at `from` to `to` in both lists, the entries
// between shifting by one place.
void moveColumn(QList<int> &widths, QStringList &texts, int from, int to);

} // namespace FieldChooserOps

class FrmField : public PreviewDialog
{
    Q_OBJECT
public:
    explicit FrmField(FrmPrint *preview);

    QListWidget *List1() const { return m_list1; }
    QListWidget *List2() const { return m_list2; }
    ButtonCore *cmdIn() const { return m_cmdIn; }
    ButtonCore *cmdOut() const { return m_cmdOut; }

    void Add();
    void Remove();
    void Confirm();
    void Cancel();

signals:
    // Raised after a confirmation, once the chooser has closed.
    void baseFrmField();

protected:
    // Every way out but confirm puts the widths and texts back.
    void closing() override;

private:
    void build();
    void fillLists();
    void updateButtons();
    // Moves the chosen item of `from` to the end of `to` and chooses it;
    // `from` keeps the same place chosen (or the one before). Returns the
    // moved item's place in `from`, or -1 when none was chosen.
    static int moveChosen(QListWidget *from, QListWidget *to);

    QList<int> m_widthsAtLoad;
    QStringList m_textsAtLoad;
    bool m_confirmed = false;
    QListWidget *m_list1 = nullptr;
    QListWidget *m_list2 = nullptr;
    ButtonCore *m_cmdIn = nullptr;
    ButtonCore *m_cmdOut = nullptr;
};
