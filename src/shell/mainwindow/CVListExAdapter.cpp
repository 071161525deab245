/*
 * Serves a list of recordings to Qt views as a flat table, in one of two column layouts chosen by
 * m_kind. A row holds only a pointer to a recording and the index of one of its alarms, and data()
 * builds the texts from the recording on each request. Changes inside a recording therefore show
 * up after NotifyChanged, and its rows must be removed before it is destroyed. Status texts are
 * stored per recording, so all rows of one recording share them.
 */
#include "CVListExAdapter.h"

#include "DiskVideo.h"
#include "MainWindowRules.h"

#include <QColor>

#include <algorithm>
#include <filesystem>

CVListExAdapter::CVListExAdapter(ListKind kind, IVListExChanged* owner, QObject* parent)
    : QAbstractTableModel(parent), m_kind(kind), m_owner(owner)
{
    // The number of titles is also the column count, so the Info column exists only for
    // recordings.
    if (kind == ListKind::Recordings)
        m_headers = {QStringLiteral("Idx"), QStringLiteral("Time"), QStringLiteral("Lens"), QStringLiteral("Info")};
    else
        m_headers = {QStringLiteral("IDX"), QStringLiteral("File"), QStringLiteral("Status")};
}

void CVListExAdapter::AddRow(CDiskVideo* recording, int event)
{
    // Rows are appended without a check for duplicates: one recording may fill several rows, for
    // instance one for each alarm.
    const int at = RowCount();
    beginInsertRows(QModelIndex(), at, at);
    m_rows.push_back(Row{recording, event});
    endInsertRows();
}

void CVListExAdapter::Clear()
{
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_status.clear();
    endResetModel();
}

bool CVListExAdapter::RemoveRecording(CDiskVideo* recording)
{
    // Takes out only the first matching row; RemoveAllOf repeats the call until none is left.
    auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.recording == recording; });
    if (it == m_rows.end())
        return false;
    const int at = int(it - m_rows.begin());
    beginRemoveRows(QModelIndex(), at, at);
    m_rows.erase(it);
    endRemoveRows();
    // The status goes with the last row. With two rows of one recording, the first removal keeps
    // it and the second erases it.
    if (!HasRecording(recording))
        m_status.erase(recording);
    return true;
}

void CVListExAdapter::RemoveAllOf(CDiskVideo* recording)
{
    while (RemoveRecording(recording)) {
    }
    NotifyChanged();
}

bool CVListExAdapter::HasRecording(const CDiskVideo* recording) const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.recording == recording; });
}

void CVListExAdapter::NotifyChanged()
{
    // An empty table has no last row, so there would be no valid index to send.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(RowCount() - 1, columnCount() - 1));
}

void CVListExAdapter::SetStatus(const CDiskVideo* recording, const QString& status)
{
    // Stored even if the recording has no row yet; a row added later picks it up.
    m_status[recording] = status;
    for (int i = 0; i < RowCount(); ++i)
        if (m_rows[size_t(i)].recording == recording)
            emit dataChanged(index(i, 0), index(i, columnCount() - 1));
}

QString CVListExAdapter::StatusOf(const CDiskVideo* recording) const
{
    auto it = m_status.find(recording);
    return it == m_status.end() ? QString() : it->second;
}

CVListExAdapter::Row CVListExAdapter::RowAt(int i) const
{
    // An index out of range gives a default Row instead of reading past the end.
    return i >= 0 && i < RowCount() ? m_rows[size_t(i)] : Row{};
}

const AlarmEntry* CVListExAdapter::EventOf(const Row& row) const
{
    // The index is checked on each call because the recording's alarms can change after the row
    // was added. The result points into that list, so it should not be kept across such a change.
    // A negative index means the row has no alarm.
    if (!row.recording || row.event < 0 || row.event >= int(row.recording->alarms.size()))
        return nullptr;
    return &row.recording->alarms[size_t(row.event)];
}

void CVListExAdapter::OnRowDoubleClick()
{
    NotifyChanged();
    if (m_owner)
        m_owner->OnListItemDblClick();
}

int CVListExAdapter::rowCount(const QModelIndex& parent) const
{
    // Table cells have no children, so a valid parent must report zero rows, and likewise zero
    // columns below.
    return parent.isValid() ? 0 : RowCount();
}

int CVListExAdapter::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant CVListExAdapter::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= RowCount())
        return QVariant();
    const Row& row = m_rows[size_t(index.row())];
    if (!row.recording)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::ForegroundRole)
        return QColor(Qt::white);
    if (role == Qt::ToolTipRole && m_kind == ListKind::Repairs) {
        // The file the repair works on.
        const std::string& path = row.recording->isChannelSet && !row.recording->channelFiles.empty()
                                      ? row.recording->channelFiles[0]
                                      : row.recording->filePath;
        return QString::fromStdString(std::filesystem::path(path).filename().string()) +
               QStringLiteral("\n") + StatusOf(row.recording);
    }
    // Roles not handled above stop here, before the row texts are built. This relies on kRoleDate
    // being the lowest of the custom roles.
    if (role != Qt::DisplayRole && role < kRoleDate)
        return QVariant();
    const ListRowTexts t = MakeRowTexts(index.row(), *row.recording, EventOf(row));
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    switch (index.column()) {
    case 0:
        return role == Qt::DisplayRole ? q(t.index) : QVariant();
    case 1:
        // The custom roles return the parts of this cell one by one; the display role falls to the
        // default, which joins them on two lines.
        switch (role) {
        case kRoleDate:
            return q(t.date);
        case kRoleChannels:
            return q(t.chns);
        case kRoleTimes:
            return q(t.time);
        default:
            return q(t.date + "  " + t.chns + "\n" + t.time);
        }
    case 2:
        if (role != Qt::DisplayRole)
            return QVariant();
        // The third column is the one whose meaning depends on the list: a status for repairs, a
        // length for recordings.
        if (m_kind == ListKind::Repairs)
            return StatusOf(row.recording);
        return q(t.lens);
    case 3:
        return role == Qt::DisplayRole ? q(t.info) : QVariant();
    default:
        return QVariant();
    }
}

QVariant CVListExAdapter::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_headers.size()))
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_headers[size_t(section)];
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}

bool CVListExAdapter::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    // Only edits of existing horizontal titles are accepted, so renaming cannot change the number
    // of columns.
    if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 || section >= int(m_headers.size()))
        return false;
    m_headers[size_t(section)] = value.toString();
    // Views do not reread the title until they receive this signal.
    emit headerDataChanged(orientation, section, section);
    return true;
}
