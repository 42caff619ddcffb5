#pragma once
// The program's exception classes and the notice of the standard error box.
//
// The program raises no exceptions of its own design; these carry the
// platform's errors (a refused INI write, a failed number conversion, a file
// that cannot be written) up to the running command, which ends and shows
// them in the standard error box (RunCommand in msgbox.h), or up to a
// function that hands them back as its outcome.

#include "outcome.h"

#include <QString>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// A text that is not a number where a number is required.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A write to the INI file that the file system refused.
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// A file that could not be written, or a text that Windows-1251 cannot hold.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// The standard error box: the message (with a final period) in an error
// box captioned with the program's title.
TNotice ErrorNotice(const QString& file, const QString& message);
// The standard error box of an exception.
TNotice ExceptionNotice(const std::exception& e);
