// Every listing of a folder the program makes, whatever makes it (the
// program's own passes, Qt's folder classes): the C library's two ways of
// opening a folder for reading, taken over here, noted and handed on.

#include "testsupport.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::mutex g_lock;
std::vector<std::string> g_read;

template <class F>
F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

void note(const char* path)
{
    char real[PATH_MAX];
    const std::lock_guard<std::mutex> hold(g_lock);
    g_read.emplace_back(::realpath(path, real) ? real : path);
}

} // namespace

extern "C" DIR* opendir(const char* name)
{
    static const auto real = next<DIR* (*)(const char*)>("opendir");
    DIR* d = real(name);
    if (d)
        note(name);
    return d;
}

extern "C" DIR* fdopendir(int fd)
{
    static const auto real = next<DIR* (*)(int)>("fdopendir");
    DIR* d = real(fd);
    if (d)
        note(("/proc/self/fd/" + std::to_string(fd)).c_str());
    return d;
}

namespace pelmartest {

QStringList FoldersRead()
{
    const std::lock_guard<std::mutex> hold(g_lock);
    QStringList out;
    for (const std::string& path : g_read)
        out << QFile::decodeName(path.c_str());
    g_read.clear();
    return out;
}

int ReadsOf(const QStringList& read, const QString& folder)
{
    return int(read.count(QDir(folder).canonicalPath()));
}

} // namespace pelmartest
