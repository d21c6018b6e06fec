#pragma once
// PrintHost: the one way a form prints. It places the hidden print control
// (datRSprint1) on the form and runs the whole printing order:
//
//   1. nothing while a preview is open anywhere (PrintBusy, shared value 24);
//   2. loads the stored layout of the document type (LoadPrintLayout);
//   3. hands it over (SetInit) and opens the preview (dataPrint, dataPrint2
//      or dataPrint3 by the layout's Tag);
//   4. minimises and disables the form until the preview closes;
//   5. stores the layout when the preview says PrintSave (SavePrintLayout);
//   6. on PrintOff enables the form, restores it and runs its refresh.
//
//   // in the form's constructor
//   m_print = new PrintHost(this);
//   m_print->setRefresh([this] { start(); });
//
//   // on the print button
//   PrintRequest r;
//   r.documentType = QStringLiteral("药品");
//   r.records = m_data.Rs();
//   r.header = {QStringLiteral("类别："), category};
//   r.columnTitles = {QStringLiteral("编码"), QStringLiteral("名称")};
//   r.fields = QStringLiteral("~hpbm~hpmc~");
//   r.title1 = companyName;
//   r.title2 = companyName + QStringLiteral("药品列表");
//   r.name = operatorName;
//   m_print->print(r);
//
// A failure (the layout cannot be read, the preview cannot open) is shown in
// a message box titled "提醒" with its reason, and the form stays usable.

#include "platform/variant.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class clsMemory;
class datRSprint;
class QWidget;
class Recordset;

// What a form prints. Arrays have no unused element 0.
struct PrintRequest
{
    QString documentType;                 // the layout's key, e.g. "进货", "药品"
    int tag = 1;                          // 1 portrait list, 2 landscape invoice, 3 list with foot texts, 4 two blocks
    std::shared_ptr<Recordset> records;   // Tags 1 to 3
    QStringList header;                   // header pairs: label, value, label, value, …
    QStringList columnTitles;             // one per field of `fields`
    QString fields;                       // "~hpbm~hpmc~"
    QString title1;
    QString title2;
    QString name;                         // the operator printed in the foot
    QStringList foot1;                    // Tags 3 and 4
    QStringList foot2;                    // Tag 3
    // Tag 4: two blocks of texts (rows of columns) with their column titles.
    QStringList block1Titles;
    QList<QStringList> block1;
    QStringList block2Titles;
    QList<QStringList> block2;
};

class PrintHost : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // Refuse while a preview is open anywhere, and keep the form
        // minimised and disabled while its preview is open. The company
        // overview prints without either.
        bool exclusive = true;
        // Store the layout when the preview says PrintSave (the stocktake
        // only loads its layout).
        bool saveLayout = true;
        // With `exclusive`: minimise and disable the form while its preview
        // is open. Off, the form stays usable (the older draft browser,
        // which still refuses while another preview is open).
        bool minimise = true;
    };

    explicit PrintHost(QWidget *form, Options options);
    explicit PrintHost(QWidget *form) : PrintHost(form, Options{}) {}
    ~PrintHost() override;

    // The form's print control.
    datRSprint *control() const { return m_control; }
    // Runs after PrintOff has enabled and restored the form.
    void setRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }

    // Opens the preview. False when a preview is open elsewhere or the
    // preview could not open (after its message).
    bool print(const PrintRequest &request);

    // True while a preview is open anywhere in the suite.
    static bool busy();

private:
    void onMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three);
    QWidget *frame() const;

    QPointer<QWidget> m_form;
    Options m_options;
    datRSprint *m_control = nullptr;
    clsMemory *m_memo = nullptr;
    std::function<void()> m_refresh;
};
