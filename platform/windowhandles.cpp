/*
 * Hands out non-zero 32-bit numbers for widgets and turns them back into pointers, through two
 * process-wide maps that handleOf fills and widgetOf reads. A widget gets its number on first
 * request, and its destruction drops both entries. Separate lookups climb from a control to its
 * form and outer frame.
 */
#include "windowhandles.h"

#include <QApplication>

#include <QHash>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

namespace WindowHandles {

namespace {
struct Table
{
    QHash<qint32, QPointer<QWidget>> byHandle;
    QHash<QWidget *, qint32> byWidget;
    qint32 next = 0x1000;
};
Table &table()
{
    static Table t;
    return t;
}
} // namespace

qint32 handleOf(QWidget *w)
{
    if (!w)
        return 0;
    Table &t = table();
    auto it = t.byWidget.constFind(w);
    // A new widget can reuse a dead one's address; the QPointer comparison keeps it from
    // inheriting the old number.
    if (it != t.byWidget.constEnd() && t.byHandle.value(*it) == w)
        return *it;
    qint32 h = t.next;
    t.next += 4;
    if (t.next <= 0)
        t.next = 0x1000;
    t.byHandle.insert(h, w);
    t.byWidget.insert(w, h);
    QObject::connect(w, &QObject::destroyed, [w, h]() {
        Table &tt = table();
        tt.byHandle.remove(h);
        // The address may already map to a newer handle, which must stay.
        if (tt.byWidget.value(w) == h)
            tt.byWidget.remove(w);
    });
    return h;
}

QWidget *widgetOf(qint32 handle)
{
    if (handle == 0)
        return nullptr;
    return table().byHandle.value(handle).data();
}

QWidget *formOf(QWidget *control)
{
    QWidget *w = control;
    while (w && !w->isWindow()) {
        QWidget *p = w->parentWidget();
        // An MDI child's content is not a window itself, so the climb stops just below its
        // QMdiSubWindow.
        if (!p || qobject_cast<QMdiSubWindow *>(p))
            break;
        w = p;
    }
    return w;
}

QWidget *frameOf(QWidget *form)
{
    if (!form)
        return nullptr;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        return sub;
    return form;
}

QWidget *findWindowByTitle(const QString &title)
{
    // Hidden windows count too (a background window is never seen).
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title)
            return w;
    return nullptr;
}

} // namespace WindowHandles
