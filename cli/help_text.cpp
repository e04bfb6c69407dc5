#include "cli/help_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "formats/mesh_format.h"

namespace tool {

namespace {

struct CommandText {
    const char *name, *usage, *details;
};

const CommandText kTexts[] = {
    {"apply",
     "  quorvane apply --fg FG.obj --bg BG.obj -o OUT.obj [OPTIONS]\n"
     "  quorvane apply OBJECT.lwo -o OUT.lwo [--fg-layer N] [--bg-layer M] [OPTIONS]\n"
     "  quorvane apply --fg FG.lwo --bg BG.lwo -o OUT.lwo [--fg-layer N] [--bg-layer M] [OPTIONS]\n",
     "Places one copy of the background mesh onto every selected foreground polygon,\n"
     "as the Modeler command \"Quorvane LE\" does, and writes the foreground layer\n"
     "(its own polygons followed by the copies).\n"
     "\n"
     "  --fg FILE             the foreground: the polygons that receive the copies\n"
     "  --bg FILE             the background: the mesh that is copied\n"
     "  OBJECT.lwo            one LWO2 object holding both layers (in place of --fg/--bg)\n"
     "  -o, --output FILE     the result ({extensions}; \"-\" is standard output)\n"
     "  --select all          every foreground polygon (the default)\n"
     "  --select surface:NAME the polygons of one surface (usemtl NAME)\n"
     "  --select poly:0,4,7-9 the polygons at these 0-based indexes, in file order\n"
     "  --fg-layer N          the foreground layer (LAYR number) of an LWO2 object; by default\n"
     "                        its first layer\n"
     "  --bg-layer M          the background layer; by default the second layer of a lone\n"
     "                        object, or the first layer of the --bg file\n"
     "  --png PICTURE.png     also draw the result: the copies in a colour per surface,\n"
     "                        the foreground's own polygons in grey (1280 x 800)\n"
     "  {--format}the mesh format where the name of -o does not say it\n"
     "                        (standard output, a device, a FIFO, a name without {extensions})\n"
     "  --max-input-size SIZE refuse an input larger than SIZE, such as 512M or 8G\n"
     "                        (default 4G)\n"
     "  --strict              a selected polygon that gets no copy, or a run of no copies,\n"
     "                        is an error (exit 2, nothing written)\n"
     "  -q, --quiet           no progress, no warnings, no summary; errors still show\n"
     "  -v, --verbose         notes too (such as the part and smoothing-group tags read)\n"
     "\n"
     "The command needs at least one vertex map (such as UVs: `vt` lines in OBJ) in\n"
     "one of the two files, a background with polygons, and a selected foreground\n"
     "polygon. A selected polygon without a normal (no area, fewer than three points,\n"
     "coordinates too large to measure) gets no copy; the tool warns of each such.\n"},
    {"info", "  quorvane info [--json] FILE...\n",
     "Shows what each mesh file holds, as the command would see it:\n"
     "its layers (LAYR number, name, parent, points, polygons by type), its surfaces\n"
     "with their polygon counts, and its vertex maps (type, name, dimension, how many\n"
     "points hold a value and how many polygon corners hold one of their own).\n"
     "It reads {titles} files, each told by its content.\n"
     "\n"
     "  --json                one JSON document: {\"files\": [...]}\n"
     "  --max-input-size SIZE refuse an input larger than SIZE (default 4G)\n"
     "  -q, --quiet           no warnings\n"},
    {"demo", "  quorvane demo [-o OUT.obj] [--png PICTURE.png] [OPTIONS]\n",
     "Runs the command on the bundled sample (a ring of targets and a small mesh)\n"
     "and writes OUT.obj (default quorvane-demo.obj) and, for a file, a picture\n"
     "beside it (OUT.png) unless --png names another.\n"
     "\n"
     "  -o, --output FILE     the result ({extensions}; \"-\" is standard output)\n"
     "  --png PICTURE.png     the picture\n"
     "  {--format}the mesh format where the name of -o does not say it\n"
     "  --strict, -q/--quiet, -v/--verbose   as for apply\n"},
    {"help", "  quorvane help [COMMAND]\n",
     "Shows the overview, or one command's help (the same as COMMAND --help).\n"},
};

const CommandText *Find(const std::string &command) {
    for (const CommandText &text : kTexts)
        if (command == text.name) return &text;
    return nullptr;
}

const char kFilesAndStatus[] =
    "OBJ and LWO2 files mix freely; the output's format follows the extension of -o\n"
    "({extensions}), the picture's is .png. An LWO2 output holds the foreground file's\n"
    "whole object, its foreground layer with the copies; positions are stored as\n"
    "32-bit floats there, rounded once. \"-\" reads standard input (as --fg, --bg, the\n"
    "lone object or an info FILE) or writes standard output (as -o or --png).\n"
    "\n"
    "{formats}"
    "\n"
    "Every output is prepared in full and put in place only when all of them are\n"
    "complete, all or none: an existing file is replaced at once, keeping its owner,\n"
    "mode, ACL and attributes, or rewritten in place under a lock where a new file\n"
    "could not keep them (another user's file, other hard links); a symbolic link\n"
    "stays a link; a device, a FIFO or /dev/stdout is written to. A refusal, a\n"
    "failure or a cancelled run leaves every file as it was. Each option is given once.\n"
    "Ctrl-C (or SIGTERM, SIGHUP, SIGQUIT, SIGXCPU) cancels at any phase: while the\n"
    "command runs as Modeler's cancel button does, elsewhere (and at a second Ctrl-C)\n"
    "at once; a signal ignored at the start (nohup) stays ignored.\n"
    "\n"
    "On a terminal, a phase that lasts (reading, the command, writing, the picture)\n"
    "shows its progress on one line; otherwise only the summary is printed.\n"
    "Messages go to standard error; standard output holds only what -o - or --png -\n"
    "writes, the help, and what info shows.\n"
    "\n"
    "Exit status:\n"
    "  0        done\n"
    "  2        refused, failed, a usage or file error, or out of memory; nothing written\n"
    "  130      cancelled by Ctrl-C (SIGINT); nothing written\n"
    "  128+N    cancelled by signal N (SIGTERM: 143, SIGHUP: 129, SIGQUIT: 131); nothing written\n";

constexpr size_t kOptionColumn = 24;  // where an option's description starts
constexpr size_t kWidth = 80;

// `text` cut into lines of at most kWidth columns at spaces, each after
// `indent` (the first after `first`).
std::string Wrapped(const std::string &first, const std::string &text, const std::string &indent) {
    std::string wrapped, line = first;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        if (line.size() > indent.size() && line.size() + 1 + word.size() > kWidth) {
            wrapped += line + "\n";
            line = indent;
        } else if (line.size() > indent.size() || line.size() > first.size()) {
            line += " ";
        }
        line += word;
        at = end + 1;
    }
    return wrapped + line + "\n";
}

// The mesh formats of the table, one entry each: what the tool does with
// them and what a written file cannot hold.
std::string FormatsText() {
    std::string text = "Mesh formats (an input is read by its content, whatever its name):\n";
    for (const MeshFormat *format : MeshFormats()) {
        std::string entry = std::string(format->title) + " (" + format->name;
        for (std::string_view extension : format->extensions)
            if (!extension.empty()) entry += ", " + std::string(extension);
        entry += "):";
        std::string what = format->read && format->write ? "read and written" : format->read ? "read" : "written";
        if (format->write && format->cannotHold) what += "; not held: " + std::string(format->cannotHold);
        text += Wrapped("  " + entry, what, "      ");
    }
    return text;
}

// The help's words with the table's formats in place of {extensions} (the
// written extensions), {titles} (the read formats), {--format} (the option
// with its values, padded to the description column) and {formats} (the
// list of formats).
std::string Expanded(std::string text) {
    std::string option = "--format " + WrittenNames("|", "|");
    option.resize(std::max(option.size() + 1, kOptionColumn - 2), ' ');
    const std::pair<const char *, std::string> fields[] = {
        {"{extensions}", WrittenExtensions(", ", " or ")},
        {"{titles}", ReadTitles(", ", " and ")},
        {"{--format}", option},
        {"{formats}", FormatsText()},
    };
    for (const auto &[field, value] : fields)
        for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size()))
            text.replace(at, std::strlen(field), value);
    return text;
}

}  // namespace

bool IsCommand(const std::string &name) { return Find(name) != nullptr; }

std::string CommandUsage(const std::string &command) {
    const CommandText *text = Find(command);
    return text ? std::string("usage:\n") + text->usage : std::string();
}

std::string CommandHelp(const std::string &command) {
    const CommandText *text = Find(command);
    if (!text) return std::string();
    return CommandUsage(command) + "\n" + Expanded(text->details);
}

std::string OverviewHelp() {
    std::string help = "usage:\n";
    for (const CommandText &text : kTexts) help += text.usage;
    help += "  quorvane --help | --version\n\n";
    for (const CommandText &text : kTexts) {
        if (std::strcmp(text.name, "help") == 0) continue;
        help += "quorvane " + std::string(text.name) + ":\n" + Expanded(text.details) + "\n";
    }
    return help + Expanded(kFilesAndStatus);
}

}  // namespace tool
