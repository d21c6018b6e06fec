#pragma once
// The control's keyboard watch: an application-wide event filter that
// reports every key pressed and released in this program, once per key
// (not again while Qt passes the key on to parent widgets). Keys pressed
// with Alt, and F10, are system keys and carry their key code only; the
// Alt key itself is not reported as a system key. Key codes are the
// platform's virtual keys (KeyCodes); modifier bits 1 Shift, 2 Ctrl,
// 4 Alt come from the event. Other programs' input is never seen.

#include <QObject>
#include <QPointer>

namespace TMenuEx {

class SystemHook : public QObject
{
    Q_OBJECT
public:
    explicit SystemHook(QObject *parent = nullptr);
    ~SystemHook() override;

    // Starts watching (once); true.
    bool SetHook();
    void RemoveHook();
    bool isHooked() const { return m_hooked; }

signals:
    void KeyDown(int KeyCode, int Shift);
    void KeyUp(int KeyCode, int Shift);
    void SystemKeyDown(int KeyCode);
    void SystemKeyUp(int KeyCode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_hooked = false;
    // The key event being passed on to parents, and where it is now.
    const QEvent *m_lastEvent = nullptr;
    QPointer<QObject> m_lastReceiver;
};

} // namespace TMenuEx
