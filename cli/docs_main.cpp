// quorvane-docs: the pages written from the tool's own help texts, option
// table and message table at build time. `quorvane-docs man VERSION
// [EXAMPLES_FOLDER]` prints quorvane.1 (its examples in the folder the sample
// meshes were installed into, where one is named: cmake --install names it);
// `quorvane-docs options` and `exits` print the README's list of options
// and its table of exit statuses;
// `quorvane-docs messages` and `messages-text` print the table of the
// command's messages as the README and QUICKSTART.txt hold it.
#include <cstdio>
#include <string>

#include "cli/help_text.h"
#include "cli/man_page.h"
#include "cli/message_table.h"
#include "cli/options.h"

int main(int argc, char **argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "man" && (argc == 3 || argc == 4))
        return std::fputs(tool::ManPage(argv[2], argc == 4 ? argv[3] : "").c_str(), stdout) < 0;
    if (what == "exits" && argc == 2) return std::fputs(tool::ExitStatusesMarkdown().c_str(), stdout) < 0;
    if (what == "options" && argc == 2) return std::fputs(tool::OptionsMarkdown().c_str(), stdout) < 0;
    if (what == "messages" && argc == 2) return std::fputs(tool::MessagesMarkdown().c_str(), stdout) < 0;
    if (what == "messages-text" && argc == 2) return std::fputs(tool::MessagesText().c_str(), stdout) < 0;
    std::fputs("usage: quorvane-docs man VERSION [EXAMPLES_FOLDER] | options | exits | messages | messages-text\n",
               stderr);
    return 2;
}
