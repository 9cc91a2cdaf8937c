#pragma once

#include "app/WindowLinks.h"

#include <QList>
#include <QStringList>

// A main window for logic tests: records reloads, holds six dossier slots and
// the export destination and report. It opens no window for an export.
class FakeMainWindow : public MainWindowLink {
public:
    QList<qint64> reloads;
    DossierWindowLink* fwDossier[kWindowSlots] = {}; // not "slots": a Qt keyword
    QString fexportfolder;
    QString frapportexportation;

    void reloadlistepatient(qint64 n) override { reloads.append(n); }
    DossierWindowLink* dossierWindow(int slot) const override {
        return slot >= 0 && slot < kWindowSlots ? fwDossier[slot] : nullptr;
    }
    WindowRef<DossierWindowLink> openDossierForExport(qint64) override { return nullptr; }
    QString exportFolder() const override { return fexportfolder; }
    void appendToExportReport(const QString& line) override {
        frapportexportation += line + QLatin1Char('\n');
    }
};
