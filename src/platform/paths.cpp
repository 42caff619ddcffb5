#include "paths.h"

#include "folderlisting.h"
#include "tempnames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

QString DriveRoot()
{
    const QString env = qEnvironmentVariable("PELMAR_DRIVES");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    return QDir::homePath() + QStringLiteral("/.pelmar/drives");
}

namespace {

// Whether a text of "/"-separated steps holds a step that the text itself
// resolves: "." (other than a leading one), ".." or an empty step between
// two separators.
bool hasResolvableStep(QStringView text)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != QLatin1Char('/'))
            continue;
        const QStringView step = text.mid(start, i - start);
        if (step == QLatin1String(".."))
            return true;
        if (step == QLatin1String(".") && start > 0)
            return true;
        if (step.isEmpty() && start > 0 && i < text.size())
            return true;
        start = i + 1;
    }
    return false;
}

// The text with "." and ".." taken as steps of the text, never of the file
// system (which would take ".." after following a link). An absolute text
// stays at its root ("/.." is "/"), as a drive's path does on the
// supplier's side; a relative one keeps the ".." that climb above its
// start, and a leading "./". A final separator stays.
QString resolveSteps(const QString& text)
{
    if (!hasResolvableStep(text))
        return text;
    const bool absolute = text.startsWith(QLatin1Char('/'));
    const bool leadingDot = !absolute && (text == QLatin1String(".") || text.startsWith(QLatin1String("./")));
    const bool folder = text.endsWith(QLatin1Char('/')) || text.endsWith(QLatin1String("/."))
                        || text.endsWith(QLatin1String("/.."));
    QStringList steps;
    for (const QString& step : text.split(QLatin1Char('/'))) {
        if (step.isEmpty() || step == QLatin1String("."))
            continue;
        if (step == QLatin1String("..")) {
            if (!steps.isEmpty() && steps.last() != QLatin1String(".."))
                steps.removeLast();
            else if (!absolute)
                steps << step;
            continue;
        }
        steps << step;
    }
    if (steps.isEmpty())
        return absolute ? QStringLiteral("/") : folder ? QStringLiteral("./") : QStringLiteral(".");
    QString out = absolute ? QStringLiteral("/") : leadingDot ? QStringLiteral("./") : QString();
    out += steps.join(QLatin1Char('/'));
    if (folder)
        out += QLatin1Char('/');
    return out;
}

// The existing entry of the folder whose name is the step without regard
// to letter case (the first in name order when several are), or an empty
// text when none is.
QString entryNoCase(const QString& folder, const QString& step)
{
    const QByteArray dir = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return QString();
    QString found;
    while (const dirent* e = ::readdir(d)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name.compare(step, Qt::CaseInsensitive) == 0 && (found.isEmpty() || name < found))
            found = name;
    }
    ::closedir(d);
    return found;
}

// Each step of a path in this machine's form matched against what exists,
// from its start: a step that exists as written stays, one that exists
// only in another letter case takes that name; from the first step found in
// neither form on, the path stays as written.
QString matchLetterCase(const QString& path)
{
    if (path.isEmpty())
        return path;
    QString done = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    const QStringList steps = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString& step = steps.at(i);
        const bool last = i + 1 == steps.size();
        if (step.isEmpty() || step == QLatin1String(".") || step == QLatin1String("..")) {
            if (!step.isEmpty() || (!last && i > 0))
                done += step + (last ? QString() : QStringLiteral("/"));
            continue;
        }
        struct stat st;
        QString name = step;
        if (::lstat(QFile::encodeName(done + step).constData(), &st) != 0) {
            const QString other = errno == ENOENT ? entryNoCase(done, step) : QString();
            if (other.isEmpty()) {
                QStringList rest = steps.mid(i);
                return done + rest.join(QLatin1Char('/'));
            }
            name = other;
        }
        done += name + (last ? QString() : QStringLiteral("/"));
    }
    return done;
}

} // namespace

QString NativePath(const QString& stored)
{
    if (stored.isEmpty())
        return stored;
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(stored);
#else
    QString p = stored;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter()) {
        // A drive's path is absolute on its drive: ".." stops at its root.
        const QString drive = DriveRoot() + QLatin1Char('/') + p.at(0).toLower();
        return drive + resolveSteps(QLatin1Char('/') + p.mid(2));
    }
    return resolveSteps(p);
