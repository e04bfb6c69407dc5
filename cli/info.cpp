/*
 * Reads mesh files one after another and reports what each holds, as text or as JSON. RunInfo
 * loads a file into a document of its own, Summarise reduces each layer to counts and names, and
 * Text or Json turns the resulting FileSummary into output, so neither of them needs the document
 * any more. Text goes out file by file, while JSON is gathered and written once at the end. A file
 * that cannot be read does not stop the others, but it does decide the exit status; a failure to
 * write the output ends the run at once.
 */
#include "cli/info.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "cli/apply.h"
#include "cli/json_text.h"
#include "cli/material_libraries.h"
#include "cli/mesh_input.h"
#include "cli/plural.h"
#include "cli/polygon_groups.h"
#include "cli/progress_line.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "numbers/number_text.h"
#include "platform/byte_size.h"

namespace tool {

namespace {

struct SurfaceCount {
    std::string name;
    size_t polygons;
};

// Points holding a value in the map and polygon corners holding one of their own are counted
// apart, and only for the layer being summarised.
struct MapCount {
    std::string type, name;
    int dim;
    size_t points, corners;
};

struct LayerSummary {
    int number = 0;
    std::string name;
    std::optional<int> parent;
    size_t points = 0, polygons = 0;
    std::map<std::string, size_t> byType;  // "FACE", "PTCH", ...
    std::vector<SurfaceCount> surfaces;    // in order of first use
    std::vector<GroupCount> groups;        // parts (PART tags), in order of first use
    std::vector<MapCount> maps;
    std::optional<std::pair<sim::Vec3, sim::Vec3>> box;  // the points' least and greatest coordinates
};

struct FileSummary {
    std::string name;
    // Borrowed, not owned; Text and Json follow it without a check, so it must be set before
    // either is called.
    const MeshFormat *format = nullptr;
    uint64_t bytes = 0;
    std::vector<NamedLibrary> mtllibs;
    std::vector<LayerSummary> layers;
};

// Takes the four bytes from the highest down, one character each: 0x46414345 gives FACE. The bytes
// are taken over as they are, printable or not.
std::string IdText(LWID id) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) text += char((id >> shift) & 0xFF);
    return text;
}

// Counts for one layer of the file, read from the document layer it was loaded into. The file's
// layer number and the index in the document are separate: the first is only shown, the second
// addresses the data.
LayerSummary Summarise(const sim::Document &document, const FileLayer &source) {
    LayerSummary summary;
    summary.number = source.number;
    summary.name = source.name;
    summary.parent = source.parent;
    const sim::Layer &layer = document.layer(source.documentLayer);
    summary.points = layer.pointCount();
    summary.polygons = layer.polygonCount();
    for (uint32_t point = 0; point < layer.pointCount(); ++point) {
        const sim::Vec3 &at = layer.position(point);
        // The box starts at the first point, not at zero, so the origin is not drawn in: points
        // with x of 3 and 5 give 3 to 5. With no point it stays unset.
        if (!summary.box) summary.box.emplace(at, at);
        for (int k = 0; k < 3; ++k) {
            summary.box->first[k] = std::min(summary.box->first[k], at[k]);
            summary.box->second[k] = std::max(summary.box->second[k], at[k]);
        }
    }
    // Leads from a surface's index in the document to its place in summary.surfaces, with SIZE_MAX
    // for one not met yet, which keeps the order of first use without searching. Polygons on
    // surfaces 2, 0, 2 give places 0, 1, 0 and the counts 2 and 1.
    std::vector<size_t> surfaceAt(document.surfaceCount(), SIZE_MAX);  // into summary.surfaces
    for (uint32_t polygon = 0; polygon < layer.polygonCount(); ++polygon) {
        const sim::PolygonRecord &record = layer.polygon(polygon);
        ++summary.byType[IdText(layer.type(polygon))];
        size_t &at = surfaceAt[record.surface];
        if (at == SIZE_MAX) {
            at = summary.surfaces.size();
            summary.surfaces.push_back({document.SurfaceName(record.surface), 0});
        }
        ++summary.surfaces[at].polygons;
    }
    summary.groups = GroupsOfLayer(document, source.documentLayer);
    // Vertex maps belong to the document as a whole, so each is asked for its values in this
    // layer. One with none is still reported, with zero counts, when the file's layer listed it;
    // otherwise it is left out.
    for (uint32_t map = 0; map < document.vmaps().size(); ++map) {
        const sim::VMapInfo &info = document.vmaps()[map];
        const size_t points = document.PointValueCount(map, source.documentLayer);
        const size_t corners = document.CornerValueCount(map, source.documentLayer);
        const bool listed = source.maps.count({info.type, info.name}) > 0;
        if (points || corners || listed)
            summary.maps.push_back({IdText(info.type), info.name, info.dim, points, corners});
    }
    return summary;
}

