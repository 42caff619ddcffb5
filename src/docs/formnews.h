#pragma once
// The news viewer: one news file of the supplier, rich text or plain text,
// shown modally and printed. While it is open the main menu's news item is
// disabled.

#include <QDialog>
#include <QString>

class QFrame;
class QPushButton;
class QTextEdit;

namespace Ui {
class TFormNews;
}

class TFormNews : public QDialog {
    Q_OBJECT
public:
    // Shows the news file, in this machine's form, or its ".txt" twin
    // (FormCreate). The window frees itself when it closes.
    explicit TFormNews(const QString& newsFile, QWidget* owner = nullptr);
    ~TFormNews() override;

    QFrame* Panel1 = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;
    QTextEdit* RichEdit1 = nullptr;

    void FormCreate();
    void FormClose();
    void btnPrintClick();

    // The file shown; empty when neither the news file nor its ".txt" twin
    // exists, and the window closes as soon as it is shown.
    const QString& ShownFile() const { return FShownFile; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void loadFile(const QString& file);

    Ui::TFormNews* ui;
    // The news command was disabled by this window.
    bool FHoldsNewsItem = false;
    QString FNewsFile;
    QString FShownFile;
};

// The newest news viewer.
extern TFormNews* FormNews;
