#include "paths.h"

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
    const QString native = NativePath(path);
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

static bool matchFrom(const QString& name, qsizetype ni, const QString& mask, qsizetype mi)
{
    while (mi < mask.size()) {
        const QChar m = mask.at(mi);
        if (m == QLatin1Char('*')) {
            while (mi < mask.size() && mask.at(mi) == QLatin1Char('*'))
                ++mi;
            if (mi == mask.size())
                return true;
            for (qsizetype k = ni; k <= name.size(); ++k)
                if (matchFrom(name, k, mask, mi))
                    return true;
            return false;
        }
        if (ni >= name.size())
            return false;
        if (m != QLatin1Char('?') && m.toLower() != name.at(ni).toLower())
            return false;
        ++mi;
        ++ni;
    }
    return ni == name.size();
}

bool MatchesMask(const QString& name, const QString& mask)
{
    if (matchFrom(name, 0, mask, 0))
        return true;
    // "x.*" also matches "x"; "*.*" matches any name
    if (mask.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.')))
        return matchFrom(name, 0, mask.left(mask.size() - 2), 0);
    return false;
}

QStringList ListFiles(const QString& folder, const QString& mask)
{
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : NativePath(folder));
    QStringList out;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& e : entries)
        if (MatchesMask(e, mask))
            out << e;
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
