#pragma once
// While a command waits for another program that changes the same folder
// (two workspaces sharing an order folder), the window stays alive: the
// main window's status line says which folder is busy, the cursor is busy,
// and a small box lets the user give up waiting.

#include "platform/workspacelock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <QDialog>

class TFolderWaitWindow : public workspacelock::TFolderWaiter {
public:
    TFolderWaitWindow() = default;
    ~TFolderWaitWindow() override;
    TFolderWaitWindow(const TFolderWaitWindow&) = delete;
    TFolderWaitWindow& operator=(const TFolderWaitWindow&) = delete;

    bool Waiting(const QString& folder) override;
    void WaitOver() override;

    // The text of the status line while a folder is waited for.
    static QString Text(const QString& folder);
    // The box that lets the user give up, while it is shown.
    QDialog* Box() const { return m_box; }

private:
    bool m_waiting = false;
    bool m_gaveUp = false;
    QString m_text;
    QElapsedTimer m_since;
    QPointer<QDialog> m_box;
};
