#pragma once
// Nested event loops and open transactions do not mix.
//
// Every clsSuperData shares the process connection, and a broadcast Say, a
// message box or a wait runs a nested event loop in which any other handler
// of the process may run. A handler entered there while a transaction is
// open would write into that transaction, and an outer rollback would undo
// its "committed" work behind its back. So the code that is about to run a
// nested event loop asks first (NestedLoop::check), and the data layer
// refuses while a transaction is open: check throws (DataError) before the
// loop starts.
//
// A test program installs an observer (tests/support) that turns every
// refusal into a test failure, so the mistake cannot hide behind a caller
// that catches the error and shows it.

#include <QString>
#include <functional>

namespace NestedLoop {

// What is about to nest: used in the refusal's message.
enum class Kind { Say, MessageBox, Dialog, Wait };
QString describe(Kind kind);

// A guard throws to refuse. The data layer installs the one that refuses
// while a transaction is open; installing another replaces it.
using Guard = std::function<void(Kind)>;
void setGuard(Guard guard);

// Asks the guard; throws what it throws. Code that runs a nested event loop
// calls it before the loop.
void check(Kind kind);

// Told of every refusal before it is thrown (a test records a failure).
using Observer = std::function<void(const QString &message)>;
void setObserver(Observer observer);
// The guard calls this with its message just before it throws.
void reportRefusal(const QString &message);

} // namespace NestedLoop
