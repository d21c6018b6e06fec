#pragma once
// The database preparation: on an empty database (no vehicle, no company
// identity, no user) it writes a few default master rows so that the first
// documents can be entered at once; otherwise it writes nothing. It closes
// itself 100 ms after it opened.

#include "core/PlumeMemory/componentform.h"

#include <memory>

class QTimer;
class clsSuperData;

class frmDataReady : public ComponentForm
{
    Q_OBJECT
public:
    frmDataReady();
    ~frmDataReady() override;

    // Loads the link, prepares the database and starts the exit timer; the
    // window is never shown.
    void start() override;
    QTimer *exitTimer() const { return m_timerExit; }

    // Writes the default rows when the database is empty; true when it did.
    // The rows are written in one transaction: all of them or none.
    bool PrepareDatabase();

protected:
    void onClosing() override;

private:
    QTimer *m_timerExit = nullptr;
    std::unique_ptr<clsSuperData> m_data;
};

void registerPlumeDataReady();
