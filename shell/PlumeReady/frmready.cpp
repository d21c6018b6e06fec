/*
 * Carries the program from launch to the login. start() first applies a pending compaction, then
 * copies the unit's identity from the database into the hub's shared values, joins the hub and
 * calls the other components. After that the window only reacts to messages: READY_ACTIVE calls
 * the login or closes, and Exit closes. Compaction must come first, because reading the identity
 * opens the database connection and a request is put off once one is open.
 */
#include "frmready.h"

#include "common/moften.h"
#include "platform/messagebox.h"
#include "platform/installation.h"
#include "platform/progid.h"
#include "platform/startup.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/compaction.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The identity columns of Login_Self and the shared values they fill, in the
// order they are written.
struct IdentityValue
{
    const char *column;
    int sys;
};
// Column names are looked up in the record set by these texts, so each must match a column of
// Login_Self.
constexpr IdentityValue IdentityValues[] = {
    {"netid", HubSys::NetworkId},      {"unitid", HubSys::CompanyId},     {"NetMc", HubSys::NetworkName},
    {"Sjdw", HubSys::SuperiorUnitName}, {"topid", HubSys::SuperiorUnitId}, {"apply", HubSys::NetRole},
    {"Unit", HubSys::CompanyName},     {"ServerID", HubSys::ServerUnitId},
};

} // namespace

namespace StartupCompaction {

Outcome CompactPendingDatabase()
{
    const QString request = mOften::GetAppPath() + QStringLiteral("compact.tmp");
    QFile file(request);
    // Only a plain file is a request: a link, a folder or a pipe is ignored.
    if (!QFileInfo(request).isFile() || QFileInfo(request).isSymLink())
        return Outcome::NoRequest;
    QString first;
    if (file.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLocal8Bit(file.readAll());
        file.close();
        // Takes the first non-empty piece between commas or white space, so both "1\r\n" and "
        // 1,x" give "1".
        first = text.section(QRegularExpression(QStringLiteral("[,\\s]+")), 0, 0, QString::SectionSkipEmpty);
    }
    // An unreadable file leaves the text empty and ends here as well, with the file kept.
    if (!(vb::IsNumeric(first) && vb::Val(first) == 1))
        return Outcome::NotRequested;
    // Tested after the content, so a file that does not hold 1 reports NotRequested even while the
    // database is open.
    if (ProcessConnection::isOpen())
        return Outcome::Deferred;

    Outcome outcome = Outcome::Compacted;
    QString reason;
    // Either kind of error becomes an outcome instead of leaving the function, so a failed
    // compaction does not stop the start.
    try {
        Compaction::compactProgramDatabase();
    } catch (const DataError &e) {
        outcome = Outcome::Failed;
        reason = e.message();
    } catch (const std::exception &e) {
        outcome = Outcome::Failed;
        reason = QString::fromLocal8Bit(e.what());
    }
    // A failed request is not retried at the next start: it is reported now,
    // once, and the user can ask again.
    QFile::remove(request);
    // The request is already gone when the box opens, so ending the program at this point cannot
    // bring the failure back.
    if (outcome == Outcome::Failed) {
        QString text = QStringLiteral("数据库压缩没有完成，数据库保持原样。");
        if (!reason.isEmpty())
            text += QLatin1Char('\n') + reason;
        mOften::ShowMessageBox(text, 10, MsgStyle::Exclamation, QStringLiteral("请注意"));
    }
    return outcome;
}

} // namespace StartupCompaction

frmReady::frmReady() : ComponentForm(Kind::Background, nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("系统初始化"));
    resize(0, 0);
}

void frmReady::start()
{
    try {
        StartupCompaction::CompactPendingDatabase();
        GetSysInformation();
    } catch (const DataError &e) {
        // Nothing can run without the database: the data layer's own reason
        // (wrong key, not a database, busy, unreadable) is shown and printed,
        // and the launcher ends.
        Startup::report(e.message());
        // Thrown before the hub is joined, so no start message is sent for a component that cannot
        // run.
        throw FatalComponentError(e.message());
    }
    // The identity is in the shared values before the start message goes out, so a listener can
    // already read it.
    loadLink();

    // The database preparation is called before StartupReady is said, and the background
    // components only after it.
    sayCall(QStringLiteral("PlumeDataReady.clsDataReady"));
    say(QString::fromLatin1(HubLabel::StartupReady));
    for (const QString &progId : backgroundProgIds())
        sayCall(progId);
}

frmReady::~frmReady() = default;

const QStringList &frmReady::backgroundProgIds()
{
    static const QStringList ids = {QStringLiteral("PlumeClientNet.clsClientNet"),
                                    QStringLiteral("PlumeAwokeBack.clsAwokeBack"),
                                    QStringLiteral("PlumeHandleLog.clsHandleLog")};
    return ids;
}

void frmReady::GetSysInformation()
{
    clsMemory *memo = this->memo();
    clsSuperData data;
    // Trimming lets a stored " 1 " count as the own unit's row.
    data.SetData(QStringLiteral("Select * From Login_Self Where trim(temp)='1'"));
    auto rs = data.Rs();
    const bool found = rs->RecordCount() > 0;
    for (const IdentityValue &v : IdentityValues) {
        // Three results are possible: an empty text without a row, null for a null column, and
        // otherwise the trimmed text. Every value is written each time, so nothing old remains.
        Variant value{QString()};
        if (found) {
            const Variant field = rs->value(QString::fromLatin1(v.column));
            value = field.isNull() ? Variant::null() : Variant(vb::Trim(field.toText()));
        }
        memo->setSys(v.sys, value);
    }
}

void frmReady::sayCall(const QString &progId)
{
    say(QString::fromLatin1(HubLabel::Call), Variant(int(link()->hwnd())), Variant(progId), Variant(QString()));
}

void frmReady::onHubMessage(const QString &label, const Variant &, const Variant &, const Variant &)
{
    // The arguments are ignored, so even an Exit with "No" closes this window.
    if (HubLabel::is(label, HubLabel::Exit)) {
        closeForm();
    } else if (HubLabel::is(label, HubLabel::READY_ACTIVE)) {
        // A value that was never set or is null counts as not logged in and is tested before the
        // conversion. The window then stays for a later READY_ACTIVE, which closes it once the
        // value is true.
        const Variant loggedIn = memo()->Sys(HubSys::LoggedIn);
        if (loggedIn.isEmptyOrNull() || !loggedIn.toBool())
            sayCall(QStringLiteral("PlumeLogin.clsLogin"));
        else
            closeForm();
    }
}

void registerPlumeReady()
{
    registerForm<frmReady>(QStringLiteral("PlumeReady.clsReady"));
}
