#include "ui/dossier/ActeSaving.h"

ActeSaving::Plan ActeSaving::plan(const Acte& loaded, const Acte& shown, bool texteTouched,
                                  bool sujetTouched) {
    Plan p;
    p.record = shown;
    if (!texteTouched)
        p.record.ftexte = loaded.ftexte;
    if (!sujetTouched)
        p.record.fsujet = loaded.fsujet;
    p.write = texteTouched || sujetTouched;
    p.relist = sujetTouched;
    return p;
}
