/*
 * Reads the [List] branding keys of an INI file and loads the icon or picture they name. Each
 * loader returns false and leaves its outputs as they were when the key is empty, the file is not
 * found or Qt cannot load it. The label overload goes through the picture overload, then applies
 * the stretch flag and the pixmap.
 */
#include "branding.h"

#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/sysutils.h"
#include "settings/inikeys.h"

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>

const QString DialupEntryName = QStringLiteral("Zerengal");

namespace {

// The branding keys: an INI file that cannot be read leaves the design's
// pictures, like a picture file that is missing.
QString readListKey(const QString& iniPath, const inikeys::TextKey& key)
{
    // A fresh TIniFile is opened for each key read, and EIniFileException becomes the empty text,
    // which the loaders take as no picture.
    try {
        return inikeys::Read(TIniFile(iniPath), key);
    } catch (const EIniFileException&) {
        return QString();
    }
}

} // namespace

bool LoadIconFromIni(QIcon& icon, const QString& iniPath)
{
    const QString name = readListKey(iniPath, inikeys::ListIcon);
    if (name.isEmpty())
        return false;
    const QString file = FindFileNoCase(name);
    if (file.isEmpty())
        return false;
    QIcon loaded(file);
    // An icon with no available sizes is refused like a null one, so the caller's icon stays as it
    // was.
    if (loaded.isNull() || loaded.availableSizes().isEmpty())
        return false;
    icon = loaded;
    return true;
}

bool LoadImageFromIni(QImage& picture, bool& stretch, const QString& iniPath)
{
    const QString name = readListKey(iniPath, inikeys::ListImage);
    if (name.isEmpty())
        return false;
    // StrToIntDef falls back to 1 here, so an absent Stretch key gives a stretched picture, and
    // "0" gives an unstretched one.
    const bool stretched = StrToIntDef(readListKey(iniPath, inikeys::ListStretch), 1) != 0;
    const QString file = FindFileNoCase(name);
    if (file.isEmpty())
        return false;
    QImage loaded(file);
    if (loaded.isNull())
        return false;
    // Both outputs are assigned only once the picture has loaded, so any earlier return leaves
    // them untouched.
    picture = loaded;
    stretch = stretched;
    return true;
}

bool LoadImageFromIni(QLabel* image, const QString& iniPath)
{
    QImage picture;
    bool stretch = true;
    if (!LoadImageFromIni(picture, stretch, iniPath))
        return false;
    image->setScaledContents(stretch);
    image->setPixmap(QPixmap::fromImage(picture));
    return true;
}
