#pragma once
// Unpacking received archives and packing outgoing ones, waited for.
//
// ZIP archives are read in process; RAR archives go through the outside
// unpacker "unar" (listed first with "lsar"). Either way a received archive
// leaves plain files only, flat: each member lands in the target folder
// under its own name, without the folders it is stored under; no folder and
// no link is made, and of members of one name the last one wins.
//
// Either way an archive is first unpacked into the hidden work folder of a
// change of the target folder (filechange.h), and its plain files take their
// places only once the whole archive was unpacked, all of them or none, also
// when the program is killed on the way.
// A member replaces the file whose name differs only in letter case, comes
// without execute bits (the updater excepted) and never bears the name of
// one of the program's own files (see receivedfiles.h): such a member
// refuses the archive.
//
// Refused as a whole: a member whose name is absolute or climbs out with
// "..", or that would lie under a link; an archive whose files would not
// leave a safe margin of free room on the disk, or would be absurdly large
// for the archive's own size. Links are never created.

#include <QString>
#include <QStringList>

namespace archives {

enum class Result {
    Ok,
    NotStarted,  // the outside program could not be started (error code set)
    Failed,      // unpacking or packing failed (damaged archive, write error,
                 // time limit, the program's own error)
    Refused,     // a member name would leave the target folder or take the
                 // place of one of the program's own files
    TooLarge,    // the unpacked files would not fit (code 112) or would be
                 // absurdly large (code 0)
};

struct Outcome {
    Result result = Result::Failed;
    int code = 0;        // start error (2 not found, 5, 193) or exit code
    QString command;     // the command line that was run, for messages
    QString detail;      // a short technical reason
    QStringList files;   // unpacked files, relative to the target folder
    qint64 needed = 0;   // TooLarge for the disk: the room the archive needs
    qint64 available = -1; // and the room there is
};

// How long an outside archiver may run before it is stopped.
inline constexpr int kArchiverTimeoutMs = 120000;

// Free room an unpacked archive leaves on the disk at least.
inline constexpr qint64 kFreeRoomMargin = qint64(1) << 20;
// Unpacked files are absurdly large when they exceed both this size and
// kAbsurdRatio times the archive's own size.
inline constexpr qint64 kAbsurdFloor = qint64(64) << 20;
inline constexpr qint64 kAbsurdRatio = 200;

// Unpacks a ".zip" archive in process.
Outcome UnpackZip(const QString& archive, const QString& targetDir);
// Unpacks a ".rar" archive (or any other kind unar reads) through unar.
Outcome UnpackWithUnar(const QString& archive, const QString& targetDir);

// Whether a member name stays inside the folder it is unpacked into: not
// empty, not absolute, no drive, no ".." part ("\" counts as a separator),
// and no part bears one of the program's temporary names.
bool IsSafeMemberName(const QString& name);

// Makes the unpacking take the disk for one with this much free room;
// negative: the disk's own. For tests.
void SetFreeRoomForTests(qint64 bytes);

// Runs a packer with an argument list and waits for it.
Outcome RunPacker(const QString& program, const QStringList& arguments);

// A command line for messages: arguments with blanks in double quotes.
QString CommandLineText(const QString& program, const QStringList& arguments);

} // namespace archives
