/*
 * Holds the user-facing explanation of the command's messages as one table and renders it in two
 * forms, Markdown and wrapped plain text. Both renderers walk the same rows in the same order, so
 * an edit to a row reaches both outputs. The message texts come from the constants in
 * clone/messages.h and are not retyped here. Line filling for the plain text is left to Wrapped,
 * which the option help uses too.
 */
#include "cli/message_table.h"

#include "cli/options.h"
#include "clone/messages.h"

namespace tool {

namespace {

// What to do about a message that only a fault of the host or of the command
// can bring.
constexpr const char *kReport =
    "Undo if the object changed, save your work, and report it with the Modeler version and the object.";
// Shared by the two rows where the background read during copying disagrees with what was gathered
// before: more points than counted, or a polygon using a point outside the copied ones.
constexpr const char *kUndoAndRetry = "Undo if copies remain, then run the command again; if it shows again, report it.";

// The initializers are positional: name, message, when, what to do. All four are C strings, so two
// swapped fields still compile. Adjacent literals are joined with nothing between them, so a
// sentence split over source lines needs its space kept at the end of the first piece. The order
// of the rows is the order in both outputs.
const std::vector<MessageRow> kRows = {
    // Before anything changes: the survey of the layers and the workspace.
    {"kTooManySelected", messages::kTooManySelected,
     "4,294,967,293 or more polygons are selected in the foreground: more than the command counts. Nothing has "
     "changed.",
     "Select fewer polygons and run the command on each part of the selection in turn."},
    {"kTooManyBgPolygons", messages::kTooManyBgPolygons,
     "The background holds 4,294,967,293 polygons or more. Nothing has changed.",
     "Copy a smaller mesh: leave part of it out of the background layers."},
    {"kTooManyBgPoints", messages::kTooManyBgPoints,
     "The background holds 4,294,967,293 points or more. Nothing has changed.",
     "Copy a smaller mesh: leave part of it out of the background layers."},
    {"kNothingSelected", messages::kNothingSelected,
     "No polygon of the foreground layer is selected: the command copies onto selected polygons only. Nothing has "
     "changed.",
     "Select, in Polygons mode, the foreground polygons that are to receive a copy, and run the command again."},
    {"kEmptyBackground", messages::kEmptyBackground,
     "No layer is in the background, or the background layers hold no points. Nothing has changed.",
     "Put the mesh to copy in a layer of its own and make that layer the background, with the layer of the target "
     "polygons in the foreground."},
    {"kPointVMapCount", messages::kPointVMapCount,
     "Modeler reports fewer than 0 or more than 2,147,483,646 vertex maps. Checked before anything changes, and "
     "again for every point copied, where the run stops.",
     kReport},
    {"kNoUsableVMap", messages::kNoUsableVMap,
     "The object holds no vertex map: neither the foreground nor the background has a UV map, a weight map or any "
     "other (none whose dimension is 0 or more). Nothing has changed.",
     "Give the object a vertex map, a UV map of the background mesh for instance, and run the command again. The "
     "copies carry the values of every vertex map."},
    {"kNoMemoryForJob", messages::kNoMemoryForJob,
     "The command could not reserve its working memory: about 8 bytes per selected polygon, 16 per background point "
     "and 8 per point of the largest background polygon. Nothing has changed.",
     "Free memory (close other objects or programs), or select fewer polygons or copy a smaller mesh."},
    {"kJobBadSize", messages::kJobBadSize,
     "The background holds points but no polygons (a point cloud, say). Nothing has changed.",
     "Give the background polygons: the command copies polygons, with their points, and copies no lone points."},
    // While the copies are made: the run stops at the first failure.
    {"kTargetOverflow", messages::kTargetOverflow,
     "While listing the selected polygons, Modeler gave more of them than it counted just before. Nothing has "
     "changed.",
     "Run the command again; if it shows again, report it."},
    {"kPlacementRefused", messages::kPlacementRefused,
     "A selected polygon's normal, as Modeler gives it, is not of length 1 or cannot be turned into a placement, "
     "or the polygon's centre lies beyond the range of numbers. The run stops at that polygon.",
     "Undo if copies remain. Look at that polygon (degenerate, badly non-planar, or very far from the origin): "
     "mend it or leave it out of the selection, and run the command again."},
    {"kPointNoValueBuffer", messages::kPointNoValueBuffer,
     "While copying a point, the command found no room for a vertex-map value, which it always reserves before a "
     "run begins: not expected. The run stops.",
     kReport},
    {"kPointVSetFailed", messages::kPointVSetFailed,
     "While copying a point, Modeler could not select one of the object's vertex maps, by its type and name, to "
     "read the point's value. The run stops.",
     kReport},
    {"kPointValueWriteFailed", messages::kPointValueWriteFailed,
     "Modeler refused to give a new point its value in a vertex map. The run stops.", kReport},
    {"kAddPointFailed", messages::kAddPointFailed,
     "Modeler could not add a point of a copy: memory ran out, or the point would land beyond the range of "
     "numbers (a mesh very far from the origin, or very large). The run stops.",
     "Undo if copies remain; free memory, or bring the meshes nearer the origin or scale them down, and run the "
     "command again."},
    {"kPointMapFull", messages::kPointMapFull,
     "While copying, Modeler gave more background points than it counted before the run. The run stops.",
     kUndoAndRetry},
    {"kNoPointListBuffer", messages::kNoPointListBuffer,
     "While copying a polygon, the command found no room for its point list, which it always reserves before a "
     "run begins: not expected. The run stops.",
     kReport},
    {"kPolygonVMapCount", messages::kPolygonVMapCount,
     "While copying a polygon, Modeler reports fewer than 0 or more than 2,147,483,646 vertex maps. The run stops.",
     kReport},
    {"kPolygonNoValueBuffer", messages::kPolygonNoValueBuffer,
     "While copying a polygon, the command found no room for a vertex-map value, which it always reserves before "
     "a run begins: not expected. The run stops.",
     kReport},
    {"kPolygonVSetFailed", messages::kPolygonVSetFailed,
     "While copying a polygon, Modeler could not select one of the object's vertex maps, by its type and name, to "
     "read its per-polygon values. The run stops.",
     kReport},
    {"kPolygonValueWriteFailed", messages::kPolygonValueWriteFailed,
     "Modeler refused to give a corner of a new polygon its per-polygon value (a UV seam, say). The run stops.",
     kReport},
    {"kCornerNotCopied", messages::kCornerNotCopied,
     "A background polygon uses a point that is not among the background points the copy was made of. The run "
     "stops.",
     kUndoAndRetry},
    {"kAddPolyFailed", messages::kAddPolyFailed,
     "Modeler could not add a polygon of a copy: memory ran out, or it does not make polygons of that type this "
     "way. The run stops.",
     "Undo if copies remain; free memory and run the command again; if it shows again, report it with the "
     "background's polygon types."},
};

// Text as a Markdown table cell holds it.
std::string Cell(std::string text) {
    // A bare pipe would end the cell, so each becomes a backslash and a pipe. The step of 2 passes
    // over both characters: in "a|b" the pipe is found at 1, the text becomes "a\|b" and the
    // search goes on at 3, the "b". A step of 1 would find the same pipe at 2 and never finish.
    for (size_t at = 0; (at = text.find('|', at)) != std::string::npos; at += 2) text.replace(at, 1, "\\|");
    return text;
}

}  // namespace

// Hands out the table itself, not a copy; it has static storage, so references to its rows stay
// good until the program ends.
const std::vector<MessageRow> &MessageRows() { return kRows; }

// Builds the whole table in memory and returns it with a newline after the last row.
std::string MessagesMarkdown() {
    // The heading and the rule below it set three columns, so each row appended below has to
    // supply exactly three cells.
    std::string table = "| Message | When it appears | What to do |\n|---------|-----------------|------------|\n";
    // The two sentences go through Cell, while the message stands in backticks as it is, so a
    // message must hold no pipe or backtick. The constant's name is not shown.
    for (const MessageRow &row : kRows)
        table += "| `" + std::string(row.text) + "` | " + Cell(row.when) + " | " + Cell(row.whatToDo) + " |\n";
    return table;
}

// Each block is the quoted message followed by two paragraphs, which are wrapped separately so
// that "What to do:" starts a line of its own.
std::string MessagesText(size_t width) {
    // Wrapped counts the indent as part of the width: at a width of 76, 72 characters are left for
    // words.
    constexpr size_t kIndent = 4;
    std::string text;
    for (const MessageRow &row : kRows) {
        // Every block ends in a newline, so one more puts an empty line between blocks. The text
        // is empty only before the first, which therefore gets none.
        text += text.empty() ? "" : "\n";
        text += "\"" + std::string(row.text) + "\"\n";
        // The "When: " lead is wrapped as part of the sentence, so it counts towards the width,
        // and continued lines start at the indent and not below the sentence's first word.
        text += Wrapped("When: " + std::string(row.when), width, kIndent);
        text += Wrapped("What to do: " + std::string(row.whatToDo), width, kIndent);
    }
    return text;
}

}  // namespace tool
