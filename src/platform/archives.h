#pragma once
// Unpacking received archives and packing outgoing ones, waited for.
//
// ZIP archives are read in process and unpacked without their folders: each
// member lands in the target folder under its own name. RAR archives (and
// whatever else the outside unpacker "unar" reads under that name) keep
// their folders below the target folder; a folder member is made as a plain
// folder. Links are never made.
//
// Every member is looked at before anything is unpacked: the archive is
// refused as a whole when a member's name is absolute or climbs out with
// "..", when any step of it bears one of the program's temporary names or
// would name one of the program's own files (see receivedfiles.h), when a
// member lies under a link the archive makes, when a file's size is not
// told, negative or too large to add up, and when the files would not leave
// a safe margin of free room on the disk or would be absurdly large for the
// archive's own size. While the files are written their size is capped
// again, so that an archive that lies about its sizes never fills the disk.
//
// Either way an archive is first unpacked into the hidden work folder of a
// change of the target folder (filechange.h), and its files take their
// places only once the whole archive was unpacked, all of them or none,
// also when the program is killed on the way. A file replaces the one whose
// name differs only in letter case, and comes without execute bits (the
// updater excepted). Two members that land on one place (letter case
// ignored, or one name in two folders of a ZIP) do not replace each other:
// the first is placed, the later one is left out and named; so is a member
// whose place a file of the same receive took before (see Context).

#include <QList>
#include <QString>
#include <QStringList>

namespace received {
class TReceiveNames;
}

namespace archives {

enum class Result {
    Ok,
    NotStarted, // the outside program could not be started (error code set)
    Failed,     // unpacking or packing failed (damaged archive, write error,
                // time limit, the program's own error)
    Refused,    // a member name would leave the target folder or take the
                // place of one of the program's own files
    Unsized,    // a file's size is not told, negative, or the sizes do not
                // add up within 64 bits
    TooLarge,   // the unpacked files would not fit (code 112) or would be
                // absurdly large (code 0)
    Cancelled,  // stopped by the user: nothing changed
};

// A member that was not placed, and the file (below the target folder,
// "/" separators) that took its place first.
struct LeftOut {
    QString member;
    QString takenBy;
};

struct Outcome {
    Result result = Result::Failed;
    int code = 0;        // start error (2 not found, 5, 193) or exit code
    QString command;     // the command line that was run, for messages
    QString detail;      // a short technical reason
    QStringList files;   // unpacked files, relative to the target folder
    QList<LeftOut> leftOut; // members not placed (see above)
    qint64 needed = 0;   // TooLarge for the disk: the room the archive needs
    qint64 available = -1; // and the room there is
    int syncError = 0;     // Failed: a folder the files took their places in
                           // could not be pushed to the disk (an errno value),
                           // and the old files are back
};

// What an unpack tells as it goes, and whether it is to stop. Called on the
// thread that unpacks.
class Progress {
public:
    virtual ~Progress() = default;
    // `done` of the archive's `total` entries are unpacked.
    virtual void Unpacked(qint64 done, qint64 total) = 0;
    virtual bool Cancelled() const = 0;
};

// What one unpack shares with the receive it belongs to.
struct Context {
    // The places the receive filled so far; the unpack takes its own.
    received::TReceiveNames* names = nullptr;
    Progress* progress = nullptr;
};

// How long an outside archiver may run before it is stopped.
inline constexpr int kArchiverTimeoutMs = 120000;

// Free room an unpacked archive leaves on the disk at least.
inline constexpr qint64 kFreeRoomMargin = qint64(1) << 20;
// Unpacked files are absurdly large when they exceed both this size and
// kAbsurdRatio times the archive's own size.
inline constexpr qint64 kAbsurdFloor = qint64(64) << 20;
inline constexpr qint64 kAbsurdRatio = 200;

// Sets the C library's character type to UTF-8 where it is not, as member
// names need it. Called by the unpacks themselves; a window that unpacks on
// another thread calls it first, on its own, since the setting is the
// process's.
void EnsureUtf8Names();

// Unpacks a ".zip" archive in process.
Outcome UnpackZip(const QString& archive, const QString& targetDir, const Context& context = {});
// Unpacks a ".rar" archive (or any other kind unar reads) through unar.
Outcome UnpackWithUnar(const QString& archive, const QString& targetDir, const Context& context = {});

// Whether a member name stays inside the folder it is unpacked into: not
// empty, not absolute, no drive, no ".." part ("\" counts as a separator),
// and no part bears one of the program's temporary names.
bool IsSafeMemberName(const QString& name);

// Makes the unpacking take the disk for one with this much free room;
// negative: the disk's own. For tests.
void SetFreeRoomForTests(qint64 bytes);

// Where the system lets a program be confined to the folders it may write,
// unar runs confined to its work folder, and at the same time as the
// listing that is checked before its files are used; elsewhere the listing
// is checked before unar starts. Off: the second way here too. For tests.
void SetConfinementForTests(bool on);
// Whether unar runs confined here.
bool UnpackerConfined();

// Runs a packer with an argument list and waits for it.
Outcome RunPacker(const QString& program, const QStringList& arguments);

// A command line for messages: arguments with blanks in double quotes.
QString CommandLineText(const QString& program, const QStringList& arguments);

} // namespace archives
