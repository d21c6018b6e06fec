#pragma once
// Keeping what a window holds before it goes, alike for every window that
// keeps a draft when it closes (the voucher form, the grid vouchers, the GSP
// records, the point of sale): the draft is saved first, and the voucher
// leaves the screen only after the save succeeded or the user chose to drop
// it.
//
// A failed save (a full disk, a database another program holds, a refused
// write) shows the data layer's reason and asks whether to drop the voucher
// (style Yes/No, No the default). No keeps the window open with everything
// typed when the user asked to close it (the close button, the close box,
// the point of sale's key 0); when the window must go whatever happens (the
// suite's Exit, a close from elsewhere) No tries the save again. A request
// to go that arrives while the question is shown (an Exit during it) turns
// the keep under way into the second kind.
//
//   m_keeper = new DraftKeeper(this, [this] { saveDraft(); }, [this] { m_data.setRs(nullptr); });
//   close button:  if (m_keeper->done(false)) closeForm();
//   onClosing():   m_keeper->done(true);
// The close box is the keeper's: it refuses the close event while a draft
// that cannot be kept stays on screen.
#include <QObject>
#include <QString>

#include <functional>

class ComponentForm;

namespace VoucherFrame {

class DraftKeeper : public QObject
{
public:
    // `save` writes the draft and throws DataError when it cannot, leaving
    // what it could not write pending so that it can run again; it does
    // nothing when there is nothing to keep. `release` runs once the draft
    // was kept or dropped (the window lets go of its lines, so nothing is
    // written twice). `stayed` runs when the window stays open after a
    // failure (a refresh of what the save left pending). A child of the
    // window, watching its close box.
    DraftKeeper(ComponentForm *window, std::function<void()> save, std::function<void()> release,
                std::function<void()> stayed = {});

    // True when the voucher may leave the screen: kept, or dropped by the
    // user. `mustGo`: the window goes whatever the answer (No retries).
    // False while another keep of this window is under way (that one
    // decides) and when the user chose to keep the window open.
    bool done(bool mustGo);

    // The question after a failed save: the reason, a blank line, the
    // question.
    static QString question(const QString &reason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ComponentForm *m_window;
    std::function<void()> m_save, m_release, m_stayed;
    bool m_keeping = false;
    bool m_mustGo = false;
};

} // namespace VoucherFrame
