/*
 * Loads the dial library with QLibrary, resolves its four entries into the public function
 * pointers and wraps the two text entries, decoding their Windows-1251 output into QString. Load
 * must succeed before any pointer is used, and the destructor unloads what Load kept.
 */
#include "diallibrary.h"

#include "platform/cp1251.h"
#include "platform/paths.h"

#include <QLibrary>

#include <cstring>

namespace {

QString g_pathForTest;

} // namespace

void SetDialLibraryPathForTest(const QString& path)
{
    g_pathForTest = path;
}

QString DialLibrary::Path()
{
    if (!g_pathForTest.isEmpty())
        return g_pathForTest;
    // Only the program's own folder: a library from the current folder or
    // the loader's search path is never taken.
    return ProgramFolder() + QLatin1String(dialabi::kLibraryFileName);
}

DialLibrary::DialLibrary() = default;

DialLibrary::~DialLibrary()
{
    if (m_lib && m_lib->isLoaded())
        m_lib->unload();
}

bool DialLibrary::Load()
{
    const QString path = Path();
    m_lib = std::make_unique<QLibrary>(path);
    // The file's presence is checked first; a missing file and a failed load give the same
    // message.
    if (!FileExists(path) || !m_lib->load()) {
        m_error = QStringLiteral("Не найдена библиотека дозвона ") + path;
        m_lib.reset();
        return false;
    }
    RasDial = reinterpret_cast<dialabi::RasDialProc>(m_lib->resolve(dialabi::kRasDialEntry));
    RasHangUp = reinterpret_cast<dialabi::RasHangUpProc>(m_lib->resolve(dialabi::kRasHangUpEntry));
    GetRasError = reinterpret_cast<dialabi::GetRasErrorProc>(m_lib->resolve(dialabi::kGetRasErrorEntry));
    GetStateText = reinterpret_cast<dialabi::GetStateTextProc>(m_lib->resolve(dialabi::kGetStateTextEntry));
    if (!Loaded()) {
        m_error = QStringLiteral("В библиотеке дозвона ") + path + QStringLiteral(" нет функций ")
                  + QLatin1String(dialabi::kRasDialEntry) + QStringLiteral(" и ")
                  + QLatin1String(dialabi::kRasHangUpEntry);
        // All four pointers are cleared together, so Loaded is false and the text wrappers return
        // nothing once the half-resolved library is unloaded.
        RasDial = nullptr;
        RasHangUp = nullptr;
        GetRasError = nullptr;
        GetStateText = nullptr;
        m_lib->unload();
        m_lib.reset();
        return false;
    }
    m_error.clear();
    return true;
}

QString DialLibrary::StateText(int state) const
{
    if (!GetStateText)
        return QString();
    // The buffer starts zeroed and strnlen is bounded by size - 1, so text without a terminator
    // still decodes to at most that many bytes.
    char text[dialabi::kStateTextSize] = {};
    const int n = GetStateText(state, text, int(sizeof text));
    if (n <= 0)
        return QString();
    return cp1251::decode(text, qsizetype(strnlen(text, sizeof text - 1)));
}

bool DialLibrary::ErrorString(int code, QString& text) const
{
    if (!GetRasError)
        return false;
    char buffer[512] = {};
    // One byte less than the buffer is offered, so the last zero byte stays even if the entry
    // fills its whole size. A nonzero return means no text.
    if (GetRasError(code, buffer, int(sizeof buffer - 1)) != 0)
        return false;
    text = cp1251::decode(buffer, qsizetype(strnlen(buffer, sizeof buffer - 1)));
    return true;
}
