#pragma once
// The dial library, loaded at run time from the program's folder: its
// entries and its texts (see dialabi.h for the interface).

#include "platform/dialabi.h"

#include <QString>

#include <memory>

class QLibrary;

class DialLibrary {
public:
    DialLibrary();
    ~DialLibrary(); // unloads the library
    DialLibrary(const DialLibrary&) = delete;
    DialLibrary& operator=(const DialLibrary&) = delete;

    // Loads the library and looks up its entries; true when RAS_DIAL and
    // RAS_HANGUP are there (the two texts entries may be missing).
    bool Load();
    bool Loaded() const { return RasDial && RasHangUp; }
    // Why Load failed, as the program tells the user.
    const QString& ErrorText() const { return m_error; }

    // The text of a connection state from the library's string table (at
    // most 254 characters); empty when the state has none.
    QString StateText(int state) const;
    // The library's text of a dial error code; false when it has none.
    bool ErrorString(int code, QString& text) const;

    dialabi::RasDialProc RasDial = nullptr;
    dialabi::RasHangUpProc RasHangUp = nullptr;
    dialabi::GetRasErrorProc GetRasError = nullptr;
    dialabi::GetStateTextProc GetStateText = nullptr;

    // The library's file: dialabi::kLibraryFileName in the program's folder.
    static QString Path();

private:
    std::unique_ptr<QLibrary> m_lib;
    QString m_error;
};

// ---- test hook ---------------------------------------------------------------
// Loads the dial library from another file (empty: the program's folder).
void SetDialLibraryPathForTest(const QString& path);
