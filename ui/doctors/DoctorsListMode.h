#pragma once

// What the doctors list shows and enables in each of its two modes: browse
// (from the main window) and choose (an attending doctor, for a dossier).
class DoctorsListMode {
public:
    struct Buttons {
        bool modifier = false;
        bool supprimer = false;
        // OK follows the selection in choose mode only; in browse mode it keeps
        // its state (always enabled).
        bool setsOk = false;
        bool ok = false;
    };
    static Buttons enabling(bool choosemode, bool rowSelected);

    struct Shown {
        bool ok = true;
        bool annuler = false;
    };
    static Shown shown(bool choosemode);
};
