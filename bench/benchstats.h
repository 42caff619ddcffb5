#pragma once
// Figures of repeated timings, as the benches print them, and the files the
// benches lay out.

#include "platform/cp1251.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <vector>

// Prints "<name>_min", "<name>_median" and "<name>_p90" of the timings.
inline void printStats(const char* name, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t p90 = std::min(v.size() - 1, size_t(double(v.size()) * 0.9));
    std::printf("%s_min=%.3f\n%s_median=%.3f\n%s_p90=%.3f\n", name, v.front(), name, v[v.size() / 2], name, v[p90]);
}

// Writes the lines as a Windows-1251 text file with CR LF line ends, as the
// program's own files are; a bench that cannot lay out its files stops.
inline void writeFile(const QString& name, const QStringList& lines)
{
    QByteArray bytes;
    cp1251::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), bytes);
    QFile out(name);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
        std::exit(1);
    }
}

// The physical reference of a folder's listing: one plain pass of the C
// library over its names, in milliseconds.
inline double readdirMs(const QString& folder)
{
    QElapsedTimer t;
    t.start();
    DIR* d = ::opendir(QFile::encodeName(folder).constData());
    long names = 0;
    while (d && ::readdir(d))
        ++names;
    if (d)
        ::closedir(d);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return names > 0 ? ms : 0.0;
}
