/*
 * Builds a man page as one roff string, section by section, from the shared tables of commands,
 * options, messages and examples. ManPage appends the sections in page order. Running text goes
 * through Text, which escapes it, wraps it and then guards its line starts; that guard has to come
 * last, since wrapping decides which characters open a line. Tags go through Bold instead and are
 * not wrapped.
 */
#include "cli/man_page.h"

#include "cli/format_words.h"
#include "cli/help_text.h"
#include "cli/message_table.h"
#include "cli/options.h"

namespace tool {

namespace {

// Limits the lines of the roff source only; the reader's roff fills the paragraphs again to its
// own width.
constexpr size_t kSourceWidth = 79;

// Text as roff reads it: a backslash is \e, a minus \- and an apostrophe
// \(aq (so that man pages search and copy as typed, the command's messages
// among them), and no line starts a request.
std::string Escaped(const std::string &text) {
    // The text --fg comes out as \-\-fg. A second pass would turn those backslashes into \e and
    // print them, so plain text is escaped once and font codes are added afterwards.
    std::string out;
    for (const char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else if (c == '\'') out += "\\(aq";
        else out += c;
    }
    return out;
}

// A period or apostrophe at the start of a line would make roff take the line for a request. The
// \& put before it prints nothing but keeps it from being first: a line .obj becomes \&.obj.
std::string Lines(const std::string &text) {
    std::string out;
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        out += c;
        lineStart = c == '\n';
    }
    return out;
}

// A paragraph of filled text.
std::string Text(const std::string &text) { return Lines(Wrapped(Escaped(WithFormats(text)), kSourceWidth, 0)); }

// Adds no line break, which Tagged relies on: .TP takes just the next input line as its tag.
std::string Bold(const std::string &text) { return "\\fB" + Escaped(text) + "\\fR"; }

// A tagged paragraph: the tag, then its text indented beneath or beside it.
std::string Tagged(const std::string &tag, const std::string &text) { return ".TP\n" + Lines(tag + "\n") + Text(text); }

// `path` as one word of a shell command: as it is where it holds only
// characters no shell treats specially, else in single quotes.
std::string QuotedForShell(const std::string &path) {
    // The path must not be empty; ExamplesIntroduction deals with that case before it calls.
    if (path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._+-") ==
        std::string::npos)
        return path;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so an apostrophe closes them, adds an escaped
    // one and opens them again: it's becomes 'it'\''s'.
    for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A null shortName or argument is left out. With -o, --out and FILE the tag is \fB\-o\fR,
// \fB\-\-out\fR \fIFILE\fR.
std::string OptionTag(const OptionSpec &option) {
    std::string tag = option.shortName ? Bold(option.shortName) + ", " : "";
    tag += Bold(option.name);
    if (option.argument) tag += " \\fI" + Escaped(option.argument) + "\\fR";
    return tag;
}

std::string Synopsis() {
    // .nf stops filling, so that each usage keeps its own line; the .fi at the end turns filling
    // on again for the sections that follow.
    std::string text = ".SH SYNOPSIS\n.nf\n";
    for (const CommandText &command : CommandTexts()) {
        std::string usage = command.usage;
        // Each usage line must end in a newline and hold something besides spaces: the scan
        // resumes one past the newline, and the indent is cut at the first character that is not a
        // space.
        for (size_t at = 0; at < usage.size();) {
            const size_t end = usage.find('\n', at);
            std::string line = usage.substr(at, end - at);
            line = line.substr(line.find_first_not_of(' '));
            // "quorvane apply" in bold, the rest as it stands.
            const size_t second = line.find(' ', line.find(' ') + 1);
            // For "quorvane apply --fg FILE", second is the blank before --fg, so the first two
            // words are bold. With fewer than two blanks it is npos and the whole line is bold.
            text += Lines(Bold(line.substr(0, second)) +
                          Escaped(second == std::string::npos ? "" : line.substr(second)) + "\n");
            at = end + 1;
        }
    }
    return text + Bold("quorvane --help") + "\n" + Bold("quorvane --version") + "\n.fi\n";
}

// Where the examples' files are, and, for an installed folder, the copy to
// run them in: each run writes its results into the current folder.
std::string ExamplesIntroduction(const std::string &examples) {
    if (examples.empty())
        return Text(
            "The files are those of the examples/ folder of the Linux package and of the sources, which "
            "cmake --install puts in share/doc/quorvane/examples under its prefix; run them in a copy of "
            "it, as each writes its results into the current folder:");
    // The path is quoted for the shell first and escaped for roff after that, by Bold, so that the
    // rendered page shows the command as the shell needs it.
    return Text("The files are those installed in " + examples + "; run them in a copy of it:") +
           Tagged(Bold("cp -R " + QuotedForShell(examples) + " examples"),
                  "a copy of the sample meshes, since each run writes its results into the current folder") +
           Tagged(Bold("cd examples"), "where the examples below run");
}

}  // namespace

std::string ManPage(const std::string &version, const std::string &examples) {
    // The empty third argument leaves the page without a date. The version goes in unescaped, so
    // it must hold no double quote or backslash.
    std::string page = ".TH QUORVANE 1 \"\" \"quorvane " + version + "\" \"User Commands\"\n";
    // Already roff, hence the \- written by hand. Tools such as whatis take the name and its
    // description from this "name \- description" form.
    page +=
        ".SH NAME\nquorvane \\- copies of a background mesh on selected polygons, as the Modeler\n"
        "command Quorvane LE makes them, on mesh files\n";
    page += Synopsis();
    page += ".SH DESCRIPTION\n" +
            Text(
                "quorvane runs the LightWave Modeler command \"Quorvane LE\" on mesh files, in a simulated Modeler: "
                "it places one copy of the whole background mesh onto every selected foreground polygon, the "
                "copy's +Y along the polygon's normal, its +X level, its origin on the polygon's point average, "
                "every copy with its vertex-map values, per-polygon values, polygon types and surfaces.");
    for (const char *paragraph : FilesParagraphs()) page += ".PP\n" + Text(paragraph);
    page += ".PP\nThe mesh formats:\n";
    for (const FormatLine &format : FormatLines()) page += Tagged(Bold(format.term), format.meaning);
    page += ".SH COMMANDS\n";
    for (const CommandText &command : CommandTexts()) {
        page += Tagged(Bold(command.name), command.summary);
        // .IP without a tag keeps the indent of the .TP before it, so the notes stay under their
        // command. A command without notes has an empty string here, not null.
        if (*command.notes) page += ".IP\n" + Text(command.notes);
    }
    page += ".SH OPTIONS\n" + Text(
                                  "Each option names the commands that take it. A value may follow as the next "
                                  "word or after an equals sign: --fg fg.obj or --fg=fg.obj.");
    for (const OptionSpec &option : Options())
        page += Tagged(OptionTag(option), std::string(option.help) + " (" + CommandsOf(option) + ")");
    page += ".SH EXIT STATUS\n";
    for (const Entry &status : ExitStatuses()) page += Tagged(Bold(status.term), status.meaning);
    page += ".SH DIAGNOSTICS\n" +
            Text("The command's own messages: the tool prints each as \"Quorvane: Error: MESSAGE\", and Modeler "
                 "shows it in its error dialog under the title \"Quorvane: Error\". Each entry says when the message "
                 "appears and what to do; beside some, the tool adds a line of its own naming the file and what to "
                 "change.");
    // The message is escaped but does not pass through WithFormats, unlike the explanation beneath
    // it.
    for (const MessageRow &row : MessageRows())
        page += Tagged(Bold(row.text), std::string(row.when) + " " + row.whatToDo);
    page += ".SH ENVIRONMENT\n";
    for (const Entry &variable : EnvironmentVariables()) page += Tagged(Bold(variable.term), variable.meaning);
    page += ".SH FILES\n" + Text(
                                "Standard input and output stand for a file wherever \"-\" is named. Nothing is "
                                "written but the outputs that -o and --png name (demo: quorvane-demo.obj and "
                                "quorvane-demo.png in the current folder by default); each is prepared beside its "
                                "place under a temporary name and moved there when complete.");
    page += ".SH EXAMPLES\n" + ExamplesIntroduction(examples);
    // The example commands are tags, so even a long one stays on one source line.
    for (const Entry &example : Examples()) page += Tagged(Bold(example.term), example.meaning);
    return page;
}

}  // namespace tool
