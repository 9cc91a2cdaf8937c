#pragma once

#include "data/GestionPatients.h"
#include "data/StoreEvents.h"
#include "support/FakeClock.h"
#include "support/ScriptedPrompter.h"
#include "support/TestEnv.h"

#include <QStringList>

// Records the stores' notices, in order ("updated 3", "removing 3",
// "document 2 of 3", ...).
class RecordingEvents : public StoreEvents {
public:
    QStringList notices;
    void patientListChanged(qint64 n) override { add("list", n); }
    void patientUpdated(qint64 n) override { add("updated", n); }
    void patientAboutToBeRemoved(qint64 n) override { add("removing", n); }
    void documentAboutToBeRemoved(qint64 patient, qint64 n) override {
        notices.append(QStringLiteral("document %1 of %2").arg(n).arg(patient));
    }
    void doctorAdded(qint64 n) override { add("doctor", n); }

private:
    void add(const char* what, qint64 n) {
        notices.append(QLatin1String(what) + QLatin1Char(' ') + QString::number(n));
    }
};

// The data layer alone, without an application object: a patient register in
// a temporary tree with a scripted prompter, a settable clock and recorded
// notices. The register is not bound until bind() (or InitCreate).
class StoreFixture {
public:
    TestEnv env;
    FakeClock clock;
    ScriptedPrompter prompter;
    RecordingEvents events;
    GestionPatients reg{prompter, clock, &events};

    QString dataFolder() const { return env.path(QStringLiteral("data")); }
    // Binds the register in dataFolder(), made first; true when it opened.
    bool bind() {
        TestEnv::makeFolder(dataFolder());
        return reg.InitCreate(dataFolder()) == 0;
    }
};
