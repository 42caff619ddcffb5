#pragma once
// The letter window, when letters go over FTP: the user picks the
// recipient's role, types a subject and a text and attaches files. Sending
// makes the letter's own files (MakeLetter, letter.h); ListBox1 then lists
// those files, to be uploaded and moved into the letters' archive folder.
//
// The letter command creates it with the main form as owner, shows it with
// dialogs::ExecModal and, on OK, uploads every line of ListBox1.

#include "platform/dialogs.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class FileListPanel;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace Ui {
class TFormLetter;
}

class TFormLetter : public QDialog {
    Q_OBJECT
public:
    explicit TFormLetter(QWidget* owner = nullptr);
    ~TFormLetter() override;

    // The recipient's role.
    QComboBox* cbAddress = nullptr;
    QLineEdit* editTopic = nullptr;
    QPlainTextEdit* memoText = nullptr;
    // Full paths of the attachments; after sending, the files to upload.
    QListWidget* ListBox1 = nullptr;
    // Text of the selected attachment.
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDel = nullptr;
    // Makes the letter's files; the dialog then closes with OK. A letter
    // that could not be made shows why and keeps the dialog open.
    QPushButton* btnStart = nullptr;
    QPushButton* btnCancel = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    dialogs::TOpenDialog OpenDialog1;

    void FormCreate();
    void memoTextChange();
    void btnAddClick();
    void btnDelClick();
    void ListBox1Click();
    // Makes the letter's files and shows what making them told: an
    // attachment left out, a packer that failed, why the letter could not
    // be made (nothing of it is left then).
    void btnStartClick();

    // The lines of ListBox1 in list order.
    QStringList Files() const;

private:
    void ShowSelectedFile();
    void updateStartButton();

    Ui::TFormLetter* ui;
    std::unique_ptr<FileListPanel> m_attachments;
    bool m_sent = false; // the letter's files were made
};

