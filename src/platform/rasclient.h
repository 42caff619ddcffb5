#pragma once
// The dial-up phonebook: its entry dialogs and the texts of its error codes.
//
// This system keeps no dial-up phonebook of its own, so both entry dialogs
// report that the phonebook cannot be opened; the callers show that error
// as they show any other.

#include <QString>

class CRasClient {
public:
    // The phonebook could not be opened.
    static constexpr int kErrorCannotOpenPhonebook = 621;
    // No entry of that name.
    static constexpr int kErrorNoMoreItems = 259;

    // The text of an error code; returns 0 when the text was found. The text
    // is "Fail to get error string" when it was not (and for code 0, which
    // returns 804).
    int GetErrorString(int code, int extendedCode, QString& text) const;
    // Opens the dialog for a new entry of the default phonebook; 0 on success.
    int CreateEntry();
    // Opens the dialog that edits the named entry; 0 on success.
    int EditEntry(const QString& entryName);
};

// ---- test hook ---------------------------------------------------------------
// The code that the next entry dialog returns instead of its own.
void QueueRasDialogResult(int code);
