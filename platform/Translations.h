#pragma once

class QCoreApplication;

// The toolkit's own texts (standard buttons, text-field menus, the page setup
// and print dialogs) in French, as the rest of the program.
class Translations {
public:
    // Loads Qt's French translation into app; false when it is not installed
    // (the texts then stay English).
    static bool installFrench(QCoreApplication& app);
};
