/*
 * Gives a preview dialog its fixed frame and its own hub connection, whose Exit or PrintOff
 * message ends in close(). The close event then runs the subclass hook and drops the connection.
 */
#include "previewdialog.h"

#include "frmprint.h"

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"

#include "platform/units.h"

#include <QCloseEvent>

PreviewDialog::PreviewDialog(FrmPrint *preview, const QString &name, const QString &caption, int widthTwips,
                             int heightTwips)
    : QWidget(preview, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_preview(preview)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setFixedSize(Units::twipsToPixels(widthTwips), Units::twipsToPixels(heightTwips));
    m_memo = new clsMemory(this);
    connect(m_memo, &clsMemory::Message, this, &PreviewDialog::onMessage);
}

void PreviewDialog::onMessage(const QString &label, const Variant &, const Variant &, const Variant &)
{
    if (HubLabel::is(label, HubLabel::Exit) || HubLabel::is(label, HubLabel::PrintOff))
        close();
}

void PreviewDialog::closeEvent(QCloseEvent *event)
{
    // m_memo doubles as the flag of a first close: a repeated close event finds it null, so
    // closing() runs once. deleteLater lets a Message signal still being delivered return first.
    if (m_memo) {
        closing();
        m_memo->deleteLater();
        m_memo = nullptr;
    }
    event->accept();
}
