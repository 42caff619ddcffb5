// The settings dialog's controls and the INI keys they show: one table that
// the opening loads from and OK writes back in its order.

#include "pagesdlg.h"

#include "app/inikeys.h"
#include "app/scrambler.h"
#include "platform/colorbox.h"
#include "platform/inifile.h"
#include "platform/radiogroup.h"
#include "ui_pagesdlg.h"

namespace {

using TextKey = inikeys::TextKey;
using IntKey = inikeys::IntKey;
using FlagKey = inikeys::FlagKey;

// The key by value: it may be a read mode of a declared key.
TSettingBinding text(QLineEdit* edit, const TextKey key)
{
    // Loads the key's stored text into the field as it is and writes the field's text back
    // unchanged. The key is taken and captured by value, so a temporary such as OrEmpty(...) or
    // AsText(...) stays valid after the table is built; every such temporary in the table goes
    // through this function.
    return {[edit, key](const TIniFile& ini) { edit->setText(inikeys::Read(ini, key)); },
            [edit, key](TIniFile& ini) { inikeys::Write(ini, key, edit->text()); }};
}

// A scrambled key: shown unscrambled, written scrambled.
TSettingBinding masked(QLineEdit* edit, const TextKey& key)
{
    // Unscrambles on load and scrambles on save, so the field holds plain text and the file holds
    // the scrambled form. Unlike text(), the lambdas keep a reference to key, so the key passed
    // must outlive the binding.
    return {[edit, &key](const TIniFile& ini) { edit->setText(UnscramblePassword(inikeys::Read(ini, key))); },
            [edit, &key](TIniFile& ini) { inikeys::Write(ini, key, ScramblePassword(edit->text())); }};
}

// Takes any QAbstractButton, so the dial-up radio buttons bind as flags too: each stores its own
// checked state under its own key, not a shared index.
TSettingBinding ticked(QAbstractButton* box, const FlagKey& key)
{
    return {[box, &key](const TIniFile& ini) { box->setChecked(inikeys::Read(ini, key)); },
            [box, &key](TIniFile& ini) { inikeys::Write(ini, key, box->isChecked()); }};
}

TSettingBinding choice(TRadioGroup* group, const IntKey& key)
{
    // The key's integer value goes straight to SetItemIndex, with no range check here.
    return {[group, &key](const TIniFile& ini) { group->SetItemIndex(inikeys::Read(ini, key)); },
            [group, &key](TIniFile& ini) { inikeys::Write(ini, key, group->ItemIndex()); }};
}

TSettingBinding colour(TColorBox* box, const IntKey& key)
{
    // The colour box's selection is read from and written to an integer key.
    return {[box, &key](const TIniFile& ini) { box->SetSelected(inikeys::Read(ini, key)); },
            [box, &key](TIniFile& ini) { inikeys::Write(ini, key, box->Selected()); }};
}

// Shown, but written by nobody here.
TSettingBinding loadOnly(TSettingBinding binding)
{
    // Only load remains. save becomes an empty std::function that must not be called, so whatever
    // walks the table on OK has to test save, as FormCreate tests load.
    binding.save = nullptr;
    return binding;
}

// A key of the modem's FTP site: with one site for both, OK writes the very
// text just written for the Internet site, scrambled values included.
template <class Key>
TSettingBinding sameSite(TSettingBinding binding, const QAbstractButton* common, const Key modem, const Key inet)
{
    // The inner save is kept so that, with separate sites, the row writes its own field as text(),
    // masked() or ticked() would.
    auto own = binding.save;
    binding.save = [own, common, modem, inet](TIniFile& ini) {
        // This is decided when OK writes, from the box's state at that moment. With one site, the
        // modem key gets the Internet key's stored value read back from the file, so the Internet
        // rows must be written earlier in the same pass for the copy to carry the user's edits.
        if (common->isChecked())
            inikeys::Write(ini, modem, inikeys::Read(ini, inet));
        else
            own(ini);
    };
    // load is left untouched: the modem fields still show their own keys.
    return binding;
}

} // namespace