std::string ByType(const LayerSummary &layer) {
    std::string text;
    for (const auto &[type, count] : layer.byType)
        text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + type;
    return text;
}

// The shortest text that reads back as the same value: as a float where it
// is one (every LWO2 coordinate), so that 1.7f shows as 1.7.
std::string Number(double value) {
    char text[32];
    // The range is tested before the cast, since converting a finite double beyond float's range
    // is undefined; 3.4e38 lies just under the greatest float. The value 0.5 survives the round
    // trip and is written as a float, while 0.1 held as a double does not and is written as a
    // double.
    const bool isFloat = std::isfinite(value) && std::abs(value) <= 3.4e38 && double(float(value)) == value;
    const auto [end, ec] = isFloat ? numbers::ToChars(text, text + sizeof text, float(value))
                                   : numbers::ToChars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : "?";
}

std::string Point(const sim::Vec3 &at) {
    return "(" + Number(at[0]) + ", " + Number(at[1]) + ", " + Number(at[2]) + ")";
}

// JSON has no way to write infinity or NaN, so such a coordinate becomes null and the array keeps
// its three places.
std::string JsonPoint(const sim::Vec3 &at) {
    std::string json = "[";
    for (int k = 0; k < 3; ++k) json += (k ? "," : "") + (std::isfinite(at[k]) ? Number(at[k]) : std::string("null"));
    return json + "]";
}

// After a library's name: nothing when it is there, else what it is.
std::string LibraryMark(const NamedLibrary &library) {
    if (!library.notLookedFor.empty()) return " (not looked for: " + library.notLookedFor + ")";
    return library.found ? "" : " (missing)";
}

// Names taken from the file go through Visible before they are shown. Optional parts, such as an
// empty layer name or a missing parent or box, are left out instead of being shown empty.
std::string Text(const FileSummary &file) {
    std::string text = Visible(file.name) + ": " + file.format->title + ", " + ShortByteSize(file.bytes) + ", " +
                       Counted(file.layers.size(), "layer") + "\n";
    for (const NamedLibrary &library : file.mtllibs)
        text += "  mtllib " + Visible(library.name) + LibraryMark(library) + "\n";
    for (const LayerSummary &layer : file.layers) {
        text += "  layer " + std::to_string(layer.number);
        if (!layer.name.empty()) text += " \"" + Visible(layer.name) + "\"";
        if (layer.parent) text += " (parent " + std::to_string(*layer.parent) + ")";
        text += ": " + Counted(layer.points, "point") + ", " + Counted(layer.polygons, "polygon");
        text += layer.byType.empty() ? "\n" : " (" + ByType(layer) + ")\n";
        if (layer.box) text += "    bounding box " + Point(layer.box->first) + " to " + Point(layer.box->second) + "\n";
        for (const SurfaceCount &surface : layer.surfaces)
            text += "    surface \"" + Visible(surface.name) + "\": " + Counted(surface.polygons, "polygon") + "\n";
        for (const GroupCount &group : layer.groups)
            text += "    group \"" + Visible(group.name) + "\": " + Counted(group.polygons, "polygon") + "\n";
        for (const MapCount &map : layer.maps)
            text += "    vertex map " + Visible(map.type) + " \"" + Visible(map.name) + "\", dimension " +
                    std::to_string(map.dim) + ": " + Counted(map.points, "point value") + ", " +
                    Counted(map.corners, "per-polygon value") + "\n";
        if (layer.maps.empty()) text += "    no vertex map\n";
    }
    return text;
}

