/*
 * Defines the command-line options in one table and derives from it the parsing, the per-command
 * help and the Markdown reference. ParseWords only splits the arguments into operands and options
 * with their values, and checks that each option belongs to the command. It does not call an
 * option's `take`; that function, run on a parsed word, reads the value into the ParsedCommandLine
 * or fills `problem` with the sentence to show. Parsed words point into the table, which is
 * constant and lives as long as the program. A new row therefore reaches the parser, the
 * suggestions and both listings at once.
 */
#include "cli/options.h"

#include <algorithm>
#include <charconv>

#include "cli/format_words.h"
#include "cli/near_names.h"
#include "formats/mesh_format.h"
#include "picture/view.h"
#include "platform/byte_size.h"

namespace tool {

namespace {

// How the rows take their values. Each takes the value the parser found,
// and refuses, with the sentence the user sees, one it cannot read.
bool TakeFormat(const ParsedWord &word, ParsedCommandLine &parsed, std::string &problem) {
    // A format that is known but has no writer is refused like an unknown name, since the option
    // chooses what is written.
    const MeshFormat *format = FormatNamed(word.value);
    // The comma expression sets the sentence and then yields false; the refusals below use the
    // same form.
    if (!format || !format->write)
        return problem = "--format takes " + WrittenNames(", ", " or ") + ", not \"" + word.value + "\"", false;
    parsed.run.format = word.value;
    return true;
}

bool TakeMaxInputSize(const ParsedWord &word, ParsedCommandLine &parsed, std::string &problem) {
    if (!ParseByteSize(word.value, parsed.run.maxInputBytes))
        return problem = "--max-input-size takes a size such as 512M or 8G, not \"" + word.value + "\"", false;
    // Both `apply` and `info` accept this option, and each has its own settings, so the limit is
    // stored in both. A refused value returns before this copy.
    parsed.info.maxInputBytes = parsed.run.maxInputBytes;
    return true;
}

bool TakeView(const ParsedWord &word, ParsedCommandLine &parsed, std::string &problem) {
    if (!ViewNamed(word.value, parsed.run.view))
        return problem = "--view takes " + ViewWords(", ", " or ") + ", not \"" + word.value + "\"", false;
    return true;
}

bool TakeObjFrame(const ParsedWord &word, ParsedCommandLine &parsed, std::string &problem) {
    // The match is exact, capitals included, and a refused word leaves both settings as they were.
    if (word.value == "lightwave") parsed.run.objFrame = NumbersFrame::LightWave;
    else if (word.value == "right-handed") parsed.run.objFrame = NumbersFrame::RightHanded;
    else return problem = "--obj-frame takes lightwave or right-handed, not \"" + word.value + "\"", false;
    parsed.info.objFrame = parsed.run.objFrame;
    return true;
}

// A layer number, the whole value as a decimal int.
bool TakeLayer(const ParsedWord &word, std::optional<int> &layer, std::string &problem) {
    // from_chars skips no leading space and takes no plus sign, so " 2" and "+2" are refused. A
    // minus sign is read, so "-1" passes here as a number; whether such a layer exists is not
    // checked at this point.
    int number = 0;
    const std::string &value = word.value;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    // Two checks are needed: `ec` catches no digits and numbers too large for an int, while `end`
    // catches a tail, as in "2x", where reading stops at the "x" without an error.
    if (ec != std::errc() || end != value.data() + value.size())
        return problem = word.spelled + " takes a layer number, not \"" + value + "\"", false;
    // Assigned only after the checks, so an empty optional still means that no layer was asked
    // for.
    layer = number;
    return true;
}

// The first of --help and --version answers.
void Answers(ParsedCommandLine &parsed, Answer answer) {
    if (parsed.answer == Answer::None) parsed.answer = answer;
}

// Takes that store the value in a field of the run, or set a flag.
template <std::string RunOptions::*field>
bool TakeRunValue(const ParsedWord &word, ParsedCommandLine &parsed, std::string &) {
    // The field is a template argument, so each instance is an ordinary function that the table
    // can hold. The text is stored as given, and a second call replaces the first value.
    parsed.run.*field = word.value;
    return true;
}
template <bool RunOptions::*flag>
bool SetRunFlag(const ParsedWord &, ParsedCommandLine &parsed, std::string &) {
    parsed.run.*flag = true;
    return true;
}

// The order here is the order of every option list.
const std::vector<OptionSpec> kOptions = {
    {.name = "--fg",
     .argument = "FILE",
     .commands = kApply,
     .help = "the foreground: the polygons that receive the copies",
     .take = TakeRunValue<&RunOptions::foreground>},
    {.name = "--bg",
     .argument = "FILE",
     .commands = kApply,
     .help = "the background: the mesh that is copied",
     .take = TakeRunValue<&RunOptions::background>},
    {.name = "--output",
     .shortName = "-o",
     .argument = "FILE",
     .commands = kApply | kDemo,
     .help = "the result ({extensions}; \"-\" is standard output); demo's default is quorvane-demo.obj in the "
             "current folder",
     .take = TakeRunValue<&RunOptions::output>},
    {.name = "--select",
     .argument = "WHICH",
     .commands = kApply,
     .help = "the foreground polygons that get a copy: all (the default), surface:NAME (the polygons of one "
             "surface, usemtl NAME in OBJ), group:NAME (the polygons of one part: g NAME in OBJ, a PART tag in "
             "LWO2) or poly:0,4,7-9 (0-based indexes in file order); the one option that may be given again: "
             "several select every polygon any of them selects",
     .take = [](const ParsedWord &word, ParsedCommandLine &parsed, std::string &) {
         // push_back returns nothing, so the comma supplies the `true` that reports success.
         // Values add up in the order given, unlike the single-valued options, and are not
         // examined here.
         return parsed.run.select.push_back(word.value), true;
     },
     .repeats = true},
    {.name = "--scale",
     .argument = "S|SX,SY,SZ",
     .commands = kApply,
     .help = "the background scaled about its origin before it is copied, by one factor or one per axis (no 0; "
             "an odd number of negative factors would mirror it and is refused); then --rotate, then --offset; "
             "the file's own background layer is written as it was",
     .take = [](const ParsedWord &word, ParsedCommandLine &parsed, std::string &problem) {
         // The scale, turn and offset readers all fill the same `shape`, each from its own option,
         // so the order on the command line does not set the order in which they are applied.
         return ReadScale(word.value, parsed.run.shape, problem);
     }},
    {.name = "--rotate",
     .argument = "X,Y,Z",
     .commands = kApply,
     .help = "the background turned before it is copied, by degrees about X, then Y, then Z (the fixed axes: 90 "
             "about X takes +Y to +Z, about Y +Z to +X, about Z +X to +Y), after --scale and before --offset",
     .take = [](const ParsedWord &word, ParsedCommandLine &parsed, std::string &problem) {
         return ReadTurn(word.value, parsed.run.shape, problem);
     }},
    {.name = "--offset",
     .argument = "X,Y,Z",
     .commands = kApply,
     .help = "the background moved by X,Y,Z before it is copied, after --scale and --rotate: each copy stands "
             "off its polygon by that much, in the background's frame",
     .take = [](const ParsedWord &word, ParsedCommandLine &parsed, std::string &problem) {
         return ReadOffset(word.value, parsed.run.shape, problem);
     }},
    {.name = "--jitter-rotate",
     .argument = "DEG",
     .commands = kApply,
     .help = "the tool's, not the command's: each copy turned about its polygon's normal, after the command "
             "placed it, by an angle drawn uniformly within +-DEG (0 to 180)",
     .take = [](const ParsedWord &word, ParsedCommandLine &parsed, std::string &problem) {
         // The two jitter amounts and the seed likewise share one `jitter` record.
         return ReadJitterTurn(word.value, parsed.run.jitter, problem);
     }},
    {.name = "--jitter-scale",
     .argument = "F",
     .commands = kApply,
     .help = "the tool's, not the command's: each copy scaled about its polygon's centroid, after the command "
             "placed it, by a factor drawn uniformly within 1 +- F (F from 0 up to 1)",
     .take = [](const ParsedWord &word, ParsedCommandLine &parsed, std::string &problem) {
         return ReadJitterScale(word.value, parsed.run.jitter, problem);
     }},
    {.name = "--seed",
     .argument = "N",
     .commands = kApply,
     .help = "the draws of --jitter-rotate and --jitter-scale (default 0): each copy's come from N and its "
             "polygon's index alone, so a seed gives the same copies on every system and thread count",
     .take = [](const ParsedWord &word, ParsedCommandLine &parsed, std::string &problem) {
         return ReadSeed(word.value, parsed.run.jitter, problem);
     }},
    {.name = "--instances",
     .argument = "FORM",
     .commands = kApply,
     .help = "how a .gltf or .glb result holds the copies: realized (the default), each copy's points and "
             "polygons; nodes, the background's mesh once and a node per copy with its translation, rotation and "
             "scale (read by Blender, three.js and this tool); or gpu, one node with EXT_mesh_gpu_instancing, "
             "required (three.js and this tool; Blender refuses it); a copy its transform does not match stays "
             "realized",
     .take = [](const ParsedWord &word, ParsedCommandLine &parsed, std::string &problem) {
         // The reader gets the current form to overwrite and the sentence to fill, and its result
         // is passed on as the result of the take.
         return ReadInstanceForm(word.value, parsed.run.instances, problem);
     }},
    {.name = "--fg-layer",
     .argument = "N",
     .commands = kApply,
     .help = "the foreground layer, numbered as info shows it (an LWO2 object's LAYR number; 1, the only layer, "
             "of an OBJ or glTF file); by default the first layer",
     .take = [](const ParsedWord &word, ParsedCommandLine &parsed, std::string &problem) {
         return TakeLayer(word, parsed.run.fgLayer, problem);
     }},
    {.name = "--bg-layer",
     .argument = "M",
     .commands = kApply,
     .help = "the background layer; by default the second layer of a lone object, or the first layer of the --bg "
             "file",
     .take = [](const ParsedWord &word, ParsedCommandLine &parsed, std::string &problem) {
         return TakeLayer(word, parsed.run.bgLayer, problem);
     }},
    {.name = "--png",
     .argument = "PICTURE.png",
     .commands = kApply | kDemo,
     .help = "also draw the result, 1280 x 800: the copies in a colour per surface, the foreground's own polygons "
             "in grey, a legend of the copies' surfaces and counts; demo draws OUT.png beside its result unless this "
             "names another",
     .take = TakeRunValue<&RunOptions::picture>},
    {.name = "--view",
     .argument = "VIEW",
     .commands = kApply | kDemo,
     .help = "where the picture is seen from: auto (the default), a 3/4 view from the side the selected polygons "
             "face; top, bottom, front, back, left or right, along an axis (top from +Y, front from +Z, right "
             "from +X); iso, the 3/4 view from above, front and right",
     .take = TakeView},
    {.name = "--format",
     .argument = "FORMAT",
     .commands = kApply | kDemo,
     .help = "the mesh format, {names}, where the name of -o does not say it (standard output, a device, a FIFO, "
             "a name without {extensions})",
     .take = TakeFormat},
    {.name = "--max-input-size",
     .argument = "SIZE",
     .commands = kApply | kInfo,
     .help = "refuse an input larger than SIZE, the files it reads beside it counted, such as 512M or 8G (default 4G)",
     .take = TakeMaxInputSize},
    {.name = "--obj-frame",
     .argument = "FRAME",
     .commands = kApply | kInfo,
     .help = "the frame of the numbers of OBJ inputs and an OBJ output: lightwave (the default: kept as they are, "
             "left-handed, +Y up, +Z forward) or right-handed (+Y up, +Z toward the viewer, as most other programs "
             "write OBJ: Z inverted and each face's corners reversed, as glTF is converted)",
     .take = TakeObjFrame},
    {.name = "--strict",
     .commands = kApply | kDemo,
     .help = "a selected polygon that gets no copy, or a run of no copies, is an error (exit 2, nothing written)",
     .take = SetRunFlag<&RunOptions::strict>},
    {.name = "--json",
     .commands = kApply | kInfo,
     .help = "one JSON document on standard output, with sizes in exact bytes: info's {\"files\": [...]}; apply's "
             "run, once it has written its outputs or ended a --dry-run: files read (format, bytes, layers), "
             "polygons selected, copies, the result's counts, each warning, files written and the prediction "
             "(not with -o -)",
     .take = [](const ParsedWord &, ParsedCommandLine &parsed, std::string &) {
         // The chained assignment sets both commands' flags, and its value, true, doubles as the
         // success result.
         return parsed.run.json = parsed.info.json = true;
     }},
    {.name = "--dry-run",
     .commands = kApply,
     .help = "read, select and predict the result's points, polygons, bytes in each format and peak memory, then "
             "stop: the command does not run, nothing is written, exit 0",
     .take = SetRunFlag<&RunOptions::dryRun>},
    {.name = "--no-cost-check",
     .commands = kApply,
     .help = "run even where the prediction (with its 25% margin) says the memory, address space (ulimit -v) or "
             "output folder's free space is too small; by default such a run is refused before the command runs",
     .take = SetRunFlag<&RunOptions::noCostCheck>},
    {.name = "--quiet",
     .shortName = "-q",
     .commands = kRuns,
     .help = "no progress, no warnings, no summary; errors still show",
     .take = [](const ParsedWord &, ParsedCommandLine &parsed, std::string &) {
         return parsed.run.quiet = parsed.info.quiet = true;
     }},
    {.name = "--verbose",
     .shortName = "-v",
     .commands = kApply | kDemo,
     .help = "notes too (such as the part and smoothing-group tags read, and apply's predicted cost)",
     .take = SetRunFlag<&RunOptions::verbose>},
    {.name = "--help",
     .shortName = "-h",
     .commands = kRuns,
     .help = "this command's help",
     .take = [](const ParsedWord &, ParsedCommandLine &parsed, std::string &) {
         // Only notes the request and reports success; a --version that comes later leaves the
         // noted answer alone.
         return Answers(parsed, Answer::Help), true;
     }},
    {.name = "--version",
     .commands = kRuns,
     .help = "the tool's version",
     .take = [](const ParsedWord &, ParsedCommandLine &parsed, std::string &) {
         return Answers(parsed, Answer::Version), true;
     }},
};

// The longest label, "--max-input-size SIZE", takes 23 columns with its two leading spaces, which
// leaves just one space before its sentence. A longer label is put on a line of its own by
// Wrapped.
constexpr size_t kLabelColumn = 24;  // where the sentences begin, after two spaces and the label

// Windows' own way to ask for help, taken on every system alike: no file on
// Windows can be named "/?", and a file of that name at a Linux root is no
// mesh.
constexpr char kWindowsHelp[] = "/?";

// Matches whole names only, with no abbreviations. The result points into the table, or is null
// for an unknown word. `shortName` is tested first because a string must not be compared with a
// null pointer.
const OptionSpec *Find(const std::string &word) {
    const std::string name = word == kWindowsHelp ? "--help" : word;
    for (const OptionSpec &option : kOptions)
        if (name == option.name || (option.shortName && name == option.shortName)) return &option;
    return nullptr;
}

// The long names of the options `command` takes, in the table's order.
std::vector<std::string> LongNames(unsigned command) {
    // Filtered by command so that a suggestion never names an option this command would refuse in
    // turn.
    std::vector<std::string> names;
    for (const OptionSpec &option : kOptions)
        if (option.commands & command) names.push_back(option.name);
    return names;
}

// A file name or "-", not an option.
bool IsOperand(const std::string &arg) { return arg.empty() || arg == "-" || (arg[0] != '-' && arg != kWindowsHelp); }

}  // namespace

const std::vector<OptionSpec> &Options() { return kOptions; }

// Going through Find makes "-h" and "/?" count as well as "--help", without a second list of
// spellings.
bool AsksForHelp(const std::string &word) {
    const OptionSpec *option = Find(word);
    return option && std::string(option->name) == "--help";
}

// An unknown command gives 0, which shares no bit with any option: every option is then refused
// and the help list comes out empty.
unsigned CommandBit(const std::string &command) {
    return command == "apply" ? kApply : command == "info" ? kInfo : command == "demo" ? kDemo : 0u;
}

// Gives "-o, --output FILE" where all three parts are present and plain "--strict" where there is
// neither short name nor argument.
std::string OptionLabel(const OptionSpec &option) {
    std::string label = option.shortName ? std::string(option.shortName) + ", " + option.name : option.name;
    return option.argument ? label + " " + option.argument : label;
}

std::string CommandsOf(const OptionSpec &option) {
    std::string names;
    // The fixed list sets the order of the names, whatever the bit values: --output gives "apply,
    // demo".
    for (const char *command : {"apply", "info", "demo"})
        if (option.commands & CommandBit(command)) names += (names.empty() ? "" : ", ") + std::string(command);
    return names;
}

std::string OptionsMarkdown() {
    std::string table = "| Option | Commands | What it does |\n|--------|----------|--------------|\n";
    for (const OptionSpec &option : kOptions) {
        std::string label = "`" + OptionLabel(option) + "`";
        // Filled in before the escaping below, so a pipe in the filled-in text is escaped too.
        std::string help = WithFormats(option.help);
        for (size_t at = 0; (at = help.find('|', at)) != std::string::npos; at += 2) help.replace(at, 1, "\\|");
        // The label needs this even inside backticks, because a table row is split at pipes first:
        // --scale has one in "S|SX,SY,SZ".
        for (size_t at = 0; (at = label.find('|', at)) != std::string::npos; at += 2) label.replace(at, 1, "\\|");
        table += "| " + label + " | " + CommandsOf(option) + " | " + help + " |\n";
    }
    return table;
}

// Fills lines greedily. The first line starts with the label padded to the indent, later ones with
// spaces alone, and the width includes the indent.
std::string Wrapped(const std::string &text, size_t width, size_t indent, const std::string &label) {
    std::string out, line = label;
    // A label needs one column left over for a space. With an indent of 24, 23 characters stay on
    // the first line and 24 go on a line of their own. The test for an empty label avoids a blank
    // line when the indent is 0.
    if (line.size() + 1 > indent && !line.empty()) out = line + "\n", line.clear();
    // Only ever pads, since a label too long for the indent has just been moved to `out`.
    line.resize(indent, ' ');
    bool empty = true;  // no word on `line` yet
    for (size_t at = 0; at < text.size();) {
        // With no space left, find gives npos and min turns it into the end of the text; `at` then
        // passes the end and the loop stops after the last word.
        const size_t space = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, space - at);
        at = space + 1;
        // At width 10 and indent 2, "alpha beta go" breaks after "  alpha", as 7 + 1 + 4 is over
        // 10, and then fits "  beta go" in 9. The test of `empty` lets a word wider than the line
        // stand alone and run over, instead of leaving an empty line before it.
        if (!empty && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.assign(indent, ' ');
            empty = true;
        }
        if (!empty) line += ' ';
        line += word;
        empty = false;
    }
    // The line in hand is still to be added, so even an empty text yields one line, holding the
    // label or the indent.
    return out + line + "\n";
}

