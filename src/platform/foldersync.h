#pragma once
// Pushing a folder's entries to the disk.
//
// A file renamed into place, or removed, is on the disk only once its folder
// is: until then a power cut may bring back the old name. Every change the
// program counts on afterwards (a record that an order is on its way, the
// settings file, a letter made) syncs its folder when it is done.

#include <QString>
#include <QStringList>

// Syncs the folder (its names); false when it cannot be opened or synced.
bool SyncFolder(const QString& folder);
// Syncs the folder that holds the path.
bool SyncFolderOf(const QString& path);

namespace foldersync::testing {
// Every folder synced from now on is appended to *log as an absolute clean
// path; with `sync` false nothing reaches the disk (a stand-in for a power
// cut, and the yardstick of what the syncs cost). Null: back to normal.
void Record(QStringList* log, bool sync = true);
} // namespace foldersync::testing
