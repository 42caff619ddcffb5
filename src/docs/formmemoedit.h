#pragma once
// The document viewer: one accompanying document of the supplier, shown
// read-only in a fixed-pitch box and printed line by line.

#include "platform/dialogs.h"

#include <QString>
#include <QWidget>

class QFrame;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class TFormMemoEdit;
}

class TFormMemoEdit : public QWidget {
    Q_OBJECT
public:
    // Asks for the document at once (FormCreate).
    explicit TFormMemoEdit(QWidget* parent = nullptr);
    ~TFormMemoEdit() override;

    QFrame* Panel1 = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    dialogs::TOpenDialog OpenDialog1;

    // Full path of the shown document.
    QString FFileName;

    // Asks for the file and loads it; when the dialog is cancelled the window
    // closes and frees itself.
    void FormCreate();
    void btnPrintClick();

    // The file dialog was cancelled: the window is on its way out.
    bool ClosedAtCreation() const { return FClosedAtCreation; }

private:
    void closeWindow();

    Ui::TFormMemoEdit* ui;
    bool FClosedAtCreation = false;
};

// The newest document viewer.
extern TFormMemoEdit* FormMemoEdit;
