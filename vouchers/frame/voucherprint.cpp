/*
 * Builds the print request of one voucher from its PrintSpec and the Source the form supplies.
 * request() copies the fixed parts of the spec and sends the header, name and foot items through a
 * single Values object, which joins each item's fixed text with the value it asks for. Partner
 * details, own company details and the total are fetched at first use and kept until that request
 * is built, so a spec without them causes no lookup and no summing.
 */
#include "voucherprint.h"

#include "cmoney.h"

#include "common/recordlookup.h"
#include "common/vouchernumber.h"
#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include <cmath>
#include <optional>

namespace VoucherFrame::VoucherPrint {

namespace {

struct Details
{
    QString address, telephone, licence;
};

// Reads each value once per print, and only the ones the spec asks for.
class Values
{
public:
    Values(const PrintSpec &spec, const Source &source)
        : m_spec(spec)
        , m_source(source)
    {
    }

    QString text(const PrintItem &t)
    {
        return t.text + value(t);
    }

    QStringList texts(const QList<PrintItem> &list)
    {
        QStringList out;
        for (const PrintItem &t : list)
            out << text(t);
        return out;
    }

private:
    QString value(const PrintItem &t)
    {
        switch (t.value) {
        case PrintValue::None:
            return QString();
        case PrintValue::Box:
            return m_source.box(t.box);
        case PrintValue::DateBox:
            // A blank box prints as blank text, not as a date pattern without digits.
            return vb::formatDate(vb::parseDate(m_source.box(t.box)), QStringLiteral("yyyy年mm月dd日"));
        case PrintValue::PartnerLicence:
            return partner().licence;
        case PrintValue::PartnerTelephone:
            return partner().telephone;
        case PrintValue::OwnLicence:
            return own().licence;
        case PrintValue::OwnTelephone:
            return own().telephone;
        case PrintValue::TotalInCapitals:
            return CMoney::AmountInCapitals(total());
        case PrintValue::TotalInFigures:
            return totalInFigures(total());
        case PrintValue::OperatorName:
            return m_source.operatorName;
        case PrintValue::TopUnit:
            return m_source.topUnit;
        case PrintValue::TopBatch:
            return m_source.topBatch;
        }
        // Reached only by a value outside the enumerators; without a default label the compiler
        // can warn when a new PrintValue has no case.
        return QString();
    }

    const Details &partner()
    {
        if (!m_partner) {
            // Filled before the lookup, which writes straight into it, so a partner that isn't
            // found counts as read and prints empty details.
            m_partner.emplace();
            mOften::GetPartnerDetails(vb::Trim(m_source.box(m_spec.partnerBox)), m_partner->address,
                                      m_partner->telephone, m_partner->licence);
        }
        return *m_partner;
    }

    const Details &own()
    {
        if (!m_own) {
            m_own.emplace();
            // Needed only as an output argument; the titles take the company name from Source.
            QString name;
            mOften::GetOwnCompanyDetails(name, m_own->address, m_own->telephone, m_own->licence);
        }
        return *m_own;
    }

    double total()
    {
        // The optional tells a total of 0 from one not yet summed. Rounding here gives capitals
        // and figures the same amount: 112.745 becomes 112.75 for both.
        if (!m_total)
            m_total = vb::roundHalfAway(m_source.lines ? mOften::SumLineAmounts(*m_source.lines) : 0.0, 2);
        return *m_total;
    }

    // Held by reference, so spec and source must outlive this object; request() keeps it local.
    const PrintSpec &m_spec;
    const Source &m_source;
    std::optional<Details> m_partner, m_own;
    std::optional<double> m_total;
};

} // namespace

QString totalInFigures(double total)
{
    const double cents = vb::roundHalfAway(total, 2);
    const QString text = vb::generalNumberText(cents);
    // Tested after rounding, so 0.004 has become 0 and prints 0.00; the floor test also holds for
    // negatives, -3 giving -3.00.
    return cents == std::floor(cents) ? text + QStringLiteral(".00") : text;
}

PrintRequest request(const PrintSpec &spec, const Source &source)
{
    Values values(spec, source);
    PrintRequest r;
    r.documentType = spec.layoutKey;
    r.tag = spec.tag;
    // Without lines the record set is null, and the total counts as 0.
    r.records = source.lines ? source.lines->Rs() : nullptr;
    r.header = values.texts(spec.header);
    r.columnTitles = spec.columnTitles;
    r.fields = spec.fields;
    r.title1 = source.companyName + spec.title1;
    r.title2 = spec.companyInTitle2 ? source.companyName + spec.title2 : spec.title2;
    r.name = values.text(spec.name);
    r.foot1 = values.texts(spec.foot1);
    r.foot2 = values.texts(spec.foot2);
    return r;
}

} // namespace VoucherFrame::VoucherPrint
