#pragma once
// What the program's lower layers hand back to the window that started a
// command: success, or what the user is to be told. The layers below the
// windows never show a message box themselves; a window shows an outcome
// with msgbox::Show, or hands a teller to a job that tells as it goes.

#include "boxflags.h"

#include <QList>
#include <QString>
#include <QStringList>

// One thing the user is told: the file it concerns and the message in the
// program's words, with the box it is shown in.
struct TNotice {
    enum class Box {
        Simple,      // text and OK, captioned with the program's title
        Application, // the application's box: caption, buttons and icon
        System,      // the same without an owner window
    };
    QString File;
    QString Text;
    Box Kind = Box::Simple;
    QString Caption;
    int Flags = 0;

    // A message in the simple box.
    static TNotice Simple(const QString& file, const QString& text) { return {file, text, Box::Simple, {}, 0}; }
    // A message in the application's box.
    static TNotice Application(const QString& file, const QString& text, const QString& caption, int flags)
    {
        return {file, text, Box::Application, caption, flags};
    }
    // A message in the box without an owner window.
    static TNotice System(const QString& file, const QString& text, const QString& caption, int flags)
    {
        return {file, text, Box::System, caption, flags};
    }
};

// Success, or a failure with the notices of what went wrong, in the order
// they arose (none when the user is not told).
class TOutcome {
public:
    TOutcome() = default;
    TOutcome(TNotice notice) : m_failed(true) { m_notices << std::move(notice); } // NOLINT: a notice is a failure

    // A failure the user is not told of.
    static TOutcome Failure()
    {
        TOutcome o;
        o.m_failed = true;
        return o;
    }

    bool Ok() const { return !m_failed; }
    const QList<TNotice>& Notices() const { return m_notices; }
    // The notices' texts, one a line: for a caller that tells the failure
    // in words of its own around them (empty when the user is not told).
    QString Text() const
    {
        QStringList texts;
        for (const TNotice& n : m_notices)
            texts << n.Text;
        return texts.join(QStringLiteral("\r\n"));
    }
    void Add(TNotice notice)
    {
        m_failed = true;
        m_notices << std::move(notice);
    }
    void Add(const TOutcome& other)
    {
        m_failed = m_failed || other.m_failed;
        m_notices << other.m_notices;
    }

private:
    bool m_failed = false;
    QList<TNotice> m_notices;
};

// Where a job that goes on after telling something (or that asks nothing but
// must tell at the moment it happens) sends its notices: the window that
// started the job shows them.
class TTeller {
public:
    virtual ~TTeller() = default;
    virtual void Tell(const TNotice& notice) = 0;
    void Tell(const TOutcome& outcome)
    {
        for (const TNotice& n : outcome.Notices())
            Tell(n);
    }
};
