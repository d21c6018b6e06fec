#pragma once
// RoomPlanData: the room arrangement's data object. It offers what the
// window uses of a data class (SetData, SetDataBatch, Rs, Cn) on the
// suite's own data layer: the process connection to vesk.kvt.

#include "core/PlumeSuperData/clssuperdata.h"

class RoomPlanData
{
public:
    RoomPlanData() = default;
    RoomPlanData(const RoomPlanData &) = delete;
    RoomPlanData &operator=(const RoomPlanData &) = delete;

    // Opens Rs on the query: optimistic, or batch-optimistic (edits are
    // written by Rs()->UpdateBatch(), all in one transaction).
    void SetData(const QString &sql, const VariantList &params = {}) { m_data.SetData(sql, params); }
    void SetDataBatch(const QString &sql, const VariantList &params = {}) { m_data.SetDataBatch(sql, params); }
    std::shared_ptr<Recordset> Rs() { return m_data.Rs(); }
    void setRs(std::shared_ptr<Recordset> rs) { m_data.setRs(std::move(rs)); }
    std::shared_ptr<Connection> Cn() const { return m_data.Cn(); }

private:
    clsSuperData m_data;
};
