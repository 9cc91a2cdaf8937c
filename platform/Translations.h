#pragma once

#include <QLocale>

class QCoreApplication;

// The program runs in French whatever the machine's language: its own texts,
// and the toolkit's (standard buttons, text-field menus, the folder chooser,
// the page setup and print dialogs, their dates and numbers).
class Translations {
public:
    // The machine's own French when its language is French (Belgium,
    // Switzerland, Canada...), otherwise France's.
    static QLocale frenchLocale(const QLocale& machine);

    // Makes frenchLocale(QLocale::system()) the application's locale, then
    // loads Qt's French translation and the program's own for the texts it
    // lacks into app; false when Qt's is not installed (its texts then stay
    // English).
    static bool installFrench(QCoreApplication& app);
};
