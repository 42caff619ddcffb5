#pragma once
// Unpacking received archives and packing outgoing ones, waited for.
//
// ZIP archives are read in process; RAR archives go through the outside
// unpacker "unar" (listed first with "lsar"). Either way an archive is first
// unpacked into a fresh hidden folder inside the target folder and its plain
// files are moved into place only once the whole archive was unpacked, so a
// damaged archive leaves the files of an earlier one untouched. A member
// whose name is absolute or climbs out with ".." makes the whole archive
// refused; links are never created.

#include <QString>
#include <QStringList>

namespace archives {

enum class Result {
    Ok,
    NotStarted,  // the outside program could not be started (error code set)
    Failed,      // unpacking or packing failed (damaged archive, write error,
                 // time limit, the program's own error)
    Refused,     // a member name would leave the target folder
};

struct Outcome {
    Result result = Result::Failed;
    int code = 0;        // start error (2 not found, 5, 193) or exit code
    QString command;     // the command line that was run, for messages
    QString detail;      // a short technical reason
    QStringList files;   // unpacked files, relative to the target folder
};

// How long an outside archiver may run before it is stopped.
inline constexpr int kArchiverTimeoutMs = 120000;

// Unpacks a ".zip" archive in process.
Outcome UnpackZip(const QString& archive, const QString& targetDir);
// Unpacks a ".rar" archive (or any other kind unar reads) through unar.
Outcome UnpackWithUnar(const QString& archive, const QString& targetDir);

// Whether a member name stays inside the folder it is unpacked into: not
// empty, not absolute, no drive, no ".." part ("\" counts as a separator).
bool IsSafeMemberName(const QString& name);

// Runs a packer with an argument list and waits for it.
Outcome RunPacker(const QString& program, const QStringList& arguments);

// A command line for messages: arguments with blanks in double quotes.
QString CommandLineText(const QString& program, const QStringList& arguments);

} // namespace archives
