/*
 * Saves a window's draft before the window goes, asking the user after each failure. The close box
 * reaches done() through the event filter, other ways out call it directly, and the two member
 * flags let overlapping calls see each other.
 */
#include "draftkeeper.h"

#include "common/moften.h"

#include "core/PlumeMemory/componentform.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/messagebox.h"

#include <QEvent>
#include <QScopedValueRollback>

namespace VoucherFrame {

DraftKeeper::DraftKeeper(ComponentForm *window, std::function<void()> save, std::function<void()> release,
                         std::function<void()> stayed)
    : QObject(window), m_window(window), m_save(std::move(save)), m_release(std::move(release)),
      m_stayed(std::move(stayed))
{
    // The filter sees the close event before the window does, so returning true there keeps it
    // from the window altogether.
    window->installEventFilter(this);
}

bool DraftKeeper::eventFilter(QObject *watched, QEvent *event)
{
    // The close box: a draft that cannot be kept keeps the window, unless
    // the user drops it.
    if (watched == m_window && event->type() == QEvent::Close && !m_window->isClosing() && !done(false)) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QString DraftKeeper::question(const QString &reason)
{
    return reason + QStringLiteral("\r\n\r\n这张单据没有保存。要放弃它吗？");
}

bool DraftKeeper::done(bool mustGo)
{
    if (mustGo)
        m_mustGo = true;
    // A message box runs its own event loop, so a second request can arrive here while the first
    // still waits for its answer.
    if (m_keeping)
        return false; // the keep under way decides, and sees m_mustGo
    // Cleared on every way out, an exception other than DataError included; m_mustGo is not reset.
    QScopedValueRollback keeping(m_keeping, true);
    for (;;) {
        try {
            if (m_save)
                m_save();
            break;
        } catch (const DataError &e) {
            const int answer = mOften::ShowMessageBox(question(e.message()), 10,
                                                      MsgStyle::YesNo | MsgStyle::Exclamation | MsgStyle::DefaultButton2,
                                                      QStringLiteral("请注意"));
            if (answer == MsgAnswer::Yes)
                break;
            // Tests the member, not the argument, which may be out of date by the time the box
            // closes.
            if (!m_mustGo) {
                if (m_stayed)
                    m_stayed();
                return false;
            }
        }
    }
    if (m_release)
        m_release();
    return true;
}

} // namespace VoucherFrame
