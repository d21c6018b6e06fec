#pragma once
// Window handles: unique 32-bit numbers, one per form, looked up both ways.
// They stand in for native handles in hub messages; 0 is never a handle.

#include <QString>
#include <QtGlobal>

class QWidget;

namespace WindowHandles {

// The handle of a form; assigned at first request and kept until the form is
// destroyed. nullptr gives 0.
qint32 handleOf(QWidget *w);
// The form of a handle, or nullptr when it is unknown or destroyed.
QWidget *widgetOf(qint32 handle);

// The form a control sits on: its top-level window, or the form inside an
// MDI child window of the main window.
QWidget *formOf(QWidget *control);

// The window that stands for a form on the screen: its frame when the main
// window has adopted it as a child window, else the form itself. Minimising,
// restoring and sizing a form act on it.
QWidget *frameOf(QWidget *form);

// The top-level window of this process with exactly this title (the
// platform's find-window-by-title), or nullptr.
QWidget *findWindowByTitle(const QString &title);

} // namespace WindowHandles
