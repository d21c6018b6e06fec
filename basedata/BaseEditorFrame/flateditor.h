#pragma once
// The flat-list family of the editor frame: code lists in a grid (HFlexDat)
// over the list recordset, a locate box that filters the list by a literal
// prefix, and a blank placeholder row when the list, as filtered, is empty.

#include "editorframe.h"

class QTableView;
class RecordsetModel;

class FlatEditor : public EditorFrame
{
    Q_OBJECT
public:
    explicit FlatEditor(const EditorSpec &spec);

    QTableView *grid() const { return m_grid; }

    virtual void add();
    virtual void change();
    virtual void remove();

protected:
    void reload(int command, const QString &id) override;
    std::optional<QString> answerText() override;
    void locateTyped(const QString &text) override;
    void focusList() override;
    void onActivated() override;

    // The current row is the placeholder (its trimmed code is empty).
    bool onPlaceholder() const;
    // Copies the current row into the boxes.
    virtual void showRow();
    QString codeColumn() const { return m_spec.boxes.at(0).column; }
    QString nameColumn() const { return m_spec.boxes.at(1).column; }

private:
    void followGrid();

    QTableView *m_grid = nullptr;
    RecordsetModel *m_model = nullptr;
    QString m_filter;
};
