#pragma once

#include "app/WindowLinks.h"
#include "platform/Clock.h"
#include "platform/Locations.h"
#include "platform/Prompter.h"
#include "platform/WindowRef.h"

#include <QString>
#include <functional>
#include <memory>

class FolderWatch;
class GestionDossier;
class GestionPatients;
class GestionMedecins;
class WindowNotices;
struct ExportOptions;

// The application object: the state of the run, the services and stores it
// is made with, the Open step and the preferences file. One instance, reached
// through App::get(); the widget side derives GuiApp from it.
class App {
public:
    App(Clock& clock, Locations locations, Prompter& prompter);
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The registered application object, the way in from everywhere.
    static App& get();
    static bool exists();

    // --- state of the run ---
    bool fAboutIsOpened = false;
    std::unique_ptr<GestionPatients> fGestionPatients;
    QString fImportFolder; // empty when not set
    WindowRef<JournalLink> fjournal;
    std::unique_ptr<GestionMedecins> fgestionmedecins;
    WindowRef<DoctorsListLink> ffenlistemed;
    WindowRef<DossierWindowLink> fdragdossierpatient;
    QString fBrisoltFolder; // the default data folder; holds the preferences file
    QString fexportextension;
    qint64 fexportencoding = 0;
    qint64 fexporteol = 0;

    static QString LongVersion() { return QStringLiteral("1.5.2"); }

    // --- services ---
    Clock& clock() const { return fClock; }
    // The year of the clock, for the two-digit years of received dates.
    int currentYear() const;
    const Locations& locations() const { return fLocations; }
    Prompter& prompter() const { return *fPrompter; }
    // The watch of the import folder, for the whole run from the Open step:
    // filing does not take a file it sees being written, and takes one whose
    // writer it saw close.
    FolderWatch& importWatch() const { return *fImportWatch; }
    void setPrompter(Prompter& p) { fPrompter = &p; }
    // The main window (WBrisolt), made by the widget side on
    // first use. Null only when no provider is set or the program is quitting.
    MainWindowLink* mainWindow() const;
    void setMainWindowProvider(std::function<MainWindowLink*()> provider);

    // --- stores ---
    // fGestionPatients and fgestionmedecins are made with what they use: the
    // current prompter (it follows setPrompter), the clock and the notices they
    // send the windows (WindowNotices, over the main window and the doctors list).
    // A document store over the register's dossiers, not yet bound (InitCreate).
    std::unique_ptr<GestionDossier> newDossierStore() const;
    // The export options of a run into destination, from the preferences.
    ExportOptions exportOptions(const QString& destination) const;

    // --- start-up ---
    virtual void Event_Open();
    // The databases' folder named by a DATAFOLDER value (the file's bytes as
    // stored), or the empty text when it names none.
    QString dataFolderFromConfig(const QByteArray& value) const;
    // The text of the n-th (from 1) element named tag in source, into value;
    // false when there is none.
    static bool ExtractXMLBlock(const QString& source, const QString& tag, qint64 n,
                                QString& value);

    // --- preferences ---
    void LoadPreferences();
    // Writes the preferences file; false when it could not be written whole
    // (the earlier file then stays as it was), with the text telling the user
    // in error.
    [[nodiscard]] bool SavePreferences(QString* error = nullptr);

private:
    class CurrentPrompter;
    Clock& fClock;
    Locations fLocations;
    Prompter* fPrompter;
    std::unique_ptr<CurrentPrompter> fCurrentPrompter;
    std::unique_ptr<WindowNotices> fNotices;
    std::unique_ptr<FolderWatch> fImportWatch;
    std::function<MainWindowLink*()> fMainWindowProvider;
    static App* sInstance;
};
