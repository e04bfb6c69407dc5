/*
 * Keeps the tool's help as tables of text and assembles from them the usage, one command's help,
 * the overview and a Markdown table of the exit statuses. Prose passes through Paragraph, which
 * fills in the format fields and then wraps, while usage lines and example command lines go out as
 * they are stored. CommandHelp starts with the text of CommandUsage, and OverviewHelp relies on
 * that to cut the usage off again. The tables are built during static initialisation and only read
 * afterwards, so the functions here must not be called from another file's static initialiser.
 */
#include "cli/help_text.h"

#include "cli/format_words.h"
#include "cli/options.h"

namespace tool {

namespace {

constexpr size_t kWidth = 79;  // every line of help fits an 80-column terminal

// The usage is shown unwrapped and without filling in fields, so its lines must fit the terminal
// and each must end in a newline. Summary and notes may hold fields such as {titles}. A command
// without notes needs an empty string here, not a null pointer, because CommandHelp reads the
// first character.
const std::vector<CommandText> kTexts = {
    {"apply",
     "  quorvane apply --fg FG.obj --bg BG.obj -o OUT.obj [OPTIONS]\n"
     "  quorvane apply OBJECT.lwo -o OUT.lwo [OPTIONS]\n"
     "  quorvane apply --fg FG.lwo --bg BG.lwo -o OUT.lwo [OPTIONS]\n",
     "Places one copy of the background mesh onto every selected foreground polygon, as the Modeler command "
     "\"Quorvane LE\" does, and writes the foreground layer (its own polygons followed by the copies). A lone "
     "OBJECT.lwo in place of --fg and --bg is an LWO2 object holding both layers.",
     "The command needs at least one vertex map (such as UVs: vt lines in OBJ) in one of the two files, a "
     "background with polygons, and a selected foreground polygon. A selected polygon without a normal (fewer than "
     "three points, no area, coordinates too large to measure) gets no copy; the tool counts them in one warning, "
     "with the first few indexes. --scale, --rotate and --offset shape the background before the command copies "
     "it (the file's own background layer is written as it was); --jitter-rotate and --jitter-scale then vary each "
     "copy, a feature of the tool, not of the Modeler command, the same for a seed on every system."},
    {"info", "  quorvane info [--json] FILE...\n",
     "Shows what each mesh file ({titles}) holds, as the command would see it: its size, its layers (LAYR "
     "number, name, parent, points, polygons by type, bounding box), its surfaces and its groups (parts: OBJ g lines, LWO2 PART tags) with their polygon counts, its "
     "vertex maps (type, name, dimension, how many points hold a value and how many polygon corners hold one of "
     "their own), and an OBJ's mtllib lines, each marked where the library is missing. Every file that can be read "
     "is shown; one that cannot (missing, empty, a picture, archive or PDF rather than a mesh) is said at once, "
     "and all of them are named again at the end, with exit status 2.",
     ""},
    {"demo", "  quorvane demo [-o OUT.obj] [--png PICTURE.png] [OPTIONS]\n",
     "Runs the command on the bundled sample (a sphere, every fifth face of which gets a four-sided spike) and "
     "writes OUT.obj (default quorvane-demo.obj, in the current folder) and, for a file, a picture beside it "
     "(OUT.png) unless --png names another.",
     ""},
    {"help", "  quorvane help [COMMAND]\n", "Shows the overview, or one command's help (the same as COMMAND --help).",
     ""},
};

// A comma ends a paragraph; the literals within one are joined by the language with nothing
// between them, so each piece carries its own space at the break. The fields in braces are filled
// in when Paragraph shows the text.
const std::vector<const char *> kFiles = {
    "Inputs are {titles} files (LightWave 5's LWOB read as one layer), told apart by their content, not their "
    "name; they mix freely. The output's format follows the extension of -o ({extensions}), the picture's is "
    ".png. Where the name of -o has no extension (- for standard output, a device such as /dev/null, or NUL on "
    "Windows, a FIFO), the mesh is written as {default} unless --format names another; --png - writes PNG. An LWO2 "
    "output holds the foreground file's whole object, its foreground layer with the copies; positions are stored "
    "as 32-bit floats there, rounded once. \"-\" reads standard input (as --fg, --bg, the lone object or an info "
    "FILE) or writes standard output (as -o or --png).",
    "Meshes are held in LightWave's frame (left-handed, +Y up, +Z forward): LWO2 and LWOB as they are; glTF, "
    "right-handed by its definition, with Z inverted and each face's corners reversed, so that nothing comes out "
    "mirrored. OBJ names no frame: its numbers are kept as they are, unless --obj-frame right-handed converts them "
    "as glTF's are.",
    "Every output is prepared in full and put in place only when all of them are complete, all or none: an "
    "existing file is replaced at once, keeping its owner, mode, ACL and attributes, or rewritten in place under a "
    "lock where a new file could not keep them (another user's file, other hard links); a symbolic link stays a "
    "link; a device, a FIFO or /dev/stdout is written to. A refusal, a failure or a cancelled run leaves every "
    "file as it was. Each option is given once, but --select, which may be given again. Ctrl-C (or SIGTERM, SIGHUP, SIGQUIT, SIGXCPU) cancels at any "
    "phase: while the command runs as Modeler's cancel button does, while the picture is drawn at the drawing's next "
    "look, elsewhere (and at a second Ctrl-C) at once; a "
    "signal ignored at the start (nohup) stays ignored.",
    "On a terminal, every phase that lasts more than half a second (reading, parsing, placing copies, writing, "
    "syncing, the picture; info's reading and parsing too) shows its progress on one line: the polygons placed or "
    "the bytes done of the whole, in KB, MB or GB, the time taken and, once it can be told, the time left; an "
    "output on standard output, a FIFO or a device is one bar through its temporary. Otherwise only the summary "
    "is printed, with the run's time and the command's part of it. Messages go to standard error; standard output "
    "holds only what -o - or --png - writes, the help, and what info shows.",
};

// Every status the tool ends with (cli/main.cpp, platform/signals_*.cpp).
const std::vector<Entry> kExitStatuses = {
    {"0", "done (also help, --help and --version)"},
    {"2", "refused, failed, a usage or file error, out of memory, or what --strict makes an error; nothing written"},
    {"130", "cancelled by Ctrl-C (SIGINT; on Windows Ctrl-Break too); nothing written"},
    {"141",
     "quietly ended by SIGPIPE: the reader of standard output went away (status 2 with the reason on Windows, and "
     "where the tool was started ignoring SIGPIPE)"},
    {"128+N",
     "cancelled by signal N: SIGTERM 143, SIGHUP 129 (on Windows, the console closed, a log-off or a shutdown), "
     "SIGQUIT 131, SIGXCPU 152 (the CPU-time limit reached); nothing written"},
};

// Entries wraps these meanings without going through WithFormats, so a field in braces would be
// shown as it stands. The same holds for the exit statuses and the examples.
const std::vector<Entry> kEnvironment = {
    {"QUORVANE_THREADS",
     "the number of threads that run the command and format an OBJ or glTF output (by default the processors the "
     "run may use, at most 8); the bytes are the same whatever it is, and on more than one the copies' polygons "
     "are not stored, so a large run holds about half the memory"},
    {"COLUMNS", "the terminal's width, where the system does not tell it (for the progress line)"},
};

// OverviewHelp prints each command line unbroken behind two spaces, so a term of up to 77
// characters keeps to the 79 of kWidth. The longest here, such as the one with --jitter-rotate,
// have 75.
const std::vector<Entry> kExamples = {
    {"quorvane info fg.obj bg.obj", "what two files hold, before a run"},
    {"quorvane apply --fg fg.obj --bg bg.obj -o out.obj --png out.png",
     "a copy of bg.obj on every polygon of fg.obj, and a picture of the result"},
    {"quorvane apply --fg=fg.obj --bg=bg.obj --select surface:Roof -o roof.obj",
     "copies on the polygons of the surface Roof only"},
    {"quorvane apply --fg fg.obj --bg bg.obj --select group:East -o east.obj",
     "copies on the polygons of the group East (g East in fg.obj); another --select adds its polygons"},
    {"quorvane apply --fg fg.obj --bg bg.obj --scale 2 --rotate 0,45,0 -o big.obj",
     "copies of the background made twice its size and turned 45 degrees about Y"},
    {"quorvane apply --fg fg.obj --bg bg.obj --jitter-rotate 30 --seed 7 -o v.obj",
     "each copy turned about its polygon's normal by an angle within 30 degrees either way, drawn from seed 7"},
    {"quorvane apply object.lwo -o out.lwo", "an LWO2 object's second layer onto its first"},
    {"quorvane demo", "the bundled sample, into quorvane-demo.obj and quorvane-demo.png here"},
};

// Exact, case-sensitive search; null for a name that is not in the table. The pointer stays valid
// for the rest of the run, since kTexts is const and does not reallocate.
const CommandText *Find(const std::string &command) {
    for (const CommandText &text : kTexts)
        if (command == text.name) return &text;
    return nullptr;
}

// Fields are filled in before wrapping, because the names put in have other lengths than the
// fields and would otherwise push lines past the width.
std::string Paragraph(const char *text) { return Wrapped(WithFormats(text), kWidth, 0); }

// "  TERM    MEANING", the meanings in one column.
std::string Entries(const std::vector<Entry> &entries, size_t column) {
    std::string text;
    // The term goes in as the label with its two spaces of indent, so a column has to exceed the
    // longest term by more than two.
    for (const Entry &entry : entries) text += Wrapped(entry.meaning, kWidth, column, "  " + std::string(entry.term));
    return text;
}

}  // namespace

const std::vector<CommandText> &CommandTexts() { return kTexts; }
const std::vector<Entry> &ExitStatuses() { return kExitStatuses; }
const std::vector<Entry> &EnvironmentVariables() { return kEnvironment; }
const std::vector<Entry> &Examples() { return kExamples; }
const std::vector<const char *> &FilesParagraphs() { return kFiles; }

bool IsCommand(const std::string &name) { return Find(name) != nullptr; }

// Each usage in the table already ends in a newline and may span several lines, as apply's three
// do, so the texts are simply appended under the one heading.
std::string OverviewUsage() {
    std::string usage = "usage:\n";
    for (const CommandText &text : kTexts) usage += text.usage;
    return usage + "  quorvane --help | -h | /? | --version\n";
}

// Terms and meanings go into the cells unescaped, so a | or a line break in kExitStatuses would
// split a row of the table.
std::string ExitStatusesMarkdown() {
    std::string table = "| Status | Meaning |\n|--------|---------|\n";
    for (const Entry &status : kExitStatuses)
        table += "| " + std::string(status.term) + " | " + status.meaning + " |\n";
    return table;
}

std::string CommandUsage(const std::string &command) {
    const CommandText *text = Find(command);
    return text ? std::string("usage:\n") + text->usage : std::string();
}

// Usage, summary, options and notes, with a blank line between the parts; options and notes are
// left out where they are empty, and an unknown command gives an empty string.
std::string CommandHelp(const std::string &command) {
    const CommandText *text = Find(command);
    if (!text) return std::string();
    std::string help = CommandUsage(command) + "\n" + Paragraph(text->summary);
    const std::string options = OptionsHelp(command, kWidth);
    if (!options.empty()) help += "\n" + options;
    if (*text->notes) help += "\n" + Paragraph(text->notes);
    return help;
}

std::string OverviewHelp() {
    std::string help = OverviewUsage() + "\n";
    for (const CommandText &text : kTexts) {
        // The usage line of help already stands in OverviewUsage, so leaving the command out here
        // drops only its summary.
        if (std::string(text.name) == "help") continue;
        // CommandHelp opens with the usage and one newline, so skipping the usage's size plus one
        // leaves the text from the summary on. For info the usage is 40 characters, heading
        // included, and the cut falls at 41. Changing how CommandHelp begins means changing this
        // too.
        help += "quorvane " + std::string(text.name) + ":\n" +
                CommandHelp(text.name).substr(CommandUsage(text.name).size() + 1) + "\n";
    }
    for (const char *paragraph : kFiles) help += Paragraph(paragraph) + "\n";
    help += "Mesh formats:\n";
    for (const FormatLine &format : FormatLines()) help += Wrapped(format.meaning, kWidth, 6, "  " + format.term + ":");
    help += "\n";
    // Column 11 leaves four spaces after the longest status, 128+N, which ends at 7 with its
    // indent; column 21 below leaves three after QUORVANE_THREADS, which ends at 18. A longer term
    // needs a larger column.
    help += "Exit status:\n" + Entries(kExitStatuses, 11) + "\n";
    help += "Environment:\n" + Entries(kEnvironment, 21) + "\n";
    help += "Examples:\n";
    for (const Entry &example : kExamples)
        help += "  " + std::string(example.term) + "\n" + Wrapped(example.meaning, kWidth, 6);
    return help;
}

}  // namespace tool
