#pragma once
// The letter to the supplier when letters go over FTP: the user picks the
// recipient's role, types a subject and a text and attaches files. Sending
// writes "letter.txt" into the letters folder, packs it with the attachments
// into the day's letter archive and leaves the files to upload in ListBox1:
// the archive alone, or, when it could not be packed, the attachments and
// "letter.txt" themselves.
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
    // Writes and packs the letter; the dialog then closes with OK, also when
    // packing failed or an error was shown on the way.
    QPushButton* btnStart = nullptr;
    QPushButton* btnCancel = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    dialogs::TOpenDialog OpenDialog1;

    void FormCreate();
    void memoTextChange();
    void btnAddClick();
    void btnDelClick();
    void ListBox1Click();
    // Writes "letter.txt" and packs the letter. Throws the class library's
    // errors (a letter file that cannot be written, a customer code that is
    // not a number); the button's click shows them and still closes with OK.
    void btnStartClick();

    // The lines of ListBox1 in list order.
    QStringList Files() const;

private:
    void ShowSelectedFile();
    void updateStartButton();

    Ui::TFormLetter* ui;
    std::unique_ptr<FileListPanel> m_attachments;
};