#endif
}

LocalPath ToLocal(const StoredPath& stored)
{
    return LocalPath(matchLetterCase(NativePath(stored.Text())));
}

LocalPath ToLocalFolder(const StoredPath& stored)
{
    return LocalPath(AddSlash(ToLocal(stored).Text()));
}

bool EndsWithSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/'));
}

QString AddSlash(const QString& folder)
{
    if (folder.isEmpty() || EndsWithSlash(folder))
        return folder;
    return folder + QDir::separator();
}

static qsizetype lastSeparator(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || (c == QLatin1Char(':') && i == 1))
            return i;
    }
    return -1;
}

QString ExtractFileName(const QString& path)
{
    return path.mid(lastSeparator(path) + 1);
}

QString ExtractFilePath(const QString& path)
{
    return path.left(lastSeparator(path) + 1);
}

QString ExtractFileExt(const QString& path)
{
    const QString name = ExtractFileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString ChangeFileExt(const QString& path, const QString& ext)
{
    const qsizetype sep = lastSeparator(path);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > sep)
        return path.left(dot) + ext;
    return path + ext;
}

QString ProgramFolder()
{
    return AddSlash(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
}

QString FindFileNoCase(const QString& path)
{
    return FindLocalFileNoCase(ToLocal(StoredPath(path)));
}

QString NativeFilePath(const QString& stored)
{
    const LocalPath local = ToLocal(StoredPath(stored));
    const QString found = FindLocalFileNoCase(local);
    return found.isEmpty() ? local.Text() : found;
}

QString FindLocalFileNoCase(const LocalPath& local)
{
    const QString& native = local.Text();
    if (native.isEmpty())
        return QString();
    QFileInfo fi(native);
    if (fi.isFile())
        return native;
    const QString name = fi.fileName();
    if (name.isEmpty())
        return QString();
    // the folder, too, in whatever letter case it exists
    QDir dir = fi.dir();
    if (!dir.exists())
        dir.setPath(matchLetterCase(fi.path()));
    if (!dir.exists())
        return QString();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return QString();
}

bool FileExists(const QString& path)
{
    return !FindFileNoCase(path).isEmpty();
}

// Whether a piece of a mask (no "*"; "?" stands for any one character)
// matches the name at a position, letter case ignored.
static bool pieceAt(QStringView name, qsizetype at, QStringView piece)
{
    if (at < 0 || at + piece.size() > name.size())
        return false;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const QChar m = piece.at(i);
        if (m != QLatin1Char('?') && m.toLower() != name.at(at + i).toLower())
            return false;
    }
    return true;
}

// The part before the first "*" holds the start of the name and the part
// after the last "*" its end; each piece between stars is taken at its
// leftmost place after the one before, which is always right since a star
// takes any run. No backtracking: a long name against many stars costs no
// more than the name's length times the mask's.
static bool matchMask(QStringView name, QStringView mask)
{
    const qsizetype firstStar = mask.indexOf(QLatin1Char('*'));
    if (firstStar < 0)
        return name.size() == mask.size() && pieceAt(name, 0, mask);
    const qsizetype lastStar = mask.lastIndexOf(QLatin1Char('*'));
    const QStringView head = mask.left(firstStar);
    const QStringView tail = mask.mid(lastStar + 1);
    if (head.size() + tail.size() > name.size())
        return false;
    const qsizetype end = name.size() - tail.size();
    if (!pieceAt(name, 0, head) || !pieceAt(name, end, tail))
        return false;
    qsizetype pos = head.size();
    for (qsizetype i = firstStar + 1; i < lastStar;) {
        const qsizetype next = mask.indexOf(QLatin1Char('*'), i);
        const QStringView piece = mask.mid(i, next - i);
        i = next + 1;
        if (piece.isEmpty())
            continue;
        while (pos + piece.size() <= end && !pieceAt(name, pos, piece))
            ++pos;
        if (pos + piece.size() > end)
            return false;
        pos += piece.size();
    }
    return true;
}

