#pragma once

#include "app/WindowLinks.h"
#include "data/Acte.h"
#include "data/GestionDossier.h"

#include <QString>

// A dossier window for logic tests: patient id's, with a table of document
// windows; every other call does nothing. A test overrides what it records.
class FakeDossierWindow : public DossierWindowLink {
public:
    explicit FakeDossierWindow(qint64 id = 0) : fId(id) {}
    ActeWindowLink* actes[kWindowSlots] = {};

    qint64 patientNumber() const override { return fId; }
    void reloadPatientHeader() override {}
    ActeWindowLink* acteWindow(int slot) const override {
        return slot >= 0 && slot < kWindowSlots ? actes[slot] : nullptr;
    }
    void closeWindow() override {}
    void exporterdossier() override {}

protected:
    qint64 fId;
};

// A document window put in *slot: closing it writes text into document numero
// through store (as the real one saves its edits), then frees its slot. Counts
// its closes and tells whether the last write was stored.
class FakeActeWindow : public ActeWindowLink {
public:
    FakeActeWindow(GestionDossier& store, qint64 numero, const QString& text, ActeWindowLink** slot)
        : fStore(store), fNumero(numero), fText(text), fSlot(slot) {
        *slot = this;
    }
    qint64 acteNumber() const override { return fNumero; }
    void closeWindow() override {
        Acte a;
        a.ftexte = fText;
        savedOk = fStore.UpdateActe(fNumero, a, GestionDossier::Texte);
        *fSlot = nullptr;
        ++closed;
    }
    int closed = 0;
    bool savedOk = false;

private:
    GestionDossier& fStore;
    qint64 fNumero;
    QString fText;
    ActeWindowLink** fSlot;
};
