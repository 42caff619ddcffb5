#pragma once
// The letter to the supplier when letters go over FTP, made into the files
// that are sent. The letter window gathers what the user wrote and shows
// what comes back.
//
// The letter's own files are made in the letters folder, each named after
// the sender and the day as the day's letter archive is (a later letter of
// the day after the first with "_2", "_3", ...): the archive holding
// "letter.txt" and the attachments, or, when it could not be packed or no
// packer is installed, the letter as "<name>.txt" and a copy
// "<name>_<file>" of each attachment, which the letter's head then names.
// Those files are uploaded and moved into the letters' archive folder; the
// user's own files are only read.

#include "platform/outcome.h"

#include <QDate>
#include <QString>
#include <QStringList>

// What the user wrote.
struct TLetter {
    QString Recipient;       // the recipient's role as the user chose it
    QString Topic;
    QStringList Lines;       // the text, line by line
    QStringList Attachments; // full paths of the user's files
};

// What making a letter came to.
struct TLetterMade {
    // The letter's files to send, in the letters folder; none when the
    // letter could not be made.
    QStringList Files;
    // Attachments that were no longer there and were left out.
    QStringList Gone;
    // What the user is told, in this order: each attachment left out, a
    // packer that failed (the letter then goes unpacked), and why the
    // letter could not be made (in the standard error box).
    TOutcome Told;
};

// The letters folder ([Letter] LocalDir) in this machine's form.
QString LetterFolder();

// Makes the letter's files for the day. An attachment that is no longer
// there is left out with a warning captioned `caption`. A letter that
// cannot be made leaves nothing of itself behind.
TLetterMade MakeLetter(const TLetter& letter, const QDate& day, const QString& caption);
