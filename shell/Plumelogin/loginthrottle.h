#pragma once
// Growing waits after wrong passwords. The first few mistakes cost nothing;
// from then on each wrong password makes the next try wait longer (1 s, 2 s,
// 4 s, … up to a minute), so that guessing passwords at the login takes
// hours instead of seconds. The count belongs to the process, not to one
// login window: closing and opening the login does not reset it; a
// successful login does.

#include <QString>
#include <functional>

namespace LoginThrottle {

// Wrong passwords that cost no wait.
inline constexpr int FreeFailures = 3;
// The longest wait.
inline constexpr qint64 MaxWaitMs = 60000;

// Milliseconds to wait before the next password may be tried (0: now).
qint64 remainingMs();
// A wrong password was typed.
void failed();
// A login succeeded: the count starts again.
void succeeded();

// The clock the waits are measured on (milliseconds, only differences
// count); tests set one they move by hand. An empty function restores the
// monotonic clock.
void setClock(std::function<qint64()> clock);

} // namespace LoginThrottle
