#pragma once
// Qt's own windows (file, print, font and colour dialogs, message box
// buttons) speak Russian like the rest of the program, whatever language the
// desktop's locale names.

class QCoreApplication;
class QFontDialog;

namespace uilanguage {

// Qt reads the system locale from the environment once, on first use; the
// file dialog shows sizes and dates in it. Call before the application
// object is made: the system locale is then Russian for Qt alone, and the
// environment that outside programs inherit stays as it was.
void PrepareSystemLocale();

// Loads Qt's Russian translations and makes Russian the default locale (the
// file dialog's type names follow it).
void Install(QCoreApplication& app);

// Qt's font dialog lists the styles of a family by the names the font files
// give them ("Regular", "Bold Italic"): it shows them as a Russian desktop
// names them ("Обычный", "Полужирный курсив"). The dialog goes on choosing
// by the fonts' own names.
void ShowFontStylesInRussian(QFontDialog& dialog);

} // namespace uilanguage
