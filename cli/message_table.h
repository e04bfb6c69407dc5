// The command's messages explained for Modeler users: each text the command
// shows under the title "Quorvane: Error" (clone/messages.h), when it
// appears and what to do. The quick start, the README and the man page show
// this one table; `quorvane-docs messages` and `quorvane-docs messages-text`
// print the README's and the quick start's copies.
#pragma once

#include <string>
#include <vector>

namespace tool {

struct MessageRow {
    const char *name;      // the message's name in clone/messages.h, "kNoUsableVMap"
    const char *text;      // the message, from clone/messages.h
    const char *when;      // when it appears, in a Modeler user's words
    const char *whatToDo;  // what the user can do about it
};

// Every message of the command, in the order a run can meet them.
const std::vector<MessageRow> &MessageRows();

// The table as the README shows it: Markdown, one row per message.
std::string MessagesMarkdown();

// The table as the quick start shows it: plain text, each message on a line
// of its own, then when it appears and what to do, indented, no line wider
// than `width`.
std::string MessagesText(size_t width = 76);

}  // namespace tool
