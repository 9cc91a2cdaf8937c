/*
 * Fills an act's date with today's date, as read from the given clock.
 */
#include "data/Acte.h"

#include "platform/Clock.h"
#include "platform/Helpers.h"

void Acte::SetDefaultDate(const Clock& clock) {
    const QDate today = clock.now().date();
    fdateacte = storedDate(today.year(), today.month(), today.day());
}