bool MatchesMask(const QString& name, const QString& mask)
{
    if (matchMask(name, mask))
        return true;
    // "x.*" also matches "x"; "*.*" matches any name
    if (mask.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.')))
        return matchMask(name, QStringView(mask).chopped(2));
    return false;
}

// The start of every name a mask takes, as bytes that a name's first bytes
// must equal, ASCII letters without regard to case: the mask up to its first
// wildcard, and only as far as its characters are ASCII ones that no other
// character equals in another case (the Kelvin sign is a "k" in lower case).
static QByteArray maskHead(const QString& mask)
{
    QByteArray head;
    for (const QChar c : mask) {
        const char16_t u = c.unicode();
        if (u == u'*' || u == u'?' || u == 0 || u >= 0x80 || u == u'k' || u == u'K')
            break;
        head.append(char(u));
    }
    return head;
}

QStringList ListFiles(const LocalPath& folder, const QString& mask)
{
    // One pass over the names, each one judged as it is read: a name whose
    // first bytes already differ from the mask's costs a comparison, and only
    // the names taken are sorted.
    const QByteArray head = maskHead(mask);
    QStringList out;
    folderlisting::ForEach(folder.Text(), [&](const folderlisting::TEntry& e) {
        if (!folderlisting::StartsWithAscii(e.Bytes(), head))
            return;
        // A name this system allows but a stored path cannot hold as one
        // name ("a\..\x" would climb out once joined to its folder) is no
        // file of the folder to the program.
        const QString name = e.Name();
        if (!IsTempName(name) && IsPlainFileName(name) && MatchesMask(name, mask) && !e.IsFolder())
            out << name;
    });
    out.sort();
    return out;
}

bool IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return false;
    return true;
}

#ifdef Q_OS_WIN
static constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
static constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

// Whether a clean absolute path is the root or lies below it.
static bool isWithin(const QString& path, const QString& root, Qt::CaseSensitivity cs)
{
    if (root.endsWith(QLatin1Char('/')))
        return path.startsWith(root, cs);
    return path.compare(root, cs) == 0 || path.startsWith(root + QLatin1Char('/'), cs);
}

bool IsWithinFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    return isWithin(QDir::cleanPath(path), QDir::cleanPath(folder), Qt::CaseInsensitive);
}

bool IsSamePlace(const QString& a, const QString& b)
{
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

QString AbsoluteLocalPath(const QString& stored)
{
    const QString local = ToLocal(StoredPath(stored)).Text();
    return QDir::cleanPath(QDir::isAbsolutePath(local) ? local : QDir::currentPath() + QLatin1Char('/') + local);
}

bool HasParentStep(const QString& stored)
{
    QString text = stored;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // after a drive ("c:..\x") the path goes on without a separator
    if (text.size() >= 2 && text.at(1) == QLatin1Char(':') && text.at(0).isLetter())
        text.remove(0, 2);
    for (const QString& step : text.split(QLatin1Char('/')))
        if (step == QLatin1String(".."))
            return true;
    return false;
}

bool StaysInWorkspace(const QString& stored)
{
    // Judged in the one form every reader uses (ToLocal): its ".." are
    // taken by the text already. Inside the workspace and the drive folders
    // only the user makes links, so a link there is the user's own and is
    // followed wherever it leads; what the path may not do is lead out.
    const QString local = ToLocal(StoredPath(stored)).Text();
    if (!QDir::isAbsolutePath(local))
        return !(local == QLatin1String("..") || local.startsWith(QLatin1String("../")));
    const QString place = QDir::cleanPath(local);
    if (isWithin(place, QDir::cleanPath(QDir::currentPath()), kPathCase))
        return true;
    // a drive's folder or a place below it
    const QString drives = QDir::cleanPath(DriveRoot()) + QLatin1Char('/');
    if (!place.startsWith(drives, kPathCase))
        return false;
    const qsizetype end = place.indexOf(QLatin1Char('/'), drives.size());
    const QString letter = place.mid(drives.size(), end < 0 ? -1 : end - drives.size());
    return letter.size() == 1 && letter.at(0).isLetter();
}
