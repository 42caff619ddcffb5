#pragma once
// Enrolment with the supplier: what the two steps write.

#include <QDateTime>
#include <QString>
#include <QStringList>

// Step 1 sets the process-wide short date format to "yymmdd" and the long
// time format to "hhmm" for the rest of the run.
void SetEnrolmentFormats();

// The enrolment file of a moment: the letters folder ([Letter] LocalDir,
// default ".\Let\", with its final separator), "reg", the date and the time
// in the process-wide formats, ".txt".
QString EnrolmentFileName(const QDateTime& moment);

// One line of the enrolment file: each field followed by ";", no quoting.
QString EnrolmentLine(const QStringList& fields);
