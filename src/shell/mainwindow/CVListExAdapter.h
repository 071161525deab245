// The model behind a recording list: rows of (recording, alarm event or none), the texts of
// the row template, and the double-click report to the owner.
#pragma once

#include <QAbstractTableModel>

#include <map>
#include <vector>

class CDiskVideo;
struct AlarmEntry;

class IVListExChanged {
public:
    virtual ~IVListExChanged() = default;
    virtual void OnListItemDblClick() = 0;
};

// Which template the rows use: the recording lists (index, time, length, kind) or the list of
// recordings waiting for repair (index, time, status).
enum class ListKind { Recordings, Repairs };

// Roles the row delegate reads beside Qt::DisplayRole.
enum ListRole {
    kRoleDate = Qt::UserRole + 1,   // col2, left
    kRoleChannels,                  // col2, right
    kRoleTimes,                     // col2, second line
};

class CVListExAdapter : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        CDiskVideo* recording = nullptr;
        int event = -1;   // index into the recording's alarms, -1 for the whole recording
    };

    CVListExAdapter(ListKind kind, IVListExChanged* owner, QObject* parent = nullptr);

    void AddRow(CDiskVideo* recording, int event = -1);
    void Clear();
    // Removes the first row of the recording; the caller notifies.
    bool RemoveRecording(CDiskVideo* recording);
    // Removes every row of the recording and notifies.
    void RemoveAllOf(CDiskVideo* recording);
    bool HasRecording(const CDiskVideo* recording) const;
    // The rows' texts were changed by someone else: redraw them.
    void NotifyChanged();
    // The repair list's Status text of a recording's row (redrawn at once).
    void SetStatus(const CDiskVideo* recording, const QString& status);
    QString StatusOf(const CDiskVideo* recording) const;

    int RowCount() const { return int(m_rows.size()); }
    Row RowAt(int index) const;
    // The row's alarm entry, null for a whole recording (or an entry that no longer exists).
    const AlarmEntry* EventOf(const Row& row) const;

    void OnRowDoubleClick();

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;
    // Header clicks never reorder the rows.
    void sort(int, Qt::SortOrder) override {}

private:
    ListKind m_kind;
    IVListExChanged* m_owner;
    std::vector<Row> m_rows;
    std::vector<QString> m_headers;
    std::map<const CDiskVideo*, QString> m_status;
};
