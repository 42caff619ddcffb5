#include "loadfiles.h"

#include "platform/paths.h"

TLoadFiles::TLoadFiles(int direction, const QString& remoteDir, const QString& remoteFile, const QString& localDir,
                       const QString& localFile, const QString& remoteArcDir, const QString& localArcDir,
                       int remoteAction, int localAction, bool locked)
    : Direction(direction),
      RemoteDir(remoteDir),
      RemoteFile(remoteFile),
      LocalDir(AddSlash(localDir)),
      LocalFile(localFile),
      RemoteArcDir(remoteArcDir),
      LocalArcDir(AddSlash(localArcDir)),
      RemoteAction(remoteAction == 2 && remoteArcDir.isEmpty() ? 0 : remoteAction),
      LocalAction(localAction == 2 && localArcDir.isEmpty() ? 0 : localAction),
      Locked(locked)
{
}
