/*
 * Translates the older members into calls on a clsMemory and filters that object's messages for
 * the windows registered here. WindowCall() keeps the window table and turns component requests
 * into Call messages, with name and tag rewritten by the OlderNames functions. In the other
 * direction, onMessage() passes on Select and Active only when their first value is a registered
 * handle. The hand-over values are simply stored until a form reads them.
 */
#include "memoclass.h"

#include <algorithm>

#include "common/pickerrequest.h"
#include "drafts/VoucherTypeTable/vouchertypetable.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"

namespace OlderNames {

const QList<Picker> &pickers()
{
    static const QList<Picker> list{
        {"KVTBASECK", Pickers::Warehouse},
        {"KVTBASEHP", Pickers::Goods},
        {"KVTBASEZY", Pickers::Staff},
    };
    return list;
}

QString progIdOf(const QString &name)
{
    for (const Picker &p : pickers()) {
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(p.progId);
    }
    // An empty result means the voucher table has no such name; the name then goes out unchanged.
    const QString voucher = VoucherTypeTable::progIdOfOlderName(name);
    return voucher.isEmpty() ? name : voucher;
}

QString tagOf(const QString &name, const QString &tag)
{
    const bool warehouses = name.compare(QLatin1String("KVTBASECK"), Qt::CaseInsensitive) == 0;
    const bool goods = name.compare(QLatin1String("KVTBASEHP"), Qt::CaseInsensitive) == 0;
    // A tag that already contains "~" carries its own options and must not get a second set.
    if ((!warehouses && !goods) || tag.contains(QLatin1Char('~')))
        return tag;
    // For goods "HP" becomes "hp~CheckBox~"; for warehouses "ck" becomes "ck~CheckBox", without
    // the closing "~".
    const QString word = tag.trimmed().toLower();
    return word + (warehouses ? QStringLiteral("~CheckBox") : QStringLiteral("~CheckBox~"));
}

} // namespace OlderNames

MemoClass::MemoClass(QObject *parent) : QObject(parent), m_memo(new clsMemory(this))
{
    connect(m_memo, &clsMemory::Message, this, &MemoClass::onMessage);
}

MemoClass::~MemoClass() = default;

Variant MemoClass::SharedValue(int number)
{
    return m_memo->Sys(number);
}

qint32 MemoClass::ForegroundWindow()
{
    return m_memo->ActiveWindow_Hwnd();
}

void MemoClass::WindowCall(int kind, int myIndex, const Variant &one, const Variant &two, const Variant &three)
{
    switch (kind) {
    case Register:
        // Dropping the old entry first keeps one window per index; registering an index again
        // moves it to the end of the list.
        m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(),
                                       [&](const Window &w) { return w.myIndex == myIndex; }),
                        m_windows.end());
        m_windows.append(Window{myIndex, one.toInt32(), two.toText()});
        break;
    case Unregister:
        m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(),
                                       [&](const Window &w) { return w.myIndex == myIndex; }),
                        m_windows.end());
        break;
    case StartComponent:
        // tagOf() needs the older component name, not the ProgID, because it compares with the
        // picker names.
        m_memo->Say(QString::fromLatin1(HubLabel::Call), one, OlderNames::progIdOf(two.toText()),
                    OlderNames::tagOf(two.toText(), three.toText()));
        break;
    default:
        break;
    }
}

void MemoClass::ReadHandOver(int &, int &myIndex, qint32 &callHwnd, QString &tag)
{
    myIndex = m_handedIndex;
    callHwnd = m_handedCaller;
    tag = m_handedTag;
}

void MemoClass::handOver(int myIndex, qint32 callHwnd)
{
    m_handedIndex = myIndex;
    m_handedCaller = callHwnd;
}

bool MemoClass::isRegistered(qint32 hwnd) const
{
    // A handle of 0 never counts as registered, even if a window was entered with one.
    return hwnd != 0 &&
           std::any_of(m_windows.begin(), m_windows.end(), [&](const Window &w) { return w.hwnd == hwnd; });
}

void MemoClass::onMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three)
{
    if (HubLabel::is(label, HubLabel::Select) && isRegistered(one.toInt32()))
        emit SelectData(one.toInt32(), two.toText(), three.toText(), Variant());
    else if (HubLabel::is(label, HubLabel::Active) && isRegistered(one.toInt32()))
        emit ShowWindow(one.toInt32());
}
