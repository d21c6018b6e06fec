#pragma once
// Closing what a test left open: every top-level component form of one
// objectName closes the one way forms close (closeForm) and is gone before
// the call returns, so the next test starts without it.

#include <QString>

namespace TestEnv {

void closeForms(const QString &objectName);

} // namespace TestEnv
