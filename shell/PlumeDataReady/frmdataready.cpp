/*
 * Seeds an empty database with default master rows from a background form that then closes itself.
 * start() links the form to the hub, creates the data object that PrepareDatabase() works through,
 * and starts the one-shot exit timer last; its tick calls closeForm(). onClosing() stops the timer
 * and drops the data object.
 */
#include "frmdataready.h"

#include "platform/rowidentity.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include <QSet>
#include <QTimer>

frmDataReady::frmDataReady() : ComponentForm(Kind::Background, nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmDataReady"));
    setWindowTitle(QStringLiteral("数据库初始化"));
    resize(0, 0);

    m_timerExit = new QTimer(this);
    m_timerExit->setObjectName(QStringLiteral("TimerExit"));
    m_timerExit->setInterval(100);
    m_timerExit->setSingleShot(true);
    connect(m_timerExit, &QTimer::timeout, this, [this] { closeForm(); });
}

void frmDataReady::start()
{
    loadLink();
    // PrepareDatabase() dereferences m_data, so the object must exist before the call. If the
    // seeding throws, the exit timer is not started and the exception reaches the caller.
    m_data = std::make_unique<clsSuperData>();
    PrepareDatabase();
    m_timerExit->start();
}

// Defaulted here because the header only forward declares clsSuperData, and unique_ptr needs the
// complete type to delete it.
frmDataReady::~frmDataReady() = default;

bool frmDataReady::PrepareDatabase()
{
    m_data->SetData(QStringLiteral("Select * From Login_User"));
    clsSuperData cars;
    cars.SetData(QStringLiteral("select * from basecar"));

    // An empty company id: no identity row. A null one (an identity row
    // whose unitid is null) does not count as empty.
    const Variant companyId = memo()->Sys(HubSys::CompanyId);
    const bool noCompany = !companyId.isNull() && companyId.toText().isEmpty();
    if (cars.Rs()->RecordCount() != 0 || !noCompany || m_data->Rs()->RecordCount() != 0)
        return false;

    QSet<QString> taken;
    // Each id joins the set before the next one is drawn, so the ids of one run can be kept
    // distinct before any row is committed.
    auto newId = [&taken] {
        const QString id = RowIdentity::next(taken);
        taken.insert(id);
        return Variant(id);
    };
    Connection &cn = *m_data->Cn();
    // An Execute() that throws skips commit(), and the rows inserted up to then are dropped with
    // the transaction.
    Transaction tx(cn);
    cn.Execute(QStringLiteral("INSERT INTO BaseCar (Carbm, Carmc, CarNumber, Carlx, CarUseTag) VALUES (?, ?, ?, ?, ?)"),
               {Variant("001"), Variant("本田雅阁"), Variant("E2002"), Variant("本单位"), Variant("未使用")});
    cn.Execute(QStringLiteral("INSERT INTO BaseCk (Ckzl, MyID, Ckbm, Ckmc) VALUES (?, ?, ?, ?)"),
               {Variant("本单位"), newId(), Variant("001"), Variant("本地仓库")});
    const QString partner = QStringLiteral("INSERT INTO BaseDw (MyID, Dwbm, Dwmc, Sygd, Dwzl) VALUES (?, ?, ?, ?, ?)");
    cn.Execute(partner, {newId(), Variant("001"), Variant("批发商"), Variant("0"), Variant("供应商")});
    cn.Execute(partner, {newId(), Variant("002"), Variant("散客"), Variant("0"), Variant("客户")});
    cn.Execute(QStringLiteral("INSERT INTO BaseZy (MyID, Zybm, Zymc, Zyzl) VALUES (?, ?, ?, ?)"),
               {newId(), Variant("001"), Variant("张三"), Variant("本单位")});
    tx.commit();
    return true;
}

void frmDataReady::onClosing()
{
    m_timerExit->stop();
    m_data.reset();
}

void registerPlumeDataReady()
{
    registerForm<frmDataReady>(QStringLiteral("PlumeDataReady.clsDataReady"));
}
