/*
 * Shows an inbox item's name, and copies or compares only the listed header fields, through the
 * member pointers hprim::fields gives.
 */
#include "ui/main/InboxItem.h"

#include "platform/FileItem.h"

QString InboxItem::fichier() const {
    return FileItem::display(name);
}

void InboxItem::setHeader(const hprim& h) {
    for (const hprim::Field& f : hprim::fields())
        if (f.listed)
            header.*f.value = h.*f.value;
}

// Fields that are not listed never count, so a header that differs only there still matches.
bool InboxItem::sameHeader(const hprim& h) const {
    for (const hprim::Field& f : hprim::fields())
        if (f.listed && header.*f.value != h.*f.value)
            return false;
    return true;
}
