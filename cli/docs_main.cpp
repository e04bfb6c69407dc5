// quorvane-docs: the pages written from the tool's own help texts, option
// table and message table at build time. `quorvane-docs man VERSION` prints
// quorvane.1; `quorvane-docs options` prints the README's list of options;
// `quorvane-docs messages` and `messages-text` print the table of the
// command's messages as the README and QUICKSTART.txt hold it.
#include <cstdio>
#include <string>

#include "cli/man_page.h"
#include "cli/message_table.h"
#include "cli/options.h"

int main(int argc, char **argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "man" && argc == 3) return std::fputs(tool::ManPage(argv[2]).c_str(), stdout) < 0;
    if (what == "options" && argc == 2) return std::fputs(tool::OptionsMarkdown().c_str(), stdout) < 0;
    if (what == "messages" && argc == 2) return std::fputs(tool::MessagesMarkdown().c_str(), stdout) < 0;
    if (what == "messages-text" && argc == 2) return std::fputs(tool::MessagesText().c_str(), stdout) < 0;
    std::fputs("usage: quorvane-docs man VERSION | options | messages | messages-text\n", stderr);
    return 2;
}
