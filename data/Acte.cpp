#include "data/Acte.h"

#include "app/App.h"

void Acte::SetDefaultDate() {
    const QDate today = App::get().clock().now().date();
    fdateacte = App::strNDigits(today.year(), 4) + QLatin1Char('-') +
                App::strNDigits(today.month(), 2) + QLatin1Char('-') +
                App::strNDigits(today.day(), 2);
}
