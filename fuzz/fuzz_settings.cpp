// The settings parser on arbitrary file contents: it must neither crash nor
// hang, and whatever it accepts must save and read back to the same groups.
// sources: settings/configformat.cpp

#include "settings/configformat.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ConfigFormat::Parsed parsed;
    if (!ConfigFormat::parseFile(bytes, parsed))
        return 0;
    if (parsed.groups.isEmpty() || !parsed.hasCurrentGroup || !parsed.leadInSkippable)
        std::abort();   // an accepted file always has a header

    const QByteArray saved = ConfigFormat::serialize(parsed.groups);
    ConfigFormat::Parsed again;
    if (!ConfigFormat::parseFile(saved, again) || !again.badLines.isEmpty()
        || again.groups != parsed.groups || ConfigFormat::serialize(again.groups) != saved)
        std::abort();

    // Lines a person puts before the first group cost none of the settings.
    ConfigFormat::Parsed commented;
    if (!ConfigFormat::parseFile("\xEF\xBB\xBF\n  \t\n# note\n; note\n\xEF\xBB\xBF" + saved, commented)
        || commented.groups != parsed.groups || commented.badLines.size() != 5)
        std::abort();
    return 0;
}
