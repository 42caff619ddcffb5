#pragma once
// The dial-up phonebook and the texts of its error codes.
//
// The phonebook is the program's own: the Windows-1251 INI file
// "phonebook.ini" in the current folder (the program's folder), one section
// per entry, named by the entry:
//
//   [Zerengal]
//   Device=/dev/ttyUSB0
//   Speed=115200
//   PhoneNumber=P555
//
// Device is the modem's serial device, Speed the port's speed (115200 when
// absent), PhoneNumber the entry's own number, dialled when a dial brings
// none (the FTP dialog dials the number of its settings). The dial library
// reads the entry from the same file. The entry dialogs are the program's
// own dialog TRasEntryDlg.

#include <QString>

class CRasClient {
public:
    // The entry name is already in the phonebook.
    static constexpr int kErrorAlreadyExists = 183;
    // The entry name cannot be used.
    static constexpr int kErrorInvalidName = 123;
    // No entry of that name.
    static constexpr int kErrorNoMoreItems = 259;
    // The phonebook could not be opened.
    static constexpr int kErrorCannotOpenPhonebook = 621;
    // The entry is not in the phonebook.
    static constexpr int kErrorCannotFindEntry = 623;
    // The phonebook could not be written.
    static constexpr int kErrorCannotWritePhonebook = 624;

    // The phonebook file.
    static QString PhonebookPath();

    // The text of an error code; returns 0 when the text was found. The
    // phonebook's own codes have their texts here, dial errors take the dial
    // library's. The text is "Fail to get error string" when none was found
    // (and for code 0, which returns 804).
    int GetErrorString(int code, int extendedCode, QString& text) const;
    // 0 when the name may be used for a new entry, kErrorAlreadyExists when
    // the phonebook has it, kErrorInvalidName when it cannot be an entry name
    // (empty, longer than 256 characters, with "[", "]", a control character,
    // blanks at either end or a character Windows-1251 cannot hold).
    int ValidateEntryName(const QString& entryName) const;
    // Opens the dialog for a new entry, the name and number filled in as
    // given; 0 on success or when the user cancels.
    int CreateEntry(const QString& entryName = QString(), const QString& phoneNumber = QString());
    // Opens the dialog that edits the named entry; 0 on success or when the
    // user cancels, kErrorNoMoreItems when the entry is not there.
    int EditEntry(const QString& entryName);
    // The entry's device; 0, or kErrorCannotFindEntry.
    int GetEntryDeviceName(const QString& entryName, QString& deviceName) const;

    // Writes an entry (new or changed); 0 or kErrorCannotWritePhonebook.
    int SaveEntry(const QString& entryName, const QString& deviceName, const QString& speed,
                  const QString& phoneNumber);
};

// ---- test hook ---------------------------------------------------------------
// The code that the next entry dialog returns instead of its own.
void QueueRasDialogResult(int code);
