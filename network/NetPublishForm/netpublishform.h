#pragma once
// The window that writes a request for the supplier's server to publish: a
// title, a text and, for an advertisement, how often it is to be sent. The
// two components differ only by the data of a PublishSpec.

#include "office/OfficeForm/officeform.h"

struct PublishSpec
{
    QString progId;
    QString formName;
    int widthTwips = 0;
    int heightTwips = 0;
    QString skinCaption;  // announced to the hub
    QString formCaption;  // the form's caption after the announcement
    QString frameCaption;
    QString tag;          // the request's Tag
    bool withCount = false;       // the count box, its check and its column
    bool clearAfterSend = false;  // title and text emptied once the checks pass
    bool escapeCloses = false;
    bool greenUntilTitleLeft = false; // underlines green until the title box first loses the focus
};

namespace PublishSpecs {
PublishSpec advertisement();
PublishSpec businessInfo();
} // namespace PublishSpecs

class NetPublishForm : public OfficeForm
{
    Q_OBJECT
public:
    explicit NetPublishForm(const PublishSpec &spec);
    void start() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void send();
    QString filled(int box) const;

    PublishSpec m_spec;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_count = nullptr;
    QPlainTextEdit *m_text = nullptr;
    bool m_titleLeft = false;
};

// Registers the publishing form of a PublishSpec under its ProgID.
void registerPublishForm(const PublishSpec &spec);
