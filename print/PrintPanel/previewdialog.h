#pragma once
// The frame of the preview's two dialogs (page setup, field chooser): a
// modeless window of the preview that closes with it, on the hub's Exit or
// PrintOff. The dialogs say nothing on the hub themselves.

#include "platform/variant.h"

#include <QWidget>

class clsMemory;
class FrmPrint;

class PreviewDialog : public QWidget
{
    Q_OBJECT
public:
    PreviewDialog(FrmPrint *preview, const QString &name, const QString &caption, int widthTwips,
                  int heightTwips);

protected:
    FrmPrint *preview() const { return m_preview; }
    // Called once as the dialog closes, whichever way.
    virtual void closing() {}
    void closeEvent(QCloseEvent *event) override;

private:
    void onMessage(const QString &label, const Variant &, const Variant &, const Variant &);

    FrmPrint *m_preview;
    clsMemory *m_memo = nullptr;
};
