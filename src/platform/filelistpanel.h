#pragma once
// A list of file paths with a preview of the selected file, as the order and
// attachment lists of the send-orders, letter and e-mail dialogs keep it,
// with the handlers of the list's buttons. The panel works the two widgets;
// what the dialog enables and where it reports a file that cannot be opened
// stay with the dialog, which the handlers call back.

#include "platform/outcome.h"
#include "platform/paths.h"

#include <QString>
#include <QStringList>

#include <functional>

class QListWidget;
class QPlainTextEdit;
class QWidget;

namespace dialogs {
class TOpenDialog;
}

class FileListPanel {
public:
    // What a dialog does after its list changed.
    struct Dialog {
        // Its preview routine: shows the selected file and reports one that
        // cannot be opened.
        std::function<void()> showSelected;
        // Enables or disables its start button.
        std::function<void()> updateStart;
        // Empties its status text once the last line is removed (none: the
        // text stays).
        std::function<void()> clearStatus;
        // The add button sets the start button only when a file was chosen.
        bool startOnlyWhenChosen = false;
    };

    FileListPanel(QListWidget* list, QPlainTextEdit* preview, Dialog dialog);

    // The paths in list order.
    QStringList Files() const;
    // The selected line, or -1 when none is.
    int SelectedIndex() const;
    // Makes a line current (-1: none) without the list's own signal.
    void SelectRow(int row);

    // The open dialog of a list: its title, text files offered first, then
    // every file.
    static void SetUpOpenDialog(dialogs::TOpenDialog& dialog, const QString& title);

    // Appends a path and selects it.
    void Append(const QString& path);
    // Shows the open dialog starting in initialDir and appends the chosen
    // file by its absolute path. False when the user cancelled.
    bool AppendChosen(dialogs::TOpenDialog& dialog, QWidget* parent, const QString& initialDir);
    // Lists the files of a folder that match a mask (DOS rules), each as the
    // folder followed by its name, in place of the present lines.
    void ListFolder(const LocalPath& folder, const QString& mask);
    // Removes the selected line and clears the preview; the line above it
    // (the first one when the removed line was the first) becomes selected.
    // False when no line was selected.
    bool RemoveSelected();

    // Shows the selected file (the first one when none is selected) in the
    // preview, a longer line in pieces of 254 characters. Done when a file is
    // shown; otherwise the preview is empty, and the failure's notice says
    // "Невозможно открыть файл <path>" (nothing to tell when the list is
    // empty).
    TOutcome ShowSelected();

    // ---- the handlers, each followed by the dialog's own steps ----
    // Adds paths to the end of the list without selecting one, as the list
    // opens.
    void AddFiles(const QStringList& paths);
    // The add button: a file chosen in the open dialog, which starts in
    // initialDir, is appended and selected.
    void AddClick(dialogs::TOpenDialog& dialog, QWidget* parent, const QString& initialDir);
    // The add-all button: the files of a folder that match a mask in place of
    // the present lines.
    void AddAllClick(const LocalPath& folder, const QString& mask);
    // The remove button: the selected line goes; nothing happens when none
    // is selected.
    void DelClick();

private:
    // The dialog's steps after a change: the preview and the start button.
    void changed();

    QListWidget* m_list;
    QPlainTextEdit* m_preview;
    Dialog m_dialog;
};
