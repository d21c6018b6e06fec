/*
 * Sends a form's requests for a record over the hub and brings each answer to the handler
 * registered for its tag. ask() keeps the context under the first part of the tag and says Call;
 * incoming messages pass through onMessage to accept(), which checks label, window handle and tag.
 * Handlers must be set with on() before an answer arrives, or it is dropped.
 */
#include "pickerrequest.h"

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hubform.h"
#include "core/PlumeMemory/hublabels.h"

PickerRequest::PickerRequest(HubFormLink *link) : QObject(link), m_link(link)
{
    if (link)
        listen(link->memo());
}

PickerRequest::PickerRequest(clsMemory *memo, qint32 hwnd, QObject *parent)
    : QObject(parent), m_memo(memo), m_hwnd(hwnd)
{
    listen(memo);
}

void PickerRequest::listen(clsMemory *memo)
{
    // The connection ends with the hub object: a closed form hears nothing.
    if (memo)
        connect(memo, &clsMemory::Message, this, &PickerRequest::onMessage);
}

clsMemory *PickerRequest::memo() const
{
    // A request built from a link leaves m_memo null, so once the link is destroyed this gives
    // null and ask() returns false.
    return m_link ? m_link->memo() : m_memo.data();
}

qint32 PickerRequest::hwnd() const
{
    return m_link ? m_link->hwnd() : m_hwnd;
}

bool Pickers::isPicker(const QString &progId)
{
    // A ProgID added to the header must be listed here too, or it is not recognised.
    for (const char *p : {Partner, Warehouse, Staff, Vehicle, Goods, UnitConversion, FixedAssets, ExpenseTypes,
                          IncomeTypes, PaymentMethods, PurchaseTypes, GoodsModels, GoodsSpecs, ExchangeRates, Accounts})
        if (progId.compare(QString::fromLatin1(p), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool Pickers::opensToEdit(const QString &tag)
{
    const QString edit = QString::fromUtf8(EditTag);
    return tag == edit || tag.section(QLatin1Char('~'), 0, 0).trimmed() == edit;
}

QString PickerRequest::answerTagOf(const QString &tag)
{
    return tag.section(QLatin1Char('~'), 0, 0).trimmed();
}

bool PickerRequest::ask(const QString &progId, const QString &tag, const QVariant &context)
{
    clsMemory *m = memo();
    if (!m || (m_link && m_link->isClosing()))
        return false;
    // Stored before Say, since an answer may arrive while Say is still running. Tags with the same
    // first part share one entry, so the latest ask wins.
    m_contexts.insert(answerTagOf(tag), context);
    return m->Say(QString::fromLatin1(HubLabel::Call), Variant(int(hwnd())), Variant(progId), Variant(tag));
}

void PickerRequest::on(const QString &answerTag, std::function<void(const PickerAnswer &)> handler)
{
    m_handlers.insert(answerTag, std::move(handler));
}

std::optional<PickerAnswer> PickerRequest::accept(const QString &label, const Variant &one, const Variant &two,
                                                  const Variant &three) const
{
    if (!HubLabel::is(label, HubLabel::Select))
        return std::nullopt;
    bool ok = false;
    const qint32 to = one.toInt32(&ok);
    // Zero is refused explicitly because hwnd() is also 0 when no window is known.
    if (!ok || to == 0 || to != hwnd())
        return std::nullopt;
    const QString tag = two.toText();
    // The lookup is case-sensitive: "DW" does not reach a handler for "dw".
    if (!m_handlers.contains(tag))
        return std::nullopt;
    PickerAnswer a;
    a.tag = tag;
    a.text = three.toText();
    a.fields = a.text.split(QLatin1Char('~'));
    // The entry is kept, so a repeated answer gets the same context; a tag never asked for gives
    // an invalid QVariant.
    a.context = m_contexts.value(tag);
    return a;
}

void PickerRequest::onMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three)
{
    const std::optional<PickerAnswer> a = accept(label, one, two, three);
    if (!a)
        return;
    // The handler may close the form (and so this object) or ask again.
    QPointer<PickerRequest> self(this);
    // A copy, so the function stays alive while it runs even if the handler replaces itself
    // through on() or destroys this object.
    const auto handler = m_handlers.value(a->tag);
    handler(*a);
    if (self)
        emit answered(*a);
}
