#pragma once
// The database preparation: on an empty database (no vehicle, no company
// identity, no user) it writes a few default master rows so that the first
// documents can be entered at once; otherwise it writes nothing. It closes
// itself 100 ms after it opened.

#include "platform/variant.h"

#include <QWidget>
#include <memory>

class HubFormLink;
class QTimer;
class clsSuperData;

class frmDataReady : public QWidget
{
    Q_OBJECT
public:
    frmDataReady();
    ~frmDataReady() override;

    HubFormLink *link() const { return m_link; }
    QTimer *exitTimer() const { return m_timerExit; }

    // Writes the default rows when the database is empty; true when it did.
    // The rows are written in one transaction: all of them or none.
    bool PrepareDatabase();

    void unload();

private:
    void Accept_Message(const QString &label, const Variant &one, const Variant &two, const Variant &three);

    HubFormLink *m_link = nullptr;
    QTimer *m_timerExit = nullptr;
    std::unique_ptr<clsSuperData> m_data;
};

class clsDataReady : public QObject
{
    Q_OBJECT
public:
    explicit clsDataReady(QObject *form) : QObject(form) {}
    static QObject *create();
};

void registerPlumeDataReady();