// "obj", "lwo2" or "lwob": the format's title, as the text shows it, in
// lower case (the table's short name is --format's, where "lwo" is LWO2).
std::string JsonFormat(const MeshFormat &format) {
    std::string name = format.title;
    // The cast matters: tolower on a negative char is undefined.
    for (char &c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// "found" is null for a library not looked for, with the reason beside it.
std::string JsonLibrary(const NamedLibrary &library) {
    std::string json = "{\"name\":" + JsonString(library.name) + ",\"found\":";
    if (!library.notLookedFor.empty()) return json + "null,\"notLookedFor\":" + JsonString(library.notLookedFor) + "}";
    return json + (library.found ? "true}" : "false}");
}

// Builds the object by hand. Names go through JsonString, which supplies their quotes; the format
// is set between literal quotes unescaped, so a title must hold no character that JSON escapes.
std::string Json(const FileSummary &file) {
    std::string json = "{\"file\":" + JsonString(file.name) + ",\"format\":\"" + JsonFormat(*file.format) +
                       "\",\"bytes\":" + std::to_string(file.bytes) + ",\"mtllibs\":[";
    for (size_t m = 0; m < file.mtllibs.size(); ++m) json += (m ? "," : "") + JsonLibrary(file.mtllibs[m]);
    json += "],\"layers\":[";
    for (size_t l = 0; l < file.layers.size(); ++l) {
        const LayerSummary &layer = file.layers[l];
        // The std::string is needed, as two plain literals cannot be added with +. The separator
        // goes before every element but the first, so none trails.
        json +=
            (l ? "," : "") + std::string("{\"number\":") + std::to_string(layer.number) +
            ",\"name\":" + JsonString(layer.name) +
            ",\"parent\":" + (layer.parent ? std::to_string(*layer.parent) : "null") +
            ",\"points\":" + std::to_string(layer.points) + ",\"polygons\":" + std::to_string(layer.polygons) +
            ",\"boundingBox\":" +
            (layer.box ? "{\"min\":" + JsonPoint(layer.box->first) + ",\"max\":" + JsonPoint(layer.box->second) + "}"
                       : std::string("null")) +
            ",\"polygonsByType\":{";
        bool first = true;
        for (const auto &[type, count] : layer.byType)
            json += (first ? "" : ",") + JsonString(type) + ":" + std::to_string(count), first = false;
        json += "},\"surfaces\":[";
        for (size_t s = 0; s < layer.surfaces.size(); ++s)
            json += (s ? "," : "") + std::string("{\"name\":") + JsonString(layer.surfaces[s].name) +
                    ",\"polygons\":" + std::to_string(layer.surfaces[s].polygons) + "}";
        json += "],\"groups\":[";
        for (size_t g = 0; g < layer.groups.size(); ++g)
            json += (g ? "," : "") + std::string("{\"name\":") + JsonString(layer.groups[g].name) +
                    ",\"polygons\":" + std::to_string(layer.groups[g].polygons) + "}";
        json += "],\"vertexMaps\":[";
        for (size_t m = 0; m < layer.maps.size(); ++m) {
            const MapCount &map = layer.maps[m];
            json += (m ? "," : "") + std::string("{\"type\":") + JsonString(map.type) +
                    ",\"name\":" + JsonString(map.name) + ",\"dimension\":" + std::to_string(map.dim) +
                    ",\"pointValues\":" + std::to_string(map.points) +
                    ",\"perPolygonValues\":" + std::to_string(map.corners) + "}";
        }
        json += "]}";
    }
    return json + "]}";
}

}  // namespace

int RunInfo(const InfoOptions &options, std::FILE *out, std::FILE *err) {
    if (std::count(options.files.begin(), options.files.end(), "-") > 1) {
        std::fprintf(err, "quorvane: - is named more than once, but standard input can be read only once\n");
        return kExitFailed;
    }
    std::vector<FileSummary> files;   // for JSON, one document at the end
    std::vector<std::string> unread;  // as shown, in the order given
    ProgressLine progress(err, options.progress && !options.quiet);
    for (const std::string &path : options.files) {
        // A new document for each file keeps the surfaces and maps of one out of the counts of the
        // next.
        sim::Document document;
        MeshFile input;
        std::string error;
        if (!LoadMesh(path, options.maxInputBytes, document, input, error, &progress, options.objFrame)) {
            // Errors appear even with quiet, which silences only warnings and progress.
            std::fprintf(err, "quorvane: %s\n", Visible(error).c_str());
            unread.push_back(Visible(InputName(path)));
            continue;
        }
        if (!options.quiet)
            for (const std::string &warning : input.warnings)
                std::fprintf(err, "quorvane: warning: %s\n", Visible(warning).c_str());
        FileSummary file{InputName(path), input.format, input.bytes, LibrariesOf(path, MtllibLinesOf(input)), {}};
        for (const FileLayer &layer : input.layers) file.layers.push_back(Summarise(document, layer));
        // As text, each file shows as soon as it is read, in the order given, among the errors of the others.
        if (!options.json) {
            // The status of the failed output is passed on as it is, and the remaining files are
            // not read.
            if (const int status = ShowOnStandardOutput(Text(file), out, err); status != kExitOk) return status;
        } else {
            files.push_back(std::move(file));
        }
    }
    if (options.json) {
        // Shown even when no file could be read: {"files":[]} is still a valid document.
        std::string shown = "{\"files\":[";
        for (size_t f = 0; f < files.size(); ++f) shown += (f ? "," : "") + Json(files[f]);
        shown += "]}\n";
        if (const int status = ShowOnStandardOutput(shown, out, err); status != kExitOk) return status;
    }
    if (unread.empty()) return kExitOk;
    std::string names;
    // The names went through Visible when they were added, so they are joined as they are.
    for (const std::string &name : unread) names += (names.empty() ? "" : ", ") + name;
    std::fprintf(err, "quorvane: %s of %zu could not be read: %s\n", Counted(unread.size(), "file").c_str(),
                 options.files.size(), names.c_str());
    return kExitFailed;
}

}  // namespace tool
