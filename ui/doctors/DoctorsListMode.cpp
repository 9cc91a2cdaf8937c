/*
 * Maps the list's mode and its selection to which buttons are shown and enabled, with no widgets
 * involved.
 */
#include "ui/doctors/DoctorsListMode.h"

DoctorsListMode::Buttons DoctorsListMode::enabling(bool choosemode, bool rowSelected) {
    Buttons b;
    b.modifier = rowSelected;
    b.supprimer = rowSelected;
    b.setsOk = choosemode;
    // Example: choose mode with no row selected gives ok false; in browse mode ok is true, but
    // setsOk false tells the caller to leave OK as it is.
    b.ok = choosemode ? rowSelected : true;
    return b;
}

DoctorsListMode::Shown DoctorsListMode::shown(bool choosemode) {
    Shown s;
    s.ok = true;
    s.annuler = choosemode;
    return s;
}
