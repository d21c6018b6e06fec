#pragma once
// datRSprint (PrintPanel.datRSprint): the hidden print control that every
// printing form hosts (as datRSprint1). The host hands it the rows to print
// with titles, header pairs, column titles and the field list; the control
// opens the print preview (frmPrint), which tells the host by PrintSave and
// PrintOff over the hub, both with the control's ContainerHandle (the
// host form's window handle) as One.
//
// Hosts do not call it step by step: PrintHost (printhost.h) runs the whole
// printing order. Arrays are QStringLists without the runtime's unused
// element 0: BTarray[0] is the first label.

#include "platform/variant.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

class FrmPrint;
class Recordset;

class datRSprint : public QWidget
{
    Q_OBJECT
public:
    explicit datRSprint(QWidget *parent = nullptr);
    ~datRSprint() override;

    // The list layouts: Tag 1 portrait list, 2 landscape invoice; dataPrint2
    // also for Tag 3, the list with page-foot texts. Another Tag opens the
    // preview without a page. Errors while opening reach the caller.
    void dataPrint(std::shared_ptr<Recordset> datRs, const QStringList &BTarray, const QStringList &recordBT,
                   const QString &BTtitle1, const QString &BTtitle2, const QString &ListField,
                   const QString &Name, int Tag);
    void dataPrint2(std::shared_ptr<Recordset> datRs, const QStringList &BTarray, const QStringList &recordBT,
                    const QString &BTtitle1, const QString &BTtitle2, const QString &ListField,
                    const QString &Name, int Tag, const QStringList &Foot1, const QStringList &Foot2);
    // The two-block report (Tag 4): blocks are rows of column texts.
    void dataPrint3(const QStringList &BTarray, const QString &BTtitle1, const QString &BTtitle2,
                    const QStringList &Record1BT, const QList<QStringList> &Record1, const QString &Name,
                    int Tag, const QStringList &Record2BT, const QList<QStringList> &Record2,
                    const QStringList &Foot1, const QStringList &Foot2);

    // The document type and the layout of the next preview of this control:
    // an empty list leaves the defaults; otherwise the 17 settings (a
    // DataError when they are refused). The document type lasts until the
    // next SetInit; the layout serves the next preview only.
    void SetInit(const QString &dDjLx, const VariantList &Datacoll);

    // The layout row of a document type, over the control's own data class.
    void SavePrintSetting(const Variant &DjLx, const VariantList &Datacoll);
    // No row: both arguments stay as they were.
    void GetPrintSetting(QString &DjLx, VariantList &Datacoll);

    // The window handle of the form the control sits on.
    qint32 ContainerHandle() const;
    // The preview this control opened last, while it is open.
    FrmPrint *preview() const { return m_preview; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void open(int tag, std::shared_ptr<Recordset> records, const QStringList &header,
              const QStringList &titles, const QString &title1, const QString &title2,
              const QString &listField, const QString &name, const QStringList &foot1,
              const QStringList &foot2, const QStringList &block1Titles = {},
              const QList<QStringList> &block1 = {}, const QStringList &block2Titles = {},
              const QList<QStringList> &block2 = {});

    QString m_documentType;
    VariantList m_layout;
    QPointer<FrmPrint> m_preview;
};

// Registers the ProgIDs PrintPanel.datRSprint and PrintPanel.cSuperData.
void registerPrintPanel();
