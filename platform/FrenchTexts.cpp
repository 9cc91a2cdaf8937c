/*
 * A translator holding a fixed table of French texts, found by exact match of both context and
 * source text. The disambiguation and count are ignored, and a text missing from the table gives a
 * null QString, which lets Qt go on to its other installed translators. Because isEmpty always
 * answers false, the translator is consulted even though it loads no file.
 */
#include "platform/FrenchTexts.h"

#include <cstring>

namespace {

struct Text {
    const char* context;
    const char* source;
    const char* french;
};

// The French of the same texts in Qt's earlier translations where there is one.
const Text kTexts[] = {
    {"QAbstractFileIconProvider", "Folder", "Dossier"},
    {"QAbstractFileIconProvider", "Drive", "Disque"},
    {"QAbstractFileIconProvider", "Unknown", "Inconnu"},
    {"QPrintSettingsOutput", "Double Sided Printing", "Impression recto-verso"},
    {"QPrintSettingsOutput", "Off", "Non"},
    {"QPrintSettingsOutput", "Long side binding", "Reliure côté long"},
    {"QPrintSettingsOutput", "Short side binding", "Reliure côté court"},
};

} // namespace

QString FrenchTexts::translate(const char* context, const char* sourceText, const char*,
                               int) const {
    // Qt may pass a null context or source; strcmp on null would be undefined, so both are
    // answered with nothing.
    if (!context || !sourceText)
        return QString();
    // A plain linear search, since the table has only seven entries.
    for (const Text& t : kTexts)
        if (std::strcmp(t.context, context) == 0 && std::strcmp(t.source, sourceText) == 0)
            return QString::fromUtf8(t.french);
    return QString();
}
