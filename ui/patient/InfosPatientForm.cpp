#include "ui/patient/InfosPatientForm.h"

#include "app/App.h"
#include "data/Patient.h"

#include <cmath>

InfosPatientForm InfosPatientForm::fromPatient(const Patient& p) {
    InfosPatientForm f;
    f.prenom = p.fprenom;
    f.nom = p.fnom;
    const QString& d = p.fdatenaissance;
    f.aaaa = d.left(4);
    f.mm = d.size() > 5 ? d.mid(5, 2) : QString();
    f.jj = d.right(2);
    f.adresse1 = p.fadresse1;
    f.adresse2 = p.fadresse2;
    f.adresse3 = p.fadresse3;
    f.cp = p.fcp;
    f.ville = p.fville;
    f.ss = p.fsecu;
    return f;
}

void InfosPatientForm::applyTo(Patient& p) const {
    p.fprenom = App::conformerstring(prenom);
    p.fnom = App::conformerstring(nom);
    p.fdatenaissance = assembleDate(aaaa, mm, jj);
    p.fadresse1 = App::conformerstring(adresse1);
    p.fadresse2 = App::conformerstring(adresse2);
    p.fadresse3 = App::conformerstring(adresse3);
    p.fcp = cp;
    p.fville = ville;
    p.fsecu = ss;
}

QString InfosPatientForm::assembleDate(const QString& aaaa, const QString& mm, const QString& jj) {
    if (aaaa.isEmpty() || mm.isEmpty() || jj.isEmpty())
        return QString();
    return App::strNDigits(numberValue(aaaa), 4) + QLatin1Char('-') +
           App::strNDigits(numberValue(mm), 2) + QLatin1Char('-') +
           App::strNDigits(numberValue(jj), 2);
}

qint64 InfosPatientForm::numberValue(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    const auto isDigit = [&](qsizetype k) {
        return k < n && text[k] >= QLatin1Char('0') && text[k] <= QLatin1Char('9');
    };
    qsizetype digits = 0;
    while (isDigit(i)) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (isDigit(i)) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    // An exponent counts only when digits follow it.
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype k = i + 1;
        if (k < n && (text[k] == QLatin1Char('+') || text[k] == QLatin1Char('-')))
            ++k;
        if (isDigit(k)) {
            while (isDigit(k))
                ++k;
            i = k;
        }
    }
    const double v = std::trunc(text.mid(start, i - start).toDouble());
    // Beyond what a double holds exactly the value has no meaning as a date part.
    constexpr double limit = 9007199254740992.0; // 2^53
    if (v >= limit)
        return qint64(limit);
    if (v <= -limit)
        return -qint64(limit);
    return qint64(v);
}