std::string OptionsHelp(const std::string &command, size_t width) {
    const unsigned bit = CommandBit(command);
    std::string help;
    for (const OptionSpec &option : kOptions) {
        if (!(option.commands & bit)) continue;
        // Placeholders are filled in before wrapping, so the width is measured on the words the
        // user sees.
        help += Wrapped(WithFormats(option.help), width, kLabelColumn, "  " + OptionLabel(option));
    }
    return help;
}

// Expects the command's name in args[0], so `args` must not be empty. Stops at the first problem,
// and `words` then keeps what was read before it.
bool ParseWords(const std::vector<std::string> &args, std::vector<ParsedWord> &words, std::string &problem) {
    const std::string &command = args[0];
    const unsigned bit = CommandBit(command);
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (IsOperand(arg)) {
            // A null option marks an operand. Operands stay in sequence with the options, so their
            // order can still be seen by the caller.
            words.push_back({nullptr, arg, arg});
            continue;
        }
        // Only a long option can carry its value after "=", split at the first one:
        // "--select=surface:a=b" gives the value "surface:a=b". "-o=x" is looked up whole and
        // comes out as unknown.
        const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        const std::string spelled = arg.substr(0, equals);
        const OptionSpec *option = Find(spelled);
        // An option that belongs to another command gets the same answer as one that does not
        // exist.
        if (!option || !(option->commands & bit))
            return problem = "unknown option \"" + spelled + "\" for " + command + DidYouMean(spelled, LongNames(bit)),
                   false;
        ParsedWord word{option, spelled, {}};
        // Tests for the sign and not for a value, so "--strict=" is refused too.
        if (!option->argument && equals != std::string::npos)
            return problem = spelled + " takes no value, not \"" + arg.substr(equals + 1) + "\"", false;
        if (option->argument) {
            // The next argument is taken whatever it starts with, which lets "--offset -1,0,0" and
            // "-o -" work. Advancing `i` keeps it from being read again as a word of its own.
            if (equals != std::string::npos) word.value = arg.substr(equals + 1);
            else if (i + 1 < args.size()) word.value = args[++i];
            // Covers three cases at once: nothing after "=", no argument left, and an empty
            // argument. The takes of options with an argument thus get a value of at least one
            // character from here.
            if (word.value.empty()) return problem = spelled + " needs a value", false;
        }
        words.push_back(std::move(word));
    }
    return true;
}

}  // namespace tool
