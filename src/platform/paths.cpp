#include "paths.h"

#include "folderlisting.h"
#include "tempnames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString DriveRoot()
{
    const QString env = qEnvironmentVariable("PELMAR_DRIVES");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    return QDir::homePath() + QStringLiteral("/.pelmar/drives");
}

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
        const QString drive = DriveRoot() + QLatin1Char('/') + p.at(0).toLower();
        QString rest = p.mid(2);
        if (!rest.startsWith(QLatin1Char('/')))
            rest.prepend(QLatin1Char('/'));
        p = drive + rest;
    }
    return p;
#endif
}

LocalPath ToLocal(const StoredPath& stored)
{
    return LocalPath(NativePath(stored.Text()));
}

LocalPath ToLocalFolder(const StoredPath& stored)
{
    return LocalPath(AddSlash(NativePath(stored.Text())));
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
    QDir dir = fi.dir();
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
static bool isWithin(const QString& path, const QString& root)
{
    if (root.endsWith(QLatin1Char('/')))
        return path.startsWith(root, kPathCase);
    return path.compare(root, kPathCase) == 0 || path.startsWith(root + QLatin1Char('/'), kPathCase);
}

bool IsWithinFolder(const QString& path, const QString& folder)
{
    return isWithin(QDir::cleanPath(path), QDir::cleanPath(folder));
}

QString AbsoluteLocalPath(const QString& stored)
{
    const QString local = QDir::fromNativeSeparators(NativePath(stored));
    return QDir::cleanPath(QDir::isAbsolutePath(local) ? local : QDir::currentPath() + QLatin1Char('/') + local);
}

bool StaysInWorkspace(const QString& stored)
{
    // The value is judged as its readers will use it: through NativePath,
    // and by its text alone. Inside the workspace and the drive folders
    // only the user makes links, so a link there is the user's own and is
    // followed wherever it leads; what the text may not do is climb out.
    QString rest = QDir::fromNativeSeparators(NativePath(stored));
    QString root = QDir::cleanPath(QDir::currentPath());
    if (QDir::isAbsolutePath(rest)) {
        while (rest.contains(QStringLiteral("//")))
            rest.replace(QStringLiteral("//"), QStringLiteral("/"));
        // the workspace, or one drive's folder, as the start of the text
        const QString drives = QDir::cleanPath(DriveRoot()) + QLatin1Char('/');
        QString driveRoot;
        if (rest.startsWith(drives, kPathCase)) {
            const qsizetype end = rest.indexOf(QLatin1Char('/'), drives.size());
            const QString letter = rest.mid(drives.size(), end < 0 ? -1 : end - drives.size());
            if (letter.size() == 1 && letter.at(0).isLetter())
                driveRoot = drives + letter;
        }
        const bool inWorkspace = rest.compare(root, kPathCase) == 0
                                 || rest.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'),
                                                    kPathCase);
        if (!driveRoot.isEmpty() && (!inWorkspace || driveRoot.size() > root.size()))
            root = driveRoot;
        else if (!inWorkspace)
            return false;
        rest = rest.mid(root.size());
    }

    // "." is skipped; ".." may not climb above the root at any point.
    int depth = 0;
    for (const QString& part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (depth == 0)
                return false;
            --depth;
        } else {
            ++depth;
        }
    }
    return true;
}
