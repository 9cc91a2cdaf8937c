#pragma once

#include "data/Acte.h"

// What closing a document window writes back. A text area hands back CR and
// CR LF as LF and non-breaking spaces as spaces, so a field the user did not
// touch is written back as it was loaded, byte for byte; a touched one as the
// user sees it. A document with neither field touched is not written at all:
// its row already holds those very bytes.
class ActeSaving {
public:
    struct Plan {
        bool write = false;  // the row needs the update
        bool relist = false; // the dossier list shows something new (the subject)
        Acte record;         // what the update writes
    };
    static Plan plan(const Acte& loaded, const Acte& shown, bool texteTouched, bool sujetTouched);
};
