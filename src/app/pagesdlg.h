#pragma once
// The settings dialog: nearly every setting of the INI file on thirteen tabs.
//
// The tabs edit copies: OK writes them all back and records what changed
// since the dialog opened in a control file for the supplier; Cancel drops
// them. Only the password and grid-font buttons write at once.

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QFontDialog;
class TIniFile;
class QKeyEvent;
class QLineEdit;
class TStringGrid;

namespace Ui {
class TPagesDlg;
}

// The control file of changed settings for a folder text and a moment:
// the folder text directly followed by MMDDhhmm and ".ini".
QString ChangedSettingsFileName(const QString& folderText, const QDateTime& moment);
// Records every key of the backup copy whose value in the INI file differs
// from it in the control file of the moment, in the folder [Ini] LocalDir;
// passwords and root folders only when their unscrambled values differ.
// Then deletes the backup copy. Returns the control file's name, or an
// empty text when nothing differed. A refused write throws
// EIniFileException and leaves the backup copy in place.
QString RecordChangedSettings(const QString& iniPath, const QString& backupPath, const QDateTime& moment);

// An OK killed between the INI file and the control file left its mark and
// its backup copy: its changes are recorded now, against that copy. Called
// at start-up, before anything else writes the INI file, and when the
// settings dialog opens, before it takes a new copy. A refused write throws
// as RecordChangedSettings does; the mark and the copy then stay for the
// next try.
void RecordPendingSettingsChanges();

// A control of the dialog and the INI key it shows: loaded when the dialog
// opens and written by OK, in the order of the dialog's table; either may be
// absent.
struct TSettingBinding {
    std::function<void(const TIniFile&)> load;
    std::function<void(TIniFile&)> save;
};

class TPagesDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPagesDlg(QWidget* owner = nullptr);
    ~TPagesDlg() override;

    void FormCreate();
    void OKBtnClick();

    void btnChangePassAClick();
    void btnChangePassUClick();
    void StringGrid1DblClick();
    void StringGrid1SelectCell(int col, int row);
    void StringGridBuyerKeyDown(int key, Qt::KeyboardModifiers shift);
    void btnSel6CustClick();
    void cbCommonFTPClick();
    void editProxyPassKeyDown(int key);
    void btnFontClick();
    void btnCreateEntryClick();
    void btnEditEntryClick();
    // Returns false when the character is discarded.
    bool editPercRoznKeyPress(QChar key);

    bool GridsUnlocked() const { return FGridsUnlocked; }
    // The tabs were filled from the INI file; a dialog that could not read
    // it must not be shown, or its OK would store defaults.
    bool Loaded() const { return FLoaded; }
    bool BackupMade() const { return FBackupMade; }
    QFontDialog* FontDialog1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The table of controls and keys (pagesdlg_bindings.cpp), and its rows
    // of the modem's FTP site.
    QList<TSettingBinding> bindings();
    QList<TSettingBinding> modemBindings() const;
    void loadClientGrids(const TIniFile& ini);
    void saveClientGrids(TIniFile& ini);
    void loadModemColumn(const TIniFile& ini);
    void setBuyerDocFolders(const TIniFile& ini);
    void showMailBody(const QString& body);
    QString mailBody() const;
    // The markup's digits before the first "." or ",", also in its box.
    QString wholePercRozn();
    void changePassword(bool admin);
    QList<QLineEdit*> maskedEdits() const;
    // Whether each supplier's folder on the tabs may be one: a folder that
    // is the working folder or holds it is named in a box and focused.
    bool supplierFoldersFit();

    Ui::TPagesDlg* ui;
    bool FGridsUnlocked = false;
    bool FBackupMade = false;
    // The INI file as read at the opening, when its backup copy could not
    // be written: the control file's changes are taken against it.
    QByteArray FIniAsRead;
    bool FHaveIniAsRead = false;
    bool FLoaded = false;
};

// The settings dialog in use.
extern TPagesDlg* PagesDlg;
