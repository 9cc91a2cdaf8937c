#pragma once

#include "data/Patient.h"
#include "support/GuiFixture.h"

#include <QList>
#include <QString>
#include <QStringList>

class WBrisolt;

// The running program for window tests: its main window over a fresh register
// and an empty import folder, in a temporary tree, with scripted dialogs.
// Quits as the program does when it goes.
class Program : public GuiFixture {
public:
    WBrisolt* w = nullptr;
    QString import = env.path(QStringLiteral("import"));

    Program();
    ~Program();

    WBrisolt& main() { return *w; }

    // --- the register ---
    // A new patient (born 1970-01-01 unless told) and its number.
    qint64 add(const QString& prenom, const QString& nom,
               const QString& date = QStringLiteral("1970-01-01"), qint64 mtid = 0);
    // A new patient living in ville, born 1970-01-01.
    qint64 addIn(const QString& prenom, const QString& nom, const QString& ville);
    Patient get(qint64 numero);
    // Makes every insertion into the register fail.
    void refuseInsertions();

    // --- the patient list ---
    // The patient numbers the list shows, top to bottom (-1 for a row whose
    // key is not the number it shows).
    QList<qint64> listed() const;
    // The row of patient numero, or -1.
    int rowOf(qint64 numero) const;
    void selectPatients(const QList<qint64>& numbers);
    // Opens patient numero's dossier as the "Voir Dossier" button does.
    void voir(qint64 numero);
    // The patient of each dossier window slot, -1 for an empty one.
    QList<qint64> slotPatients() const;
    QStringList journalLines() const;
    // True when the four buttons that need a selection are all enabled (or all not).
    bool selectionButtons(bool enabled) const;

    // --- the inbox ---
    QString in(const QString& name) const { return import + QLatin1Char('/') + name; }
    // An HPRIM file in the import folder.
    QString writeHprim(const QString& name, const QByteArray& prenom, const QByteArray& nom,
                       const QByteArray& naissance);
    void showInbox();
    // The names the inbox lists, sorted.
    QStringList names() const;
    // The inbox row of the item name, or -1.
    int rowOf(const QString& name) const;
    void selectFiles(const QStringList& names);
    bool pjShown() const;
};
