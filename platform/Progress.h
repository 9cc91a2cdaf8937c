#pragma once

#include <QString>

// What long work tells while it runs (filing, a move between dossiers, the
// rebuild, the export, a wait for another copy of the program), and how the
// user stops it. The window turns it into a modal progress dialog; tests
// drive it. The work calls it often: an implementation shows a change at most
// a few times a second, so calling it costs next to nothing.
class Progress {
public:
    virtual ~Progress() = default;
    // What is being done, and how far it has got: done of total (total 0 when
    // it cannot be told). False once the user asked to stop: the work stops
    // where it can without leaving anything half done.
    virtual bool step(const QString& what, qint64 done = 0, qint64 total = 0) = 0;
    // True once the user asked to stop.
    virtual bool cancelled() const = 0;
};
