/*
 * Turns each spec into transfer jobs for one channel, dated today, and appends them to the
 * caller's list.
 */
#include "transferjobs.h"

#include "exchange/joblist.h"

#include <QDate>

namespace pelmartest {

void BuildJobs(QList<TLoadFiles*>& jobs, const Workspace& ws, const QStringList& specs, int channel)
{
    for (const QString& spec : specs) {
        QStringList files;
        // A spec with no colon has an empty section 1, so no files are sent for it.
        for (const QString& f : spec.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            files << ws.file(f);
        BuildTransferJobs(jobs, spec.section(QLatin1Char(':'), 0, 0).toUInt(), channel, &files,
                          QDate::currentDate());
    }
}

} // namespace pelmartest
