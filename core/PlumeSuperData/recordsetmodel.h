#pragma once
// A Qt item model over a recordset for the grids: one column per field, one
// row per visible record (filter and sort applied). Editable models write
// into the recordset in memory; the host saves it (Update / UpdateBatch).

#include "recordset.h"

#include <QAbstractTableModel>
#include <memory>

class RecordsetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RecordsetModel(QObject *parent = nullptr);
    RecordsetModel(std::shared_ptr<Recordset> rs, bool editable, QObject *parent = nullptr);

    void setRecordset(std::shared_ptr<Recordset> rs);
    std::shared_ptr<Recordset> recordset() const { return m_rs; }
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void reconnect();
    std::shared_ptr<Recordset> m_rs;
    bool m_editable = false;
    QList<QMetaObject::Connection> m_links;
};
