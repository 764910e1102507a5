/*
 * Looks up the toolkit's own texts in a table of English and Italian pairs, with the enum value as
 * the index. The language is asked for on each call, so nothing is cached here.
 */
#include "platform/ui/system_texts.h"

#include <iterator>

#include "platform/foundation/format.h"
#include "platform/foundation/locale_settings.h"

namespace platform::ui {
namespace {

struct SystemTextEntry {
    const char* english;
    const char* italian;
};

// In the order of SystemText.
constexpr SystemTextEntry kSystemTextEntries[] = {
    {"Back", "Indietro"},
    {"Cancel", "Annulla"},
    {"Done", "Fine"},
    {"Loading…", "Caricamento…"},
    {"Documents", "Documenti"},
    {"Import a copy", "Importa una copia"},
    {"Open in place", "Apri senza copiare"},
    {"Any file", "Qualsiasi file"},
    {"Several files", "Più file"},
    {"One file", "Un file"},
    {"Camera", "Fotocamera"},
    {"Photos", "Foto"},
    {"Video quality high", "Qualità video alta"},
    {"Video quality medium", "Qualità video media"},
    {"Video quality low", "Qualità video bassa"},
    {"Editing", "Modifica"},
    {"Choose", "Scegli"},
    {"Send", "Invia"},
    {"Mail", "Posta"},
    {"To: ", "A: "},
    {"Subject: ", "Oggetto: "},
    {"Player", "Lettore"},
    {"Nothing to play", "Niente da riprodurre"},
    {"Playing", "In riproduzione"},
    {"Paused", "In pausa"},
    {"Document", "Documento"},
    {"This document cannot be opened", "Impossibile aprire questo documento"},
    {"This page cannot be drawn", "Impossibile mostrare questa pagina"},
    {"Page %d of %d", "Pagina %d di %d"},
    {"%d of %d", "%d di %d"},
    {"waiting", "in attesa"},
    {"video off", "video oscurato"},
    {"ended", "terminato"},
};
// Compares only the counts, so a swapped pair of rows would still compile and show the wrong text.
// VideoEnded has to stay the last enumerator, because the expected size is taken from it.
static_assert(std::size(kSystemTextEntries) == static_cast<size_t>(SystemText::VideoEnded) + 1,
              "one entry per system text");

}  // namespace

std::string systemText(SystemText text) {
    const SystemTextEntry& entry = kSystemTextEntries[static_cast<size_t>(text)];
    return LocaleSettings::platformTextsInEnglish() ? entry.english : entry.italian;
}

// The numbers go in by position, so both languages must name n before of: PageOfPages with 2 and 5
// gives "Page 2 of 5" or "Pagina 2 di 5".
std::string systemText(SystemText text, int n, int of) { return format(systemText(text), {n, of}); }

}  // namespace platform::ui
