#pragma once
// Test helpers for the tree controls: driving a TreeNodeView as a person
// would (clicks, label edits) on the offscreen platform.

#include "controls/MultiTree/treenodeview.h"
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

} // namespace TreeTest