// Serves two callers. bindings() appends these rows after the Internet rows and the single-site
// box. loadModemColumn runs only their load, to refill the modem fields from the file when the
// single-site box is unticked.
QList<TSettingBinding> TPagesDlg::modemBindings() const
{
    const auto& m = inikeys::FTPModem;
    const auto& i = inikeys::FTPInet;
    const QAbstractButton* common = ui->cbCommonFTP;
    // Each row names its modem key twice: once for its own load and save, and once as the modem
    // side of sameSite, paired with the matching Internet key. The port goes in its AsText form on
    // both sides.
    return {
        sameSite(text(ui->editHostFTPModem, m.Host), common, m.Host, i.Host),
        sameSite(text(ui->editPortFTPModem, inikeys::AsText(m.Port)), common, inikeys::AsText(m.Port),
                 inikeys::AsText(i.Port)),
        sameSite(text(ui->editUserFTPModem, m.User), common, m.User, i.User),
        sameSite(masked(ui->editPassFTPModem, m.Password), common, m.Password, i.Password),
        sameSite(ticked(ui->cbPassiveFTPModem, m.Passive), common, m.Passive, i.Passive),
        sameSite(masked(ui->editDirRootFTPModem, m.DirRoot), common, m.DirRoot, i.DirRoot),
    };
}

