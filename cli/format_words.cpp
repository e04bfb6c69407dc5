/*
 * Puts the table of mesh formats into words: WithFormats replaces the fields in a text, and
 * FormatLines describes the table's entries one by one. Both ask the table on each call and keep
 * nothing.
 */
#include "cli/format_words.h"

#include <cstring>
#include <utility>

#include "formats/mesh_format.h"

namespace tool {

std::string WithFormats(std::string text) {
    const std::pair<const char *, std::string> fields[] = {
        {"{extensions}", WrittenExtensions(", ", " or ")},
        {"{names}", WrittenNames(", ", " or ")},
        {"{titles}", ReadTitles(", ", " and ")},
        {"{default}", DefaultOutputFormat().title},
    };
    // Each search goes on behind the value just put in, so even a value naming its own field could
    // not loop for ever.
    for (const auto &[field, value] : fields)
        for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size()))
            text.replace(at, std::strlen(field), value);
    return text;
}

std::vector<FormatLine> FormatLines() {
    std::vector<FormatLine> lines;
    for (const MeshFormat *format : MeshFormats()) {
        std::string term = std::string(format->title) + " (" + format->name;
        for (std::string_view extension : format->extensions)
            if (!extension.empty()) term += ", " + std::string(extension);
        term += ")";
        std::string what = format->read && format->write ? "read and written" : format->read ? "read" : "written";
        // Limits are listed only for formats that can be written.
        if (format->write && format->cannotHold) what += "; not held: " + std::string(format->cannotHold);
        lines.push_back({term, what});
    }
    return lines;
}

}  // namespace tool
