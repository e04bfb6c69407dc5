/*
 * Sets a run's predicted memory, address space and output size against what the system can give,
 * before the command starts. WeighCost leads: it predicts, shows the figures, ends a dry run,
 * gathers the room, lets ChooseSlices fall back from slices to a single run, and then asks
 * CostRefusal whether to stop. The two judge differently: ChooseSlices compares the figures as
 * predicted, while CostRefusal first takes off the prediction's margin. A figure the system does
 * not give is not checked.
 */
#include "cli/cost_check.h"

#include <algorithm>
#include <array>

#include "cli/cost_factors.h"
#include "cli/foreseen_refusal.h"
#include "cli/plural.h"
#include "cli/run_json.h"
#include "cli/run_phase.h"
#include "cli/run_steps.h"
#include "cli/terminal_text.h"
#include "cli/writer_threads.h"
#include "platform/byte_size.h"
#include "platform/system_figures.h"

namespace tool {

namespace {

// Whether `needed`, less the prediction's margin, is more than `room`.
bool SurelyBeyond(uint64_t needed, const std::optional<uint64_t> &room) {
    // With a margin of 0.25, a predicted 10 GB counts as 7.5 GB: it is beyond a room of 7 GB but
    // not of 8 GB.
    return room && double(needed) * (1 - kCostPredictionError) > double(*room);
}

// These two are joined into the refusals after a semicolon, so they start in lower case and have
// no full stop.
constexpr char kSmallerRun[] = "--select a part of the foreground or take a smaller background";
constexpr char kAnyway[] = "--no-cost-check runs it all the same";

// The written format predicted smallest, for a result that does not fit its folder.
const FormatBytes *SmallestFormat(const CostPrediction &prediction) {
    const auto smaller = [](const FormatBytes &a, const FormatBytes &b) { return a.bytes < b.bytes; };
    // On a tie the first format listed wins; an empty list gives a null pointer, which OtherFormat
    // checks for.
    const auto found = std::min_element(prediction.bytesByFormat.begin(), prediction.bytesByFormat.end(), smaller);
    return found == prediction.bytesByFormat.end() ? nullptr : &*found;
}

// Gives a further item for the refusal's list of remedies, hence the leading comma. It is empty
// when no format is predicted smaller than the output already chosen.
std::string OtherFormat(const CostPrediction &prediction) {
    const FormatBytes *smallest = SmallestFormat(prediction);
    if (!smallest || smallest->bytes >= prediction.outputBytes) return "";
    return ", write " + std::string(smallest->format->title) + " (about " + ShortByteSize(smallest->bytes) + ")";
}

// The system's figures, or the ones a caller gives instead (tests).
SystemRoom RoomFor(const RunRecord &run) {
    const MemoryFigures memory = run.hooks.memory ? run.hooks.memory() : SystemMemory();
    SystemRoom room{memory.available, memory.availableIs, memory.addressLimit, std::nullopt};
    // For an output that is not a file the space stays empty, which switches off the disk check in
    // CostRefusal.
    if (run.outputs.IsFile(0))
        room.outputSpace =
            run.hooks.freeSpace ? run.hooks.freeSpace(run.options.output) : FreeSpaceBeside(run.options.output);
    return room;
}

// Whether `needed` is more than `room`, where there is a figure.
bool Beyond(uint64_t needed, const std::optional<uint64_t> &room) { return room && needed > *room; }

// The command runs once when its slices' peak would not fit the room and
// one run's would: a note says why.
void ChooseSlices(RunRecord &run, const SystemRoom &room) {
    // Only a clear gain changes the plan: with 8 GB of room, slices at 9 GB and one run at 7 GB it
    // runs once, but if one run also needs more than 8 GB the slices stay. Beyond is true only
    // where there is a figure, so the room read for the message is present.
    const CostPrediction &predicted = run.predicted;
    if (predicted.slices < 2) return;
    std::string beyond;
    if (Beyond(predicted.slicedResidentBytes, room.memory) && !Beyond(predicted.residentBytes, room.memory))
        beyond = ShortByteSize(predicted.slicedResidentBytes) + " of memory at their peak, and the system can give " +
                 ShortByteSize(*room.memory) + " (" + room.memoryIs + ")";
    else if (Beyond(predicted.slicedAddressBytes, room.addressSpace) && !Beyond(predicted.addressBytes, room.addressSpace))
        beyond = ShortByteSize(predicted.slicedAddressBytes) + " of address space, and the process may take " +
                 ShortByteSize(*room.addressSpace) + " (ulimit -v)";
    // Memory is tried before address space, and only the first reason found is named.
    if (beyond.empty()) return;
    run.commandOnce = true;
    run.remarks.Note("the command runs once, not in " + std::to_string(predicted.slices) +
                     " slices: they are predicted to take about " + beyond);
}

void ShowPrediction(RunRecord &run) {
    // A dry run prints the lines straight to `err`, made printable by Visible; a quiet or a real
    // run hands them to the remarks instead.
    for (const std::string &line : DescribeCost(run.predicted, run.outputs.Name(0))) {
        if (run.options.dryRun && !run.options.quiet)
            std::fprintf(run.err, "quorvane: predicted: %s\n", Visible(line).c_str());
        else run.remarks.Note("predicted: " + line);
    }
}

}  // namespace

// The limits are tried in the order memory, address space, disk, and the first one surely passed
// gives the message. Memory and address space are weighed by the figures for a single run, not
// those for slices.
std::string CostRefusal(const CostPrediction &prediction, const SystemRoom &room, const std::string &output) {
    const std::string made = Counted(prediction.copies, "copy", "copies") +
                             (prediction.copies == 1 ? " makes " : " make ") +
                             Counted(prediction.result.points, "point") + ": ";
    if (SurelyBeyond(prediction.residentBytes, room.memory))
        return made + "the run is predicted to hold about " + ShortByteSize(prediction.residentBytes) +
               " of memory at its peak, and the system can give " + ShortByteSize(*room.memory) + " (" + room.memoryIs +
               "); " + kSmallerRun + ", or free memory; " + kAnyway;
    if (SurelyBeyond(prediction.addressBytes, room.addressSpace))
        return made + "the run is predicted to take about " + ShortByteSize(prediction.addressBytes) +
               " of address space, and the process may take " + ShortByteSize(*room.addressSpace) + " (ulimit -v); " +
               kSmallerRun + ", or raise the limit; " + kAnyway;
    if (SurelyBeyond(prediction.outputBytes, room.outputSpace))
        return made + output + " is predicted to take about " + ShortByteSize(prediction.outputBytes) +
               ", and its folder has " + ShortByteSize(*room.outputSpace) + " free; " + kSmallerRun +
               OtherFormat(prediction) + ", or write to a folder with room; " + kAnyway;
    return "";
}

namespace {

// The bytes of a copy written as an instance, in a .glb and a .gltf; none for realized copies.
std::array<double, 2> InstanceBytes(InstanceForm form) {
    // Without a default case a compiler can warn when a new form is added; Realized breaks out to
    // the zeros below. The pair's order, .glb then .gltf, is that of the constants in
    // cost_factors.h.
    switch (form) {
    case InstanceForm::Nodes: return {kNodeInstanceBytes[0], kNodeInstanceBytes[1]};
    case InstanceForm::Gpu: return {kGpuInstanceBytes[0], kGpuInstanceBytes[1]};
    case InstanceForm::Realized: break;
    }
    return {0, 0};
}

}  // namespace

// False ends the run before the command, either because the cost was refused or because a dry run
// is done.
bool WeighCost(RunRecord &run) {
    const sim::Document &document = run.host.document;
    // Where the command would copy nothing, the count is 0, so the prediction covers the document
    // without copies.
    const uint64_t copies = CommandWillCopy(document, run.uncopied) ? ForeseenCopies(run.uncopied) : 0;
    std::string threadsWarning;  // warned of when the writer starts
    run.predicted = PredictCost({document, run.layers.fg, run.foreground.layers, copies,
                                 run.foreground.bytes + run.background.bytes, WriterThreads(threadsWarning),
                                 *run.format, CommandSlices(run), InstanceBytes(run.options.instances)});
    ShowPrediction(run);
    // The comma makes the result false whatever WriteRunJson returns. As this comes before the
    // room is looked up, a dry run is never refused for its cost.
    if (run.options.dryRun) return run.options.json && WriteRunJson(run), false;  // nothing written, exit 0
    const SystemRoom room = RoomFor(run);
    // Has to come before the peak is set, which depends on `commandOnce`.
    ChooseSlices(run, room);
    SetPredictedPeak(run.commandOnce ? run.predicted.residentBytes : run.predicted.slicedResidentBytes);
    // This skips only the refusal: the prediction has been shown and the choice between slices and
    // one run already made.
    if (run.options.noCostCheck) return true;
    const std::string refusal = CostRefusal(run.predicted, room, run.outputs.Name(0));
    return refusal.empty() || run.Fail(refusal + "; nothing written");
}

}  // namespace tool