// Built anew on each call. Every lambda captures widget pointers or this, so the rows are valid
// only while this dialog and its ui live.
QList<TSettingBinding> TPagesDlg::bindings()
{
    using namespace inikeys;
    // The markup row loads the integer key as a number and saves through its text form with
    // wholePercRozn, so a text such as 12,5 is written as 12.
    QList<TSettingBinding> table{
        // The administrator tab, written also when it is hidden.
        loadOnly(text(ui->editKB1, SettingKB1)),
        loadOnly(text(ui->editKB2, OrEmpty(SettingKB2))),
        loadOnly(text(ui->editFin, SettingFin)),
        choice(ui->rgChangeOtsr, SettingChangeOtsr),
        text(ui->editDollarMult, SettingDollarMult),
        ticked(ui->cbDollarToRubl, SettingDollarToRubl),
        {[this](const TIniFile& ini) { ui->editPercRozn->setText(QString::number(Read(ini, SettingPercRozn))); },
         [this](TIniFile& ini) { Write(ini, AsText(SettingPercRozn), wholePercRozn()); }},

        choice(ui->rgInetIn, ConnectIn),
        choice(ui->rgInetOut, ConnectOut),
        ticked(ui->cbShowLinkMenu, ConnectShowLinkMenu),
        ticked(ui->cbAutoStart, ConnectAutoStart),
        ticked(ui->cbLANProxyUse, ProxyProxyUse),
        text(ui->editProxyHost, ProxyHost),
        text(ui->editProxyPort, OrEmpty(ProxyPort)),
        text(ui->editProxyUser, ProxyUser),
        masked(ui->editProxyPass, ProxyPassword),

        // The Internet site, then the single-site box (its handler copies
        // the column and disables the modem one), then the modem site.
        text(ui->editHostFTPInet, FTPInet.Host),
        text(ui->editPortFTPInet, AsText(FTPInet.Port)),
        text(ui->editUserFTPInet, FTPInet.User),
        masked(ui->editPassFTPInet, FTPInet.Password),
        ticked(ui->cbPassiveFTPInet, FTPInet.Passive),
        masked(ui->editDirRootFTPInet, FTPInet.DirRoot),
        ticked(ui->cbCommonFTP, FTPInetCommon),
    };
    // Appended here so the modem rows come after the Internet rows and cbCommonFTP; with one site,
    // their save copies what those rows have just written.
    table += modemBindings();
    // The row with no load runs setBuyerDocFolders on OK only. It runs after the client grids have
    // been written in the same pass and before the document folder rows write their keys.
    table += QList<TSettingBinding>{
        text(ui->editUserDialup, DialupUser),
        masked(ui->editPassDialup, DialupPassword),
        text(ui->editDomain, DialupDomain),
        text(ui->EditPhone1, DialupPhone),
        text(ui->EditPhone2, DialupPhone2),
        text(ui->EditPhone3, DialupPhone3),
        ticked(ui->RadioPhone1, DialupUse1),
        ticked(ui->RadioPhone2, DialupUse2),
        ticked(ui->RadioPhone3, DialupUse3),
        choice(ui->rgTonePulse, DialupPulse),
        choice(ui->rgTypeDialer, DialupTypeDialer),
        text(ui->EditTonwell, DialupTonwell),

        text(ui->Edit8, MailHost),
        text(ui->Edit9, OrEmpty(MailPort)),
        text(ui->Edit10, MailUser),
        text(ui->Edit11, MailFromName),
        text(ui->Edit12, MailFromAddress),
        text(ui->Edit13, MailToAddress),
        text(ui->Edit14, MailSubject),
        {[this](const TIniFile& ini) { showMailBody(Read(ini, MailBody)); },
         [this](TIniFile& ini) { Write(ini, MailBody, mailBody()); }},

        text(ui->editFileNamePrc, PriceListFileName),
        text(ui->Edit6, PriceListWeb),
        text(ui->RemoteDirTxt, PriceListFTPDir),
        text(ui->Edit15, PriceListDiskDir),
        text(ui->Edit7, PriceListLocalDir),
        text(ui->editPriceXLT, PriceListPriceXLT),
        ticked(ui->cbShowFilterWarGroup, PriceListShowFilterWarGroup),

        text(ui->LocalDirTxt, OrderFTPDir),
        text(ui->Edit16, OrderDiskDir),
        text(ui->EditCurCustom, OrderLocalOrdDir),
        text(ui->EditSendCustom, OrderLocalOrdArcDir),
        text(ui->editOrderXLT, OrderOrderXLT),
        ticked(ui->CheckBoxIncrement, OrderCustomIncrement),
        ticked(ui->cbShowLast, OrderShowLast),
        choice(ui->rgCheckQnt, OrderCheckQnt),

        text(ui->editUpdateWeb, UpdateWeb),
        text(ui->editUpdateFTP, UpdateFTPDir),
        text(ui->editUpdateDisk, UpdateDiskDir),
        text(ui->editUpdateLocal, UpdateLocalDir),
        text(ui->editUpdateMain, UpdateMainDir),

        text(ui->editFTPDirIni, IniFTPDir),
        text(ui->editDiskDirIni, IniDiskDir),
        text(ui->editLocalDirIni, IniLocalDir),

        text(ui->EditHelp, HelpHelpFileOrCapitalWinword),

        colour(ui->ColorBoxBackground, ColorBackground),
        colour(ui->ColorBoxFont, ColorFont),

        // The buyer's clients, the buyer and the order sender.
        {[this](const TIniFile& ini) { loadClientGrids(ini); }, [this](TIniFile& ini) { saveClientGrids(ini); }},
        text(ui->editContract, ClientContract),

        // The buyer's own document folders, made from the buyer's code.
        {nullptr, [this](const TIniFile& ini) { setBuyerDocFolders(ini); }},
        text(ui->EditDocsInet, DocsWebDir),
        text(ui->EditDocsRemote, DocsFTPDir),
        text(ui->EditDocsDisk, DocsDiskDir),
        text(ui->EditDocsToday, DocsLocalDocDir),
        text(ui->EditDocsArc, DocsLocalDocArcDir),
        text(ui->editDirOtkaz, OtkazLocalDir),
        text(ui->editDirIzves, IzvesLocalDir),
        text(ui->editDirIzvArc, IzvesLocalArcDir),
        text(ui->EditWidthF, AsText(DocsWidthF)),
        text(ui->EditWidthN, AsText(DocsWidthN)),
        text(ui->EditWidthP, AsText(DocsWidthP)),
        text(ui->EditHeight, AsText(DocsHeight)),
        text(ui->EditWinWord, DocsEditor),
        ticked(ui->cbLoadDocOnStart, DocsLoadDocOnStart),
        ticked(ui->cbDeleteFromFTP, DocsDeleteFromFTP),
        ticked(ui->cbShowZIPWindow, DocsShowZIPWindow),

        choice(ui->rgLetter, LetterTypeLink),
        text(ui->editEmail1, LetterEmail1),
        text(ui->editEmail2, LetterEmail2),
        text(ui->editEmail3, LetterEmail3),
        text(ui->editLetterFTPDir, LetterFTPDir),
        text(ui->editLetterLocalDir, LetterLocalDir),
        text(ui->editLetterLocalArcDir, LetterLocalArcDir),

        // Two columns shown or not: a ticked box writes the column's
        // default width, an unticked one 0.
        ticked(ui->cbColWidthsChange, ColWidthsChange),
        {[this](const TIniFile& ini) { ui->cbShowColumnWarCod->setChecked(Read(ini, ColWidthsWarCodShown)); },
         [this](TIniFile& ini) { Write(ini, ColWidths[0], ui->cbShowColumnWarCod->isChecked() ? ColWidths[0].def : 0); }},
        {[this](const TIniFile& ini) { ui->cbShowColumnPrcNoNDS->setChecked(Read(ini, ColWidthsPrcNoNDSShown)); },
         [this](TIniFile& ini) {
             // Loading reads the separate ColWidthsPrcNoNDSShown key, while saving writes
             // ColWidths[13]: a ticked box stores ColWidths[13].def, an unticked one 0. Any other
             // width stored there is replaced either way.
             Write(ini, ColWidths[13], ui->cbShowColumnPrcNoNDS->isChecked() ? ColWidths[13].def : 0);
         }},
    };
    // Returned by value; the opening loads and OK saves in this order.
    return table;
}
