#pragma once
// File functions that the exchange, the order and notice archives and a few
// windows share: copying, moving and deleting files by extension, one file
// into a folder, the size of a file, unpacking received archives, packing a
// letter, the program's version number and the day of the year.
//
// Folders are used exactly as passed (callers pass them with a trailing
// separator). CopyFilesByMask, DeleteFilesByMask, GetFileSizeOf,
// UnpackArchive, PackFiles and OrdinaryFiles take local paths (LocalPath):
// a stored path is converted where it is read.
// The functions for one file also accept stored paths ("\" separators,
// drive letters). An extension has no dot: "otk", or "*" for every file. A
// copy is written under a hidden temporary name, read back and checked, and
// only then takes the target's name; a move deletes the source only after
// such a copy. None of them copies, moves or deletes one of the program's
// own files (received::IsProgramFile), nor writes in the place of one.

#include "platform/outcome.h"
#include "platform/paths.h"

namespace archives {
class Progress;
}
namespace received {
class TReceiveNames;
}

#include <QDate>
#include <QString>
#include <QStringList>

// Copies (moves, with the flag) every ordinary file of the source folder that
// matches "*.<ext>" into the target folder under the same name, overwriting.
// Returns the number of files copied; 0 when either folder is empty.
// `failed`, when given, gets each file that could not be copied or moved as
// "<name> (<reason>)"; a moved file counts as moved once its copy and the
// source's removal are on the disk.
int CopyFilesByMask(const LocalPath& sourceDir, const LocalPath& targetDir, const QString& ext, bool move,
                    QStringList* failed = nullptr);

// Copies a file into a folder under its own name, overwriting; with the move
// flag the source is deleted after the copy. 1 when copied, else 0.
int CopyFileTo(const QString& path, const QString& targetDir, bool move);

// Deletes every ordinary file of the folder that matches "*.<ext>". Returns
// the number of files deleted; 0 when the folder is empty. `failed`, when
// given, gets each file that could not be deleted as "<name> (<reason>)".
int DeleteFilesByMask(const LocalPath& dir, const QString& ext, QStringList* failed = nullptr);

// The size of the first file that the path (which may hold a mask) names,
// or -1 when there is none.
qint64 GetFileSizeOf(const LocalPath& path);

// The modification time of a file (stored path accepted, letter case
// ignored) in seconds since the epoch; 0 when there is no such file.
qint64 FileAge(const QString& path);

// What one receive keeps across the archives it unpacks, and what an unpack
// tells as it goes.
struct TUnpackRun {
    // The places the receive filled: a member whose place a file of the
    // same receive took before is left out.
    received::TReceiveNames* Names = nullptr;
    archives::Progress* Progress = nullptr;
    // The members left out, each as "<archive>\<member> (<reason>)".
    QStringList LeftOut;
};

// Unpacks a ".zip" or ".rar" archive into the target folder and waits until
// it is done. The archive path may be a mask ("<folder>*.zip"): every match
// is unpacked. Success when everything was unpacked (also when a mask
// matches nothing); a failure for another extension (nothing to tell) or
// with a simple box's notice for each archive that failed, and for an
// unpacker that could not be started (the archives after it are left); a
// failure with nothing to tell when the run's progress says it is
// cancelled. A ZIP archive is unpacked flat, a RAR archive with its
// folders. An archive's files replace older ones only once the whole
// archive was unpacked, and all of them or none; an archive that would
// leave the target folder, replace one of the program's files, not tell its
// sizes, not fit on the disk or unpack to an absurd size is refused (see
// archives.h). Unpacked files whose folder did not reach the disk count as
// not unpacked. Of members that land on one place the first is placed and
// the others go to run->LeftOut.
TOutcome UnpackArchive(const LocalPath& archive, const LocalPath& targetDir, TUnpackRun* run = nullptr);

// Packs the listed files, without their folders, into a ".zip" or ".rar"
// archive (added to when it exists) and waits until it is done. A failure
// for another extension or an empty list (nothing to tell), or with the
// simple box's notice of what went wrong. The archive changes only when
// packing succeeded.
TOutcome PackFiles(const LocalPath& archive, const QStringList& files);

// Whether the packer that PackFiles would start for the archive's
// extension is installed (found by the program search).
bool PackerInstalled(const QString& archive);

// Copies the program's version text into the buffer; returns a*1000 + b*100
// + c*10 + d of the text a.b.c.d, or 0 when the text is not four numbers.
int GetProgramVersion(QString& text);

// The day number of the date within its year, 1 to 366.
int DayOfYear(const QDate& date);

// ---- pieces the exchange dialogs share ---------------------------------------

// Names of the ordinary files of a folder (no folders, links or hidden files)
// that match a DOS mask, sorted. In the supplier's folder (nofollow.h) no
// link on the way is followed; links, when given, gets the names of the links
// that match there.
QStringList OrdinaryFiles(const LocalPath& folder, const QString& mask, QStringList* links = nullptr);

// Copies one file, overwriting the target only once the new copy is complete
// and checked (read back, and the source unchanged meanwhile). The copy
// replaces a file whose name differs from the target's only in letter case.
// A target without write permission, a copy onto the source itself and a
// source or target that is one of the program's own files (see
// receivedfiles.h) are refused.
// In the supplier's folder (nofollow.h) no link is followed, on the way to
// either file or as the file itself. The copy and its folder are on the disk
// before the function returns.
// On failure the target is as it was, and errorCode holds a system error
// code: 2 no such file, 3 no such folder, 5 access denied, 23 the check
// failed, 32 the file is in use, 112 the disk is full, kForeignLinkCode a
// link in the supplier's folder.
bool CopyOneFile(const QString& source, const QString& target, int* errorCode = nullptr);

// Moves one file into a folder under its own name, replacing a file of that
// name there: afterwards it is in exactly one of the two places. A source
// in a folder without write permission, and a target as CopyOneFile refuses
// it, are refused. On failure the source is where it was and errorCode holds
// a code as CopyOneFile gives it. Both folders are synced, the target's
// first; across file systems the copy and its folder are synced before the
// source goes.
bool MoveOneFile(const QString& source, const QString& targetDir, int* errorCode = nullptr);

// The code of CopyOneFile and MoveOneFile for a link in the supplier's
// folder: a link there is never followed, the file is skipped.
inline constexpr int kForeignLinkCode = 1921;

// What a code of CopyOneFile or MoveOneFile means, for the user.
QString FileErrorText(int errorCode);

// CopyOneFile for a file received from the supplier's folder: the copy
// gets no execute bits (the updater excepted), and a copy whose folder could
// not be pushed to the disk fails (code 29).
bool ReceiveOneFile(const QString& source, const QString& target, int* errorCode = nullptr);

// Deletes one file (stored path accepted, letter case ignored) and syncs its
// folder; a link in the supplier's folder that leads out of it stays. On
// failure errorCode holds a code as CopyOneFile gives it.
bool DeleteOneFile(const QString& path, int* errorCode = nullptr);

// The C library's scan of "%d.%d...": up to count numbers separated by ".";
// returns how many were read.
int ScanDottedNumbers(const QString& text, int* values, int count);

// The number of a version text a.b.c.d: a*1000 + b*100 + c*10 + d, or 0.
int VersionNumberOf(const QString& text);
