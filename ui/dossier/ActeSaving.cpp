#include "ui/dossier/ActeSaving.h"

Acte ActeSaving::record(const Acte& loaded, const Acte& shown, bool texteTouched,
                        bool sujetTouched) {
    Acte a = shown;
    if (!texteTouched)
        a.ftexte = loaded.ftexte;
    if (!sujetTouched)
        a.fsujet = loaded.fsujet;
    return a;
}
