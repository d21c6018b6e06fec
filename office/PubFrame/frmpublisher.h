#pragma once
// The window of an HTML publisher: the list of the member's entries, the
// title, date and text of the chosen one, Add, Delete, Change and Close;
// every change republishes the member's pages.

#include "office/OfficeForm/officeform.h"
#include "publisher.h"
#include "core/PlumeSuperData/clssuperdata.h"

class ButtonCore;
class CalendarPopup;
class FlexGrid;
class QLineEdit;
class QPlainTextEdit;

class FrmPublisher : public OfficeForm
{
    Q_OBJECT
public:
    explicit FrmPublisher(const PublisherSpec &spec);
    void start() override;

    // Reloads the list and shows its selected entry.
    void Start();
    void Add();
    void Change();
    void Delete();

    FlexGrid *grid() const { return m_grid; }
    PublisherPages &pages() { return m_pages; }

protected:
    void onClosing() override;

private:
    void ShowSelectedEntry();
    bool isPlaceholder();
    // An entry with this title (and, on the memo and the bulletin, this text
    // and date in the own network) other than `ownId`: asks or refuses;
    // true when the save goes on.
    bool duplicateAllowed(const QString &title, const QString &date, const QString &text, const QString &ownId,
                          bool changing);
    // Republishes and reloads; a page that cannot be written is reported.
    void publish();

    PublisherSpec m_spec;
    PublisherPages m_pages;
    clsSuperData m_list;
    FlexGrid *m_grid;
    QLineEdit *m_title;
    QLineEdit *m_date;
    QPlainTextEdit *m_text;
    ButtonCore *m_cmdDate;
    CalendarPopup *m_calendar;
};

void registerPublisher(const PublisherSpec &spec);
