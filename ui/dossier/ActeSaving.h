#pragma once

#include "data/Acte.h"

// What closing a document window writes back. A text area hands back CR and
// CR LF as LF and non-breaking spaces as spaces, so a field the user did not
// touch is written back as it was loaded, byte for byte; a touched one as the
// user sees it.
class ActeSaving {
public:
    static Acte record(const Acte& loaded, const Acte& shown, bool texteTouched, bool sujetTouched);
};
