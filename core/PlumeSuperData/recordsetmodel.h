#pragma once
// A Qt item model over a recordset for the grids: one column per field, one
// row per visible record (filter and sort applied). Editable models write
// into the recordset in memory; the host saves it (Update / UpdateBatch).
//
// The model follows the recordset's announcements: a row added reaches the
// views as that row inserted, changed values as those cells changed, so a
// view keeps its columns (hidden state, widths) and its current row; a row
// removed and a wholesale rebuild of the rows (open, close, filter, sort, a
// batch cancelled) reset the model.

#include "recordset.h"

#include <QAbstractTableModel>
#include <memory>

class RecordsetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RecordsetModel(QObject *parent = nullptr);
    RecordsetModel(std::shared_ptr<Recordset> rs, bool editable, QObject *parent = nullptr);

    // Binds the recordset (or none) and resets the model.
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

protected:
    // Binds without resetting: for a subclass that resets around more
    // changes of its own.
    void attach(std::shared_ptr<Recordset> rs);
    // The model column that shows a field; a subclass with columns of its
    // own before the fields moves them.
    virtual int columnOfField(int field) const { return field; }

private:
    void reconnect();
    int liveRows() const;
    void reset();
    std::shared_ptr<Recordset> m_rs;
    bool m_editable = false;
    int m_rows = 0; // the rows the views were told of
    QList<QMetaObject::Connection> m_links;
};
