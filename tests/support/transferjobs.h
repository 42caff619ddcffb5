#pragma once
// Transfer jobs from the short form the exchange dialogs' test tables use.

#include "testsupport.h"

#include <QList>
#include <QStringList>

class TLoadFiles;

namespace pelmartest {

// Appends the jobs of each spec, "kinds" or "kinds:file,file" (the transfer
// kinds as a number, the files to send relative to the workspace), built for
// the channel as of today.
void BuildJobs(QList<TLoadFiles*>& jobs, const Workspace& ws, const QStringList& specs, int channel);

} // namespace pelmartest
