/*
 * Builds the run's report as one JSON object ending in a newline and puts it on standard output.
 * RunJson joins the pieces by hand from the finished RunRecord, which it only reads: the files
 * read, the layers chosen, the copies made, the result, the warnings, the files written and the
 * prediction. File names and warnings pass through JsonString, while roles and format names go
 * between plain quotes. ReportJson is the entry that heeds the json option, and WriteRunJson
 * leaves the outcome in run.status.
 */
#include "cli/run_json.h"

#include <cctype>

#include "cli/json_text.h"
#include "cli/run_steps.h"
#include "cli/standard_output.h"

namespace tool {

namespace {

using std::to_string;

// "obj", "lwo2", "gltf": the format's title in lower case, as info --json names formats.
std::string JsonFormat(const MeshFormat &format) {
    std::string name = format.title;
    // std::tolower is undefined for negative values other than EOF, so a char goes through
    // unsigned char first.
    for (char &c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// Gives members without braces, so that a caller can set them among others in its own object, as
// AllCounts does.
std::string Counts(uint64_t points, uint64_t polygons) {
    return "\"points\":" + to_string(points) + ",\"polygons\":" + to_string(polygons);
}

// A file read and its layers, the foreground's counted as read (before the copies).
std::string JsonRead(const RunRecord &run, const MeshFile &file, const std::string &name, const std::string &role) {
    const sim::Document &document = run.host.document;
    std::string json = "{\"file\":" + JsonString(name) + ",\"role\":\"" + role + "\",\"format\":\"" +
                       JsonFormat(*file.format) + "\",\"bytes\":" + to_string(file.bytes) + ",\"layers\":[";
    for (size_t k = 0; k < file.layers.size(); ++k) {
        const FileLayer &layer = file.layers[k];
        const sim::Layer &held = document.layer(layer.documentLayer);
        // The copies were added to the foreground layer itself, so what was made is taken off
        // again: 1000 points held with 800 made means 200 read. Comparing document layers keeps
        // this right when one file holds both foreground and background.
        const bool result = layer.documentLayer == run.layers.fg;
        // The comma goes before every layer but the first. It is made a std::string because two C
        // strings cannot be joined with +.
        json += std::string(k ? "," : "") + "{\"number\":" + to_string(layer.number) + "," +
                Counts(held.pointCount() - (result ? run.made.points : 0),
                       held.polygonCount() - (result ? run.made.polygons : 0)) +
                "}";
    }
    return json + "]}";
}

// Every count of `counts`, as members.
std::string AllCounts(const ElementCounts &counts) {
    return Counts(counts.points, counts.polygons) + ",\"corners\":" + to_string(counts.corners) +
           ",\"pointValues\":" + to_string(counts.pointValues) + ",\"cornerValues\":" + to_string(counts.cornerValues);
}

// Each format becomes a key of bytesByFormat, with its predicted bytes as the value; no formats
// give an empty object.
std::string JsonPrediction(const CostPrediction &predicted) {
    std::string byFormat;
    for (const FormatBytes &entry : predicted.bytesByFormat)
        byFormat += (byFormat.empty() ? "\"" : ",\"") + JsonFormat(*entry.format) + "\":" + to_string(entry.bytes);
    return "{\"copies\":" + to_string(predicted.copies) + "," + AllCounts(predicted.result) + ",\"foreground\":{" +
           AllCounts(predicted.own) + "},\"copy\":{" + AllCounts(predicted.copy) +
           "},\"outputBytes\":" + to_string(predicted.outputBytes) + ",\"bytesByFormat\":{" + byFormat +
           "},\"residentBytes\":" + to_string(predicted.residentBytes) +
           ",\"addressBytes\":" + to_string(predicted.addressBytes) + ",\"slices\":" + to_string(predicted.slices) +
           ",\"slicedResidentBytes\":" + to_string(predicted.slicedResidentBytes) +
           ",\"slicedAddressBytes\":" + to_string(predicted.slicedAddressBytes) + "}";
}

// Output 0 is the mesh and output 1 the picture, the order in which the outputs are planned. A dry
// run lists no files.
std::string JsonWritten(const RunRecord &run) {
    if (run.options.dryRun) return "[]";
    std::string json = "[{\"file\":" + JsonString(run.outputs.Name(0)) + ",\"format\":\"" + JsonFormat(*run.format) +
                       "\",\"bytes\":" + to_string(run.meshBytes) + "}";
    if (run.HasPicture())
        json += ",{\"file\":" + JsonString(run.outputs.Name(1)) +
                ",\"format\":\"png\",\"bytes\":" + to_string(run.pictureBytes) + "}";
    return json + "]";
}

}  // namespace

std::string RunJson(const RunRecord &run) {
    // A file that serves as both foreground and background is listed once, under the role "both".
    std::string read = JsonRead(run, run.foreground, run.names.foreground, run.oneFile ? "both" : "foreground");
    if (!run.oneFile) read += "," + JsonRead(run, run.background, run.names.background, "background");
    std::string warnings;
    for (const std::string &warning : run.remarks.warnings)
        warnings += (warnings.empty() ? "" : ",") + JsonString(warning);
    // Counted with the copies in it, unlike the same layer under "read".
    const sim::Layer &result = run.host.document.layer(run.layers.fg);
    return "{\"read\":[" + read + "],\"layers\":{\"foreground\":" + to_string(run.names.fgLayer) +
           ",\"background\":" + to_string(run.names.bgLayer) + "},\"selected\":" + to_string(run.uncopied.selected) +
           ",\"copied\":{\"copies\":" + to_string(run.made.copies) + "," + Counts(run.made.points, run.made.polygons) +
           "},\"result\":{" + Counts(result.pointCount(), result.polygonCount()) + "},\"warnings\":[" + warnings +
           "],\"written\":" + JsonWritten(run) + ",\"predicted\":" + JsonPrediction(run.predicted) + "}\n";
}

bool WriteRunJson(RunRecord &run) {
    // The status is replaced by what the writing returned, so a failed write becomes the run's
    // outcome.
    run.status = ShowOnStandardOutput(RunJson(run), run.hooks.out, run.err);
    return run.status == kExitOk;
}

// Without the json option this succeeds at once and leaves run.status as it was.
bool ReportJson(RunRecord &run) { return !run.options.json || WriteRunJson(run); }

}  // namespace tool
