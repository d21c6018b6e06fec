#pragma once
// Test helpers for the tree controls: driving a TreeNodeView as a person
// would (clicks, label edits) on the offscreen platform.

#include "controls/MultiTree/treenodeview.h"
#include "core/PlumeSuperData/recordset.h"
#include "testenv.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

namespace TreeTest {

inline void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
}

inline void click(TreeNodeView *view, QTreeWidgetItem *n)
{
    view->scrollToItem(n);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(n).center());
}

inline void doubleClick(TreeNodeView *view, QTreeWidgetItem *n)
{
    const QPoint at = view->visualItemRect(n).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &dbl);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
}

inline QStringList keys(TreeNodeView *view)
{
    QStringList out;
    for (auto *n : view->nodesInOrder())
        out << TreeNodeView::key(n);
    return out;
}

// The open label editor, waiting for it to open.
inline QLineEdit *editor(TreeNodeView *view)
{
    QLineEdit *ed = nullptr;
    TestEnv::waitUntil([&] {
        ed = view->viewport()->findChild<QLineEdit *>();
        return ed && ed->isVisible();
    }, 2000);
    return ed;
}

// Types a name into the open label editor and ends the edit with Enter.
inline bool typeName(TreeNodeView *view, const QString &name)
{
    QLineEdit *ed = editor(view);
    if (!ed)
        return false;
    ed->setText(name);
    QTest::keyClick(ed, Qt::Key_Return);
    QApplication::processEvents();
    QApplication::processEvents();
    return true;
}

// The fixture of the tree tests: a shown window holding one tree control
// (MultiTree, KVTtree, DropTree: anything with tree()), and the records it
// shows as an in-memory recordset of text fields. Closing the window first,
// as a form closes, an open label edit commits nothing.
template <typename Tree>
struct Host
{
    QWidget window;
    Tree *tree = nullptr;
    Recordset rs;

    // fields: the recordset's text fields (none: no recordset); records: one
    // row of values per record, in the order of the fields.
    explicit Host(const QStringList &fields = {}, const QList<QStringList> &records = {})
    {
        if (!fields.isEmpty()) {
            for (const QString &f : fields)
                rs.appendField(f, FieldType::Text);
            rs.openInMemory();
            for (const QStringList &r : records)
                addRow(r);
            if (rs.RecordCount() > 0)
                rs.MoveFirst();
        }
        window.resize(400, 500);
        tree = new Tree(&window);
        tree->resize(320, 480);
    }
    ~Host() { window.hide(); }
    void show() { showActive(window); }

    void addRow(const QStringList &values)
    {
        rs.AddNew();
        for (int i = 0; i < values.size(); ++i)
            rs.setValue(i, values.at(i));
        rs.Update();
    }
    TreeNodeView *view() { return tree->tree(); }
    QTreeWidgetItem *node(const QString &key) { return view()->node(key); }
    QString tag(const QString &key) { return TreeNodeView::tag(node(key)); }
    void click(const QString &key) { TreeTest::click(view(), node(key)); }
    QStringList keys() { return TreeTest::keys(view()); }
    QString currentId() { return rs.Eof() || rs.Bof() ? QString() : rs.value("myid").toText(); }
};

} // namespace TreeTest
